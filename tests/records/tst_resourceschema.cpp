/*
 * Pins down the record definitions of clients, vehicles, planner and contracts: what fields they
 * have, in which order, and with which kinds, dictionaries and labels. The table-driven tests look
 * a definition up by its path with definitionFor and compare it with literal rows, while
 * fieldRules walks the definitions from allDefinitions to check rules no single row can show. The
 * last test ties the two ways of access together by requiring both to give the same object. Tests
 * share no mutable state, so they can run alone or in any order.
 */
#include "crmformatters.h"
#include "resourceschema.h"

#include <QMetaEnum>
#include <QTest>

namespace {

// Keeps the given order, which matters because QStringList comparison is order-sensitive. The
// names are read as Latin-1, so use this for ASCII keys and not for Cyrillic text.
QStringList keys(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names) {
        list.append(QString::fromLatin1(name));
    }
    return list;
}

// "key:dictionary" or "key:kind" entries in display order, so a failure prints readably.
QStringList keyTexts(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QStringList list;
    for (const auto &[key, text] : pairs) {
        // The pair {"type", "Select"} becomes "type:Select", the same form definitions() builds
        // from the real fields.
        list.append(QString::fromLatin1(key) + u':' + QString::fromLatin1(text));
    }
    return list;
}

// Takes the enumerator's spelling from Qt's meta-object data, so FieldKind must stay registered
// there and renaming an enumerator changes the expected texts. A value without an enumerator gives
// a null key and therefore an empty string.
QString kindName(FieldKind kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<FieldKind>().valueToKey(int(kind)));
}

// Filled by hand on the first call: a new definition gets no cross-table checks until it is added
// here. The order also matters, because fieldRules expects the vehicles picker before the
// contracts one.
const QList<const ResourceDefinition *> &allDefinitions()
{
    static const QList<const ResourceDefinition *> all{
        &clientsDefinition(), &vehiclesDefinition(), &plannerDefinition(), &contractsDefinition()};
    return all;
}

} // namespace

// Qt Test pairs each slot with the "_data" slot of the same name and runs it once per row.
class TestResourceSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void definitions_data()
    {
        // Columns are filled by position, so their order here must match the order of the <<
        // values in each row, and each type must match the QFETCH that reads it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("singular");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("fieldKeys"); // in display order
        QTest::addColumn<QStringList>("requiredKeys");
        QTest::addColumn<QStringList>("dictionaries");
        QTest::addColumn<QStringList>("kinds"); // every field that is not plain text
        QTest::addColumn<QStringList>("titleFields");
        QTest::addColumn<QStringList>("subtitleFields");

        // A field left out of the kinds list is thereby expected to be Text. That is how birthday
        // and holiday are covered here: they are in the field keys but have no kind entry.
        QTest::newRow("clients") << QStringLiteral("clients") << QStringLiteral("клиента")
                                 << QStringLiteral("person_outline")
                                 << keys({"type", "name", "name1", "phone", "email", "address",
                                        "appeal", "birthday", "holiday", "comment"})
                                 << keys({"name", "phone"})
                                 << keyTexts({{"type", "type"}, {"appeal", "appeal"}})
                                 << keyTexts({{"type", "Select"}, {"appeal", "Select"},
                                        {"comment", "Multiline"}})
                                 << keys({"name"}) << keys({"name1", "phone", "email", "address"});
        QTest::newRow("vehicles") << QStringLiteral("vehicles") << QStringLiteral("автомобиль")
                                  << QStringLiteral("directions_car")
                                  << keys({"client_id", "mark", "model", "year", "power", "purpose",
                                         "comment"})
                                  << keys({"client_id", "mark"})
                                  << keyTexts({{"client_id", "clients"}, {"purpose", "purpose"}})
                                  << keyTexts({{"client_id", "Select"}, {"year", "Number"},
                                         {"power", "Number"}, {"purpose", "Select"},
                                         {"comment", "Multiline"}})
                                  << keys({"mark", "model"}) << keys({"year", "power", "purpose"});
        // The three date-time fields differ in one rule: date is required, while both reminders
        // may be left out.
        QTest::newRow("planner") << QStringLiteral("planner") << QStringLiteral("задачу")
                                 << QStringLiteral("event_note")
                                 << keys({"name", "date", "reminder_at", "repeat_reminder_at",
                                        "comment", "prime", "status"})
                                 << keys({"name", "date"}) << keyTexts({{"status", "status"}})
                                 << keyTexts({{"date", "DateTime"}, {"reminder_at", "DateTime"},
                                        {"repeat_reminder_at", "DateTime"},
                                        {"comment", "Multiline"}, {"prime", "Number"},
                                        {"status", "Select"}})
                                 << keys({"name"})
                                 << keys({"date", "reminder_at", "repeat_reminder_at", "comment"});
        // The title uses insurance_name, which is not among the field keys. A title key may thus
        // name a record value that has no field in the editor, so don't assume field() finds each
        // title key.
        QTest::newRow("contracts")
            << QStringLiteral("contracts") << QStringLiteral("договор")
            << QStringLiteral("description")
            << keys({"client_id", "contract", "insurance", "numb", "company", "begin", "end",
                   "amount", "percent", "amount_percent", "car", "num_auto", "date",
                   "insurance_pay", "label", "comment"})
            << keys({"client_id", "contract", "insurance", "begin", "end", "amount", "date"})
            << keyTexts({{"client_id", "clients"}, {"contract", "contract"},
                   {"insurance", "insurance"}, {"company", "company"}})
            << keyTexts({{"client_id", "Select"}, {"contract", "Select"}, {"insurance", "Select"},
                   {"company", "Select"}, {"begin", "DateTime"}, {"end", "DateTime"},
                   {"amount", "Number"}, {"percent", "Number"}, {"amount_percent", "Number"},
                   {"date", "DateTime"}, {"insurance_pay", "Toggle"}, {"comment", "Multiline"}})
            << keys({"insurance_name", "numb"}) << keys({"begin", "end"});
    }

    void definitions()
    {
        QFETCH(QString, path);
        QFETCH(QString, singular);
        QFETCH(QString, icon);
        QFETCH(QStringList, fieldKeys);
        QFETCH(QStringList, requiredKeys);
        QFETCH(QStringList, dictionaries);
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, titleFields);
        QFETCH(QStringList, subtitleFields);

        // A failed QVERIFY returns from the test, so an unknown path ends here instead of
        // dereferencing null below.
        const ResourceDefinition *definition = definitionFor(path);
        QVERIFY(definition);
        QCOMPARE(definition->path(), path);
        QCOMPARE(definition->singular(), singular);
        QCOMPARE(definition->icon(), icon);
        QCOMPARE(definition->titleFields(), titleFields);
        QCOMPARE(definition->subtitleFields(), subtitleFields);

        QStringList actualKeys;
        QStringList actualRequired;
        QStringList actualDictionaries;
        QStringList actualKinds;
        // One pass collects the four lists in field order, so a moved field fails as surely as a
        // missing one. For vehicles, client_id adds "client_id" to the keys and the required keys,
        // "client_id:clients" to the dictionaries and "client_id:Select" to the kinds.
        for (const ResourceField &field : definition->fields()) {
            actualKeys.append(field.key());
            if (field.required()) {
                actualRequired.append(field.key());
            }
            if (field.dictionary()) {
                actualDictionaries.append(field.key() + u':' + *field.dictionary());
            }
            if (field.kind() != FieldKind::Text) {
                actualKinds.append(field.key() + u':' + kindName(field.kind()));
            }
            QVERIFY2(!field.label().isEmpty(), qPrintable(field.key()));
            // Compares addresses, not contents: looking a key up must lead back to this very
            // element. Two fields sharing a key would fail here, since one lookup can't return
            // both addresses.
            QCOMPARE(definition->field(field.key()), &field);
        }
        QCOMPARE(actualKeys, fieldKeys);
        QCOMPARE(actualRequired, requiredKeys);
        QCOMPARE(actualDictionaries, dictionaries);
        QCOMPARE(actualKinds, kinds);
    }

    // Labels are the editor's own texts; these are the ones easiest to get subtly wrong.
    void labels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        // Names each row after its field, such as "clients.name", so a failure points at the
        // label. Labels are passed as UTF-16 because Cyrillic would not survive the Latin-1
        // conversion used for the keys.
        const auto row = [](const char *path, const char *key, const char16_t *label) {
            QTest::addRow("%s.%s", path, key)
                << QString::fromLatin1(path) << QString::fromLatin1(key)
                << QString::fromUtf16(label);
        };
        row("clients", "name", u"ФИО / организация");
        row("clients", "name1", u"Как обращаться / контакт для SMS");
        row("clients", "email", u"Email");
        row("vehicles", "purpose", u"Цель использования");
        row("planner", "reminder_at", u"Первое напоминание");
        row("planner", "repeat_reminder_at", u"Повторное напоминание");
        row("contracts", "amount", u"Сумма платежа, ₽");
        row("contracts", "percent", u"Комиссия, %");
        row("contracts", "amount_percent", u"Доход, ₽");
        row("contracts", "date", u"Дата получения оплаты");
        row("contracts", "insurance_pay", u"Оплата от страховой получена");
    }

    void labels()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, label);
        const ResourceDefinition *definition = definitionFor(path);
        QVERIFY(definition);
        // The lookup gives null for an unknown key, so a renamed field stops at the check below
        // before its label is read.
        const ResourceField *field = definition->field(key);
        QVERIFY(field);
        QCOMPARE(field->label(), label);
    }

    // Rules that hold across the tables: dictionaries belong to select fields only, only the
    // client_id fields of vehicles and contracts pick a client, and every date-time field is a
    // date field for display.
    void fieldRules()
    {
        QStringList clientPickers;
        for (const ResourceDefinition *definition : allDefinitions()) {
            for (const ResourceField &field : definition->fields()) {
                const QString where = definition->path() + u'.' + field.key();
                // Comparing the two booleans checks both directions at once: a Select without a
                // dictionary fails, and so does a dictionary on another kind.
                QVERIFY2(field.dictionary().has_value() == (field.kind() == FieldKind::Select),
                    qPrintable(where));
                // An absent dictionary is an empty optional, which never equals a string, so no
                // separate check is needed before comparing.
                if (field.dictionary() == QStringLiteral("clients")) {
                    clientPickers.append(where);
                }
                // This holds one way only: a DateTime field must be a date for display, but a date
                // for display may be stored as Text, as birthday is.
                if (field.kind() == FieldKind::DateTime) {
                    QVERIFY2(isCrmDateField(field.key()), qPrintable(where));
                }
            }
        }
        // The whole list is compared, so an extra field that picks clients fails just like a
        // missing one.
        QCOMPARE(clientPickers, keys({"vehicles.client_id", "contracts.client_id"}));
        // Birthdays and holidays are typed as text but still show as dates.
        QCOMPARE(clientsDefinition().field(u"birthday")->kind(), FieldKind::Text);
        QVERIFY(isCrmDateField(u"birthday"));
        QVERIFY(isCrmDateField(u"holiday"));
    }

    void oneSharedInstance()
    {
        // These compare pointers, so an equal copy would not pass. Callers may compare definitions
        // by address.
        QCOMPARE(definitionFor(u"clients"), &clientsDefinition());
        QCOMPARE(definitionFor(u"vehicles"), &vehiclesDefinition());
        QCOMPARE(definitionFor(u"planner"), &plannerDefinition());
        QCOMPARE(definitionFor(u"contracts"), &contractsDefinition());
        QCOMPARE(&contractsDefinition(), &contractsDefinition());
        // Lookup takes the exact path: other letter case, the singular, an empty string and a
        // trailing slash each give null rather than a near match.
        for (const char16_t *unknown : {u"Clients", u"client", u"", u"contracts/"}) {
            QVERIFY2(!definitionFor(unknown), qPrintable(QString::fromUtf16(unknown)));
        }
        // The key appears in the contracts title, yet asking for it as a field gives null.
        QVERIFY(!contractsDefinition().field(u"insurance_name"));
    }
};

// Nothing here needs a window, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestResourceSchema)
#include "tst_resourceschema.moc"
