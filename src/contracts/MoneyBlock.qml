import QtQuick
import QtQuick.Controls
import TezoCrm.Ui

// A sum on a contract card: the caption, the amount ("—" when there is none) and a detail line.
Column {
    property string caption
    property string amount
    property string detail

    spacing: 2
    Label {
        textFormat: Text.PlainText
        text: parent.caption
        font.pixelSize: 12
        color: Theme.muted
    }
    Label {
        textFormat: Text.PlainText
        text: parent.amount.length > 0 ? parent.amount : "—"
        font.bold: true
        font.pixelSize: 15
        color: Theme.textColor
    }
    Label {
        visible: text.length > 0
        textFormat: Text.PlainText
        text: parent.detail
        font.pixelSize: 12
        color: Theme.muted
    }
}
