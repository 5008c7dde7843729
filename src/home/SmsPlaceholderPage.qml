import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui

// The SMS module is switched off: a card that says so. Nothing on it reacts.
Item {
    id: page

    Rectangle {
        objectName: "smsCard"
        anchors.centerIn: parent
        width: Math.min(560, page.width - 32)
        height: content.implicitHeight + 56
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.border

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 28
            spacing: 0

            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "sms_failed"
                size: 64
                color: Theme.illustration
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 18
                text: "SMS временно отключены"
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.textColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: "Модемная доска отключена. Приложение не отправляет SMS, не меняет их статусы и не обращается к очередям модемов."
                color: Theme.muted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
