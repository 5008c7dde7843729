#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The sections of the home screen, in the order of the navigation.
namespace CrmSection {
Q_NAMESPACE
QML_ELEMENT

enum Section {
    Dashboard,
    Clients,
    Vehicles,
    Contracts,
    Planner,
    Communications,
    Gpt,
    Partner,
    Statistics,
    Sms,
    Settings,
};
Q_ENUM_NS(Section)

// The navigation label, also the top bar's title.
[[nodiscard]] QString label(Section section);
// The navigation icon as a code point of the Material Icons font.
[[nodiscard]] char32_t icon(Section section);
// The same picture by its ligature name in the icon font the program bundles, which lacks the
// newer outline code points.
[[nodiscard]] QString glyph(Section section);
// The sections with a navigation entry: all but vehicles, GPT and SMS.
[[nodiscard]] QList<Section> visibleSections();
// The record kind ("clients", "vehicles", "contracts", "planner") a section lists; empty for
// the other sections.
[[nodiscard]] QString resourcePath(Section section);
// The section of a search hit's type; the dashboard for any other type.
[[nodiscard]] Section forTargetType(const QString &type);

} // namespace CrmSection
