import QtQuick
import QtQuick.Controls

// A question before something that cannot be undone: the message, a highlighted button that
// confirms (accept()) and a flat one that backs out (reject()). Centred over its parent and at
// most preferredWidth wide, 16 pixels clear of the parent's edges.
Dialog {
    id: dialog

    property string message
    property string confirmText: "Удалить"
    property string cancelText: "Отмена"
    property int preferredWidth: 420
    // For tests and the accessibility tree.
    property alias confirmObjectName: confirmButton.objectName

    anchors.centerIn: parent
    modal: true
    width: Math.min(preferredWidth, (parent ? parent.width : preferredWidth) - 32)

    Label {
        width: parent.width
        textFormat: Text.PlainText
        text: dialog.message
        wrapMode: Text.Wrap
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        spacing: 8
        Button {
            id: confirmButton
            text: dialog.confirmText
            highlighted: true
            Accessible.name: text
            onClicked: dialog.accept()
        }
        Button {
            text: dialog.cancelText
            flat: true
            Accessible.name: text
            onClicked: dialog.reject()
        }
    }
}
