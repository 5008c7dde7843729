import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Communications

// The partner programme: the user's personal link, selectable and copied with one button, and
// where the statistics and promotional material are.
Item {
    id: page

    required property PartnerState state

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        InfoCard {
            id: card
            objectName: "partnerCard"
            anchors.centerIn: parent
            width: Math.min(680, page.width - 32)
            glyph: "handshake"
            heading: "Зарабатывайте 10% с каждой оплаты"

            Label {
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: "Передайте персональную ссылку. За каждого привлечённого пользователя действует существующая партнёрская программа TEZO CRM."
                color: Theme.muted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "partnerLink"
                Layout.fillWidth: true
                Layout.topMargin: 20
                text: page.state.link
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                horizontalAlignment: TextEdit.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.brand
                selectionColor: Theme.brandTint
                selectedTextColor: Theme.brand
                Accessible.role: Accessible.StaticText
                Accessible.name: "Персональная ссылка: " + text
            }
            Button {
                id: copyButton
                objectName: "copyLinkButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                enabled: page.state.canCopy
                highlighted: true
                font.capitalization: Font.MixedCase
                text: "Скопировать ссылку"
                Accessible.name: text
                onClicked: page.state.copyLink()
                contentItem: Row {
                    spacing: 8
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "content_copy"
                        size: 18
                        color: copyButton.enabled ? Theme.textOnBrand : Theme.muted
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Скопировать ссылку"
                        color: copyButton.enabled ? Theme.textOnBrand : Theme.muted
                        font.weight: Font.Bold
                    }
                }
            }
            Label {
                objectName: "partnerSite"
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: "Статистика и рекламные материалы: " + page.state.partnerSite
                textFormat: Text.PlainText
                color: Theme.muted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
