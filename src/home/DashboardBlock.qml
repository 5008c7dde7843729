pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Home

// One list of the overview: its title, then a card per row (a tap opens the record), or one
// card saying the list is empty.
ColumnLayout {
    id: block

    required property DashboardState state
    required property int blockIndex
    readonly property var entry: block.state.blocks[block.blockIndex] ?? ({})
    readonly property var rows: block.entry.rows ?? []

    spacing: 10

    Label {
        objectName: "blockTitle"
        Layout.fillWidth: true
        text: block.entry.title ?? ""
        font.pixelSize: 22
        font.bold: true
        color: Theme.textColor
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Rectangle {
        objectName: "emptyBlock"
        visible: block.rows.length === 0
        Layout.fillWidth: true
        implicitHeight: emptyRow.implicitHeight + 32
        radius: Theme.rowRadius
        color: Theme.surface
        border.color: Theme.border
        Accessible.role: Accessible.StaticText
        Accessible.name: emptyText.text
        RowLayout {
            id: emptyRow
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            Icon {
                name: "check_circle"
                color: "#43A047"
            }
            Label {
                id: emptyText
                Layout.fillWidth: true
                text: block.entry.emptyText ?? ""
                wrapMode: Text.Wrap
                color: Theme.textColor
            }
        }
    }

    Repeater {
        model: block.rows.length
        delegate: ItemDelegate {
            id: row

            required property int index
            readonly property var record: block.rows[index]

            objectName: "blockRow"
            Layout.fillWidth: true
            padding: 14
            Accessible.role: Accessible.Button
            Accessible.name: record.title + (record.subtitle.length > 0 ? ", " + record.subtitle : "")
            onClicked: block.state.openRow(block.blockIndex, index)

            background: Rectangle {
                radius: Theme.rowRadius
                color: row.hovered ? Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.03) : Theme.surface
                border.color: row.visualFocus ? Theme.brand : Theme.border
                border.width: row.visualFocus ? 2 : 1
            }
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: block.entry.tint
                    Icon {
                        anchors.centerIn: parent
                        name: block.entry.glyph
                        color: block.entry.color
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "rowTitle"
                        Layout.fillWidth: true
                        text: row.record.title
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        color: Theme.textColor
                    }
                    Label {
                        objectName: "rowSubtitle"
                        Layout.fillWidth: true
                        visible: row.record.subtitle.length > 0
                        text: row.record.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.muted
                    }
                    Flow {
                        Layout.fillWidth: true
                        Layout.topMargin: 3
                        spacing: 7
                        Repeater {
                            model: row.record.chips.length
                            delegate: CrmDateChip {
                                required property int index
                                value: row.record.chips[index].value
                                label: row.record.chips[index].label
                                maxWidth: row.availableWidth - 54
                            }
                        }
                    }
                }
                Icon {
                    name: "chevron_right"
                    color: Theme.muted
                }
            }
        }
    }
}
