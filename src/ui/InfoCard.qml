import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page's single card: a large icon and a heading, centred, and below them what the page puts
// inside it, laid out in one column.
Card {
    id: card

    property string glyph
    property color glyphColor: Theme.brand
    property string heading
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 56
    height: implicitHeight

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 28
        spacing: 0

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: card.glyph
            size: 64
            color: card.glyphColor
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 18
            textFormat: Text.PlainText
            text: card.heading
            font.pixelSize: 24
            font.weight: Font.Bold
            color: Theme.textColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
