pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// The planner's importance: two segments.
RowLayout {
    id: control
    required property EditorField field
    spacing: 0
    Repeater {
        model: control.field.choices.length
        delegate: Button {
            required property int index
            readonly property var modelData: control.field.choices[index]
            Layout.fillWidth: true
            text: modelData.text
            checkable: true
            checked: modelData.selected
            highlighted: modelData.selected
            flat: !modelData.selected
            font.capitalization: Font.MixedCase
            Accessible.name: "Важность: " + text
            onClicked: control.field.editor.setText(control.field.key, modelData.value)
        }
    }
}
