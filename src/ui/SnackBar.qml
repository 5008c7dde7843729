import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// One short message at the bottom of the window for four seconds (eight with a button); a new
// one replaces it.
Rectangle {
    id: bar

    signal actionTriggered()

    function show(message: string, action: string) {
        label.text = message;
        actionButton.text = action ?? "";
        bar.visible = true;
        hideTimer.interval = actionButton.text.length > 0 ? 8000 : 4000;
        hideTimer.restart();
    }

    objectName: "snackBar"
    visible: false
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(label.implicitWidth + 48 + (actionButton.visible ? actionButton.implicitWidth + 8 : 0),
                    parent.width - 32)
    height: Math.max(label.implicitHeight, actionButton.visible ? actionButton.implicitHeight : 0) + 28
    radius: 10
    color: Theme.inverseSurface
    z: 100
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Label {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        x: 24
        width: parent.width - 48 - (actionButton.visible ? actionButton.implicitWidth + 8 : 0)
        color: Theme.textOnBrand
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    Button {
        id: actionButton
        objectName: "snackBarAction"
        visible: text.length > 0
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 12
        flat: true
        Material.foreground: Theme.textOnBrand
        font.bold: true
        Accessible.name: text
        onClicked: {
            bar.visible = false;
            bar.actionTriggered();
        }
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.visible = false
    }
}
