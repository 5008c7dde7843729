pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Home

// The "today" overview: five key figures, the overdue and today's tasks and the contracts that
// end soon (a row opens its record), and beside or below them what the program offers. Pulling
// the page down past its top, or F5, asks the service again.
Item {
    id: page

    required property DashboardState state
    readonly property bool narrow: width < 720
    readonly property real sidePadding: narrow ? 16 : 24
    readonly property real availableWidth: Math.max(0, width - 2 * sidePadding)
    readonly property int columns: state.figureColumns(availableWidth)
    readonly property bool panelBeside: state.panelBeside(availableWidth)
    // How far the page must be pulled down to ask again.
    readonly property real pullDistance: 80

    Shortcut {
        sequence: "F5"
        onActivated: page.state.refresh()
    }

    BusyIndicator {
        objectName: "dashboardProgress"
        anchors.centerIn: parent
        running: page.state.loading
        visible: running
        Accessible.name: "Загрузка"
    }

    ErrorPanel {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: !page.state.loading && page.state.error.length > 0
        text: page.state.error
    }

    Flickable {
        id: scroller
        objectName: "dashboardScroller"
        anchors.fill: parent
        visible: !page.state.loading && page.state.error.length === 0
        contentWidth: width
        contentHeight: content.implicitHeight + 20 + 32
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }
        onDragEnded: if (contentY < -page.pullDistance) page.state.refresh()

        // Shown above the content while it is pulled down.
        Column {
            objectName: "pullIndicator"
            visible: scroller.contentY < -8
            opacity: Math.min(1, -scroller.contentY / page.pullDistance)
            anchors.horizontalCenter: parent.horizontalCenter
            y: scroller.contentY + 8
            spacing: 2
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "refresh"
                color: Theme.brand
                rotation: Math.min(1, -scroller.contentY / page.pullDistance) * 270
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: scroller.contentY < -page.pullDistance ? "Отпустите, чтобы обновить"
                                                             : "Потяните, чтобы обновить"
                font.pixelSize: 12
                color: Theme.muted
            }
        }

        ColumnLayout {
            id: content
            x: page.sidePadding
            y: 20
            width: page.availableWidth
            spacing: 0

            Label {
                objectName: "dashboardHeading"
                Layout.fillWidth: true
                text: "Сегодня"
                font.pixelSize: page.narrow ? 26 : 30
                font.weight: Font.ExtraBold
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
                visible: page.state.offline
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
                columns: page.columns
                columnSpacing: 12
                rowSpacing: 12
                readonly property real cardWidth: (page.availableWidth - (columns - 1) * 12) / columns

                Repeater {
                    model: page.state.figures.length
                    delegate: AbstractButton {
                        id: figure

                        required property int index
                        readonly property var entry: page.state.figures[index]
                        readonly property bool tappable: entry.section >= 0

                        objectName: "figureCard"
                        width: figures.cardWidth
                        height: 98
                        padding: 16
                        hoverEnabled: tappable
                        focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
                        Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
                        Accessible.name: entry.label + ": " + entry.value
                        onClicked: page.state.openFigure(index)

                        background: Rectangle {
                            radius: Theme.cardRadius
                            color: figure.hovered ? Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.03)
                                                  : Theme.surface
                            border.color: figure.visualFocus ? Theme.brand : Theme.border
                            border.width: figure.visualFocus ? 2 : 1
                        }
                        contentItem: RowLayout {
                            spacing: 12
                            Rectangle {
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 20
                                color: Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.09)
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
                                    font.weight: Font.ExtraBold
                                    color: Theme.textColor
                                    elide: Text.ElideRight
                                }
                                Label {
                                    objectName: "figureLabel"
                                    Layout.fillWidth: true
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

            // The lists, and the product panel beside them from 1120 px or below them.
            GridLayout {
                objectName: "listsAndPanel"
                Layout.fillWidth: true
                Layout.topMargin: 24
                columns: page.panelBeside ? 2 : 1
                columnSpacing: 20
                rowSpacing: 24

                ColumnLayout {
                    objectName: "dashboardLists"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 20
                    Repeater {
                        model: page.state.blocks.length
                        delegate: DashboardBlock {
                            required property int index
                            Layout.fillWidth: true
                            state: page.state
                            blockIndex: index
                        }
                    }
                }
                DashboardProductPanel {
                    objectName: "productPanel"
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: !page.panelBeside
                    Layout.preferredWidth: page.panelBeside ? 430 : -1
                    Layout.maximumWidth: page.panelBeside ? 430 : page.availableWidth
                }
            }
        }
    }
}
