pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import TezoCrm.Ui

// Segments side by side, exactly one selected, without a check mark: texts, or icons whose
// text becomes the tooltip and the accessible name.
Rectangle {
    id: control

    // Each {value, text}, and {glyph} for icon segments.
    required property var options
    required property string current
    property bool iconsOnly: false
    property int iconSize: 19
    signal chosen(string value)

    implicitWidth: segments.implicitWidth + 2
    implicitHeight: 40
    radius: Theme.segmentedRadius
    color: Theme.surface
    border.color: Theme.border
    border.width: 1
    Accessible.role: Accessible.PageTabList

    Row {
        id: segments
        x: 1
        y: 1
        height: control.height - 2

        Repeater {
            model: control.options.length
            delegate: AbstractButton {
                id: segment

                required property int index
                readonly property var option: control.options[index]
                readonly property bool selected: option.value === control.current

                objectName: "segment_" + option.value
                height: segments.height
                leftPadding: control.iconsOnly ? 12 : 16
                rightPadding: leftPadding
                checkable: false
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                Accessible.name: option.text
                Accessible.selected: selected
                ToolTip.visible: control.iconsOnly && hovered
                ToolTip.text: option.text
                ToolTip.delay: 500
                onClicked: if (!selected) control.chosen(option.value)

                background: Rectangle {
                    radius: Theme.segmentedRadius - 1
                    color: segment.selected ? Theme.brandTint
                           : segment.hovered ? Theme.tint(Theme.shade, 0.04) : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: Theme.brand
                }
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: control.iconsOnly ? segment.option.glyph : segment.option.text
                    font.family: control.iconsOnly ? Theme.iconFamily : Theme.fontFamily
                    font.pixelSize: control.iconsOnly ? control.iconSize : 14
                    font.bold: !control.iconsOnly && segment.selected
                    font.capitalization: Font.MixedCase
                    color: segment.selected ? Theme.brand
                           : control.iconsOnly ? Theme.muted : Theme.textColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }
        }
    }
}
