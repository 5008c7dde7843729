import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A word of caution in a form, with what can be done about it: the text wraps on the left, the
// actions given as children (buttons) stand on its right.
Rectangle {
    id: banner

    property string text
    default property alias actions: row.data

    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: Theme.cautionTint
    border.color: Theme.caution
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: banner.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
