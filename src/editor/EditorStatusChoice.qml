pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// The planner's status: one chip each.
Flow {
    id: control
    required property EditorField field
    spacing: 6
    Repeater {
        // By index: a choice made keeps the chips (and the keyboard's place among them).
        model: control.field.choices.length
        delegate: Button {
            id: chip
            required property int index
            readonly property var modelData: control.field.choices[index]
            readonly property string name: modelData.name
            objectName: "statusChoice"
            checkable: true
            checked: modelData.selected
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: "Статус: " + name
            contentItem: Row {
                spacing: 6
                Icon { name: chip.modelData.icon; color: chip.modelData.color; size: 18 }
                Label {
                    textFormat: Text.PlainText
                    text: chip.modelData.name
                    color: Theme.textColor
                    font.bold: chip.modelData.selected
                }
            }
            background: Rectangle {
                implicitHeight: 34
                radius: 17
                color: chip.modelData.selected ? chip.modelData.tint : Theme.surface
                border.color: chip.modelData.selected ? chip.modelData.color : Theme.border
            }
            onClicked: control.field.editor.setText(control.field.key, modelData.value)
        }
    }
}
