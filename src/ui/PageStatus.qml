import QtQuick
import QtQuick.Controls

// What a page shows in place of its list: a busy indicator while it loads (after a moment),
// the failure with an optional retry, or a line saying there is nothing yet. Fills the place of
// the list; shows nothing once there are rows.
Item {
    id: status

    property bool loading
    property string error
    property bool empty
    property string emptyText
    // Offered with a failure when set.
    property string retryText
    // For tests.
    property alias busyObjectName: busy.objectName
    property alias emptyObjectName: emptyLabel.objectName
    signal retry

    DelayedBusyIndicator {
        id: busy
        anchors.centerIn: parent
        active: status.loading
    }
    ErrorPanel {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: !status.loading && status.error.length > 0
        text: status.error
        retryText: status.retryText
        onRetry: status.retry()
    }
    Label {
        id: emptyLabel
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 480)
        visible: !status.loading && status.error.length === 0 && status.empty
        textFormat: Text.PlainText
        text: status.emptyText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.muted
    }
}
