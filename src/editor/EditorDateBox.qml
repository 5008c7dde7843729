pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// A date and time: a box that opens the pickers, with a clear button for optional fields.
Rectangle {
    id: control
    required property EditorField field
    objectName: "dateBox"
    implicitHeight: 48
    radius: Theme.fieldRadius
    color: Theme.surface
    border.color: control.field.error.length > 0 ? Theme.error
                  : dateTap.activeFocus ? Theme.brand : Theme.border
    ItemDelegate {
        id: dateTap
        anchors.fill: parent
        background: null
        Accessible.name: control.field.label + ": " + (control.field.dateText.length > 0 ? control.field.dateText
                                                                        : "не выбрано")
        onClicked: control.field.pickDateRequested(control.field.key, control.field.label)
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 6
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: control.field.dateText.length > 0 ? control.field.dateText : "Выберите дату и время"
            color: control.field.dateText.length > 0 ? Theme.textColor : Theme.muted
            elide: Text.ElideRight
        }
        IconButton {
            visible: !control.field.mandatory && control.field.value.length > 0
            glyph: "close"
            font.pixelSize: 20
            Accessible.name: "Очистить"
            ToolTip.visible: hovered
            ToolTip.text: "Очистить"
            onClicked: control.field.editor.setText(control.field.key, "")
        }
        Icon { name: "calendar_today" }
    }
}
