import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A tooltip for text that comes from the service or a user: shown as written, never read as
// markup (the style's own tooltip reads it as rich text when it looks like a tag).
ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.Material.foreground
    }
}
