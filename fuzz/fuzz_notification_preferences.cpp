// Notification preferences as the client reads them (NotificationPreferences::fromJson): the
// stored text in the secure store, read by loadPreferences, and the service's copy. The input is
// the JSON text.
#include "fuzzsupport.h"
#include "memorysecurestore.h"
#include "notificationpreferences.h"
#include "notificationservice.h"
#include "notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A notifier that is never asked for anything here.
class SilentNotifier : public Notifier
{
public:
    QCoro::Task<> initialize(NotifierIdentity, ClickHandler) override { co_return; }
    QCoro::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
    QCoro::Task<bool> showNow(LocalNotification) override { co_return false; }
    QCoro::Task<> schedule(LocalNotification, QDateTime) override { co_return; }
    QCoro::Task<> cancelAll() override { co_return; }
};

NotificationService *service = nullptr;
MemorySecureStore *store = nullptr;

// Every field in its range, whatever the input said.
void checkComplete(const NotificationPreferences &preferences)
{
    fuzz::check(preferences.quietStartHour() >= 0 && preferences.quietStartHour() <= 23
            && preferences.quietEndHour() >= 0 && preferences.quietEndHour() <= 23,
        "quiet hours within 0 to 23");
    const QList<int> &ids = preferences.renewalReminderIds();
    fuzz::check(!ids.isEmpty(), "renewal reminders fall back to the defaults, never to none");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        fuzz::check(NotificationPreferences::renewalOptionDays(ids.at(i)).has_value(),
            "only renewal option ids");
        fuzz::check(!ids.mid(i + 1).contains(ids.at(i)), "no renewal option twice");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    auto memory = std::make_unique<MemorySecureStore>();
    store = memory.get();
    service = new NotificationService(std::make_unique<SilentNotifier>(), std::move(memory),
        systemClock(), QByteArrayLiteral("Asia/Yekaterinburg"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The secure store keeps text: what the input says, as a string.
    const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    store->values().insert(NotificationPreferences::StorageKey, stored);
    const NotificationPreferences loaded = fuzz::completed(service->loadPreferences());
    checkComplete(loaded);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fuzz::check(loaded == NotificationPreferences(), "unreadable text gives the defaults");
        return 0;
    }
    const NotificationPreferences read
        = NotificationPreferences::fromJson(document.object().toVariantMap());
    fuzz::check(loaded == read, "the stored object is read field by field");

    // What is written, in either form, reads back as the same preferences.
    fuzz::check(NotificationPreferences::fromJson(read.toVariantMap()) == read,
        "the service's form reads back as the same preferences");
    const QJsonDocument written = QJsonDocument::fromJson(read.toJsonText());
    fuzz::check(written.isObject()
            && NotificationPreferences::fromJson(written.object().toVariantMap()) == read,
        "the stored form reads back as the same preferences");
    return 0;
}
