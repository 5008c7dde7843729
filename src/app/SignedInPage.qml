import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Session
import TezoCrm.Ui

// What a signed-in user sees until the home screen exists: the profile's name and sign-out.
Rectangle {
    id: page

    required property SessionController session

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 72
            Layout.preferredWidth: 72
            source: "qrc:/assets/branding/tezo_crm_mark.png"
            fillMode: Image.PreserveAspectFit
            Accessible.ignored: true
        }
        Label {
            objectName: "profileName"
            Layout.alignment: Qt.AlignHCenter
            text: page.session.userName
            font.pixelSize: 24
            font.bold: true
            color: Theme.textColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.session.userEmail
            color: Theme.muted
        }
        Button {
            objectName: "signOutButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Выйти"
            font.capitalization: Font.MixedCase
            flat: true
            Accessible.name: text
            onClicked: page.session.signOut()
        }
    }
}
