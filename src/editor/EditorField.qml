pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// One field of the record editor, a row of the editor's field model: its caption, the one
// control its row names, and the message of the last Save under it.
ColumnLayout {
    id: field

    required property ResourceEditorState editor
    required property string key
    required property string label
    required property int kind
    required property bool mandatory
    required property string control
    required property string value
    required property bool toggled
    required property string dateText
    required property string error
    required property var choices
    required property int selectedIndex
    required property string group
    signal pickDateRequested(string key, string label)

    objectName: "field_" + key
    spacing: 6

    // Puts the keyboard in the field's text box, when it has one.
    function focusInput() {
        if (field.control === "text")
            input.forceActiveFocus();
    }

    // The contract's term above its end.
    Loader {
        active: field.editor.definition.kind === RecordKind.Contracts && field.key === "end"
        visible: active
        Layout.fillWidth: true
        Component.onCompleted: setSource("EditorTermChoice.qml", {field: field})
    }

    Label {
        textFormat: Text.PlainText
        text: field.label + (field.mandatory ? " *" : "")
        font.pixelSize: 13
        color: Theme.muted
    }

    // The one control the row names, made anew when that changes (an option list that has
    // loaded turns the text box it waited as into a choice).
    Loader {
        id: input
        readonly property url file: {
            switch (field.control) {
            case "client": return "EditorClientBox.qml";
            case "plannerStatus": return "EditorStatusChoice.qml";
            case "plannerPriority": return "EditorPriorityChoice.qml";
            case "dateTime": return "EditorDateBox.qml";
            case "toggle": return "EditorToggle.qml";
            case "select":
            case "menuSelect": return "EditorSelectBox.qml";
            case "multiline": return "EditorTextArea.qml";
            default: return "EditorTextBox.qml";
            }
        }
        Layout.fillWidth: field.control !== "toggle"
        onFileChanged: setSource(file, {field: field})
        Component.onCompleted: setSource(file, {field: field})
    }

    Label {
        objectName: "fieldError"
        visible: field.error.length > 0
        Layout.fillWidth: true
        textFormat: Text.PlainText
        text: field.error
        color: Theme.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
