// The payload a clicked desktop notification carries ("planner:<id>" or "contract:<id>"), as
// NotificationService reads it to tell which record to open; the input is the payload as the
// notification server hands it back.
#include "fuzzsupport.h"
#include "memorysecurestore.h"
#include "notificationservice.h"
#include "notifier.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Keeps the click handler, as the platform's notifier does, to click with any payload.
class ClickingNotifier : public Notifier
{
public:
    QCoro::Task<> initialize(NotifierIdentity, ClickHandler onClick) override
    {
        m_onClick = std::move(onClick);
        co_return;
    }
    QCoro::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
    QCoro::Task<bool> showNow(LocalNotification) override { co_return false; }
    QCoro::Task<> schedule(LocalNotification, QDateTime) override { co_return; }
    QCoro::Task<> cancelAll() override { co_return; }

    void click(const QString &payload) const { m_onClick(payload); }

private:
    ClickHandler m_onClick;
};

NotificationService *service = nullptr;
ClickingNotifier *notifier = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    auto clicking = std::make_unique<ClickingNotifier>();
    notifier = clicking.get();
    service = new NotificationService(std::move(clicking), std::make_unique<MemorySecureStore>(),
        systemClock(), QByteArrayLiteral("Asia/Yekaterinburg"));
    fuzz::completed(service->initialize());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString payload
        = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    constexpr qint64 Earlier = 7;
    service->setOpenedPlannerId(Earlier);
    service->setOpenedContractId(Earlier);
    notifier->click(payload);
    const std::optional<qint64> planner = service->openedPlannerId();
    const std::optional<qint64> contract = service->openedContractId();

    // One click opens one record at most; the other kind stays as it was.
    fuzz::check(planner == Earlier || contract == Earlier, "a click concerns one record kind");
    const std::pair<QString, std::optional<qint64>> kinds[]
        = {{QStringLiteral("planner:"), planner}, {QStringLiteral("contract:"), contract}};
    for (const auto &[kind, opened] : kinds) {
        if (opened != Earlier) {
            fuzz::check(payload.startsWith(kind) && payload.count(u':') == 1,
                "a record opens only for a payload of its kind");
        }
        // The payloads the notifications carry open the record they name.
        bool ok = false;
        const qint64 named = QStringView(payload).mid(kind.size()).toLongLong(&ok);
        if (payload.startsWith(kind) && ok && payload == kind + QString::number(named)) {
            fuzz::check(opened == named, "the record the payload names opens");
        }
    }
    return 0;
}
