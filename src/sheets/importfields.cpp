/*
 * Decides which field of a client or contract record each column of an imported table holds. Two
 * fixed lists of fields, with labels and synonyms, sit in function-local statics, and importFields
 * picks one by the kind of record. guessImportColumns normalises each header with importHeaderKey,
 * scores it against the fields still free through matchOf, and returns field keys. importField
 * turns such a key back into its field. The lists live until the program ends, so references and
 * pointers into them can be kept.
 */
#include "importfields.h"

#include <QRegularExpression>

#include <tuple>

namespace {

using Reading = ImportField::Reading;

ImportField field(const char16_t *key, const char16_t *label, Reading reading, bool required,
    std::initializer_list<const char16_t *> synonyms, const char16_t *dictionary = u"")
{
    // The braces fill ImportField's members by position, so the order here must follow the order
    // of their declaration; the synonyms start empty and are appended below.
    ImportField result{QString::fromUtf16(key), QString::fromUtf16(label), reading, required,
        QString::fromUtf16(dictionary), {}};
    for (const char16_t *synonym : synonyms)
        result.synonyms.append(QString::fromUtf16(synonym));
    return result;
}

// Names for the bool argument of field(), so that a row of the tables below can be read without
// looking up its parameters.
constexpr bool Required = true;
constexpr bool Optional = false;

// The client's own fields, for a table of clients (prefix "") or the client of a contract row
// (prefix "client_": only what finds or creates the client).
const QList<ImportField> &clientFields()
{
    // Built on the first call and shared after it. The order is more than display: when two fields
    // match a header equally well, guessImportColumns keeps the earlier one.
    static const QList<ImportField> fields{
        field(u"name", u"ФИО / организация", Reading::Text, Required,
            {u"ФИО", u"Ф.И.О.", u"Клиент", u"Имя", u"Страхователь", u"Организация", u"Наименование",
                u"Name", u"Full name", u"Client"}),
        field(u"phone", u"Телефон", Reading::Phone, Required,
            {u"Тел.", u"Тел", u"Телефон клиента", u"Мобильный", u"Моб.", u"Phone", u"Mobile"}),
        field(u"email", u"Email", Reading::Email, Optional,
            {u"E-mail", u"Почта", u"Эл. почта", u"Электронная почта", u"Mail"}),
        field(u"type", u"Тип клиента", Reading::Choice, Optional, {u"Тип лица"}, u"type"),
        field(u"name1", u"Как обращаться / контакт для SMS", Reading::Text, Optional,
            {u"Как обращаться", u"Контакт для SMS", u"Контактное лицо"}),
        field(u"address", u"Адрес", Reading::Text, Optional, {u"Адрес клиента", u"Address"}),
        field(u"appeal", u"Обращение", Reading::Choice, Optional, {}, u"appeal"),
        field(u"birthday", u"Дата рождения", Reading::Date, Optional,
            {u"ДР", u"День рождения", u"Birthday", u"Date of birth"}),
        field(u"holiday", u"Праздник", Reading::Text, Optional, {}),
        field(u"comment", u"Комментарий", Reading::Text, Optional,
            {u"Примечание", u"Заметки", u"Comment", u"Note"}),
    };
    return fields;
}

const QList<ImportField> &contractFields()
{
    // Keys starting with "client_" describe the client of the row; the import plan cuts that
    // prefix off and keeps them apart from the contract's own values. Without it they are the keys
    // of the client list: "client_phone" becomes "phone".
    static const QList<ImportField> fields{
        field(u"client_name", u"Клиент: ФИО / организация", Reading::Text, Required,
            {u"ФИО", u"Ф.И.О.", u"Клиент", u"ФИО клиента", u"Страхователь", u"Организация", u"Name",
                u"Full name", u"Client"}),
        field(u"client_phone", u"Клиент: телефон", Reading::Phone, Required,
            {u"Телефон", u"Тел.", u"Тел", u"Телефон клиента", u"Мобильный", u"Моб.", u"Phone",
                u"Mobile"}),
        field(u"client_email", u"Клиент: email", Reading::Email, Optional,
            {u"Email", u"E-mail", u"Почта", u"Эл. почта", u"Email клиента", u"Mail"}),
        field(u"contract", u"Тип договора", Reading::Choice, Required, {u"Тип", u"Contract type"},
            u"contract"),
        field(u"insurance", u"Вид страхования", Reading::Choice, Required,
            {u"Вид", u"Продукт", u"Вид полиса", u"Insurance", u"Product"}, u"insurance"),
        field(u"numb", u"Номер полиса", Reading::Text, Optional,
            {u"Полис", u"№ полиса", u"№ договора", u"Номер договора", u"Серия и номер", u"Policy",
                u"Policy number"}),
        field(u"company", u"Страховая компания", Reading::Choice, Optional,
            {u"Страховая", u"СК", u"Страховщик", u"Компания", u"Insurer", u"Company"}, u"company"),
        field(u"begin", u"Начало договора", Reading::Date, Required,
            {u"Начало", u"Дата начала", u"Начало действия", u"Дата заключения", u"С", u"Start",
                u"Begin", u"From"}),
        field(u"end", u"Окончание договора", Reading::Date, Optional,
            {u"Окончание", u"Дата окончания", u"Конец", u"Окончание действия", u"По", u"End",
                u"Till", u"To"}),
        field(u"term", u"Срок", Reading::Term, Optional,
            {u"Срок страхования", u"Срок договора", u"Период", u"Term"}),
        field(u"amount", u"Сумма платежа, ₽", Reading::Number, Required,
            {u"Сумма", u"Премия", u"Страховая премия", u"Стоимость", u"Сумма платежа", u"Amount",
                u"Premium", u"Sum"}),
        field(u"percent", u"Комиссия, %", Reading::Number, Optional,
            {u"КВ", u"КВ, %", u"КВ %", u"Комиссия", u"Процент", u"Commission"}),
        field(u"amount_percent", u"Доход, ₽", Reading::Number, Optional,
            {u"Доход", u"КВ, руб.", u"КВ руб", u"Вознаграждение", u"Income"}),
        field(u"car", u"Автомобиль", Reading::Text, Optional,
            {u"Авто", u"Марка", u"Марка и модель", u"ТС", u"Транспортное средство", u"Car",
                u"Vehicle"}),
        field(u"num_auto", u"Госномер", Reading::Text, Optional,
            {u"Гос. номер", u"Гос номер", u"Номер авто", u"Номер ТС", u"Plate"}),
        field(u"date", u"Дата получения оплаты", Reading::Date, Optional,
            {u"Дата оплаты", u"Оплачено", u"Оплата"}),
        field(u"insurance_pay", u"Оплата от страховой получена", Reading::YesNo, Optional,
            {u"КВ получено", u"Оплата от СК"}),
        field(u"label", u"Метка", Reading::Text, Optional, {u"Тег", u"Label"}),
        field(u"comment", u"Комментарий", Reading::Text, Optional,
            {u"Примечание", u"Заметки", u"Comment", u"Note"}),
    };
    return fields;
}

// How well a header names a field: 3 is its label or a synonym, 2 one of them as whole words
// inside it (longer ones counting as the better hint; names shorter than three letters, such as
// "СК" or "По", only as the whole header), 0 not at all.
struct Match {
    // The default, 0 and 0, is less than any real match, so it can serve as the starting "best".
    int kind = 0;
    // Counted in the normalised name, not in the header.
    qsizetype length = 0;
    friend bool operator<(const Match &a, const Match &b)
    {
        // Kind is compared first and length only between equal kinds: an exact two-letter name {3,
        // 2} beats a hint of twenty letters {2, 20}.
        return std::tie(a.kind, a.length) < std::tie(b.kind, b.length);
    }
};

// Expects a header already passed through importHeaderKey, since the names are normalised here and
// compared with it as they are. The client's phone field gives {3, 7} for "телефон" and {2, 7} for
// "телефон жены".
Match matchOf(const QString &header, const ImportField &field)
{
    Match best;
    QStringList names = field.synonyms;
    names.prepend(field.label);
    for (const QString &name : std::as_const(names)) {
        const QString key = importHeaderKey(name);
        if (key.isEmpty()) continue;
        if (key == header) return {3, key.size()};
        // With a space at both ends, a plain search finds whole words, the first and the last
        // included: "тел" is not found in "телефон". This relies on importHeaderKey leaving
        // exactly one space between words.
        const QString padded = QLatin1Char(' ') + header + QLatin1Char(' ');
        if (key.size() >= 3 && padded.contains(QLatin1Char(' ') + key + QLatin1Char(' '))) {
            best = std::max(best, Match{2, key.size()});
        }
    }
    return best;
}

} // namespace

const QList<ImportField> &importFields(RecordKind::Kind kind)
{
    // The function returns a reference, so the empty list too has to outlive the call.
    static const QList<ImportField> none;
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a kind is added.
    switch (kind) {
    case RecordKind::Clients:
        return clientFields();
    case RecordKind::Contracts:
        return contractFields();
    case RecordKind::Other:
    case RecordKind::Vehicles:
    case RecordKind::Planner:
        break;
    }
    return none;
}

// An empty key finds nothing, as each listed field has one; a column without a field therefore
// comes out as null.
const ImportField *importField(RecordKind::Kind kind, const QString &key)
{
    for (const ImportField &field : importFields(kind)) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

// Headers and the names they are compared with must both go through this function. "КВ, %" becomes
// "кв %", while "Ф.И.О." becomes "ф и о", which is not "фио"; that is why the lists carry both
// spellings.
QString importHeaderKey(const QString &header)
{
    QString key = header.toCaseFolded();
    // Done after case folding, so that a capital "Ё" is caught as well.
    key.replace(QChar(u'ё'), QChar(u'е'));
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}%№]+"));
    // A whole run of separators turns into one space, which matchOf needs for its search by words;
    // those at the ends are trimmed below.
    key.replace(separators, QStringLiteral(" "));
    return key.trimmed();
}

// The result has one entry per header, in the same order, and stays empty where no field was
// found.
QStringList guessImportColumns(const QStringList &headers, RecordKind::Kind kind)
{
    const QList<ImportField> &fields = importFields(kind);
    QStringList keys(headers.size());
    // Parallel to fields: a field given to a column is out of the running for the later columns
    // and for the second pass.
    QList<bool> taken(fields.size(), false);
    // Exact names first, over every column, then hints: "Телефон" is not lost to a column
    // "Телефон жены" that comes before it.
    for (const int wanted : {3, 2}) {
        // Columns go from left to right, so of two columns headed "Телефон" the first gets the
        // phone and the second stays empty.
        for (qsizetype column = 0; column < headers.size(); ++column) {
            if (!keys.at(column).isEmpty()) continue;
            const QString header = importHeaderKey(headers.at(column));
            if (header.isEmpty()) continue;
            qsizetype chosen = -1;
            Match best;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (taken.at(i)) continue;
                const Match match = matchOf(header, fields.at(i));
                // The comparison is strict, which leaves a tie to the earlier field. Among hints
                // the longer name wins: "Страховая премия, руб." holds "страховая" (9) of the
                // company and "страховая премия" (16) of the amount, and goes to the amount.
                if (match.kind == wanted && best < match) {
                    best = match;
                    chosen = i;
                }
            }
            if (chosen < 0) continue;
            taken[chosen] = true;
            keys[column] = fields.at(chosen).key;
        }
    }
    return keys;
}
