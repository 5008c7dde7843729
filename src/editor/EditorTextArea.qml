pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// A comment: several lines.
ScrollView {
    id: control
    required property EditorField field
    implicitHeight: 88
    contentWidth: availableWidth
    TextArea {
        text: control.field.value
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        Accessible.name: control.field.label
        onTextChanged: if (text !== control.field.value) control.field.editor.setText(control.field.key, text)
    }
}
