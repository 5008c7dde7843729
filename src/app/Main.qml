import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import TezoCrm.Ui
import TezoCrm.App

ApplicationWindow {
    id: window

    required property TezoCrmApp app

    width: 1280
    height: 820
    minimumWidth: 420
    minimumHeight: 560
    visible: true
    // Who is signed in shows in the title bar and the task switcher.
    title: app.session.signedIn && String(app.session.profile["name"] ?? "").length > 0
           ? "TEZO CRM — " + app.session.profile["name"] : "TEZO CRM"
    color: Theme.background
    font.family: Theme.fontFamily

    Material.theme: Material.Light
    Material.primary: Theme.brand
    Material.accent: Theme.brand
    Material.background: Theme.background
    Material.foreground: Theme.textColor

    // The sign-in screen is built in the background while the stored session is read, so it
    // is ready the moment the answer is "signed out".
    Loader {
        id: login
        objectName: "loginLoader"
        anchors.fill: parent
        asynchronous: true
        active: window.app.content === TezoCrmApp.Progress || window.app.content === TezoCrmApp.Login
        visible: window.app.content === TezoCrmApp.Login && status === Loader.Ready
        sourceComponent: LoginScreen {
            objectName: "loginScreen"
            session: window.app.session
        }
    }

    Loader {
        id: content
        objectName: "content"
        anchors.fill: parent
        sourceComponent: {
            switch (window.app.content) {
            case TezoCrmApp.Login: return login.status === Loader.Ready ? null : progressComponent;
            case TezoCrmApp.Lock: return null;
            case TezoCrmApp.Home: return homeComponent;
            case TezoCrmApp.StorageUnavailable: return storageComponent;
            default: return progressComponent;
            }
        }
    }

    Component {
        id: progressComponent
        ProgressPage { objectName: "progressPage" }
    }
    Component {
        id: homeComponent
        SignedInPage {
            objectName: "signedInPage"
            session: window.app.session
        }
    }
    Component {
        id: storageComponent
        MessagePage {
            objectName: "storageUnavailablePage"
            title: "Защищённое хранилище недоступно"
            text: "TEZO CRM хранит данные входа только в защищённом хранилище системы и не может продолжить без него. "
                  + "Проверьте, что служба ключей (Secret Service) запущена и разблокирована.\n\n"
                  + window.app.storageError
            actionText: "Повторить"
            onAction: window.app.retry()
        }
    }

    // The device verification asks for the account password here.
    // The lock screen and the password dialog are loaded by address when first needed, so
    // start-up does not build them.
    Loader {
        objectName: "lockLoader"
        anchors.fill: parent
        active: window.app.content === TezoCrmApp.Lock
        onActiveChanged: if (active) setSource("qrc:/TezoCrm/Security/LockScreen.qml", { controller: window.app.appLock })
    }
    Loader {
        active: window.app.passwordPrompt.active
        onActiveChanged: if (active) setSource("qrc:/TezoCrm/Security/PasswordDialog.qml", { prompt: window.app.passwordPrompt })
        onLoaded: item.open()
    }

    // A clicked notification brings the home screen to the front: open dialogs close.
    Connections {
        target: window.app
        function onDialogsCloseRequested() {
            if (window.app.passwordPrompt.active)
                window.app.passwordPrompt.cancel();
        }
    }
}
