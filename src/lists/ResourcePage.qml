pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Contracts
import TezoCrm.Planner
import TezoCrm.Editor
import TezoCrm.Clients
import TezoCrm.Sheets
import TezoCrm.Lists

// The list of one record kind: search, the planner's filters, the offline card, the count
// line and the records, loaded 50 at a time as the list nears its end.
Item {
    id: page

    required property ResourcePageState state
    readonly property int kind: state.definition.kind
    readonly property bool planner: kind === RecordKind.Planner
    readonly property bool contracts: kind === RecordKind.Contracts
    readonly property bool narrow: width < 720
    property string pendingRemovalTitle
    readonly property Component pagingRow: Qt.createComponent("PagingRow.qml")
    property var pendingRemoval: ({})
    // A row was tapped or Enter pressed on it.
    signal rowOpened(var record)

    // Clients open their card, the other kinds their editor.
    onRowOpened: record => page.kind === RecordKind.Clients ? page.state.openClient(record)
                                                   : page.state.edit(record)

    // Each dialog lives while the state holds what it shows.
    DialogHost {
        value: page.state.editor
        dialog: editorDialog
        role: "editor"
        parentItem: page
    }
    DialogHost {
        value: page.state.details
        dialog: detailsDialog
        role: "details"
        parentItem: page
    }
    DialogHost {
        value: page.state.importWizard
        dialog: importDialog
        role: "wizard"
        parentItem: page
    }
    Component {
        id: detailsDialog
        ClientDetailsDialog {
            objectName: "clientDetails"
            onClosed: destroy()
            onEditRequested: page.state.editClient()
            onRejected: page.state.closeDetails()
        }
    }
    Component {
        id: importDialog
        ImportWizard {
            objectName: "importWizard"
            onClosed: destroy()
            onRejected: page.state.closeImport()
        }
    }
    Component {
        id: editorDialog
        ResourceEditor {
            objectName: "resourceEditor"
            onClosed: destroy()
            onCancelled: page.state.closeEditor()
            onOpenClientRequested: client => {
                page.state.closeEditor();
                page.state.openClient(client);
            }
        }
    }

    // Opens the save dialog for a file of the kind: "xlsx" or "csv".
    function exportAs(suffix: string) {
        exportDialog.suffix = suffix;
        exportDialog.open();
    }

    function confirmRemoval(record: var, title: string) {
        page.pendingRemoval = record;
        page.pendingRemovalTitle = title;
        removeDialog.get().open();
    }

    Shortcut {
        sequence: "Ctrl+F"
        onActivated: searchField.forceActiveFocus()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: page.state.editor === null
        onActivated: page.state.edit({})
    }
    Shortcut {
        sequence: "F5"
        onActivated: page.state.reload()
    }
    Shortcut {
        sequence: "Esc"
        enabled: page.state.exporting
        onActivated: page.state.cancelExport()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: page.narrow ? 16 : 24
        anchors.rightMargin: page.narrow ? 16 : 24
        anchors.topMargin: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            SearchField {
                id: searchField
                objectName: "searchField"
                submitObjectName: "searchSubmit"
                Layout.fillWidth: true
                placeholderText: "Поиск"
                Accessible.name: "Поиск (Ctrl+F)"
                onSubmitted: text => page.state.search(text)
            }
            FilledButton {
                objectName: "addButton"
                text: page.narrow ? "+" : "+  Добавить"
                // The search field gives way; the button keeps its words.
                Layout.minimumWidth: implicitWidth
                Accessible.name: "Добавить"
                ToolTip.visible: hovered
                ToolTip.text: "Добавить (Ctrl+N)"
                onClicked: page.state.edit({})
            }
            RowMenuButton {
                objectName: "pageMenu"
                entries: (page.state.canImport
                          ? [{ text: "Импорт из таблицы", enabled: page.state.importWizard === null,
                               run: () => page.state.openImport() }] : [])
                         .concat([{ text: "Экспорт в Excel (.xlsx)", enabled: !page.state.exporting,
                            run: () => page.exportAs("xlsx") },
                          { text: "Экспорт в CSV", enabled: !page.state.exporting,
                            run: () => page.exportAs("csv") }])
            }
        }

        // The planner's filters, made for the planner only.
        Loader {
            active: page.planner
            visible: active
            Layout.fillWidth: true
            Component.onCompleted: setSource("qrc:/TezoCrm/Planner/PlannerFilterPanel.qml",
                                             { objectName: "filterPanel", state: page.state })
        }

        Rectangle {
            objectName: "offlineCard"
            visible: page.state.offline || page.state.onlyKept
            Layout.fillWidth: true
            implicitHeight: offlineRow.implicitHeight + 24
            radius: Theme.rowRadius
            color: Theme.surface
            border.color: Theme.border
            RowLayout {
                id: offlineRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Icon { name: "cloud_off"; color: Theme.brand }
                ColumnLayout {
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: page.state.onlyKept ? page.state.error : "Показаны сохранённые данные"
                        textFormat: Text.PlainText
                        font.bold: true
                        wrapMode: Text.Wrap
                        color: Theme.textColor
                    }
                    Label {
                        Layout.fillWidth: true
                        text: page.state.onlyKept
                              ? "Показаны записи, сохранённые на устройстве: они будут отправлены при подключении"
                              : "Изменения можно сохранить на устройстве: они будут отправлены при подключении"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.muted
                    }
                }
                Button {
                    objectName: "offlineRetry"
                    visible: page.state.onlyKept
                    text: "Повторить"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Повторить загрузку"
                    onClicked: page.state.reload()
                }
            }
        }

        Label {
            objectName: "countLine"
            visible: !page.state.loading && page.state.error.length === 0
                     && page.state.model.count > 0
            textFormat: Text.PlainText
            text: page.state.countText
            font.pixelSize: 12
            color: Theme.muted
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PageStatus {
                anchors.fill: parent
                loading: page.state.loading
                error: page.state.onlyKept ? "" : page.state.error
                empty: page.state.model.count === 0
                emptyText: "Записей пока нет"
                emptyObjectName: "emptyText"
                retryText: "Повторить"
                onRetry: page.state.reload()
            }

            ListView {
                id: list
                objectName: "recordList"
                anchors.fill: parent
                visible: !page.state.loading && page.state.model.count > 0
                         && (page.state.error.length === 0 || page.state.onlyKept)
                clip: true
                spacing: 10
                bottomMargin: 16
                model: page.state.model
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                ScrollBar.vertical: ScrollBar { }
                Accessible.name: page.state.definition.singular
                delegate: page.planner ? plannerRow : page.contracts ? contractCard : genericRow
                // Rows scrolled out are kept and given the next record that scrolls in: a
                // contract card costs more to make than to fill.
                reuseItems: true
                // The list ends with the paging row while there are more records. Made from
                // its file: an inline component cannot be a footer in a bound file.
                footer: page.pagingRow
                onFooterItemChanged: if (footerItem) footerItem.state = page.state

                // The arrow keys move between rows; Enter opens the row, Delete asks to delete it.
                // Rows of every kind have clicked() and requestRemoval().
                readonly property var currentRow: currentItem
                // Tabbing into the list lands on its first row.
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                Keys.onReturnPressed: if (currentRow) currentRow.clicked()
                Keys.onEnterPressed: if (currentRow) currentRow.clicked()
                Keys.onDeletePressed: if (currentRow) currentRow.requestRemoval()

                // Near the end, the next page.
                onContentYChanged: page.state.scrolled(contentHeight - (contentY + height))
                // Pulled down past the top: reload.
                onDragEnded: if (contentY < -80) page.state.reload()
            }
        }

    }

    Component {
        id: genericRow
        GenericRecordRow {
            width: ListView.view.width
            pageState: page.state
            onRemoveRequested: (record, title) => page.confirmRemoval(record, title)
            onOpenRequested: record => page.rowOpened(record)
        }
    }
    Component {
        id: plannerRow
        PlannerTaskRow {
            width: ListView.view.width
            pageState: page.state
            onRemoveRequested: (record, title) => page.confirmRemoval(record, title)
            onOpenRequested: record => page.rowOpened(record)
        }
    }
    Component {
        id: contractCard
        ContractCard {
            width: ListView.view.width
            pageState: page.state
            onRemoveRequested: (record, title) => page.confirmRemoval(record, title)
        }
    }

    FileDialog {
        id: exportDialog
        // "xlsx" or "csv"
        property string suffix: "xlsx"
        title: suffix === "xlsx" ? "Экспорт в Excel" : "Экспорт в CSV"
        fileMode: FileDialog.SaveFile
        nameFilters: suffix === "xlsx" ? ["Книга Excel (*.xlsx)"] : ["Таблица CSV (*.csv)"]
        defaultSuffix: suffix
        acceptLabel: "Сохранить"
        rejectLabel: "Отмена"
        currentFolder: page.state.exportFolder
        selectedFile: page.state.exportFolder + "/" + page.state.exportName + "." + suffix
        onAccepted: page.state.requestExport(selectedFile, suffix)
    }

    // The export's progress and the question before a removal are made when first needed.
    Connections {
        target: page.state
        function onExportChanged() {
            if (page.state.exporting)
                exportProgress.get();
        }
    }
    // While the export fetches the pages the list has not loaded.
    MadeOnce {
        id: exportProgress
        parentItem: page
        component: Dialog {
            objectName: "exportProgress"
            anchors.centerIn: parent
            modal: true
            closePolicy: Popup.NoAutoClose
            visible: page.state.exporting
            title: "Экспорт"
            width: Math.min(420, page.width - 32)
            ColumnLayout {
                width: parent.width
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: page.state.exportTotal > 0
                          ? "Получено записей: " + page.state.exportedCount + " из "
                            + page.state.exportTotal
                          : "Получение записей…"
                    wrapMode: Text.Wrap
                }
                ProgressBar {
                    Layout.fillWidth: true
                    indeterminate: page.state.exportTotal <= 0
                    value: page.state.exportTotal > 0
                           ? page.state.exportedCount / page.state.exportTotal : 0
                    Accessible.name: "Ход экспорта"
                }
            }
            footer: Row {
                layoutDirection: Qt.RightToLeft
                padding: 16
                Button {
                    objectName: "cancelExport"
                    text: "Отмена"
                    flat: true
                    Accessible.name: "Отменить экспорт (Esc)"
                    onClicked: page.state.cancelExport()
                }
            }
        }
    }

    MadeOnce {
        id: removeDialog
        parentItem: page
        component: ConfirmDialog {
            objectName: "removeDialog"
            confirmObjectName: "confirmRemove"
            title: "Подтвердите удаление"
            message: "Удалить " + (page.contracts ? "договор" : page.state.definition.singular) + "?"
            onAccepted: page.state.requestRemove(page.pendingRemoval)
        }
    }
}
