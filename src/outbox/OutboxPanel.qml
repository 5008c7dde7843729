pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Outbox

// The changes kept on the device, in the order made: kind, title, when and state of each, the
// service's message or, for a conflict, both values of each field with the agent's choice;
// "Отправить сейчас" for all, "Изменить" and "Отменить изменение" (asked first) for one.
Dialog {
    id: panel

    required property Outbox outbox
    // "Изменить" of a change, by its id.
    signal editRequested(string id)

    objectName: "outboxPanel"
    title: "Изменения на устройстве"
    modal: true
    anchors.centerIn: parent
    width: Math.min(640, (parent ? parent.width : 640) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 700) - 32)
    padding: 16

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Label {
            objectName: "outboxProblem"
            visible: text.length > 0
            Layout.fillWidth: true
            text: panel.outbox.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Label {
            objectName: "outboxEmpty"
            visible: panel.outbox.count === 0
            Layout.fillWidth: true
            text: "Все изменения отправлены"
            textFormat: Text.PlainText
            color: Theme.muted
        }

        ListView {
            id: list
            objectName: "outboxList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            clip: true
            spacing: 8
            model: panel.outbox.rows
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                readonly property bool conflict: modelData.state === 1
                readonly property bool attention: modelData.state === 2

                width: ListView.view.width
                height: rowContent.implicitHeight + 24
                radius: Theme.rowRadius
                color: Theme.surface
                border.color: conflict || attention ? Theme.caution : Theme.border
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.kind + ": " + modelData.title + ", " + modelData.when
                                 + ", " + modelData.stateText

                ColumnLayout {
                    id: rowContent
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.kind + " · " + row.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.bold: true
                            color: Theme.textColor
                        }
                        Chip {
                            objectName: "outboxState"
                            text: row.modelData.stateText
                            glyph: row.conflict || row.attention ? "error_outline" : "schedule"
                            tone: row.conflict || row.attention ? Theme.cautionText : Theme.brand
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.when
                            textFormat: Text.PlainText
                            color: Theme.muted
                            font.pixelSize: 12
                        }
                        Button {
                            objectName: "editKept"
                            text: "Изменить"
                            flat: true
                            visible: !row.conflict
                            Accessible.name: "Изменить: " + row.modelData.title
                            onClicked: {
                                panel.close();
                                panel.editRequested(row.modelData.id);
                            }
                        }
                        Button {
                            objectName: "cancelKept"
                            text: "Отменить изменение"
                            flat: true
                            Accessible.name: "Отменить изменение: " + row.modelData.title
                            onClicked: {
                                cancelDialog.changeId = row.modelData.id;
                                cancelDialog.changeTitle = row.modelData.title;
                                cancelDialog.open();
                            }
                        }
                    }
                    Label {
                        visible: text.length > 0
                        Layout.fillWidth: true
                        text: row.modelData.message
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.cautionText
                    }
                    Repeater {
                        model: row.modelData.conflicts
                        delegate: ColumnLayout {
                            id: field
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: field.modelData.label
                                textFormat: Text.PlainText
                                font.bold: true
                                color: Theme.textColor
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "У вас: " + field.modelData.mine
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.textColor
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "В TEZO CRM: " + field.modelData.theirs
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.textColor
                            }
                            RowLayout {
                                spacing: 4
                                Button {
                                    objectName: "keepMine"
                                    text: "Оставить моё"
                                    highlighted: true
                                    Accessible.name: "Оставить моё значение поля «"
                                                     + field.modelData.label + "»"
                                    onClicked: panel.outbox.resolveField(row.modelData.id,
                                                                         field.modelData.key, true)
                                }
                                Button {
                                    objectName: "takeTheirs"
                                    text: "Взять из TEZO CRM"
                                    flat: true
                                    Accessible.name: "Взять значение поля «" + field.modelData.label
                                                     + "» из TEZO CRM"
                                    onClicked: panel.outbox.resolveField(row.modelData.id,
                                                                         field.modelData.key, false)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            text: "Закрыть"
            flat: true
            Accessible.name: text
            onClicked: panel.close()
        }
        Button {
            objectName: "sendNow"
            text: panel.outbox.sending ? "Отправка…" : "Отправить сейчас"
            highlighted: true
            enabled: panel.outbox.count > 0 && !panel.outbox.sending
            Accessible.name: "Отправить сейчас"
            onClicked: panel.outbox.sendNow()
        }
        Item { implicitWidth: 8 }
    }

    ConfirmDialog {
        id: cancelDialog
        property string changeId
        property string changeTitle
        objectName: "cancelKeptDialog"
        parent: Overlay.overlay
        title: "Отменить изменение?"
        message: "Изменение «" + changeTitle + "» не будет отправлено в TEZO CRM и удалится с устройства."
        confirmText: "Отменить изменение"
        cancelText: "Оставить"
        confirmObjectName: "confirmCancelKept"
        onAccepted: panel.outbox.cancelChange(changeId)
    }
}
