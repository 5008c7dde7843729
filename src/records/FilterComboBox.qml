import QtQuick
import QtQuick.Controls

// A labelled drop-down of {value, text} options that always shows the current value.
ComboBox {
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
}
