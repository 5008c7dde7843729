pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// The planner's filters: a header with the summary and the number of filters set, and, when
// open, the period chips, three drop-downs, the order button and the reset. Open by default
// from 720 pixels wide, closed below; once the user opens or closes it, it stays so.
Rectangle {
    id: panel

    required property RecordListState state
    property var userExpanded: undefined
    readonly property bool narrow: width < 720
    readonly property bool open: userExpanded === undefined ? !narrow : userExpanded
    readonly property int dropDownWidth: narrow ? width - 76 : 190

    implicitHeight: column.implicitHeight + 24
    radius: Theme.rowRadius
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 12

        ItemDelegate {
            objectName: "filterHeader"
            Layout.fillWidth: true
            padding: 4
            Accessible.name: "Фильтры: " + panel.state.filterSummary
            onClicked: panel.userExpanded = !panel.open
            contentItem: RowLayout {
                spacing: 10
                Icon { name: "tune"; color: Theme.brand }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    RowLayout {
                        spacing: 8
                        Label {
                            text: "Фильтры"
                            font.bold: true
                            color: Theme.textColor
                        }
                        Rectangle {
                            objectName: "filterCount"
                            visible: panel.state.activeFilterCount > 0
                            implicitWidth: Math.max(20, children[0].implicitWidth + 10)
                            implicitHeight: 20
                            radius: 10
                            color: Theme.brand
                            Label {
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: panel.state.activeFilterCount
                                color: Theme.textOnBrand
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                    }
                    Label {
                        objectName: "filterSummary"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: panel.state.filterSummary
                        font.pixelSize: 12
                        color: Theme.muted
                        elide: Text.ElideRight
                    }
                }
                Icon {
                    name: "expand_more"
                    rotation: panel.open ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 180 } }
                }
            }
        }

        Flow {
            objectName: "filterBody"
            Layout.fillWidth: true
            visible: panel.open
            spacing: 12

            Row {
                spacing: 6
                Repeater {
                    model: panel.state.periodOptions
                    delegate: Button {
                        id: period
                        required property var modelData
                        objectName: "periodChip_" + modelData.value
                        text: modelData.text
                        checkable: true
                        checked: panel.state.periodFilter === modelData.value
                        font.capitalization: Font.MixedCase
                        Material.foreground: checked ? Theme.textOnBrand : Theme.textColor
                        Accessible.name: "Период: " + text
                        onClicked: panel.state.setPeriodFilter(modelData.value)
                        // The chosen period is filled, the others tinted under the pointer:
                        // plain rectangles, without a raised button's offscreen layer.
                        background: Rectangle {
                            implicitWidth: 48
                            implicitHeight: period.Material.buttonHeight
                            radius: Theme.segmentedRadius
                            color: period.checked ? (period.down ? Qt.darker(Theme.brand, 1.2) : Theme.brand)
                                 : period.down || period.hovered ? Theme.brandTint : "transparent"
                            border.width: period.visualFocus ? 2 : 0
                            border.color: period.checked ? Qt.lighter(Theme.brand, 1.8) : Theme.brand
                        }
                    }
                }
            }
            FilterComboBox {
                width: panel.dropDownWidth
                caption: "Статус"
                options: panel.state.statusOptions
                current: panel.state.status
                onPicked: value => panel.state.setStatus(value)
            }
            FilterComboBox {
                width: panel.dropDownWidth
                caption: "Важность"
                options: panel.state.priorityOptions
                current: panel.state.priority
                onPicked: value => panel.state.setPriority(value)
            }
            FilterComboBox {
                width: panel.dropDownWidth
                caption: "Сортировать"
                options: panel.state.sortOptions
                current: panel.state.sort
                onPicked: value => panel.state.setSort(value)
            }
            RowIconButton {
                objectName: "directionButton"
                glyph: panel.state.direction === "desc" ? "arrow_downward" : "arrow_upward"
                tip: panel.state.direction === "desc" ? "Сначала новые — переключить на старые"
                                                      : "Сначала старые — переключить на новые"
                onClicked: panel.state.toggleDirection()
            }
            Button {
                objectName: "resetFilters"
                flat: true
                text: "Сбросить"
                icon.name: "filter_alt_off"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: panel.state.resetFilters()
            }
        }
    }
}
