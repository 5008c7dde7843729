/*
 * Checks the planning step of an import, which turns sheet rows into records ready to send, or
 * into lists of problems, without contacting a service. Each test builds or reads a SheetTable,
 * lets guessImportColumns() assign the columns, and passes both to planImport() with a context of
 * dictionaries and known clients. The resulting rows are compared by values, client key and
 * problem messages, and the summary by its text. The last test covers the Russian plural forms
 * used for counts.
 */
#include "dictionaries.h"
#include "importplan.h"
#include "sheetreader.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Builds a sheet row from texts, with a default cell for an empty one, so {} in the tables below
// is a gap. The line is given separately because a sheet may skip rows.
SheetRow row(int line, const QStringList &texts)
{
    SheetRow result{line, {}};
    for (const QString &text : texts) {
        result.cells.append(text.isEmpty() ? SheetCell() : SheetCell::fromText(text));
    }
    return result;
}

// Text that does not parse gives an empty map without an error, so a slip in a literal shows up as
// a failed comparison.
QVariantMap json(const char *text)
{
    return QJsonDocument::fromJson(text).toVariant().toMap();
}

// Ids are numbers here but come out as strings in the planned values. The insurers' names carry a
// prefix and quotation marks, so the rows can test how loosely a name may be written.
const QVariantMap dictionaries = json(R"({
    "insurance": [{"id": 1, "name": "ОСАГО"}, {"id": 2, "name": "КАСКО"}],
    "contract": [{"id": 1, "name": "Новый"}, {"id": 2, "name": "Пролонгация"}],
    "company": [{"id": 7, "name": "СК «Малахитовый щит»"}, {"id": 8, "name": "СК «Северная гавань»"}]
})");

// The contract rows below fill their cells by position in this order, so a column added or moved
// here has to be matched in each of them.
const QStringList contractHeaders{QStringLiteral("ФИО"), QStringLiteral("Телефон"),
    QStringLiteral("Вид"), QStringLiteral("Тип договора"), QStringLiteral("Страховая"),
    QStringLiteral("Полис"), QStringLiteral("Начало"), QStringLiteral("Окончание"),
    QStringLiteral("Срок"), QStringLiteral("Премия"), QStringLiteral("КВ")};

// Keeps the order of the problems, so comparing the lists also fixes the order in which they are
// reported.
QStringList messages(const ImportRow &row)
{
    QStringList texts;
    for (const ImportProblem &problem : row.problems)
        texts.append(problem.message);
    return texts;
}

} // namespace

class TestImportPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plansContracts()
    {
        SheetTable table;
        table.rows = {row(1, contractHeaders),
            row(2,
                {QStringLiteral("Иванов Пётр"), QStringLiteral("+7 916 111-11-11"),
                    QStringLiteral("осаго"), QStringLiteral("Новый"),
                    QStringLiteral("ск  малахитовый щит"), QStringLiteral("ТЗ-1"),
                    QStringLiteral("05.03.2024"), {}, QStringLiteral("6 мес."),
                    QStringLiteral("12 500,50"), QStringLiteral("10")}),
            // The same client written with 8 first, and the end given.
            row(3,
                {QStringLiteral("Иванов П."), QStringLiteral("89161111111"),
                    QStringLiteral("КАСКО"), QStringLiteral("Пролонгация"), {},
                    QStringLiteral("ТЗ-2"), QStringLiteral("2024-03-05"),
                    QStringLiteral("2025-03-04"), {}, QStringLiteral("40000"), {}}),
            // A client the service has.
            row(5,
                {QStringLiteral("Петров"), QStringLiteral("+7 999 000-00-00"),
                    QStringLiteral("ОСАГО"), QStringLiteral("Новый"), {}, QStringLiteral("ТЗ-3"),
                    QStringLiteral("01.01.2025"), {}, {}, QStringLiteral("9000"), {}}),
            row(6,
                {QStringLiteral("Сидоров"), QStringLiteral("123"), QStringLiteral("ОСАГО"),
                    QStringLiteral("Новый"), QStringLiteral("Малахитовый щит"),
                    QStringLiteral("ТЗ-4"), QStringLiteral("31.02.2024"), {}, {},
                    QStringLiteral("двенадцать"), {}}),
            // The first policy again.
            row(7,
                {QStringLiteral("Иванов Пётр"), QStringLiteral("+7 916 111-11-11"),
                    QStringLiteral("ОСАГО"), QStringLiteral("Новый"), {}, QStringLiteral("тз-1"),
                    QStringLiteral("05.03.2024"), {}, {}, QStringLiteral("1"), {}})};
        ImportContext context;
        context.kind = RecordKind::Contracts;
        context.dictionaries = dictionaries;
        // The phone starts with 8 and has brackets, while the sheet has +7 and none. The client is
        // found only if both are reduced to the same digits.
        context.clients = {json(R"({"id": 55, "name": "Петров", "phone": "8 (999) 000-00-00"})")};

        const QStringList columns = guessImportColumns(contractHeaders, RecordKind::Contracts);
        const ImportPlan plan = planImport(table, 0, columns, context);
        // The header, named by the 0 passed to planImport(), yields no row. Rows with problems
        // stay in the plan.
        QCOMPARE(plan.rows.size(), 5);

        const ImportRow &first = plan.rows.at(0);
        QCOMPARE(first.line, 2);
        QCOMPARE(messages(first), QStringList());
        // Derived values: 5 March 2024 plus 6 months is 5 September, less one day gives 4
        // September as the last day. 10 percent of 12500.50 is 1250.05. The insurer is found
        // despite lower case, a doubled space and missing quotation marks, and the contract's date
        // is taken from its beginning.
        QCOMPARE(first.values,
            json(R"({"insurance": "1", "contract": "1", "company": "7", "numb": "ТЗ-1",
                "begin": "2024-03-05 00:00:00", "end": "2024-09-04 00:00:00",
                "date": "2024-03-05 00:00:00", "amount": "12500.5", "percent": "10",
                "amount_percent": "1250.05"})"));
        QCOMPARE(first.client, json(R"({"name": "Иванов Пётр", "phone": "+7 916 111-11-11"})"));
        // A new client is keyed by the phone's digits with a leading 7. The next row's 89161111111
        // becomes 79161111111 too, so both policies share one client although the names differ.
        QCOMPARE(first.clientKey, QStringLiteral("new:79161111111"));

        const ImportRow &second = plan.rows.at(1);
        QCOMPARE(messages(second), QStringList());
        QCOMPARE(second.clientKey, first.clientKey);
        QCOMPARE(second.values.value(QStringLiteral("end")).toString(),
            QStringLiteral("2025-03-04 00:00:00"));
        // The client is yet to be created, so there is no id to put in; clientKey is what ties the
        // policy to it.
        QVERIFY(!second.values.contains(QStringLiteral("client_id")));

        const ImportRow &known = plan.rows.at(2);
        QCOMPARE(messages(known), QStringList());
        QCOMPARE(known.values.value(QStringLiteral("client_id")).toString(), QStringLiteral("55"));
        QCOMPARE(known.clientKey, QStringLiteral("id:55"));
        // No end and no term: the editor's year.
        QCOMPARE(known.values.value(QStringLiteral("end")).toString(),
            QStringLiteral("2025-12-31 00:00:00"));

        // Problems are gathered across the whole row instead of stopping at the first. 31 February
        // has the form of a date but is not in the calendar, so it is refused and not moved into
        // March.
        const ImportRow &bad = plan.rows.at(3);
        QCOMPARE(messages(bad),
            (QStringList{QStringLiteral("Клиент: телефон: Введите 11 цифр, начиная с 7 или 8"),
                QStringLiteral("Страховая компания: «Малахитовый щит» нет в списке CRM"),
                QStringLiteral("Начало договора: дата не читается («31.02.2024»)"),
                QStringLiteral("Сумма платежа, ₽: число не читается "
                               "(«двенадцать»)")}));
        // "Малахитовый щит" without its prefix is not accepted as a match, but it is close enough
        // for the full name to be suggested.
        QCOMPARE(
            bad.problems.at(1).suggestions, QStringList{QStringLiteral("СК «Малахитовый щит»")});

        // "тз-1" repeats "ТЗ-1": the number is compared without regard to case, and the different
        // sum does not make it another policy.
        QCOMPARE(messages(plan.rows.at(4)), QStringList{QStringLiteral("Повтор строки 2")});

        // Three of five rows are usable. They need one new client, since two share a key and the
        // third belongs to a client already known.
        QCOMPARE(plan.summary(RecordKind::Contracts),
            QStringLiteral("Будет создано: 3 договора и 1 клиент; пропущено: 2"));
        // Being a repeat does not mean an equal fingerprint: these two rows share the policy
        // number but differ in other cells.
        QVERIFY(first.fingerprint != plan.rows.at(4).fingerprint);

        // Left out, the first row no longer counts, nor makes the last one a repeat.
        const ImportPlan without = planImport(table, 0, columns, context, {1});
        QVERIFY(without.rows.at(0).leftOut);
        QCOMPARE(messages(without.rows.at(4)), QStringList());
        QCOMPARE(without.summary(RecordKind::Contracts),
            QStringLiteral("Будет создано: 3 договора и 1 клиент; пропущено: 2"));
    }

    void plansClients()
    {
        const QStringList headers{QStringLiteral("Клиент"), QStringLiteral("Тел."),
            QStringLiteral("E-mail"), QStringLiteral("Дата рождения")};
        SheetTable table;
        // The rows pair up by contact: the first two share a phone written with +7 and with 8, the
        // next two an e-mail differing in case.
        table.rows = {row(1, headers),
            row(2,
                {QStringLiteral("Анна"), QStringLiteral("+7 900 000-00-01"), {},
                    QStringLiteral("12.04.1985")}),
            row(3, {QStringLiteral("Анна К."), QStringLiteral("8 900 000 00 01"), {}, {}}),
            row(4, {QStringLiteral("Борис"), {}, QStringLiteral("BORIS@example.ru"), {}}),
            row(5,
                {QStringLiteral("Борис Б."), QStringLiteral("+7 900 000-00-05"),
                    QStringLiteral("boris@example.ru"), {}}),
            row(6, {{}, QStringLiteral("+7 900 000-00-06"), QStringLiteral("почта"), {}})};
        ImportContext context;
        context.kind = RecordKind::Clients;
        // Known by e-mail alone, so the two rows with that address must be recognised without a
        // phone to compare.
        context.clients = {json(R"({"id": 3, "name": "Борис", "email": "boris@example.ru"})")};
        const ImportPlan plan
            = planImport(table, 0, guessImportColumns(headers, RecordKind::Clients), context);
        QCOMPARE(plan.rows.size(), 5);
        QCOMPARE(plan.rows.at(0).values,
            json(R"({"name": "Анна", "phone": "+7 900 000-00-01", "birthday": "1985-04-12"})"));
        QCOMPARE(messages(plan.rows.at(1)), QStringList{QStringLiteral("Повтор строки 2")});
        QCOMPARE(messages(plan.rows.at(2)),
            (QStringList{QStringLiteral("Не заполнено: Телефон"),
                QStringLiteral("Клиент уже есть в CRM: Борис")}));
        // A row is compared with earlier ones even if those were refused: the row it repeats
        // already has two problems of its own.
        QCOMPARE(messages(plan.rows.at(3)),
            (QStringList{QStringLiteral("Клиент уже есть в CRM: Борис"),
                QStringLiteral("Повтор строки 4")}));
        // The malformed e-mail is reported before the missing name, although the name's column
        // comes first.
        QCOMPARE(messages(plan.rows.at(4)),
            (QStringList{QStringLiteral("Email: Введите корректный email"),
                QStringLiteral("Не заполнено: ФИО / организация")}));
        QCOMPARE(plan.summary(RecordKind::Clients),
            QStringLiteral("Будет создано: 1 клиент; пропущено: 4"));
    }

    // Every messy spelling of the demo book's sample reads: what is left are the insurers the
    // service does not know and the rows copied twice.
    void plansTheDemoSample()
    {
        const SheetReading reading = readSheetFile(QStringLiteral(TEZO_DEMO_SAMPLE));
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QStringList headers;
        for (const SheetCell &cell : reading.table.rows.first().cells)
            headers.append(cell.text);
        // No known clients are given, so each client in the sample counts as new.
        ImportContext context;
        context.kind = RecordKind::Contracts;
        context.dictionaries = demo::Dictionaries::toJson().toVariantMap();
        const ImportPlan plan = planImport(
            reading.table, 0, guessImportColumns(headers, RecordKind::Contracts), context);
        QCOMPARE(plan.rows.size(), 1505);
        int unknownInsurers = 0;
        int repeats = 0;
        for (const ImportRow &row : plan.rows) {
            for (const ImportProblem &problem : row.problems) {
                // Unknown insurers are told apart by the field key, repeats by the start of their
                // message. Anything else ends the test at once, naming the sheet line and the
                // problem.
                if (problem.key == QLatin1String("company"))
                    ++unknownInsurers;
                else if (problem.message.startsWith(QStringLiteral("Повтор строки")))
                    ++repeats;
                else
                    QFAIL(qPrintable(
                        QStringLiteral("line %1: %2").arg(row.line).arg(problem.message)));
            }
        }
        QCOMPARE(repeats, 5);
        QVERIFY(unknownInsurers > 0);
        // The first client's three policies make one new client.
        QCOMPARE(plan.rows.at(0).clientKey, plan.rows.at(2).clientKey);
    }

    void russianCounts_data()
    {
        // The form follows the last two digits: 1 takes the singular, 3 and 22 the second form, 11
        // the third. 1412 ends in 12 and so takes the third form despite its final 2; it also
        // shows the thousands set apart.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("1 договор");
        QTest::newRow("3") << 3 << QStringLiteral("3 договора");
        QTest::newRow("11") << 11 << QStringLiteral("11 договоров");
        QTest::newRow("22") << 22 << QStringLiteral("22 договора");
        QTest::newRow("1412") << 1412 << QStringLiteral("1 412 договоров");
        QTest::newRow("0") << 0 << QStringLiteral("0 договоров");
    }

    void russianCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(russianCount(count, QStringLiteral("договор"), QStringLiteral("договора"),
                     QStringLiteral("договоров")),
            text);
    }
};

QTEST_GUILESS_MAIN(TestImportPlan)
#include "tst_importplan.moc"
