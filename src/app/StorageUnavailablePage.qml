import QtQuick
import TezoCrm.Ui
import TezoCrm.App

// The secure store cannot be used: say what to check and offer to try again.
MessagePage {
    required property TezoCrmApp app

    title: "Защищённое хранилище недоступно"
    text: "TEZO CRM хранит данные входа только в защищённом хранилище системы и не может продолжить без него. "
          + "Проверьте, что служба ключей (Secret Service) запущена и разблокирована.\n\n"
          + app.storageError
    actionText: "Повторить"
    onAction: app.retry()
}
