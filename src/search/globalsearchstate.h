#pragma once

#include "crmsection.h"
#include "maplistmodel.h"
#include "pagestate.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

class TezoApi;

// The state of the global search over clients, vehicles, contracts and planner tasks. While
// the query is being edited the page shows the hint; submitting the query shows the results:
// nothing is asked for a query of fewer than 2 characters (spaces around it not counted), and
// otherwise the trimmed query goes to the service, which answers from the saved copies when it
// cannot be reached. Hits keep the order received; those without a usable id are left out.
// Choosing a hit announces its section and record through chosen().
class GlobalSearchState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen when the search is opened")

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The results view is shown (the query was submitted and not edited since).
    Q_PROPERTY(bool submitted READ submitted NOTIFY viewChanged)
    // The centred text in place of the hits: the hint, the failure, "Ничего не найдено"; empty
    // while searching and when there are hits.
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewChanged)
    // The hint is the text shown (a style differs from a failure's).
    Q_PROPERTY(bool hintShown READ hintShown NOTIFY viewChanged)
    // Rows {type, id, title, subtitle, kindLabel, glyph, group}; title never empty.
    Q_PROPERTY(MapListModel *hits READ hits CONSTANT)
    // The hit marked with the arrow keys; -1 for none. Any change of the view clears it.
    Q_PROPERTY(int markedRow READ markedRow NOTIFY markedRowChanged)

public:
    static inline const QString Hint = QStringLiteral(
        "Введите минимум 2 символа. Поиск работает по клиентам, автомобилям, договорам и задачам.");
    static inline const QString NothingFound = QStringLiteral("Ничего не найдено");

    explicit GlobalSearchState(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] QString query() const { return m_query; }
    // Editing the query returns to the hint; a search still running is dropped.
    void setQuery(const QString &query);
    [[nodiscard]] bool submitted() const { return m_submitted; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] bool hintShown() const;
    [[nodiscard]] MapListModel *hits() { return &m_hits; }

    // Shows the results of the query as it is now: a new request every time.
    QCoro::Task<> search();
    // For the view: the field submitted.
    Q_INVOKABLE void submit();
    // Empties the query.
    Q_INVOKABLE void clear() { setQuery(QString()); }
    // Back to the start for a new opening of the page: no query, no hits, no search running.
    Q_INVOKABLE void reset();
    // The hit in this row is chosen; false when there is no such row.
    Q_INVOKABLE bool choose(int row);
    [[nodiscard]] int markedRow() const { return m_markedRow; }
    // Up (-1) and Down (+1) through the hits on show, stopping at the ends.
    Q_INVOKABLE void moveMark(int step);
    // Enter: the marked hit is chosen, or the query searched when none is marked.
    Q_INVOKABLE void accept();

Q_SIGNALS:
    void queryChanged();
    void viewChanged();
    void markedRowChanged();
    void chosen(CrmSection::Section section, qint64 id);

private:
    // Whether the query has enough characters to be sent.
    [[nodiscard]] bool searchable() const;
    void setSubmitted(bool submitted);
    // Ends the running search, if any, without a result.
    void dropRunningSearch();

    TezoApi *m_api;
    QString m_query;
    int m_markedRow = -1;
    bool m_submitted = false;
    MapListModel m_hits;
};
