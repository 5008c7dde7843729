pragma ComponentBehavior: Bound
import QtQuick
import TezoCrm.Ui
import TezoCrm.Records

// The seven actions of a contract card.
Flow {
    id: actions

    required property var record
    required property string heading
    required property bool paid
    // 1: renewed, 3: left for another company, 0: no mark.
    required property int renewalMark
    required property RecordListState pageState
    readonly property bool prolonged: renewalMark === 1
    readonly property bool leftCompany: renewalMark === 3
    signal removeRequested(var record, string title)

    RowIconButton {
        glyph: "sentiment_dissatisfied"
        color: actions.leftCompany ? Theme.negativeStrong : Theme.caution
        tip: actions.leftCompany ? "Снять отметку «Ушёл в другую компанию»" : "Ушёл в другую компанию"
        onClicked: actions.pageState.requestContractProlongation(actions.record, 3)
    }
    RowIconButton {
        glyph: "event_available"
        color: actions.prolonged ? Theme.positive : Theme.brand
        tip: actions.prolonged ? "Снять отметку «Пролонгирован»" : "Пролонгирован"
        onClicked: actions.pageState.requestContractProlongation(actions.record, 1)
    }
    RowIconButton {
        glyph: actions.paid ? "paid" : "payments"
        color: actions.paid ? Theme.positive : Theme.brand
        tip: actions.paid ? "Отметить оплату неполученной" : "Оплата от страховой получена"
        onClicked: actions.pageState.requestToggleContractPaid(actions.record)
    }
    RowIconButton {
        glyph: "file_copy"
        tip: "Создать копию договора"
        onClicked: actions.pageState.copyContract(actions.record)
    }
    RowIconButton {
        glyph: "content_copy"
        tip: "Скопировать информацию"
        onClicked: actions.pageState.copyItemDetails(actions.record)
    }
    RowIconButton {
        glyph: "edit"
        tip: "Изменить"
        onClicked: actions.pageState.edit(actions.record)
    }
    RowIconButton {
        glyph: "delete_outline"
        color: Theme.negative
        tip: "Удалить"
        onClicked: actions.removeRequested(actions.record, actions.heading)
    }
}
