/*
 * Checks how a sheet's headers are matched to the fields of a contract or a client.
 * guessImportColumns() takes the headers and the record kind and returns one field key per header,
 * in the same order, with an empty key for a column it leaves alone. The first test feeds it
 * tables of headers, and the second feeds it the labels of the contract fields themselves.
 */
#include "importfields.h"
#include "resourceschema.h"

#include <QTest>

class TestImportFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The headers and keys lists of a row run in parallel, so an empty QString marks a column that
    // must stay unmatched, like the bare "№" beside "№ полиса".
    void guessesColumns_data()
    {
        QTest::addColumn<RecordKind::Kind>("kind");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("an agent's table of policies")
            << RecordKind::Contracts
            << QStringList{QStringLiteral("№"), QStringLiteral("ФИО"), QStringLiteral("Тел."),
                   QStringLiteral("E-mail"), QStringLiteral("Вид страхования"),
                   QStringLiteral("Тип договора"), QStringLiteral("Страховая"),
                   QStringLiteral("№ полиса"), QStringLiteral("Дата начала"),
                   QStringLiteral("Окончание"), QStringLiteral("Срок"), QStringLiteral("Премия"),
                   QStringLiteral("КВ, %"), QStringLiteral("Автомобиль"),
                   QStringLiteral("Госномер")}
            << QStringList{QString(), QStringLiteral("client_name"), QStringLiteral("client_phone"),
                   QStringLiteral("client_email"), QStringLiteral("insurance"),
                   QStringLiteral("contract"), QStringLiteral("company"), QStringLiteral("numb"),
                   QStringLiteral("begin"), QStringLiteral("end"), QStringLiteral("term"),
                   QStringLiteral("amount"), QStringLiteral("percent"), QStringLiteral("car"),
                   QStringLiteral("num_auto")};
        // "Сумма премии, руб." matches through the whole word "Сумма", while "Сумматор" merely
        // begins with the same letters and stays empty.
        QTest::newRow("case, spacing and punctuation; hints as whole words")
            << RecordKind::Contracts
            << QStringList{QStringLiteral("  полис  страховой "), QStringLiteral("ДАТА   НАЧАЛА"),
                   QStringLiteral("Сумма премии, руб."), QStringLiteral("Сумматор")}
            << QStringList{QStringLiteral("numb"), QStringLiteral("begin"),
                   QStringLiteral("amount"), QString()};
        // "Телефон жены" comes first but yields to the exact "Телефон". "Клиент" and "ФИО" both
        // name the client, and a field is given out once, so the earlier column takes it.
        QTest::newRow("a field goes to the column that names it exactly")
            << RecordKind::Clients
            << QStringList{QStringLiteral("Телефон жены"), QStringLiteral("Телефон"),
                   QStringLiteral("Клиент"), QStringLiteral("ФИО")}
            << QStringList{QString(), QStringLiteral("phone"), QStringLiteral("name"), QString()};
        // "По" alone is the end date, but the same word inside "Звонок по делу" must not claim
        // that field.
        QTest::newRow("short names only whole")
            << RecordKind::Contracts
            << QStringList{QStringLiteral("По"), QStringLiteral("Звонок по делу"),
                   QStringLiteral("СК")}
            << QStringList{QStringLiteral("end"), QString(), QStringLiteral("company")};
    }

    void guessesColumns()
    {
        QFETCH(RecordKind::Kind, kind);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, keys);
        QCOMPARE(guessImportColumns(headers, kind), keys);
    }

    // A table exported from the list reads back into the same fields.
    void exportedHeadersReadBack()
    {
        const ResourceDefinition &definition = contractsDefinition();
        QStringList headers;
        for (const ResourceField &field : definition.fields())
            headers.append(field.label());
        const QStringList keys = guessImportColumns(headers, RecordKind::Contracts);
        for (qsizetype i = 0; i < headers.size(); ++i) {
            const QString key = definition.fields().at(i).key();
            // The key at position i belongs to field i. The one exception is client_id: its column
            // matches client_name, because a sheet identifies the client by name and not by id.
            QCOMPARE(keys.at(i),
                key == QLatin1String("client_id") ? QStringLiteral("client_name") : key);
        }
    }
};

QTEST_GUILESS_MAIN(TestImportFields)
#include "tst_importfields.moc"
