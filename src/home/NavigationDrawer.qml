pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Home

// The navigation of a narrow window, opened from the top bar's menu button.
Drawer {
    id: drawer

    required property HomeScreenState home

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 0

        RowLayout {
            Layout.leftMargin: 20
            spacing: 12
            BrandMark {
                size: 48
            }
            Label {
                text: "TEZO CRM"
                font.pixelSize: 20
                font.weight: Font.Bold
                color: Theme.textColor
            }
        }
        Item { Layout.preferredHeight: 16 }

        Repeater {
            model: drawer.home.navigation
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                readonly property bool selected: index === drawer.home.navigationIndex

                objectName: "drawer_" + index
                Layout.fillWidth: true
                highlighted: selected
                Accessible.name: modelData.label
                onClicked: {
                    drawer.close();
                    drawer.home.select(modelData.section);
                }
                contentItem: Row {
                    spacing: 16
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.glyph
                        color: row.selected ? Theme.brand : Theme.muted
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: row.modelData.label
                        font.bold: row.selected
                        color: row.selected ? Theme.brand : Theme.textColor
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
