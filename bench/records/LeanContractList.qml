// The leanest Qt Quick Material list of contract cards the contracts list is measured against:
// the same kinds of texts per card (dates in chips, who added it, the heading, the client, the
// vehicle, a comment, a logo circle with the insurer, the term, the sum and income, the paid
// state, three buttons), written plainly in one file over a JS model, with nothing of the
// program. The host sets "cards" and makes the list by setting "shown".
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    id: root

    property int cards: 1000
    property bool shown: false

    width: 1400
    height: 900
    visible: true
    title: "lean list"
    Material.theme: Material.Light
    Material.accent: "#1A56DB"

    function makeCards(count) {
        const made = [];
        for (let i = 0; i < count; ++i) {
            const day = (i % 9) + 1;
            made.push({
                heading: "ОСАГО № ХХХ" + (1000000 + i),
                client: "Клиент Иванов Иван Иванович " + i,
                vehicle: "Автомобиль Lada Vesta, А" + (100 + i % 800) + "ВС77",
                comment: "Комментарий к договору номер " + i,
                addedBy: "Добавил: Агент " + (i % 7),
                entered: "Введён 01.0" + day + ".2026",
                paidOn: "Оплачено 12.0" + day + ".2026",
                begins: "Начало 12.0" + day + ".2026",
                ends: "До 28.0" + day + ".2026",
                logo: "С" + (i % 5),
                insurer: "Страховая компания " + (i % 12),
                sum: (12000 + i) + ",00 ₽",
                income: (1800 + i) + ",00 ₽",
                paid: i % 3 !== 0
            });
        }
        return made;
    }

    component Chip: Rectangle {
        property alias text: chipLabel.text
        radius: 8
        implicitWidth: 160
        implicitHeight: 26
        Label {
            id: chipLabel
            anchors.centerIn: parent
            font.pixelSize: 12
        }
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 16
        active: root.shown
        sourceComponent: ListView {
            objectName: "leanList"
            spacing: 12
            clip: true
            model: root.makeCards(root.cards)
            delegate: Rectangle {
                id: card
                required property var modelData
                width: ListView.view.width
                height: 150
                radius: 12
                color: "white"
                border.color: "#E5E7EB"

                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 14
                    ColumnLayout {
                        Layout.preferredWidth: 184
                        Layout.alignment: Qt.AlignTop
                        spacing: 6
                        Chip { color: "#EEF2FF"; text: card.modelData.entered }
                        Label { text: card.modelData.addedBy; font.pixelSize: 12; color: "#6B7280" }
                        Chip { color: "#ECFDF5"; text: card.modelData.paidOn }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Label { text: card.modelData.heading; font.pixelSize: 16; font.weight: Font.DemiBold }
                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.client
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                        Label { text: card.modelData.vehicle; font.pixelSize: 13; color: "#6B7280" }
                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.comment
                            font.pixelSize: 12
                            color: "#6B7280"
                            elide: Text.ElideRight
                        }
                    }
                    ColumnLayout {
                        Layout.preferredWidth: 132
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            width: 44
                            height: 44
                            radius: 22
                            color: "#DBEAFE"
                            Label { anchors.centerIn: parent; text: card.modelData.logo; font.weight: Font.Bold }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: card.modelData.insurer
                            font.pixelSize: 12
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                    }
                    ColumnLayout {
                        Layout.preferredWidth: 174
                        Layout.alignment: Qt.AlignTop
                        spacing: 6
                        Chip { color: "#F3F4F6"; text: card.modelData.begins }
                        Chip { color: "#FEF3C7"; text: card.modelData.ends }
                    }
                    ColumnLayout {
                        Layout.preferredWidth: 105
                        Layout.alignment: Qt.AlignTop
                        Label { text: "Сумма"; font.pixelSize: 12; color: "#6B7280" }
                        Label { text: card.modelData.sum; font.pixelSize: 15; font.weight: Font.DemiBold }
                    }
                    ColumnLayout {
                        Layout.preferredWidth: 105
                        Layout.alignment: Qt.AlignTop
                        Label { text: "Доход"; font.pixelSize: 12; color: "#6B7280" }
                        Label { text: card.modelData.income; font.pixelSize: 15; font.weight: Font.DemiBold }
                        Label { text: "КВ: 15%"; font.pixelSize: 12; color: "#6B7280" }
                    }
                    Label {
                        Layout.preferredWidth: 82
                        Layout.alignment: Qt.AlignTop
                        text: card.modelData.paid ? "Оплачен" : "Не оплачен"
                        color: card.modelData.paid ? "#059669" : "#DC2626"
                    }
                    RowLayout {
                        Layout.preferredWidth: 310
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        ToolButton { text: "Изменить"; flat: true }
                        ToolButton { text: "Копия"; flat: true }
                        ToolButton { text: "Удалить"; flat: true }
                    }
                }
            }
        }
    }
}
