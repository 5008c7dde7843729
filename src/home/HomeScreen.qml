pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Search
import TezoCrm.Home

// The signed-in main screen: a navigation rail (900 px and wider; with labels from 1200 px) or a
// drawer, the top bar, and the page of the section shown.
Rectangle {
    id: screen

    required property HomeScreenState home
    readonly property bool wide: width >= 900
    readonly property bool extended: width >= 1200

    color: Theme.background

    // The page of the section, with its state; the placeholder takes the section's title.
    function showPage() {
        const properties = { objectName: screen.home.pageName };
        if (screen.home.pageState !== null)
            properties.state = screen.home.pageState;
        else if (screen.home.pageName === "notReadyPage")
            properties.title = screen.home.title;
        page.setSource(screen.home.pageFile, properties);
    }

    Component.onCompleted: showPage()

    Connections {
        target: screen.home
        function onPageChanged() { screen.showPage(); }
    }
    // A record opened from a notification is not left behind a dialog or the drawer.
    Connections {
        target: screen.home
        function onRecordOpenedFromNotification() {
            searchDialog.close();
            popupDeleteDialog.close();
            drawer.close();
        }
    }
    // The screen's snack-bar lines, its pages' included.
    Connections {
        target: screen.home
        function onMessage(text: string) { snackBar.show(text); }
    }

    GlobalSearchDialog {
        id: searchDialog
        search: screen.home.search
    }
    Shortcut {
        sequence: "Ctrl+K"
        enabled: screen.home.session.signedIn && !searchDialog.opened
        onActivated: searchDialog.openSearch()
    }

    // Alt+1 … Alt+8 choose the navigation's sections in order.
    Repeater {
        model: screen.home.navigation
        delegate: Item {
            id: shortcutHolder
            required property var modelData
            required property int index
            Shortcut {
                sequence: "Alt+" + (shortcutHolder.index + 1)
                onActivated: screen.home.select(shortcutHolder.modelData.section)
            }
        }
    }

    Rectangle {
        id: rail
        objectName: "navigationRail"
        visible: screen.wide
        width: screen.extended ? 232 : 88
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        color: Theme.surface

        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: Theme.border
        }

        Column {
            anchors.fill: parent
            anchors.topMargin: 12
            spacing: 4

            Image {
                anchors.horizontalCenter: screen.extended ? undefined : parent.horizontalCenter
                x: screen.extended ? 20 : 0
                width: 48
                height: 48
                source: "qrc:/assets/branding/tezo_crm_mark.png"
                sourceSize.width: 96
                sourceSize.height: 96
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            Item { width: 1; height: 16 }

            Repeater {
                model: screen.home.navigation
                delegate: ItemDelegate {
                    id: destination
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === screen.home.navigationIndex

                    objectName: "rail_" + index
                    width: rail.width - 1
                    height: screen.extended ? 48 : 64
                    Accessible.name: modelData.label
                    Accessible.role: Accessible.PageTab
                    Accessible.selected: selected
                    ToolTip.visible: !screen.extended && hovered
                    ToolTip.text: modelData.label + " (Alt+" + (index + 1) + ")"
                    ToolTip.delay: 600
                    onClicked: screen.home.select(modelData.section)

                    background: Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        radius: 16
                        color: destination.selected ? Theme.brandTint
                               : destination.hovered ? Theme.tint(Theme.shade, 0.04) : "transparent"
                    }
                    contentItem: Item {
                        Column {
                            visible: !screen.extended
                            anchors.centerIn: parent
                            spacing: 2
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: destination.modelData.glyph
                                color: destination.selected ? Theme.brand : Theme.muted
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                textFormat: Text.PlainText
                                text: destination.modelData.label
                                font.pixelSize: 11
                                font.bold: destination.selected
                                color: destination.selected ? Theme.brand : Theme.muted
                                // A long label in bold is set a little smaller rather than cut.
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 9
                                elide: Text.ElideRight
                                width: Math.min(implicitWidth, rail.width - 8)
                                horizontalAlignment: Text.AlignHCenter
                            }
                        }
                        Row {
                            visible: screen.extended
                            anchors.verticalCenter: parent.verticalCenter
                            x: 22
                            spacing: 14
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: destination.modelData.glyph
                                color: destination.selected ? Theme.brand : Theme.muted
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: destination.modelData.label
                                font.pixelSize: 14
                                font.bold: destination.selected
                                color: destination.selected ? Theme.brand : Theme.muted
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: bar
        objectName: "topBar"
        anchors.top: parent.top
        anchors.left: rail.visible ? rail.right : parent.left
        anchors.right: parent.right
        height: 64
        color: Theme.surface

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.border
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: screen.wide ? 24 : 4
            anchors.rightMargin: 8
            spacing: 0

            IconButton {
                objectName: "menuButton"
                visible: !screen.wide
                glyph: "menu"
                font.pixelSize: 24
                Accessible.name: "Меню разделов"
                ToolTip.visible: hovered
                ToolTip.text: "Меню разделов"
                onClicked: drawer.open()
            }
            Image {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.leftMargin: screen.wide ? 0 : 4
                source: "qrc:/assets/branding/tezo_crm_mark.png"
                sourceSize.width: 80
                sourceSize.height: 80
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            Label {
                objectName: "sectionTitle"
                Layout.leftMargin: 12
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: screen.home.title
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
                enabled: screen.home.session.signedIn
                onClicked: searchDialog.openSearch()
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
                Layout.maximumWidth: screen.width >= 600 ? 240 : 110
                textFormat: Text.PlainText
                text: screen.home.session.userName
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
                onClicked: screen.home.signOut()
            }
        }
    }

    Loader {
        id: page
        objectName: "pageLoader"
        anchors.top: bar.bottom
        anchors.left: rail.visible ? rail.right : parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    SchedulerPopupStack {
        objectName: "popupStack"
        home: screen.home
        visible: screen.home.popups.entries.length > 0
        z: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: screen.wide ? 20 : 12
        anchors.bottomMargin: screen.wide ? 20 : 12
        width: screen.wide ? 380 : screen.width - 24
        onDeleteRequested: popup => {
            if (!screen.home.popups.usable(popup))
                return;
            popupDeleteDialog.popup = popup;
            popupDeleteDialog.open();
        }
    }

    ConfirmDialog {
        id: popupDeleteDialog
        property var popup: ({})
        objectName: "popupDeleteDialog"
        preferredWidth: 440
        title: "Удалить напоминание?"
        message: "Задача будет удалена из планировщика без возможности восстановления."
        onAccepted: screen.home.popups.requestRemove(popup)
    }

    SnackBar {
        id: snackBar
    }

    Drawer {
        id: drawer
        objectName: "navigationDrawer"
        width: Math.min(300, screen.width - 56)
        height: screen.height
        interactive: !screen.wide

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 16
            spacing: 0

            RowLayout {
                Layout.leftMargin: 20
                spacing: 12
                Image {
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    source: "qrc:/assets/branding/tezo_crm_mark.png"
                    sourceSize.width: 96
                    sourceSize.height: 96
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }
                Label {
                    text: "TEZO CRM"
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                    color: Theme.textColor
                }
            }
            Item { Layout.preferredHeight: 16 }

            Repeater {
                model: screen.home.navigation
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === screen.home.navigationIndex

                    objectName: "drawer_" + index
                    Layout.fillWidth: true
                    highlighted: selected
                    Accessible.name: modelData.label
                    onClicked: {
                        drawer.close();
                        screen.home.select(modelData.section);
                    }
                    contentItem: Row {
                        spacing: 16
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData.glyph
                            color: row.selected ? Theme.brand : Theme.muted
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: row.modelData.label
                            font.bold: row.selected
                            color: row.selected ? Theme.brand : Theme.textColor
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
