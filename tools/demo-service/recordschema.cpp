/*
 * Describes the four kinds of records as lists of fields and handles their values by that
 * description. For a write, values start from defaults() or an existing record, applyBody() parses
 * the JSON fields into them, and validate() then checks the complete set. storable() and toJson()
 * convert single values for the database and the answer, and searchText() builds the text that
 * searches look in. Empty text is "" throughout, while other empty values are null. Dates are kept
 * as text in a form whose alphabetical order is also time order.
 */
#include "recordschema.h"

#include "dictionaries.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

namespace demo::RecordSchema {

namespace {

// Lengths are measured after trimming, in UTF-16 units as QString counts them.
constexpr int kTextLimit = 300;
constexpr int kMultilineLimit = 4000;
constexpr double kMoneyLimit = 1e10;

// Builds a field of one of the text types, with the column named like the JSON key. Such fields
// are searchable unless the caller switches that off, as makeClients() does for two of them.
Field text(const QString &key, const QString &label, bool required = false,
    FieldType type = FieldType::Text)
{
    Field field;
    field.key = key;
    field.column = key;
    field.label = label;
    field.type = type;
    field.required = required;
    field.searchable = true;
    return field;
}

// The JSON key and the column are given separately because they can differ: clients send "type",
// which is stored in type_id. parseField() accepts only ids found in the named dictionary.
Field select(const QString &key, const QString &column, const QString &label,
    const QString &dictionary, bool required = false)
{
    Field field;
    field.key = key;
    field.column = column;
    field.label = label;
    field.type = FieldType::Select;
    field.required = required;
    field.dictionary = dictionary;
    return field;
}

Field clientRef(bool required)
{
    Field field;
    field.key = QStringLiteral("client_id");
    field.column = QStringLiteral("client_id");
    field.label = QStringLiteral("Клиент");
    field.type = FieldType::ClientRef;
    field.required = required;
    return field;
}

// Both bounds are inclusive. An optional number that is left empty stays null and is not checked
// against them.
Field number(const QString &key, const QString &label, FieldType type, double minimum,
    double maximum, bool required = false)
{
    Field field;
    field.key = key;
    field.column = key;
    field.label = label;
    field.type = type;
    field.required = required;
    field.minimum = minimum;
    field.maximum = maximum;
    return field;
}

// For an integer with an allowed list, parseField() checks the list and skips the range. The
// initial code also replaces a null sent by the client, as the field is not required.
Field codes(const QString &key, const QString &label, const QList<int> &allowed, int initial)
{
    Field field;
    field.key = key;
    field.column = key;
    field.label = label;
    field.type = FieldType::Integer;
    field.allowed = allowed;
    field.defaultValue = qlonglong(initial);
    return field;
}

Field dateTime(const QString &key, const QString &column, const QString &label, bool required)
{
    Field field;
    field.key = key;
    field.column = column;
    field.label = label;
    field.type = FieldType::DateTime;
    field.required = required;
    return field;
}

// The order of the fields matters: applyBody() and validate() report the first wrong field in this
// order, and searchText() collects its parts in it.
Kind makeClients()
{
    Kind kind;
    kind.path = QStringLiteral("clients");
    kind.table = QStringLiteral("clients");
    Field birthday = text(
        QStringLiteral("birthday"), QStringLiteral("Дата рождения"), false, FieldType::Birthday);
    birthday.searchable = false;
    Field holiday = text(QStringLiteral("holiday"), QStringLiteral("Праздник"));
    holiday.searchable = false;
    kind.fields = {
        select(QStringLiteral("type"), QStringLiteral("type_id"), QStringLiteral("Тип клиента"),
            Dictionaries::kType),
        text(QStringLiteral("name"), QStringLiteral("ФИО / организация"), true),
        text(QStringLiteral("name1"), QStringLiteral("Как обращаться / контакт для SMS")),
        text(QStringLiteral("phone"), QStringLiteral("Телефон"), true, FieldType::Phone),
        text(QStringLiteral("email"), QStringLiteral("Email"), false, FieldType::Email),
        text(QStringLiteral("address"), QStringLiteral("Адрес")),
        select(QStringLiteral("appeal"), QStringLiteral("appeal_id"), QStringLiteral("Обращение"),
            Dictionaries::kAppeal),
        birthday,
        holiday,
        text(QStringLiteral("comment"), QStringLiteral("Комментарий"), false, FieldType::Multiline),
    };
    return kind;
}

Kind makeVehicles()
{
    Kind kind;
    kind.path = QStringLiteral("vehicles");
    kind.table = QStringLiteral("vehicles");
    kind.hasClient = true;
    kind.fields = {
        clientRef(true),
        text(QStringLiteral("mark"), QStringLiteral("Марка"), true),
        text(QStringLiteral("model"), QStringLiteral("Модель")),
        number(QStringLiteral("year"), QStringLiteral("Год"), FieldType::Integer, 1900, 2100),
        number(QStringLiteral("power"), QStringLiteral("Мощность"), FieldType::Decimal, 0, 5000),
        select(QStringLiteral("purpose"), QStringLiteral("purpose_id"),
            QStringLiteral("Цель использования"), Dictionaries::kPurpose),
        text(QStringLiteral("comment"), QStringLiteral("Комментарий"), false, FieldType::Multiline),
    };
    return kind;
}

Kind makePlanner()
{
    Kind kind;
    kind.path = QStringLiteral("planner");
    kind.table = QStringLiteral("planner");
    kind.hasClient = true;
    // The status is both required and has a default. A new task without a status gets 1 from
    // defaults(), but an explicit null is kept by applyBody() and then refused by validate(). The
    // field "prime" is optional, so null there simply returns it to 0.
    Field status = select(QStringLiteral("status"), QStringLiteral("status"),
        QStringLiteral("Статус"), Dictionaries::kStatus, true);
    status.defaultValue = qlonglong(1);
    kind.fields = {
        text(QStringLiteral("name"), QStringLiteral("Название"), true),
        dateTime(
            QStringLiteral("date"), QStringLiteral("due_at"), QStringLiteral("Дата и время"), true),
        dateTime(QStringLiteral("reminder_at"), QStringLiteral("remind_at"),
            QStringLiteral("Первое напоминание"), false),
        dateTime(QStringLiteral("repeat_reminder_at"), QStringLiteral("repeat_at"),
            QStringLiteral("Повторное напоминание"), false),
        text(QStringLiteral("comment"), QStringLiteral("Комментарий"), false, FieldType::Multiline),
        codes(QStringLiteral("prime"), QStringLiteral("Важность"), {0, 1}, 0),
        status,
        clientRef(false),
    };
    return kind;
}

// Here the JSON key "date" means the payment date in paid_at, by which the statistics count
// contracts; in the planner the same key stands for due_at.
Kind makeContracts()
{
    Kind kind;
    kind.path = QStringLiteral("contracts");
    kind.table = QStringLiteral("contracts");
    kind.hasClient = true;
    Field paid;
    paid.key = QStringLiteral("insurance_pay");
    paid.column = QStringLiteral("insurance_pay");
    paid.label = QStringLiteral("Оплата от страховой получена");
    paid.type = FieldType::Flag;
    paid.defaultValue = qlonglong(0);
    kind.fields = {
        clientRef(true),
        select(QStringLiteral("contract"), QStringLiteral("contract_type"),
            QStringLiteral("Тип договора"), Dictionaries::kContract, true),
        select(QStringLiteral("insurance"), QStringLiteral("insurance_id"),
            QStringLiteral("Вид страхования"), Dictionaries::kInsurance, true),
        text(QStringLiteral("numb"), QStringLiteral("Номер полиса")),
        select(QStringLiteral("company"), QStringLiteral("company_id"),
            QStringLiteral("Страховая компания"), Dictionaries::kCompany),
        dateTime(QStringLiteral("begin"), QStringLiteral("begin_at"),
            QStringLiteral("Начало договора"), true),
        dateTime(QStringLiteral("end"), QStringLiteral("end_at"),
            QStringLiteral("Окончание договора"), true),
        number(QStringLiteral("amount"), QStringLiteral("Сумма платежа"), FieldType::Decimal, 0,
            kMoneyLimit, true),
        number(QStringLiteral("percent"), QStringLiteral("Комиссия"), FieldType::Decimal, 0, 100),
        number(QStringLiteral("amount_percent"), QStringLiteral("Доход"), FieldType::Decimal, 0,
            kMoneyLimit),
        text(QStringLiteral("car"), QStringLiteral("Автомобиль")),
        text(QStringLiteral("num_auto"), QStringLiteral("Госномер")),
        dateTime(QStringLiteral("date"), QStringLiteral("paid_at"),
            QStringLiteral("Дата получения оплаты"), true),
        paid,
        text(QStringLiteral("label"), QStringLiteral("Метка")),
        text(QStringLiteral("comment"), QStringLiteral("Комментарий"), false, FieldType::Multiline),
        codes(QStringLiteral("prolongation"), QStringLiteral("Пролонгация"), {0, 1, 3}, 0),
    };
    return kind;
}

QString wrongValue(const Field &field)
{
    return QStringLiteral("Некорректное значение поля «%1»").arg(field.label);
}

// Decides how emptiness is represented: these types use "", the others null. parseField(),
// defaults(), storable() and toJson() all rely on this split.
bool isTextType(FieldType type)
{
    switch (type) {
    case FieldType::Text:
    case FieldType::Multiline:
    case FieldType::Phone:
    case FieldType::Email:
    case FieldType::Birthday:
        return true;
    default:
        return false;
    }
}

// A whole number given as a JSON number or as text. Empty text and null give
// an empty result with *ok set; anything else that is not whole clears *ok.
std::optional<qint64> wholeNumber(const QJsonValue &value, bool *ok)
{
    *ok = true;
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Below 1e15 a double holds whole numbers exactly, so the conversion loses nothing. 7.0
        // gives 7, while 7.5 is refused.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 1e15)
            return static_cast<qint64>(number);
        *ok = false;
        return std::nullopt;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return std::nullopt;
        // The text must be a plain integer: "12" is accepted, "12.0" is not.
        const qint64 number = text.toLongLong(ok);
        if (*ok) return number;
        return std::nullopt;
    }
    *ok = false;
    return std::nullopt;
}

// Counts digits and ignores the punctuation around them, so "+7 (900) 000-00-00" has 11.
int digitCount(const QString &text)
{
    int digits = 0;
    for (const QChar c : text) {
        if (c.isDigit()) ++digits;
    }
    return digits;
}

// A rough shape check: exactly one @ with something on both sides, and no white space. "a@b"
// passes, "@b" and "a@" do not.
bool plausibleEmail(const QString &email)
{
    if (email.count(QLatin1Char('@')) != 1) return false;
    for (const QChar c : email) {
        if (c.isSpace()) return false;
    }
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at < email.size() - 1;
}

// Converts one JSON value to its stored form. On success *out is set, on failure *error gets a
// message for the user. An empty value is accepted even for a required field, since validate()
// checks that later on the complete record.
bool parseField(const Field &field, const QJsonValue &value, QVariant *out, QString *error)
{
    const bool empty = value.isNull() || value.isUndefined();

    if (isTextType(field.type)) {
        if (!empty && !value.isString()) {
            *error = wrongValue(field);
            return false;
        }
        // Null clears a text field in the same way as empty text or blanks do.
        const QString text = empty ? QString() : value.toString().trimmed();
        const int limit = field.type == FieldType::Multiline ? kMultilineLimit : kTextLimit;
        if (text.size() > limit) {
            *error = QStringLiteral("Слишком длинное значение поля «%1»").arg(field.label);
            return false;
        }
        if (field.type == FieldType::Phone && !text.isEmpty()) {
            const int digits = digitCount(text);
            if (digits < 10 || digits > 15) {
                *error = QStringLiteral("Введите корректный телефон");
                return false;
            }
        }
        if (field.type == FieldType::Email && !text.isEmpty() && !plausibleEmail(text)) {
            *error = QStringLiteral("Введите корректный email");
            return false;
        }
        if (field.type == FieldType::Birthday && !text.isEmpty()) {
            // Both notations end up in one stored form: "05.03.1980" becomes "1980-03-05".
            QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid()) day = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
            if (!day.isValid() || day.year() < 1900) {
                *error = QStringLiteral("Некорректная дата в поле «%1»").arg(field.label);
                return false;
            }
            *out = day.toString(QStringLiteral("yyyy-MM-dd"));
            return true;
        }
        *out = text.isNull() ? QStringLiteral("") : text;
        return true;
    }

    switch (field.type) {
    case FieldType::Select:
    case FieldType::ClientRef:
    case FieldType::Integer: {
        bool ok = false;
        const std::optional<qint64> number = wholeNumber(value, &ok);
        if (!ok) {
            *error = wrongValue(field);
            return false;
        }
        if (!number) {
            *out = QVariant();
            return true;
        }
        // Option ids and codes are ints: a number past that range is none of them (cut to an
        // int, 2^32 + 1 would pass for 1 and be stored as it was sent).
        const bool fitsInt = *number >= std::numeric_limits<int>::min()
            && *number <= std::numeric_limits<int>::max();
        // What counts as acceptable depends on the field: a dictionary entry, a positive client
        // id, a listed code or a number in range, tested in that order. For a client reference
        // just the sign is checked here, not whether such a client exists.
        bool accepted = true;
        if (field.type == FieldType::Select)
            accepted
                = fitsInt && Dictionaries::contains(field.dictionary, static_cast<int>(*number));
        else if (field.type == FieldType::ClientRef)
            accepted = *number > 0;
        else if (!field.allowed.isEmpty())
            accepted = fitsInt && field.allowed.contains(static_cast<int>(*number));
        else
            accepted = double(*number) >= field.minimum && double(*number) <= field.maximum;
        if (!accepted) {
            *error = field.type == FieldType::ClientRef ? QStringLiteral("Клиент не найден")
                                                        : wrongValue(field);
            return false;
        }
        *out = qlonglong(*number);
        return true;
    }
    case FieldType::Decimal: {
        if (empty) {
            *out = QVariant();
            return true;
        }
        double number = 0;
        bool ok = false;
        if (value.isDouble()) {
            number = value.toDouble();
            ok = true;
        } else if (value.isString()) {
            QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                *out = QVariant();
                return true;
            }
            // Allows a decimal comma, so "12,5" is read as 12.5.
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            number = text.toDouble(&ok);
        }
        if (!ok || !std::isfinite(number) || number < field.minimum || number > field.maximum) {
            *error = wrongValue(field);
            return false;
        }
        *out = number;
        return true;
    }
    case FieldType::DateTime: {
        if (empty || (value.isString() && value.toString().trimmed().isEmpty())) {
            *out = QVariant();
            return true;
        }
        // A value that is not text leaves an invalid date and fails the next check. The result is
        // written in one fixed form, which validate() and the SQL comparisons of the dates depend
        // on.
        const QDateTime moment = value.isString() ? parseDateTime(value.toString()) : QDateTime();
        if (!moment.isValid() || moment.date().year() < 1990 || moment.date().year() > 2100) {
            *error = QStringLiteral("Некорректная дата в поле «%1»").arg(field.label);
            return false;
        }
        *out = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return true;
    }
    case FieldType::Flag: {
        if (empty) {
            *out = qlonglong(0);
            return true;
        }
        if (value.isBool()) {
            *out = qlonglong(value.toBool() ? 1 : 0);
            return true;
        }
        // Numbers and text are reduced to one spelling, so 1, "1" and "TRUE" all mean set. Another
        // number such as 2 matches neither list and is refused.
        const QString text = value.isString() ? value.toString().trimmed().toLower()
            : value.isDouble()                ? QString::number(value.toDouble())
                                              : QString();
        if (text == QLatin1String("1") || text == QLatin1String("true")) {
            *out = qlonglong(1);
            return true;
        }
        if (text == QLatin1String("0") || text == QLatin1String("false")) {
            *out = qlonglong(0);
            return true;
        }
        *error = wrongValue(field);
        return false;
    }
    default:
        break;
    }
    *error = wrongValue(field);
    return false;
}

// Zero is not empty, so an amount of 0 satisfies a required field.
bool isEmptyValue(const QVariant &value)
{
    if (value.isNull()) return true;
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

} // namespace

// Looks a field up by its JSON key, not its column, and returns null when there is none. The
// pointer leads into this kind's own list.
const Field *Kind::field(const QString &key) const
{
    for (const Field &entry : fields) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Built on the first call and shared from then on. There is one object per kind, and validate()
// recognises contracts by its address, so pass kinds by reference and do not copy them.
const Kind &clients()
{
    static const Kind kind = makeClients();
    return kind;
}

const Kind &vehicles()
{
    static const Kind kind = makeVehicles();
    return kind;
}

const Kind &contracts()
{
    static const Kind kind = makeContracts();
    return kind;
}

const Kind &planner()
{
    static const Kind kind = makePlanner();
    return kind;
}

// Overview::search() walks the kinds in this order, so changing it reorders the search results.
const QList<const Kind *> &allKinds()
{
    static const QList<const Kind *> kinds = {&clients(), &vehicles(), &contracts(), &planner()};
    return kinds;
}

const Kind *kindByPath(const QString &path)
{
    for (const Kind *kind : allKinds()) {
        if (kind->path == path) return kind;
    }
    return nullptr;
}

// Gives each field of the kind an entry: its default, "" for text or null otherwise.
Values defaults(const Kind &kind)
{
    Values values;
    for (const Field &field : kind.fields) {
        if (field.defaultValue.isValid())
            values.insert(field.key, field.defaultValue);
        else if (isTextType(field.type))
            values.insert(field.key, QStringLiteral(""));
        else
            values.insert(field.key, QVariant());
    }
    return values;
}

// Merges a partial body into *values: fields the body does not mention keep their value, and
// unknown keys are ignored. On failure the fields before the wrong one have already been merged,
// so the values should not be used then.
bool applyBody(const Kind &kind, const QJsonObject &body, Values *values, QString *error)
{
    // In the order of the kind's fields, so that the first wrong field named
    // in the message does not depend on the body's key order.
    for (const Field &field : kind.fields) {
        const auto it = body.constFind(field.key);
        if (it == body.constEnd()) continue;
        QVariant parsed;
        if (!parseField(field, it.value(), &parsed, error)) return false;
        // An emptied optional field falls back to its default; a required one stays null so that
        // validate() can refuse it.
        if (parsed.isNull() && field.defaultValue.isValid() && !field.required)
            parsed = field.defaultValue;
        values->insert(field.key, parsed);
    }
    return true;
}

// Must see the complete set of values, not just the body: a request that changes only the end of a
// contract is still compared with the beginning it already had.
bool validate(const Kind &kind, const Values &values, QString *error)
{
    for (const Field &field : kind.fields) {
        if (field.required && isEmptyValue(values.value(field.key))) {
            *error = QStringLiteral("Заполните поле «%1»").arg(field.label);
            return false;
        }
    }
    if (&kind == &contracts()) {
        // Stored dates share one text form, so text order is time order.
        const QString begin = values.value(QStringLiteral("begin")).toString();
        const QString end = values.value(QStringLiteral("end")).toString();
        // Equal dates pass, so a contract may begin and end at the same moment.
        if (end < begin) {
            *error = QStringLiteral("Дата окончания договора не может быть раньше даты начала");
            return false;
        }
    }
    return true;
}

// A null QString also counts as empty here and is replaced by "", so that text columns receive
// empty text and not NULL.
QVariant storable(const Field &field, const QVariant &value)
{
    if (!isTextType(field.type)) return value;
    const QString text = value.toString();
    return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Null stays visible as JSON null except for text, which lets a client tell an unset number from
// 0. Flags fall under the last case and go out as 0 or 1, not as booleans.
QJsonValue toJson(const Field &field, const QVariant &value)
{
    if (isTextType(field.type)) return value.isNull() ? QStringLiteral("") : value.toString();
    if (value.isNull()) return QJsonValue(QJsonValue::Null);
    switch (field.type) {
    case FieldType::Decimal:
        return value.toDouble();
    case FieldType::DateTime:
        return value.toString();
    default:
        return value.toLongLong();
    }
}

// Lower case comes first so that a capital Ё is turned into ё and then replaced too: "Ёлка"
// becomes "елка". Search words and searched text must both pass through here, or they will not
// match.
QString fold(const QString &text)
{
    QString folded = text.toLower();
    folded.replace(QChar(0x0451), QChar(0x0435)); // ё → е
    return folded;
}

QString searchText(const Kind &kind, const Values &values)
{
    QStringList parts;
    for (const Field &field : kind.fields) {
        const QVariant value = values.value(field.key);
        if (value.isNull()) continue;
        if (field.searchable) parts << value.toString();
        // Phones are added a second time as bare digits, so a number typed without brackets and
        // dashes is found as well.
        if (field.type == FieldType::Phone) {
            QString digits;
            for (const QChar c : value.toString()) {
                if (c.isDigit()) digits += c;
            }
            parts << digits;
        }
        // Adds the option's name, as users search for the words they see and not for ids. The
        // planner status is left out.
        if (field.type == FieldType::Select && field.dictionary != Dictionaries::kStatus)
            parts << Dictionaries::name(field.dictionary, value.toInt());
        // Number fields are not marked searchable, so the year of a vehicle is added here by its
        // key.
        if (field.key == QLatin1String("year")) parts << value.toString();
    }
    // Empty parts are removed, then the rest is joined by line breaks, so a word without white
    // space cannot match across the border of two fields.
    parts.removeAll(QString());
    return fold(parts.join(QLatin1Char('\n')));
}

// Reads ISO dates with or without a time, returning an invalid value for other text. A date alone
// means midnight: "2025-03-14" gives 2025-03-14 00:00 local time.
QDateTime parseDateTime(const QString &text)
{
    QString normalized = text.trimmed();
    // "2025-03-14 09:05" as well as "2025-03-14T09:05".
    if (normalized.size() > 10 && normalized.at(10) == QLatin1Char(' '))
        normalized[10] = QLatin1Char('T');
    QDateTime moment = QDateTime::fromString(normalized, Qt::ISODate);
    if (!moment.isValid()) return {};
    // A time with a zone, such as one ending in Z, is converted to local time, because the stored
    // text carries no zone and is compared as it stands.
    if (moment.timeSpec() != Qt::LocalTime) moment = moment.toLocalTime();
    // Cuts the value to whole seconds, the precision of the stored form.
    return moment.addMSecs(-moment.time().msec());
}

} // namespace demo::RecordSchema
