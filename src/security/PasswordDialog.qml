pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TezoCrm.Security
import TezoCrm.Ui

// The application's own request for the account password, headed by the reason of the device
// verification. Shown while the prompt is active. The field sends keystrokes to the prompt and
// shows one dot per character: the password itself never reaches the view. The system's texts
// from the check appear below it as plain text.
Dialog {
    id: dialog

    required property PasswordDialogPrompt prompt

    objectName: "passwordDialog"
    parent: Overlay.overlay
    modal: true
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    title: prompt.reason
    closePolicy: prompt.checking ? Popup.NoAutoClose : Popup.CloseOnEscape

    function handleKey(event: KeyEvent) {
        if (!prompt.asking)
            return;
        const control = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) !== 0;
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            prompt.submit();
        } else if (event.key === Qt.Key_Backspace) {
            if (event.modifiers & Qt.ControlModifier)
                prompt.clearInput();
            else
                prompt.eraseLast();
        } else if (event.matches(StandardKey.Paste)) {
            prompt.pasteInput();
        } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Tab
                   || event.key === Qt.Key_Backtab || control || event.text.length === 0) {
            // Closing, moving focus and shortcuts belong to the dialog.
            return;
        } else {
            prompt.typeText(event.text);
        }
        event.accepted = true;
    }

    // Made when the prompt becomes active: it opens at once.
    Component.onCompleted: if (prompt.active) open()
    onRejected: prompt.cancel()
    onOpened: {
        if (prompt.asking)
            passwordField.forceActiveFocus();
    }

    Connections {
        target: dialog.prompt
        function onStateChanged() {
            if (dialog.prompt.active && !dialog.visible)
                dialog.open();
            else if (!dialog.prompt.active && dialog.visible)
                dialog.close();
            if (dialog.prompt.asking)
                passwordField.forceActiveFocus();
        }
    }

    header: Label {
        objectName: "passwordReason"
        padding: 24
        bottomPadding: 0
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 20
        font.bold: true
        color: Theme.textColor
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Rectangle {
            id: passwordField
            objectName: "passwordField"

            // What the field shows, and all that accessibility can read from it.
            readonly property string text: "•".repeat(dialog.prompt.inputLength)
            readonly property string label: "Пароль учётной записи"

            Layout.fillWidth: true
            implicitHeight: 52
            visible: dialog.prompt.messages.length === 0 || dialog.prompt.asking
            enabled: dialog.prompt.asking
            opacity: enabled ? 1 : 0.6
            radius: Theme.fieldRadius
            color: Theme.surface
            border.width: activeFocus ? 2 : 1
            border.color: activeFocus ? Theme.brand : Theme.border
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            // Qt keeps the name of a password field to itself; the description carries the label.
            Accessible.name: label
            Accessible.description: label
            Accessible.passwordEdit: true
            Accessible.focusable: true
            Accessible.focused: activeFocus
            Keys.onPressed: event => dialog.handleKey(event)

            Icon {
                id: lockIcon
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "lock"
                color: passwordField.activeFocus ? Theme.brand : Theme.muted
            }
            Label {
                anchors.left: lockIcon.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: dialog.prompt.inputLength === 0
                textFormat: Text.PlainText
                text: passwordField.label
                color: Theme.muted
                font.pixelSize: 16
                Accessible.ignored: true
            }
            Text {
                id: dots
                anchors.left: lockIcon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: passwordField.text
                elide: Text.ElideLeft
                font.pixelSize: 16
                color: Theme.textColor
                Accessible.ignored: true
            }
            Rectangle {
                x: dots.x + Math.min(dots.contentWidth, dots.width) + 1
                anchors.verticalCenter: parent.verticalCenter
                width: 2
                height: 22
                color: Theme.brand
                visible: passwordField.activeFocus
                SequentialAnimation on opacity {
                    running: passwordField.activeFocus
                    loops: Animation.Infinite
                    NumberAnimation { to: 0; duration: 500 }
                    NumberAnimation { to: 1; duration: 500 }
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                onPressed: passwordField.forceActiveFocus()
            }
        }
        RowLayout {
            objectName: "passwordChecking"
            Layout.fillWidth: true
            visible: dialog.prompt.checking
            spacing: 8
            BusyIndicator {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                padding: 0
                running: dialog.prompt.checking
            }
            Label {
                Layout.fillWidth: true
                text: "Проверка…"
                color: Theme.muted
            }
        }
        Repeater {
            model: dialog.prompt.messages
            delegate: Label {
                required property string modelData
                objectName: "passwordMessage"
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textColor
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "passwordCancel"
            flat: true
            visible: !dialog.prompt.checking
            text: dialog.prompt.asking ? "Отмена" : "Закрыть"
            Accessible.name: text
            onClicked: dialog.reject()
        }
        Button {
            objectName: "passwordOk"
            flat: true
            visible: dialog.prompt.asking || dialog.prompt.checking
            enabled: dialog.prompt.asking
            text: "OK"
            Accessible.name: text
            onClicked: dialog.prompt.submit()
        }
    }
}
