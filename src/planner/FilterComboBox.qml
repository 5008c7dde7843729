import QtQuick
import QtQuick.Controls.Material
import TezoCrm.Ui

// A labelled drop-down of {value, text} options that always shows the current value. Outlined
// like the search field; the background is a plain rectangle, without the raised drop-down's
// offscreen layer.
ChoiceBox {
    id: box

    property string caption
    property var options: []
    property string current
    signal picked(string value)

    model: options
    textRole: "text"
    valueRole: "value"
    currentIndex: Math.max(0, options.findIndex(option => option.value === current))
    font.capitalization: Font.MixedCase
    Accessible.name: caption
    onActivated: index => picked(options[index].value)

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: box.Material.buttonHeight
        radius: Theme.segmentedRadius
        color: box.down ? Theme.brandTint : Theme.surface
        border.width: box.visualFocus ? 2 : 1
        border.color: box.visualFocus || box.hovered ? Theme.brand : Theme.border
    }
}
