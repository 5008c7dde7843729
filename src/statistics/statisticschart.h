#pragma once

#include "statisticschartgeometry.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>

// One figure of the statistics series over time: a value axis with five grid lines and compact
// labels, the points as rounded bars or as a line with dots, and thinned date labels along the
// bottom. It paints on any size it is given; the statistics page gives it the card's width and
// 330 pixels.
//
// Beyond the picture it offers what a reader without the picture needs: a summary and the point
// chosen with the arrow keys as accessible texts (StatisticsChartView.qml binds them to the
// Accessible attached properties, which Qt 6.4 does not expose to C++), and the exact value of
// the point under the mouse for a tooltip.
class StatisticsChart : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The points in the service's order: objects with a "date" and a number per figure key.
    Q_PROPERTY(QVariantList series READ series WRITE setSeries NOTIFY seriesChanged)
    // The figure drawn: "payments", "profit", "contracts" or "average".
    Q_PROPERTY(QString valueKey READ valueKey WRITE setValueKey NOTIFY valueKeyChanged)
    // A line with dots instead of bars.
    Q_PROPERTY(bool line READ line WRITE setLine NOTIFY lineChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The grouping the service applied; "month" labels dates by month and year.
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY groupChanged)
    // The figure's name in the accessible texts, such as "Сумма платежей".
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // The point chosen with the keyboard, -1 for none.
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentChanged)
    Q_PROPERTY(QPointF currentPosition READ currentPosition NOTIFY currentChanged)
    // The point whose slot the mouse is over, -1 when the mouse is elsewhere.
    Q_PROPERTY(int hoverIndex READ hoverIndex NOTIFY hoverChanged)
    Q_PROPERTY(QString hoverText READ hoverText NOTIFY hoverChanged)
    Q_PROPERTY(QPointF hoverPosition READ hoverPosition NOTIFY hoverChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY accessibleTextChanged)
    Q_PROPERTY(
        QString accessibleDescription READ accessibleDescription NOTIFY accessibleTextChanged)

public:
    explicit StatisticsChart(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariantList series() const { return m_series; }
    void setSeries(const QVariantList &series);
    [[nodiscard]] QString valueKey() const { return m_valueKey; }
    void setValueKey(const QString &valueKey);
    [[nodiscard]] bool line() const { return m_line; }
    void setLine(bool line);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] QString group() const { return m_group; }
    void setGroup(const QString &group);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);

    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    // The chosen point as "01.05: 12 500 ₽"; empty without one.
    [[nodiscard]] QString currentText() const { return pointText(m_currentIndex); }
    // The chosen point's centre at its value's height, for a tooltip or a marker.
    [[nodiscard]] QPointF currentPosition() const { return pointPosition(m_currentIndex); }
    [[nodiscard]] int hoverIndex() const;
    [[nodiscard]] QString hoverText() const { return pointText(hoverIndex()); }
    [[nodiscard]] QPointF hoverPosition() const { return pointPosition(hoverIndex()); }
    // "График: Сумма платежей", followed by the chosen point while there is one.
    [[nodiscard]] QString accessibleName() const;
    // The figure, the period from the first to the last date, and the highest and lowest
    // points with their dates.
    [[nodiscard]] QString accessibleDescription() const;

    // The exact value as the program shows amounts: money for the money figures
    // ("12 500,5 ₽"), a whole number for "contracts", money without the sign for other keys.
    [[nodiscard]] static QString valueText(double value, const QString &valueKey);

    // Writes the chart as a PNG, scale times the on-screen size, on white. The target is a
    // local file URL or a plain path. False, and nothing written, when the chart has no size or
    // the file cannot be written.
    Q_INVOKABLE bool saveImage(const QUrl &file, qreal scale = 2);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void seriesChanged();
    void valueKeyChanged();
    void lineChanged();
    void colorChanged();
    void groupChanged();
    void titleChanged();
    void currentChanged();
    void hoverChanged();
    void accessibleTextChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    void readValues();
    void layOut();
    // After a change of what the points read or where they stand.
    void pointsChanged();
    void setHover(bool hovering, qreal x);
    [[nodiscard]] QString pointText(int index) const;
    [[nodiscard]] QPointF pointPosition(int index) const;
    void draw(QPainter &painter) const;

    QVariantList m_series;
    QString m_valueKey;
    bool m_line = false;
    QColor m_color = QColor(0x0E, 0x3C, 0x7B);
    QString m_group;
    QString m_title;
    int m_currentIndex = -1;
    bool m_hovering = false;
    qreal m_hoverX = 0;

    // Read from the series once per change rather than on every paint.
    QList<double> m_values;
    QStringList m_dates;
    StatisticsChartGeometry m_geometry;
};
