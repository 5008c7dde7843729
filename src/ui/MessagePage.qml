import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page that explains why the program cannot go on, with an optional retry.
Rectangle {
    id: page

    property string title
    property string text
    property string actionText
    signal action

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 520)
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 48
            color: Theme.error
        }
        Label {
            objectName: "messageTitle"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: page.title
            font.pixelSize: 20
            font.bold: true
            color: Theme.textColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "messageText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: page.text
            color: Theme.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            visible: page.actionText.length > 0
            text: page.actionText
            font.capitalization: Font.MixedCase
            highlighted: true
            Accessible.name: text
            onClicked: page.action()
        }
    }
}
