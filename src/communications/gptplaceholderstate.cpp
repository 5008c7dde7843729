/*
 * Reads one value, the request limit, from the user's profile and shows a dash when it is not
 * known. refresh() starts load(), which settles the text through setLimit() whether the request
 * succeeded or failed.
 */
#include "gptplaceholderstate.h"

#include "apiexception.h"
#include "detached.h"
#include "json.h"
#include "operationcancelled.h"
#include "tezoapi.h"

#include <QPointer>

namespace {

const QString NoLimit = QStringLiteral("—");

} // namespace

GptPlaceholderState::GptPlaceholderState(TezoApi *api, QObject *parent)
    : PageState(parent)
    , m_api(api)
    , m_limit(NoLimit)
{ }

void GptPlaceholderState::setLimit(const QString &limit)
{
    if (m_limit == limit) return;
    m_limit = limit;
    Q_EMIT limitChanged();
}

QCoro::Task<> GptPlaceholderState::load()
{
    QPointer self(this);
    const quint64 load = beginLoad();
    QVariantMap profile;
    std::exception_ptr unexpected;
    try {
        // Without an api the profile stays empty and the page ends up with the dash.
        if (m_api) profile = co_await m_api->profile();
    } catch (const OperationCancelled &) {
        co_return;
    } catch (const ApiException &) {
        // The limit stays unknown; the page has nothing else to say.
    } catch (...) {
        // Kept rather than thrown on at once, so that the limit is reset and the load ended first.
        unexpected = std::current_exception();
    }
    if (!self || !isCurrent(load)) co_return;
    const QVariant gpt = profile.value(QStringLiteral("gpt"));
    // Only a missing or null value gives the dash; a limit of 0 is shown as a number.
    setLimit(gpt.isValid() && !gpt.isNull() ? Json::textForm(gpt) : NoLimit);
    endLoad(load);
    // Not the service's answer: reported by whoever runs this.
    if (unexpected) std::rethrow_exception(unexpected);
}

void GptPlaceholderState::refresh()
{
    startDetached(load(), "Loading the GPT limit");
}
