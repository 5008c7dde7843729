import QtQuick

// The surface of a bar across a window or a dialog's top, with a hairline along its bottom.
Rectangle {
    color: Theme.surface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }
}
