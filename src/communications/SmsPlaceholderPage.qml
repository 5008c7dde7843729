import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui

// The SMS module is switched off: a card that says so. Nothing on it reacts.
Item {
    id: page

    InfoCard {
        objectName: "smsCard"
        anchors.centerIn: parent
        width: Math.min(560, page.width - 32)
        glyph: "sms_failed"
        glyphColor: Theme.illustration
        heading: "SMS временно отключены"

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
