pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// The client of a vehicle or contract: a box that opens the picker.
Rectangle {
    required property EditorField field
    id: box
    objectName: "clientBox"
    implicitHeight: 48
    radius: Theme.fieldRadius
    color: Theme.surface
    border.color: box.field.error.length > 0 ? Theme.error
                  : clientTap.activeFocus ? Theme.brand : Theme.border
    readonly property string chosen: box.field.editor.selectedClientName
    Accessible.role: Accessible.Button
    Accessible.name: box.field.label + ": " + (chosen.length > 0 ? chosen : "не выбран")
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 10
        Label {
            Layout.fillWidth: true
            text: box.chosen.length > 0 ? box.chosen : "Найти клиента по имени или телефону"
            color: box.chosen.length > 0 ? Theme.textColor : Theme.muted
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Icon { name: "person_search" }
    }
    ItemDelegate {
        id: clientTap
        anchors.fill: parent
        background: null
        Accessible.ignored: true
        onClicked: box.field.editor.openPicker()
    }
}
