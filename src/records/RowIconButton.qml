import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import QtQuick.Templates as T
import TezoCrm.Ui

// An icon button of a row's actions; the tooltip is also its accessible name. It looks and
// behaves as the style's tool button (the same ripple under the pointer, on focus and when
// pressed), drawn with a plain glyph: a contracts card makes seven of them, and the styled
// button's icon label and style object made each card take longer to make.
T.ToolButton {
    id: button

    property string glyph
    property string tip
    property color color: Theme.brand

    // Seven fit the 310-pixel action column of a wide contract card.
    implicitWidth: 44
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6

    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500

    contentItem: Icon {
        name: button.glyph
        color: button.enabled ? button.color : Theme.muted
    }

    background: Ripple {
        implicitWidth: 48
        implicitHeight: 48
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        width: parent.height / 2
        height: parent.height / 2
        pressed: button.pressed
        anchor: button
        active: button.enabled && (button.down || button.visualFocus || button.hovered)
        color: Theme.ripple
    }
}
