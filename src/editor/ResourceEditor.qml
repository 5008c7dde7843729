pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// The dialog that creates or changes a record of any kind: one control per field in the kind's
// order (a contract's in two sections, side by side from 800 px), Save with Ctrl+Enter or
// Ctrl+S, Esc to cancel (asking first when something was entered).
Dialog {
    id: dialog

    required property ResourceEditorState editor
    signal cancelled()
    // The agent wants the existing client that the new one looks like.
    signal openClientRequested(var client)
    // The duplicate banner's button: open the existing client, or take it where one is chosen.
    property string openClientText: "Открыть"

    readonly property bool contracts: editor.definition.kind === RecordKind.Contracts
    readonly property bool sideBySide: contracts && formArea.width >= 800

    title: editor.title
    modal: true
    anchors.centerIn: parent
    width: Math.min((contracts ? 1080 : 560) + 48, (parent ? parent.width : 1128) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 32)
    closePolicy: Popup.NoAutoClose
    // The fields in the order they were made, for the keyboard's first stop.
    property var fieldItems: []
    // The first text box takes the keyboard; a list that is still loading shows as a text box
    // for a moment, and is passed over.
    onOpened: {
        for (const item of fieldItems) {
            if (item.visible && item.control === "text" && item.kind !== FieldKind.Select) {
                item.focusInput();
                break;
            }
        }
    }

    // While a save is on its way the editor stays: it closes itself when the save is done.
    function cancel() {
        if (editor.saving)
            return;
        if (editor.modified)
            discardDialog.open();
        else
            dialog.cancelled();
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter", "Ctrl+S"]
        enabled: dialog.visible && !datePicker.visible && !pickerDialog.visible
        onActivated: dialog.editor.requestSave()
    }
    Shortcut {
        sequence: "Esc"
        enabled: dialog.visible && !discardDialog.visible && !datePicker.visible
                 && !pickerDialog.visible
        onActivated: dialog.cancel()
    }

    ScrollView {
        id: formArea
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        // What is being sent cannot change under the save.
        enabled: !dialog.editor.saving

        GridLayout {
            width: formArea.availableWidth
            columns: dialog.sideBySide ? 2 : 1
            columnSpacing: 16
            rowSpacing: 16

            Repeater {
                model: dialog.contracts ? ["Договор и страхователь", "Срок, оплата и комментарий"]
                                        : [""]
                delegate: Rectangle {
                    id: section
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 1
                    implicitHeight: sectionColumn.implicitHeight + (framed ? 32 : 0)
                    readonly property bool framed: modelData.length > 0
                    radius: Theme.cardRadius
                    color: "transparent"
                    border.color: framed ? Theme.border : "transparent"

                    ColumnLayout {
                        id: sectionColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: section.framed ? 16 : 0
                        spacing: 14
                        Label {
                            visible: section.framed
                            textFormat: Text.PlainText
                            text: section.modelData
                            font.bold: true
                            font.pixelSize: 16
                        }
                        Repeater {
                            model: dialog.editor.fields
                            delegate: EditorField {
                                id: fieldItem
                                Layout.fillWidth: true
                                visible: !section.framed || group === section.modelData
                                editor: dialog.editor
                                Component.onCompleted: dialog.fieldItems.push(fieldItem)
                                onPickDateRequested: (key, label) =>
                                    datePicker.pick(key, label, dialog.editor.pickStart(key))
                            }
                        }
                    }
                }
            }
        }
    }

    footer: ColumnLayout {
        spacing: 0

    // A new client like one already in the service: open that one, or save anyway.
    CautionBanner {
        objectName: "duplicateBanner"
        visible: dialog.editor.duplicateText.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: dialog.editor.duplicateText
        Button {
            text: dialog.openClientText
            flat: true
            Accessible.name: dialog.openClientText + " найденного клиента"
            onClicked: dialog.openClientRequested(dialog.editor.duplicate)
        }
        Button {
            objectName: "saveAnyway"
            text: "Сохранить всё равно"
            flat: true
            enabled: !dialog.editor.saving
            Accessible.name: text
            onClicked: dialog.editor.requestSaveAnyway()
        }
    }

    // The service could not be reached: the change can wait on the device.
    CautionBanner {
        objectName: "keepBanner"
        visible: dialog.editor.canKeep
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.topMargin: 8
        text: "Нет соединения с TEZO CRM. Изменение можно сохранить на устройстве и отправить при подключении."
        Button {
            objectName: "keepOnDevice"
            text: "Сохранить на устройстве"
            flat: true
            enabled: !dialog.editor.saving
            Accessible.name: text
            onClicked: dialog.editor.requestKeep()
        }
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "editorCancel"
            text: "Отмена"
            flat: true
            enabled: !dialog.editor.saving
            Accessible.name: "Отмена (Esc)"
            onClicked: dialog.cancel()
        }
        Button {
            objectName: "editorSave"
            text: dialog.editor.saving ? "Сохранение…" : "Сохранить"
            highlighted: true
            enabled: !dialog.editor.saving
            Accessible.name: "Сохранить (Ctrl+Enter)"
            ToolTip.visible: hovered
            ToolTip.text: "Ctrl+Enter или Ctrl+S"
            onClicked: dialog.editor.requestSave()
        }
        Item { implicitWidth: 16 }
    }
    }

    DateTimePicker {
        id: datePicker
        objectName: "dateTimePicker"
        parent: Overlay.overlay
        onPicked: (key, day, hour, minute) => dialog.editor.setDateTime(key, day, hour, minute)
    }

    ClientPickerDialog {
        id: pickerDialog
        parent: Overlay.overlay
        picker: dialog.editor.picker
        visible: dialog.editor.picker !== null
        onChosen: client => {
            dialog.editor.chooseClient(client);
            dialog.editor.closePicker();
        }
        onRejected: dialog.editor.closePicker()
    }

    ConfirmDialog {
        id: discardDialog
        parent: Overlay.overlay
        title: "Отменить изменения?"
        message: "Введённые данные не будут сохранены."
        confirmText: "Не сохранять"
        cancelText: "Продолжить"
        onAccepted: dialog.cancelled()
    }
}
