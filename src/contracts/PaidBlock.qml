import QtQuick
import QtQuick.Controls
import TezoCrm.Ui

// Whether the insurer has paid the agent.
Column {
    id: block

    required property bool paid

    spacing: 2
    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: block.paid ? "done_all" : "remove_done"
        color: block.paid ? Theme.positive : Theme.negative
    }
    Label {
        textFormat: Text.PlainText
        text: block.paid ? "Получена" : "Не получена"
        font.pixelSize: 12
        color: block.paid ? Theme.positive : Theme.negative
    }
}
