pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import TezoCrm.Ui
import TezoCrm.Sheets

// The import from a spreadsheet, one step at a time: the file, the field of each column, the
// rows with their problems (fixed in place or left out), the sending, the report.
Dialog {
    id: dialog

    required property ImportWizardState wizard
    readonly property int step: wizard.step
    readonly property bool narrow: width < 640

    title: wizard.title
    modal: true
    anchors.centerIn: parent
    width: Math.min(960, (parent ? parent.width : 1000) - 32)
    // The file holds a few lines; the other steps a list each. The sending keeps the check's
    // size: shrinking there would lay out the check's list of rows again as the sending starts,
    // a frame of some 50 ms.
    height: Math.min(step === ImportWizardState.ChooseFile ? 340 : 720,
                     (parent ? parent.height : 760) - 32)
    // While records are on their way the dialog stays: "Остановить" ends the sending first.
    closePolicy: step === ImportWizardState.Sending ? Popup.NoAutoClose : Popup.CloseOnEscape

    header: ColumnLayout {
        spacing: 4
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 20
            text: dialog.title
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            objectName: "importStepTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            textFormat: Text.PlainText
            color: Theme.muted
            text: ["Шаг 1 из 4: файл", "Шаг 2 из 4: столбцы", "Шаг 3 из 4: проверка строк",
                   "Шаг 4 из 4: отправка", "Итог импорта"][dialog.step]
        }
    }

    FileDialog {
        id: openDialog
        title: "Таблица для импорта"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Таблицы (*.xlsx *.csv *.txt)", "Книга Excel (*.xlsx)",
                      "Текстовая таблица (*.csv *.txt)"]
        acceptLabel: "Открыть"
        rejectLabel: "Отмена"
        currentFolder: dialog.wizard.startFolder
        onAccepted: dialog.wizard.requestOpenFile(selectedFile)
    }
    FileDialog {
        id: reportDialog
        title: "Отчёт об импорте"
        fileMode: FileDialog.SaveFile
        nameFilters: ["Книга Excel (*.xlsx)"]
        defaultSuffix: "xlsx"
        acceptLabel: "Сохранить"
        rejectLabel: "Отмена"
        currentFolder: dialog.wizard.startFolder
        selectedFile: dialog.wizard.startFolder + "/Отчёт об импорте.xlsx"
        onAccepted: dialog.wizard.requestSaveReport(selectedFile)
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: Math.min(dialog.step, 4)

        // 1. The file.
        ColumnLayout {
            spacing: 16
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: dialog.wizard.introduction
            }
            FilledButton {
                objectName: "chooseImportFile"
                text: "Выбрать файл…"
                enabled: dialog.wizard.busyText.length === 0
                Accessible.name: "Выбрать файл для импорта"
                onClicked: openDialog.open()
            }
            RowLayout {
                visible: dialog.wizard.busyText.length > 0
                spacing: 12
                BusyIndicator { running: parent.visible }
                Label {
                    textFormat: Text.PlainText
                    text: dialog.wizard.busyText
                }
            }
            Item { Layout.fillHeight: true }
        }

        // 2. The columns.
        ColumnLayout {
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                visible: dialog.wizard.sheetNames.length > 1
                spacing: 12
                Label { text: "Лист:" }
                ChoiceBox {
                    objectName: "importSheet"
                    Layout.preferredWidth: 280
                    model: dialog.wizard.sheetNames
                    currentIndex: dialog.wizard.sheetIndex
                    Accessible.name: "Лист книги"
                    enabled: dialog.wizard.busyText.length === 0
                    onActivated: index => dialog.wizard.requestSheet(index)
                }
                BusyIndicator {
                    visible: running
                    running: dialog.wizard.busyText.length > 0
                    Layout.preferredHeight: 32
                    Layout.preferredWidth: 32
                    Accessible.name: dialog.wizard.busyText
                }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "Файл «" + dialog.wizard.fileName + "». Проверьте, какое поле в каждом "
                      + "столбце; поля со звёздочкой обязательны."
            }
            ListView {
                id: columnList
                objectName: "importColumns"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 4
                model: dialog.wizard.columns
                ScrollBar.vertical: ScrollBar {}
                delegate: GridLayout {
                    id: columnRow
                    required property int index
                    required property var modelData
                    width: columnList.width - 12
                    columns: dialog.narrow ? 1 : 2
                    columnSpacing: 16
                    rowSpacing: 2
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: columnRow.modelData.header
                            textFormat: Text.PlainText
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: columnRow.modelData.samples
                            textFormat: Text.PlainText
                            color: Theme.muted
                            elide: Text.ElideRight
                        }
                    }
                    ChoiceBox {
                        Layout.preferredWidth: dialog.narrow ? -1 : 320
                        Layout.fillWidth: dialog.narrow
                        model: dialog.wizard.fieldChoices
                        textRole: "text"
                        valueRole: "key"
                        // Given, not looked up: the box's own lookup is not ready while its model
                        // is being set.
                        currentIndex: columnRow.modelData.choice
                        Accessible.name: "Поле для столбца «" + columnRow.modelData.header + "»"
                        onActivated: index => dialog.wizard.setColumn(columnRow.index,
                                                                      valueAt(index))
                    }
                }
            }
            Label {
                objectName: "missingFields"
                visible: dialog.wizard.missingFields.length > 0
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.cautionText
                text: "Не выбраны обязательные поля: " + dialog.wizard.missingFields
            }
        }

        // 3. The check.
        ColumnLayout {
            spacing: 12
            Label {
                objectName: "importSummary"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.bold: true
                text: dialog.wizard.summary
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.muted
                text: dialog.wizard.problemRows.length === 0
                      ? "Все строки готовы к импорту."
                      : "Строки с ошибками не будут импортированы: исправьте значение или "
                        + "исключите строку."
            }
            ListView {
                id: problemList
                objectName: "importProblems"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 8
                model: dialog.wizard.problemRows
                ScrollBar.vertical: ScrollBar {}
                delegate: Card {
                    id: problemRow
                    required property var modelData
                    width: problemList.width - 12
                    implicitHeight: problemColumn.implicitHeight + 24
                    ColumnLayout {
                        id: problemColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: "Строка " + problemRow.modelData.line
                                textFormat: Text.PlainText
                                font.bold: true
                            }
                            CheckBox {
                                text: "Не импортировать"
                                checked: problemRow.modelData.leftOut
                                font.capitalization: Font.MixedCase
                                Accessible.name: "Не импортировать строку "
                                                 + problemRow.modelData.line
                                onToggled: dialog.wizard.setLeftOut(problemRow.modelData.index,
                                                                    checked)
                            }
                        }
                        Repeater {
                            model: problemRow.modelData.problems
                            delegate: ColumnLayout {
                                id: problem
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 4
                                Label {
                                    Layout.fillWidth: true
                                    text: problem.modelData.message
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    color: Theme.error
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    visible: problem.modelData.suggestions.length > 0
                                    spacing: 6
                                    Label {
                                        height: 40
                                        verticalAlignment: Text.AlignVCenter
                                        text: "Похожие в CRM:"
                                        color: Theme.muted
                                    }
                                    Repeater {
                                        model: problem.modelData.suggestions
                                        delegate: Button {
                                            required property string modelData
                                            objectName: "importSuggestion"
                                            text: modelData
                                            flat: true
                                            highlighted: true
                                            font.capitalization: Font.MixedCase
                                            Accessible.name: "Заменить на «" + modelData + "»"
                                            onClicked: dialog.wizard.fixCell(
                                                           problemRow.modelData.index,
                                                           problem.modelData.key, modelData)
                                        }
                                    }
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    visible: problem.modelData.key.length > 0
                                    spacing: 8
                                    TextField {
                                        id: fixField
                                        Layout.fillWidth: true
                                        text: problem.modelData.text
                                        placeholderText: "Значение"
                                        Accessible.name: "Новое значение: "
                                                         + problem.modelData.message
                                        onAccepted: fixButton.clicked()
                                    }
                                    Button {
                                        id: fixButton
                                        text: "Исправить"
                                        font.capitalization: Font.MixedCase
                                        Accessible.name: text
                                        onClicked: dialog.wizard.fixCell(
                                                       problemRow.modelData.index,
                                                       problem.modelData.key, fixField.text)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // 4. The sending.
        ColumnLayout {
            spacing: 16
            Item { Layout.fillHeight: true }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                font.bold: true
                text: "Отправлено записей: "
                      + dialog.wizard.done.toLocaleString(Qt.locale("ru_RU"), "f", 0) + " из "
                      + dialog.wizard.total.toLocaleString(Qt.locale("ru_RU"), "f", 0)
            }
            ProgressBar {
                objectName: "importProgress"
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, dialog.wizard.total)
                value: dialog.wizard.done
                Accessible.name: "Ход импорта"
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                color: Theme.muted
                text: dialog.wizard.timeLeft
            }
            Item { Layout.fillHeight: true }
        }

        // 5. The report.
        ColumnLayout {
            spacing: 12
            Label {
                objectName: "importReport"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.bold: true
                text: dialog.wizard.reportSummary
            }
            Label {
                visible: dialog.wizard.stopReason.length > 0
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.cautionText
                text: dialog.wizard.stopReason
                      + ". Созданные записи сохранены; «Продолжить» отправит остальные"
                      + (dialog.wizard.canKeep
                         ? ", а «Сохранить на устройстве» сохранит их здесь: они будут отправлены при подключении."
                         : ".")
            }
            ListView {
                id: reportList
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 4
                model: dialog.wizard.reportRows
                ScrollBar.vertical: ScrollBar {}
                delegate: RowLayout {
                    id: reportRow
                    required property var modelData
                    width: reportList.width - 12
                    spacing: 12
                    Label {
                        Layout.preferredWidth: 90
                        Layout.alignment: Qt.AlignTop
                        text: "Строка " + reportRow.modelData.line
                        textFormat: Text.PlainText
                    }
                    Label {
                        Layout.preferredWidth: 110
                        Layout.alignment: Qt.AlignTop
                        text: reportRow.modelData.status
                        textFormat: Text.PlainText
                        font.bold: true
                    }
                    Label {
                        Layout.fillWidth: true
                        text: reportRow.modelData.message
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.muted
                    }
                }
            }
        }
    }

    footer: ColumnLayout {
        spacing: 4
        Label {
            objectName: "importError"
            visible: dialog.wizard.error.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.error
            text: dialog.wizard.error
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Button {
                visible: dialog.step === ImportWizardState.MatchColumns
                         || dialog.step === ImportWizardState.Check
                text: "Назад"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: dialog.wizard.back()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "importCancel"
                visible: dialog.step !== ImportWizardState.Sending
                         && dialog.step !== ImportWizardState.Report
                text: "Отмена"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Отменить импорт"
                onClicked: dialog.reject()
            }
            Button {
                visible: dialog.step === ImportWizardState.Report
                text: "Сохранить отчёт (.xlsx)"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: reportDialog.open()
            }
            FilledButton {
                objectName: "importDone"
                visible: dialog.step === ImportWizardState.Report
                text: "Готово"
                Accessible.name: "Закрыть импорт"
                onClicked: dialog.reject()
            }
            Button {
                objectName: "importKeep"
                visible: dialog.step === ImportWizardState.Report && dialog.wizard.canKeep
                text: "Сохранить на устройстве"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Сохранить неотправленные строки на устройстве"
                onClicked: dialog.wizard.requestKeep()
            }
            FilledButton {
                objectName: "importNext"
                visible: dialog.step === ImportWizardState.MatchColumns
                         || dialog.step === ImportWizardState.Check
                         || (dialog.step === ImportWizardState.Report
                             && dialog.wizard.stopReason.length > 0)
                enabled: dialog.step !== ImportWizardState.Check || dialog.wizard.readyCount > 0
                text: dialog.step === ImportWizardState.MatchColumns ? "Проверить строки"
                      : dialog.step === ImportWizardState.Check
                        ? "Импортировать: " + dialog.wizard.readyCount.toLocaleString(
                              Qt.locale("ru_RU"), "f", 0)
                        : "Продолжить"
                Accessible.name: text
                onClicked: dialog.step === ImportWizardState.MatchColumns
                           ? dialog.wizard.check() : dialog.wizard.requestSend()
            }
            FilledButton {
                objectName: "importStop"
                visible: dialog.step === ImportWizardState.Sending
                text: "Остановить"
                Accessible.name: "Остановить импорт"
                onClicked: dialog.wizard.stop()
            }
        }
    }
}
