import QtQuick

// A Material icon by its ligature name.
Text {
    property string name
    property int size: 22

    textFormat: Text.PlainText
    text: name
    font.family: Theme.iconFamily
    font.pixelSize: size
    font.capitalization: Font.MixedCase
    color: Theme.muted
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true
}
