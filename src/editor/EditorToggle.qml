pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// A yes-or-no field.
Switch {
    id: control
    required property EditorField field
    checked: control.field.toggled
    text: checked ? "Да" : "Нет"
    Accessible.name: control.field.label
    onToggled: control.field.editor.setToggle(control.field.key, checked)
}
