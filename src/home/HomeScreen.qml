pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Search
import TezoCrm.Outbox
import TezoCrm.Home

// The signed-in main screen: a navigation rail (900 px and wider; with labels from 1200 px) or a
// drawer, the top bar, and the page of the section shown.
Rectangle {
    id: screen

    required property HomeScreenState home
    // The width from which the rail shows.
    readonly property int railFrom: 900
    readonly property bool wide: width >= railFrom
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

    Component.onCompleted: {
        showPage();
        if (!screen.wide)
            drawer.get();
    }
    // A narrow window opens the drawer from its edge, so there it is made at once.
    onWideChanged: if (!screen.wide) drawer.get()

    // The list of kept changes, made when asked for; it goes once closed.
    property var outboxShown: null
    function openOutbox() {
        screen.outboxShown = outboxPanel.createObject(screen, { outbox: screen.home.outbox });
        screen.outboxShown.open();
    }

    Connections {
        target: screen.home
        function onPageChanged() { screen.showPage(); }
    }
    // A record opened from a notification is not left behind a dialog or the drawer.
    Connections {
        target: screen.home
        function onRecordOpenedFromNotification() {
            for (const made of [searchDialog.object, popupDeleteDialog.object, drawer.object]) {
                if (made !== null)
                    made.close();
            }
        }
    }
    // The screen's snack-bar lines, its pages' included.
    Connections {
        target: screen.home
        function onMessage(text: string) { snackBar.show(text, ""); }
        function onActionOffered(text: string, action: string) { snackBar.show(text, action); }
    }

    // The search, the two questions and the drawer are made when first asked for: the first
    // frame shows none of them.
    function openSearch() {
        searchDialog.get().openSearch();
    }
    function openDrawer() {
        drawer.get().open();
    }
    function askPopupDelete(popup: var) {
        const dialog = popupDeleteDialog.get();
        dialog.popup = popup;
        dialog.open();
    }

    MadeOnce {
        id: searchDialog
        parentItem: screen
        component: GlobalSearchDialog {
            search: screen.home.search
        }
    }
    Shortcut {
        sequence: "Ctrl+K"
        enabled: screen.home.session.signedIn
                 && !(searchDialog.object !== null && searchDialog.object.opened)
        onActivated: screen.openSearch()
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

    NavigationRail {
        id: rail
        objectName: "navigationRail"
        home: screen.home
        visible: screen.wide
        extended: screen.extended
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
    }

    TopBar {
        id: bar
        objectName: "topBar"
        home: screen.home
        wide: screen.wide
        anchors.top: parent.top
        anchors.left: rail.visible ? rail.right : parent.left
        anchors.right: parent.right
        onMenuRequested: screen.openDrawer()
        onSearchRequested: screen.openSearch()
        onOutboxRequested: screen.openOutbox()
        // Kept changes stay for this user only: asked first.
        onSignOutRequested: {
            if (screen.home.outbox !== null && screen.home.outbox.signOutQuestion.length > 0)
                signOutDialog.get().open();
            else
                screen.home.signOut();
        }
    }

    Component {
        id: outboxPanel
        OutboxPanel {
            onEditRequested: id => screen.home.editKept(id)
            onClosed: {
                screen.outboxShown = null;
                destroy();
            }
        }
    }

    MadeOnce {
        id: signOutDialog
        parentItem: screen
        component: ConfirmDialog {
            objectName: "signOutDialog"
            preferredWidth: 460
            title: "Выйти?"
            message: screen.home.outbox ? screen.home.outbox.signOutQuestion : ""
            confirmText: "Выйти"
            confirmObjectName: "confirmSignOut"
            onAccepted: screen.home.signOut()
        }
    }

    // The page's place beside the rail, from the screen's width alone. Anchored to the rail
    // on one side and to the screen on the other, a window narrowed across the rail's line
    // gave the page the screen's new width less the rail's for a moment, and a page that
    // changes its layout when narrow kept sizes from that moment.
    Loader {
        id: page
        objectName: "pageLoader"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        x: screen.width >= screen.railFrom ? rail.width : 0
        width: screen.width - (screen.width >= screen.railFrom ? rail.width : 0)
    }

    // Made while it holds cards.
    Loader {
        id: popupStack
        active: screen.home.popups.entries.length > 0
        z: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: screen.wide ? 20 : 12
        anchors.bottomMargin: screen.wide ? 20 : 12
        width: screen.wide ? 380 : screen.width - 24
        Component.onCompleted: setSource("SchedulerPopupStack.qml",
                                         { objectName: "popupStack", home: screen.home })
    }
    Connections {
        target: popupStack.item
        function onDeleteRequested(popup: var) {
            if (screen.home.popups.usable(popup))
                screen.askPopupDelete(popup);
        }
    }

    MadeOnce {
        id: popupDeleteDialog
        parentItem: screen
        component: ConfirmDialog {
            property var popup: ({})
            objectName: "popupDeleteDialog"
            preferredWidth: 440
            title: "Удалить напоминание?"
            message: "Задача будет удалена из планировщика без возможности восстановления."
            onAccepted: screen.home.popups.requestRemove(popup)
        }
    }

    SnackBar {
        id: snackBar
        onActionTriggered: screen.home.takeOfferedAction()
    }

    MadeOnce {
        id: drawer
        parentItem: screen
        component: NavigationDrawer {
            objectName: "navigationDrawer"
            home: screen.home
            width: Math.min(300, screen.width - 56)
            height: screen.height
            interactive: !screen.wide
        }
    }
}
