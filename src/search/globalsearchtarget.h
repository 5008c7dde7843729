#pragma once

#include "crmsection.h"

#include <QString>
#include <QVariantMap>

// One hit of the global search: the record's kind ("clients", "vehicles", "contracts",
// "planner", or any other text as the service sent it), its id and its two lines.
struct GlobalSearchTarget {
    QString type;
    qint64 id = 0;
    QString title;
    QString subtitle;

    // A hit from one element of the search answer: missing or null values read as empty text
    // (the id as 0), the two lines trimmed, the id taken from the text of "id".
    [[nodiscard]] static GlobalSearchTarget fromJson(const QVariantMap &record);

    // The section that shows this kind of record; the overview for an unknown kind.
    [[nodiscard]] CrmSection::Section section() const { return CrmSection::forTargetType(type); }
    // "Клиент", "Авто", "Договор", "Задача"; empty for an unknown kind.
    [[nodiscard]] QString kindLabel() const;
    // The kind's picture, a ligature of the icon font; a magnifier for an unknown kind.
    [[nodiscard]] QString glyph() const;
    // The heading over a run of hits of this kind.
    [[nodiscard]] QString groupTitle() const;
    // The title as shown: "Без названия" when there is none.
    [[nodiscard]] QString displayTitle() const;
};
