pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Home

// The navigation rail of a wide window: the mark, then a destination per section, the chosen one
// marked.
Rectangle {
    id: rail

    required property HomeScreenState home
    // With labels beside the icons (1200 px and wider); otherwise under them.
    property bool extended: true

    width: extended ? 232 : 88
    color: Theme.surface

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.border
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 4

        BrandMark {
            anchors.horizontalCenter: rail.extended ? undefined : parent.horizontalCenter
            x: rail.extended ? 20 : 0
            size: 48
        }
        Item { width: 1; height: 16 }

        Repeater {
            model: rail.home.navigation
            delegate: ItemDelegate {
                id: destination
                required property var modelData
                required property int index
                readonly property bool selected: index === rail.home.navigationIndex

                objectName: "rail_" + index
                width: rail.width - 1
                height: rail.extended ? 48 : 64
                Accessible.name: modelData.label
                Accessible.role: Accessible.PageTab
                Accessible.selected: selected
                ToolTip.visible: !rail.extended && hovered
                ToolTip.text: modelData.label + " (Alt+" + (index + 1) + ")"
                ToolTip.delay: 600
                onClicked: rail.home.select(modelData.section)

                background: Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    radius: 16
                    color: destination.selected ? Theme.brandTint
                           : destination.hovered ? Theme.tint(Theme.shade, 0.04) : "transparent"
                }
                contentItem: Item {
                    Column {
                        visible: !rail.extended
                        anchors.centerIn: parent
                        spacing: 2
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: destination.modelData.glyph
                            color: destination.selected ? Theme.brand : Theme.muted
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            text: destination.modelData.label
                            font.pixelSize: 11
                            font.bold: destination.selected
                            color: destination.selected ? Theme.brand : Theme.muted
                            // A long label in bold is set a little smaller rather than cut.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, rail.width - 8)
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                    Row {
                        visible: rail.extended
                        anchors.verticalCenter: parent.verticalCenter
                        x: 22
                        spacing: 14
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: destination.modelData.glyph
                            color: destination.selected ? Theme.brand : Theme.muted
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: destination.modelData.label
                            font.pixelSize: 14
                            font.bold: destination.selected
                            color: destination.selected ? Theme.brand : Theme.muted
                        }
                    }
                }
            }
        }
    }
}
