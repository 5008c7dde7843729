/*
 * Takes a spreadsheet through import as a chain of steps held in one object: the file is read in a
 * worker thread, columns are matched to fields, a plan is built, the plan is sent and the outcome
 * reported. The table and column keys are the working data; corrections edit them and the whole
 * plan is then rebuilt from them. The service's dictionaries and clients are fetched before
 * matching, because the plan is checked against them. Coroutines hold a QPointer to the object and
 * test it after a wait, since the object may be destroyed meanwhile. The request methods start
 * these coroutines detached or adapt file URLs for QML.
 */
#include "importwizardstate.h"

#include "apiexception.h"
#include "detached.h"
#include "importvalues.h"
#include "operationcancelled.h"
#include "outbox.h"
#include "recordliststate.h"
#include "securestoreerror.h"
#include "sheetreader.h"
#include "sheetwriter.h"
#include "tezoapi.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace {

// A file's bytes and its first sheet as read, or why it could not be.
struct FileReading {
    QByteArray bytes;
    SheetReading reading;
};

// Runs in a worker, so it takes only a path and returns its result by value, touching no wizard
// state. A file that cannot be opened comes back with an error in the reading and no bytes.
FileReading readFile(const QString &path)
{
    FileReading read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.reading.error = QStringLiteral("Не удалось открыть файл: ") + file.errorString();
        return read;
    }
    const SheetLimits limits;
    // One byte past the limit is enough to tell a file that is too large from one exactly at the
    // limit, without loading the rest of it.
    read.bytes = file.read(limits.fileBytes + 1);
    read.reading = readSheet(read.bytes, 0, limits);
    return read;
}

// The switch has no default, so a compiler can warn when a new status lacks a text. NotSent leaves
// the switch and takes the text after it.
QString statusText(ImportOutcome::Status status)
{
    switch (status) {
    case ImportOutcome::Status::Created:
        return QStringLiteral("Создана");
    case ImportOutcome::Status::Skipped:
        return QStringLiteral("Пропущена");
    case ImportOutcome::Status::Failed:
        return QStringLiteral("Ошибка");
    case ImportOutcome::Status::Kept:
        return QStringLiteral("Сохранена на устройстве");
    case ImportOutcome::Status::NotSent:
        break;
    }
    return QStringLiteral("Не отправлена");
}

// The clients on the service, every page of them, for the check of duplicates and of whose
// contract a row is.
QCoro::Task<QVariantList> allClients(TezoApi *api)
{
    // Pages are counted from 1 and joined in the order they arrive. With 250 clients and full
    // pages of 100, the third request brings the last 50 and ends the loop.
    QVariantList clients;
    PageQuery query;
    query.limit = 100;
    for (int page = 1;; ++page) {
        const TezoPage answer = co_await api->resourcePage(QStringLiteral("clients"), page, query);
        for (const auto &item : answer.items)
            clients.append(item.toObject().toVariantMap());
        // The test for an empty page ends the loop even if the service goes on reporting that
        // there is more.
        if (!answer.hasMore || answer.items.isEmpty()) break;
    }
    co_return clients;
}

} // namespace

ImportWizardState::ImportWizardState(TezoApi *api, RecordKind::Kind kind, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_kind(kind)
{
    m_context.kind = kind;
    // The timer is single-shot: it fires once after a sender's signal starts it and then stays
    // idle until the next signal, so nothing is redrawn while no records are moving.
    m_progressPace.setSingleShot(true);
    m_progressPace.setInterval(std::chrono::milliseconds(100));
    connect(&m_progressPace, &QTimer::timeout, this, &ImportWizardState::progressChanged);
}

ImportWizardState::~ImportWizardState() = default;

QUrl ImportWizardState::startFolder()
{
    return RecordListState::exportFolder();
}

QString ImportWizardState::title() const
{
    return m_kind == RecordKind::Contracts ? QStringLiteral("Импорт договоров")
                                           : QStringLiteral("Импорт клиентов");
}

QString ImportWizardState::introduction() const
{
    return QStringLiteral("Выберите книгу Excel (.xlsx) или таблицу CSV: первая строка — заголовки "
                          "столбцов, каждая следующая — %1. Ничего не будет отправлено, пока вы не "
                          "проверите строки.")
        .arg(m_kind == RecordKind::Contracts ? QStringLiteral("договор с клиентом")
                                             : QStringLiteral("клиент"));
}

// Like setBusy() and setError(), it emits only on a real change, so callers may set the same value
// again without waking the bindings.
void ImportWizardState::setStep(Step step)
{
    if (m_step == step) return;
    m_step = step;
    Q_EMIT stepChanged();
}

void ImportWizardState::setBusy(const QString &text)
{
    if (m_busyText == text) return;
    m_busyText = text;
    Q_EMIT busyChanged();
}

void ImportWizardState::setError(const QString &text)
{
    if (m_error == text) return;
    m_error = text;
    Q_EMIT errorChanged();
}

// Fetches once in the life of the object: later files and sheets are checked against the same
// dictionaries and clients. Returns false with the error set when the service fails; the loaded
// flag then stays unset, so opening a file again repeats the fetch.
QCoro::Task<bool> ImportWizardState::loadServiceData()
{
    if (m_serviceDataLoaded) co_return true;
    QPointer self(this);
    setBusy(QStringLiteral("Загрузка справочников и клиентов из CRM…"));
    std::optional<QString> failure;
    try {
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        QVariantMap dictionaries = co_await m_api->dictionaries();
        if (!self) throw OperationCancelled();
        QVariantList clients = co_await allClients(m_api);
        if (!self) throw OperationCancelled();
        // The context is filled only after both answers have arrived, so a failure of the second
        // request does not leave new dictionaries beside missing clients.
        m_context.dictionaries = std::move(dictionaries);
        m_context.clients = std::move(clients);
        m_serviceDataLoaded = true;
    } catch (const ApiException &error) {
        failure = error.message();
    }
    // The object may also have gone while a request was failing, so this test comes before the
    // first use of a member after the try block.
    if (!self) throw OperationCancelled();
    setBusy({});
    if (failure) {
        setError(QStringLiteral("Не удалось получить данные CRM для проверки: ") + *failure);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ImportWizardState::openFile(QString path)
{
    QPointer self(this);
    setError({});
    setBusy(QStringLiteral("Чтение файла…"));
    // In a worker: a large workbook takes a while to unpack and read, and the window answers
    // meanwhile.
    FileReading file = co_await QtConcurrent::run(readFile, path);
    if (!self) co_return false;
    setBusy({});
    if (!file.reading.ok()) {
        setError(file.reading.error);
        co_return false;
    }
    // The members are replaced only after this succeeds. If the file cannot be read or the service
    // data cannot be fetched, the table opened earlier stays as it was.
    if (!co_await loadServiceData()) co_return false;
    if (!self) co_return false;
    m_path = path;
    m_fileName = QFileInfo(path).fileName();
    m_bytes = std::move(file.bytes);
    m_table = std::move(file.reading.table);
    co_return co_await chooseSheet(0);
}

QCoro::Task<bool> ImportWizardState::chooseSheet(int index)
{
    QPointer self(this);
    setError({});
    // openFile() has just stored sheet 0, so its call with index 0 skips a second reading when
    // that table has rows. Another index is read from the kept bytes, not from the disk, so a file
    // changed or removed since then does not matter.
    if (index != m_table.sheetIndex || m_table.rows.isEmpty()) {
        setBusy(QStringLiteral("Чтение листа…"));
        // The lambda captures its own handle on the bytes and no this pointer, so the worker stays
        // valid if the wizard is destroyed while it reads.
        SheetReading reading = co_await QtConcurrent::run(
            [bytes = m_bytes, index] { return readSheet(bytes, index); });
        if (!self) co_return false;
        setBusy({});
        if (!reading.ok()) {
            setError(reading.error);
            co_return false;
        }
        m_table = std::move(reading.table);
    }
    // The identity given to the sender: the same bytes, kind and sheet give the same value again,
    // which is how a stopped import is recognised. Cells fixed in the wizard do not alter it, as
    // the original bytes are hashed and not the table. The colon keeps number pairs apart: kind 1
    // with sheet 12 and kind 11 with sheet 2 would both read "112" without it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_bytes);
    hash.addData(QByteArray::number(m_kind) + ':' + QByteArray::number(m_table.sheetIndex));
    m_source = QString::fromLatin1(hash.result().toHex());
    QStringList headers;
    for (const SheetCell &cell : m_table.rows.first().cells)
        headers.append(importCellText(cell));
    m_columnKeys = guessImportColumns(headers, m_kind);
    // Gives each column of the table an entry even where the header row is shorter than the widest
    // row. Added entries are empty keys, meaning the column is not imported.
    m_columnKeys.resize(m_table.columnCount());
    // The left-out set holds row positions of the previous table, which would point at unrelated
    // rows in this one.
    m_leftOut.clear();
    Q_EMIT tableChanged();
    Q_EMIT columnsChanged();
    setStep(MatchColumns);
    co_return true;
}

void ImportWizardState::requestOpenFile(const QUrl &file)
{
    if (!file.isLocalFile()) {
        setError(QStringLiteral("Выберите файл на этом компьютере"));
        return;
    }
    startDetached(openFile(file.toLocalFile()), "Opening a spreadsheet to import");
}

void ImportWizardState::requestSheet(int index)
{
    startDetached(chooseSheet(index), "Reading a sheet to import");
}

// Built anew from the table and the keys at each read, so it needs no upkeep beyond the
// columnsChanged signal. Without a table the list is empty.
QVariantList ImportWizardState::columns() const
{
    QVariantList list;
    if (m_table.rows.isEmpty()) return list;
    const SheetRow &header = m_table.rows.first();
    for (qsizetype column = 0; column < m_columnKeys.size(); ++column) {
        QStringList samples;
        // Starts below the header and passes over blank cells, so the samples are the first three
        // values present and not the first three rows. A column with fewer values is searched to
        // the end of the table.
        for (qsizetype row = 1; row < m_table.rows.size() && samples.size() < 3; ++row) {
            const QString text = importCellText(m_table.rows.at(row).cell(column));
            if (!text.isEmpty()) samples.append(text);
        }
        QString title = importCellText(header.cell(column));
        // The fallback counts from one: the column at position 2 without a header is shown as
        // "Столбец 3".
        if (title.isEmpty()) title = QStringLiteral("Столбец %1").arg(column + 1);
        // The entry of fieldChoices(): "Не импортировать" first, then the fields in order.
        const QString &key = m_columnKeys.at(column);
        const QList<ImportField> &fields = importFields(m_kind);
        const auto field = std::find_if(fields.cbegin(), fields.cend(),
            [&key](const ImportField &each) { return each.key == key; });
        // The added 1 makes room for the "no import" entry: the field at offset 2 gives choice 3.
        // An empty or unknown key gives 0.
        const qsizetype choice
            = key.isEmpty() || field == fields.cend() ? 0 : 1 + (field - fields.cbegin());
        list.append(QVariantMap{{QStringLiteral("header"), title},
            {QStringLiteral("samples"), samples.join(QStringLiteral(" · "))},
            {QStringLiteral("key"), key}, {QStringLiteral("choice"), int(choice)}});
    }
    return list;
}

QVariantList ImportWizardState::fieldChoices() const
{
    // The order here must match the arithmetic in columns(), which takes this first entry as 0 and
    // the fields from 1 on. The asterisk marks a required field in the text only; the key stays
    // plain.
    QVariantList choices{QVariantMap{{QStringLiteral("key"), QString()},
        {QStringLiteral("text"), QStringLiteral("Не импортировать")}}};
    for (const ImportField &field : importFields(m_kind)) {
        choices.append(QVariantMap{{QStringLiteral("key"), field.key},
            {QStringLiteral("text"),
                field.required ? field.label + QStringLiteral(" *") : field.label}});
    }
    return choices;
}

// The position of the column that fills the field, or -1. An empty key is refused first, as
// indexOf() would otherwise find the first column that is not imported.
qsizetype ImportWizardState::columnOf(const QString &key) const
{
    return key.isEmpty() ? -1 : m_columnKeys.indexOf(key);
}

QString ImportWizardState::missingFields() const
{
    QStringList missing;
    for (const ImportField &field : importFields(m_kind)) {
        if (field.required && columnOf(field.key) < 0) missing.append(field.label);
    }
    return missing.join(QStringLiteral(", "));
}

void ImportWizardState::setColumn(int column, const QString &key)
{
    // An index outside the columns or a key unknown for this kind is ignored without an error. An
    // empty key passes, since it is how a column is released.
    if (column < 0 || column >= m_columnKeys.size()) return;
    if (!key.isEmpty() && !importField(m_kind, key)) return;
    // Keeps each field with at most one column, which columnOf() relies on when it returns the
    // first match. Choosing the field a column already has clears nothing.
    if (const qsizetype other = columnOf(key); other >= 0 && other != column)
        m_columnKeys[other].clear();
    m_columnKeys[column] = key;
    setError({});
    Q_EMIT columnsChanged();
}

// Makes the whole plan again from the table, the keys, the service's data and the left-out rows,
// rather than patching single rows. One fix can thus change the verdict on other rows too.
void ImportWizardState::replan()
{
    m_plan = planImport(m_table, 0, m_columnKeys, m_context, m_leftOut);
    Q_EMIT planChanged();
}

void ImportWizardState::check()
{
    if (const QString missing = missingFields(); !missing.isEmpty()) {
        setError(QStringLiteral("Выберите столбцы для обязательных полей: ") + missing);
        return;
    }
    setError({});
    // The plan is ready before the step changes, so whatever reacts to the new step finds the
    // current rows.
    replan();
    setStep(Check);
}

QString ImportWizardState::summary() const
{
    return m_plan.summary(m_kind);
}

QVariantList ImportWizardState::problemRows() const
{
    QVariantList rows;
    for (const ImportRow &row : m_plan.rows) {
        // A left-out row is listed even when it has no problems, so that the agent can still find
        // it and take it back.
        if (row.problems.isEmpty() && !row.leftOut) continue;
        QVariantList problems;
        for (const ImportProblem &problem : row.problems) {
            // A problem whose key no column fills has no cell to show, so its text is empty.
            const qsizetype column = columnOf(problem.key);
            problems.append(QVariantMap{{QStringLiteral("key"), problem.key},
                {QStringLiteral("message"), problem.message},
                {QStringLiteral("text"),
                    column < 0 ? QString()
                               : importCellText(m_table.rows.at(row.index).cell(column))},
                {QStringLiteral("suggestions"), problem.suggestions}});
        }
        // index is the row's position in the table, the value setLeftOut() and fixCell() expect
        // back; line is carried separately for display.
        rows.append(QVariantMap{{QStringLiteral("index"), int(row.index)},
            {QStringLiteral("line"), row.line}, {QStringLiteral("leftOut"), row.leftOut},
            {QStringLiteral("problems"), problems}});
    }
    return rows;
}

void ImportWizardState::setLeftOut(int index, bool leftOut)
{
    // Nothing is replanned when the row is already in the wanted state.
    if (leftOut == m_leftOut.contains(index)) return;
    if (leftOut)
        m_leftOut.insert(index);
    else
        m_leftOut.remove(index);
    replan();
}

void ImportWizardState::fixCell(int index, const QString &key, const QString &text)
{
    const qsizetype column = columnOf(key);
    // Row 0 holds the headers and cannot be fixed. A field that no column fills has no cell to
    // write to.
    if (column < 0 || index <= 0 || index >= m_table.rows.size()) return;
    const QString value = text.trimmed();
    // The typed value is stored as a text cell and is read like any text of the file when the plan
    // is rebuilt. Blank input empties the cell.
    const SheetCell fixed = value.isEmpty() ? SheetCell() : SheetCell::fromText(value);
    // A name of a list is fixed in every row that spells it the same way: the file has one
    // insurer written "Надёжный причал" many times, not once.
    const ImportField *field = importField(m_kind, key);
    const bool everywhere = field && field->reading == ImportField::Reading::Choice;
    // Taken before the loop, because the loop overwrites this very cell and the later rows must
    // still be compared with the old spelling.
    const QString wrong = importCellText(m_table.rows.at(index).cell(column));
    for (qsizetype row = 1; row < m_table.rows.size(); ++row) {
        // Other rows follow only for a field chosen from a list, and only when their trimmed text
        // is exactly the same. An empty value is not spread: filling one blank cell would
        // otherwise fill each blank cell of the column.
        if (row != index
            && (!everywhere || wrong.isEmpty()
                || importCellText(m_table.rows.at(row).cell(column)) != wrong)) {
            continue;
        }
        QList<SheetCell> &cells = m_table.rows[row].cells;
        // A row may hold fewer cells than the table has columns. Writing to column 5 of a row with
        // 3 cells first extends it to 6.
        if (cells.size() <= column) cells.resize(column + 1);
        cells[column] = fixed;
    }
    replan();
}

int ImportWizardState::done() const
{
    return m_sender ? int(m_sender->done()) : 0;
}

int ImportWizardState::total() const
{
    return m_sender ? int(m_sender->total()) : 0;
}

QString ImportWizardState::timeLeft() const
{
    // A negative number stands for no estimate, whether from the sender or because there is no
    // sender yet.
    const int seconds = m_sender ? m_sender->secondsLeft() : -1;
    if (seconds < 0) return {};
    if (seconds < 60) return QStringLiteral("Осталось около %1 с").arg(std::max(seconds, 1));
    // Minutes are rounded up: 60 seconds give 1, 61 give 2 and 120 still give 2. Below a minute,
    // zero seconds are shown as 1.
    return QStringLiteral("Осталось около %1 мин").arg((seconds + 59) / 60);
}

QCoro::Task<bool> ImportWizardState::send()
{
    // From the check, or from the report of a stopped import to go on with it.
    const bool goesOn = m_step == Report && !m_report.stopReason.isEmpty();
    // While the step is Sending, neither condition holds, so a second request during a running
    // import is refused. A finished report without a stop reason cannot be sent again either.
    if ((m_step != Check && !goesOn) || !m_api) co_return false;
    if (m_plan.recordCount() == 0) {
        setError(QStringLiteral("Нет строк, готовых к импорту"));
        co_return false;
    }
    QPointer self(this);
    setError({});
    // Each run has its own sender, but with the same source value, so going on after a stop refers
    // to the same import.
    m_sender = std::make_unique<ImportSender>(m_api, m_kind, m_source);
    // The first signal starts the 100 ms timer and those that arrive while it runs add nothing, so
    // a burst of 50 records within that time leads to one update.
    connect(m_sender.get(), &ImportSender::progressChanged, this, [this] {
        if (!m_progressPace.isActive()) m_progressPace.start();
    });
    setStep(Sending);
    Q_EMIT progressChanged();
    ImportReport report;
    try {
        report = co_await m_sender->send(m_plan);
    } catch (const ApiException &error) {
        // The failure becomes a stop reason, so the wizard still reaches the report, and from
        // there send() may be called again.
        report.stopReason = error.message();
    }
    if (!self) co_return false;
    // A tick still pending is dropped and the final numbers are announced at once, so the last
    // records do not wait for the timer.
    m_progressPace.stop();
    Q_EMIT progressChanged();
    m_report = std::move(report);
    // The step changes before reportChanged is emitted because canKeep() reads the step as well as
    // the report, and its property is announced by that signal alone.
    setStep(Report);
    Q_EMIT reportChanged();
    if (m_report.count(ImportOutcome::Status::Created) > 0) {
        Q_EMIT recordsCreated(m_report.createdContractIds);
    }
    co_return true;
}

void ImportWizardState::setOutbox(Outbox *outbox)
{
    if (m_outbox == outbox) return;
    m_outbox = outbox;
    // canKeep() depends on the outbox, so its binding must be read again.
    Q_EMIT reportChanged();
}

bool ImportWizardState::canKeep() const
{
    // A stop for another reason than an unreachable service does not qualify, nor does a report in
    // which no row is left unsent.
    return m_outbox && m_sender && m_step == Report && m_report.unreachable
        && m_report.count(ImportOutcome::Status::NotSent) > 0;
}

QCoro::Task<bool> ImportWizardState::keepOnDevice()
{
    // The flag refuses a second call while the first is still waiting for the store, which would
    // hand over the same rows twice.
    if (!canKeep() || m_keeping) co_return false;
    QPointer self(this);
    m_keeping = true;
    setError({});
    bool kept = false;
    try {
        co_await m_outbox->keepAll(keptImportChanges(m_kind, m_plan, m_report));
        kept = true;
    } catch (const SecureStoreError &error) {
        if (self) setError(notKeptMessage(error.message()));
    }
    // With the wizard gone, the caller still learns whether the rows were stored, but no member
    // may be touched.
    if (!self) co_return kept;
    m_keeping = false;
    // The outcomes and the stop reason are untouched here and the flag is already cleared, so
    // keeping can be tried again or the sending continued.
    if (!kept) co_return false;
    // Kept, the rows are the outbox's to send: going on with the import would send them again.
    for (ImportOutcome &outcome : m_report.outcomes) {
        if (outcome.status == ImportOutcome::Status::NotSent)
            outcome.status = ImportOutcome::Status::Kept;
    }
    // Without a stop reason send() refuses to start from the report, and this is what actually
    // closes the import.
    m_report.stopReason.clear();
    m_report.unreachable = false;
    co_await m_sender->forget();
    if (!self) co_return true;
    Q_EMIT reportChanged();
    Q_EMIT message(keptOnDeviceMessage());
    co_return true;
}

void ImportWizardState::requestKeep()
{
    startDetached(keepOnDevice(), "Keeping an import's rows on the device");
}

void ImportWizardState::requestSend()
{
    startDetached(send(), "Importing a spreadsheet");
}

// Passes on the request and leaves the step alone: the report appears when the awaited sending in
// send() returns.
void ImportWizardState::stop()
{
    if (m_sender) m_sender->stop();
}

// From sending, the report or the first step there is no way back, and only the error is cleared.
// The table, the column choices and the fixes are kept, so going forward again continues with
// them.
void ImportWizardState::back()
{
    setError({});
    if (m_step == Check)
        setStep(MatchColumns);
    else if (m_step == MatchColumns)
        setStep(ChooseFile);
}

QString ImportWizardState::reportSummary() const
{
    const auto count = [this](ImportOutcome::Status status) { return m_report.count(status); };
    QString text = QStringLiteral("Создано: %1; пропущено: %2; с ошибкой: %3")
                       .arg(importedText(m_kind, count(ImportOutcome::Status::Created),
                           m_report.createdClients.size()))
                       .arg(count(ImportOutcome::Status::Skipped))
                       .arg(count(ImportOutcome::Status::Failed));
    // Unsent and kept rows are mentioned only when there are some. After 40 unsent rows are kept
    // on the device, the first part disappears and the second reads 40.
    if (const qsizetype left = count(ImportOutcome::Status::NotSent); left > 0) {
        text += QStringLiteral("; не отправлено: %1").arg(left);
    }
    if (const qsizetype kept = count(ImportOutcome::Status::Kept); kept > 0) {
        text += QStringLiteral("; сохранено на устройстве: %1").arg(kept);
    }
    return text;
}

QVariantList ImportWizardState::reportRows() const
{
    QVariantList rows;
    for (const ImportOutcome &outcome : m_report.outcomes) {
        // Created and kept rows are counted in the summary; the list is of what needs a look.
        if (outcome.status == ImportOutcome::Status::Created
            || outcome.status == ImportOutcome::Status::Kept) {
            continue;
        }
        rows.append(QVariantMap{{QStringLiteral("line"), outcome.line},
            {QStringLiteral("status"), statusText(outcome.status)},
            {QStringLiteral("message"), outcome.message}});
    }
    return rows;
}

// Unlike reportRows(), this writes every outcome, created and kept rows included, with the
// record's number where there is one. The result is the failure's text, empty on success.
QString ImportWizardState::saveReport(const QString &path) const
{
    const QList<SheetColumn> columns{{QStringLiteral("Строка файла"), false},
        {QStringLiteral("Итог"), false}, {QStringLiteral("Номер в CRM"), false},
        {QStringLiteral("Причина"), false}};
    QList<QList<SheetCell>> rows;
    for (const ImportOutcome &outcome : m_report.outcomes) {
        rows.append({SheetCell::fromNumber(outcome.line, QString::number(outcome.line)),
            SheetCell::fromText(statusText(outcome.status)),
            outcome.id.isEmpty() ? SheetCell() : SheetCell::fromText(outcome.id),
            outcome.message.isEmpty() ? SheetCell() : SheetCell::fromText(outcome.message)});
    }
    return writeXlsx(path, QStringLiteral("Отчёт"), columns, rows);
}

void ImportWizardState::requestSaveReport(const QUrl &file)
{
    if (!file.isLocalFile()) {
        Q_EMIT message(QStringLiteral("Файл можно сохранить только на этом компьютере"));
        return;
    }
    QString path = file.toLocalFile();
    // Only a name without a suffix is extended: "report" becomes "report.xlsx", while
    // "report.xlsx" stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xlsx");
    const QString failure = saveReport(path);
    Q_EMIT message(failure.isEmpty() ? QStringLiteral("Отчёт сохранён") : failure);
}
