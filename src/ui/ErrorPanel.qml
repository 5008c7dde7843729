import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// What a page shows in place of its content when loading failed.
Item {
    id: panel

    property string text: "Не удалось загрузить данные"
    // Offered when set: a button that tries again.
    property string retryText
    signal retry

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(panel.width - 32, 480)
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "cloud_off"
            size: 40
        }
        Label {
            objectName: "errorText"
            Layout.fillWidth: true
            text: panel.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.textColor
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            visible: panel.retryText.length > 0
            text: panel.retryText
            flat: true
            Accessible.name: text
            onClicked: panel.retry()
        }
    }
}
