pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records

// A contract's heading, type, client, car and comment.
ColumnLayout {
    id: information

    required property var record
    required property string heading
    required property bool showContractType
    function value(key: string): string {
        return CrmFormat.text(record[key]);
    }

    property int headingLines: 2
    spacing: 6
    Label {
        objectName: "contractHeading"
        Layout.fillWidth: true
        text: information.heading
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 15
        wrapMode: Text.Wrap
        maximumLineCount: information.headingLines
        elide: Text.ElideRight
        color: Theme.textColor
    }
    Label {
        Layout.fillWidth: true
        visible: information.showContractType
        textFormat: Text.PlainText
        text: information.value("contract_name")
        font.pixelSize: 12
        color: Theme.muted
        elide: Text.ElideRight
    }
    RowLayout {
        visible: information.value("client_name").length > 0
        spacing: 6
        Icon { name: "person_outline"; size: 18 }
        Label {
            Layout.fillWidth: true
            text: information.value("client_name")
            textFormat: Text.PlainText
            font.weight: Font.Bold
            elide: Text.ElideRight
            color: Theme.textColor
        }
    }
    RowLayout {
        visible: information.value("car").length > 0
        spacing: 6
        Icon { name: "directions_car"; size: 18 }
        Label {
            Layout.fillWidth: true
            text: information.value("num_auto").length > 0
                  ? information.value("car") + " · " + information.value("num_auto") : information.value("car")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textColor
        }
    }
    Rectangle {
        visible: information.value("comment").length > 0
        Layout.fillWidth: true
        implicitHeight: children[0].implicitHeight + 16
        radius: 10
        color: Theme.noteTint
        border.color: Theme.noteBorder
        RowLayout {
            x: 10
            y: 8
            width: parent.width - 20
            spacing: 8
            Icon { Layout.alignment: Qt.AlignTop; name: "sticky_note_2"; size: 18; color: Theme.cautionText }
            Label {
                Layout.fillWidth: true
                text: information.value("comment")
                textFormat: Text.PlainText
                font.italic: true
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.textColor
            }
        }
    }
}
