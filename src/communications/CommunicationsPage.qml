pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Communications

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

        SearchField {
            id: searchField
            objectName: "communicationsSearch"
            submitObjectName: "communicationsSubmit"
            Layout.fillWidth: true
            placeholderText: "Поиск по клиенту, договору или тексту"
            text: page.state.searchText
            Accessible.name: "Поиск по клиенту, договору или тексту"
            onTextEdited: page.state.searchText = text
            onSubmitted: page.state.refresh()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PageStatus {
                anchors.fill: parent
                loading: page.state.loading
                error: page.state.error
                empty: page.state.model.count === 0
                emptyText: "История общения пока пуста"
                busyObjectName: "communicationsProgress"
                emptyObjectName: "communicationsEmpty"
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
                                font.weight: Font.Bold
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
