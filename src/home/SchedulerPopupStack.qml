pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Home

// The service's due planner tasks as a stack of cards: the front card with its actions, up to
// three layers behind it for the ones waiting, and a chip that brings the next to the front.
Column {
    id: stack

    required property HomeScreenState home
    readonly property int count: home.popups.entries.length
    readonly property int layers: Math.min(Math.max(count - 1, 0), 3)
    readonly property var front: count > 0 ? home.popups.entries[0] : ({})
    // A card that names no task can only be read: its buttons would act on nothing.
    readonly property bool frontUsable: count > 0 && home.popups.usable(front)
    signal deleteRequested(var popup)

    spacing: 6

    // A brand-coloured pill with an icon before its text, above the cards.
    component BrandChip: Button {
        id: chip
        property string glyph
        anchors.right: parent.right
        anchors.rightMargin: 4
        font.weight: Font.Bold
        font.capitalization: Font.MixedCase
        topInset: 0
        bottomInset: 0
        padding: 8
        ToolTip.visible: hovered
        background: Rectangle {
            radius: height / 2
            color: Theme.brand
        }
        contentItem: Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: chip.glyph
                size: 17
                color: Theme.textOnBrand
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: chip.text
                color: Theme.textOnBrand
                font.weight: Font.Bold
            }
        }
    }

    // Folded, the stack is this chip alone; a click unfolds it.
    BrandChip {
        objectName: "popupFoldedChip"
        visible: stack.home.popups.folded
        glyph: "notifications_active"
        text: "Напоминания: " + stack.count
        Accessible.name: text
        Accessible.description: "Развернуть напоминания"
        ToolTip.text: "Развернуть"
        onClicked: stack.home.popups.folded = false
    }

    BrandChip {
        objectName: "popupNextChip"
        visible: stack.count >= 2 && !stack.home.popups.folded
        glyph: "layers"
        text: "Ещё " + (stack.count - 1)
        Accessible.name: "Показать следующее уведомление"
        ToolTip.text: "Показать следующее уведомление"
        onClicked: stack.home.popups.showNext()
    }

    Item {
        objectName: "popupCards"
        visible: !stack.home.popups.folded
        width: stack.width
        height: card.height + stack.layers * 8

        Repeater {
            model: stack.layers
            delegate: Rectangle {
                required property int index
                readonly property int inset: (stack.layers - index) * 5
                readonly property real fade: (stack.layers - index) * 0.08
                objectName: "popupLayer"
                x: inset
                y: index * 8
                width: stack.width - 2 * inset
                height: 46
                radius: 16
                border.color: Theme.surface
                color: Qt.tint(Theme.brand, Theme.tint(Theme.surface, fade))
            }
        }

        Rectangle {
            id: card
            objectName: "popupCard"
            y: stack.layers * 8
            width: stack.width
            height: body.implicitHeight
            radius: 16
            color: Theme.surface
            border.color: Theme.border
            clip: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: "TEZO CRM напоминает: " + cardName.text

            readonly property string name: String(stack.front["name"] ?? "").trim()
            readonly property var comment: stack.front["comment"]

            ColumnLayout {
                id: body
                width: parent.width
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 44
                    color: Theme.brand
                    radius: 16
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 16
                        color: Theme.brand
                    }
                    Button {
                        objectName: "popupFold"
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        flat: true
                        text: "Свернуть"
                        font.capitalization: Font.MixedCase
                        Material.foreground: Theme.textOnBrand
                        topInset: 0
                        bottomInset: 0
                        Accessible.name: "Свернуть напоминания"
                        onClicked: stack.home.popups.folded = true
                    }
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 14
                        spacing: 8
                        Icon {
                            name: "notifications_active"
                            size: 20
                            color: Theme.textOnBrand
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "TEZO CRM напоминает"
                            color: Theme.textOnBrand
                            font.weight: Font.Bold
                        }
                    }
                }
                Label {
                    id: cardName
                    objectName: "popupName"
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 12
                    visible: card.name.length > 0
                    text: card.name
                    textFormat: Text.PlainText
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.textColor
                }
                Label {
                    objectName: "popupComment"
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: card.name.length > 0 ? 5 : 12
                    text: card.comment === undefined || card.comment === null
                          ? "Откройте задачу в планировщике" : String(card.comment)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    color: Theme.muted
                }
                Button {
                    id: openButton
                    objectName: "popupOpen"
                    Layout.leftMargin: 6
                    Layout.topMargin: 7
                    flat: true
                    text: "Открыть в планировщике"
                    font.capitalization: Font.MixedCase
                    enabled: stack.frontUsable
                    Accessible.name: text
                    onClicked: stack.home.popups.open(stack.front)
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "event_note"
                            size: 18
                            color: Theme.brand
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: openButton.text
                            font: openButton.font
                            color: Theme.brand
                        }
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 8
                    spacing: 8
                    Button {
                        id: hideButton
                        objectName: "popupHide"
                        text: "Скрыть"
                        font.capitalization: Font.MixedCase
                        enabled: stack.frontUsable
                        Accessible.name: text
                        onClicked: stack.home.popups.requestHide(stack.front)
                        background: Rectangle {
                            implicitWidth: 64
                            implicitHeight: hideButton.Material.buttonHeight
                            radius: Theme.buttonRadius
                            color: hideButton.down ? Theme.brandTint : Theme.surface
                            border.width: hideButton.visualFocus ? 2 : 1
                            border.color: hideButton.visualFocus || hideButton.hovered ? Theme.brand
                                                                                        : Theme.border
                        }
                    }
                    FilledButton {
                        objectName: "popupDelete"
                        fill: Theme.negative
                        text: "Удалить"
                        enabled: stack.frontUsable
                        font.bold: true
                        Accessible.name: text
                        onClicked: stack.deleteRequested(stack.front)
                    }
                }
            }
        }
    }
}
