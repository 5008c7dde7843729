pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui

// A date and a time of day in one dialog: a month grid (Monday first, 2000–2100) and hour and
// minute tumblers. Arrow keys move the day, Page Up/Down the month, Enter accepts.
Dialog {
    id: picker

    property string key
    property date chosen: new Date()
    property int startHour
    property int startMinute
    signal picked(string key, date day, int hour, int minute)

    readonly property var monthNames: ["Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
        "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"]

    // Opens at the moment given, headed by the field's label.
    function pick(fieldKey: string, heading: string, start: date) {
        key = fieldKey;
        title = heading;
        chosen = new Date(start.getFullYear(), start.getMonth(), start.getDate());
        grid.month = start.getMonth();
        grid.year = start.getFullYear();
        startHour = start.getHours();
        startMinute = start.getMinutes();
        // Set now as well as when opened: Enter may come before the dialog has finished opening.
        hours.currentIndex = startHour;
        minutes.currentIndex = startMinute;
        open();
        grid.forceActiveFocus();
    }
    function moveDays(days: int) {
        const next = new Date(chosen.getFullYear(), chosen.getMonth(), chosen.getDate() + days);
        if (next.getFullYear() < 2000 || next.getFullYear() > 2100) return;
        chosen = next;
        grid.month = next.getMonth();
        grid.year = next.getFullYear();
    }
    function moveMonths(months: int) {
        const first = new Date(chosen.getFullYear(), chosen.getMonth() + months, 1);
        const last = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate();
        moveDays(Math.round((new Date(first.getFullYear(), first.getMonth(),
                                      Math.min(chosen.getDate(), last)) - chosen) / 86400000));
    }

    modal: true
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    onAccepted: picker.picked(key, chosen, hours.currentIndex, minutes.currentIndex)
    // The tumblers take their place once they are laid out.
    onOpened: {
        hours.currentIndex = startHour;
        minutes.currentIndex = startMinute;
        hours.positionViewAtIndex(startHour, Tumbler.Center);
        minutes.positionViewAtIndex(startMinute, Tumbler.Center);
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            IconButton {
                glyph: "chevron_left"
                Accessible.name: "Предыдущий месяц (Page Up)"
                onClicked: picker.moveMonths(-1)
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: picker.monthNames[grid.month] + " " + grid.year
                font.bold: true
            }
            IconButton {
                glyph: "chevron_right"
                Accessible.name: "Следующий месяц (Page Down)"
                onClicked: picker.moveMonths(1)
            }
        }
        Row {
            Layout.fillWidth: true
            Repeater {
                model: ["Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"]
                delegate: Label {
                    required property string modelData
                    width: grid.width / 7
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: modelData
                    color: Theme.muted
                    font.bold: true
                }
            }
        }
        // Six weeks from the Monday on or before the 1st.
        Grid {
            id: grid
            objectName: "monthGrid"
            property int month
            property int year
            readonly property date first: {
                const day = new Date(year, month, 1);
                return new Date(year, month, 1 - (day.getDay() + 6) % 7);
            }
            Layout.fillWidth: true
            columns: 7
            focus: true
            Accessible.role: Accessible.Table
            Accessible.name: "Дата: " + picker.chosen.toLocaleDateString(Qt.locale(), Locale.LongFormat)
            Repeater {
                model: 42
                delegate: Label {
                    id: dayCell
                    required property int index
                    readonly property date day: new Date(grid.first.getFullYear(),
                        grid.first.getMonth(), grid.first.getDate() + index)
                    readonly property bool isChosen: day.getFullYear() === picker.chosen.getFullYear()
                        && day.getMonth() === picker.chosen.getMonth()
                        && day.getDate() === picker.chosen.getDate()
                    width: grid.width / 7
                    height: 36
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    text: day.getDate()
                    opacity: day.getMonth() === grid.month ? 1 : 0.4
                    color: isChosen ? Theme.textOnBrand : Theme.textColor
                    background: Rectangle {
                        anchors.centerIn: parent
                        width: 34
                        height: 34
                        radius: 17
                        color: dayCell.isChosen ? Theme.brand : "transparent"
                    }
                    TapHandler {
                        onTapped: {
                            picker.chosen = dayCell.day;
                            grid.month = dayCell.day.getMonth();
                            grid.year = dayCell.day.getFullYear();
                        }
                    }
                }
            }
            Keys.onLeftPressed: picker.moveDays(-1)
            Keys.onRightPressed: picker.moveDays(1)
            Keys.onUpPressed: picker.moveDays(-7)
            Keys.onDownPressed: picker.moveDays(7)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageUp) { picker.moveMonths(-1); event.accepted = true; }
                else if (event.key === Qt.Key_PageDown) { picker.moveMonths(1); event.accepted = true; }
            }
            Keys.onReturnPressed: picker.accept()
            Keys.onEnterPressed: picker.accept()
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Tumbler {
                id: hours
                model: 24
                visibleItemCount: 3
                implicitWidth: 60
                implicitHeight: 120
                Accessible.name: "Часы"
                delegate: Label {
                    required property int modelData
                    textFormat: Text.PlainText
                    text: String(modelData).padStart(2, "0")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 18
                }
            }
            Label { text: ":"; font.pixelSize: 18 }
            Tumbler {
                id: minutes
                model: 60
                visibleItemCount: 3
                implicitWidth: 60
                implicitHeight: 120
                Accessible.name: "Минуты"
                delegate: Label {
                    required property int modelData
                    textFormat: Text.PlainText
                    text: String(modelData).padStart(2, "0")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 18
                }
            }
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        spacing: 8
        Button {
            objectName: "pickerAccept"
            text: "Выбрать"
            highlighted: true
            Accessible.name: "Выбрать (Enter)"
            onClicked: picker.accept()
        }
        Button {
            text: "Отмена"
            flat: true
            Accessible.name: "Отмена (Esc)"
            onClicked: picker.reject()
        }
    }
}
