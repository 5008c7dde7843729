pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// A client or vehicle in the list: the kind's icon, the title, the other values, the dates as
// chips, and a menu with the row's actions.
ItemDelegate {
    id: row

    required property var record
    required property string title
    required property string subtitle
    required property var dateChips
    required property bool focused
    required property RecordListState pageState
    signal removeRequested(var record, string title)
    signal openRequested(var record)
    // The row the keyboard is on while the list has the focus.
    readonly property bool keyboardCurrent: ListView.isCurrentItem && ListView.view.activeFocus

    function requestRemoval() {
        row.removeRequested(row.record, row.title);
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: title
    padding: 14
    // Clients open their details, vehicles their editor.
    onClicked: row.openRequested(row.record)

    background: Rectangle {
        radius: Theme.rowRadius
        color: row.focused ? Theme.focusTint : Theme.surface
        border.color: row.activeFocus || row.keyboardCurrent ? Theme.brand : Theme.border
        border.width: row.keyboardCurrent ? 2 : 1
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Theme.brandTint
            Icon {
                anchors.centerIn: parent
                name: row.pageState.definition.icon
                color: Theme.brand
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 15
                elide: Text.ElideRight
                color: Theme.textColor
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.muted
            }
            Flow {
                Layout.fillWidth: true
                visible: row.dateChips.length > 0 || row.record["_kept"] === true
                spacing: 6
                KeptMark {
                    record: row.record
                }
                Repeater {
                    model: row.dateChips
                    delegate: CrmDateChip {
                        required property var modelData
                        value: row.record[modelData.key]
                        label: modelData.label
                    }
                }
            }
        }
        RowMenuButton {
            Layout.alignment: Qt.AlignTop
            entries: [
                { text: "Изменить", enabled: true, run: () => row.pageState.edit(row.record) },
                { text: "Удалить", enabled: true, run: row.requestRemoval }
            ]
        }
    }
}
