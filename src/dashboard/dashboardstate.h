#pragma once

#include "crmsection.h"
#include "maplistmodel.h"
#include "pagestate.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QVariantMap>

class TezoApi;

// The state of the "today" overview: five key figures, the overdue and today's planner tasks
// and the contracts ending within 30 days, read from one request. The service client answers
// from its saved copy when the service cannot be reached; such an answer is marked offline.
// Whatever shape the answer has, the page shows something: a part that is not an object is an
// empty object, a list that is not a list is empty, an element that is not an object is an
// empty row, and a missing figure is 0.
//
// A row or a figure opens its section through openRequested(); the home screen listens.
class DashboardState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen while the overview is shown")

    // Five entries {label, value, glyph, section}; section is -1 for the figure without one.
    Q_PROPERTY(QVariantList figures READ figures NOTIFY dataChanged)
    // Three entries {title, emptyText, glyph, color, tint, section, rows}; each row is
    // {title, subtitle, id, chips}, each chip {value, label} for a date chip.
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY dataChanged)
    // The blocks as the page's list shows them, one line per card: a row of a block, or the
    // block's empty card. Roles: kind ("row" or "empty"), block, row (-1 for the empty card),
    // first (the block's first card, which carries the block's title above it), last,
    // blockTitle, title, subtitle, chips, glyph, color, tint.
    Q_PROPERTY(MapListModel *lines READ lines CONSTANT)
    // The answer came from the saved copy.
    Q_PROPERTY(bool offline READ offline NOTIFY dataChanged)

public:
    explicit DashboardState(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] QVariantList figures() const { return m_figures; }
    [[nodiscard]] QVariantList blocks() const { return m_blocks; }
    [[nodiscard]] bool offline() const { return m_offline; }
    [[nodiscard]] MapListModel *lines() { return &m_lines; }

    // Figure cards per row for the width the page has: 5 from 1280 px, 3 from 860, 2 from 520,
    // else 1.
    Q_INVOKABLE static int figureColumns(qreal width);
    // Whether the product panel stands beside the lists (from 1120 px) rather than below them.
    Q_INVOKABLE static bool panelBeside(qreal width);

    // Asks the service anew; the newest request's answer is shown.
    QCoro::Task<> load();
    // For the view and the pull-to-refresh gesture.
    Q_INVOKABLE void refresh();

    // A tap on a key figure: its section without a record; nothing for the payments figure.
    Q_INVOKABLE void openFigure(int index);
    // A tap on a row: the block's section with the row's record.
    Q_INVOKABLE void openRow(int block, int row);
    // The nearest line after (step 1) or before (step -1) the given one that is a row, past
    // any empty card between; -1 when there is none. Up and Down walk the rows by it.
    Q_INVOKABLE int rowLineFrom(int line, int step) const;

Q_SIGNALS:
    void dataChanged();
    void openRequested(CrmSection::Section section, qint64 id);

private:
    void setData(const QVariantMap &data);

    TezoApi *m_api;
    QVariantList m_figures;
    QVariantList m_blocks;
    MapListModel m_lines;
    bool m_offline = false;
};
