pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Clients

// A client's card: contacts with one-tap call and e-mail, the notes, and the client's vehicles
// and contracts. "Изменить" leads to the editor.
Dialog {
    id: dialog

    required property ClientDetailsState details
    readonly property var client: details.client
    signal editRequested()

    function value(key: string): string {
        return CrmFormat.text(client[key]);
    }

    title: details.title
    // The client's name as written, never read as markup (the style's own title is not plain).
    header: Label {
        objectName: "clientTitle"
        text: dialog.title
        textFormat: Text.PlainText
        elide: Label.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
    }
    modal: true
    anchors.centerIn: parent
    width: Math.min(720 + 48, (parent ? parent.width : 768) - 32)
    height: Math.min(implicitHeight, 620 + 140, (parent ? parent.height : 800) - 32)
    closePolicy: Popup.CloseOnEscape

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 12

            Flow {
                Layout.fillWidth: true
                spacing: 8
                visible: dialog.value("phone").length > 0 || dialog.value("email").length > 0
                Button {
                    objectName: "callButton"
                    visible: dialog.value("phone").length > 0
                    highlighted: true
                    text: "☎  " + dialog.value("phone")
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Позвонить: " + dialog.value("phone")
                    onClicked: dialog.details.call()
                }
                Button {
                    objectName: "emailButton"
                    visible: dialog.value("email").length > 0
                    flat: true
                    // Outlined: the second of the two contact buttons.
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 4
                        color: "transparent"
                        border.color: Theme.brand
                    }
                    text: "✉  " + dialog.value("email")
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Написать: " + dialog.value("email")
                    onClicked: dialog.details.writeEmail()
                }
            }
            RowLayout {
                visible: dialog.value("name1").length > 0
                Layout.fillWidth: true
                spacing: 10
                Icon { name: "chat_bubble_outline"; Layout.alignment: Qt.AlignTop }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: "Как обращаться / контакт для SMS"
                        color: Theme.muted
                        font.pixelSize: 12
                    }
                    Label {
                        Layout.fillWidth: true
                        text: dialog.value("name1")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }
            }
            RowLayout {
                visible: dialog.value("address").length > 0
                Layout.fillWidth: true
                spacing: 10
                Icon { name: "place" }
                Label {
                    Layout.fillWidth: true
                    text: dialog.value("address")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
            Label {
                visible: dialog.value("comment").length > 0
                Layout.fillWidth: true
                text: dialog.value("comment")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            CrmDateChip {
                value: dialog.client["birthday"]
                label: "День рождения"
            }

            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: dialog.details.loading
                visible: running
            }
            Label {
                objectName: "relatedError"
                visible: dialog.details.relatedError.length > 0
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: dialog.details.relatedError
                wrapMode: Text.Wrap
                color: Theme.error
            }
            ColumnLayout {
                visible: !dialog.details.loading && dialog.details.relatedError.length === 0
                Layout.fillWidth: true
                spacing: 8

                Label {
                    objectName: "vehiclesHeading"
                    textFormat: Text.PlainText
                    text: "Автомобили (" + dialog.details.vehicles.length + ")"
                    font.bold: true
                    font.pixelSize: 16
                }
                Label {
                    visible: dialog.details.vehicles.length === 0
                    text: "Автомобили не добавлены"
                    color: Theme.muted
                }
                Repeater {
                    model: dialog.details.vehicles.length
                    delegate: RowLayout {
                        id: vehicleRow
                        required property int index
                        readonly property var vehicle: dialog.details.vehicles[index]
                        Layout.fillWidth: true
                        spacing: 10
                        Icon { name: "directions_car"; color: Theme.brand }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                text: dialog.details.join(vehicleRow.vehicle, ["mark", "model"])
                                textFormat: Text.PlainText
                                font.bold: true
                            }
                            Label {
                                readonly property string line:
                                    dialog.details.join(vehicleRow.vehicle, ["year", "power"])
                                visible: line.length > 0
                                textFormat: Text.PlainText
                                text: line
                                color: Theme.muted
                            }
                        }
                    }
                }

                Label {
                    objectName: "contractsHeading"
                    Layout.topMargin: 8
                    textFormat: Text.PlainText
                    text: "Договоры (" + dialog.details.contracts.length + ")"
                    font.bold: true
                    font.pixelSize: 16
                }
                Label {
                    visible: dialog.details.contracts.length === 0
                    text: "Договоры не добавлены"
                    color: Theme.muted
                }
                Repeater {
                    model: dialog.details.contracts.length
                    delegate: RowLayout {
                        id: contractRow
                        required property int index
                        readonly property var contract: dialog.details.contracts[index]
                        function line(key: string): string {
                            return CrmFormat.text(contract[key]);
                        }
                        Layout.fillWidth: true
                        spacing: 12
                        InsuranceCompanyLogo {
                            Layout.alignment: Qt.AlignTop
                            companyId: dialog.details.companyId(contractRow.contract)
                            companyName: contractRow.line("company_name")
                            size: 44
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: dialog.details.join(contractRow.contract,
                                                          ["insurance_name", "numb"])
                                textFormat: Text.PlainText
                                font.bold: true
                            }
                            Label {
                                visible: text.length > 0
                                text: contractRow.line("company_name")
                                textFormat: Text.PlainText
                            }
                            Label {
                                visible: contractRow.line("car").length > 0
                                text: "Автомобиль: " + contractRow.line("car")
                                textFormat: Text.PlainText
                                font.weight: Font.Bold
                            }
                            Label {
                                visible: contractRow.line("num_auto").length > 0
                                text: "Госномер: " + contractRow.line("num_auto")
                                textFormat: Text.PlainText
                            }
                            Label {
                                readonly property string sum:
                                    CrmFormat.money(contractRow.contract["amount"])
                                visible: sum.length > 0
                                textFormat: Text.PlainText
                                text: "Сумма: " + sum
                            }
                            Label {
                                visible: text.length > 0
                                Layout.fillWidth: true
                                text: contractRow.line("comment")
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.muted
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 6
                                CrmDateChip {
                                    value: contractRow.contract["begin"]
                                    label: "Начало"
                                    includeTime: false
                                }
                                CrmDateChip {
                                    value: contractRow.contract["end"]
                                    label: "До"
                                    includeTime: false
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            text: "К списку клиентов"
            flat: true
            Accessible.name: text
            onClicked: dialog.reject()
        }
        Button {
            objectName: "detailsEdit"
            text: "Изменить"
            highlighted: true
            Accessible.name: text
            onClicked: dialog.editRequested()
        }
        Item { implicitWidth: 16 }
    }
}
