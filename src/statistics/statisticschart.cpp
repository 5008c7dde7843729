/*
 * Paints one figure of a series and answers questions about its points as text and positions. The
 * setters store their input, refresh the cached dates, values and geometry where these depend on
 * it, and only then emit signals, because handlers read the getters at once. Screen painting and
 * PNG export share one drawing routine that works from those caches. Dates and values are parallel
 * lists with one entry per point, so an index valid for one is valid for the other.
 */
#include "statisticschart.h"

#include "crmformatters.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

const QColor GridColor(0xE5, 0xEA, 0xF1);
const QColor TextColor(0x64, 0x74, 0x8B);
constexpr int TextPixelSize = 11;
constexpr qreal LineWidth = 3;
constexpr qreal DotRadius = 4;
constexpr qreal BarRadius = 5;

enum class Anchor { Left, Centre, Right };

// Draws one line of text with its left edge, centre or right edge at the point's x, and its top
// edge or (centreY) vertical centre at its y.
void drawText(QPainter &painter, const QFontMetricsF &metrics, const QString &text, QPointF at,
    Anchor anchor, bool centreY)
{
    const qreal width = metrics.horizontalAdvance(text);
    qreal left = at.x();
    if (anchor == Anchor::Right) {
        left -= width;
    } else if (anchor == Anchor::Centre) {
        left -= width / 2;
    }
    const qreal top = centreY ? at.y() - metrics.height() / 2 : at.y();
    // QPainter places text by its baseline, so the ascent is added to the top edge. A text 40
    // wide, anchored right at x 60, starts at x 20.
    painter.drawText(QPointF(left, top + metrics.ascent()), text);
}

// Decides whether valueText keeps the rouble sign.
bool isMoneyKey(const QString &key)
{
    return key == u"payments" || key == u"profit" || key == u"average";
}

} // namespace

StatisticsChart::StatisticsChart(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(true);
    // Gives the geometry its empty-series state, so that painting and the position getters have a
    // layout before any series is set.
    layOut();
}

void StatisticsChart::setSeries(const QVariantList &series)
{
    if (series == m_series) {
        return;
    }
    m_series = series;
    m_dates.clear();
    m_dates.reserve(m_series.size());
    for (const QVariant &point : std::as_const(m_series)) {
        m_dates.append(statisticsPointDate(point));
    }
    // Other points: the chosen one no longer means anything.
    m_currentIndex = -1;
    // The dates must be filled by now: the signals below lead to getters that use one index for
    // both lists.
    readValues();
    Q_EMIT seriesChanged();
    pointsChanged();
}

void StatisticsChart::setValueKey(const QString &valueKey)
{
    if (valueKey == m_valueKey) {
        return;
    }
    m_valueKey = valueKey;
    // The dates and the chosen index stay, since the points are the same and only their figure
    // changes.
    readValues();
    Q_EMIT valueKeyChanged();
    pointsChanged();
}

void StatisticsChart::setLine(bool line)
{
    if (line == m_line) {
        return;
    }
    m_line = line;
    // Bars and line use the same geometry, so a repaint is enough.
    Q_EMIT lineChanged();
    update();
}

void StatisticsChart::setColor(const QColor &color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void StatisticsChart::setGroup(const QString &group)
{
    if (group == m_group) {
        return;
    }
    // Labels are built from the stored dates each time they are needed, so nothing is read again.
    // The chosen and hovered texts contain such a label, hence their signals.
    m_group = group;
    Q_EMIT groupChanged();
    update();
    Q_EMIT currentChanged();
    if (m_hovering) {
        Q_EMIT hoverChanged();
    }
    Q_EMIT accessibleTextChanged();
}

void StatisticsChart::setTitle(const QString &title)
{
    if (title == m_title) {
        return;
    }
    m_title = title;
    Q_EMIT titleChanged();
    // The title appears in the accessible texts but not in the painting, so no repaint is asked
    // for.
    Q_EMIT accessibleTextChanged();
}

void StatisticsChart::setCurrentIndex(int index)
{
    // An index out of range clears the choice instead of being clamped: with 5 points, 5 becomes
    // -1. Drawing does not use the choice, so no repaint follows.
    if (index < 0 || index >= m_values.size()) {
        index = -1;
    }
    if (index == m_currentIndex) {
        return;
    }
    m_currentIndex = index;
    Q_EMIT currentChanged();
    Q_EMIT accessibleTextChanged();
}

int StatisticsChart::hoverIndex() const
{
    // Worked out from the mouse position on each call, so it stays right after new data or a
    // resize without a stored index to reset.
    return m_hovering ? m_geometry.indexAt(m_hoverX) : -1;
}

QString StatisticsChart::accessibleName() const
{
    QString name
        = m_title.isEmpty() ? QStringLiteral("График") : QStringLiteral("График: ") + m_title;
    if (m_currentIndex >= 0) {
        name += QStringLiteral(", ") + currentText();
    }
    return name;
}

QString StatisticsChart::accessibleDescription() const
{
    const QString figure = m_title.isEmpty() ? QString() : m_title + QStringLiteral(". ");
    if (m_values.isEmpty()) {
        return figure + QStringLiteral("Данных нет.");
    }
    const auto label
        = [this](qsizetype index) { return statisticsDateLabel(m_dates.at(index), m_group); };
    const auto valueAt = [this, &label](qsizetype index) {
        return valueText(m_values.at(index), m_valueKey) + QStringLiteral(" (") + label(index)
            + u')';
    };
    // A single point gets a shorter text, as its period would otherwise name one date twice and
    // its highest and lowest values would be the same.
    const qsizetype last = m_values.size() - 1;
    if (last == 0) {
        return figure + QStringLiteral("Период: ") + label(0) + QStringLiteral(". Значение: ")
            + valueText(m_values.at(0), m_valueKey) + u'.';
    }
    // The first of equal extremes, in date order.
    const auto highest = std::max_element(m_values.cbegin(), m_values.cend());
    const auto lowest = std::min_element(m_values.cbegin(), m_values.cend());
    // Subtracting cbegin turns an iterator into the index that also finds the date: for values 5,
    // 9, 9 the highest is index 1.
    return figure + QStringLiteral("Период: ") + label(0) + QStringLiteral("–") + label(last)
        + QStringLiteral(". Наибольшее значение: ") + valueAt(highest - m_values.cbegin())
        + QStringLiteral(". Наименьшее значение: ") + valueAt(lowest - m_values.cbegin()) + u'.';
}

QString StatisticsChart::valueText(double value, const QString &valueKey)
{
    const bool count = valueKey == u"contracts";
    // Contracts are rounded first, so 2.6 is formatted as 3. If the formatter gives no text, the
    // plain number is shown instead.
    QString text = formatCrmMoney(count ? std::round(value) : value);
    if (text.isEmpty()) {
        return QString::number(value);
    }
    if (!isMoneyKey(valueKey) && text.endsWith(QStringLiteral(" ₽"))) {
        // Removes the two characters of the suffix, the space and the sign.
        text.chop(2);
    }
    return text;
}

bool StatisticsChart::saveImage(const QUrl &file, qreal scale)
{
    QString path;
    if (file.isLocalFile()) {
        path = file.toLocalFile();
    } else if (file.scheme().isEmpty()) {
        path = file.path();
    }
    // A URL with a scheme other than a local file leaves the path empty and ends here, as does a
    // scale that is zero, negative or not finite.
    if (path.isEmpty() || !std::isfinite(scale) || scale <= 0) {
        return false;
    }
    // A 600 by 330 item at scale 2 gives 1200 by 660 pixels. The painter is scaled by the same
    // factor, so drawing keeps using the item's own units and the cached geometry still fits.
    const QSize pixels = (size() * scale).toSize();
    if (pixels.isEmpty()) {
        return false;
    }
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull()) {
        return false;
    }
    // A new QImage holds undefined pixels, and drawing paints no background of its own.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.scale(scale, scale);
        draw(painter);
    }
    // A save file leaves an existing file untouched unless the whole image was written.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG")) {
        return false;
    }
    return out.commit();
}

void StatisticsChart::paint(QPainter *painter)
{
    draw(*painter);
}

void StatisticsChart::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move changes nothing inside the item. After a resize the layout comes first, because
    // the signals make readers fetch positions from it; the indexes may be the same while their
    // positions differ.
    if (newGeometry.size() != oldGeometry.size()) {
        layOut();
        update();
        if (m_currentIndex >= 0) {
            Q_EMIT currentChanged();
        }
        if (m_hovering) {
            Q_EMIT hoverChanged();
        }
    }
}

void StatisticsChart::keyPressEvent(QKeyEvent *event)
{
    const int last = int(m_values.size()) - 1;
    // The keypad flag is masked out so that arrows on the numeric keypad work too. Any other
    // modifier, or an empty chart, passes the key to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (last < 0 || !plain) {
        QQuickPaintedItem::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right:
        // With nothing chosen, Right starts at the first point and Left at the last. At either end
        // the choice stays put and does not wrap round.
        setCurrentIndex(m_currentIndex < 0 ? 0 : std::min(m_currentIndex + 1, last));
        break;
    case Qt::Key_Left:
        setCurrentIndex(m_currentIndex < 0 ? last : std::max(m_currentIndex - 1, 0));
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        setCurrentIndex(last);
        break;
    default:
        QQuickPaintedItem::keyPressEvent(event);
        return;
    }
    event->accept();
}

void StatisticsChart::hoverEnterEvent(QHoverEvent *event)
{
    setHover(true, event->position().x());
}

void StatisticsChart::hoverMoveEvent(QHoverEvent *event)
{
    setHover(true, event->position().x());
}

void StatisticsChart::hoverLeaveEvent(QHoverEvent * /*event*/)
{
    setHover(false, 0);
}

// Adds one value for every point, even where the figure is missing or unreadable, to keep the list
// in step with the dates. The layout follows because its scale depends on the values.
void StatisticsChart::readValues()
{
    m_values.clear();
    m_values.reserve(m_series.size());
    for (const QVariant &point : std::as_const(m_series)) {
        m_values.append(statisticsPointValue(point, m_valueKey));
    }
    layOut();
}

// Has to run after each change of size or values, since drawing and hit testing use the stored
// result.
void StatisticsChart::layOut()
{
    m_geometry = statisticsChartGeometry(size(), m_values);
}

void StatisticsChart::pointsChanged()
{
    update();
    // Sent even though the index may be unchanged: its text and position have new values.
    Q_EMIT currentChanged();
    if (m_hovering) {
        Q_EMIT hoverChanged();
    }
    Q_EMIT accessibleTextChanged();
}

void StatisticsChart::setHover(bool hovering, qreal x)
{
    // The old index must be taken before the fields change. Movement within one slot then emits
    // nothing, and leaving the chart emits once.
    const int before = hoverIndex();
    m_hovering = hovering;
    m_hoverX = x;
    if (hoverIndex() != before) {
        Q_EMIT hoverChanged();
    }
}

QString StatisticsChart::pointText(int index) const
{
    // Covers -1 as well, so the callers pass on "no point" unchecked and get an empty text.
    if (index < 0 || index >= m_values.size()) {
        return {};
    }
    const QString date = statisticsDateLabel(m_dates.at(index), m_group);
    const QString value = valueText(m_values.at(index), m_valueKey);
    return date.isEmpty() ? value : date + QStringLiteral(": ") + value;
}

QPointF StatisticsChart::pointPosition(int index) const
{
    if (index < 0 || index >= m_values.size()) {
        return {};
    }
    return {m_geometry.x(index), m_geometry.y(m_values.at(index))};
}

void StatisticsChart::draw(QPainter &painter) const
{
    using Geometry = StatisticsChartGeometry;
    const Geometry &geometry = m_geometry;
    const int count = geometry.count;
    // Set here as well as on the item, because the painter of a saved image does not get the
    // item's setting.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = QGuiApplication::font();
    font.setPixelSize(TextPixelSize);
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    // Grid lines from the baseline up, each with its value at the left.
    painter.setPen(QPen(GridColor, 1));
    for (int line = 0; line < Geometry::GridLines; ++line) {
        const qreal y = geometry.gridY(line);
        painter.drawLine(QPointF(Geometry::Left, y), QPointF(geometry.right, y));
    }
    painter.setPen(TextColor);
    for (int line = 0; line < Geometry::GridLines; ++line) {
        drawText(painter, metrics, statisticsCompact(geometry.gridValue(line)),
            QPointF(Geometry::ValueLabelRight, geometry.gridY(line)), Anchor::Right, true);
    }

    if (m_line && count > 0) {
        // Segment by segment with flat ends rather than one stroked path with round caps and
        // joins: the dots drawn next cover everything within DotRadius of every point, and that
        // is the only place where the two differ, so the picture is the same. The raster engine
        // strokes a year's 365-segment path in some 50 ms; flat-ended lines take under 1 ms.
        static_assert(DotRadius >= LineWidth / 2 + 1);
        painter.setPen(QPen(m_color, LineWidth, Qt::SolidLine, Qt::FlatCap));
        // A single point draws no segment, just its dot.
        QPointF from(geometry.x(0), geometry.y(m_values.at(0)));
        for (int i = 1; i < count; ++i) {
            const QPointF to(geometry.x(i), geometry.y(m_values.at(i)));
            painter.drawLine(from, to);
            from = to;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        for (int i = 0; i < count; ++i) {
            painter.drawEllipse(
                QPointF(geometry.x(i), geometry.y(m_values.at(i))), DotRadius, DotRadius);
        }
    } else if (count > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        const qreal half = geometry.barWidth / 2;
        for (int i = 0; i < count; ++i) {
            const qreal x = geometry.x(i);
            // A value whose height falls below the baseline gives a rectangle of negative height;
            // normalizing swaps the edges so that it is drawn as a proper bar.
            const QRectF bar = QRectF(
                QPointF(x - half, geometry.y(m_values.at(i))), QPointF(x + half, geometry.baseline))
                                   .normalized();
            painter.drawRoundedRect(bar, BarRadius, BarRadius);
        }
    }

    painter.setPen(TextColor);
    painter.setBrush(Qt::NoBrush);
    // The step is at least 1, which this loop needs to end. The first point is labelled; the last
    // one is if the step happens to land on it.
    for (int i = 0; i < count; i += geometry.labelStep) {
        drawText(painter, metrics, statisticsDateLabel(m_dates.at(i), m_group),
            QPointF(geometry.x(i), geometry.baseline + Geometry::DateLabelGap), Anchor::Centre,
            false);
    }
}
