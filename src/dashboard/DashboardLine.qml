pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Dashboard

// One card of the overview's lists: a row of a block (a tap opens its record) or the block's
// card saying the list is empty. The block's first card carries the block's title above it.
// Up and Down move between the cards, scrolling the list.
Column {
    id: line

    required property DashboardState state
    required property int index
    required property string kind
    required property int block
    required property int row
    required property bool first
    required property bool last
    required property string blockTitle
    required property string title
    required property string subtitle
    required property var chips
    required property string glyph
    required property color color
    required property color tint
    // Where the card stands and how wide it is.
    property real cardX: 0
    property real cardWidth: 0

    readonly property bool isRow: kind === "row"
    // Gives the card the keyboard focus, from the list's key navigation.
    function focusCard() { card.forceActiveFocus(Qt.TabFocusReason) }

    topPadding: first && index > 0 ? 20 : 0
    bottomPadding: last ? 0 : 10
    spacing: 10

    Label {
        objectName: "blockTitle"
        visible: line.first
        x: line.cardX
        width: line.cardWidth
        textFormat: Text.PlainText
        text: line.blockTitle
        font.pixelSize: 22
        font.bold: true
        color: Theme.textColor
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ItemDelegate {
        id: card

        objectName: line.isRow ? "blockRow" : "emptyBlock"
        x: line.cardX
        width: line.cardWidth
        padding: line.isRow ? 14 : 16
        hoverEnabled: line.isRow
        focusPolicy: line.isRow ? Qt.StrongFocus : Qt.NoFocus
        Accessible.role: line.isRow ? Accessible.Button : Accessible.StaticText
        Accessible.name: line.title + (line.subtitle.length > 0 ? ", " + line.subtitle : "")
        onClicked: if (line.isRow) line.state.openRow(line.block, line.row)
        onActiveFocusChanged: if (activeFocus) line.ListView.view.positionViewAtIndex(line.index, ListView.Contain)
        Keys.onUpPressed: event => event.accepted
                          = line.ListView.view.focusCard(line.state.rowLineFrom(line.index, -1))
        Keys.onDownPressed: event => event.accepted
                            = line.ListView.view.focusCard(line.state.rowLineFrom(line.index, 1))

        background: Rectangle {
            radius: Theme.rowRadius
            color: card.hovered ? Theme.hoverTint : Theme.surface
            border.color: card.visualFocus ? Theme.brand : Theme.border
            border.width: card.visualFocus ? 2 : 1
        }
        contentItem: RowLayout {
            spacing: line.isRow ? 14 : 12
            Rectangle {
                visible: line.isRow
                Layout.alignment: Qt.AlignTop
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: line.tint
                Icon {
                    anchors.centerIn: parent
                    name: line.glyph
                    color: line.color
                }
            }
            Icon {
                visible: !line.isRow
                name: "check_circle"
                color: Theme.done
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "rowTitle"
                    visible: line.isRow
                    Layout.fillWidth: true
                    text: line.title
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    color: Theme.textColor
                }
                Label {
                    objectName: "emptyText"
                    visible: !line.isRow
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: line.title
                    wrapMode: Text.Wrap
                    color: Theme.textColor
                }
                Label {
                    objectName: "rowSubtitle"
                    Layout.fillWidth: true
                    visible: line.subtitle.length > 0
                    text: line.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.muted
                }
                Flow {
                    visible: line.isRow
                    Layout.fillWidth: true
                    Layout.topMargin: 3
                    spacing: 7
                    Repeater {
                        model: line.chips.length
                        delegate: CrmDateChip {
                            required property int index
                            value: line.chips[index].value
                            label: line.chips[index].label
                            maxWidth: card.availableWidth - 54
                        }
                    }
                }
            }
            Icon {
                visible: line.isRow
                name: "chevron_right"
                color: Theme.muted
            }
        }
    }
}
