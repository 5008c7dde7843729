pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// A contract card below 1380 pixels: the facts stacked, the actions at the foot.
ColumnLayout {
    id: layout
    objectName: "narrowContract"

    required property ContractCard card
    spacing: 10
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        InsuranceCompanyLogo {
            Layout.alignment: Qt.AlignTop
            companyId: layout.card.companyId
            companyName: layout.card.record["company_name"]
            size: 48
        }
        ContractInformation {
            Layout.fillWidth: true
            headingLines: 4
            record: layout.card.record
            heading: layout.card.heading
            showContractType: layout.card.showsContractType
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        CrmDateChip { value: layout.card.created; label: "Введён"; includeTime: false }
        CrmDateChip { value: layout.card.record["begin"]; label: "Начало"; includeTime: false }
        CrmDateChip { value: layout.card.record["end"]; label: "До"; includeTime: false }
        CrmDateChip { value: layout.card.record["date"]; label: "Оплачено"; includeTime: false }
        KeptMark { record: layout.card.record }
    }
    Label {
        Layout.fillWidth: true
        visible: layout.card.value("company_name").length > 0
        text: "Страховая: " + layout.card.value("company_name")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textColor
    }
    Label {
        Layout.fillWidth: true
        visible: layout.card.value("created_by").length > 0
        text: "Добавил: " + layout.card.value("created_by")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.muted
    }
    Flow {
        Layout.fillWidth: true
        spacing: 24
        MoneyBlock { caption: "Сумма"; amount: CrmFormat.money(layout.card.record["amount"]) }
        MoneyBlock {
            caption: "Доход"
            amount: CrmFormat.money(layout.card.record["amount_percent"])
            detail: layout.card.value("percent") ? "КВ: " + layout.card.value("percent") + "%" : ""
        }
        PaidBlock { paid: layout.card.paid }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.border
    }
    ContractActions {
        objectName: "contractActions"
        Layout.fillWidth: true
        record: layout.card.record
        heading: layout.card.heading
        paid: layout.card.paid
        renewalMark: layout.card.renewalMark
        pageState: layout.card.pageState
        onRemoveRequested: (record, title) => layout.card.removeRequested(record, title)
    }
}
