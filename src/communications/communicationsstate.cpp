/*
 * Turns the service's message history into display rows for a list model. Setting the search text
 * only stores it; refresh() starts load(), which sends the text as it stands at that moment. Each
 * load takes a number from beginLoad(), and an answer whose number is no longer current is
 * dropped.
 */
#include "communicationsstate.h"

#include "apiexception.h"
#include "detached.h"
#include "failuremessage.h"
#include "json.h"
#include "settled.h"
#include "tezoapi.h"

#include <QPointer>

namespace {

// The text form of a value; empty for a missing or null value.
QString textOrEmpty(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return {};
    return Json::textForm(value);
}

} // namespace

CommunicationsState::CommunicationsState(TezoApi *api, QObject *parent)
    : PageState(parent)
    , m_api(api)
    , m_model({"title", "contractLine", "text", "created"})
{ }

void CommunicationsState::setSearchText(const QString &text)
{
    if (m_searchText == text) return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

// A user_name of three spaces becomes "Клиент", while a name with spaces around it keeps them.
// created is passed on unformatted.
QVariantMap CommunicationsState::row(const QVariantMap &record)
{
    const QString userName = textOrEmpty(record.value(QStringLiteral("user_name")));
    const QString contract = textOrEmpty(record.value(QStringLiteral("contract_name")));
    return {
        // Shown as sent; only a name of nothing but spaces counts as none.
        {QStringLiteral("title"),
            userName.trimmed().isEmpty() ? QStringLiteral("Клиент") : userName},
        {QStringLiteral("contractLine"),
            contract.isEmpty() ? QString() : QStringLiteral("Договор №") + contract},
        {QStringLiteral("text"), textOrEmpty(record.value(QStringLiteral("text")))},
        {QStringLiteral("created"), record.value(QStringLiteral("created"))},
    };
}

QCoro::Task<> CommunicationsState::load()
{
    QPointer self(this);
    const quint64 load = beginLoad();
    // Copied before the first suspension, so typing during the request does not change what was
    // asked.
    QString query = m_searchText;
    // settle() hands back a failure or cancellation as part of the answer, so one check below
    // covers every outcome.
    const auto answer = co_await settle([&] {
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        return m_api->communications(std::move(query));
    });
    // The order matters: isCurrent() belongs to this object and may be called only once self is
    // known to be alive. When a second search starts before the first is answered, the first one's
    // late rows stop here.
    if (answer.cancelled || !self || !isCurrent(load)) co_return;
    if (answer.failure) {
        // Rows of an earlier search would otherwise stay beside the error.
        m_model.clear();
        endLoad(load, failureMessage(answer.failure));
        co_return;
    }
    QList<QVariantMap> rows;
    rows.reserve(answer.value.size());
    for (const QVariant &element : answer.value) {
        rows.append(row(Json::asMap(element)));
    }
    m_model.reset(std::move(rows));
    endLoad(load);
}

void CommunicationsState::refresh()
{
    startDetached(load(), "Loading communications");
}
