pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Settings

// The settings section: profile, app lock, notifications and, for the administrator,
// diagnostics. Every change applies at once; there is no Save.
Rectangle {
    id: page

    required property SettingsState state
    readonly property bool on: state.notificationsEnabled

    color: Theme.background

    // A row of a card: an icon, a title and an optional second line, with the control at its end.
    component SettingRow: RowLayout {
        id: row
        property string icon
        property string title
        property string subtitle
        default property alias control: trailing.data
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 12
        Layout.topMargin: 10
        Layout.bottomMargin: 10
        spacing: 14
        Icon {
            visible: row.icon.length > 0
            name: row.icon
            color: row.enabled ? Theme.brand : Theme.muted
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.enabled ? Theme.textColor : Theme.muted
                font.pixelSize: 15
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.muted
                font.pixelSize: 13
            }
        }
        RowLayout {
            id: trailing
            spacing: 6
        }
    }

    // A switch row whose value follows the state, whatever the click did.
    component SwitchRow: SettingRow {
        id: switchRow
        property bool checked
        signal toggled(bool checked)
        Switch {
            objectName: "switch"
            checked: switchRow.checked
            enabled: switchRow.enabled
            Accessible.name: switchRow.title
            onToggled: {
                switchRow.toggled(checked);
                checked = Qt.binding(() => switchRow.checked);
            }
        }
    }

    component Heading: Label {
        Layout.topMargin: 18
        Layout.leftMargin: 4
        font.pixelSize: 14
        font.bold: true
        color: Theme.muted
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component Card: Rectangle {
        default property alias rows: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 8
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.border
        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 4
            spacing: 0
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: 1
        color: Theme.border
    }

    component HourBox: ChoiceBox {
        required property int hour
        signal chosen(int hour)
        model: page.state.hourOptions
        textRole: "text"
        valueRole: "value"
        currentIndex: hour
        implicitWidth: 110
        onActivated: index => chosen(valueAt(index))
    }

    ProgressPage {
        anchors.fill: parent
        visible: page.state.loading
    }

    ScrollView {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        visible: !page.state.loading
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: Math.max(16, (scroller.availableWidth - width) / 2)
            width: Math.min(scroller.availableWidth - 32, 760)
            spacing: 8

            Item { implicitHeight: 4 }

            Heading { text: "Профиль" }
            Card {
                objectName: "profileCard"
                SettingRow {
                    icon: "person"
                    title: page.state.profileName
                    subtitle: page.state.profileEmail
                }
                SettingRow {
                    visible: page.state.profilePhone.length > 0
                    icon: "phone"
                    title: page.state.profilePhone
                }
            }

            Heading { text: "Безопасность" }
            Card {
                SwitchRow {
                    objectName: "appLockRow"
                    icon: "fingerprint"
                    title: "Блокировка приложения"
                    subtitle: "Запрашивать биометрию или код устройства после 30 секунд в фоне"
                    checked: page.state.appLock ? page.state.appLock.enabled : false
                    enabled: page.state.appLock !== null && !page.state.appLock.busy
                    onToggled: value => page.state.changeAppLock(value)
                }
            }

            Heading { text: "Системные уведомления" }
            Card {
                objectName: "notificationsCard"
                SwitchRow {
                    objectName: "notificationsRow"
                    icon: "notifications"
                    title: "Разрешить уведомления"
                    subtitle: "Главный переключатель локальных уведомлений"
                    checked: page.state.notificationsEnabled
                    onToggled: value => page.state.setNotificationsEnabled(value)
                }
                Divider { }
                SwitchRow {
                    objectName: "plannerRow"
                    icon: "event_note"
                    title: "Напоминания по самостоятельным задачам"
                    subtitle: "Для задач, которые пользователь создаёт вручную"
                    checked: page.state.plannerEnabled
                    enabled: page.on
                    onToggled: value => page.state.setPlannerEnabled(value)
                }
                SettingRow {
                    icon: "schedule"
                    title: "По умолчанию напоминать"
                    enabled: page.on && page.state.plannerEnabled
                    ChoiceBox {
                        objectName: "leadTimeBox"
                        model: page.state.leadTimeOptions
                        textRole: "text"
                        valueRole: "value"
                        currentIndex: page.state.leadTimeIndex
                        displayText: currentIndex < 0 ? "Не выбрано" : currentText
                        implicitWidth: 170
                        Accessible.name: "По умолчанию напоминать"
                        onActivated: index => page.state.setRemindMinutesBefore(valueAt(index))
                    }
                }
                Divider { }
                SwitchRow {
                    objectName: "renewalRow"
                    icon: "autorenew"
                    title: "Напоминания по пролонгациям договоров"
                    subtitle: "Автоматически напоминать о приближении окончания полиса"
                    checked: page.state.renewalEnabled
                    enabled: page.on
                    onToggled: value => page.state.setRenewalEnabled(value)
                }
                Flow {
                    objectName: "renewalChips"
                    visible: page.state.renewalEnabled
                    Layout.fillWidth: true
                    Layout.leftMargin: 52
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 10
                    spacing: 8
                    Repeater {
                        model: page.state.renewalOptions.length
                        delegate: Button {
                            id: chip
                            required property int index
                            readonly property var option: page.state.renewalOptions[index]
                            readonly property bool selected:
                                page.state.renewalReminderIds.indexOf(option.value) >= 0
                            objectName: "renewalChip_" + option.value
                            enabled: page.on
                            checkable: true
                            checked: selected
                            flat: true
                            font.capitalization: Font.MixedCase
                            Accessible.name: option.text
                            contentItem: Row {
                                spacing: 6
                                Icon {
                                    visible: chip.selected
                                    name: "check"
                                    size: 18
                                    color: Theme.brand
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    text: chip.option.text
                                    color: chip.enabled ? Theme.textColor : Theme.muted
                                }
                            }
                            background: Rectangle {
                                implicitHeight: 34
                                radius: 10
                                color: chip.selected ? Theme.brandTint : Theme.surface
                                border.color: chip.selected ? Theme.brand : Theme.border
                            }
                            onClicked: {
                                page.state.toggleRenewalOption(option.value);
                                checked = Qt.binding(() => chip.selected);
                            }
                        }
                    }
                }
                Divider { }
                SwitchRow {
                    objectName: "soundRow"
                    icon: "volume_up"
                    title: "Звук уведомления"
                    subtitle: "Показывать уведомления можно и без звука"
                    checked: page.state.soundEnabled
                    enabled: page.on
                    onToggled: value => page.state.setSoundEnabled(value)
                }
                Divider { }
                SwitchRow {
                    objectName: "quietRow"
                    icon: "bedtime"
                    title: "Не беспокоить"
                    subtitle: "Переносить ночные напоминания на окончание тихого периода"
                    checked: page.state.quietHoursEnabled
                    enabled: page.on
                    onToggled: value => page.state.setQuietHoursEnabled(value)
                }
                SettingRow {
                    objectName: "quietPeriodRow"
                    visible: page.state.quietHoursEnabled
                    title: "Тихий период"
                    enabled: page.on
                    HourBox {
                        objectName: "quietStartBox"
                        hour: page.state.quietStartHour
                        Accessible.name: "Начало тихого периода"
                        onChosen: value => page.state.setQuietStartHour(value)
                    }
                    Label { text: "—"; color: Theme.muted }
                    HourBox {
                        objectName: "quietEndBox"
                        hour: page.state.quietEndHour
                        Accessible.name: "Окончание тихого периода"
                        onChosen: value => page.state.setQuietEndHour(value)
                    }
                }
                Divider { }
                Button {
                    objectName: "testNotification"
                    Layout.leftMargin: 16
                    Layout.topMargin: 8
                    Layout.bottomMargin: 10
                    enabled: page.on
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Проверить уведомление"
                    contentItem: Row {
                        spacing: 8
                        Icon { name: "notifications_active"; color: Theme.brand; size: 20 }
                        Label { text: "Проверить уведомление"; color: Theme.brand }
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: Theme.buttonRadius
                        color: "transparent"
                        border.color: Theme.brand
                    }
                    onClicked: page.state.test()
                }
            }

            Heading { text: "Работа в фоне" }
            Card {
                objectName: "backgroundCard"
                SwitchRow {
                    objectName: "autostartRow"
                    icon: "power_settings_new"
                    title: "Запускать при входе в систему"
                    subtitle: "Программа запускается свёрнутой, чтобы напоминания приходили без открытия окна"
                    checked: page.state.startsAtLogin
                    onToggled: value => page.state.changeStartsAtLogin(value)
                }
                Divider { visible: page.state.closingNote.length > 0 }
                SettingRow {
                    objectName: "closingNoteRow"
                    visible: page.state.closingNote.length > 0
                    icon: "info"
                    title: "Закрытие окна"
                    subtitle: page.state.closingNote
                }
            }

            Heading {
                visible: page.state.administrator
                text: "Диагностика"
            }
            Card {
                objectName: "diagnosticsCard"
                visible: page.state.administrator
                SettingRow {
                    icon: "cloud"
                    title: "API"
                    subtitle: page.state.serviceAddress
                }
                Divider { }
                SettingRow {
                    icon: "sms_failed"
                    title: "SMS-модуль"
                    subtitle: "Отключён, запросы к модемной доске не выполняются"
                }
                Button {
                    objectName: "copyDiagnostics"
                    Layout.leftMargin: 16
                    Layout.topMargin: 4
                    Layout.bottomMargin: 10
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Скопировать диагностику"
                    contentItem: Row {
                        spacing: 8
                        Icon { name: "content_copy"; color: Theme.brand; size: 20 }
                        Label { text: "Скопировать диагностику"; color: Theme.brand }
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: Theme.buttonRadius
                        color: "transparent"
                        border.color: Theme.brand
                    }
                    onClicked: page.state.copyDiagnostics()
                }
            }

            Item { implicitHeight: 24 }
        }
    }
}
