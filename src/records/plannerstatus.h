#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

#include <optional>

// A planner task's status: the four codes the service keeps, and "overdue", which the service
// may send as 5 and which a task also shows when its due moment has passed while it is neither
// done nor cancelled. Each status's name, icon and colours stand in one table: the list's chip
// and row, the editor's choice chips, the filter and the clipboard all read it.
namespace PlannerStatus {
Q_NAMESPACE
QML_ELEMENT

enum Status {
    New = 1,
    InWork = 2,
    Done = 3,
    Cancelled = 4,
    Overdue = 5,
};
Q_ENUM_NS(Status)

// The status a code stands for: 1 to 5, written as the service writes it ("3", 3 or 3.0);
// none for anything else.
[[nodiscard]] std::optional<Status> fromValue(const QVariant &code);
// What a task shows: done and cancelled as sent; otherwise overdue when it is; in work when
// sent as 2; new for anything else.
[[nodiscard]] Status shown(const QVariant &code, bool overdue);
// All five, in the order of their codes.
[[nodiscard]] QList<Status> all();

[[nodiscard]] QString name(Status status);
// A Material Icons ligature name.
[[nodiscard]] QString icon(Status status);
// The list's chip: its icon and text in this colour, on a fill of it.
[[nodiscard]] QColor chipColor(Status status);
// The editor's choice chip: its icon in this colour.
[[nodiscard]] QColor choiceColor(Status status);
// The bar along the bottom of a planner row.
[[nodiscard]] QColor accent(Status status);
// A planner row's background; none for the plain surface.
[[nodiscard]] std::optional<QColor> rowTint(Status status);
} // namespace PlannerStatus

// The table as QML reads it, by code: PlannerStatusLook.chipColor(task.statusCode). A code
// outside 1 to 5 reads as a new task.
class PlannerStatusLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The editor's choices in code order, each {value: "1", name, icon, color, tint}.
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QVariantList choices();
    Q_INVOKABLE static QString name(int code);
    Q_INVOKABLE static QString icon(int code);
    Q_INVOKABLE static QColor chipColor(int code);
    Q_INVOKABLE static QColor accent(int code);
    // Null for the plain surface.
    Q_INVOKABLE static QVariant rowTint(int code);
};
