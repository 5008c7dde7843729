pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The common look of a form field: white, a 1-pixel outline, an icon at the start, a label
// that floats above the text once there is text or focus, and the validation message below.
ColumnLayout {
    id: field

    property string label
    property string iconName
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    property string errorText
    // A password: assistive technology gets the field's name, never its text. A text input
    // hands its real text out as its accessible value even while it shows dots, so the input
    // is hidden from assistive technology and the field's frame speaks for it. (Marking the
    // frame as a password edit would make Qt 6.4 drop its name.)
    property bool secret: false
    // An icon button at the end (the eye of password fields).
    property string trailingIcon
    property string trailingTooltip
    signal trailingClicked
    signal accepted

    spacing: 4

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 58
        Accessible.role: field.secret ? Accessible.EditableText : Accessible.NoRole
        Accessible.name: field.label
        Accessible.description: field.secret ? field.errorText : ""
        Accessible.focusable: field.secret
        Accessible.focused: field.secret && input.activeFocus
        radius: Theme.fieldRadius
        color: Theme.surface
        border.width: input.activeFocus ? 2 : 1
        border.color: field.errorText.length > 0 ? Theme.error
                    : input.activeFocus ? Theme.brand : Theme.border

        Icon {
            id: leading
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: field.iconName
            color: input.activeFocus ? Theme.brand : Theme.muted
        }

        Label {
            id: floating
            readonly property bool raised: input.activeFocus || input.text.length > 0
            x: leading.x + leading.width + 12
            y: raised ? 7 : (parent.height - height) / 2
            textFormat: Text.PlainText
            text: field.label
            font.pixelSize: raised ? 12 : 16
            color: field.errorText.length > 0 ? Theme.error
                 : input.activeFocus ? Theme.brand : Theme.muted
            Accessible.ignored: true
            Behavior on y { NumberAnimation { duration: 120 } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
        }

        TextInput {
            id: input
            objectName: field.objectName + "Input"
            anchors.left: floating.left
            anchors.right: trailing.visible ? trailing.left : parent.right
            anchors.rightMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 9
            font.pixelSize: 16
            font.family: Theme.fontFamily
            color: Theme.textColor
            selectByMouse: true
            clip: true
            passwordCharacter: "•"
            activeFocusOnTab: true
            Accessible.ignored: field.secret
            Accessible.role: Accessible.EditableText
            Accessible.name: field.label
            Accessible.description: field.errorText
            onAccepted: field.accepted()
        }

        MouseArea {
            anchors.fill: parent
            anchors.rightMargin: trailing.visible ? trailing.width + 8 : 0
            cursorShape: Qt.IBeamCursor
            onPressed: mouse => {
                input.forceActiveFocus();
                mouse.accepted = false;
            }
        }

        IconButton {
            id: trailing
            objectName: field.objectName + "Eye"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: field.trailingIcon.length > 0
            glyph: field.trailingIcon
            font.pixelSize: 22
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.text: field.trailingTooltip
            Accessible.name: field.trailingTooltip
            onClicked: field.trailingClicked()
        }
    }

    Label {
        objectName: field.objectName + "Error"
        Layout.leftMargin: 14
        visible: field.errorText.length > 0
        textFormat: Text.PlainText
        text: field.errorText
        color: Theme.error
        font.pixelSize: 12
    }
}
