#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The editor control a record field gets. The enumeration lives in a namespace of its own so
// QML reads it as FieldKind.Text, FieldKind.Select and so on.
namespace FieldKinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(FieldKind)

enum class FieldKind {
    Text, // one-line text input
    Multiline, // text input of several lines
    Number, // text input for a number, "," read as "."
    Select, // choice from the option list named by the field's dictionary
    DateTime, // date and time picker
    Toggle, // on/off switch, sent as a boolean
};
Q_ENUM_NS(FieldKind)

} // namespace FieldKinds

using FieldKind = FieldKinds::FieldKind;
