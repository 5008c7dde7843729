/*
 * Turns one element of a search answer into a typed hit and derives its display texts. fromJson()
 * keeps the type text as received, and kindLabel(), glyph() and groupTitle() look it up in one
 * constant table each time they are called. A type without a row is not an error: each of the
 * three has its own fallback.
 */
#include "globalsearchtarget.h"

#include "json.h"

namespace {

struct Kind {
    const char *type;
    const char16_t *label;
    const char *glyph;
    const char16_t *group;
};

constexpr Kind Kinds[] = {
    {"clients", u"Клиент", "person_outline", u"Клиенты"},
    {"vehicles", u"Авто", "directions_car", u"Автомобили"},
    {"contracts", u"Договор", "description", u"Договоры"},
    {"planner", u"Задача", "event_note", u"Задачи"},
};

// Compares exactly and with regard to case, so "Clients" finds no row. The pointer refers to the
// static table and stays valid for the whole run; callers must check it for null.
const Kind *kindOf(const QString &type)
{
    for (const Kind &kind : Kinds) {
        if (type == QLatin1String(kind.type)) return &kind;
    }
    return nullptr;
}

// The text form of a value; empty for a missing or null value.
QString textOrEmpty(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return {};
    return Json::textForm(value);
}

} // namespace

GlobalSearchTarget GlobalSearchTarget::fromJson(const QVariantMap &record)
{
    GlobalSearchTarget target;
    target.type = textOrEmpty(record.value(QStringLiteral("type")));
    target.id = Json::recordId(record);
    target.title = textOrEmpty(record.value(QStringLiteral("title"))).trimmed();
    target.subtitle = textOrEmpty(record.value(QStringLiteral("subtitle"))).trimmed();
    return target;
}

QString GlobalSearchTarget::kindLabel() const
{
    const Kind *kind = kindOf(type);
    return kind ? QString::fromUtf16(kind->label) : QString();
}

QString GlobalSearchTarget::glyph() const
{
    const Kind *kind = kindOf(type);
    return QString::fromLatin1(kind ? kind->glyph : "search");
}

QString GlobalSearchTarget::groupTitle() const
{
    const Kind *kind = kindOf(type);
    // Hits of different unknown kinds share this one heading.
    return kind ? QString::fromUtf16(kind->group) : QStringLiteral("Другое");
}

QString GlobalSearchTarget::displayTitle() const
{
    return title.isEmpty() ? QStringLiteral("Без названия") : title;
}
