import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A drop-down that only offers choices. The style's own shows its value in an inner text field
// that assistive technology meets as a focusable text without a name; here the value is a plain
// label, and the box itself carries the name given to it.
ComboBox {
    id: box

    font.capitalization: Font.MixedCase
    contentItem: Label {
        leftPadding: box.mirrored ? 0 : 12
        rightPadding: box.mirrored ? 12 : 0
        text: box.displayText
        textFormat: Text.PlainText
        font: box.font
        color: box.enabled ? box.Material.foreground : box.Material.hintTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
