import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui

// A section whose page is still being built.
Rectangle {
    id: page

    required property string title

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 460)
        spacing: 10

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "construction"
            size: 44
        }
        Label {
            objectName: "notReadyTitle"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: page.title
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 20
            font.bold: true
            color: Theme.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            text: "Раздел ещё не готов: он появится в одном из следующих обновлений."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.muted
        }
    }
}
