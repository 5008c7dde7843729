pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import TezoCrm.Ui
import TezoCrm.Records

// A contract in the list: insurer and number, type, client, car and comment, the dates, the
// sum and the income, whether the insurer paid, and the seven actions. One row of columns
// from 1380 pixels wide, stacked below that; the frame tells the renewal mark.
ItemDelegate {
    id: card

    required property var record
    required property bool focused
    required property string heading
    required property bool showsContractType
    required property bool paid
    required property int renewalMark
    required property int companyId
    required property string created
    required property RecordListState pageState
    signal removeRequested(var record, string title)
    // The card the keyboard is on while the list has the focus.
    readonly property bool keyboardCurrent: ListView.isCurrentItem && ListView.view.activeFocus

    function requestRemoval() {
        card.removeRequested(card.record, card.heading);
    }

    function value(key: string): string {
        return CrmFormat.text(record[key]);
    }
    readonly property bool wide: width >= 1380
    readonly property bool prolonged: renewalMark === 1
    readonly property bool leftCompany: renewalMark === 3

    Accessible.role: Accessible.ListItem
    Accessible.name: heading
    padding: 16
    bottomPadding: 20

    background: Rectangle {
        radius: 16
        color: card.focused ? Theme.focusTint
               : card.prolonged ? Theme.positiveTint : card.leftCompany ? Theme.negativeTint : Theme.surface
        border.color: card.activeFocus || card.keyboardCurrent ? Theme.brand : Theme.border
        border.width: card.keyboardCurrent ? 2 : 1
        clip: true
        Rectangle {
            objectName: "markBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            height: 4
            color: card.prolonged ? Theme.positiveStrong : card.leftCompany ? Theme.negativeStrong : Theme.border
        }
    }

    // Only the layout the width calls for is made: a list of contracts holds half the items.
    contentItem: Loader {
        objectName: "contractLayout"
        readonly property url file: card.wide ? "ContractCardWide.qml" : "ContractCardNarrow.qml"
        onFileChanged: setSource(file, { card: card })
        Component.onCompleted: setSource(file, { card: card })
    }
}
