import QtQuick
import QtQuick.Controls

// A page's search box: a search icon in front and the "Найти" arrow at its end. Enter and the
// arrow both ask for the search with submitted().
TextField {
    id: field

    // For tests and the accessibility tree.
    property alias submitObjectName: submitButton.objectName
    signal submitted(string text)

    leftPadding: 40
    rightPadding: 44
    selectByMouse: true
    onAccepted: field.submitted(text)

    background: Rectangle {
        implicitHeight: 48
        radius: Theme.fieldRadius
        color: Theme.surface
        border.color: field.activeFocus ? Theme.brand : Theme.border
        border.width: 1
    }
    Icon {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
    }
    IconButton {
        id: submitButton
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        glyph: "arrow_forward"
        font.pixelSize: 20
        Accessible.name: "Найти"
        ToolTip.visible: hovered
        ToolTip.text: "Найти (Enter)"
        onClicked: field.submitted(field.text)
    }
}
