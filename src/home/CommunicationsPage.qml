pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Home

// The history of messages exchanged with clients: a search field (the arrow button or Enter
// searches; typing alone does not) and one card per message.
Item {
    id: page

    required property CommunicationsState state
    readonly property bool narrow: width < 720

    Shortcut {
        sequence: "Ctrl+F"
        onActivated: searchField.forceActiveFocus()
    }
    Shortcut {
        sequence: "F5"
        onActivated: page.state.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: page.narrow ? 16 : 24
        anchors.rightMargin: page.narrow ? 16 : 24
        anchors.topMargin: 16
        spacing: 12

        TextField {
            id: searchField
            objectName: "communicationsSearch"
            Layout.fillWidth: true
            placeholderText: "Поиск по клиенту, договору или тексту"
            leftPadding: 40
            rightPadding: 44
            selectByMouse: true
            text: page.state.searchText
            Accessible.name: "Поиск по клиенту, договору или тексту"
            onTextEdited: page.state.searchText = text
            onAccepted: page.state.refresh()
            background: Rectangle {
                implicitHeight: 48
                radius: Theme.fieldRadius
                color: Theme.surface
                border.color: searchField.activeFocus ? Theme.brand : Theme.border
                border.width: 1
            }
            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
            }
            ToolButton {
                objectName: "communicationsSubmit"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "arrow_forward"
                font.family: Theme.iconFamily
                font.pixelSize: 20
                font.capitalization: Font.MixedCase
                Accessible.name: "Найти"
                ToolTip.visible: hovered
                ToolTip.text: "Найти (Enter)"
                onClicked: page.state.refresh()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            DelayedBusyIndicator {
                objectName: "communicationsProgress"
                anchors.centerIn: parent
                active: page.state.loading
            }

            ErrorPanel {
                objectName: "errorPanel"
                anchors.fill: parent
                visible: !page.state.loading && page.state.error.length > 0
                text: page.state.error
            }

            Label {
                objectName: "communicationsEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 480)
                visible: !page.state.loading && page.state.error.length === 0
                         && page.state.model.count === 0
                text: "История общения пока пуста"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.muted
            }

            ListView {
                objectName: "communicationsList"
                anchors.fill: parent
                visible: !page.state.loading && page.state.error.length === 0
                         && page.state.model.count > 0
                model: page.state.model
                spacing: 10
                bottomMargin: 16
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }

                delegate: Rectangle {
                    id: card
                    required property int index
                    required property string title
                    required property string contractLine
                    required property string text
                    required property var created

                    objectName: "communication_" + card.index
                    width: ListView.view.width
                    implicitHeight: cardRow.implicitHeight + 28
                    radius: Theme.rowRadius
                    color: Theme.surface
                    border.color: Theme.border
                    Accessible.role: Accessible.ListItem
                    Accessible.name: card.title
                    Accessible.description: (card.contractLine.length > 0 ? card.contractLine + ". " : "")
                                            + card.text
                                            + (dateChip.text.length > 0 ? ". " + dateChip.text : "")

                    RowLayout {
                        id: cardRow
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 14
                        spacing: 14

                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 40
                            Layout.preferredHeight: 40
                            radius: 20
                            color: Theme.brandTint
                            Icon {
                                anchors.centerIn: parent
                                name: "forum"
                                color: Theme.brand
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "communicationTitle"
                                Layout.fillWidth: true
                                text: card.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: Theme.textColor
                            }
                            Label {
                                objectName: "communicationContract"
                                Layout.fillWidth: true
                                visible: card.contractLine.length > 0
                                text: card.contractLine
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.brand
                            }
                            Label {
                                objectName: "communicationText"
                                Layout.fillWidth: true
                                text: card.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.muted
                            }
                            // Narrow: the date goes under the text rather than beside it.
                            CrmDateChip {
                                id: narrowDateChip
                                visible: page.narrow && narrowDateChip.text.length > 0
                                Layout.topMargin: 6
                                value: card.created
                                maxWidth: cardRow.width - 54
                            }
                        }
                        CrmDateChip {
                            id: dateChip
                            objectName: "communicationDate"
                            Layout.alignment: Qt.AlignTop
                            visible: !page.narrow && dateChip.text.length > 0
                            value: card.created
                        }
                    }
                }
            }
        }
    }
}
