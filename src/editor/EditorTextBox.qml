pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// A line of text; a phone takes only what a phone number holds.
TextField {
    id: control
    required property EditorField field
    objectName: "textBox"
    focus: true
    text: control.field.value
    selectByMouse: true
    Accessible.name: control.field.label
    inputMethodHints: control.field.key === "phone" ? Qt.ImhDialableCharactersOnly
                      : control.field.kind === FieldKind.Number ? Qt.ImhFormattedNumbersOnly
                      : Qt.ImhNone
    // Phones take digits, "+", spaces, brackets and hyphens, 24 at most.
    validator: control.field.key === "phone" ? phoneValidator : null
    onTextEdited: control.field.editor.setText(control.field.key, text)
    RegularExpressionValidator {
        id: phoneValidator
        regularExpression: CrmFormat.phoneInput
    }
}
