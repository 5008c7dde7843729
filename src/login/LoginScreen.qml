pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import TezoCrm.Session
import TezoCrm.Login
import TezoCrm.Ui

// Sign-in and registration of a new account. All rules live in LoginFormState.
Rectangle {
    id: screen

    required property SessionController session
    readonly property LoginFormState form: form

    color: Theme.background

    LoginFormState {
        id: form
        session: screen.session
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Card {
            id: card
            objectName: "loginCard"
            width: Math.min(470, flick.width - 32)
            implicitHeight: content.implicitHeight + 56
            height: implicitHeight
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (flick.height - height) / 2)

            ColumnLayout {
                id: content
                anchors.fill: parent
                anchors.margins: 28
                spacing: 14

                BrandMark {
                    Layout.alignment: Qt.AlignHCenter
                    size: 105
                }
                Label {
                    Layout.fillWidth: true
                    text: "TEZO CRM"
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 32
                    font.weight: Font.Bold
                    color: Theme.brand
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: "ООО «ТЕЗО Страховой Сервис»"
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    color: Theme.muted
                }

                // Mode switch: two segments, no check mark.
                Rectangle {
                    objectName: "modeSwitch"
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    implicitHeight: 44
                    radius: Theme.segmentedRadius
                    border.color: Theme.border
                    color: Theme.surface
                    enabled: !screen.session.busy
                    opacity: enabled ? 1 : 0.6

                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 3
                        spacing: 3
                        Repeater {
                            model: [
                                { label: "Вход", icon: "login", value: false, name: "signInSegment" },
                                { label: "Регистрация", icon: "person_add", value: true, name: "registerSegment" }
                            ]
                            delegate: AbstractButton {
                                id: segment
                                required property var modelData
                                readonly property bool selected: form.registerMode === modelData.value
                                objectName: modelData.name
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                text: modelData.label
                                checkable: true
                                checked: selected
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: text
                                Accessible.checked: selected
                                onClicked: form.registerMode = modelData.value
                                background: Rectangle {
                                    radius: Theme.segmentedRadius - 3
                                    color: segment.selected ? Theme.brandTint
                                         : segment.hovered ? Theme.background : "transparent"
                                }
                                contentItem: Item {
                                    implicitHeight: 24
                                    Row {
                                    spacing: 8
                                    anchors.centerIn: parent
                                    Icon {
                                        name: segment.modelData.icon
                                        size: 18
                                        color: segment.selected ? Theme.brand : Theme.muted
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        text: segment.text
                                        font.bold: segment.selected
                                        color: segment.selected ? Theme.brand : Theme.textColor
                                    }
                                    }
                                }
                            }
                        }
                    }
                }

                TezoTextField {
                    id: emailField
                    objectName: "emailField"
                    Layout.fillWidth: true
                    label: "Email"
                    iconName: "alternate_email"
                    text: form.email
                    onTextChanged: form.email = text
                    errorText: form.emailError
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onAccepted: passwordField.input.forceActiveFocus()
                    Component.onCompleted: input.forceActiveFocus()
                }
                TezoTextField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    label: "Пароль"
                    iconName: "lock"
                    secret: true
                    text: form.password
                    onTextChanged: form.password = text
                    errorText: form.passwordError
                    echoMode: form.obscurePassword ? TextInput.Password : TextInput.Normal
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    trailingIcon: form.obscurePassword ? "visibility" : "visibility_off"
                    trailingTooltip: form.obscurePassword ? "Показать пароль" : "Скрыть пароль"
                    onTrailingClicked: form.obscurePassword = !form.obscurePassword
                    onAccepted: form.registerMode ? confirmationField.input.forceActiveFocus() : form.submit()
                }
                TezoTextField {
                    id: confirmationField
                    objectName: "confirmationField"
                    Layout.fillWidth: true
                    visible: form.registerMode
                    label: "Повторите пароль"
                    iconName: "lock_reset"
                    secret: true
                    text: form.confirmation
                    onTextChanged: form.confirmation = text
                    errorText: form.confirmationError
                    echoMode: form.obscureConfirmation ? TextInput.Password : TextInput.Normal
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    trailingIcon: form.obscureConfirmation ? "visibility" : "visibility_off"
                    trailingTooltip: form.obscureConfirmation ? "Показать пароль" : "Скрыть пароль"
                    onTrailingClicked: form.obscureConfirmation = !form.obscureConfirmation
                    onAccepted: phoneField.input.forceActiveFocus()
                }
                TezoTextField {
                    id: phoneField
                    objectName: "phoneField"
                    Layout.fillWidth: true
                    visible: form.registerMode
                    label: "Контактный телефон"
                    iconName: "phone"
                    text: form.phone
                    onTextChanged: form.phone = text
                    errorText: form.phoneError
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    onAccepted: cityField.input.forceActiveFocus()
                }
                TezoTextField {
                    id: cityField
                    objectName: "cityField"
                    Layout.fillWidth: true
                    visible: form.registerMode
                    label: "Город (необязательно)"
                    iconName: "location_city"
                    text: form.city
                    onTextChanged: form.city = text
                    onAccepted: addressField.input.forceActiveFocus()
                }
                TezoTextField {
                    id: addressField
                    objectName: "addressField"
                    Layout.fillWidth: true
                    visible: form.registerMode
                    label: "Адрес офиса (необязательно)"
                    iconName: "location_on"
                    text: form.address
                    onTextChanged: form.address = text
                    onAccepted: form.submit()
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: form.registerMode
                    spacing: 0
                    CheckBox {
                        id: termsBox
                        objectName: "termsBox"
                        Layout.fillWidth: true
                        checked: form.acceptedTerms
                        onToggled: form.acceptedTerms = checked
                        text: "Принимаю пользовательское соглашение и политику обработки данных"
                        font.pixelSize: 13
                        Accessible.name: text
                        contentItem: Label {
                            leftPadding: termsBox.indicator.width + termsBox.spacing
                            textFormat: Text.PlainText
                            text: termsBox.text
                            font: termsBox.font
                            wrapMode: Text.Wrap
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.textColor
                        }
                    }
                    Label {
                        objectName: "termsRequired"
                        Layout.leftMargin: termsBox.indicator.width + termsBox.spacing
                        visible: !form.acceptedTerms
                        text: "Необходимо для регистрации"
                        color: Theme.error
                        font.pixelSize: 12
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    visible: form.registerMode
                    spacing: 8
                    Button {
                        objectName: "agreementLink"
                        flat: true
                        text: "Соглашение"
                        Material.foreground: Theme.brand
                        Accessible.role: Accessible.Link
                        Accessible.name: text
                        onClicked: form.openLink("/files/oferta.pdf")
                    }
                    Button {
                        objectName: "policyLink"
                        flat: true
                        text: "Политика данных"
                        Material.foreground: Theme.brand
                        Accessible.role: Accessible.Link
                        Accessible.name: text
                        onClicked: form.openLink("/policy/")
                    }
                }

                Label {
                    objectName: "sessionError"
                    Layout.fillWidth: true
                    visible: screen.session.error.length > 0
                    textFormat: Text.PlainText
                    text: screen.session.error
                    color: Theme.error
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }

                FilledButton {
                    id: submitButton
                    objectName: "submitButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    enabled: !screen.session.busy
                    text: form.registerMode ? "Создать аккаунт" : "Войти"
                    Accessible.name: text
                    onClicked: form.submit()
                    contentItem: Item {
                        implicitHeight: 24
                        Row {
                            anchors.centerIn: parent
                            spacing: 10
                            Item {
                                width: 22
                                height: 22
                                anchors.verticalCenter: parent.verticalCenter
                                Icon {
                                    anchors.centerIn: parent
                                    visible: !screen.session.busy
                                    name: form.registerMode ? "person_add" : "login"
                                    color: Theme.textOnBrand
                                }
                                BusyIndicator {
                                    objectName: "submitProgress"
                                    anchors.centerIn: parent
                                    width: 18
                                    height: 18
                                    padding: 0
                                    visible: screen.session.busy
                                    running: visible
                                    Material.accent: Theme.textOnBrand
                                }
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: submitButton.text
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
}
