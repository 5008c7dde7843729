pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Home

// The top bar: the menu button (narrow), the mark, the section's title, search, the user's name
// and sign-out.
BarSurface {
    id: bar

    required property HomeScreenState home
    // Wide, the rail shows the sections; narrow, the menu button opens the drawer.
    property bool wide: true
    signal menuRequested()
    signal searchRequested()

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
            onClicked: bar.home.signOut()
        }
    }
}
