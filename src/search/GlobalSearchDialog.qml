pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Search

// The global search over the whole window: the query with a back and a clear button, and under
// it the hint, the progress, a failure, "Ничего не найдено" or the hits grouped by kind. The
// keys: type and Enter searches, Up and Down move through the hits, Enter opens the marked hit,
// Esc closes. Choosing a hit closes the page; the search state tells the home screen which.
Popup {
    id: dialog

    required property GlobalSearchState search
    readonly property bool narrow: width < 720

    // A fresh search each time: no query, no hits from last time.
    function openSearch() {
        dialog.search.reset();
        dialog.open();
        // Typing straight after Ctrl+K goes into the field, not lost to the opening animation.
        field.forceActiveFocus();
    }


    objectName: "globalSearchDialog"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onOpened: field.forceActiveFocus()

    Connections {
        target: dialog.search
        function onChosen() { dialog.close(); }
        function onMarkedRowChanged() {
            if (dialog.search.markedRow >= 0)
                list.positionViewAtIndex(dialog.search.markedRow, ListView.Contain);
        }
    }

    background: Rectangle {
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BarSurface {
            Layout.fillWidth: true
            implicitHeight: 64

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 8
                spacing: 4

                IconButton {
                    objectName: "searchBack"
                    glyph: "arrow_back"
                    font.pixelSize: 24
                    focusPolicy: Qt.NoFocus
                    Accessible.name: "Назад"
                    ToolTip.visible: hovered
                    ToolTip.text: "Назад"
                    onClicked: dialog.close()
                }
                TextField {
                    id: field
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: "Поиск"
                    selectByMouse: true
                    font.pixelSize: 18
                    text: dialog.search.query
                    Accessible.name: "Глобальный поиск"
                    background: null
                    onTextEdited: dialog.search.query = text
                    Keys.onDownPressed: dialog.search.moveMark(1)
                    Keys.onUpPressed: dialog.search.moveMark(-1)
                    Keys.onReturnPressed: dialog.search.accept()
                    Keys.onEnterPressed: dialog.search.accept()
                    Keys.onEscapePressed: dialog.close()
                }
                IconButton {
                    objectName: "searchClear"
                    visible: dialog.search.query.length > 0
                    glyph: "close"
                    font.pixelSize: 24
                    focusPolicy: Qt.NoFocus
                    Accessible.name: "Очистить"
                    ToolTip.visible: hovered
                    ToolTip.text: "Очистить"
                    onClicked: {
                        dialog.search.clear();
                        field.forceActiveFocus();
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "searchProgress"
                anchors.centerIn: parent
                running: dialog.search.loading && !dialog.search.hintShown
                visible: running
                Accessible.name: "Поиск…"
            }

            Label {
                objectName: "searchStatus"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 560)
                visible: text.length > 0
                text: dialog.search.statusText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: dialog.search.hintShown ? Theme.muted : Theme.textColor
                Accessible.role: dialog.search.hintShown ? Accessible.StaticText
                                                         : Accessible.AlertMessage
                Accessible.name: text
            }

            ListView {
                id: list
                objectName: "searchHits"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 960)
                visible: dialog.search.submitted && !dialog.search.loading
                         && dialog.search.statusText.length === 0
                topMargin: 8
                bottomMargin: 16
                clip: true
                model: dialog.search.hits
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { }
                Accessible.role: Accessible.List
                Accessible.name: "Результаты поиска"

                // Runs of hits of one kind get a heading; the order stays as received.
                section.property: "group"

                delegate: Column {
                    id: entry
                    required property int index
                    required property string title
                    required property string subtitle
                    required property string kindLabel
                    required property string glyph
                    required property string group

                    objectName: "searchHit_" + entry.index
                    width: ListView.view.width

                    Label {
                        objectName: "hitGroup"
                        width: parent.width
                        visible: entry.ListView.section !== entry.ListView.previousSection
                        leftPadding: dialog.narrow ? 16 : 24
                        topPadding: 14
                        bottomPadding: 6
                        textFormat: Text.PlainText
                        text: entry.group
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        color: Theme.muted
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    ItemDelegate {
                        id: row
                        objectName: "hitRow"
                        width: parent.width
                        leftPadding: dialog.narrow ? 16 : 24
                        rightPadding: dialog.narrow ? 16 : 24
                        topPadding: 10
                        bottomPadding: 10
                        focusPolicy: Qt.NoFocus
                        highlighted: entry.index === dialog.search.markedRow
                        Accessible.name: entry.kindLabel.length > 0
                                         ? entry.title + ", " + entry.kindLabel : entry.title
                        Accessible.description: entry.subtitle
                        onClicked: dialog.search.choose(entry.index)

                        contentItem: RowLayout {
                            spacing: 16

                            Rectangle {
                                Layout.preferredWidth: 40
                                Layout.preferredHeight: 40
                                radius: 20
                                color: Theme.brandTint
                                Icon {
                                    anchors.centerIn: parent
                                    name: entry.glyph
                                    color: Theme.brand
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    objectName: "hitTitle"
                                    Layout.fillWidth: true
                                    text: entry.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    font.weight: Font.Bold
                                    color: Theme.textColor
                                }
                                Label {
                                    objectName: "hitSubtitle"
                                    Layout.fillWidth: true
                                    visible: entry.subtitle.length > 0
                                    text: entry.subtitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.muted
                                }
                            }
                            Label {
                                objectName: "hitKind"
                                visible: entry.kindLabel.length > 0
                                textFormat: Text.PlainText
                                text: entry.kindLabel
                                color: Theme.muted
                                font.pixelSize: 13
                            }
                        }

                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: Theme.border
                        }
                    }
                }
            }
        }
    }
}
