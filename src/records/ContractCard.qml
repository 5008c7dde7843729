pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// A contract in the list: insurer and number, the type, client and car, the comment, the sum
// and the income, whether the insurer paid, and the seven actions.
ItemDelegate {
    id: card

    required property var record
    required property string title
    required property bool focused
    required property ResourcePageState pageState
    signal removeRequested(var record, string title)

    function value(key: string): string {
        const v = record[key];
        if (v === undefined || v === null) return "";
        const text = String(v).trim();
        return text === "null" ? "" : text;
    }
    readonly property bool paid: value("insurance_pay") === "1"
    readonly property bool prolonged: value("prolongation") === "1"
    readonly property bool leftCompany: value("prolongation") === "3"
    readonly property string heading: (value("insurance_name") || "Договор")
                                      + (value("numb") ? " №" + value("numb") : "")
    readonly property bool showContractType: Number(value("contract")) > 1
                                             && value("contract_name").length > 0
                                             && !value("contract_name").toLowerCase().startsWith("нов")

    Accessible.role: Accessible.ListItem
    Accessible.name: heading
    padding: 16

    background: Rectangle {
        radius: Theme.rowRadius
        color: card.focused ? Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.08) : Theme.surface
        border.color: card.activeFocus ? Theme.brand
                      : card.leftCompany ? "#FCA5A5" : card.prolonged ? "#86EFAC" : Theme.border
        border.width: 1
    }

    contentItem: ColumnLayout {
        spacing: 8

        Label {
            objectName: "contractHeading"
            Layout.fillWidth: true
            text: card.heading
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 15
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.textColor
        }
        Label {
            visible: card.showContractType
            text: card.value("contract_name")
            font.pixelSize: 12
            color: Theme.muted
        }
        Flow {
            Layout.fillWidth: true
            spacing: 16
            Row {
                visible: card.value("client_name").length > 0
                spacing: 6
                Icon { name: "person_outline"; size: 18 }
                Label {
                    text: card.value("client_name")
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    color: Theme.textColor
                }
            }
            Row {
                visible: card.value("car").length > 0
                spacing: 6
                Icon { name: "directions_car"; size: 18 }
                Label {
                    text: card.value("num_auto").length > 0
                          ? card.value("car") + " · " + card.value("num_auto") : card.value("car")
                    textFormat: Text.PlainText
                    color: Theme.textColor
                }
            }
            Repeater {
                model: ["begin", "end", "date"]
                delegate: CrmDateChip {
                    required property string modelData
                    value: card.record[modelData]
                    label: ({ begin: "Начало", end: "До", date: "Оплата" })[modelData]
                    includeTime: false
                }
            }
        }
        Rectangle {
            visible: card.value("comment").length > 0
            Layout.fillWidth: true
            radius: 10
            color: "#FFF8E7"
            border.color: "#F4D99B"
            implicitHeight: children[0].implicitHeight + 16
            Row {
                x: 10
                y: 8
                width: parent.width - 20
                spacing: 8
                Icon { name: "sticky_note_2"; size: 18; color: "#B45309" }
                Label {
                    width: parent.width - 26
                    text: card.value("comment")
                    textFormat: Text.PlainText
                    font.italic: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.textColor
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 24
            MoneyBlock {
                caption: "Сумма"
                amount: CrmFormat.money(card.record["amount"])
            }
            MoneyBlock {
                caption: "Доход"
                amount: CrmFormat.money(card.record["amount_percent"])
                detail: card.value("percent") ? "КВ: " + card.value("percent") + "%" : ""
            }
            Column {
                spacing: 2
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: card.paid ? "done_all" : "remove_done"
                    color: card.paid ? "#16A34A" : "#DC2626"
                }
                Label {
                    text: card.paid ? "Получена" : "Не получена"
                    font.pixelSize: 12
                    color: card.paid ? "#16A34A" : "#DC2626"
                }
            }
        }
        Flow {
            objectName: "contractActions"
            Layout.fillWidth: true
            RowIconButton {
                glyph: "sentiment_dissatisfied"
                color: card.leftCompany ? "#EF2929" : "#F59E0B"
                tip: card.leftCompany ? "Снять отметку «Ушёл в другую компанию»" : "Ушёл в другую компанию"
                onClicked: card.pageState.requestContractProlongation(card.record, 3)
            }
            RowIconButton {
                glyph: "event_available"
                color: card.prolonged ? "#16A34A" : Theme.brand
                tip: card.prolonged ? "Снять отметку «Пролонгирован»" : "Пролонгирован"
                onClicked: card.pageState.requestContractProlongation(card.record, 1)
            }
            RowIconButton {
                glyph: card.paid ? "paid" : "payments"
                color: card.paid ? "#16A34A" : Theme.brand
                tip: card.paid ? "Отметить оплату неполученной" : "Оплата от страховой получена"
                onClicked: card.pageState.requestToggleContractPaid(card.record)
            }
            RowIconButton {
                glyph: "file_copy"
                tip: "Создать копию договора"
                // Opens the editor once it exists.
                enabled: false
            }
            RowIconButton {
                glyph: "content_copy"
                tip: "Скопировать информацию"
                onClicked: card.pageState.copyItemDetails(card.record)
            }
            RowIconButton {
                glyph: "edit"
                tip: "Изменить"
                enabled: false
            }
            RowIconButton {
                glyph: "delete_outline"
                color: "#DC2626"
                tip: "Удалить"
                onClicked: card.removeRequested(card.record, card.heading)
            }
        }
    }
}
