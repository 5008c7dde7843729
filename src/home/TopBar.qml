pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Home

// The top bar: the menu button (narrow), the mark, the section's title, search, the count of
// changes kept on the device, the user's name and sign-out.
BarSurface {
    id: bar

    required property HomeScreenState home
    // Wide, the rail shows the sections; narrow, the menu button opens the drawer.
    property bool wide: true
    signal menuRequested()
    signal searchRequested()
    signal outboxRequested()
    signal signOutRequested()

    height: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.wide ? 24 : 4
        anchors.rightMargin: 8
        spacing: 0

        IconButton {
            objectName: "menuButton"
            visible: !bar.wide
            glyph: "menu"
            font.pixelSize: 24
            Accessible.name: "Меню разделов"
            ToolTip.visible: hovered
            ToolTip.text: "Меню разделов"
            onClicked: bar.menuRequested()
        }
        BrandMark {
            Layout.leftMargin: bar.wide ? 0 : 4
            size: 40
        }
        Label {
            objectName: "sectionTitle"
            Layout.leftMargin: 12
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: bar.home.title
            elide: Text.ElideRight
            font.pixelSize: 20
            font.bold: true
            color: Theme.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        IconButton {
            objectName: "searchButton"
            glyph: "search"
            font.pixelSize: 24
            enabled: bar.home.session.signedIn
            onClicked: bar.searchRequested()
            Accessible.name: "Глобальный поиск"
            Accessible.description: "Ctrl+K"
            ToolTip.visible: hovered
            ToolTip.text: "Глобальный поиск"
        }
        // The changes kept on the device, not yet sent: opens their list. Narrow, the count only.
        Button {
            id: outboxButton
            objectName: "outboxButton"
            readonly property string countText: bar.home.outbox ? bar.home.outbox.countText : ""
            visible: countText.length > 0
            Layout.leftMargin: 4
            flat: true
            text: bar.width >= 600 ? countText : String(bar.home.outbox ? bar.home.outbox.count : 0)
            Accessible.name: countText
            Accessible.description: "Изменения, сохранённые на устройстве"
            ToolTip.visible: hovered
            ToolTip.text: "Изменения, сохранённые на устройстве"
            onClicked: bar.outboxRequested()
            contentItem: Row {
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "cloud_upload"
                    size: 20
                    color: Theme.cautionText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: outboxButton.text
                    color: Theme.cautionText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }
        Label {
            objectName: "userName"
            visible: text.length > 0
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            // Narrow, the name keeps its place at a shorter width, cut with an ellipsis.
            Layout.maximumWidth: bar.width >= 600 ? 240 : 110
            textFormat: Text.PlainText
            text: bar.home.session.userName
            elide: Text.ElideRight
            color: Theme.textColor
        }
        IconButton {
            objectName: "signOutButton"
            glyph: "logout"
            font.pixelSize: 24
            Accessible.name: "Выйти"
            ToolTip.visible: hovered
            ToolTip.text: "Выйти"
            onClicked: bar.signOutRequested()
        }
    }
}
