import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Communications

// The GPT consultant is blocked until a secure gateway exists: a card with the request limit
// left in the profile.
Item {
    id: page

    required property GptPlaceholderState state

    InfoCard {
        objectName: "gptCard"
        anchors.centerIn: parent
        width: Math.min(600, page.width - 32)
        glyph: "auto_awesome"
        heading: "GPT-консультант"

        Label {
            objectName: "gptLimit"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Доступный лимит: " + page.state.limit
            textFormat: Text.PlainText
            font.weight: Font.Bold
            color: Theme.textColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 14
            text: "Старый модуль обращается к внешнему сервису по незащищённому HTTP. В приложении он временно заблокирован до подключения защищённого шлюза; лимит запросов не расходуется."
            color: Theme.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
