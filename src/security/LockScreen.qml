pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TezoCrm.Security
import TezoCrm.Ui

// Shown in place of the home screen while the app lock is engaged: one card that unlocks the
// application through the device verification. When the lock's switch could not be read, the
// card says why and offers to read it again instead.
Rectangle {
    id: screen

    required property AppLockController controller
    readonly property bool storageFailed: controller.storageError.length > 0

    color: Theme.background

    Card {
        id: card
        objectName: "lockCard"
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 32)
        height: content.implicitHeight + 56

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 28
            spacing: 14

            BrandMark {
                objectName: "lockMark"
                Layout.alignment: Qt.AlignHCenter
                size: 84
            }
            Label {
                objectName: "lockTitle"
                Layout.fillWidth: true
                text: "TEZO CRM заблокирована"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 24
                color: Theme.textColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "lockText"
                Layout.fillWidth: true
                text: screen.storageFailed
                      ? "Не удалось проверить, включена ли защита: " + screen.controller.storageError
                      : "Используйте биометрию или код устройства для продолжения."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.muted
            }
            Label {
                objectName: "lockError"
                Layout.fillWidth: true
                visible: screen.controller.error.length > 0
                text: screen.controller.error
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                id: unlockButton
                objectName: "unlockButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.preferredHeight: 52
                enabled: !screen.controller.busy && !screen.controller.loading
                text: screen.storageFailed ? "Повторить"
                                           : screen.controller.busy ? "Проверка…" : "Разблокировать"
                Accessible.name: text
                onClicked: screen.storageFailed ? screen.controller.reload()
                                                : screen.controller.requestUnlock()
                contentItem: Item {
                    implicitHeight: 24
                    Row {
                        anchors.centerIn: parent
                        spacing: 10
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: screen.storageFailed ? "refresh" : "fingerprint"
                            color: Theme.textOnBrand
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: unlockButton.text
                            color: Theme.textOnBrand
                            font.pixelSize: 16
                            font.bold: true
                        }
                    }
                }
            }
        }
    }
}
