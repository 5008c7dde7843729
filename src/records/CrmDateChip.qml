pragma ComponentBehavior: Bound
import QtQuick
import TezoCrm.Records
import TezoCrm.Ui

// One date in a brand-tinted pill: a calendar icon, then "label: date" or the date alone.
// Takes no space and shows nothing when the value is no date.
Rectangle {
    id: chip

    // The raw record value.
    property var value
    // Shown before the date followed by ": "; none when empty.
    property string label
    property bool includeTime: true
    // The widest the chip may be; the text is cut with an ellipsis to fit.
    property real maxWidth: Infinity

    readonly property string text: CrmFormat.dateChipText(value, label, includeTime)
    readonly property int horizontalPadding: 10
    readonly property int verticalPadding: 6

    visible: text.length > 0
    implicitWidth: visible ? Math.min(content.implicitWidth + 2 * horizontalPadding, maxWidth) : 0
    implicitHeight: visible ? content.implicitHeight + 2 * verticalPadding : 0
    radius: height / 2
    color: Theme.brandTint
    border.color: Theme.brand
    border.width: 1

    Row {
        id: content

        x: chip.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Icon {
            id: icon

            name: "calendar_today"
            size: 14
            color: Theme.brand
            anchors.verticalCenter: parent.verticalCenter
        }

        Text {
            objectName: "dateChipText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.maxWidth - 2 * chip.horizontalPadding
                                                       - icon.implicitWidth - content.spacing))
            textFormat: Text.PlainText
            text: chip.text
            color: Theme.brand
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
