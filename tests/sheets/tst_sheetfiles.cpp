/*
 * Feeds spreadsheet bytes to the readers and compares the rows that come out, then writes
 * workbooks and reads them back. Input is either a workbook assembled by workbookfixture or raw
 * bytes spelled out in a test; it goes through readSheet, readXlsx or readSheetFile and is
 * flattened by shown() into plain strings that are easy to compare. Functions ending in _data
 * supply rows to the test of the same name, and Qt Test runs that test once per row. The tests
 * keep no state in the class, so they can run in any order.
 */
#include "sheetreader.h"
#include "sheetwriter.h"
#include "workbookfixture.h"
#include "ziparchive.h"

#include <QTemporaryDir>
#include <QTest>

using namespace workbookfixture;

namespace {

// Decodes the literal as UTF-8, so Cyrillic text comes out right as long as this source file is
// saved in UTF-8.
SheetCell text(const char *value)
{
    return SheetCell::fromText(QString::fromUtf8(value));
}

// A row's cells as "kind:text" items, empty cells as "".
QStringList shown(const SheetRow &row)
{
    // The one-letter prefix makes a comparison catch a wrong kind as well as wrong text: the text
    // "3" and the number 3 give "t:3" and "n:3".
    QStringList cells;
    for (const SheetCell &cell : row.cells) {
        switch (cell.kind) {
        // An empty cell still takes a place in the list, so a value that slips into a neighbouring
        // column fails the comparison.
        case SheetCell::Kind::Empty:
            cells.append(QString());
            break;
        case SheetCell::Kind::Text:
            cells.append(QStringLiteral("t:") + cell.text);
            break;
        // The number's text is compared and not its double, which shows that long digits such as
        // 79161234567 stay written out in full.
        case SheetCell::Kind::Number:
            cells.append(QStringLiteral("n:") + cell.text);
            break;
        // A date cell carries an Excel serial in number. The optional is dereferenced directly, so
        // the serial has to be one that excelSerialDateTime accepts.
        case SheetCell::Kind::Date:
            cells.append(QStringLiteral("d:")
                + excelSerialDateTime(cell.number)
                      ->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
            break;
        }
    }
    return cells;
}

} // namespace

class TestSheetFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWorkbookCells()
    {
        // With no sheet index given, the first sheet is read.
        const SheetReading reading = readSheet(workbookOf(firstSheetRows));
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        const SheetTable &table = reading.table;
        QCOMPARE(
            table.sheetNames, (QStringList{QStringLiteral("Полисы"), QStringLiteral("Итоги")}));
        // QCOMPARE leaves the test function on a mismatch, so this size check also protects the
        // at() calls below.
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows.at(0).line, 1);
        // The XML of row 1 has A1 and C1 but no B1; the gap must come back as an empty cell, or
        // the phone column would move left.
        QCOMPARE(shown(table.rows.at(0)),
            (QStringList{QStringLiteral("t:ФИО"), QString(), QStringLiteral("t:Телефон")}));
        QCOMPARE(table.rows.at(1).line, 2);
        // Kinds follow the style: 45356 in B2 has a date style and becomes 5 March 2024, while D2
        // has a currency style and stays a number. The two runs of the rich text in A2 are joined
        // into one name.
        QCOMPARE(shown(table.rows.at(1)),
            (QStringList{QStringLiteral("t:Иванов Пётр"), QStringLiteral("d:05.03.2024 00:00:00"),
                QStringLiteral("n:79161234567"), QStringLiteral("n:12500.5")}));
        // The empty third line is skipped; a cell without a reference follows the one before.
        QCOMPARE(table.rows.at(2).line, 4);
        // The _x000D_ escape before the line break turns into a carriage return, the boolean 1
        // reads as ИСТИНА, and the formula cell gives its stored result. D4 is the gap between the
        // unreferenced cell, which lands in C, and E4.
        QCOMPARE(shown(table.rows.at(2)),
            (QStringList{QStringLiteral("t:строка\r\nвторая"),
                QStringLiteral("d:05.03.2024 09:05:00"), QStringLiteral("t:ИСТИНА"), QString(),
                QStringLiteral("t:ФИО")}));
        // Five comes from the last row, which ends at E4; the other two end at C and D.
        QCOMPARE(table.columnCount(), 5);
    }

    void readsTheSheetAskedFor()
    {
        // The index counts from zero, so 1 is the second sheet. Its relationship target starts
        // with a slash while the first sheet's does not, so the two tests together cover both ways
        // of writing a part's path.
        const SheetReading reading = readXlsx(workbookOf(firstSheetRows), 1);
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(reading.table.sheetIndex, 1);
        QCOMPARE(reading.table.rows.size(), 1);
        // The line is the row number stored in the sheet, 7, and not the row's place in the list,
        // which is 0.
        QCOMPARE(reading.table.rows.at(0).line, 7);
        QCOMPARE(shown(reading.table.rows.at(0)), (QStringList{QString(), QStringLiteral("n:3")}));
    }

    void readsDatesOfA1904Workbook()
    {
        // The 1904 date system starts 1462 days later than the 1900 one: 43894 + 1462 = 45356, the
        // same 5 March 2024 as in the other tests.
        const SheetReading reading = readXlsx(workbookOf(
            "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43894</v></c></row>", workbookXml(true)));
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(
            shown(reading.table.rows.at(0)), QStringList{QStringLiteral("d:05.03.2024 00:00:00")});
    }

    void excelSerialDays_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<QString>("moment"); // empty: no date
        // Serial 1 is 1 January 1900, so the whole part counts days and the fraction is the share
        // of the day that has passed.
        QTest::newRow("first day") << 1.0 << QStringLiteral("1900-01-01T00:00:00");
        QTest::newRow("28 February 1900") << 59.0 << QStringLiteral("1900-02-28T00:00:00");
        // Excel counts a 29 February 1900 that never existed. Serial 60 is therefore read as 1
        // March, the same day as serial 61, and from 61 on the count agrees with the calendar.
        QTest::newRow("Excel's 29 February 1900") << 60.0 << QStringLiteral("1900-03-01T00:00:00");
        QTest::newRow("1 March 1900") << 61.0 << QStringLiteral("1900-03-01T00:00:00");
        QTest::newRow("noon") << 45356.5 << QStringLiteral("2024-03-05T12:00:00");
        // 0.3784722 of a day is 32699.998 seconds. Cutting off the fraction would give 09:04:59,
        // so the reader has to round to the nearest second.
        QTest::newRow("a hair before 09:05")
            << 45356.3784722 << QStringLiteral("2024-03-05T09:05:00");
        // The last serial that gives a date; the next whole one, 2958466, is refused below.
        QTest::newRow("31 December 9999") << 2958465.0 << QStringLiteral("9999-12-31T00:00:00");
        // Half a day lies before serial 1, so there is no date for it and the reader must not
        // invent one.
        QTest::newRow("before 1900") << 0.5 << QString();
        QTest::newRow("past 9999") << 2958466.0 << QString();
        // NaN makes ordered comparisons false, so a range check written as "too small or too
        // large" would let it through.
        QTest::newRow("not a number") << std::nan("") << QString();
    }

    void excelSerialDays()
    {
        QFETCH(double, serial);
        QFETCH(QString, moment);
        const std::optional<QDateTime> read = excelSerialDateTime(serial);
        QCOMPARE(read.has_value(), !moment.isEmpty());
        // A refused serial has been fully checked by the line above, and there is no moment to
        // convert back.
        if (!read) return;
        // The "Z" is there because the moment is in UTC. A moment in local time has no such suffix
        // and would lose a digit of its seconds here.
        QCOMPARE(read->toString(Qt::ISODate).chopped(1), moment); // without the "Z"
        // The way back is checked for whole days, since a fraction such as 45356.3784722 was
        // rounded to a second and need not return exactly. Serial 60 is left out because its date,
        // 1 March, converts to 61.
        if (serial == std::floor(serial) && serial != 60) {
            QCOMPARE(excelSerial(read->date(), read->time()), serial);
        }
    }

    void readsCsvTexts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Expected rows are in the notation of shown(), and lines holds the line of the file on
        // which each of them starts, counted from 1.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<int>>("lines");
        const QStringList header{QStringLiteral("t:ФИО"), QStringLiteral("t:Сумма")};
        const QStringList ivanov{QStringLiteral("t:Иванов"), QStringLiteral("t:12 500,50")};
        // If the byte order mark were not stripped, it would stick to the first header cell and
        // "ФИО" would no longer match.
        QTest::newRow("utf-8 with a byte order mark, semicolons")
            << QByteArray("\xEF\xBB\xBF") + "ФИО;Сумма\r\nИванов;12 500,50\r\n"
            << QList<QStringList>{header, ivanov} << QList<int>{1, 2};
        // The comma inside quotes belongs to the sum; without the quotes the second line would
        // have three fields.
        QTest::newRow("utf-8, commas, a quoted comma")
            << QByteArray("ФИО,Сумма\nИванов,\"12 500,50\"\n") << QList<QStringList>{header, ivanov}
            << QList<int>{1, 2};
        QTest::newRow("windows-1251, tabs, blank lines skipped")
            << QByteArray(
                   "\xD4\xC8\xCE\t\xD1\xF3\xEC\xEC\xE0\n\n\t\n\xC8\xE2\xE0\xED\xEE\xE2\t12 500,50")
            << QList<QStringList>{header, ivanov} << QList<int>{1, 4};
        QTest::newRow("quotes: a line break, a doubled quote, spaces kept inside")
            << QByteArray("a;b\n\"две\nстроки\";\" «\"\"Ромашка\"\"» \"\n")
            << QList<QStringList>{{QStringLiteral("t:a"), QStringLiteral("t:b")},
                   {QStringLiteral("t:две\nстроки"), QStringLiteral("t: «\"Ромашка\"» ")}}
            << QList<int>{1, 2};
        // Sums with decimal commas in a ";" file: the header decides the width.
        QTest::newRow("semicolons beat commas in sums")
            << QByteArray("ФИО;Сумма;КВ\nИванов;12 500,50;10,5\nПетров;100;1,5\n")
            << QList<QStringList>{{QStringLiteral("t:ФИО"), QStringLiteral("t:Сумма"),
                                      QStringLiteral("t:КВ")},
                   {QStringLiteral("t:Иванов"), QStringLiteral("t:12 500,50"),
                       QStringLiteral("t:10,5")},
                   {QStringLiteral("t:Петров"), QStringLiteral("t:100"), QStringLiteral("t:1,5")}}
            << QList<int>{1, 2, 3};
    }

    void readsCsvTexts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<int>, lines);
        // The same entry point as for workbooks: the bytes alone tell the format, as no file name
        // is passed.
        const SheetReading reading = readSheet(bytes);
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        // Checked before the loop, which indexes both lists by the same i.
        QCOMPARE(reading.table.rows.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(shown(reading.table.rows.at(i)), rows.at(i));
            QCOMPARE(reading.table.rows.at(i).line, lines.at(i));
        }
    }

    // The figures in the messages (10 columns, 20 cells, 2 МБ, 3 МБ) come from the limits set in
    // refusesBadFiles(), so a change there has to be carried over to these rows.
    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Builds a workbook that holds just the parts needed to reach the one under test. Shared
        // strings, styles and the second sheet are left out although the relationships name them,
        // so the sheets passed in use plain values.
        const auto workbookWith = [](const QString &name, const QByteArray &content) {
            return zipOf({{QStringLiteral("_rels/.rels"), packageRelationships},
                {QStringLiteral("xl/workbook.xml"), workbookXml()},
                {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
                {name, content}});
        };
        // Blanks and line breaks alone count as an empty file.
        QTest::newRow("empty") << QByteArray("  \n") << QStringLiteral("Файл пуст");
        // The length is given because the data contains zero bytes; without it QByteArray would
        // stop at the first of them.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                   << QStringLiteral("Файл не читается как таблица: выберите "
                                                     "книгу .xlsx или файл .csv");
        QTest::newRow("a zip without a workbook")
            << zipOf({{QStringLiteral("notes.txt"), "hello"}})
            << QStringLiteral("Файл не читается как таблица: в архиве нет книги Excel (.xlsx)");
        // A zip keeps its directory at the end, so the first 300 bytes start like an archive but
        // cannot be opened as one.
        QTest::newRow("a cut zip") << workbookOf(firstSheetRows).left(300)
                                   << QStringLiteral("Файл не читается как таблица: выберите "
                                                     "книгу .xlsx или файл .csv");
        // The archive has no workbook either, so this row also fixes the precedence: encryption is
        // reported ahead of the missing part.
        QTest::newRow("encrypted parts")
            << zipOf({{QStringLiteral("_rels/.rels"), packageRelationships}}, "secret")
            << QStringLiteral("Книга защищена паролем: сохраните её без пароля и выберите снова");
        // Password-protected .xlsx books and old .xls books share the container format that these
        // leading bytes mark, which is why one message names both causes.
        QTest::newRow("a password-protected or old workbook")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12)
            << QStringLiteral("Книга защищена паролем или сохранена в старом формате .xls: "
                              "сохраните её как книгу .xlsx без пароля и выберите снова");
        // Three megabytes of spaces pack down to a few kilobytes, so the file passes the limit on
        // its own size and is stopped by the 2 MB limit on unpacked data.
        QTest::newRow("a zip bomb")
            << workbookWith(QStringLiteral("xl/worksheets/sheet1.xml"),
                   sheetXml(QByteArray(3 * 1024 * 1024, ' ')))
            << QStringLiteral("Книга слишком велика: в распакованном виде она больше 2 МБ");
        QTest::newRow("broken XML")
            << workbookWith(QStringLiteral("xl/worksheets/sheet1.xml"),
                   sheetXml("<row r=\"1\"><c><v>1</v></row>"))
            << QStringLiteral("Файл повреждён: ошибка в XML книги (строка 2)");
        // Just two cells are filled, but K is the eleventh column: width is measured by position
        // and not by the number of cells.
        QTest::newRow("a workbook row wider than the limit")
            << workbookWith(QStringLiteral("xl/worksheets/sheet1.xml"),
                   sheetXml("<row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"K3\"><v>2</v></c></row>"))
            << QStringLiteral("Строка 3 шире 10 столбцов: такую таблицу прочитать нельзя");
        QTest::newRow("a text row wider than the limit")
            << QByteArray("a;b\n1;2;3;4;5;6;7;8;9;10;11\n")
            << QStringLiteral("Строка 2 шире 10 столбцов: такую таблицу прочитать нельзя");
        // Five rows of five make 25 cells, over the limit of 20, while the width of 5 stays within
        // the limit of 10.
        QTest::newRow("too many cells")
            << QByteArray("1;2;3;4;5\n").repeated(5)
            << QStringLiteral("В таблице больше 20 ячеек: разделите её на несколько файлов");
        QTest::newRow("no filled cell") << QByteArray(
            ";;;\n;\n") << QStringLiteral("В таблице нет ни одной заполненной строки");
        // Four bytes repeated 1048576 times make 4 MB. The table would break the cell limit too,
        // so the message shows that size is checked first.
        QTest::newRow("a file past the size limit") << QByteArray("a;b\n").repeated(
            1024 * 1024) << QStringLiteral("Файл больше 3 МБ: такую таблицу прочитать нельзя");
    }

    void refusesBadFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The limits are lowered so that small inputs can exceed them.
        SheetLimits limits;
        limits.fileBytes = 3 * 1024 * 1024;
        limits.unpackedBytes = 2 * 1024 * 1024;
        limits.columns = 10;
        limits.cells = 20;
        const SheetReading reading = readSheet(bytes, 0, limits);
        QCOMPARE(reading.error, message);
        QVERIFY(reading.table.rows.isEmpty());
    }

    void writtenWorkbookReadsBack()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Договоры.xlsx"));
        const QList<SheetColumn> columns{{QStringLiteral("Клиент"), false},
            {QStringLiteral("Начало"), false}, {QStringLiteral("Сумма, ₽"), true},
            {QStringLiteral("Год"), false}};
        // The second row holds the awkward values: text that starts like a formula, a date with a
        // time, a cell left empty, and text with a line break and a character that XML 1.0 does
        // not allow in raw form.
        const QList<QList<SheetCell>> rows{
            {text("Иванов Пётр"), SheetCell::fromDate(excelSerial(QDate(2024, 3, 5))),
                SheetCell::fromNumber(12500.5, QStringLiteral("12500.5")),
                SheetCell::fromNumber(2019, QStringLiteral("2019"))},
            {text("=HYPERLINK(\"x\")"),
                SheetCell::fromDate(excelSerial(QDate(2024, 3, 5), QTime(9, 5))), {},
                text("две\nстроки\x01")}}; // a control character travels escaped
        // An empty string means success; otherwise writeXlsx returns the message to show.
        QCOMPARE(writeXlsx(path, QStringLiteral("Договоры"), columns, rows), QString());

        const SheetReading reading = readSheetFile(path);
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(reading.table.sheetNames, QStringList{QStringLiteral("Договоры")});
        // The header comes back as an ordinary first row, so two written rows are read as three.
        QCOMPARE(reading.table.rows.size(), 3);
        QCOMPARE(shown(reading.table.rows.at(0)),
            (QStringList{QStringLiteral("t:Клиент"), QStringLiteral("t:Начало"),
                QStringLiteral("t:Сумма, ₽"), QStringLiteral("t:Год")}));
        QCOMPARE(shown(reading.table.rows.at(1)),
            (QStringList{QStringLiteral("t:Иванов Пётр"), QStringLiteral("d:05.03.2024 00:00:00"),
                QStringLiteral("n:12500.5"), QStringLiteral("n:2019")}));
        QCOMPARE(shown(reading.table.rows.at(2)),
            (QStringList{QStringLiteral("t:=HYPERLINK(\"x\")"),
                QStringLiteral("d:05.03.2024 09:05:00"), QString(),
                QStringLiteral("t:две\nстроки\x01")}));

        // A header that stays in view, with a filter, in bold; sums in roubles.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ZipArchive zip(bytes, 1024 * 1024);
        // A missing part becomes empty bytes, so the checks below fail in the normal way.
        const QByteArray sheet = zip.read(QStringLiteral("xl/worksheets/sheet1.xml")).value_or("");
        QVERIFY(sheet.contains("ySplit=\"1\""));
        // The filter covers the header and both data rows over the four columns.
        QVERIFY(sheet.contains("<autoFilter ref=\"A1:D3\"/>"));
        // An empty sheet would pass this negative check, but the two checks above would have ended
        // the test before it.
        QVERIFY2(!sheet.contains("<f>"), "a text that looks like a formula stays text");
        const QByteArray styleSheet = zip.read(QStringLiteral("xl/styles.xml")).value_or("");
        QVERIFY(styleSheet.contains("<b/>"));
        QVERIFY(styleSheet.contains("formatCode=\"#,##0.00\\ &quot;₽&quot;\""));
        QVERIFY(styleSheet.contains("formatCode=\"dd.mm.yyyy\""));
    }

    // The demo book's sample: every policy, the empty rows skipped, one client's three policies.
    void readsTheDemoSample()
    {
        // TEZO_DEMO_SAMPLE has to expand to a string literal, since QStringLiteral builds its
        // string at compile time.
        const SheetReading reading = readSheetFile(QStringLiteral(TEZO_DEMO_SAMPLE));
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        const QList<SheetRow> &rows = reading.table.rows;
        QCOMPARE(rows.size(), 1 + 1500 + 5); // the header, the policies, five copied twice
        QCOMPARE(rows.first().cell(1).text, QStringLiteral("ФИО"));
        QCOMPARE(rows.last().line, 1508);
        // Columns count from zero. Equal names in column 1 with different numbers in column 7 show
        // one client with separate policies, and not a copied row.
        QCOMPARE(rows.at(1).cell(1).text, rows.at(3).cell(1).text);
        QVERIFY(rows.at(1).cell(7).text != rows.at(3).cell(7).text); // policy numbers differ
        int dates = 0;
        for (const SheetRow &row : rows) {
            if (row.cell(8).kind == SheetCell::Kind::Date) ++dates;
        }
        // A third of the 1505 data rows is about 500; the wide bounds let the sample change a
        // little without breaking the test.
        QVERIFY2(dates > 300 && dates < 700, "a third of the beginnings are real dates");
    }

    void failedWriteSaysWhy()
    {
        QTemporaryDir folder;
        // The folder "missing" is never created, so the write fails even though the temporary
        // folder itself is writable.
        const QString path = folder.filePath(QStringLiteral("missing/Договоры.xlsx"));
        const QString message = writeXlsx(path, QStringLiteral("Договоры"),
            {{QStringLiteral("Клиент"), false}}, {{text("Иванов")}});
        // Just the fixed beginning is compared; the reason after the colon is left open.
        QVERIFY(message.startsWith(QStringLiteral("Не удалось записать файл: ")));
        QVERIFY(!QFile::exists(path));
    }
};

// The tests need no windows, so this main creates a core application and runs without a display.
QTEST_GUILESS_MAIN(TestSheetFiles)
#include "tst_sheetfiles.moc"
