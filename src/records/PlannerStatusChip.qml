import QtQuick
import QtQuick.Controls

// A planner task's status as a coloured pill: the code and text the list model gives.
Rectangle {
    id: chip

    property int code
    property string text

    readonly property color tone: code === 3 ? "#15803D" : code === 4 ? "#64748B"
                                  : code === 5 ? "#DC2626" : "#2563EB"

    visible: text.length > 0
    implicitWidth: visible ? label.implicitWidth + 20 : 0
    implicitHeight: visible ? label.implicitHeight + 12 : 0
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        anchors.centerIn: parent
        text: chip.text
        font.pixelSize: 12
        font.bold: true
        color: chip.tone
    }
}
