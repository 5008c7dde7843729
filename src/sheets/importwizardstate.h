#pragma once

#include "importplan.h"
#include "importsender.h"
#include "sheettable.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>

#include <memory>

class Outbox;
class TezoApi;

// The import of a spreadsheet into the clients' or the contracts' list, step by step: the file
// (and its sheet), the field of each column, the check of every row (fixed in place or left
// out), the sending with its progress, and the report. Nothing is sent before the agent sends.
class ImportWizardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the list page")

public:
    enum Step { ChooseFile, MatchColumns, Check, Sending, Report };
    Q_ENUM(Step)

private:
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    // "Импорт клиентов" or "Импорт договоров".
    Q_PROPERTY(QString title READ title CONSTANT)
    // What the first step says about the file the kind needs.
    Q_PROPERTY(QString introduction READ introduction CONSTANT)
    // Reading the file or fetching the service's lists and clients: the wait's text, else empty.
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyChanged)
    // Why the last step could not be taken, in Russian; empty when it could.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY tableChanged)
    // Where the file dialogs start: the documents folder, else the home folder.
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)
    Q_PROPERTY(QStringList sheetNames READ sheetNames NOTIFY tableChanged)
    Q_PROPERTY(int sheetIndex READ sheetIndex NOTIFY tableChanged)
    // Each column of the file: {header, samples (its first values joined), key (the field it
    // fills, "" for none), choice (that field's entry in fieldChoices)}.
    Q_PROPERTY(QVariantList columns READ columns NOTIFY columnsChanged)
    // The fields a column may fill, each {key, text}, "Не импортировать" first.
    Q_PROPERTY(QVariantList fieldChoices READ fieldChoices CONSTANT)
    // Required fields no column fills, as "ФИО / организация, Телефон"; empty when none.
    Q_PROPERTY(QString missingFields READ missingFields NOTIFY columnsChanged)
    // "Будет создано: …; пропущено: …"
    Q_PROPERTY(QString summary READ summary NOTIFY planChanged)
    // Rows with problems or left out: {index, line, leftOut, problems: [{key, message, text,
    // suggestions}]}; text is the cell's value as it reads now.
    Q_PROPERTY(QVariantList problemRows READ problemRows NOTIFY planChanged)
    Q_PROPERTY(int readyCount READ readyCount NOTIFY planChanged)
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    // "Осталось около 2 мин", empty until there is a pace.
    Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY progressChanged)
    // The outcome: "Создано: 1 412 договоров и 903 клиента; пропущено: 7; с ошибкой: 2", why it
    // stopped, and the rows not created: {line, status, message}.
    Q_PROPERTY(QString reportSummary READ reportSummary NOTIFY reportChanged)
    Q_PROPERTY(QString stopReason READ stopReason NOTIFY reportChanged)
    Q_PROPERTY(QVariantList reportRows READ reportRows NOTIFY reportChanged)
    // Stopped because the service could not be reached, the rows not sent can be kept on the
    // device and sent from there when it answers again.
    Q_PROPERTY(bool canKeep READ canKeep NOTIFY reportChanged)

public:
    ImportWizardState(TezoApi *api, RecordKind::Kind kind, QObject *parent = nullptr);
    ~ImportWizardState() override;

    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString introduction() const;
    [[nodiscard]] const QString &busyText() const { return m_busyText; }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    [[nodiscard]] static QUrl startFolder();
    [[nodiscard]] const QStringList &sheetNames() const { return m_table.sheetNames; }
    [[nodiscard]] int sheetIndex() const { return int(m_table.sheetIndex); }
    [[nodiscard]] QVariantList columns() const;
    [[nodiscard]] QVariantList fieldChoices() const;
    [[nodiscard]] QString missingFields() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QVariantList problemRows() const;
    [[nodiscard]] int readyCount() const { return int(m_plan.recordCount()); }
    [[nodiscard]] int done() const;
    [[nodiscard]] int total() const;
    [[nodiscard]] QString timeLeft() const;
    [[nodiscard]] QString reportSummary() const;
    [[nodiscard]] const QString &stopReason() const { return m_report.stopReason; }
    [[nodiscard]] QVariantList reportRows() const;
    [[nodiscard]] bool canKeep() const;

    // Where rows an unreachable service stopped can be kept; none: they cannot.
    void setOutbox(Outbox *outbox);

    [[nodiscard]] const ImportPlan &plan() const { return m_plan; }
    [[nodiscard]] const ImportReport &report() const { return m_report; }
    [[nodiscard]] const QStringList &columnKeys() const { return m_columnKeys; }

    // Reads the file (the first sheet) and fetches the service's lists and clients; then the
    // columns are matched.
    QCoro::Task<bool> openFile(QString path);
    Q_INVOKABLE void requestOpenFile(const QUrl &file);
    // Reads another sheet of the same workbook; the matching starts again.
    QCoro::Task<bool> chooseSheet(int index);
    Q_INVOKABLE void requestSheet(int index);
    // The field the column fills ("" for none); a field taken by another column leaves it.
    Q_INVOKABLE void setColumn(int column, const QString &key);
    // From the columns to the check; refused while a required field has no column.
    Q_INVOKABLE void check();
    Q_INVOKABLE void setLeftOut(int index, bool leftOut);
    // The value of the row's field, typed or chosen among the suggestions; the rows are checked
    // again with it. A name of a list is fixed in every row that spells it the same way.
    Q_INVOKABLE void fixCell(int index, const QString &key, const QString &text);
    // Sends the rows ready, from the check or from the report of a stopped import; goes on where
    // a stopped import of the same file ended.
    QCoro::Task<bool> send();
    Q_INVOKABLE void requestSend();
    // Keeps the rows a lost connection stopped (and the new clients they need) on the device, to
    // be sent when the service answers again; the import is then over. A store that refuses the
    // write says so in error() and the rows stay as they were.
    QCoro::Task<bool> keepOnDevice();
    Q_INVOKABLE void requestKeep();
    Q_INVOKABLE void stop();
    // A step back: from the check to the columns, from the columns to the file.
    Q_INVOKABLE void back();
    // The report as a workbook: each row not created, with its line and reason, and the
    // counts. file: a local file URL from the save dialog.
    QString saveReport(const QString &path) const;
    Q_INVOKABLE void requestSaveReport(const QUrl &file);

Q_SIGNALS:
    void stepChanged();
    void busyChanged();
    void errorChanged();
    void tableChanged();
    void columnsChanged();
    void planChanged();
    void progressChanged();
    void reportChanged();
    void message(const QString &text);
    // Sending ended with records created: the list reloads, reminders are synchronised.
    void recordsCreated(const QStringList &contractIds);

private:
    void setStep(Step step);
    void setBusy(const QString &text);
    void setError(const QString &text);
    void replan();
    [[nodiscard]] QCoro::Task<bool> loadServiceData();
    [[nodiscard]] qsizetype columnOf(const QString &key) const;

    QPointer<TezoApi> m_api;
    RecordKind::Kind m_kind;
    Step m_step = ChooseFile;
    QString m_busyText;
    QString m_error;
    QString m_path;
    QString m_fileName;
    QByteArray m_bytes;
    QString m_source; // the file's content, sheet and kind, hashed
    SheetTable m_table;
    QStringList m_columnKeys;
    QSet<qsizetype> m_leftOut;
    ImportContext m_context;
    bool m_serviceDataLoaded = false;
    ImportPlan m_plan;
    std::unique_ptr<ImportSender> m_sender;
    // The sender's progress is passed on at most this often: drawn at every record, the window
    // would spend on frames what the sending needs.
    QTimer m_progressPace;
    ImportReport m_report;
    QPointer<Outbox> m_outbox;
    bool m_keeping = false;
};
