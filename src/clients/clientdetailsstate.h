#pragma once

#include "tezoapi.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

// The read-only card of a client: contacts, and the client's vehicles and contracts, fetched
// once when the card opens. A failure of either list fails the related section alone.
class ClientDetailsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the clients page")

    Q_PROPERTY(QVariantMap client READ client CONSTANT)
    // The client's name, or "Клиент".
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY relatedChanged)
    // "Связанные данные недоступны: …" when the related records could not be fetched.
    Q_PROPERTY(QString relatedError READ relatedError NOTIFY relatedChanged)
    Q_PROPERTY(QVariantList vehicles READ vehicles NOTIFY relatedChanged)
    Q_PROPERTY(QVariantList contracts READ contracts NOTIFY relatedChanged)

public:
    ClientDetailsState(TezoApi *api, QVariantMap client, QObject *parent = nullptr);

    [[nodiscard]] const QVariantMap &client() const { return m_client; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString relatedError() const { return m_relatedError; }
    [[nodiscard]] const QVariantList &vehicles() const { return m_vehicles; }
    [[nodiscard]] const QVariantList &contracts() const { return m_contracts; }

    // The record's values under the keys as display texts, dates formatted, joined with " · ".
    Q_INVOKABLE static QString join(const QVariantMap &record, const QStringList &keys);
    // A contract's insurer as the lists read it: "company", else "company_id"; 0 for none.
    Q_INVOKABLE static int companyId(const QVariantMap &contract);

    // Fetches the client's vehicles and contracts together.
    QCoro::Task<> load();
    Q_INVOKABLE void start();
    // Opens "tel:" or "mailto:" with the value in the desktop's handler; when nothing opens it
    // the message says so.
    Q_INVOKABLE void call();
    Q_INVOKABLE void writeEmail();

Q_SIGNALS:
    void relatedChanged();
    void message(const QString &text);

private:
    void open(const QString &scheme, const QString &key);

    QPointer<TezoApi> m_api;
    QVariantMap m_client;
    bool m_loading = true;
    QString m_relatedError;
    QVariantList m_vehicles;
    QVariantList m_contracts;
};
