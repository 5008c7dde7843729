pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Statistics

// Financial statistics: the period and grouping asked of the service, four summary cards (a tap
// charts that figure) and the chart card with its form and "Сохранить как PNG".
Item {
    id: page

    required property StatisticsState state
    readonly property bool narrow: width < 720
    readonly property real sidePadding: narrow ? 16 : 24
    // The width the cards and the chart share.
    readonly property real availableWidth: Math.max(0, width - 2 * sidePadding)
    readonly property int columns: state.cardColumns(availableWidth)
    readonly property bool showContent: !state.loading && state.error.length === 0
    readonly property bool hasSeries: state.series.length > 0

    // Writes the chart at twice its on-screen size and reports how that went.
    function saveChart(file: url) {
        page.state.imageSaved(chart.saveImage(file, 2), file);
    }

    Shortcut {
        sequence: "F5"
        onActivated: page.state.refresh()
    }

    Flickable {
        id: scroller
        objectName: "statisticsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 20 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: content
            x: page.sidePadding
            y: 20
            width: page.availableWidth
            spacing: 0

            // Title, subtitle and the refresh button.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "statisticsTitle"
                        Layout.fillWidth: true
                        text: "Финансовая статистика"
                        font.pixelSize: page.narrow ? 24 : 28
                        font.weight: Font.Bold
                        color: Theme.textColor
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Платежи, доход и договоры в динамике"
                        color: Theme.muted
                        wrapMode: Text.Wrap
                    }
                }
                // A tonal icon button.
                IconButton {
                    id: refreshButton
                    objectName: "refreshButton"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 44
                    implicitHeight: 44
                    glyph: "refresh"
                    font.pixelSize: 22
                    Material.foreground: Theme.brand
                    Accessible.name: "Обновить"
                    Accessible.description: "F5"
                    ToolTip.visible: hovered
                    ToolTip.text: "Обновить"
                    onClicked: page.state.refresh()
                    background: Rectangle {
                        radius: width / 2
                        color: refreshButton.down ? Theme.tint(Theme.brand, 0.22)
                               : refreshButton.hovered ? Theme.tint(Theme.brand, 0.16)
                               : Theme.brandTint
                        border.width: refreshButton.visualFocus ? 2 : 0
                        border.color: Theme.brand
                    }
                }
            }

            // Period and grouping, side by side while there is room.
            Card {
                objectName: "choicesCard"
                Layout.fillWidth: true
                Layout.topMargin: 20
                implicitHeight: choices.implicitHeight + 32

                GridLayout {
                    id: choices
                    anchors.fill: parent
                    anchors.margins: 16
                    readonly property bool oneLine:
                        periodChoice.implicitWidth + 16 + groupBox.Layout.preferredWidth <= width
                    columns: oneLine ? 3 : 1
                    columnSpacing: 16
                    rowSpacing: 14

                    // Scrolls sideways when the segments do not fit.
                    Flickable {
                        Layout.preferredWidth: Math.min(periodChoice.implicitWidth, choices.width)
                        Layout.preferredHeight: periodChoice.implicitHeight
                        contentWidth: periodChoice.implicitWidth
                        contentHeight: periodChoice.implicitHeight
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        SegmentedChoice {
                            id: periodChoice
                            objectName: "periodChoice"
                            width: implicitWidth
                            options: page.state.periodOptions
                            current: page.state.period
                            Accessible.name: "Период"
                            onChosen: value => page.state.choosePeriod(value)
                        }
                    }

                    ChoiceBox {
                        id: groupBox
                        objectName: "groupChoice"
                        Layout.preferredWidth: 210
                        Layout.preferredHeight: 48
                        Layout.alignment: Qt.AlignVCenter
                        model: page.state.groupOptions
                        textRole: "text"
                        valueRole: "value"
                        currentIndex: Math.max(0, indexOfValue(page.state.group))
                        leftPadding: 40
                        topPadding: 14
                        font.pixelSize: 14
                        font.capitalization: Font.MixedCase
                        Accessible.name: "Группировка: " + displayText
                        onActivated: index => page.state.chooseGroup(valueAt(index))
                        background: Rectangle {
                            implicitHeight: 48
                            radius: Theme.fieldRadius
                            color: Theme.surface
                            border.width: groupBox.visualFocus ? 2 : 1
                            border.color: groupBox.visualFocus || groupBox.hovered ? Theme.brand
                                                                                  : Theme.border
                        }
                        Icon {
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            name: "calendar_view_week"
                            size: 20
                        }
                        Label {
                            x: groupBox.leftPadding
                            y: 6
                            text: "Группировка"
                            font.pixelSize: 11
                            color: Theme.muted
                            Accessible.ignored: true
                        }
                    }
                    // Keeps the two together at the start of the line.
                    Item {
                        visible: choices.oneLine
                        Layout.fillWidth: true
                    }
                }
            }

            // The result: progress, the error, or the figures and the chart.
            Item {
                objectName: "statisticsProgress"
                visible: page.state.loading
                Layout.fillWidth: true
                Layout.topMargin: 18
                Layout.preferredHeight: 420
                DelayedBusyIndicator {
                    anchors.centerIn: parent
                    active: page.state.loading
                }
            }
            ErrorPanel {
                objectName: "errorPanel"
                visible: !page.state.loading && page.state.error.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 18
                Layout.preferredHeight: 320
                text: page.state.error
            }

            Grid {
                id: cards
                objectName: "metricCards"
                visible: page.showContent
                Layout.fillWidth: true
                Layout.topMargin: 18
                columns: page.columns
                columnSpacing: 14
                rowSpacing: 14
                readonly property real cardWidth: (page.availableWidth - (columns - 1) * 14) / columns

                Repeater {
                    model: page.state.cards.length
                    delegate: AbstractButton {
                        id: card

                        required property int index
                        readonly property var entry: page.state.cards[index]
                        readonly property bool selected: entry.key === page.state.metric

                        objectName: "metricCard_" + entry.key
                        width: cards.cardWidth
                        implicitHeight: 46 + 2 * 18
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: entry.label + ": " + entry.value
                        Accessible.checkable: true
                        Accessible.checked: selected
                        onClicked: page.state.chooseMetric(entry.key)

                        background: Rectangle {
                            radius: Theme.cardRadius
                            color: card.hovered ? Theme.hoverTint : Theme.surface
                            border.width: card.selected || card.visualFocus ? 1.5 : 1
                            border.color: card.selected || card.visualFocus ? Theme.brand
                                                                             : Theme.border
                        }
                        contentItem: RowLayout {
                            spacing: 14
                            Rectangle {
                                Layout.leftMargin: 4
                                implicitWidth: 46
                                implicitHeight: 46
                                radius: 14
                                color: Theme.focusTint
                                Icon {
                                    anchors.centerIn: parent
                                    name: card.entry.glyph
                                    color: Theme.brand
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 5
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: card.entry.label
                                    color: Theme.muted
                                    elide: Text.ElideRight
                                }
                                Label {
                                    objectName: "metricValue"
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: card.entry.value
                                    font.pixelSize: 22
                                    font.weight: Font.Bold
                                    color: Theme.textColor
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }
                        padding: 14
                    }
                }
            }

            // The chart card.
            Card {
                objectName: "chartCard"
                visible: page.showContent
                Layout.fillWidth: true
                Layout.topMargin: 18
                implicitHeight: chartColumn.implicitHeight + 40

                ColumnLayout {
                    id: chartColumn
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 18

                    // The title, then the form and the save button: on one line while they fit.
                    GridLayout {
                        id: chartHeader
                        Layout.fillWidth: true
                        columns: chartTitle.implicitWidth + modeChoice.implicitWidth
                                 + saveButton.implicitWidth + 36 <= width ? 2 : 1
                        columnSpacing: 12
                        rowSpacing: 4

                        Label {
                            id: chartTitle
                            objectName: "chartTitle"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: page.state.chartTitle
                            font.pixelSize: 22
                            font.bold: true
                            color: Theme.textColor
                            elide: Text.ElideRight
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        RowLayout {
                            spacing: 12
                            SegmentedChoice {
                                id: modeChoice
                                objectName: "chartModeChoice"
                                options: page.state.chartModeOptions
                                current: page.state.chartMode
                                iconsOnly: true
                                Accessible.name: "Вид графика"
                                onChosen: value => page.state.chooseChartMode(value)
                            }
                            Button {
                                id: saveButton
                                objectName: "saveChartButton"
                                enabled: page.hasSeries
                                flat: true
                                text: "Сохранить как PNG"
                                font.capitalization: Font.MixedCase
                                Accessible.name: text
                                ToolTip.visible: hovered
                                ToolTip.text: "Сохранить график в файл PNG вдвое крупнее экранного"
                                onClicked: saveDialog.open()
                                contentItem: Row {
                                    spacing: 6
                                    Icon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "download"
                                        size: 20
                                        color: saveButton.enabled ? Theme.brand : Theme.muted
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: saveButton.text
                                        font.bold: true
                                        color: saveButton.enabled ? Theme.brand : Theme.muted
                                    }
                                }
                            }
                        }
                    }

                    StatisticsChartView {
                        id: chart
                        objectName: "statisticsChart"
                        visible: page.hasSeries
                        Layout.fillWidth: true
                        Layout.preferredHeight: 330
                        series: page.state.series
                        valueKey: page.state.metric
                        line: page.state.chartMode === "line"
                        color: page.state.chartColor
                        group: page.state.seriesGroup
                        title: page.state.chartTitle
                    }
                    Item {
                        objectName: "emptySeries"
                        visible: !page.hasSeries
                        Layout.fillWidth: true
                        Layout.preferredHeight: 300
                        Label {
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width)
                            text: "За выбранный период данных пока нет"
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            color: Theme.muted
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: saveDialog
        title: "Сохранить график"
        fileMode: FileDialog.SaveFile
        nameFilters: ["Изображение PNG (*.png)"]
        defaultSuffix: "png"
        acceptLabel: "Сохранить"
        rejectLabel: "Отмена"
        currentFolder: page.state.imageFolder
        selectedFile: page.state.imageFolder + "/" + page.state.imageFileName
        onAccepted: page.saveChart(selectedFile)
    }
}
