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
    // A start at login waits in the tray; the root shows the window if there is none.
    visible: !app.startHidden
    // Who is signed in shows in the title bar and the task switcher.
    title: app.session.userName.length > 0 ? "TEZO CRM — " + app.session.userName : "TEZO CRM"
    color: Theme.background
    font.family: Theme.fontFamily
    // Buttons and dialog buttons read as written, not in capitals.
    font.capitalization: Font.MixedCase
    // Text comes in two weights, regular and bold (the style's buttons asked for a medium one):
    // the renderer keeps a glyph cache for every weight of a face, and the installed faces
    // draw the in-between weights as one of the two all the same.
    font.weight: Font.Normal

    Material.theme: Material.Light
    Material.primary: Theme.brand
    Material.accent: Theme.brand
    Material.background: Theme.background
    Material.foreground: Theme.textColor

    // Each page is loaded from its file with the objects it needs as required properties.
    // The sign-in screen is built in the background while the stored session is read, so it
    // is ready the moment the answer is "signed out"; once credentials are found, the building
    // stops and leaves the home screen the time.
    Loader {
        id: login
        objectName: "loginLoader"
        anchors.fill: parent
        asynchronous: true
        active: window.app.content === TezoCrmApp.Login
                || (window.app.content === TezoCrmApp.Progress && !window.app.session.resuming)
        visible: window.app.content === TezoCrmApp.Login && status === Loader.Ready
        Component.onCompleted: setSource("qrc:/TezoCrm/Login/LoginScreen.qml",
                                         { objectName: "loginScreen", session: window.app.session })
    }

    Loader {
        objectName: "progressLoader"
        anchors.fill: parent
        active: window.app.content === TezoCrmApp.Progress
                || (window.app.content === TezoCrmApp.Login && login.status !== Loader.Ready)
        sourceComponent: ProgressPage { objectName: "progressPage" }
    }

    Loader {
        objectName: "homeLoader"
        anchors.fill: parent
        active: window.app.home !== null
        onActiveChanged: if (active) setSource("qrc:/TezoCrm/Home/HomeScreen.qml",
                                               { objectName: "homeScreen", home: window.app.home })
    }

    Loader {
        objectName: "storageLoader"
        anchors.fill: parent
        active: window.app.content === TezoCrmApp.StorageUnavailable
        onActiveChanged: if (active) setSource("qrc:/TezoCrm/App/StorageUnavailablePage.qml",
                                               { objectName: "storageUnavailablePage", app: window.app })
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
    }

    // The tray icon is made from its own file a moment after the start, so that its module
    // does not slow the first screen. Where it cannot be made, closing the window quits as usual.
    Timer {
        running: true
        interval: 1500
        onTriggered: {
            if (!window.app.trayMayShow()) {
                window.app.setTrayAvailable(false);
                return;
            }
            const tray = Qt.createComponent("qrc:/TezoCrm/App/TrayIcon.qml", Component.Asynchronous);
            const make = () => {
                if (tray.status === Component.Ready)
                    tray.createObject(window, { app: window.app });
                else if (tray.status === Component.Error)
                    window.app.setTrayAvailable(false);
            };
            if (tray.status === Component.Loading)
                tray.statusChanged.connect(make);
            else
                make();
        }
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
