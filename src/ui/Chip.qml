pragma ComponentBehavior: Bound
import QtQuick

// A pill of one tone: an icon, then one line of text cut with an ellipsis to fit the widest the
// chip may be. Takes no space and shows nothing without text.
Rectangle {
    id: chip

    property string text
    property string glyph
    property color tone: Theme.brand
    property color fill: Theme.tint(tone, 0.09)
    // A hairline border in the tone.
    property bool outlined: false
    property int weight: Font.Bold
    property real maxWidth: Infinity
    // The names tests and tools find the parts by.
    property string iconName: "chipIcon"
    property string textName: "chipText"

    readonly property int horizontalPadding: 10
    readonly property int verticalPadding: 6

    visible: text.length > 0
    implicitWidth: visible ? Math.min(content.implicitWidth + 2 * horizontalPadding, maxWidth) : 0
    implicitHeight: visible ? content.implicitHeight + 2 * verticalPadding : 0
    radius: height / 2
    color: fill
    border.color: outlined ? tone : "transparent"
    border.width: outlined ? 1 : 0

    Row {
        id: content

        x: chip.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Icon {
            id: icon
            objectName: chip.iconName
            anchors.verticalCenter: parent.verticalCenter
            name: chip.glyph
            size: 14
            color: chip.tone
        }
        Text {
            objectName: chip.textName
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.maxWidth - 2 * chip.horizontalPadding
                                                       - icon.implicitWidth - content.spacing))
            textFormat: Text.PlainText
            text: chip.text
            color: chip.tone
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: chip.weight
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
