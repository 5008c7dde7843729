pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Editor

// A contract's term, above its end: choosing one rewrites the end from the beginning.
ColumnLayout {
    id: control
    required property EditorField field
    spacing: 4
    Label {
        text: "Срок страхования"
        font.pixelSize: 13
        color: Theme.muted
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: control.field.editor.contractTerms.length
            delegate: Button {
                required property int index
                readonly property var modelData: control.field.editor.contractTerms[index]
                objectName: "term_" + modelData.months
                Layout.fillWidth: true
                text: modelData.text
                checkable: true
                checked: modelData.selected
                highlighted: checked
                flat: !checked
                font.capitalization: Font.MixedCase
                Accessible.name: "Срок страхования: " + text
                onClicked: control.field.editor.applyContractDuration(modelData.months)
            }
        }
    }
}
