pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// A planner task: coloured by its state (done, cancelled, overdue, in work), its moments as
// chips with the status and importance, the comment, and its actions: four buttons in a window
// from 760 pixels wide, a menu below that.
ItemDelegate {
    id: row

    required property var record
    required property string title
    required property string subtitle
    required property var dateChips
    required property bool focused
    required property bool done
    required property bool cancelled
    required property bool overdue
    required property int statusCode
    required property string statusText
    required property color accent
    required property RecordListState pageState
    signal removeRequested(var record, string title)
    signal openRequested(var record)

    // The window's width decides, not the row's: the rail and margins take their share.
    readonly property bool wide: (Window.width > 0 ? Window.width : width) >= 760
    // The row the keyboard is on while the list has the focus.
    readonly property bool keyboardCurrent: ListView.isCurrentItem && ListView.view.activeFocus

    function requestRemoval() {
        row.removeRequested(row.record, row.title);
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: title
    padding: 14
    bottomPadding: 18
    onClicked: row.openRequested(row.record)

    function copyDetails() { row.pageState.copyItemDetails(row.record); }
    function toggleDone() { row.pageState.requestTogglePlannerDone(row.record); }
    function edit() { row.pageState.edit(row.record); }

    background: Rectangle {
        radius: Theme.rowRadius
        color: row.focused ? Theme.brandTint
                           : PlannerStatusLook.rowTint(row.statusCode) ?? Theme.surface
        border.color: row.activeFocus || row.keyboardCurrent ? Theme.brand : Theme.border
        border.width: row.keyboardCurrent ? 2 : 1
        clip: true
        Rectangle {
            objectName: "accentBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: Theme.rowRadius / 2
            anchors.rightMargin: Theme.rowRadius / 2
            height: 4
            color: row.accent
        }
    }

    contentItem: RowLayout {
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font.weight: Font.Bold
                font.pixelSize: 15
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.textColor
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: row.dateChips
                    delegate: CrmDateChip {
                        required property var modelData
                        value: row.record[modelData.key]
                        label: modelData.label
                    }
                }
                PlannerStatusChip {
                    code: row.statusCode
                    text: row.statusText
                }
                KeptMark {
                    record: row.record
                }
                Rectangle {
                    objectName: "priorityChip"
                    visible: String(row.record["prime"] ?? "") === "1"
                    implicitWidth: children[0].implicitWidth + 20
                    implicitHeight: children[0].implicitHeight + 12
                    radius: height / 2
                    color: Theme.tint(Theme.caution, 0.12)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Важно"
                    Row {
                        anchors.centerIn: parent
                        spacing: 4
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "bolt"
                            size: 14
                            color: Theme.cautionText
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Важно"
                            font.pixelSize: 12
                            font.bold: true
                            color: Theme.cautionText
                        }
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.muted
            }
        }

        Row {
            objectName: "rowButtons"
            Layout.alignment: Qt.AlignTop
            visible: row.wide
            RowIconButton {
                glyph: row.done ? "restart_alt" : "event_available"
                color: row.done ? Theme.brand : row.accent
                tip: row.done ? "Вернуть в работу" : "Отметить выполненной"
                onClicked: row.toggleDone()
            }
            RowIconButton {
                glyph: "content_copy"
                tip: "Скопировать информацию"
                onClicked: row.copyDetails()
            }
            RowIconButton {
                glyph: "edit"
                tip: "Изменить"
                onClicked: row.edit()
            }
            RowIconButton {
                glyph: "delete_outline"
                color: Theme.negative
                tip: "Удалить"
                onClicked: row.requestRemoval()
            }
        }
        RowMenuButton {
            objectName: "rowMenu"
            Layout.alignment: Qt.AlignTop
            visible: !row.wide
            entries: [
                { text: "Скопировать информацию", enabled: true, run: row.copyDetails },
                { text: row.done ? "Вернуть в работу" : "Отметить выполненной", enabled: true,
                  run: row.toggleDone },
                { text: "Изменить", enabled: true, run: row.edit },
                { text: "Удалить", enabled: true, run: row.requestRemoval }
            ]
        }
    }
}
