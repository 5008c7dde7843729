import QtQuick
import QtQuick.Controls
import TezoCrm.Ui

// A planner task's status as a coloured pill with its icon: the code and text the list model
// gives.
Rectangle {
    id: chip

    property int code
    property string text

    readonly property color tone: code === 3 ? "#15803D" : code === 4 ? "#64748B"
                                  : code === 5 ? "#DC2626" : "#2563EB"
    readonly property string glyph: code === 3 ? "check_circle" : code === 4 ? "cancel"
                                    : code === 5 ? "error" : code === 2 ? "pending_actions"
                                    : "fiber_new"

    visible: text.length > 0
    implicitWidth: visible ? content.implicitWidth + 20 : 0
    implicitHeight: visible ? content.implicitHeight + 12 : 0
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.09)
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
