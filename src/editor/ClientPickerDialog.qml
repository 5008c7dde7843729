pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Records
import TezoCrm.Editor

// Finds the client of a vehicle or a contract: the first 20 clients matching the text, searched
// as the agent pauses typing; a tapped row is the choice. "Добавить клиента" opens the editor of
// a new client over it.
Dialog {
    id: dialog

    // Null while the picker is closed.
    property ClientPickerState picker
    signal chosen(var client)

    readonly property bool searching: picker ? picker.searching : false
    readonly property string notice: picker ? picker.notice : ""
    readonly property var results: picker ? picker.results : []

    title: "Выберите клиента"
    modal: true
    anchors.centerIn: parent
    width: Math.min(520 + 48, (parent ? parent.width : 568) - 32)
    closePolicy: Popup.CloseOnEscape
    contentHeight: Math.max(360, Math.min(620, parent ? parent.height : 620)) * 0.68
    onOpened: {
        searchField.clear();
        // A new client's editor opened quickly keeps the keyboard.
        if (!dialog.clientEditor) searchField.forceActiveFocus();
    }

    // The new client's editor lives while the picker has one. It is made from its file: the
    // editor holds this picker, so the two types cannot name each other.
    property var clientEditor: null
    function closeClientEditor() {
        if (dialog.clientEditor) dialog.clientEditor.close();
        dialog.clientEditor = null;
    }
    onPickerChanged: closeClientEditor()
    Connections {
        target: dialog.picker
        function onEditorChanged() {
            dialog.closeClientEditor();
            if (dialog.picker.editor === null) return;
            const component = Qt.createComponent("ResourceEditor.qml");
            const editorItem = component.createObject(dialog.parent, {
                objectName: "pickerClientEditor",
                editor: dialog.picker.editor,
                enter: null,
                exit: null,
                // The existing client the new one looks like is the one to take.
                openClientText: "Выбрать"
            });
            if (editorItem === null) {
                console.warn("The client editor could not be made:", component.errorString());
                dialog.picker.closeEditor();
                return;
            }
            editorItem.cancelled.connect(() => { if (dialog.picker) dialog.picker.closeEditor(); });
            editorItem.openClientRequested.connect(client => {
                if (dialog.picker) dialog.picker.closeEditor();
                dialog.chosen(client);
            });
            editorItem.closed.connect(() => editorItem.destroy());
            dialog.clientEditor = editorItem;
            editorItem.open();
        }
        function onSearchCleared() {
            searchField.clear();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: searchField
            objectName: "pickerSearch"
            Layout.fillWidth: true
            placeholderText: "Имя, email или полный номер телефона"
            leftPadding: 40
            rightPadding: 40
            selectByMouse: true
            Accessible.name: "Поиск клиента"
            onTextEdited: if (dialog.picker) dialog.picker.textEdited(text)
            onAccepted: if (dialog.picker) dialog.picker.searchNow(text)
            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
            }
            IconButton {
                visible: searchField.text.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                glyph: "close"
                Accessible.name: "Очистить"
                ToolTip.visible: hovered
                ToolTip.text: "Очистить"
                onClicked: {
                    searchField.clear();
                    if (dialog.picker) dialog.picker.searchNow("");
                }
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            indeterminate: true
            visible: dialog.searching
        }
        Label {
            objectName: "pickerNotice"
            Layout.fillWidth: true
            visible: dialog.notice.length > 0
            textFormat: Text.PlainText
            text: dialog.notice
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.muted
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Label {
                anchors.centerIn: parent
                visible: !dialog.searching && dialog.notice.length === 0
                         && dialog.results.length === 0
                text: "Клиенты не найдены"
                color: Theme.muted
            }
            ListView {
                id: results
                objectName: "pickerResults"
                anchors.fill: parent
                clip: true
                model: dialog.results
                keyNavigationEnabled: true
                ScrollBar.vertical: ScrollBar { }
                delegate: ItemDelegate {
                    id: row
                    objectName: "pickerRow"
                    required property var modelData
                    width: ListView.view.width
                    Accessible.name: dialog.picker ? dialog.picker.title(modelData) : ""
                    onClicked: dialog.chosen(modelData)
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            implicitWidth: 36
                            implicitHeight: 36
                            radius: 18
                            color: Theme.brandTint
                            Icon { anchors.centerIn: parent; name: "person"; color: Theme.brand }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                Layout.fillWidth: true
                                text: dialog.picker ? dialog.picker.title(row.modelData) : ""
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.bold: true
                            }
                            Label {
                                readonly property string line: dialog.picker ? dialog.picker.subtitle(row.modelData) : ""
                                Layout.fillWidth: true
                                visible: line.length > 0
                                text: line
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.muted
                            }
                        }
                        KeptMark {
                            record: row.modelData
                        }
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { implicitWidth: 16 }
        Button {
            objectName: "pickerAddClient"
            highlighted: true
            enabled: dialog.picker !== null
            Accessible.name: "Добавить клиента"
            onClicked: dialog.picker.addClient()
            contentItem: RowLayout {
                spacing: 8
                Icon { name: "person_add"; color: Theme.textOnBrand; size: 20 }
                Label { text: "Добавить клиента"; color: Theme.textOnBrand; font.bold: true }
            }
        }
        Item { Layout.fillWidth: true }
        Button {
            text: "Отмена"
            flat: true
            Accessible.name: text
            onClicked: dialog.reject()
        }
        Item { implicitWidth: 16 }
    }
}
