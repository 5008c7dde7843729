/*
 * Keeps what the home screen shows for each section in one constant table and looks it up by the
 * enum's value. The label, icon, glyph and path functions each read one column, and forTargetType
 * goes the other way, from a path to its section.
 */
#include "crmsection.h"

namespace CrmSection {

namespace {

struct Entry {
    const char16_t *label;
    // A full code point is needed, as 0xF06A4 does not fit into 16 bits.
    char32_t icon;
    const char *glyph;
    const char *path;
};

// In declaration order of Section.
constexpr Entry Entries[] = {
    {u"Обзор", 0xEFA1, "dashboard", ""},
    {u"Клиенты", 0xE488, "people_outline", "clients"},
    {u"Автомобили", 0xEFC6, "directions_car", "vehicles"},
    {u"Договоры", 0xEFAE, "description", "contracts"},
    {u"Планировщик", 0xF02E, "event_note", "planner"},
    {u"Общение", 0xF0B0, "forum", ""},
    {u"GPT", 0xEEA9, "auto_awesome", ""},
    {u"Партнёрка", 0xF06A4, "handshake", ""},
    {u"Статистика", 0xF2DC, "insights", ""},
    {u"SMS", 0xF3AD, "sms", ""},
    {u"Настройки", 0xF36E, "settings", ""},
};

const Entry &entry(Section section)
{
    // Position alone links enum and table, so both must change together. Values out of range are
    // clamped to the first or last row.
    return Entries[qBound(0, int(section), int(std::size(Entries)) - 1)];
}

} // namespace

QString label(Section section)
{
    return QString::fromUtf16(entry(section).label);
}

char32_t icon(Section section)
{
    return entry(section).icon;
}

QString glyph(Section section)
{
    return QString::fromLatin1(entry(section).glyph);
}

QList<Section> visibleSections()
{
    return {Dashboard, Clients, Contracts, Planner, Communications, Partner, Statistics, Settings};
}

QString resourcePath(Section section)
{
    return QString::fromLatin1(entry(section).path);
}

Section forTargetType(const QString &type)
{
    for (Section section : {Clients, Vehicles, Contracts, Planner}) {
        if (type == resourcePath(section)) return section;
    }
    return Dashboard;
}

} // namespace CrmSection
