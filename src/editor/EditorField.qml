pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// One field of the record editor: its caption, the control its kind and key call for, and the
// message of the last Save under it. Every control shows; the field's kind decides which one is
// visible.
ColumnLayout {
    id: field

    required property ResourceEditorState editor
    required property var fieldInfo // {key, label, kind, required}
    signal pickDateRequested(string key, string label)

    readonly property string key: fieldInfo.key
    readonly property string label: fieldInfo.label
    readonly property int revision: editor.revision
    readonly property string control: revision >= 0 ? editor.control(key) : ""
    readonly property string value: revision >= 0 ? editor.text(key) : ""
    readonly property string errorText: revision >= 0 ? editor.error(key) : ""
    readonly property bool contracts: editor.definition.kind === RecordKind.Contracts
    readonly property var terms: editor.contractTerms
    // The status chips, by code from 1.
    readonly property var statuses: PlannerStatusLook.choices
    readonly property var priorities: editor.priorityChoices

    objectName: "field_" + key
    spacing: 6

    // Puts the keyboard in the field's text box, when it has one.
    function focusInput() {
        if (textBox.visible)
            textBox.forceActiveFocus();
    }

    RegularExpressionValidator {
        id: phoneValidator
        regularExpression: CrmFormat.phoneInput
    }

    // The contract's term above its end.
    ColumnLayout {
        visible: field.contracts && field.key === "end"
        Layout.fillWidth: true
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
                model: field.terms.length
                delegate: Button {
                    required property int index
                    readonly property var modelData: field.terms[index]
                    objectName: "term_" + modelData.months
                    Layout.fillWidth: true
                    text: modelData.text
                    checkable: true
                    checked: field.editor.contractMonths === modelData.months
                    highlighted: checked
                    flat: !checked
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Срок страхования: " + text
                    onClicked: field.editor.applyContractDuration(modelData.months)
                }
            }
        }
    }

    Label {
        textFormat: Text.PlainText
        text: field.label + (field.fieldInfo.required ? " *" : "")
        font.pixelSize: 13
        color: Theme.muted
    }

    // The client: a box that opens the picker.
    Rectangle {
        objectName: "clientBox"
        visible: field.control === "client"
        Layout.fillWidth: true
        implicitHeight: 48
        radius: Theme.fieldRadius
        color: Theme.surface
        border.color: field.errorText.length > 0 ? Theme.error
                      : clientTap.activeFocus ? Theme.brand : Theme.border
        Accessible.role: Accessible.Button
        Accessible.name: field.label + ": " + (field.editor.selectedClientName.length > 0
                                               ? field.editor.selectedClientName : "не выбран")
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 10
            Label {
                Layout.fillWidth: true
                text: field.editor.selectedClientName.length > 0 ? field.editor.selectedClientName
                      : "Найти клиента по имени или телефону"
                color: field.editor.selectedClientName.length > 0 ? Theme.textColor : Theme.muted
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
            onClicked: field.editor.openPicker()
        }
    }

    // The planner's status: one chip each.
    Flow {
        visible: field.control === "plannerStatus"
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: field.statuses.length
            delegate: Button {
                id: chip
                required property int index
                readonly property var modelData: field.statuses[index]
                objectName: "statusChoice"
                readonly property string code: modelData.value
                readonly property string name: modelData.name
                readonly property bool selected: field.value === code
                checkable: true
                checked: selected
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Статус: " + name
                contentItem: Row {
                    spacing: 6
                    Icon { name: chip.modelData.icon; color: chip.modelData.color; size: 18 }
                    Label {
                        textFormat: Text.PlainText
                        text: chip.name
                        color: Theme.textColor
                        font.bold: chip.selected
                    }
                }
                background: Rectangle {
                    implicitHeight: 34
                    radius: 17
                    color: chip.selected ? chip.modelData.tint : Theme.surface
                    border.color: chip.selected ? chip.modelData.color : Theme.border
                }
                onClicked: field.editor.setText(field.key, code)
            }
        }
    }

    // The planner's importance: two segments.
    RowLayout {
        visible: field.control === "plannerPriority"
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: field.priorities.length
            delegate: Button {
                required property int index
                readonly property var modelData: field.priorities[index]
                readonly property bool selected: (field.value === "1") === (modelData.value === "1")
                Layout.fillWidth: true
                text: modelData.text
                checkable: true
                checked: selected
                highlighted: selected
                flat: !selected
                font.capitalization: Font.MixedCase
                Accessible.name: "Важность: " + text
                onClicked: field.editor.setText(field.key, modelData.value)
            }
        }
    }

    // A date and time: a box that opens the pickers, with a clear button for optional fields.
    Rectangle {
        id: dateBox
        objectName: "dateBox"
        visible: field.control === "dateTime"
        Layout.fillWidth: true
        implicitHeight: 48
        radius: Theme.fieldRadius
        color: Theme.surface
        border.color: field.errorText.length > 0 ? Theme.error
                      : dateTap.activeFocus ? Theme.brand : Theme.border
        readonly property string shown: field.revision >= 0 ? field.editor.dateText(field.key)
                                                            : ""
        ItemDelegate {
            id: dateTap
            anchors.fill: parent
            background: null
            Accessible.name: field.label + ": " + (dateBox.shown.length > 0 ? dateBox.shown
                                                                            : "не выбрано")
            onClicked: field.pickDateRequested(field.key, field.label)
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 6
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: dateBox.shown.length > 0 ? dateBox.shown : "Выберите дату и время"
                color: dateBox.shown.length > 0 ? Theme.textColor : Theme.muted
                elide: Text.ElideRight
            }
            IconButton {
                visible: !field.fieldInfo.required && field.value.length > 0
                glyph: "close"
                font.pixelSize: 20
                Accessible.name: "Очистить"
                ToolTip.visible: hovered
                ToolTip.text: "Очистить"
                onClicked: field.editor.setText(field.key, "")
            }
            Icon { name: "calendar_today" }
        }
    }

    Switch {
        visible: field.control === "toggle"
        checked: field.revision >= 0 ? field.editor.toggle(field.key) : false
        text: checked ? "Да" : "Нет"
        Accessible.name: field.label
        onToggled: field.editor.setToggle(field.key, checked)
    }

    ChoiceBox {
        objectName: "selectBox"
        visible: field.control === "select" || field.control === "menuSelect"
        Layout.fillWidth: true
        model: field.revision >= 0 ? field.editor.options(field.key) : []
        textRole: "text"
        valueRole: "value"
        currentIndex: field.revision >= 0 ? field.editor.selectedOption(field.key)
                                            : -1
        displayText: currentIndex < 0 ? "Не выбрано" : currentText
        Accessible.name: field.label
        onActivated: index => field.editor.setText(field.key, String(valueAt(index)))
    }

    TextField {
        id: textBox
        objectName: "textBox"
        visible: field.control === "text"
        Layout.fillWidth: true
        text: field.value
        selectByMouse: true
        Accessible.name: field.label
        inputMethodHints: field.key === "phone" ? Qt.ImhDialableCharactersOnly
                          : field.fieldInfo.kind === FieldKind.Number ? Qt.ImhFormattedNumbersOnly
                          : Qt.ImhNone
        // Phones take digits, "+", spaces, brackets and hyphens, 24 at most.
        validator: field.key === "phone" ? phoneValidator : null
        onTextEdited: field.editor.setText(field.key, text)
    }

    ScrollView {
        visible: field.control === "multiline"
        Layout.fillWidth: true
        Layout.preferredHeight: 88
        contentWidth: availableWidth
        TextArea {
            text: field.value
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            Accessible.name: field.label
            onTextChanged: if (text !== field.value) field.editor.setText(field.key, text)
        }
    }

    Label {
        objectName: "fieldError"
        visible: field.errorText.length > 0
        Layout.fillWidth: true
        textFormat: Text.PlainText
        text: field.errorText
        color: Theme.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
