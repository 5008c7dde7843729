#pragma once

#include "maplistmodel.h"
#include "pagestate.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

class TezoApi;

// The state of the communications page: the read-only history of messages exchanged with
// clients, searched on the service. The search text goes out exactly as typed, spaces
// included; an empty one is not sent at all. Typing alone asks nothing: load() does.
class CommunicationsState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen while the communications page is shown")

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Rows {title, contractLine, text, created}: contractLine is empty when the message belongs
    // to no contract; created is the raw value for a date chip.
    Q_PROPERTY(MapListModel *model READ model CONSTANT)

public:
    explicit CommunicationsState(TezoApi *api, QObject *parent = nullptr);

    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] MapListModel *model() { return &m_model; }

    // One message as its card shows it.
    [[nodiscard]] static QVariantMap row(const QVariantMap &record);

    // Asks the service for the messages matching the search text; the newest request wins.
    QCoro::Task<> load();
    // For the view: the first look and every submitted search.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void searchTextChanged();

private:
    TezoApi *m_api;
    QString m_searchText;
    MapListModel m_model;
};
