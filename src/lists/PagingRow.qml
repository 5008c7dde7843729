import QtQuick
import QtQuick.Controls
import TezoCrm.Ui
import TezoCrm.Records

// The last row of a list while the service has more records: a spinner while the next page
// loads, otherwise "Показать ещё". The list sets the state once it has made the row.
Item {
    id: row

    property RecordListState state: null
    readonly property bool shown: state !== null && state.hasMore && !state.loading
                                  && state.error.length === 0

    objectName: "pagingRow"
    width: ListView.view ? ListView.view.width : 0
    height: shown ? 60 : 0
    visible: shown

    BusyIndicator {
        anchors.centerIn: parent
        running: row.shown && row.state.loadingMore
        visible: running
        Accessible.name: "Загрузка"
    }
    Button {
        objectName: "moreButton"
        anchors.centerIn: parent
        visible: row.shown && !row.state.loadingMore
        flat: true
        font.capitalization: Font.MixedCase
        Accessible.name: "Показать ещё"
        onClicked: row.state.requestMore()
        contentItem: Row {
            spacing: 6
            Icon { name: "expand_more"; color: Theme.brand; size: 20 }
            Label { text: "Показать ещё"; color: Theme.brand }
        }
        background: Rectangle {
            implicitHeight: 40
            radius: Theme.buttonRadius
            color: "transparent"
            border.color: Theme.brand
        }
    }
}
