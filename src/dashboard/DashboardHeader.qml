pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Dashboard

// The top of the overview's list: its heading, the offline card and the key figures. The page
// gives it its state and measures.
Item {
    id: header

    // The page whose list this heads; set as the list makes its header.
    property DashboardPage page
    readonly property DashboardState state: page ? page.state : null
    readonly property real sidePadding: page ? page.sidePadding : 0
    readonly property real availableWidth: page ? page.availableWidth : 0
    readonly property int columns: page ? page.columns : 1
    readonly property bool narrow: page ? page.narrow : false

    width: ListView.view ? ListView.view.width : 0
    height: content.implicitHeight + 20 + 24

    ColumnLayout {
        id: content
        x: header.sidePadding
        y: 20
        width: header.availableWidth
        spacing: 0

        Label {
            objectName: "dashboardHeading"
            Layout.fillWidth: true
            text: "Сегодня"
            font.pixelSize: header.narrow ? 26 : 30
            font.weight: Font.Bold
            color: Theme.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: "Задачи, сроки договоров и текущее состояние CRM"
            color: Theme.muted
            wrapMode: Text.Wrap
        }

        Rectangle {
            objectName: "offlineCard"
            visible: header.state !== null && header.state.offline
            Layout.fillWidth: true
            Layout.topMargin: 14
            implicitHeight: offlineRow.implicitHeight + 28
            radius: Theme.rowRadius
            color: Theme.surface
            border.color: Theme.border
            Accessible.role: Accessible.AlertMessage
            Accessible.name: offlineTitle.text + ". " + offlineText.text
            RowLayout {
                id: offlineRow
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                Icon { name: "cloud_off"; color: Theme.brand }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        id: offlineTitle
                        Layout.fillWidth: true
                        text: "Нет связи — показаны сохранённые данные"
                        font.bold: true
                        color: Theme.textColor
                        wrapMode: Text.Wrap
                    }
                    Label {
                        id: offlineText
                        Layout.fillWidth: true
                        text: "Изменения временно недоступны"
                        color: Theme.muted
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        Grid {
            id: figures
            objectName: "figureGrid"
            Layout.fillWidth: true
            Layout.topMargin: 18
            columns: header.columns
            columnSpacing: 12
            rowSpacing: 12
            readonly property real cardWidth: (header.availableWidth - (columns - 1) * 12) / columns

            Repeater {
                model: header.state ? header.state.figures.length : 0
                delegate: AbstractButton {
                    id: figure

                    required property int index
                    readonly property var entry: header.state.figures[index]
                    readonly property bool tappable: entry.section >= 0

                    objectName: "figureCard"
                    width: figures.cardWidth
                    height: 98
                    padding: 16
                    hoverEnabled: tappable
                    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
                    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
                    Accessible.name: entry.label + ": " + entry.value
                    onClicked: header.state.openFigure(index)

                    background: Rectangle {
                        radius: Theme.cardRadius
                        color: figure.hovered ? Theme.hoverTint : Theme.surface
                        border.color: figure.visualFocus ? Theme.brand : Theme.border
                        border.width: figure.visualFocus ? 2 : 1
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 20
                            color: Theme.tint(Theme.brand, 0.09)
                            Icon {
                                anchors.centerIn: parent
                                name: figure.entry.glyph
                                size: 21
                                color: Theme.brand
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "figureValue"
                                Layout.fillWidth: true
                                text: figure.entry.value
                                textFormat: Text.PlainText
                                font.pixelSize: 22
                                font.weight: Font.Bold
                                color: Theme.textColor
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "figureLabel"
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: figure.entry.label
                                font.pixelSize: 12
                                color: Theme.muted
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
