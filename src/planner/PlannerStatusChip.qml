import QtQuick
import QtQuick.Controls
import TezoCrm.Ui
import TezoCrm.Records

// A planner task's status as a coloured pill with its icon: the code and text the list model
// gives.
Rectangle {
    id: chip

    property int code
    property string text

    readonly property color tone: PlannerStatusLook.chipColor(code)
    readonly property string glyph: PlannerStatusLook.icon(code)

    visible: text.length > 0
    implicitWidth: visible ? content.implicitWidth + 20 : 0
    implicitHeight: visible ? content.implicitHeight + 12 : 0
    radius: height / 2
    color: Theme.tint(tone, 0.09)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Icon {
            objectName: "statusIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: chip.glyph
            size: 14
            color: chip.tone
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: chip.text
            font.pixelSize: 12
            font.bold: true
            color: chip.tone
        }
    }
}
