/*
 * Maps planner status codes to names, icons and colours held in one constant table. Raw codes
 * enter through fromValue, which accepts or rejects them; the getters then find the table row
 * through look. PlannerStatusLook offers the same getters to QML by integer code and replaces an
 * unknown code with New before the lookup, so the table is not asked for a row it lacks.
 */
#include "plannerstatus.h"

#include "json.h"

#include <array>

namespace PlannerStatus {
namespace {

struct Look {
    Status status;
    const char16_t *name;
    const char16_t *icon;
    QRgb chip;
    QRgb choice;
    QRgb accent;
    QRgb rowTint; // 0: the plain surface
};

// clang-format off
constexpr std::array<Look, 5> Table{{
    {New,       u"Новая",      u"fiber_new",       0xFF2563EB, 0xFF2563EB, 0xFF3B82F6, 0},
    {InWork,    u"В работе",   u"pending_actions", 0xFF2563EB, 0xFF7C3AED, 0xFF7C3AED, 0},
    {Done,      u"Выполнена",  u"check_circle",    0xFF15803D, 0xFF15803D, 0xFF22A447, 0xFFF0FDF4},
    {Cancelled, u"Отменена",   u"cancel",          0xFF64748B, 0xFF64748B, 0xFF94A3B8, 0xFFF8FAFC},
    {Overdue,   u"Просрочена", u"error",           0xFFDC2626, 0xFFDC2626, 0xFFEF2929, 0xFFFFF3F3},
}};
// clang-format on

const Look &look(Status status)
{
    // The row is found by position, so the table must stay in code order without gaps: Overdue,
    // code 5, is at index 4. at() throws for a value outside the table.
    return Table.at(static_cast<size_t>(status) - 1);
}

} // namespace

std::optional<Status> fromValue(const QVariant &code)
{
    const QString text = Json::displayText(code);
    // Exactly one character is required, so "12" and "05" are rejected; the range check below then
    // makes the cast to Status valid.
    if (text.size() != 1) return std::nullopt;
    const char16_t digit = text.at(0).unicode();
    if (digit < u'1' || digit > u'5') return std::nullopt;
    return static_cast<Status>(digit - u'0');
}

Status shown(const QVariant &code, bool overdue)
{
    const std::optional<Status> sent = fromValue(code);
    // Finished states are tested before the flag, so a late task sent as 3 stays Done, while one
    // sent as 2 becomes Overdue. An unreadable code matches neither state.
    if (sent == Done || sent == Cancelled) return *sent;
    if (overdue) return Overdue;
    return sent == InWork ? InWork : New;
}

QList<Status> all()
{
    return {New, InWork, Done, Cancelled, Overdue};
}

QString name(Status status)
{
    return QString::fromUtf16(look(status).name);
}

QString icon(Status status)
{
    return QString::fromUtf16(look(status).icon);
}

QColor chipColor(Status status)
{
    return QColor::fromRgba(look(status).chip);
}

QColor choiceColor(Status status)
{
    return QColor::fromRgba(look(status).choice);
}

QColor accent(Status status)
{
    return QColor::fromRgba(look(status).accent);
}

std::optional<QColor> rowTint(Status status)
{
    const QRgb tint = look(status).rowTint;
    // Zero can mark "no tint" because the real tints are opaque, and their alpha byte keeps them
    // from being zero.
    return tint == 0 ? std::nullopt : std::optional(QColor::fromRgba(tint));
}

} // namespace PlannerStatus

namespace {

PlannerStatus::Status byCode(int code)
{
    return PlannerStatus::fromValue(code).value_or(PlannerStatus::New);
}

} // namespace

QVariantList PlannerStatusLook::choices()
{
    QVariantList list;
    for (const PlannerStatus::Status status : PlannerStatus::all()) {
        QColor tint = PlannerStatus::choiceColor(status);
        // The tint is a copy with alpha 36 of 255, about 14%; the "color" entry below stays
        // opaque.
        tint.setAlpha(0x24);
        list.append(QVariantMap{{QStringLiteral("value"), QString::number(status)},
            {QStringLiteral("name"), PlannerStatus::name(status)},
            {QStringLiteral("icon"), PlannerStatus::icon(status)},
            {QStringLiteral("color"), PlannerStatus::choiceColor(status)},
            {QStringLiteral("tint"), tint}});
    }
    return list;
}

QString PlannerStatusLook::name(int code)
{
    return PlannerStatus::name(byCode(code));
}

QString PlannerStatusLook::icon(int code)
{
    return PlannerStatus::icon(byCode(code));
}

QColor PlannerStatusLook::chipColor(int code)
{
    return PlannerStatus::chipColor(byCode(code));
}

QColor PlannerStatusLook::accent(int code)
{
    return PlannerStatus::accent(byCode(code));
}

QVariant PlannerStatusLook::rowTint(int code)
{
    const std::optional<QColor> tint = PlannerStatus::rowTint(byCode(code));
    return tint ? QVariant(*tint) : QVariant();
}
