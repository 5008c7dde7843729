/*
 * Describes the four record kinds as data: the path, the editor's fields in order, and two lists
 * of record keys. Each definition is a function-local static, built on first use and shared
 * afterwards. definitionFor() picks one by path and hands out its address, while ResourceSchema
 * gives QML a copy. The keys and paths are matched as plain text, so a spelling changed here must
 * change wherever that text is compared or sent.
 */
#include "resourceschema.h"

namespace {

// For fields that take no option list: the dictionary stays unset, and QML reads it as an empty
// name.
ResourceField field(
    const char16_t *key, const char16_t *label, FieldKind kind, bool required = false)
{
    return {QString::fromUtf16(key), QString::fromUtf16(label), kind, required};
}

// Fixes the kind to Select, so a field built here always has a dictionary. The dictionary comes
// before the required flag in the arguments.
ResourceField select(
    const char16_t *key, const char16_t *label, const char16_t *dictionary, bool required = false)
{
    return {QString::fromUtf16(key), QString::fromUtf16(label), FieldKind::Select, required,
        QString::fromUtf16(dictionary)};
}

// Gives the bare true a name in the field tables below; fields without it may be saved empty.
constexpr bool Required = true;

} // namespace

// Birthday and holiday are Text rather than DateTime, so they get a plain text control and go to
// the service exactly as typed.
const ResourceDefinition &clientsDefinition()
{
    static const ResourceDefinition definition(QStringLiteral("clients"), QStringLiteral("клиента"),
        QStringLiteral("person_outline"),
        {
            select(u"type", u"Тип клиента", u"type"),
            field(u"name", u"ФИО / организация", FieldKind::Text, Required),
            field(u"name1", u"Как обращаться / контакт для SMS", FieldKind::Text),
            field(u"phone", u"Телефон", FieldKind::Text, Required),
            field(u"email", u"Email", FieldKind::Text),
            field(u"address", u"Адрес", FieldKind::Text),
            select(u"appeal", u"Обращение", u"appeal"),
            field(u"birthday", u"Дата рождения", FieldKind::Text),
            field(u"holiday", u"Праздник", FieldKind::Text),
            field(u"comment", u"Комментарий", FieldKind::Multiline),
        },
        {QStringLiteral("name")},
        {QStringLiteral("name1"), QStringLiteral("phone"), QStringLiteral("email"),
            QStringLiteral("address")});
    return definition;
}

const ResourceDefinition &vehiclesDefinition()
{
    // The "clients" dictionary makes client_id a client picker instead of an option list, and it
    // is required, so the editor will not save a vehicle without an owner. Year and power are
    // Number fields and pass through crmNumberValue() on saving.
    static const ResourceDefinition definition(QStringLiteral("vehicles"),
        QStringLiteral("автомобиль"), QStringLiteral("directions_car"),
        {
            select(u"client_id", u"Клиент", u"clients", Required),
            field(u"mark", u"Марка", FieldKind::Text, Required),
            field(u"model", u"Модель", FieldKind::Text),
            field(u"year", u"Год", FieldKind::Number),
            field(u"power", u"Мощность", FieldKind::Number),
            select(u"purpose", u"Цель использования", u"purpose"),
            field(u"comment", u"Комментарий", FieldKind::Multiline),
        },
        {QStringLiteral("mark"), QStringLiteral("model")},
        {QStringLiteral("year"), QStringLiteral("power"), QStringLiteral("purpose")});
    return definition;
}

// The path "planner" is also what the list page compares with to start its notification
// synchronisation, and what it updates when a task is marked done. The importance is typed as a
// number, whereas the status is chosen from an option list and leaves the editor as text.
const ResourceDefinition &plannerDefinition()
{
    static const ResourceDefinition definition(QStringLiteral("planner"), QStringLiteral("задачу"),
        QStringLiteral("event_note"),
        {
            field(u"name", u"Название", FieldKind::Text, Required),
            field(u"date", u"Дата и время", FieldKind::DateTime, Required),
            field(u"reminder_at", u"Первое напоминание", FieldKind::DateTime),
            field(u"repeat_reminder_at", u"Повторное напоминание", FieldKind::DateTime),
            field(u"comment", u"Комментарий", FieldKind::Multiline),
            field(u"prime", u"Важность", FieldKind::Number),
            select(u"status", u"Статус", u"status"),
        },
        {QStringLiteral("name")},
        {QStringLiteral("date"), QStringLiteral("reminder_at"),
            QStringLiteral("repeat_reminder_at"), QStringLiteral("comment")});
    return definition;
}

// The list page compares this path too, when it chooses the clipboard text. The payment switch
// leaves the editor as a boolean, while the page's own payment toggle writes 0 or 1 to the same
// key. The car is free text, not a link to a vehicle record, so it can be filled in without one
// existing.
const ResourceDefinition &contractsDefinition()
{
    static const ResourceDefinition definition(QStringLiteral("contracts"),
        QStringLiteral("договор"), QStringLiteral("description"),
        {
            select(u"client_id", u"Клиент", u"clients", Required),
            select(u"contract", u"Тип договора", u"contract", Required),
            select(u"insurance", u"Вид страхования", u"insurance", Required),
            field(u"numb", u"Номер полиса", FieldKind::Text),
            select(u"company", u"Страховая компания", u"company"),
            field(u"begin", u"Начало договора", FieldKind::DateTime, Required),
            field(u"end", u"Окончание договора", FieldKind::DateTime, Required),
            field(u"amount", u"Сумма платежа, ₽", FieldKind::Number, Required),
            field(u"percent", u"Комиссия, %", FieldKind::Number),
            field(u"amount_percent", u"Доход, ₽", FieldKind::Number),
            field(u"car", u"Автомобиль", FieldKind::Text),
            field(u"num_auto", u"Госномер", FieldKind::Text),
            field(u"date", u"Дата получения оплаты", FieldKind::DateTime, Required),
            field(u"insurance_pay", u"Оплата от страховой получена", FieldKind::Toggle),
            field(u"label", u"Метка", FieldKind::Text),
            field(u"comment", u"Комментарий", FieldKind::Multiline),
        },
        // insurance_name is the service's name of the insurance kind, not an editable field.
        {QStringLiteral("insurance_name"), QStringLiteral("numb")},
        {QStringLiteral("begin"), QStringLiteral("end")});
    return definition;
}

// The match is exact and case-sensitive: "clients" is found, while "Clients" and an empty path
// give null. A returned pointer stays valid until the program's statics are destroyed, so callers
// must not delete it. Looking up one kind builds no other.
const ResourceDefinition *definitionFor(QStringView path)
{
    if (path == u"clients") {
        return &clientsDefinition();
    }
    if (path == u"vehicles") {
        return &vehiclesDefinition();
    }
    if (path == u"planner") {
        return &plannerDefinition();
    }
    if (path == u"contracts") {
        return &contractsDefinition();
    }
    return nullptr;
}

// Turns the null of an unknown path into a default-constructed value, as QML receives the
// definition by value. C++ callers that need to tell the cases apart can test the pointer from
// definitionFor().
ResourceDefinition ResourceSchema::definition(const QString &path) const
{
    const ResourceDefinition *found = definitionFor(path);
    return found ? *found : ResourceDefinition();
}
