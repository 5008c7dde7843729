pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// A choice from one of the service's lists.
ChoiceBox {
    id: control
    required property EditorField field
    objectName: "selectBox"
    model: control.field.choices
    textRole: "text"
    valueRole: "value"
    currentIndex: control.field.selectedIndex
    // A new list puts the box on its first entry; the field's own choice is put back.
    onModelChanged: currentIndex = Qt.binding(() => control.field.selectedIndex)
    displayText: currentIndex < 0 ? "Не выбрано" : currentText
    Accessible.name: control.field.label
    onActivated: index => control.field.editor.setText(control.field.key, String(valueAt(index)))
}
