/*
 * Shows one client record and fetches what hangs on it, then passes its phone or email to the
 * desktop. start() runs load() without waiting for it; load() gathers both lists in locals and
 * publishes them, or one error text, with a single relatedChanged. call() and writeEmail() differ
 * only in the scheme and key they give to open().
 */
#include "clientdetailsstate.h"

#include "crmformatters.h"
#include "detached.h"
#include "failuremessage.h"
#include "json.h"
#include "recordlistmodel.h"

#include <QDesktopServices>
#include <QUrl>

ClientDetailsState::ClientDetailsState(TezoApi *api, QVariantMap client, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_client(std::move(client))
{ }

QString ClientDetailsState::title() const
{
    const QString name = join(m_client, {QStringLiteral("name")});
    return name.isEmpty() ? QStringLiteral("Клиент") : name;
}

int ClientDetailsState::companyId(const QVariantMap &contract)
{
    return int(RecordListModel::companyId(contract));
}

QString ClientDetailsState::join(const QVariantMap &record, const QStringList &keys)
{
    return joinRecordValuesWithDates(record, keys);
}

void ClientDetailsState::start()
{
    startDetached(load(), "Loading a client's vehicles and contracts");
}

QCoro::Task<> ClientDetailsState::load()
{
    // The card may be closed while the requests run, so members are touched after an await only
    // once this pointer has been checked.
    QPointer self(this);
    const qint64 id = Json::recordId(m_client);
    std::exception_ptr failure;
    QVariantList vehicles;
    QVariantList contracts;
    try {
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        // Both requests are on their way before either is awaited.
        auto vehiclesTask = m_api->relatedToClient(QStringLiteral("vehicles"), id);
        auto contractsTask = m_api->relatedToClient(QStringLiteral("contracts"), id);
        vehicles = co_await std::move(vehiclesTask);
        // If either request fails, neither list is published, even when the vehicles have already
        // arrived.
        contracts = co_await std::move(contractsTask);
    } catch (const OperationCancelled &) {
        // A cancelled load ends silently: no error text, no signal, and the loading flag stays as
        // it was.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    m_loading = false;
    if (failure) {
        m_relatedError = QStringLiteral("Связанные данные недоступны: ") + failureMessage(failure);
    } else {
        m_vehicles = vehicles;
        m_contracts = contracts;
    }
    Q_EMIT relatedChanged();
}

void ClientDetailsState::call()
{
    open(QStringLiteral("tel"), QStringLiteral("phone"));
}

void ClientDetailsState::writeEmail()
{
    open(QStringLiteral("mailto"), QStringLiteral("email"));
}

void ClientDetailsState::open(const QString &scheme, const QString &key)
{
    const QString value = Json::displayText(m_client.value(key));
    // A client without this contact is passed over without a message.
    if (value.isEmpty()) return;
    QUrl link;
    link.setScheme(scheme);
    // The value is set as a path rather than pasted into a link text, so a "?" or "#" in it is
    // encoded and cannot start a query or fragment.
    link.setPath(value);
    if (!QDesktopServices::openUrl(link)) {
        Q_EMIT message(QStringLiteral("На устройстве нет подходящего приложения"));
    }
}
