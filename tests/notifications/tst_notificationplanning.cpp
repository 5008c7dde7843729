/*
 * Checks, as a set of data tables, how records turn into notification moments. The small steps
 * come first: reading a moment, leaving quiet hours, writing a date, numbering. Then whole plans
 * are compared as text, where the expected lines and the real candidates are put into the same
 * format by two separate helpers that must stay in step. The last tests cross changes of daylight
 * saving time in other zones. The current time and the zone are passed in, so results do not
 * depend on the machine's clock or its local zone.
 */
#include "notificationplanning.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using Changes = NotificationPreferences::Changes;
namespace Planning = NotificationPlanning;

// Lets a test table hold whole preferences as a column and fetch them back.
Q_DECLARE_METATYPE(NotificationPreferences)

namespace {

const QTimeZone Zone(QByteArrayLiteral("Asia/Yekaterinburg"));

// Expects exactly "yyyy-MM-dd HH:mm": ten characters of date, one separator that is skipped
// unread, then the time. It does not go through readMoment, so expected values stay independent of
// the code under test.
QDateTime at(const QString &text, const QTimeZone &zone = Zone)
{
    return QDateTime(QDate::fromString(text.left(10), Qt::ISODate),
        QTime::fromString(text.mid(11), QStringLiteral("HH:mm")), zone);
}

// 1 March 2025, noon, in the notification zone.
const QDateTime Now = at(QStringLiteral("2025-03-01 12:00"));

QVariantList records(const QByteArray &json)
{
    // Text that is not valid JSON gives an empty list and not an error, so a mistyped row would
    // look like one without records.
    return QJsonDocument::fromJson(json).array().toVariantList();
}

NotificationPreferences with(const Changes &changes)
{
    // Settings not named in the changes keep their default values.
    return NotificationPreferences().copyWith(changes);
}

// One line per candidate: id | key | title | body | payload | moment with its offset.
QStringList lines(const QList<NotificationCandidate> &candidates)
{
    // Comparing text makes a failed row show the difference in readable form. The moment is
    // written with its offset, so the right instant in the wrong offset fails too.
    QStringList result;
    for (const NotificationCandidate &candidate : candidates) {
        result.append(QStringList{QString::number(candidate.id), QDebug::toString(candidate.key),
            candidate.title, candidate.body, candidate.payload,
            candidate.scheduled.toString(Qt::ISODate)}
                          .join(QLatin1Char('|')));
    }
    return result;
}

} // namespace

class TestNotificationPlanning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A zone missing from the system's time zone data would be invalid, and a failure here stops
    // the run before the tables are used.
    void initTestCase() { QVERIFY(Zone.isValid()); }

    void readMoment_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected"); // empty: no moment

        auto row = [](const char *name, QVariant value, const char *expected) {
            QTest::newRow(name) << value << QString::fromUtf8(expected);
        };
        row("date alone is midnight", QStringLiteral("2025-03-14"),
            "2025-03-14T00:00:00.000+05:00");
        row("space before the time", QStringLiteral("2025-03-14 10:05"),
            "2025-03-14T10:05:00.000+05:00");
        row("T before the time", QStringLiteral("2025-03-14T10:05:30"),
            "2025-03-14T10:05:30.000+05:00");
        // The digits are a decimal fraction: .25 is 250 milliseconds, not 25.
        row("fraction of a second", QStringLiteral("2025-03-14T10:05:30.25"),
            "2025-03-14T10:05:30.250+05:00");
        row("hour alone", QStringLiteral("2025-03-14T10"), "2025-03-14T10:00:00.000+05:00");
        row("basic form", QStringLiteral("20250314T1005"), "2025-03-14T10:05:00.000+05:00");
        // A text with its own offset keeps its instant and is only shown in the zone: 05:00 UTC is
        // 10:00 at +05:00.
        row("UTC moment shown in the zone", QStringLiteral("2025-03-14T05:00:00Z"),
            "2025-03-14T10:00:00.000+05:00");
        // 10:00 at +03:00 is 07:00 UTC, which is 12:00 at +05:00.
        row("offset moment shown in the zone", QStringLiteral("2025-03-14 10:00:00+03:00"),
            "2025-03-14T12:00:00.000+05:00");
        // A negative offset is subtracted to reach UTC: 10:00 at -02 is 12:00 UTC, so 17:00 in the
        // zone.
        row("offset without minutes", QStringLiteral("2025-03-14T10:00-02"),
            "2025-03-14T17:00:00.000+05:00");
        row("space before the offset", QStringLiteral("2025-03-14 10:00 +03:00"),
            "2025-03-14T12:00:00.000+05:00");
        row("lower-case z", QStringLiteral("2025-03-14T05:00z"), "2025-03-14T10:00:00.000+05:00");
        // Cut, not rounded: .2509 gives 250 milliseconds, where rounding would give 251.
        row("digits past the milliseconds dropped", QStringLiteral("2025-03-14T10:05:30.2509"),
            "2025-03-14T10:05:30.250+05:00");
        row("signed six-digit year", QStringLiteral("+002025-03-14"),
            "2025-03-14T00:00:00.000+05:00");
        row("surrounding spaces", QStringLiteral("  2025-03-14 "), "2025-03-14T00:00:00.000+05:00");
        // The integer is turned into the text 20250314 and read in the basic form without dashes.
        row("a number read as its text", 20250314, "2025-03-14T00:00:00.000+05:00");
        row("absent", QVariant(), "");
        // Unlike the row above, this variant is valid and holds a null pointer, which is how a
        // JSON null can arrive.
        row("null", QVariant::fromValue(nullptr), "");
        row("empty", QString(), "");
        row("day first", QStringLiteral("14.03.2025"), "");
        // Rejected, not carried over into March.
        row("impossible day", QStringLiteral("2025-02-30"), "");
        row("impossible hour", QStringLiteral("2025-03-14T24:00"), "");
        row("other separator", QStringLiteral("2025-03-14X10:00"), "");
        row("trailing text", QStringLiteral("2025-03-14T10:00 утра"), "");
        row("half a date", QStringLiteral("2025-03"), "");
        // Dashes have to be in both places or in neither.
        row("mixed dashes", QStringLiteral("2025-0314"), "");
        row("fraction without seconds", QStringLiteral("2025-03-14T10:05.5"), "");
        // A zone mark is accepted only after a time, so a date followed by Z is no moment.
        row("zone without a time", QStringLiteral("2025-03-14Z"), "");
    }

    void readMoment()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);

        const std::optional<QDateTime> moment = Planning::readMoment(value, Zone);

        // No moment becomes an empty string, which equals the empty text of the rows that expect
        // none.
        QCOMPARE(moment ? moment->toString(Qt::ISODateWithMs) : QString(), expected);
    }

    void afterQuietHours_data()
    {
        QTest::addColumn<bool>("quietHours");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("expected");

        auto row = [](const char *name, bool on, int start, int end, const char *moment,
                       const char *expected) {
            QTest::newRow(name) << on << start << end << QString::fromUtf8(moment)
                                << QString::fromUtf8(expected);
        };
        // With start 22 and end 8 the period runs over midnight. 23:40 lies in its evening part,
        // so the end is at 08:00 on the next day.
        row("late evening to next morning", true, 22, 8, "2025-03-14 23:40", "2025-03-15 08:00");
        row("start hour itself", true, 22, 8, "2025-03-14 22:00", "2025-03-15 08:00");
        // 03:15 lies in the morning part, so the period ends on the same date and no day is added.
        row("after midnight to same morning", true, 22, 8, "2025-03-14 03:15", "2025-03-14 08:00");
        row("last quiet minute", true, 22, 8, "2025-03-14 07:59", "2025-03-14 08:00");
        // The start hour belongs to the period and the end hour does not, so 08:00 sharp stays
        // where it is, while 07:59 moves by one minute.
        row("end hour is not quiet", true, 22, 8, "2025-03-14 08:00", "2025-03-14 08:00");
        row("before the start", true, 22, 8, "2025-03-14 21:59", "2025-03-14 21:59");
        // When the start is before the end, the period lies within one day and the shift never
        // changes the date.
        row("day period", true, 13, 15, "2025-03-14 14:30", "2025-03-14 15:00");
        row("day period start", true, 13, 15, "2025-03-14 13:00", "2025-03-14 15:00");
        row("day period end", true, 13, 15, "2025-03-14 15:00", "2025-03-14 15:00");
        row("before day period", true, 13, 15, "2025-03-14 12:59", "2025-03-14 12:59");
        // The next day is a calendar step: 28 February 2025 is followed by 1 March.
        row("end of month", true, 22, 8, "2025-02-28 23:00", "2025-03-01 08:00");
        row("switched off", false, 22, 8, "2025-03-14 23:40", "2025-03-14 23:40");
        // Equal hours mean a period of no length, not a whole day, so the moment is left alone.
        row("empty period", true, 5, 5, "2025-03-14 05:30", "2025-03-14 05:30");
    }

    void afterQuietHours()
    {
        QFETCH(bool, quietHours);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, moment);
        QFETCH(QString, expected);
        const auto preferences
            = with({.quietHoursEnabled = quietHours, .quietStartHour = start, .quietEndHour = end});

        const QDateTime shifted = Planning::afterQuietHours(at(moment), preferences);

        // The texts carry date, time and offset, so the shifted moment has to stay in the zone it
        // came in.
        QCOMPARE(shifted.toString(Qt::ISODate), at(expected).toString(Qt::ISODate));
    }

    void shortDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << QDate(2025, 3, 4) << QStringLiteral("04.03.2025");
        QTest::newRow("two digits") << QDate(2025, 12, 31) << QStringLiteral("31.12.2025");
        // Day and month are padded to two digits but the year is not: 987 stays three digits long.
        QTest::newRow("year as a plain number") << QDate(987, 1, 1) << QStringLiteral("01.01.987");
    }

    void shortDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(Planning::shortDate(date), expected);
    }

    void ids()
    {
        // A planner number is 270000 plus twice the task id, with one added for the repeat: 270000
        // + 84 = 270084, and the repeat takes 270085.
        QCOMPARE(Planning::plannerNotificationId(42, false), 270084);
        QCOMPARE(Planning::plannerNotificationId(42, true), 270085);
        // A renewal number is 500000 plus sixteen times the contract id plus the option: 500000 +
        // 272 + 2 = 500274. Planner numbers reach 500000 at task 115000, so the two ranges can
        // meet.
        QCOMPARE(Planning::renewalNotificationId(17, 2), 500274);
        QCOMPARE(Planning::renewalNotificationId(17, 11), 500283);
        // One below the base of the planner numbers, so no task with a positive id can have it.
        QCOMPARE(Planning::TestNotificationId, 269999);
    }

    void plan_data()
    {
        QTest::addColumn<QByteArray>("planner");
        QTest::addColumn<QByteArray>("renewals");
        QTest::addColumn<NotificationPreferences>("preferences");
        QTest::addColumn<QStringList>("expected");

        const NotificationPreferences defaults;
        const NotificationPreferences quiet = with({.quietHoursEnabled = true});
        // Builds an expected line in the field order of lines() above; a change to one needs the
        // same change in the other.
        auto line = [](qint64 id, const QString &key, const QString &title, const QString &body,
                        const QString &payload, const char *moment) {
            return QStringList{QString::number(id), key, title, body, payload,
                at(QString::fromUtf8(moment)).toString(Qt::ISODate)}
                .join(QLatin1Char('|'));
        };
        auto task = [&](const char *moment, const QString &title = QStringLiteral("Позвонить"),
                        const QString &body = QStringLiteral("Скоро наступит срок задачи")) {
            // Task 7 gives 270000 + 14 = 270014; the helper is therefore only for rows whose task
            // has the id 7.
            return line(270014, QStringLiteral("reminder 7"), title, body,
                QStringLiteral("planner:7"), moment);
        };
        auto repeat = [&](const char *moment, const QString &name = QStringLiteral("Позвонить"),
                          const QString &body = QStringLiteral("Скоро наступит срок задачи")) {
            // The repeat of task 7 has the next number and a prefix before the name, but the same
            // payload as the reminder, so both lead to one task.
            return line(270015, QStringLiteral("repeat 7"),
                QStringLiteral("Повторное напоминание: ") + name, body, QStringLiteral("planner:7"),
                moment);
        };

        // Planner tasks.
        QTest::newRow("lead time before the task")
            << QByteArray(R"([{"id":7,"date":"2025-03-14 10:00","name":"Позвонить"}])")
            << QByteArray("[]") << defaults << QStringList{task("2025-03-14 09:45")};
        // 1440 minutes are 24 hours, which puts the reminder on the day before at the same time.
        // The spaces around the name are trimmed.
        QTest::newRow("own lead time")
            << QByteArray(R"([{"id":7,"date":"2025-03-14T10:00:00","name":" Позвонить "}])")
            << QByteArray("[]") << with({.remindMinutesBefore = 1440})
            << QStringList{task("2025-03-13 10:00")};
        // A readable reminder_at takes the place of the lead time: 09:00 and not 09:45. The id is
        // accepted as text, and the trimmed comment becomes the body of both notifications.
        QTest::newRow("reminder and repeat")
            << QByteArray(
                   R"([{"id":"7","status":1,"date":"2025-03-14 10:00",)"
                   R"("reminder_at":"2025-03-14 09:00","repeat_reminder_at":"2025-03-14T09:30",)"
                   R"("name":"Позвонить","comment":"  Продлить КАСКО "}])")
            << QByteArray("[]") << defaults
            << QStringList{task("2025-03-14 09:00", QStringLiteral("Позвонить"),
                               QStringLiteral("Продлить КАСКО")),
                   repeat("2025-03-14 09:30", QStringLiteral("Позвонить"),
                       QStringLiteral("Продлить КАСКО"))};
        // The two texts differ but name the same instant, 09:00 at +05:00, so the repeat is
        // dropped. The comparison is between moments, not strings.
        QTest::newRow("repeat at the reminder's moment") << QByteArray(
            R"([{"id":7,"date":"2025-03-14 10:00","name":"Позвонить",)"
            R"("reminder_at":"2025-03-14T09:00:00+05:00","repeat_reminder_at":"2025-03-14 09:00"}])")
                                                         << QByteArray("[]") << defaults
                                                         << QStringList{task("2025-03-14 09:00")};
        // An unreadable reminder_at falls back to the lead time, 09:45. The repeat at the same
        // minute is kept, because it is dropped only when it equals a reminder_at that could be
        // read.
        QTest::newRow("repeat without reminder")
            << QByteArray(R"([{"id":7,"date":"2025-03-14 10:00","name":"Позвонить",)"
                          R"("reminder_at":"скоро","repeat_reminder_at":"2025-03-14 09:45"}])")
            << QByteArray("[]") << defaults
            << QStringList{task("2025-03-14 09:45"), repeat("2025-03-14 09:45")};
        // A null name is replaced by a different fallback in each of the two titles, and an empty
        // comment gives the usual body. The repeat is also kept although it comes after the task's
        // own time.
        QTest::newRow("no name") << QByteArray(
            R"([{"id":7,"date":"2025-03-14 10:00","name":null,"comment":"",)"
            R"("repeat_reminder_at":"2025-03-14 11:00"}])")
                                 << QByteArray("[]") << defaults
                                 << QStringList{
                                        task("2025-03-14 09:45", QStringLiteral("Задача TEZO CRM")),
                                        repeat("2025-03-14 11:00", QStringLiteral("Задача"))};
        QTest::newRow("done task") << QByteArray(
            R"([{"id":7,"status":3,"date":"2025-03-14 10:00","reminder_at":"2025-03-14 09:00"}])")
                                   << QByteArray("[]") << defaults << QStringList{};
        // The status is given as text here and still has to count as the number 4.
        QTest::newRow("cancelled task")
            << QByteArray(R"([{"id":7,"status":"4","date":"2025-03-14 10:00"}])")
            << QByteArray("[]") << defaults << QStringList{};
        // The task's date is required: without a readable one even a valid reminder_at gives
        // nothing.
        QTest::newRow("task without a date")
            << QByteArray(R"([{"id":7,"reminder_at":"2025-03-14 09:00"},)"
                          R"({"id":8,"date":"завтра","reminder_at":"2025-03-14 09:00"}])")
            << QByteArray("[]") << defaults << QStringList{};
        // A missing id, zero, a word and a negative number are all unusable. Each task has a good
        // date, so the id alone decides.
        QTest::newRow("task without a usable id") << QByteArray(
            R"([{"date":"2025-03-14 10:00"},{"id":0,"date":"2025-03-14 10:00"},)"
            R"({"id":"семь","date":"2025-03-14 10:00"},{"id":-7,"date":"2025-03-14 10:00"}])")
                                                  << QByteArray("[]") << defaults << QStringList{};
        // The lead time puts the first reminder at 12:00, equal to the current time, and only
        // later moments are kept. Its repeat, one minute on, stays. Task 8 has a reminder_at in
        // the past and falls away.
        QTest::newRow("past and present moments left out")
            << QByteArray(R"([{"id":7,"date":"2025-03-01 12:15","name":"Позвонить",)"
                          R"("repeat_reminder_at":"2025-03-01 12:01"},)"
                          R"({"id":8,"date":"2025-03-01 11:00","reminder_at":"2025-02-28 09:00"}])")
            << QByteArray("[]") << defaults << QStringList{repeat("2025-03-01 12:01")};
        // 23:10 and 07:59 both move to 08:00. The two are kept although they now coincide, because
        // a repeat is compared with the reminder before the shift.
        QTest::newRow("late reminder after quiet hours")
            << QByteArray(
                   R"([{"id":7,"date":"2025-03-15 10:00","name":"Позвонить",)"
                   R"("reminder_at":"2025-03-14 23:10","repeat_reminder_at":"2025-03-15 07:59"}])")
            << QByteArray("[]") << quiet
            << QStringList{task("2025-03-15 08:00"), repeat("2025-03-15 08:00")};
        QTest::newRow("planner reminders off")
            << QByteArray(R"([{"id":7,"date":"2025-03-14 10:00"}])") << QByteArray("[]")
            << with({.plannerEnabled = false}) << QStringList{};

        // Contract renewals.
        const QString client = QStringLiteral("Пролонгация: Иванов И.И.");
        // The parts are joined in a fixed order: insurance and number, car, plate, last day. The
        // rows below show which parts vanish when a field is absent.
        const QString fullBody
            = QStringLiteral("ОСАГО №ААА 123 · Kia Rio · А123АА96 · окончание 14.04.2025");
        const QByteArray fullContract
            = R"([{"id":3,"end":"2025-04-14","client_name":" Иванов И.И. ","insurance_name":"ОСАГО",)"
              R"("numb":"ААА 123","car":"Kia Rio","num_auto":"А123АА96"}])";
        auto renewal
            = [&](int option, const char *moment, const QString &title, const QString &body) {
                  // Contract 3 gives 500000 + 48, and the option is added to that. The option also
                  // appears in the key, so one contract can have several reminders side by side.
                  return line(500048 + option, QStringLiteral("renewal 3/%1").arg(option), title,
                      body, QStringLiteral("contract:3"), moment);
              };
        // An option is a code and not a count of days. Back from 14 April, option 10 is 28 days
        // (17 March), 9 is 14 days, 8 is 7 days and 2 is one day. The result runs from the
        // earliest moment to the latest.
        QTest::newRow("default renewal offsets")
            << QByteArray("[]") << fullContract << defaults
            << QStringList{renewal(10, "2025-03-17 09:00", client, fullBody),
                   renewal(9, "2025-03-31 09:00", client, fullBody),
                   renewal(8, "2025-04-07 09:00", client, fullBody),
                   renewal(2, "2025-04-13 09:00", client, fullBody)};
        // From 14 March the offsets of 28 and 14 days fall on 14 and 28 February, before the
        // current time, so two reminders remain. The 18:30 in the end date does not affect them:
        // they come at 09:00.
        QTest::newRow("passed offsets left out")
            << QByteArray("[]")
            << QByteArray(R"([{"id":3,"end":"2025-03-14 18:30","client_name":"Иванов И.И."}])")
            << defaults
            << QStringList{renewal(8, "2025-03-07 09:00", client,
                               QStringLiteral("Договор · окончание 14.03.2025")),
                   renewal(2, "2025-03-13 09:00", client,
                       QStringLiteral("Договор · окончание 14.03.2025"))};
        // The options are listed as 11, 10 but the result follows the moments: 28 days before
        // comes first, then 21. With no client name the title is the general one.
        QTest::newRow("bare contract, 21 and 28 days")
            << QByteArray("[]") << QByteArray(R"([{"id":"3","end":"2025-04-14"}])")
            << with({.renewalReminderIds = QList<int>{11, 10}})
            << QStringList{
                   renewal(10, "2025-03-17 09:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("Договор · окончание 14.04.2025")),
                   renewal(11, "2025-03-24 09:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("Договор · окончание 14.04.2025"))};
        // Option 6 is five days before and option 4 three. An empty plate is left out together
        // with its separator.
        QTest::newRow("car without plate, 3 and 5 days")
            << QByteArray("[]")
            << QByteArray(
                   R"([{"id":3,"end":"2025-04-14","insurance_name":"КАСКО","car":"Kia Rio","num_auto":""}])")
            << with({.renewalReminderIds = QList<int>{4, 6}})
            << QStringList{
                   renewal(6, "2025-04-09 09:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("КАСКО · Kia Rio · окончание 14.04.2025")),
                   renewal(4, "2025-04-11 09:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("КАСКО · Kia Rio · окончание 14.04.2025"))};
        // A number given as a JSON number is read as its text, 7. The general word for a contract
        // stands in where the insurance name is missing.
        QTest::newRow("plate and number without insurer")
            << QByteArray("[]")
            << QByteArray(R"([{"id":3,"end":"2025-04-14","numb":7,"num_auto":"А123АА96"}])")
            << with({.renewalReminderIds = QList<int>{2}})
            << QStringList{
                   renewal(2, "2025-04-13 09:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("Договор №7 · А123АА96 · окончание 14.04.2025"))};
        // The usual 09:00 lies within 8 to 10, so the renewal moves to 10:00 the same day. Quiet
        // hours apply to both kinds of reminder.
        QTest::newRow("renewal inside quiet hours")
            << QByteArray("[]") << QByteArray(R"([{"id":3,"end":"2025-04-14"}])")
            << with({.quietHoursEnabled = true,
                   .quietStartHour = 8,
                   .quietEndHour = 10,
                   .renewalReminderIds = QList<int>{2}})
            << QStringList{
                   renewal(2, "2025-04-13 10:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("Договор · окончание 14.04.2025"))};
        // The third contract has an id, but its end is written day first, which readMoment does
        // not accept.
        QTest::newRow("contracts without id or end")
            << QByteArray("[]")
            << QByteArray(R"([{"end":"2025-04-14"},{"id":3},{"id":4,"end":"14.04.2025"}])")
            << defaults << QStringList{};
        QTest::newRow("renewal reminders off")
            << QByteArray("[]") << fullContract << with({.renewalEnabled = false}) << QStringList{};

        // Both kinds together.
        QTest::newRow("earliest first across kinds")
            << QByteArray(R"([{"id":7,"date":"2025-03-10 10:00","name":"Позвонить"}])")
            << QByteArray(R"([{"id":3,"end":"2025-03-14"}])")
            << with({.renewalReminderIds = QList<int>{8}})
            << QStringList{
                   renewal(8, "2025-03-07 09:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("Договор · окончание 14.03.2025")),
                   task("2025-03-10 09:45")};
        // Both fall on 7 March at 09:00: 09:15 less 15 minutes, and seven days before 14 March.
        // With equal moments the planner's reminder stays ahead of the renewal.
        QTest::newRow("same moment keeps list order")
            << QByteArray(R"([{"id":7,"date":"2025-03-07 09:15","name":"Позвонить"}])")
            << QByteArray(R"([{"id":3,"end":"2025-03-14"}])")
            << with({.renewalReminderIds = QList<int>{8}})
            << QStringList{task("2025-03-07 09:00"),
                   renewal(8, "2025-03-07 09:00", QStringLiteral("TEZO CRM: пролонгация договора"),
                       QStringLiteral("Договор · окончание 14.03.2025"))};
        // The general switch outweighs the two separate ones, which are still on by default here.
        QTest::newRow("notifications off")
            << QByteArray(R"([{"id":7,"date":"2025-03-14 10:00"}])") << fullContract
            << with({.enabled = false}) << QStringList{};
    }

    void plan()
    {
        QFETCH(QByteArray, planner);
        QFETCH(QByteArray, renewals);
        QFETCH(NotificationPreferences, preferences);
        QFETCH(QStringList, expected);

        // The current time is passed in as an argument, so the fixed dates of the table never
        // become past ones.
        const QList<NotificationCandidate> candidates
            = Planning::plan(records(planner), records(renewals), preferences, Now, Zone);

        QCOMPARE(lines(candidates), expected);
    }

    void keepsTheSixtyEarliest()
    {
        // 100 upcoming tasks, the latest first in the list.
        QVariantList planner;
        // Task 1 is 100 hours ahead and task 100 one hour ahead. Cutting the list before sorting
        // would keep tasks 1 to 60, the wrong ones; the right ones are 100 down to 41.
        for (int id = 1; id <= 100; ++id) {
            planner.append(QVariantMap{{QStringLiteral("id"), id},
                {QStringLiteral("date"),
                    Now.addSecs(3600 * (101 - id)).toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                {QStringLiteral("reminder_at"),
                    Now.addSecs(3600 * (101 - id) - 60)
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
        }

        const auto candidates = Planning::plan(planner, {}, NotificationPreferences(), Now, Zone);

        QCOMPARE(candidates.size(), 60);
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            // The first candidate is task 100, an hour less a minute after the current time; the
            // last, at index 59, is task 41, sixty hours less a minute after it.
            QCOMPARE(candidates[i].id, Planning::plannerNotificationId(100 - i, false));
            QCOMPARE(candidates[i].scheduled, Now.addSecs(3600 * (i + 1) - 60));
        }
    }

    // A lead time is counted in elapsed time, so across a change of daylight saving time it lands
    // an hour off the wall clock: 15 minutes before 03:10 on the day the clocks go forward at
    // 02:00 is 01:55.
    void leadTimeIsElapsedTime()
    {
        const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
        QVERIFY(berlin.isValid());
        const QDateTime now = at(QStringLiteral("2025-03-01 12:00"), berlin);

        const auto candidates = Planning::plan(records(R"([{"id":7,"date":"2025-03-30 03:10"}])"),
            {}, NotificationPreferences(), now, berlin);

        QCOMPARE(candidates.size(), 1);
        // In UTC, 03:10 at +02:00 is 01:10. Fifteen minutes earlier is 00:55, which is 01:55 at
        // +01:00. Subtracting on the wall clock would give 02:55, a time that does not exist that
        // day.
        QCOMPARE(candidates[0].scheduled.toString(Qt::ISODate),
            QStringLiteral("2025-03-30T01:55:00+01:00"));
    }

    // Renewal reminders come so many calendar days before the contract's last day, at 09:00 on
    // the wall clock, whatever changes of daylight saving time lie in between.
    void renewalDaysAreCalendarDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QList<int>>("options");
        QTest::addColumn<QString>("expected"); // the moments, earliest first

        // The clocks change on 9 March, so the last day has the offset -04:00 and the three
        // reminders -05:00. Going back seven times 24 hours from 09:00 on the last day would give
        // 08:00.
        QTest::newRow("New York, clocks go forward in between")
            << QByteArray("America/New_York") << "2025-02-01 12:00"
            << "2025-03-14" << QList<int>{10, 9, 8}
            << "2025-02-14T09:00:00-05:00 2025-02-28T09:00:00-05:00 2025-03-07T09:00:00-05:00";
        // The change happens at 02:00 that night, so by 09:00 the new offset, -04:00, already
        // holds.
        QTest::newRow("New York, the day before is the day of the change")
            << QByteArray("America/New_York") << "2025-02-01 12:00"
            << "2025-03-10" << QList<int>{2} << "2025-03-09T09:00:00-04:00";
        QTest::newRow("Berlin, clocks go forward in between")
            << QByteArray("Europe/Berlin") << "2025-03-01 12:00"
            << "2025-04-02" << QList<int>{8} << "2025-03-26T09:00:00+01:00";
        // The reminder falls on the day before the clocks go back and so keeps the summer offset.
        // The end's time of 23:30 must not move it.
        QTest::newRow("Berlin, clocks go back in between, late on the last day")
            << QByteArray("Europe/Berlin") << "2025-10-01 12:00"
            << "2025-10-26 23:30" << QList<int>{2} << "2025-10-25T09:00:00+02:00";
    }

    void renewalDaysAreCalendarDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(QString, end);
        QFETCH(QList<int>, options);
        QFETCH(QString, expected);
        const QTimeZone local(zone);
        QVERIFY(local.isValid());
        const QVariantList contract{
            QVariantMap{{QStringLiteral("id"), 3}, {QStringLiteral("end"), end}}};

        const auto candidates = Planning::plan(
            {}, contract, with({.renewalReminderIds = options}), at(now, local), local);

        QStringList moments;
        for (const NotificationCandidate &candidate : candidates) {
            moments.append(candidate.scheduled.toString(Qt::ISODate));
        }
        QCOMPARE(moments.join(u' '), expected);
    }

    // Moments are converted without asking the zone where its offset does not change nearby;
    // the results must be the zone's everywhere: days around both changes of a year, with
    // quiet hours ending inside or around them, and years ahead.
    void sameMomentsAsTheZoneAroundOffsetChanges_data()
    {
        // The first period ends at 03:00, right where the spring gap closes. The second ends at
        // 02:00, a time the gap skips on that day.
        QTest::addColumn<int>("quietStart");
        QTest::addColumn<int>("quietEnd");
        QTest::newRow("quiet 1 to 3") << 1 << 3;
        QTest::newRow("quiet 23 to 2, ends in the gap") << 23 << 2;
    }

    void sameMomentsAsTheZoneAroundOffsetChanges()
    {
        QFETCH(int, quietStart);
        QFETCH(int, quietEnd);
        const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
        QVERIFY(berlin.isValid());
        const QDateTime now = at(QStringLiteral("2025-03-01 12:00"), berlin);
        // A lead of 50 minutes carries some reminders across a change of offset. Option 2 gives
        // each contract a single reminder, so each plan below has one candidate.
        const auto preferences = with({.quietHoursEnabled = true,
            .quietStartHour = quietStart,
            .quietEndHour = quietEnd,
            .remindMinutesBefore = 50,
            .renewalReminderIds = QList<int>{2}});

        // Wall-clock texts every half hour for five days either side of each change.
        QStringList samples;
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
        for (const QDate change : {QDate(2025, 3, 30), QDate(2025, 10, 26)}) {
            // UTC serves only to count through wall-clock texts. Stepping in the Berlin zone
            // itself would skip the texts inside the gap and repeat those of the doubled hour.
            const QDateTime midnight(change, QTime(0, 0), Qt::UTC);
            // 481 texts for each change, 1800 seconds apart. The extra 420 seconds put them at 7
            // and 37 minutes past the hour, so the first is 2025-03-25 00:07 and the last of that
            // group 2025-04-04 00:07.
            for (qint64 step = -5 * 48; step <= 5 * 48; ++step) {
                samples.append(midnight.addSecs(step * 1800 + 420).toString(format));
            }
        }
        // A summer date years ahead, away from any change of the clocks.
        samples.append(QStringLiteral("2041-07-01 02:30"));
        samples.append(QStringLiteral("2041-03-31 02:30")); // in the gap, far ahead

        for (const QString &sample : std::as_const(samples)) {
            // The expected values are built step by step with readMoment and afterQuietHours, and
            // plan() has to reach the same instants in its own way.
            const std::optional<QDateTime> written = Planning::readMoment(sample, berlin);
            QVERIFY2(written && written->isValid(), qPrintable(sample));

            const QVariantList task{
                QVariantMap{{QStringLiteral("id"), 1}, {QStringLiteral("date"), sample}}};
            // The lead is subtracted as elapsed seconds first and quiet hours are applied to the
            // result; the other order could leave a reminder inside the quiet period.
            const QDateTime reminder
                = Planning::afterQuietHours(written->addSecs(-50 * 60), preferences);
            const auto tasks = Planning::plan(task, {}, preferences, now, berlin);
            // One candidate exactly: each sample is later than 1 March and the task has no repeat.
            QVERIFY2(tasks.size() == 1, qPrintable(sample));
            // QDateTime compares instants here, and the failing sample is printed because the loop
            // has hundreds of them.
            QVERIFY2(tasks.first().scheduled == reminder, qPrintable(sample));

            const QVariantList contract{
                QVariantMap{{QStringLiteral("id"), 1}, {QStringLiteral("end"), sample}}};
            // The calendar day before, whatever the sample's time. The moment is then read from
            // the text for 09:00 on that day, so a change of offset in between cannot shift the
            // hour.
            const QDate day = written->date().addDays(-1);
            // Neither quiet period covers 09:00, so this call leaves the moment as it is; it
            // mirrors the steps that plan() has to take.
            const QDateTime renewal = Planning::afterQuietHours(
                *Planning::readMoment(day.toString(Qt::ISODate) + QStringLiteral(" 09:00"), berlin),
                preferences);
            const auto renewals = Planning::plan({}, contract, preferences, now, berlin);
            QVERIFY2(renewals.size() == 1, qPrintable(sample));
            QVERIFY2(renewals.first().scheduled == renewal, qPrintable(sample));
        }
    }

    void skippedWallClockTimeLandsAfterTheChange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // 02:30 is skipped that night. Read with the offset from before the change it is 01:30
        // UTC, which the zone then shows as 03:30 at +02:00.
        QTest::newRow("in the gap") << "2025-03-30 02:30"
                                    << "2025-03-30T03:30:00+02:00";
        QTest::newRow("before the gap") << "2025-03-30 01:59"
                                        << "2025-03-30T01:59:00+01:00";
        // 03:00 is the first time after the gap and exists as written, so it must not be moved.
        QTest::newRow("after the gap") << "2025-03-30 03:00"
                                       << "2025-03-30T03:00:00+02:00";
    }

    void skippedWallClockTimeLandsAfterTheChange()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
        const std::optional<QDateTime> moment = Planning::readMoment(text, berlin);
        // A failed QVERIFY leaves the function, so the optional is read below only when it holds a
        // moment.
        QVERIFY(moment && moment->isValid());
        QCOMPARE(moment->toString(Qt::ISODate), expected);
    }
};

QTEST_GUILESS_MAIN(TestNotificationPlanning)
#include "tst_notificationplanning.moc"
