pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import TezoCrm.Ui
import TezoCrm.Dashboard

// The "today" overview: five key figures, the overdue and today's tasks and the contracts that
// end soon (a row opens its record), and beside or below them what the program offers. Pulling
// the page down past its top, or F5, asks the service again.
Item {
    id: page

    required property DashboardState state
    readonly property bool narrow: width < 720
    readonly property real sidePadding: narrow ? 16 : 24
    readonly property real availableWidth: Math.max(0, width - 2 * sidePadding)
    readonly property int columns: state.figureColumns(availableWidth)
    readonly property bool panelBeside: state.panelBeside(availableWidth)
    // The product panel's width beside the lists, and its distance from them: beside, or
    // above it when it stands below them.
    readonly property real panelWidth: 430
    readonly property real panelGap: 20
    readonly property real panelBelowGap: 24
    readonly property real panelHeight: panel.height
    // The width of the lists' cards.
    readonly property real listsWidth: panelBeside ? availableWidth - panelWidth - panelGap
                                                   : availableWidth
    // How far the page must be pulled down to ask again.
    readonly property real pullDistance: 80
    readonly property Component headerComponent: Qt.createComponent("DashboardHeader.qml")
    readonly property Component footerComponent: Qt.createComponent("DashboardFooter.qml")

    Shortcut {
        sequence: "F5"
        onActivated: page.state.refresh()
    }

    DelayedBusyIndicator {
        objectName: "dashboardProgress"
        anchors.centerIn: parent
        active: page.state.loading
    }

    ErrorPanel {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: !page.state.loading && page.state.error.length > 0
        text: page.state.error
    }

    // The lists are created as they scroll into view: an overview can hold 150 rows.
    ListView {
        id: scroller
        objectName: "dashboardScroller"

        // How far the content is pulled down past its top.
        readonly property real pulled: originY - contentY
        // The top of the content as last seen: the heading grows when the figures arrive, and
        // a list shown from its top stays at its top.
        property real shownOrigin: 0
        onOriginYChanged: {
            if (!moving && contentY <= shownOrigin + 0.5) contentY = originY
            shownOrigin = originY
        }

        // Moves the keyboard focus to the card of that row's line; for Up and Down.
        function focusCard(index: int): bool {
            if (index < 0 || index >= count) return false
            positionViewAtIndex(index, ListView.Contain)
            const target = itemAtIndex(index) as DashboardLine
            if (!target) return false
            target.focusCard()
            return true
        }

        anchors.fill: parent
        visible: !page.state.loading && page.state.error.length === 0
        Accessible.role: Accessible.List
        Accessible.name: "Сегодня"
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        cacheBuffer: 400
        ScrollBar.vertical: ScrollBar { }
        onDragEnded: if (pulled > page.pullDistance) page.state.refresh()

        model: page.state.lines
        delegate: DashboardLine {
            width: ListView.view.width
            state: page.state
            cardX: page.sidePadding
            cardWidth: page.listsWidth
        }

        // The heading and the key figures, then the cards; the end leaves room for the panel.
        // Made from their files: an inline component cannot be a header in a bound file.
        header: page.headerComponent
        footer: page.footerComponent
        onHeaderItemChanged: {
            const top = headerItem as DashboardHeader
            if (top) top.page = page
        }
        onFooterItemChanged: {
            const end = footerItem as DashboardFooter
            if (end) end.page = page
        }

        // Shown above the content while it is pulled down.
        Column {
            objectName: "pullIndicator"
            visible: scroller.pulled > 8
            opacity: Math.min(1, scroller.pulled / page.pullDistance)
            anchors.horizontalCenter: parent.horizontalCenter
            y: scroller.contentY + 8
            spacing: 2
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "refresh"
                color: Theme.brand
                rotation: Math.min(1, scroller.pulled / page.pullDistance) * 270
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: scroller.pulled > page.pullDistance ? "Отпустите, чтобы обновить"
                                                             : "Потяните, чтобы обновить"
                font.pixelSize: 12
                color: Theme.muted
            }
        }
    }

    // The product panel scrolls with the lists: beside them, level with the first block's
    // title, or at the end below them.
    DashboardProductPanel {
        id: panel
        objectName: "productPanel"
        parent: page.panelBeside || !scroller.footerItem ? scroller.contentItem : scroller.footerItem
        x: page.panelBeside ? page.sidePadding + page.listsWidth + page.panelGap : page.sidePadding
        y: page.panelBeside ? 0 : page.panelBelowGap
        width: page.panelBeside ? page.panelWidth : page.availableWidth
    }
}
