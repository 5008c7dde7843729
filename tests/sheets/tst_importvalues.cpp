/*
 * Compares what the import readers make of sample cells and texts with the expected result: dates,
 * numbers, terms in months and names close to a given one. Each slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once for each of its rows. A sample that
 * cannot be read is expected as an empty text, or as 0 for a term, so the tables need no separate
 * flag.
 */
#include "importvalues.h"

#include <QTest>

namespace {

// The samples hold Cyrillic, a rouble sign and no-break spaces, which Latin-1 would garble.
SheetCell text(const char *value)
{
    return SheetCell::fromText(QString::fromUtf8(value));
}

// A number cell carries its digits as text beside the double, so a sample has to give both.
SheetCell number(double value, const char *digits)
{
    return SheetCell::fromNumber(value, QString::fromLatin1(digits));
}

} // namespace

class TestImportValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dates_data()
    {
        QTest::addColumn<SheetCell>("cell");
        QTest::addColumn<QString>("read"); // the editor's text; empty: not read
        const auto row = [](const char *name, const SheetCell &cell, const char *read) {
            QTest::newRow(name) << cell << QString::fromLatin1(read);
        };
        row("dotted", text("05.03.2024"), "2024-03-05 00:00:00");
        row("dotted, short", text("5.3.24"), "2024-03-05 00:00:00");
        row("dotted with a time", text("05.03.2024 9:05"), "2024-03-05 09:05:00");
        // Outer and doubled spaces are passed over, and the seconds are dropped, not rounded:
        // 09:05:59 gives 09:05.
        row("dotted with seconds", text(" 05.03.2024  09:05:59 "), "2024-03-05 09:05:00");
        row("iso", text("2024-03-05"), "2024-03-05 00:00:00");
        row("iso with T", text("2024-03-05T09:05:00"), "2024-03-05 09:05:00");
        // Spreadsheets count days from 30 December 1899, so 45356 is 5 March 2024. The fraction
        // times 1440 is a hair under 545 minutes, so cutting it off instead of rounding would give
        // 09:04.
        row("date cell", SheetCell::fromDate(45356.378472222219), "2024-03-05 09:05:00");
        row("serial number cell", number(45356, "45356"), "2024-03-05 00:00:00");
        row("serial as text", text("45356"), "2024-03-05 00:00:00");
        // The day must exist in the calendar; it is not carried over into March.
        row("30 February", text("30.02.2024"), "");
        row("25 o'clock", text("05.03.2024 25:00"), "");
        row("words after", text("05.03.2024 утром"), "");
        row("month first", text("2024-13-05"), "");
        // Five digits alone are taken as a day count, as above; six are not.
        row("six digits", text("453560"), "");
        row("empty", SheetCell(), "");
    }

    void dates()
    {
        QFETCH(SheetCell, cell);
        QFETCH(QString, read);
        const std::optional<EditorDateTime> date = readImportDate(cell);
        // A null QString equals an empty one, so an unread date matches the table's "".
        QCOMPARE(date ? editorDateTimeText(*date) : QString(), read);
    }

    void numbers_data()
    {
        QTest::addColumn<SheetCell>("cell");
        QTest::addColumn<QString>("read"); // empty: not read
        const auto row = [](const char *name, const SheetCell &cell, const char *read) {
            QTest::newRow(name) << cell << QString::fromLatin1(read);
        };
        row("spaces and a comma", text("12 500,50"), "12500.5");
        row("a point", text("12500.5"), "12500.5");
        row("rouble sign", text("12 500 ₽"), "12500");
        row("roubles spelt", text("12 500 руб."), "12500");
        // U+00A0 and U+202F group thousands just as plain spaces do.
        row("no-break spaces", text("1\u00a0234\u202f567,8"), "1234567.8");
        // When both signs occur, the last one is the decimal sign: 1,234.50 and 1.234,50 both give
        // 1234.5.
        row("commas grouping", text("1,234.50"), "1234.5");
        row("points grouping", text("1.234,50"), "1234.5");
        row("percent", text("10,5 %"), "10.5");
        row("negative", text("-300"), "-300");
        // Long numbers such as phones must keep every digit; QString::number() by default would
        // give 7.91612e+10.
        row("number cell keeps its digits", number(79161234567, "79161234567"), "79161234567");
        row("number cell with an exponent", number(1.5e3, "1.5E3"), "1500");
        row("two decimal points", text("1.2.3"), "");
        row("words", text("двенадцать"), "");
        // A date cell is refused although it holds a number underneath.
        row("date cell", SheetCell::fromDate(45356), "");
        row("empty", SheetCell(), "");
    }

    void numbers()
    {
        QFETCH(SheetCell, cell);
        QFETCH(QString, read);
        QCOMPARE(readImportNumber(cell).value_or(QString()), read);
    }

    void terms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("months"); // 0: not read
        QTest::newRow("мес.") << QStringLiteral("12 мес.") << 12;
        QTest::newRow("месяцев") << QStringLiteral("6 месяцев") << 6;
        QTest::newRow("мес") << QStringLiteral("3мес") << 3;
        QTest::newRow("год") << QStringLiteral("1 год") << 12;
        QTest::newRow("года") << QStringLiteral("2 года") << 24;
        QTest::newRow("number alone") << QStringLiteral("12") << 12;
        QTest::newRow("zero") << QStringLiteral("0 мес.") << 0;
        // This would be 132 months, which is refused, while two years are read as 24.
        QTest::newRow("too long") << QStringLiteral("11 лет") << 0;
        QTest::newRow("words") << QStringLiteral("год") << 0;
    }

    void terms()
    {
        QFETCH(QString, text);
        QFETCH(int, months);
        QCOMPARE(readImportTerm(text).value_or(0), months);
    }

    void closestNames()
    {
        const QStringList insurers{QStringLiteral("СК «Малахитовый щит»"),
            QStringLiteral("СК «Северная гавань»"), QStringLiteral("СК «Берёзовый край»")};
        // The key evens out case, spaces, the kind of quotes and ё against е.
        QCOMPARE(importNameKey(QStringLiteral("  ск  \"Березовый   КРАЙ\" ")),
            importNameKey(insurers.at(2)));
        QCOMPARE(closestImportNames(QStringLiteral("Малахитовый щит"), insurers),
            QStringList{insurers.at(0)});
        // A missing last letter and missing quotes still lead to the one right name.
        QCOMPARE(closestImportNames(QStringLiteral("СК Северная гаван"), insurers),
            QStringList{insurers.at(1)});
        // With nothing close enough the list is empty; the nearest name is not forced on the user.
        QCOMPARE(closestImportNames(QStringLiteral("Полярная звезда"), insurers), QStringList());
        // The text fits all three names, so the limit of 2 decides, and the list's own order is
        // kept.
        QCOMPARE(closestImportNames(QStringLiteral("СК"), insurers, 2), insurers.mid(0, 2));
    }
};

QTEST_GUILESS_MAIN(TestImportValues)
#include "tst_importvalues.moc"
