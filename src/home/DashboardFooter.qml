import QtQuick

// The end of the overview's list: room for the product panel, which stands in it below the
// lists, or which stands beside the lists and may reach further down than they do.
Item {
    property bool panelBeside: false
    property real panelHeight: 0

    width: ListView.view ? ListView.view.width : 0
    height: panelBeside ? Math.max(32, panelHeight + 32 - y) : 24 + panelHeight + 32
}
