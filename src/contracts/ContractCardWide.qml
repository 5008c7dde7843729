pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// A contract card from 1380 pixels: one row of columns, the actions at its end.
RowLayout {
    id: layout
    objectName: "wideContract"

    required property ContractCard card
    spacing: 0
    ColumnLayout {
        Layout.preferredWidth: 184
        Layout.fillWidth: false
        Layout.alignment: Qt.AlignTop
        spacing: 6
        CrmDateChip { value: layout.card.created; label: "Введён"; includeTime: false; maxWidth: 184 }
        Label {
            Layout.fillWidth: true
            visible: layout.card.value("created_by").length > 0
            text: "Добавил: " + layout.card.value("created_by")
            textFormat: Text.PlainText
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.muted
        }
        CrmDateChip { value: layout.card.record["date"]; label: "Оплачено"; includeTime: false; maxWidth: 184 }
        KeptMark { record: layout.card.record }
    }
    Item { implicitWidth: 14 }
    ContractInformation {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignTop
        record: layout.card.record
        heading: layout.card.heading
        showContractType: layout.card.showsContractType
    }
    Item { implicitWidth: 14 }
    ColumnLayout {
        Layout.preferredWidth: 132
        Layout.fillWidth: false
        Layout.alignment: Qt.AlignTop
        spacing: 4
        InsuranceCompanyLogo {
            Layout.alignment: Qt.AlignHCenter
            companyId: layout.card.companyId
            companyName: layout.card.record["company_name"]
            size: 44
        }
        Label {
            Layout.fillWidth: true
            text: layout.card.value("company_name")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.textColor
        }
    }
    Item { implicitWidth: 14 }
    ColumnLayout {
        Layout.preferredWidth: 174
        Layout.fillWidth: false
        Layout.alignment: Qt.AlignTop
        spacing: 6
        CrmDateChip { value: layout.card.record["begin"]; label: "Начало"; includeTime: false; maxWidth: 174 }
        CrmDateChip { value: layout.card.record["end"]; label: "До"; includeTime: false; maxWidth: 174 }
    }
    Item { implicitWidth: 14 }
    MoneyBlock {
        Layout.preferredWidth: 105
        Layout.alignment: Qt.AlignTop
        caption: "Сумма"
        amount: CrmFormat.money(layout.card.record["amount"])
    }
    Item { implicitWidth: 12 }
    MoneyBlock {
        Layout.preferredWidth: 105
        Layout.alignment: Qt.AlignTop
        caption: "Доход"
        amount: CrmFormat.money(layout.card.record["amount_percent"])
        detail: layout.card.value("percent") ? "КВ: " + layout.card.value("percent") + "%" : ""
    }
    Item { implicitWidth: 12 }
    PaidBlock {
        paid: layout.card.paid
        Layout.preferredWidth: 82
        Layout.alignment: Qt.AlignTop
    }
    Item { implicitWidth: 6 }
    ContractActions {
        objectName: "contractActionsWide"
        Layout.preferredWidth: 310
        Layout.fillWidth: false
        Layout.alignment: Qt.AlignTop
        record: layout.card.record
        heading: layout.card.heading
        paid: layout.card.paid
        renewalMark: layout.card.renewalMark
        pageState: layout.card.pageState
        onRemoveRequested: (record, title) => layout.card.removeRequested(record, title)
    }
}
