import QtQuick
import TezoCrm.Dashboard

// The end of the overview's list: room for the product panel, which stands in it below the
// lists, or which stands beside the lists and may reach further down than they do.
Item {
    id: footer

    // The page whose list this ends; set as the list makes its footer.
    property DashboardPage page
    readonly property bool panelBeside: page ? page.panelBeside : false
    readonly property real panelHeight: page ? page.panelHeight : 0
    readonly property real bottomMargin: 32

    width: ListView.view ? ListView.view.width : 0
    height: panelBeside ? Math.max(bottomMargin, panelHeight + bottomMargin - y)
                        : (page ? page.panelBelowGap : 0) + panelHeight + bottomMargin
}
