/*
 * Turns the rows below a table's header into records ready to be created, each with its values,
 * its client and its problems, and counts what an import would bring. planImport indexes the
 * service's lists and clients once, then takes each row through reading, completion, the check of
 * required fields, the search for a known client and the search for repeats. The steps share one
 * ImportRow and depend on their order: the later ones use values the earlier ones wrote, and the
 * fingerprint is taken last.
 */
#include "importplan.h"

#include "contractterm.h"
#include "crmformatters.h"
#include "importvalues.h"
#include "json.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Reading = ImportField::Reading;

// A list of the service by the keys of its entries' names: key → (id, name).
struct ListEntry {
    QString id;
    QString name;
};

// Looks up an entry of a service list by the text of a cell. Each list is kept twice: hashed by
// normalised name for the lookup, and as plain names to suggest when the lookup fails. Lists are
// addressed by the name that ImportField::dictionary holds, such as "insurance".
class Lists
{
public:
    explicit Lists(const QVariantMap &dictionaries)
    {
        for (auto list = dictionaries.cbegin(); list != dictionaries.cend(); ++list) {
            // Both references stay valid through the inner loop, because the outer hashes grow
            // only when the next list begins.
            auto &entries = m_entries[list.key()];
            auto &names = m_names[list.key()];
            for (const QVariant &item : list.value().toList()) {
                const QVariantMap entry = item.toMap();
                const QString name = Json::displayText(entry.value(QStringLiteral("name")));
                const QString id = Json::textForm(entry.value(QStringLiteral("id")));
                // An entry without a name cannot be matched, and one without an id gives nothing
                // to store.
                if (name.isEmpty() || id.isEmpty()) continue;
                // Names with the same normalised key share one place here, and the last of them
                // wins; all of them remain among the names to suggest.
                entries.insert(importNameKey(name), {id, name});
                names.append(name);
            }
        }
    }

    // An unknown list and an unknown name give the same answer, nullopt.
    [[nodiscard]] std::optional<ListEntry> find(const QString &list, const QString &name) const
    {
        const auto entries = m_entries.constFind(list);
        if (entries == m_entries.cend()) return std::nullopt;
        const auto entry = entries->constFind(importNameKey(name));
        if (entry == entries->cend()) return std::nullopt;
        return *entry;
    }

    [[nodiscard]] QStringList closest(const QString &list, const QString &name) const
    {
        return closestImportNames(name, m_names.value(list));
    }

private:
    QHash<QString, QHash<QString, ListEntry>> m_entries;
    QHash<QString, QStringList> m_names;
};

// The clients on the service by phone and by e-mail.
class KnownClients
{
public:
    // Clients that share a phone or an e-mail are resolved to the first of them in the list; the
    // contains checks matter, as insert alone would replace it with the last. An empty phone or
    // e-mail is not indexed, so clients lacking one do not look alike.
    explicit KnownClients(const QVariantList &clients)
    {
        for (const QVariant &item : clients) {
            const QVariantMap client = item.toMap();
            const QString phone
                = importPhoneKey(Json::displayText(client.value(QStringLiteral("phone"))));
            const QString email
                = emailKey(Json::displayText(client.value(QStringLiteral("email"))));
            if (!phone.isEmpty() && !m_byPhone.contains(phone)) m_byPhone.insert(phone, client);
            if (!email.isEmpty() && !m_byEmail.contains(email)) m_byEmail.insert(email, client);
        }
    }

    // The same client by the editor's rule: the same phone, else the same e-mail.
    [[nodiscard]] std::optional<QVariantMap> find(const QString &phone, const QString &email) const
    {
        // The phone decides before the e-mail: if the phone belongs to one client and the e-mail
        // to another, the first is returned. The e-mail is still tried when the phone is given but
        // unknown.
        if (const QString key = importPhoneKey(phone); !key.isEmpty()) {
            if (const auto found = m_byPhone.constFind(key); found != m_byPhone.cend()) {
                return *found;
            }
        }
        if (const QString key = emailKey(email); !key.isEmpty()) {
            if (const auto found = m_byEmail.constFind(key); found != m_byEmail.cend()) {
                return *found;
            }
        }
        return std::nullopt;
    }

    // Shared with the search for repeats and the keys of new clients below, so that all of them
    // compare e-mails alike.
    static QString emailKey(const QString &email) { return email.trimmed().toCaseFolded(); }

private:
    QHash<QString, QVariantMap> m_byPhone;
    QHash<QString, QVariantMap> m_byEmail;
};

// Expects lower-case text, as readField passes it. A text found neither here nor in isNo is
// reported as a problem rather than taken for "no".
bool isYes(const QString &key)
{
    static const QStringList yes{QStringLiteral("да"), QStringLiteral("1"), QStringLiteral("yes"),
        QStringLiteral("true"), QStringLiteral("истина"), QStringLiteral("+"),
        QStringLiteral("получено"), QStringLiteral("получена")};
    return yes.contains(key);
}

bool isNo(const QString &key)
{
    static const QStringList no{QStringLiteral("нет"), QStringLiteral("0"), QStringLiteral("no"),
        QStringLiteral("false"), QStringLiteral("ложь"), QStringLiteral("-")};
    return no.contains(key);
}

// Reads one cell into row.values (or row.client) under the field's key, or notes its problem.
// The term is read into term.
void readField(const ImportField &field, const SheetCell &cell, const Lists &lists,
    RecordKind::Kind kind, ImportRow &row, std::optional<int> &term)
{
    const QString text = importCellText(cell);
    // An empty cell is no problem by itself; checkRequired reports it later if the field must be
    // filled.
    if (text.isEmpty()) return;
    // Returns void, so a case can note its problem and leave readField in one statement, before
    // anything is stored. The problem carries the field's key, by which checkRequired sees that
    // the field has already been reported.
    const auto problem = [&](const QString &what, QStringList suggestions = {}) {
        row.problems.append({field.key, field.label + QStringLiteral(": ") + what, suggestions});
    };
    QString value;
    switch (field.reading) {
    case Reading::Text:
        value = text;
        break;
    case Reading::Phone:
        if (const auto message = validateCrmPhone(text)) return problem(*message);
        // Stored as written in the table; phones are brought to one form only when compared, by
        // importPhoneKey.
        value = text;
        break;
    case Reading::Email:
        if (!text.contains(QLatin1Char('@')))
            return problem(QStringLiteral("Введите корректный email"));
        value = text;
        break;
    case Reading::Date: {
        // Dates and numbers are read from the cell itself, not from its text, which serves only
        // for the message.
        const std::optional<EditorDateTime> date = readImportDate(cell);
        if (!date) return problem(QStringLiteral("дата не читается («%1»)").arg(text));
        // A birthday is a date alone, as the client's card keeps it.
        value = kind == RecordKind::Clients ? date->date.toString(Qt::ISODate)
                                            : editorDateTimeText(*date);
        break;
    }
    case Reading::Number: {
        const std::optional<QString> number = readImportNumber(cell);
        if (!number) return problem(QStringLiteral("число не читается («%1»)").arg(text));
        value = *number;
        break;
    }
    case Reading::Choice: {
        const std::optional<ListEntry> entry = lists.find(field.dictionary, text);
        if (!entry) {
            return problem(QStringLiteral("«%1» нет в списке CRM").arg(text),
                lists.closest(field.dictionary, text));
        }
        // The record keeps the entry's id, not the name found in the table.
        value = entry->id;
        break;
    }
    case Reading::Term:
        // A term is not a value of the record: it goes to the caller's variable, for
        // completeContract to work out the end, and the case returns before the insertion below.
        // After an unreadable term the variable is empty, so the default term is used there while
        // the problem stays on the row.
        term = readImportTerm(text);
        if (!term) return problem(QStringLiteral("срок не читается («%1»)").arg(text));
        return;
    case Reading::YesNo: {
        const QString key = text.toLower();
        if (isYes(key))
            value = QStringLiteral("1");
        else if (isNo(key))
            value = QStringLiteral("0");
        else
            return problem(QStringLiteral("ожидается «да» или «нет» («%1»)").arg(text));
        break;
    }
    }
    if (field.key.startsWith(QLatin1String("client_"))) {
        // 7 is the length of "client_". With the prefix gone, a contract's client has the same
        // "phone" and "email" keys as a row of a client table, and planImport can treat both
        // alike.
        row.client.insert(field.key.mid(7), value);
    } else {
        row.values.insert(field.key, value);
    }
}

// What tells a row from every other: its line, values and client, each text prefixed by its
// length so that no two rows' texts run together alike.
QString fingerprintOf(const ImportRow &row)
{
    QByteArray content = QByteArray::number(row.line);
    const auto add = [&content](char part, const QVariantMap &values) {
        for (auto value = values.cbegin(); value != values.cend(); ++value) {
            for (const QString &text : {value.key(), value.value().toString()}) {
                const QByteArray bytes = text.toUtf8();
                content += part;
                // The length is that of the UTF-8 bytes that follow, not of the characters.
                content += QByteArray::number(bytes.size());
                content += ':';
                content += bytes;
            }
        }
    };
    // Different letters keep a value of the contract apart from the same key and text in its
    // client.
    add('v', row.values);
    add('c', row.client);
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// The end of a contract from its term (or the default one) when the table gives none, the date
// of payment from its beginning, and the income from the sum and the commission, as the editor
// fills them.
void completeContract(ImportRow &row, std::optional<int> term, const ImportContext &context)
{
    QVariantMap &values = row.values;
    const QString begin = values.value(QStringLiteral("begin")).toString();
    // A readable end from the table takes precedence over the term. An unreadable one left no key
    // behind, so it is filled in here too, with its problem still on the row.
    if (!begin.isEmpty() && !values.contains(QStringLiteral("end"))) {
        if (const auto end = contractEndText(begin, term.value_or(context.defaultTermMonths))) {
            values.insert(QStringLiteral("end"), *end);
        }
    }
    if (!begin.isEmpty() && !values.contains(QStringLiteral("date"))) {
        values.insert(QStringLiteral("date"), begin);
    }
    // An income given in the table is kept, even if it differs from what the sum and the
    // commission would give.
    if (!values.contains(QStringLiteral("amount_percent"))) {
        if (const auto income
            = contractIncomeText(values.value(QStringLiteral("amount")).toString(),
                values.value(QStringLiteral("percent")).toString())) {
            values.insert(QStringLiteral("amount_percent"), *income);
        }
    }
}

// Reports required fields that came out without a value, whether the cell was empty or no column
// was matched to the field.
void checkRequired(const QList<ImportField> &fields, ImportRow &row)
{
    for (const ImportField &field : fields) {
        if (!field.required) continue;
        // The same split by prefix as in readField, so that each field is looked for in the map it
        // was written to.
        const bool ofClient = field.key.startsWith(QLatin1String("client_"));
        const QString key = ofClient ? field.key.mid(7) : field.key;
        const bool given = ofClient ? row.client.contains(key) : row.values.contains(key);
        const bool failed = std::any_of(row.problems.cbegin(), row.problems.cend(),
            [&](const ImportProblem &problem) { return problem.key == field.key; });
        // A field that was given but could not be read already has its own problem; a second one
        // saying it is not filled would mislead.
        if (!given && !failed) {
            row.problems.append({field.key, QStringLiteral("Не заполнено: ") + field.label, {}});
        }
    }
}

// What makes two rows the same: a client's phone or e-mail; a contract's kind and policy number,
// or everything it holds when it has no number.
QStringList duplicateKeys(const ImportRow &row, bool contracts)
{
    // A contract gives exactly one key. With a number, the insurance id is part of it, so the same
    // number under two kinds of insurance is not a repeat.
    if (contracts) {
        const QString number = row.values.value(QStringLiteral("numb")).toString();
        if (!number.isEmpty()) {
            return {QStringLiteral("policy:")
                + row.values.value(QStringLiteral("insurance")).toString() + QLatin1Char(':')
                + importNameKey(number)};
        }
        // The line number is left out, unlike in the fingerprint, since it would make every row
        // unique. The maps are sorted by key, so equal rows give the same JSON text.
        const QVariantMap content{
            {QStringLiteral("values"), row.values}, {QStringLiteral("client"), row.client}};
        return {QStringLiteral("row:")
            + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(content))
                                    .toJson(QJsonDocument::Compact))};
    }
    // A client can give two keys, and sharing either one is enough for a repeat; with neither
    // phone nor e-mail the list is empty and the row repeats nothing.
    QStringList keys;
    const QString phone = importPhoneKey(row.values.value(QStringLiteral("phone")).toString());
    if (!phone.isEmpty()) keys.append(QStringLiteral("phone:") + phone);
    const QString email
        = KnownClients::emailKey(row.values.value(QStringLiteral("email")).toString());
    if (!email.isEmpty()) keys.append(QStringLiteral("email:") + email);
    return keys;
}

} // namespace

// Reduces a phone to digits for comparison: "8 (000) 123-45-67" and "+7 000 123-45-67" both become
// "70001234567". Text without digits gives an empty key, which callers must not treat as a match.
QString importPhoneKey(const QString &phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c.isDigit()) digits.append(c);
    }
    // Only a leading 8 of an 11-digit number is the Russian trunk prefix; in shorter numbers it is
    // an ordinary digit and stays.
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('8'))) digits[0] = QLatin1Char('7');
    return digits;
}

QString russianCount(qsizetype count, const QString &one, const QString &few, const QString &many)
{
    // The last two digits are tested first, because 11 to 14 take the "many" form despite their
    // last digit: 21 gives one, 3 gives few, while 11, 112 and 0 give many.
    const qsizetype lastTwo = count % 100;
    const qsizetype last = count % 10;
    const QString &noun = (lastTwo >= 11 && lastTwo <= 14) ? many
        : last == 1                                        ? one
        : (last >= 2 && last <= 4)                         ? few
                                                           : many;
    return groupedNumber(count) + QLatin1Char(' ') + noun;
}

// Three contracts with one new client read "3 договора и 1 клиент"; with no new clients the second
// half is dropped. For other kinds newClients is ignored.
QString importedText(RecordKind::Kind kind, qsizetype records, qsizetype newClients)
{
    const auto clients = [](qsizetype count) {
        return russianCount(
            count, QStringLiteral("клиент"), QStringLiteral("клиента"), QStringLiteral("клиентов"));
    };
    if (kind != RecordKind::Contracts) return clients(records);
    QString text = russianCount(records, QStringLiteral("договор"), QStringLiteral("договора"),
        QStringLiteral("договоров"));
    if (newClients > 0) text += QStringLiteral(" и ") + clients(newClients);
    return text;
}

ImportPlan planImport(const SheetTable &table, qsizetype headerIndex, const QStringList &columns,
    const ImportContext &context, const QSet<qsizetype> &leftOut)
{
    // columns holds a field key for each column of the table, empty for one that is not imported;
    // leftOut holds indexes into table.rows, not line numbers.
    const QList<ImportField> &fields = importFields(context.kind);
    const Lists lists(context.dictionaries);
    const KnownClients known(context.clients);
    const bool contracts = context.kind == RecordKind::Contracts;
    QList<const ImportField *> columnFields;
    for (const QString &key : columns)
        columnFields.append(importField(context.kind, key));

    ImportPlan plan;
    // Clamped because a header index past the last row would make the size negative: 1 row and
    // index 3 give -3.
    plan.rows.reserve(std::max<qsizetype>(0, table.rows.size() - headerIndex - 1));
    // Earlier rows by what makes a duplicate: a client's phone or e-mail, a contract's policy.
    QHash<QString, int> firstLines;
    for (qsizetype index = headerIndex + 1; index < table.rows.size(); ++index) {
        const SheetRow &source = table.rows.at(index);
        ImportRow row;
        row.index = index;
        row.line = source.line;
        row.leftOut = leftOut.contains(index);
        // Declared inside the loop, so that one row's term does not carry over to the next.
        std::optional<int> term;
        for (qsizetype column = 0; column < columnFields.size(); ++column) {
            if (const ImportField *field = columnFields.at(column)) {
                readField(*field, source.cell(column), lists, context.kind, row, term);
            }
        }
        // Comes before the search for repeats and the fingerprint, so both see the end, payment
        // date and income that were filled in.
        if (contracts) completeContract(row, term, context);
        checkRequired(fields, row);

        // A reference to one of the row's own maps: a contract keeps its client apart, while in a
        // client table the row is the client.
        const QVariantMap &person = contracts ? row.client : row.values;
        const QString phone = person.value(QStringLiteral("phone")).toString();
        const QString email = person.value(QStringLiteral("email")).toString();
        const std::optional<QVariantMap> existing = known.find(phone, email);
        if (contracts) {
            // A known client is linked by id. An unknown one gets a key from its phone, or from
            // its e-mail when there is no phone, so that several contracts of one new client can
            // be recognised as his.
            if (existing) {
                const QString id = Json::textForm(existing->value(QStringLiteral("id")));
                row.values.insert(QStringLiteral("client_id"), id);
                row.clientKey = QStringLiteral("id:") + id;
            } else {
                const QString key = importPhoneKey(phone);
                row.clientKey = QStringLiteral("new:")
                    + (key.isEmpty() ? KnownClients::emailKey(email) : key);
            }
        } else if (existing) {
            // The empty key marks a problem of the whole row rather than of one field. In a client
            // table a known client is a problem, while for a contract it is the normal case.
            row.problems.append({{},
                QStringLiteral("Клиент уже есть в CRM: ")
                    + Json::displayText(existing->value(QStringLiteral("name"))),
                {}});
        }

        // Duplicates inside the file.
        if (!row.leftOut) {
            const QStringList keys = duplicateKeys(row, contracts);
            for (const QString &key : std::as_const(keys)) {
                const auto first = firstLines.constFind(key);
                if (first != firstLines.cend()) {
                    row.problems.append(
                        {{}, QStringLiteral("Повтор строки %1").arg(first.value()), {}});
                    // One message is enough, even when both the phone and the e-mail repeat.
                    break;
                }
            }
            for (const QString &key : std::as_const(keys)) {
                if (!firstLines.contains(key)) firstLines.insert(key, row.line);
            }
        }
        // Taken after client_id may have been added, so a row's fingerprint changes once its
        // client becomes known to the service.
        row.fingerprint = fingerprintOf(row);
        plan.rows.append(std::move(row));
    }
    return plan;
}

qsizetype ImportPlan::recordCount() const
{
    return std::count_if(
        rows.cbegin(), rows.cend(), [](const ImportRow &row) { return row.willBeCreated(); });
}

qsizetype ImportPlan::newClientCount() const
{
    // A set, since contracts sharing a new client carry the same key: three of them count as one
    // client. Rows of a client table get no "new:" key and add nothing here.
    QSet<QString> clients;
    for (const ImportRow &row : rows) {
        if (row.willBeCreated() && row.clientKey.startsWith(QLatin1String("new:"))) {
            clients.insert(row.clientKey);
        }
    }
    return clients.size();
}

qsizetype ImportPlan::skippedCount() const
{
    // Derived from recordCount, so the two numbers in the summary add up to the number of rows.
    return rows.size() - recordCount();
}

QString ImportPlan::summary(RecordKind::Kind kind) const
{
    return QStringLiteral("Будет создано: %1; пропущено: %2")
        .arg(
            importedText(kind, recordCount(), kind == RecordKind::Contracts ? newClientCount() : 0))
        .arg(skippedCount());
}
