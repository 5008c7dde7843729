/*
 * Checks the functions that turn raw record values into the text a user sees or copies: dates,
 * money, phone messages, clipboard texts, joined values and date chips. Most tests are tables
 * whose _data slot feeds the test of the same name; record(), text() and lines() build the inputs
 * and the expected texts from UTF-16 literals. The simple formatters come first, and the
 * clipboard, join and chip tests then rely on the same date and money forms, so a change in one of
 * those shows up in several tables. The only state shared is the time zone set in initTestCase().
 */
#include "crmformatters.h"

#include <QTest>

#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

using Field = std::pair<const char16_t *, QVariant>;

// Builds a record as a map from key to value. A key given twice keeps its last value, since
// insert() replaces.
QVariantMap record(std::initializer_list<Field> fields)
{
    QVariantMap map;
    for (const auto &[key, value] : fields) {
        map.insert(QString::fromUtf16(key), value);
    }
    return map;
}

// Wraps a literal as a QVariant holding a QString, so that a row says plainly whether a value
// arrives as text, text(u"1"), or as a number, 1.
QVariant text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

// Joins with a line feed between the items and none at the end, so an expected clipboard text also
// proves that no empty last line is added.
QString lines(std::initializer_list<const char16_t *> items)
{
    QStringList list;
    for (const char16_t *item : items) {
        list.append(QString::fromUtf16(item));
    }
    return list.join(u'\n');
}

// Two kinds of nothing: Absent is an invalid QVariant, while JsonNull is a valid one holding a
// null pointer, which is how Qt turns a JSON null into a variant. A check of isValid() alone would
// let the second through.
const QVariant Absent;
const QVariant JsonNull = QVariant::fromValue(nullptr);

} // namespace

class TestCrmFormatters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A zone far from UTC, so that a date-time with "Z" or an offset shown in local time
        // instead of UTC clock time would read differently here.
        qputenv("TZ", "Asia/Vladivostok");
        // Without this call the C library could go on using a zone it read before TZ was changed.
        tzset();
    }

    void formatDate_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("includeTime");
        QTest::addColumn<QString>("expected");

        // Takes the value as a QVariant so that text, numbers and both kinds of nothing fit one
        // column.
        const auto row = [](const char *name, QVariant value, bool includeTime,
                             const char16_t *expected) {
            QTest::newRow(name) << std::move(value) << includeTime << QString::fromUtf16(expected);
        };
        // Extended ISO, a space in place of "T".
        row("midnight is not shown", text(u"2024-03-05 00:00:00"), true, u"5 мар 2024");
        row("time shown", text(u"2024-03-05T09:05:00"), true, u"5 мар 2024 09:05");
        row("time left out", text(u"2024-03-05T09:05:00"), false, u"5 мар 2024");
        row("space for T", text(u"2024-03-05 09:05:00"), true, u"5 мар 2024 09:05");
        // Hour and minute alone decide whether a time is shown, so 00:00:30 counts as midnight and
        // the 30 seconds do not bring "00:00" into the text.
        row("seconds are never shown", text(u"2024-03-05T00:00:30"), true, u"5 мар 2024");
        // Missing minutes read as zero.
        row("hours only", text(u"2024-03-05T09"), true, u"5 мар 2024 09:00");
        row("date only", text(u"2024-03-05"), true, u"5 мар 2024");
        // The fraction is cut, not rounded: 09:05:59.999999999 must not become 09:06.
        row("fraction after dot", text(u"2024-03-05T09:05:59.999999999"), true,
            u"5 мар 2024 09:05");
        row("fraction after comma", text(u"2024-03-05T09:05:07,5"), true, u"5 мар 2024 09:05");
        // February 2024 has 29 days, so day 30 is one day past its end: 1 March.
        row("day carries into next month", text(u"2024-02-30"), true, u"1 мар 2024");
        // 24:00 is 00:00 of the next day, and being midnight it is then not shown.
        row("hour 24 carries into next day", text(u"2024-03-05T24:00"), true, u"6 мар 2024");
        row("signed six-digit year", text(u"+002024-03-05"), true, u"5 мар 2024");
        // The year keeps its minus sign and loses its leading zeros.
        row("negative year", text(u"-0044-03-15"), true, u"15 мар -44");
        // Basic ISO: eight digits are year, month and day, never day, month and year.
        row("basic date", text(u"20240305"), true, u"5 мар 2024");
        // Read as year 0503, month 20, day 24. Month 20 carries like a day does: 12 months make
        // the year 504 and leave month 8, August.
        row("eight digits are never day-month-year", text(u"05032024"), true, u"24 авг 504");
        row("basic date-time", text(u"20240305T0905"), true, u"5 мар 2024 09:05");
        // The number is taken by its digits, as the text "20240305" would be, and not as a count
        // of seconds or milliseconds.
        row("basic date as a number", qlonglong(20240305), true, u"5 мар 2024");
        // With a zone: the moment in UTC clock time.
        row("Z kept as written", text(u"2024-03-05T09:05:00Z"), true, u"5 мар 2024 09:05");
        row("Z at midnight", text(u"2024-03-05T00:00:00Z"), true, u"5 мар 2024");
        // An east offset is subtracted: 01:30 less 3 hours is 22:30 of the day before.
        row("offset east back into previous day", text(u"2024-03-05T01:30:00+03:00"), true,
            u"4 мар 2024 22:30");
        // A west offset is added: 23:30 plus 1 hour passes midnight, and with it the month and the
        // year.
        row("offset west into next year", text(u"2024-12-31T23:30:00-01:00"), true,
            u"1 янв 2025 00:30");
        // 22:30 plus 2 hours 30 minutes is 01:00 on the 6th.
        row("offset without colon", text(u"2024-03-05T22:30-0230"), true, u"6 мар 2024 01:00");
        row("offset of hours only", text(u"2024-03-05T09:05+05"), true, u"5 мар 2024 04:05");
        // The offset counts even when the time is not shown. Dropping the time first would give 5
        // March instead of 4 March.
        row("offset with time left out", text(u"2024-03-05T01:30:00+03:00"), false, u"4 мар 2024");
        row("space before the offset", text(u"2024-03-05 09:05 +03:00"), true, u"5 мар 2024 06:05");
        // Day, month, year.
        row("dotted", text(u"05.03.2024"), true, u"5 мар 2024");
        row("dotted without leading zeros", text(u"5.3.2024"), true, u"5 мар 2024");
        // A one-digit hour is accepted here and shown with two digits.
        row("dotted with time", text(u"05.03.2024 9:05"), true, u"5 мар 2024 09:05");
        row("dotted with time left out", text(u"05.03.2024 9:05"), false, u"5 мар 2024");
        row("dotted, trailing seconds ignored", text(u"01.02.2024 10:30:45"), true,
            u"1 фев 2024 10:30");
        // Two days past 29 February 2024.
        row("dotted, day carries", text(u"31.02.2024"), true, u"2 мар 2024");
        row("dotted, hour carries", text(u"5.3.2024 24:00"), true, u"6 мар 2024");
        row("dotted, trimmed first", text(u"  05.03.2024  "), true, u"5 мар 2024");
        // No date.
        row("word unchanged", text(u"скоро"), true, u"скоро");
        row("word trimmed", text(u"  скоро "), true, u"скоро");
        // Anything left over after the zone makes the whole text no date, and it is returned as
        // written instead of being shown in part.
        row("text after the zone", text(u"2024-03-05T09:05Z+"), true, u"2024-03-05T09:05Z+");
        row("text after the time", text(u"2024-03-05 09:05 утра"), true, u"2024-03-05 09:05 утра");
        // One hyphen fits neither the basic form nor the extended one, so no date is guessed.
        row("hyphen after the year only", text(u"2024-0305"), true, u"2024-0305");
        // The word "null" as text counts as no value, the same as a real null; other words are
        // shown.
        row("text null", text(u"null"), true, u"");
        row("empty text", text(u""), true, u"");
        row("white space", text(u"   "), true, u"");
        row("absent", Absent, true, u"");
        row("json null", JsonNull, true, u"");
    }

    void formatDate()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, includeTime);
        QFETCH(QString, expected);
        QCOMPARE(formatCrmDate(value, includeTime), expected);
    }

    void formatDateDefaultsToTime()
    {
        // Leaves out the second argument, which pins its default: the time is included.
        QCOMPARE(formatCrmDate(text(u"2024-03-05 09:05")), QStringLiteral("5 мар 2024 09:05"));
    }

    void monthAbbreviations_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("abbreviation");
        const QStringList names{QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"),
            QStringLiteral("апр"), QStringLiteral("мая"), QStringLiteral("июн"),
            QStringLiteral("июл"), QStringLiteral("авг"), QStringLiteral("сен"),
            QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
        // Months count from 1 and the list from 0. The names are spelled out above instead of
        // being taken from a locale, so the expected text does not depend on the machine.
        for (int month = 1; month <= 12; ++month) {
            QTest::addRow("month %d", month) << month << names.at(month - 1);
        }
    }

    void monthAbbreviations()
    {
        QFETCH(int, month);
        QFETCH(QString, abbreviation);
        // For March this gives "2023-03-09", padded to two digits, and the next line gives
        // "9.3.2023", unpadded. Both notations have to end in the same text.
        const QString iso = QStringLiteral("2023-%1-09").arg(month, 2, 10, QLatin1Char('0'));
        const QString dotted = QStringLiteral("9.%1.2023").arg(month);
        const QString expected = QStringLiteral("9 ") + abbreviation + QStringLiteral(" 2023");
        QCOMPARE(formatCrmDate(iso), expected);
        QCOMPARE(formatCrmDate(dotted), expected);
    }

    void formatMoney_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");

        const auto row = [](const char *name, QVariant value, const char16_t *expected) {
            QTest::newRow(name) << std::move(value) << QString::fromUtf16(expected);
        };
        row("thousands", 1234, u"1 234 ₽");
        // Cents are rounded before grouping: 1234567.891 becomes 1234567.89, then the whole part
        // is split in threes from the right.
        row("rounded to two decimals", 1234567.891, u"1 234 567,89 ₽");
        row("half", 0.5, u"0,5 ₽");
        row("million", 1000000, u"1 000 000 ₽");
        row("negative text", text(u"-1234.5"), u"-1 234,5 ₽");
        // The minus sign is not a digit: counting it would put a space right after it, as in "-
        // 123".
        row("negative, three digits", text(u"-123"), u"-123 ₽");
        row("negative, six digits", text(u"-123456"), u"-123 456 ₽");
        row("final zero dropped", text(u"12.30"), u"12,3 ₽");
        row("zero", 0, u"0 ₽");
        row("decimal comma", text(u"1234,5"), u"1 234,5 ₽");
        row("white space around", text(u"  42 "), u"42 ₽");
        // Only zeros at the end of the fraction go. The one in 1.05 has a digit after it and
        // stays.
        row("inner zero kept", text(u"1.05"), u"1,05 ₽");
        // Dropping zeros has to stop at the decimal sign, or 100.00 would shrink to 1.
        row("integer zeros kept", text(u"100.00"), u"100 ₽");
        row("rounds to whole", text(u"100.004"), u"100 ₽");
        // Rounds to 10.00, and the zeros are dropped after that; dropping them before rounding
        // would miss this case.
        row("rounding carries", text(u"9.999"), u"10 ₽");
        row("double with fraction", 2500.75, u"2 500,75 ₽");
        // This is 2^53 + 1, which a double cannot hold: on a path through double it would end in
        // 992.
        row("large whole number exact", text(u"9007199254740993"), u"9 007 199 254 740 993 ₽");
        // Rounds to zero, and the sign must go with it, or the text would read "-0 ₽".
        row("negative rounding to zero", text(u"-0.001"), u"0 ₽");
        row("word", text(u"много"), u"");
        // Spaces within the digits are refused although spaces around them are trimmed, so grouped
        // text is not accepted as input again.
        row("grouped text", text(u"12 345"), u"");
        row("thousands comma", text(u"1,234.5"), u"");
        // Qt's text-to-double conversion accepts "inf" as a number, so a successful conversion is
        // not enough to show an amount.
        row("not finite", text(u"inf"), u"");
        // A bool variant converts to the number 1; it must not be shown as one rouble.
        row("boolean", true, u"");
        row("text null", text(u"null"), u"");
        row("empty text", text(u""), u"");
        row("absent", Absent, u"");
        row("json null", JsonNull, u"");
    }

    void formatMoney()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        const QString money = formatCrmMoney(value);
        QCOMPARE(money, expected);
        // The comparison above would pass if a row and the formatter both used the no-break space,
        // U+00A0; this check would not.
        QVERIFY2(!money.contains(QChar(0x00A0)), "groups are split by plain spaces");
    }

    void dateFields_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("isDate");
        // "Created" is listed besides "created" because case counts: the other table has "Date"
        // and "CREATED" as keys that are no date fields.
        for (const char *key : {"date", "begin", "end", "created", "birthday", "holiday",
                 "reminder_at", "repeat_reminder_at", "Created"}) {
            QTest::newRow(key) << QString::fromLatin1(key) << true;
        }
        for (const char *key : {"Date", "CREATED", "created ", "name", "reminder", "", "id"}) {
            // The quotes keep the rows for the empty key and for the trailing space readable in
            // the test's output.
            QTest::addRow("not '%s'", key) << QString::fromLatin1(key) << false;
        }
    }

    void dateFields()
    {
        QFETCH(QString, key);
        QFETCH(bool, isDate);
        QCOMPARE(isCrmDateField(key), isDate);
    }

    void phone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message"); // empty: acceptable

        // The five messages also show the order of the checks: characters first, then the place of
        // the plus, then the digits, counted by the kind of number.
        const QString onlyDigits = QStringLiteral("Используйте только цифры и знак +");
        const QString plusFirst = QStringLiteral("Знак + может быть только в начале номера");
        const QString russian = QStringLiteral("Российский номер должен содержать 11 цифр");
        const QString international = QStringLiteral("Введите полный международный номер");
        const QString eleven = QStringLiteral("Введите 11 цифр, начиная с 7 или 8");
        const QString ok;

        QTest::newRow("russian with plus") << QStringLiteral("+7 (999) 123-45-67") << ok;
        QTest::newRow("russian with 8") << QStringLiteral("8 999 123 45 67") << ok;
        QTest::newRow("russian with 7, no plus") << QStringLiteral("79991234567") << ok;
        QTest::newRow("british") << QStringLiteral("+44 20 7946 0958") << ok;
        QTest::newRow("ten international digits") << QStringLiteral("+1234567890") << ok;
        QTest::newRow("fifteen international digits") << QStringLiteral("+123456789012345") << ok;
        QTest::newRow("white space around") << QStringLiteral("  +7 999 123 45 67 ") << ok;
        QTest::newRow("empty") << QString() << ok;
        // Empty input passes: the function judges the form of a number, not whether one must be
        // given.
        QTest::newRow("white space only") << QStringLiteral("   ") << ok;

        // After +7 exactly 11 digits are wanted, the 7 included; this one has 10.
        QTest::newRow("russian, ten digits") << QStringLiteral("+7 999 123 45 6") << russian;
        QTest::newRow("russian, twelve digits") << QStringLiteral("+7 999 123 45 678") << russian;
        QTest::newRow("three digits") << QStringLiteral("+123") << international;
        // Other numbers with a plus need 10 to 15 digits: 9 and 16 fail here, 10 and 15 pass
        // above.
        QTest::newRow("nine digits") << QStringLiteral("+123456789") << international;
        QTest::newRow("sixteen digits") << QStringLiteral("+1234567890123456") << international;
        // Without a plus there must be 11 digits and the first must be 7 or 8, so a number without
        // its leading digit is refused and not completed.
        QTest::newRow("ten digits, no plus") << QStringLiteral("9991234567") << eleven;
        QTest::newRow("eleven digits starting with 6") << QStringLiteral("69991234567") << eleven;
        QTest::newRow("twelve digits, no plus") << QStringLiteral("899912345678") << eleven;
        QTest::newRow("followed by a word") << QStringLiteral("89991234567 вечером") << onlyDigits;
        QTest::newRow("dots") << QStringLiteral("8.999.123.45.67") << onlyDigits;
        // The plain space is allowed between digits, a tab is not.
        QTest::newRow("tab inside") << QStringLiteral("8\t999 123 45 67") << onlyDigits;
        // Has both faults, a letter and a misplaced plus; the message about characters wins.
        QTest::newRow("letter checked before plus") << QStringLiteral("8+a") << onlyDigits;
        QTest::newRow("plus after first digit") << QStringLiteral("8+9991234567") << plusFirst;
        QTest::newRow("two pluses") << QStringLiteral("++79991234567") << plusFirst;
        // Has only 10 digits as well, but the place of the plus is reported before the count.
        QTest::newRow("plus at the end") << QStringLiteral("+7999123456+") << plusFirst;
    }

    void phone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, message);
        const std::optional<QString> result = validateCrmPhone(phone);
        // Compared on its own because value_or() below would take an optional holding an empty
        // message for no message at all.
        QCOMPARE(result.has_value(), !message.isEmpty());
        QCOMPARE(result.value_or(QString()), message);
    }

    // What a phone field lets be typed, whole.
    void phoneInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("written out") << QStringLiteral("+7 (900) 000-00-01") << true;
        // The limit is 24 characters, signs and spaces included. What may be typed need not be a
        // valid number: this text has 16 digits after the plus, which validateCrmPhone() refuses
        // for +7.
        QTest::newRow("24 characters") << QStringLiteral("+7 (900) 000-00-01 12345") << true;
        QTest::newRow("25 characters") << QStringLiteral("+7 (900) 000-00-01 123456") << false;
        QTest::newRow("a letter") << QStringLiteral("8900abc") << false;
        // Only the digits 0 to 9 are let in, not whatever Unicode counts as a digit.
        QTest::newRow("another script's digit") << QStringLiteral("8٣") << false;
        QTest::newRow("a line break") << QStringLiteral("8900\n1") << false;
        QTest::newRow("an extension mark") << QStringLiteral("8900#1") << false;
    }

    void phoneInput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // Anchors the pattern at both ends, so the whole text has to match; unanchored, "8900abc"
        // could pass on its first four characters. Only the pattern text is taken over, so options
        // set on the original expression would not be tested here.
        const QRegularExpression whole(
            QRegularExpression::anchoredPattern(phoneInputPattern().pattern()));
        QCOMPARE(whole.match(typed).hasMatch(), accepted);
    }

    void plannerClipboard_data()
    {
        QTest::addColumn<QVariantMap>("task");
        QTest::addColumn<QString>("expected");

        // Mixes numbers and text on purpose: status is the number 2 and prime the text "1". The
        // lines come in a fixed order, whatever the order of the map, and the comment is trimmed.
        QTest::newRow("full") << record({{u"name", text(u"Позвонить Иванову")},
            {u"date", text(u"2024-03-05 09:05:00")}, {u"status", 2}, {u"prime", text(u"1")},
            {u"reminder_at", text(u"2024-03-04 18:00:00")},
            {u"repeat_reminder_at", text(u"2024-03-05 08:30:00")},
            {u"comment", text(u" уточнить КАСКО ")}})
                              << lines({u"Позвонить Иванову", u"Дата: 5 мар 2024 09:05",
                                     u"Статус: В работе", u"Важность: важная",
                                     u"Напомнить: 4 мар 2024 18:00", u"Повторить: 5 мар 2024 08:30",
                                     u"Комментарий: уточнить КАСКО"});
        // The status and importance lines are present even without values; the date, reminder and
        // comment lines appear only when they have something to say.
        QTest::newRow("name only")
            << record({{u"name", text(u"Звонок")}})
            << lines({u"Звонок", u"Статус: Не указан", u"Важность: обычная"});
        QTest::newRow("empty") << QVariantMap()
                               << lines({u"Задача", u"Статус: Не указан", u"Важность: обычная"});
        // Nulls, blanks and the word "null" add no line, and a name of "null" falls back to the
        // general heading. A prime of 2 is ordinary: only 1 means important.
        QTest::newRow("values that do not show")
            << record({{u"name", text(u"null")}, {u"date", JsonNull}, {u"reminder_at", text(u"")},
                   {u"repeat_reminder_at", text(u" ")}, {u"comment", text(u"null")}, {u"prime", 2}})
            << lines({u"Задача", u"Статус: Не указан", u"Важность: обычная"});
        // Follows from formatCrmDate(), which hands back text it cannot read as a date.
        QTest::newRow("date that is no date shows as written")
            << record({{u"name", text(u"Встреча")}, {u"date", text(u"завтра")}})
            << lines({u"Встреча", u"Дата: завтра", u"Статус: Не указан", u"Важность: обычная"});
        QTest::newRow("midnight date")
            << record({{u"date", text(u"2024-03-05 00:00:00")}})
            << lines({u"Задача", u"Дата: 5 мар 2024", u"Статус: Не указан", u"Важность: обычная"});
        QTest::newRow("important as a number") << record(
            {{u"prime", 1}}) << lines({u"Задача", u"Статус: Не указан", u"Важность: важная"});
    }

    void plannerClipboard()
    {
        QFETCH(QVariantMap, task);
        QFETCH(QString, expected);
        QCOMPARE(plannerClipboardText(task), expected);
    }

    void plannerStatus_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("1") << text(u"1") << QStringLiteral("Новая");
        QTest::newRow("2") << text(u"2") << QStringLiteral("В работе");
        QTest::newRow("3 as a number") << QVariant(3) << QStringLiteral("Выполнена");
        // A double must match by its value: 3.0 is the same status as 3 and "3".
        QTest::newRow("3 as a double") << QVariant(3.0) << QStringLiteral("Выполнена");
        QTest::newRow("4") << text(u"4") << QStringLiteral("Отменена");
        QTest::newRow("5") << text(u" 5 ") << QStringLiteral("Просрочена");
        // Codes outside 1 to 5 read the same as no status at all.
        QTest::newRow("6") << text(u"6") << QStringLiteral("Не указан");
        QTest::newRow("0") << QVariant(0) << QStringLiteral("Не указан");
        QTest::newRow("word") << text(u"новая") << QStringLiteral("Не указан");
        QTest::newRow("absent") << Absent << QStringLiteral("Не указан");
    }

    void plannerStatus()
    {
        QFETCH(QVariant, status);
        QFETCH(QString, label);
        QVariantMap task;
        // Leaves the key out for Absent, so that row tests a record without a status and not one
        // with an invalid value in it.
        if (status.isValid()) {
            task.insert(QStringLiteral("status"), status);
        }
        const QStringList text = plannerClipboardText(task).split(u'\n');
        QCOMPARE(text.value(1), QStringLiteral("Статус: ") + label);
    }

    void contractClipboard_data()
    {
        QTest::addColumn<QVariantMap>("contract");
        QTest::addColumn<QString>("expected");

        // Both dates are shown without a time: the 09:05 of the beginning is dropped. The two
        // dates come in different notations, and the amounts one as text and one as a number, to
        // end in the same forms.
        QTest::newRow("full") << record({{u"insurance_name", text(u"ОСАГО")},
            {u"numb", text(u"ХХХ 0123456789")}, {u"client_name", text(u"Иванов Иван")},
            {u"company_name", text(u"Страховой дом")}, {u"car", text(u"Lada Vesta")},
            {u"num_auto", text(u"А123ВС77")}, {u"begin", text(u"2024-03-05 09:05:00")},
            {u"end", text(u"04.03.2025")}, {u"amount", text(u"12345.6")},
            {u"amount_percent", 1851.84}, {u"percent", text(u"15")}, {u"insurance_pay", 1},
            {u"comment", text(u"продлить заранее")}})
                              << lines({u"ОСАГО №ХХХ 0123456789", u"Клиент: Иванов Иван",
                                     u"Страховая: Страховой дом",
                                     u"Автомобиль: Lada Vesta · А123ВС77", u"Начало: 5 мар 2024",
                                     u"Окончание: 4 мар 2025", u"Сумма: 12 345,6 ₽",
                                     u"Доход: 1 851,84 ₽", u"КВ: 15%",
                                     u"Оплата от страховой: получена",
                                     u"Комментарий: продлить заранее"});
        // The heading and the line about the insurer's payment are there even for an empty record.
        QTest::newRow("empty") << QVariantMap()
                               << lines({u"Договор", u"Оплата от страховой: не получена"});
        QTest::newRow("number without insurance name") << record(
            {{u"numb", 123}}) << lines({u"Договор №123", u"Оплата от страховой: не получена"});
        QTest::newRow("car only") << record({{u"car", text(u"Kia Rio")}, {u"num_auto", JsonNull}})
                                  << lines({u"Договор", u"Автомобиль: Kia Rio",
                                         u"Оплата от страховой: не получена"});
        // The " · " between car and plate appears only when both have text; a blank car must not
        // leave it hanging before the plate.
        QTest::newRow("plate only")
            << record({{u"car", text(u" ")}, {u"num_auto", text(u"В777ОР99")}})
            << lines({u"Договор", u"Автомобиль: В777ОР99", u"Оплата от страховой: не получена"});
        // An amount that is no number gives empty text from the money formatter, and its line is
        // then left out, label and all.
        QTest::newRow("values that do not show")
            << record({{u"insurance_name", text(u"null")}, {u"numb", text(u"")},
                   {u"client_name", JsonNull}, {u"begin", text(u"null")}, {u"end", Absent},
                   {u"amount", text(u"много")}, {u"amount_percent", text(u"")},
                   {u"percent", text(u"null")}, {u"comment", text(u"  ")}})
            << lines({u"Договор", u"Оплата от страховой: не получена"});
        // The percent keeps its own text form, 12.5 with a dot, unlike the amounts, which get a
        // decimal comma.
        QTest::newRow("percent unformatted, paid as text")
            << record({{u"percent", 12.5}, {u"insurance_pay", text(u"1")}})
            << lines({u"Договор", u"КВ: 12.5%", u"Оплата от страховой: получена"});
        // A bool reads as "true", not "1", so it does not count as paid.
        QTest::newRow("paid only when it reads 1") << record(
            {{u"insurance_pay", true}}) << lines({u"Договор", u"Оплата от страховой: не получена"});
        // Zero is a value: the line is dropped for an amount that is missing or unreadable, not
        // for 0.
        QTest::newRow("zero amount is shown")
            << record({{u"amount", 0}})
            << lines({u"Договор", u"Сумма: 0 ₽", u"Оплата от страховой: не получена"});
    }

    void contractClipboard()
    {
        QFETCH(QVariantMap, contract);
        QFETCH(QString, expected);
        QCOMPARE(contractClipboardText(contract), expected);
    }

    void join_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("withDates");

        // Turns plain names into the QStringList that the join functions take; their order is the
        // order of the output.
        const auto keys = [](std::initializer_list<const char *> names) {
            QStringList list;
            for (const char *name : names) {
                list.append(QString::fromLatin1(name));
            }
            return list;
        };
        // The plain join leaves the dates as written, only trimmed; the other formats the values
        // under "date" and "Created", the keys isCrmDateField() accepts.
        QTest::newRow("dates formatted only in the date-aware join")
            << record({{u"name", text(u" Иванов ")}, {u"date", text(u"2024-03-05 09:05:00")},
                   {u"Created", text(u"2024-01-02")}})
            << keys({"name", "date", "Created"})
            << QStringLiteral("Иванов · 2024-03-05 09:05:00 · 2024-01-02")
            << QStringLiteral("Иванов · 5 мар 2024 09:05 · 2 янв 2024");
        // Values left out take their separator with them, so the one value that remains stands
        // alone. The key "missing" is not in the record at all.
        QTest::newRow("empty, null and absent left out")
            << record({{u"a", text(u"null")}, {u"b", text(u"  ")}, {u"c", JsonNull},
                   {u"d", text(u" x ")}})
            << keys({"a", "b", "c", "missing", "d"}) << QStringLiteral("x") << QStringLiteral("x");
        // A QVariantMap holds its keys sorted, so going through the map instead of the key list
        // would give "1 · 2".
        QTest::newRow("in the order of the keys")
            << record({{u"a", text(u"1")}, {u"b", text(u"2")}}) << keys({"b", "a"})
            << QStringLiteral("2 · 1") << QStringLiteral("2 · 1");
        // The key decides, not the look of the value: a phone that resembles a date must not be
        // rewritten as one.
        QTest::newRow("date-like text under other keys stays")
            << record({{u"phone", text(u"05.03.2024")}}) << keys({"phone"})
            << QStringLiteral("05.03.2024") << QStringLiteral("05.03.2024");
        // Under a date key, text that is no date stays as it is, while "null" is left out by both
        // functions.
        QTest::newRow("date key without a date")
            << record({{u"birthday", text(u"весной")}, {u"holiday", text(u"null")}})
            << keys({"birthday", "holiday"}) << QStringLiteral("весной")
            << QStringLiteral("весной");
        QTest::newRow("numbers in their text form")
            << record({{u"year", 2015}, {u"power", 150.5}}) << keys({"year", "power"})
            << QStringLiteral("2015 · 150.5") << QStringLiteral("2015 · 150.5");
        QTest::newRow("no keys") << record({{u"a", text(u"1")}}) << QStringList() << QString()
                                 << QString();
    }

    void join()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QStringList, keys);
        QFETCH(QString, plain);
        QFETCH(QString, withDates);
        // Both joins run on the same record and keys, so a row shows at once where they agree and
        // where only the dates differ.
        QCOMPARE(joinRecordValues(values, keys), plain);
        QCOMPARE(joinRecordValuesWithDates(values, keys), withDates);
    }

    void dateChipText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("includeTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("label and date") << text(u"2024-03-05 09:05") << QStringLiteral("Срок")
                                        << true << QStringLiteral("Срок: 5 мар 2024 09:05");
        QTest::newRow("time left out") << text(u"2024-03-05 09:05") << QStringLiteral("Срок")
                                       << false << QStringLiteral("Срок: 5 мар 2024");
        // An empty label also drops the ": " that would follow it.
        QTest::newRow("date alone")
            << text(u"05.03.2024") << QString() << true << QStringLiteral("5 мар 2024");
        // With nothing to show the label goes too, so the result is empty and not "Срок: ".
        QTest::newRow("no date, no text")
            << text(u"null") << QStringLiteral("Срок") << true << QString();
    }

    void dateChipText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, label);
        QFETCH(bool, includeTime);
        QFETCH(QString, expected);
        QCOMPARE(crmDateChipText(value, label, includeTime), expected);
    }
};

// Needs no display, as nothing here draws anything; the application object it creates is a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestCrmFormatters)
#include "tst_crmformatters.moc"
