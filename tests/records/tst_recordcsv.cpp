/*
 * Checks how records become export text: escaping one cell, turning a record's field into display
 * text, building a whole file, and filling a workbook that has the same columns. The _data methods
 * fill tables whose rows Qt Test feeds one at a time to the method of the same name. Fields are
 * looked up in resource definitions by path and key, so the expected texts rest on the schema as
 * much as on the formatting. The tests share no state and can run in any order.
 */
#include "recordcsv.h"
#include "resourceschema.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestRecordCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two separate rules are covered: text holding a semicolon, a quote or a line break is wrapped
    // in quotes with inner quotes doubled, and text that a spreadsheet could run as a formula gets
    // a leading apostrophe.
    void cell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << QStringLiteral("Анна") << QStringLiteral("Анна");
        QTest::newRow("separator")
            << QStringLiteral("Омск; Ленина 1") << QStringLiteral("\"Омск; Ленина 1\"");
        QTest::newRow("quotes") << QStringLiteral("ООО \"Вектор\"")
                                << QStringLiteral("\"ООО \"\"Вектор\"\"\"");
        QTest::newRow("line break")
            << QStringLiteral("первая\nвторая") << QStringLiteral("\"первая\nвторая\"");
        // A leading sign alone doesn't earn an apostrophe: phones and sums must stay usable as
        // data. Rows further down put letters after the sign, and those do get one.
        QTest::newRow("phone stays data")
            << QStringLiteral("+7 (912) 000-11-22") << QStringLiteral("+7 (912) 000-11-22");
        QTest::newRow("negative sum stays data")
            << QStringLiteral("-1500,5") << QStringLiteral("-1500,5");
        // Both rules meet: the apostrophe goes in first and the quoting wraps it, so it ends up
        // inside the outer quotes.
        QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"http://x\")")
                                 << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("at sign") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
        QTest::newRow("sign before a command")
            << QStringLiteral("+cmd|' /C calc'!A0") << QStringLiteral("'+cmd|' /C calc'!A0");
        QTest::newRow("dash before text")
            << QStringLiteral("-сделать звонок") << QStringLiteral("'-сделать звонок");
        // Qt treats null and empty strings as equal, so either result passes.
        QTest::newRow("empty") << QString() << QString();
    }

    void cell()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(csvCell(text), cell);
    }

    void cellText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("text");
        // Malformed JSON would give an empty map with no error, so a typo in a row shows up as a
        // wrong cell text rather than a parse failure.
        auto row = [](const char *name, const char *path, const char *key, const char *json,
                       const QString &text) {
            QTest::newRow(name) << QString::fromLatin1(path) << QString::fromLatin1(key)
                                << QJsonDocument::fromJson(json).toVariant().toMap() << text;
        };
        // The name's key is formed in two ways: company becomes company_name, while client_id
        // becomes client_name.
        row("choice by its name", "contracts", "company",
            R"({"company":5,"company_name":"Уралполис"})", QStringLiteral("Уралполис"));
        row("client by its name", "contracts", "client_id",
            R"({"client_id":12,"client_name":"Петров"})", QStringLiteral("Петров"));
        // With no name beside it the stored code is shown, whereas the planner status below is
        // translated from its code without help from the record.
        row("choice without a name", "vehicles", "purpose", R"({"purpose":2})",
            QStringLiteral("2"));
        row("planner status", "planner", "status", R"({"status":"2"})", QStringLiteral("В работе"));
        row("date and time", "contracts", "begin", R"({"begin":"2026-01-15 09:05:00"})",
            QStringLiteral("15.01.2026 09:05"));
        row("midnight shows the date", "contracts", "end", R"({"end":"2027-01-14 00:00:00"})",
            QStringLiteral("14.01.2027"));
        // 12:30 at an offset of +03:00 is 09:30 UTC.
        row("zone shown in UTC", "planner", "date", R"({"date":"2026-03-05T12:30:00+03:00"})",
            QStringLiteral("05.03.2026 09:30"));
        row("not a date", "planner", "date", R"({"date":"завтра"})", QStringLiteral("завтра"));
        row("birthday text field", "clients", "birthday", R"({"birthday":"1985-04-12"})",
            QStringLiteral("12.04.1985"));
        row("switch on", "contracts", "insurance_pay", R"({"insurance_pay":1})",
            QStringLiteral("Да"));
        row("switch on as true", "contracts", "insurance_pay", R"({"insurance_pay":true})",
            QStringLiteral("Да"));
        // A missing switch reads as off and not as an empty cell.
        row("switch off", "contracts", "insurance_pay", "{}", QStringLiteral("Нет"));
        row("decimal comma", "contracts", "amount", R"({"amount":12450.5})",
            QStringLiteral("12450,5"));
        // A number that arrives as text isn't reformatted, so its space survives.
        row("number text kept", "contracts", "amount", R"({"amount":"12 000"})",
            QStringLiteral("12 000"));
        // The value is the four-letter text "null", not a JSON null.
        row("null is empty", "clients", "email", R"({"email":"null"})", QString());
    }

    void cellText()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QVariantMap, record);
        QFETCH(QString, text);
        // A failed QVERIFY leaves the method, so a mistyped path or key in the table is reported
        // before the pointer is used.
        const ResourceDefinition *definition = definitionFor(path);
        QVERIFY(definition);
        const ResourceField *field = definition->field(key);
        QVERIFY(field);
        QCOMPARE(csvCellText(*field, record), text);
    }

    void wholeFile()
    {
        const QVariantList records = QJsonDocument::fromJson(R"([
            {"id":1,"mark":"Лада","model":"Веста; СВ","year":2021,"client_id":3,
             "client_name":"Анна","comment":"=1+1"},
            {"id":2,"mark":"Киа"}])")
                                         .toVariant()
                                         .toList();
        const QByteArray csv = recordsCsv(vehiclesDefinition(), records);
        // The file opens with the three-byte UTF-8 mark, which tells spreadsheets the encoding;
        // mid(3) below skips it.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // Columns follow the definition, not the record, and id isn't among them. The second
        // record has only a mark, yet keeps all six separators, and the last row also ends in
        // CRLF.
        QCOMPARE(QString::fromUtf8(csv.mid(3)),
            QStringLiteral("Клиент;Марка;Модель;Год;Мощность;Цель использования;Комментарий\r\n"
                           "Анна;Лада;\"Веста; СВ\";2021;;;'=1+1\r\n"
                           ";Киа;;;;;\r\n"));
    }

    // The workbook has the file's columns, with dates as dates and numbers as numbers.
    void workbookCells()
    {
        const QVariantMap contract = QJsonDocument::fromJson(R"({"id":9,"client_id":3,
            "client_name":"Анна","numb":"=1+1","begin":"2026-01-15 09:05:00",
            "end":"2027-01-14 00:00:00","amount":"12450.50","percent":"оплата позже",
            "date":"1850-01-01","insurance_pay":1})")
                                         .object()
                                         .toVariantMap();
        const ResourceDefinition &definition = contractsDefinition();
        const QList<SheetColumn> columns = recordSheetColumns(definition);
        // Exporting no records leaves just the header line, and trimmed() drops its CRLF.
        // Comparing it with the joined titles works while no title needs quoting.
        const QString header = QString::fromUtf8(recordsCsv(definition, {}).mid(3)).trimmed();
        QStringList titles;
        QStringList sums;
        for (const SheetColumn &column : columns) {
            titles.append(column.title);
            if (column.roubles) sums.append(column.title);
        }
        QCOMPARE(titles.join(u';'), header);
        // The list is wrapped in parentheses so that the macro doesn't take its commas for
        // argument separators.
        QCOMPARE(sums,
            (QStringList{QStringLiteral("Сумма платежа, ₽"),
                QStringLiteral("Доход, ₽")}));

        // The key must name a field of the definition, as the pointer is dereferenced at once.
        const auto cell = [&](const char *key) {
            return recordSheetCell(*definition.field(QString::fromLatin1(key)), contract);
        };
        QCOMPARE(cell("client_id"), SheetCell::fromText(QStringLiteral("Анна")));
        // Unlike the file, the workbook marks the cell as text, so the formula-like value needs no
        // apostrophe.
        QCOMPARE(cell("numb"), SheetCell::fromText(QStringLiteral("=1+1")));
        QCOMPARE(cell("begin"), SheetCell::fromDate(excelSerial(QDate(2026, 1, 15), QTime(9, 5))));
        QCOMPARE(cell("end"), SheetCell::fromDate(excelSerial(QDate(2027, 1, 14))));
        // The amount arrives as text and becomes a number, with the original spelling kept beside
        // it, trailing zero included.
        QCOMPARE(cell("amount"), SheetCell::fromNumber(12450.5, QStringLiteral("12450.50")));
        QCOMPARE(cell("percent"), SheetCell::fromText(QStringLiteral("оплата позже")));
        // Before 1900 a workbook has no dates: the text the file would have.
        QCOMPARE(cell("date"), SheetCell::fromText(QStringLiteral("01.01.1850")));
        QCOMPARE(cell("insurance_pay"), SheetCell::fromText(QStringLiteral("Да")));
        QVERIFY(cell("amount_percent").isEmpty());
        // A record with no values still takes a row, and the header isn't counted.
        QCOMPARE(recordSheetRows(definition, {contract, QVariantMap()}).size(), 2);
    }
};

// Only a core application is started, so no display is needed. The .moc include must stay because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRecordCsv)
#include "tst_recordcsv.moc"
