pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// A contract in the list: insurer and number, type, client, car and comment, the dates, the
// sum and the income, whether the insurer paid, and the seven actions. One row of columns
// from 1380 pixels wide, stacked below that; the frame tells the renewal mark.
ItemDelegate {
    id: card

    required property var record
    required property bool focused
    required property string heading
    required property bool showsContractType
    required property bool paid
    required property int renewalMark
    required property int companyId
    required property string created
    required property ResourcePageState pageState
    signal removeRequested(var record, string title)
    // The card the keyboard is on while the list has the focus.
    readonly property bool keyboardCurrent: ListView.isCurrentItem && ListView.view.activeFocus

    function requestRemoval() {
        card.removeRequested(card.record, card.heading);
    }

    function value(key: string): string {
        return CrmFormat.text(record[key]);
    }
    readonly property bool wide: width >= 1380
    readonly property bool prolonged: renewalMark === 1
    readonly property bool leftCompany: renewalMark === 3

    Accessible.role: Accessible.ListItem
    Accessible.name: heading
    padding: 16
    bottomPadding: 20

    background: Rectangle {
        radius: 16
        color: card.focused ? Qt.rgba(14 / 255, 60 / 255, 123 / 255, 0.08)
               : card.prolonged ? "#F0FDF4" : card.leftCompany ? "#FFF3F3" : Theme.surface
        border.color: card.activeFocus || card.keyboardCurrent ? Theme.brand : Theme.border
        border.width: card.keyboardCurrent ? 2 : 1
        clip: true
        Rectangle {
            objectName: "markBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            height: 4
            color: card.prolonged ? "#22A447" : card.leftCompany ? "#EF2929" : Theme.border
        }
    }

    // Both layouts are made; the width decides which one shows.
    contentItem: Item {
        implicitHeight: card.wide ? children[1].implicitHeight : children[0].implicitHeight

        ColumnLayout {
            objectName: "narrowContract"
            visible: !card.wide
            width: parent.width
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                InsuranceCompanyLogo {
                    Layout.alignment: Qt.AlignTop
                    companyId: card.companyId
                    companyName: card.record["company_name"]
                    size: 48
                }
                ContractInformation {
                    Layout.fillWidth: true
                    headingLines: 4
                    record: card.record
                    heading: card.heading
                    showContractType: card.showsContractType
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                CrmDateChip { value: card.created; label: "Введён"; includeTime: false }
                CrmDateChip { value: card.record["begin"]; label: "Начало"; includeTime: false }
                CrmDateChip { value: card.record["end"]; label: "До"; includeTime: false }
                CrmDateChip { value: card.record["date"]; label: "Оплачено"; includeTime: false }
            }
            Label {
                Layout.fillWidth: true
                visible: card.value("company_name").length > 0
                text: "Страховая: " + card.value("company_name")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textColor
            }
            Label {
                Layout.fillWidth: true
                visible: card.value("created_by").length > 0
                text: "Добавил: " + card.value("created_by")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.muted
            }
            Flow {
                Layout.fillWidth: true
                spacing: 24
                MoneyBlock { caption: "Сумма"; amount: CrmFormat.money(card.record["amount"]) }
                MoneyBlock {
                    caption: "Доход"
                    amount: CrmFormat.money(card.record["amount_percent"])
                    detail: card.value("percent") ? "КВ: " + card.value("percent") + "%" : ""
                }
                PaidBlock { paid: card.paid }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.border
            }
            ContractActions {
                objectName: "contractActions"
                Layout.fillWidth: true
                record: card.record
                heading: card.heading
                paid: card.paid
                renewalMark: card.renewalMark
                pageState: card.pageState
                onRemoveRequested: (record, title) => card.removeRequested(record, title)
            }
        }

        RowLayout {
            objectName: "wideContract"
            visible: card.wide
            width: parent.width
            spacing: 0
            ColumnLayout {
                Layout.preferredWidth: 184
                Layout.fillWidth: false
                Layout.alignment: Qt.AlignTop
                spacing: 6
                CrmDateChip { value: card.created; label: "Введён"; includeTime: false; maxWidth: 184 }
                Label {
                    Layout.fillWidth: true
                    visible: card.value("created_by").length > 0
                    text: "Добавил: " + card.value("created_by")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.muted
                }
                CrmDateChip { value: card.record["date"]; label: "Оплачено"; includeTime: false; maxWidth: 184 }
            }
            Item { implicitWidth: 14 }
            ContractInformation {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.alignment: Qt.AlignTop
                record: card.record
                heading: card.heading
                showContractType: card.showsContractType
            }
            Item { implicitWidth: 14 }
            ColumnLayout {
                Layout.preferredWidth: 132
                Layout.fillWidth: false
                Layout.alignment: Qt.AlignTop
                spacing: 4
                InsuranceCompanyLogo {
                    Layout.alignment: Qt.AlignHCenter
                    companyId: card.companyId
                    companyName: card.record["company_name"]
                    size: 44
                }
                Label {
                    Layout.fillWidth: true
                    text: card.value("company_name")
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
                CrmDateChip { value: card.record["begin"]; label: "Начало"; includeTime: false; maxWidth: 174 }
                CrmDateChip { value: card.record["end"]; label: "До"; includeTime: false; maxWidth: 174 }
            }
            Item { implicitWidth: 14 }
            MoneyBlock {
                Layout.preferredWidth: 105
                Layout.alignment: Qt.AlignTop
                caption: "Сумма"
                amount: CrmFormat.money(card.record["amount"])
            }
            Item { implicitWidth: 12 }
            MoneyBlock {
                Layout.preferredWidth: 105
                Layout.alignment: Qt.AlignTop
                caption: "Доход"
                amount: CrmFormat.money(card.record["amount_percent"])
                detail: card.value("percent") ? "КВ: " + card.value("percent") + "%" : ""
            }
            Item { implicitWidth: 12 }
            PaidBlock {
                paid: card.paid
                Layout.preferredWidth: 82
                Layout.alignment: Qt.AlignTop
            }
            Item { implicitWidth: 6 }
            ContractActions {
                objectName: "contractActionsWide"
                Layout.preferredWidth: 310
                Layout.fillWidth: false
                Layout.alignment: Qt.AlignTop
                record: card.record
                heading: card.heading
                paid: card.paid
                renewalMark: card.renewalMark
                pageState: card.pageState
                onRemoveRequested: (record, title) => card.removeRequested(record, title)
            }
        }
    }
}
