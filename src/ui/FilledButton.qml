import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The main action of a page or form: white text on a filled, rounded background that darkens
// while pressed and lightens under the pointer. The background is a plain rectangle: a raised
// Material button draws its shadow through an offscreen layer, and every such layer makes the
// renderer build its own pipelines and texture, which costs memory and start-up time, most of
// all on software rendering.
Button {
    id: button

    property color fill: Theme.brand

    font.capitalization: Font.MixedCase

    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        font: button.font
        color: Theme.textOnBrand
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: button.Material.buttonHeight
        radius: Theme.buttonRadius
        color: !button.enabled ? Theme.tint(button.fill, 0.45)
             : button.down ? Qt.darker(button.fill, 1.2)
             : button.hovered ? Qt.lighter(button.fill, 1.2) : button.fill
        border.width: button.visualFocus ? 2 : 0
        border.color: Qt.lighter(button.fill, 1.8)
    }
}
