import QtQuick
import QtQuick.Controls
import TezoCrm.Ui
import TezoCrm.Statistics

// The statistics chart as the page shows it: the painting, its name and summary for assistive
// technology, a tooltip with the exact value of the point under the mouse or of the point chosen
// with the arrow keys, and a focus frame with a ring on the chosen point.
StatisticsChart {
    id: chart

    // The mouse wins over the keyboard's choice while it is over the chart.
    readonly property bool pointShown: hoverIndex >= 0 || (activeFocus && currentIndex >= 0)
    readonly property point shownPosition: hoverIndex >= 0 ? hoverPosition : currentPosition
    readonly property string shownText: hoverIndex >= 0 ? hoverText : currentText

    Accessible.role: Accessible.Chart
    Accessible.name: chart.accessibleName
    Accessible.description: chart.accessibleDescription
    Accessible.focusable: true
    Accessible.focused: chart.activeFocus

    Rectangle {
        objectName: "statisticsChartFocusFrame"
        anchors.fill: parent
        visible: chart.activeFocus
        color: "transparent"
        radius: 8
        border.width: 2
        border.color: Theme.secondary
        Accessible.ignored: true
    }

    Rectangle {
        objectName: "statisticsChartCurrentRing"
        visible: chart.activeFocus && chart.currentIndex >= 0
        width: 16
        height: 16
        radius: 8
        x: chart.currentPosition.x - width / 2
        y: chart.currentPosition.y - height / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.textColor
        Accessible.ignored: true
    }

    ToolTip {
        objectName: "statisticsChartToolTip"
        visible: chart.pointShown
        text: chart.shownText
        delay: 0
        x: chart.shownPosition.x - width / 2
        y: chart.shownPosition.y - height - 10
    }
}
