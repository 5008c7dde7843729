// The demo service's reading of requests: the query of a list, statistics, search or
// communications request, and the JSON body of a record or of the notification preferences,
// each handed on to the operation that uses it, over a small book of records.
// The input's first byte chooses the request; the rest is the query text or the body.
#include "accounts.h"
#include "database.h"
#include "demoserver.h"
#include "dictionaries.h"
#include "fuzzsupport.h"
#include "overview.h"
#include "preferencestore.h"
#include "recordschema.h"
#include "recordstore.h"
#include "serviceclock.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

using namespace demo;

namespace {

// Members are built in the order they are declared, so the database and the clock stand before the
// parts built from them, and the records before the overview that takes them.
struct Service {
    Database database;
    ServiceClock clock;
    Accounts accounts{database, clock};
    RecordStore records{database, clock};
    Overview overview{database, clock, records};
    PreferenceStore preferences{database, clock};
    UserRecord user;
    // Keyed by the address of the kind, not its content: a lookup finds the id only when given the
    // very object it was stored under, and gives 0 otherwise.
    QHash<const RecordSchema::Kind *, qint64> recordToChange; // a record of each kind to change
};

// Made once before the first input and shared by all of them, so what an accepted change stores is
// still in the book for the inputs that follow.
Service *service = nullptr;

// Asked before a qint64 is cast to int. Without it 4294967297 would narrow to 1 and could pass for
// a listed code.
bool fitsInt(qint64 number)
{
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

// A value taken from a body obeys its field's rule.
void checkField(const RecordSchema::Field &field, const QVariant &value)
{
    using RecordSchema::FieldType;
    // A missing key also reads as a null value, so an absent field passes here whatever its type.
    if (value.isNull()) return;
    switch (field.type) {
    case FieldType::Select: {
        const qint64 id = value.toLongLong();
        fuzz::check(fitsInt(id) && Dictionaries::contains(field.dictionary, int(id)),
            "a choice is an option of its list");
        break;
    }
    case FieldType::ClientRef:
        // Text that is no number converts to 0, so it fails here just as a zero or negative id
        // does.
        fuzz::check(value.toLongLong() > 0, "a client reference is a record id");
        break;
    case FieldType::Integer: {
        const qint64 number = value.toLongLong();
        // A field with listed codes is held to the list alone; its minimum and maximum count only
        // when the list is empty.
        if (!field.allowed.isEmpty()) {
            fuzz::check(fitsInt(number) && field.allowed.contains(int(number)),
                "a code is one of the field's codes");
        } else {
            fuzz::check(double(number) >= field.minimum && double(number) <= field.maximum,
                "a whole number within the field's range");
        }
        break;
    }
    case FieldType::Decimal: {
        const double number = value.toDouble();
        // NaN fails both comparisons anyway, but an infinity would pass against an infinite bound,
        // hence the separate test.
        fuzz::check(std::isfinite(number) && number >= field.minimum && number <= field.maximum,
            "a number within the field's range");
        break;
    }
    case FieldType::DateTime: {
        // The format has to match in full: 2025-01-15 10:00, without seconds, gives an invalid
        // moment and fails the check.
        const QDateTime moment
            = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        fuzz::check(
            moment.isValid() && moment.date().year() >= 1990 && moment.date().year() <= 2100,
            "a moment in the stored form, 1990 to 2100");
        break;
    }
    case FieldType::Flag:
        // A stored bool passes as well as a number, since false and true convert to 0 and 1.
        fuzz::check(value.toLongLong() == 0 || value.toLongLong() == 1, "a flag is 0 or 1");
        break;
    case FieldType::Birthday:
        // Empty text stands for no birthday, besides the null let through above.
        fuzz::check(value.toString().isEmpty()
                || QDate::fromString(value.toString(), QStringLiteral("yyyy-MM-dd")).isValid(),
            "a birthday in the stored form");
        break;
    case FieldType::Text:
    case FieldType::Multiline:
    case FieldType::Phone:
    case FieldType::Email:
        // The type itself is compared, because a number would convert to text without complaint
        // and hide the mistake.
        fuzz::check(value.typeId() == QMetaType::QString, "text fields hold text");
        break;
    }
}

// A request the client may send is answered, or refused as a wrong request; never with the
// storage error that a broken statement gives.
void checkAnswered(const Outcome &outcome)
{
    fuzz::check(outcome.isOk() || outcome.status == 404 || outcome.status == 422,
        "a request is answered or refused as wrong");
}

// The number picks a list first and then the three other queries: with four kinds, 0 to 3 are
// lists, 4 is statistics, 5 search and 6 communications.
void readQuery(int request, const QByteArray &query)
{
    // The bytes are taken as already percent-encoded, so %20 arrives as an escape, and a # ends
    // the query and starts the fragment. The URL is only parsed, never fetched.
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1:8765/v1/records?" + query);
    const QueryParams params = DemoServer::queryParams(url);
    const QList<const RecordSchema::Kind *> &kinds = RecordSchema::allKinds();
    if (request < kinds.size()) {
        checkAnswered(service->records.list(*kinds.at(request), service->user, params));
    } else if (request == kinds.size()) {
        checkAnswered(service->overview.statistics(service->user, params));
    } else if (request == kinds.size() + 1) {
        checkAnswered(service->overview.search(service->user, params));
    } else {
        checkAnswered(service->overview.communications(service->user, params));
    }
}

void readRecordBody(const RecordSchema::Kind &kind, const QJsonObject &body)
{
    RecordSchema::Values values = RecordSchema::defaults(kind);
    QString error;
    if (RecordSchema::applyBody(kind, body, &values, &error)) {
        // Goes over the fields of the kind rather than the keys of the body, so the defaults that
        // are still in place are checked too.
        for (const RecordSchema::Field &field : kind.fields) {
            checkField(field, values.value(field.key));
        }
        // The verdict is not looked at: either answer is fine for an arbitrary body, and the call
        // only has to return.
        RecordSchema::validate(kind, values, &error);
    } else {
        fuzz::check(!error.isEmpty(), "a refused body says why");
    }
    // The raw body is sent even when applyBody refused it, so the refusal is also seen as the
    // status that update gives.
    checkAnswered(
        service->records.update(kind, service->user, service->recordToChange.value(&kind), body));
}

void readPreferencesBody(const QJsonObject &body)
{
    const Outcome outcome = service->preferences.patch(service->user.id, body);
    checkAnswered(outcome);
    if (!outcome.isOk()) return;
    const QJsonObject stored = outcome.data.toObject();
    for (const char *key : {"quiet_start_hour", "quiet_end_hour"}) {
        // A missing or non-numeric hour reads as -1 and so fails the range check instead of
        // passing as midnight.
        const int hour = stored.value(QLatin1String(key)).toInt(-1);
        fuzz::check(hour >= 0 && hour <= 23, "quiet hours within 0 to 23");
    }
    const int minutes = stored.value(QStringLiteral("remind_minutes_before")).toInt(-1);
    fuzz::check(minutes >= 0 && minutes <= 7 * 24 * 60, "a lead time of up to a week");
    // Starting at 0 with a strict comparison covers three rules at once: ids are positive,
    // ascending and not repeated. Both 2, 2 and 3, 1 stop at the second id.
    int previous = 0;
    for (const auto &id : stored.value(QStringLiteral("renewal_reminder_ids")).toArray()) {
        fuzz::check(id.toInt() > previous, "renewal options sorted, each once");
        previous = id.toInt();
    }
}

// A small book, two records of each kind: the queries stay quick, and a change has a record
// of its kind to land on.
void seedBook()
{
    const auto add = [](const RecordSchema::Kind &kind, const QJsonObject &body) {
        const Outcome created = service->records.create(kind, service->user, body);
        if (!created.isOk()) fuzz::fail("the small book is written");
        return created.data.toObject().value(QStringLiteral("id")).toInteger();
    };
    qint64 client = 0;
    for (const auto &[name, phone] : {std::pair{u"Петров Иван Сергеевич", u"+7 912 345-67-89"},
             std::pair{u"ООО «Вектор»", u"8 (343) 555-12-34"}}) {
        // The client comes first because the three records after it carry its id.
        client = add(RecordSchema::clients(),
            {{QStringLiteral("type"), 1}, {QStringLiteral("name"), QString::fromUtf16(name)},
                {QStringLiteral("phone"), QString::fromUtf16(phone)}});
        // The second round replaces the ids of the first, so updates land on the second client and
        // its records, while the first set is there for the queries to find.
        service->recordToChange.insert(&RecordSchema::clients(), client);
        service->recordToChange.insert(&RecordSchema::vehicles(),
            add(RecordSchema::vehicles(),
                {{QStringLiteral("client_id"), client},
                    {QStringLiteral("mark"), QStringLiteral("Toyota")},
                    {QStringLiteral("model"), QStringLiteral("Camry")},
                    {QStringLiteral("year"), 2019}}));
        service->recordToChange.insert(&RecordSchema::contracts(),
            add(RecordSchema::contracts(),
                {{QStringLiteral("client_id"), client}, {QStringLiteral("contract"), 1},
                    {QStringLiteral("insurance"), 1},
                    {QStringLiteral("begin"), QStringLiteral("2025-01-15")},
                    {QStringLiteral("end"), QStringLiteral("2026-01-14")},
                    {QStringLiteral("amount"), 12450.5}, {QStringLiteral("percent"), 15},
                    {QStringLiteral("date"), QStringLiteral("2025-01-15 10:00")},
                    {QStringLiteral("car"), QStringLiteral("Toyota Camry")}}));
        service->recordToChange.insert(&RecordSchema::planner(),
            add(RecordSchema::planner(),
                {{QStringLiteral("client_id"), client},
                    {QStringLiteral("name"), QStringLiteral("Позвонить по продлению")},
                    {QStringLiteral("date"), QStringLiteral("2025-03-20 10:30")}}));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt's SQL drivers need the application object, so it is made before the database.
    fuzz::initialize();
    service = new Service;
    QString error;
    {
        // The file goes with its folder once open; the connection keeps it, in memory.
        QTemporaryDir folder;
        if (!folder.isValid()
            || !service->database.open(folder.filePath(QStringLiteral("demo.sqlite")), &error)) {
            fuzz::fail("the demo database opens");
        }
        QSqlQuery pragma(service->database.connection());
        // With the rollback journal in memory, later writes need no journal file in the folder
        // that is removed at the end of this block.
        pragma.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
    // Set before anything is written, so an input gives the same result on any day. Seen from 14
    // March 2025, the seeded contracts are running and the planner entries are six days ahead.
    service->clock.setFixedNow(QDateTime(QDate(2025, 3, 14), QTime(12, 0)));
    DemoAccount account;
    account.email = QStringLiteral("agent@tezo.local");
    account.password = QStringLiteral("fuzzing-only");
    account.name = QStringLiteral("Агент");
    const bool ready = service->accounts.ensureDemoAccount(account, &error);
    const std::optional<qint64> id = service->accounts.idForEmail(account.email);
    if (!ready || !id) fuzz::fail("the account is made");
    // Has to precede seedBook, which creates its records as this user.
    service->user.id = *id;
    seedBook();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Without a first byte there is no request to choose, and size - 1 would wrap around.
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // 0 to 6 are queries, 7 to 10 record bodies and 11 the preferences. A first byte of 20 gives
    // 8, the body of the kind at index 1.
    const int request = data[0] % 12;
    if (request < 7) {
        readQuery(request, rest);
        return 0;
    }
    const std::optional<QJsonObject> body = DemoServer::jsonObjectBody(rest);
    if (!body) return 0;
    if (request < 11) {
        readRecordBody(*RecordSchema::allKinds().at(request - 7), *body);
    } else {
        readPreferencesBody(*body);
    }
    return 0;
}
