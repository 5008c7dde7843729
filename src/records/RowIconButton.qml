import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TezoCrm.Ui

// An icon button of a row's actions; the tooltip is also its accessible name.
IconButton {
    id: button

    property string tip
    property color color: Theme.brand

    // Seven fit the 310-pixel action column of a wide contract card.
    implicitWidth: 44
    font.pixelSize: 22
    Material.foreground: enabled ? color : Theme.muted
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
}
