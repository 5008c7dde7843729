pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A drop-down that only offers choices. The style's own shows its value in an inner text field
// that assistive technology meets as a focusable text without a name; here the value is a plain
// label, and the box itself carries the name given to it. The choices (some of them the
// service's dictionaries) are shown as written, never read as markup.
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
    delegate: MenuItem {
        id: choice
        required property var model
        required property var modelData
        required property int index
        width: choice.ListView.view.width
        text: !box.textRole ? choice.modelData
              : Array.isArray(box.model) ? choice.modelData[box.textRole]
              : choice.model[box.textRole]
        font: box.font
        Material.foreground: box.currentIndex === choice.index
                             ? choice.ListView.view.contentItem.Material.accent
                             : choice.ListView.view.contentItem.Material.foreground
        highlighted: box.highlightedIndex === choice.index
        hoverEnabled: box.hoverEnabled
        contentItem: Label {
            text: choice.text
            textFormat: Text.PlainText
            font: choice.font
            color: choice.Material.foreground
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
