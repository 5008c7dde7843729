import QtQuick
import QtQuick.Controls

// A tool button that shows a Material icon by its ligature name; the size is the font's pixel
// size (the style's button size unless set).
ToolButton {
    property string glyph

    text: glyph
    font.family: Theme.iconFamily
    // The icons' one weight, wherever the button sits (a field's font is not the window's).
    font.weight: Font.Normal
    font.capitalization: Font.MixedCase
}
