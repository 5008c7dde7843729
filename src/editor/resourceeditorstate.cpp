/*
 * Holds one record being edited, new or existing, as field texts and toggles, and turns them into
 * a request to the service or a change kept in the outbox. The constructor fills the maps, the
 * setters alter them, and edited() or changed() then refreshes the row model and signals the view.
 * save() validates, looks for a duplicate of a new client and sends body(), or goes to
 * keepOnDevice() when the record or its client exists only on the device. While m_saving is set,
 * setters ignore input and no second save starts. Coroutines check a QPointer before touching the
 * editor after a wait.
 */
#include "resourceeditorstate.h"

#include "crmformatters.h"
#include "detached.h"
#include "failuremessage.h"
#include "releaseshownstate.h"
#include "securestoreerror.h"

#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <cmath>

namespace {

const QString Required = QStringLiteral("Обязательное поле");

// The fields of a contract's first section; every other field is in the second.
const QStringList ContractPartyKeys{QStringLiteral("client_id"), QStringLiteral("contract"),
    QStringLiteral("insurance"), QStringLiteral("numb"), QStringLiteral("company"),
    QStringLiteral("car"), QStringLiteral("num_auto")};

} // namespace

ResourceEditorState::ResourceEditorState(
    TezoApi *api, ResourceDefinition definition, QVariantMap record, Clock clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_definition(std::move(definition))
    , m_clock(clock ? std::move(clock) : systemClock())
    , m_id(editedId(record))
    , m_record(record)
{
    // Only keys of the definition enter m_texts and m_toggles, and the setters refuse keys not
    // found there, so the set of editable fields is fixed here.
    for (const ResourceField &field : m_definition.fields()) {
        const QVariant value = record.value(field.key());
        const bool present = value.isValid() && !value.isNull();
        if (field.kind() == FieldKind::Toggle) {
            // A boolean true or a value whose text form is "1" turns a toggle on; everything else,
            // null and missing included, leaves it off.
            m_toggles.insert(field.key(),
                present
                    && ((value.typeId() == QMetaType::Bool && value.toBool())
                        || Json::textForm(value) == QLatin1String("1")));
            continue;
        }
        QString text = present ? Json::textForm(value) : QString();
        // Defaults stand in only for a missing or null value; an empty text in the record stays
        // empty. They are set before the opening snapshot, so a defaulted status does not count as
        // an edit in keepOnDevice().
        if (!present && isPlanner()) {
            if (field.key() == QLatin1String("status")) text = QStringLiteral("1");
            if (field.key() == QLatin1String("prime")) text = QStringLiteral("0");
        }
        m_texts.insert(field.key(), text);
    }
    m_selectedClientName = Json::displayText(record.value(QStringLiteral("client_name")));
    if (isContract()) {
        m_contractMonths = inferContractDuration(
            m_texts.value(QStringLiteral("begin")), m_texts.value(QStringLiteral("end")));
    }
    m_openedTexts = m_texts;
    m_openedToggles = m_toggles;
    // Made last: its constructor reads every field through control(), text() and toggle(), which
    // need the maps above.
    m_fields = new EditorFieldModel(*this, this);
}

qint64 ResourceEditorState::editedId(const QVariantMap &record)
{
    const QVariant id = record.value(QStringLiteral("id"));
    // 0 stands for a record without an id and makes save() create instead of update. "12" gives
    // 12, while "0", "-3", "abc" and a missing id give 0.
    if (!id.isValid() || id.isNull()) return 0;
    bool ok = false;
    const qint64 number = Json::textForm(id).toLongLong(&ok, 10);
    return ok && number >= 1 ? number : 0;
}

QString ResourceEditorState::title() const
{
    return (creating() ? QStringLiteral("Добавить ") : QStringLiteral("Изменить "))
        + m_definition.singular();
}

bool ResourceEditorState::isPlanner() const
{
    return m_definition.path() == QLatin1String("planner");
}

bool ResourceEditorState::isContract() const
{
    return m_definition.path() == QLatin1String("contracts");
}

QString ResourceEditorState::control(const QString &key) const
{
    const ResourceField *field = m_definition.field(key);
    if (!field) return {};
    // These three tests come before the kind because a client, a planner status and a planner
    // priority have their own controls whatever kind the field is declared with. A field without a
    // dictionary holds no value here and equals no text.
    if (field->dictionary() == QStringLiteral("clients")) return QStringLiteral("client");
    if (isPlanner() && key == QLatin1String("status")) return QStringLiteral("plannerStatus");
    if (isPlanner() && key == QLatin1String("prime")) return QStringLiteral("plannerPriority");
    switch (field->kind()) {
    case FieldKind::DateTime:
        return QStringLiteral("dateTime");
    case FieldKind::Toggle:
        return QStringLiteral("toggle");
    case FieldKind::Select:
        // Until the list has loaded, or when it failed or is empty, the field is a plain text box
        // holding the id. Validation asks control() too, so the box and its rule change together
        // when options arrive.
        if (!options(key).isEmpty()) {
            const bool menu = isContract()
                && (key == QLatin1String("insurance") || key == QLatin1String("company"));
            return menu ? QStringLiteral("menuSelect") : QStringLiteral("select");
        }
        return QStringLiteral("text");
    case FieldKind::Multiline:
        return QStringLiteral("multiline");
    case FieldKind::Text:
    case FieldKind::Number:
        break;
    }
    return QStringLiteral("text");
}

QVariantList ResourceEditorState::contractTerms() const
{
    QVariantList terms;
    for (const ContractTerm &term : ContractTerms) {
        terms.append(QVariantMap{{QStringLiteral("months"), term.months},
            {QStringLiteral("text"), QString::fromUtf16(term.label)},
            {QStringLiteral("selected"), term.months == m_contractMonths}});
    }
    return terms;
}

QVariantList ResourceEditorState::priorityChoices()
{
    // "1" is an important task; anything else a regular one.
    return {QVariantMap{{QStringLiteral("value"), QStringLiteral("0")},
                {QStringLiteral("text"), QStringLiteral("Обычная")}},
        QVariantMap{{QStringLiteral("value"), QStringLiteral("1")},
            {QStringLiteral("text"), QStringLiteral("Важная")}}};
}

QString ResourceEditorState::contractSection(const QString &key)
{
    return ContractPartyKeys.contains(key) ? QStringLiteral("Договор и страхователь")
                                           : QStringLiteral("Срок, оплата и комментарий");
}

QString ResourceEditorState::text(const QString &key) const
{
    return m_texts.value(key);
}

void ResourceEditorState::setText(const QString &key, const QString &text)
{
    if (m_saving) return; // what is being sent stays as it was sent
    // Writing the same text again ends here, so a view that echoes a value back starts no new
    // round of signals and does not mark the record as modified.
    if (!m_texts.contains(key) || m_texts.value(key) == text) return;
    m_texts.insert(key, text);
    // Income follows only these two fields; a sum typed straight into amount_percent stays until
    // one of them changes.
    if (isContract() && (key == QLatin1String("amount") || key == QLatin1String("percent"))) {
        calculateContractIncome();
    }
    edited();
}

bool ResourceEditorState::toggle(const QString &key) const
{
    return m_toggles.value(key, false);
}

void ResourceEditorState::setToggle(const QString &key, bool on)
{
    if (m_saving) return; // what is being sent stays as it was sent
    if (!m_toggles.contains(key) || m_toggles.value(key) == on) return;
    m_toggles.insert(key, on);
    edited();
}

QVariantList ResourceEditorState::options(const QString &key) const
{
    const ResourceField *field = m_definition.field(key);
    if (m_loadingDictionaries || !field || !field->dictionary()) return {};
    QVariantList list;
    const QVariant entries = m_dictionaries.value(*field->dictionary());
    if (entries.typeId() != QMetaType::QVariantList) return {};
    for (const QVariant &entry : entries.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap) continue; // not an option
        const QVariantMap option = entry.toMap();
        // Ids become text because the chosen value is kept as text: an id of 7 has to equal "7" in
        // selectedOption() and the row model.
        list.append(QVariantMap{
            {QStringLiteral("value"), Json::textForm(option.value(QStringLiteral("id")))},
            {QStringLiteral("text"), Json::textForm(option.value(QStringLiteral("name")))},
        });
    }
    return list;
}

int ResourceEditorState::selectedOption(const QString &key) const
{
    const QVariantList list = options(key);
    const QString value = m_texts.value(key);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toMap().value(QStringLiteral("value")).toString() == value) return int(i);
    }
    return -1;
}

QString ResourceEditorState::dateText(const QString &key) const
{
    return formatCrmDate(m_texts.value(key), true);
}

QString ResourceEditorState::error(const QString &key) const
{
    return m_errors.value(key);
}

QString ResourceEditorState::validate(const QString &key) const
{
    const ResourceField *field = m_definition.field(key);
    if (!field || field->kind() == FieldKind::Toggle) return {};
    const QString value = m_texts.value(key).trimmed();
    // Rules go by the control shown, not the declared kind. A required select without options is a
    // text box, so a non-empty id is enough, where with options it must be one of them.
    const QString kind = control(key);
    if (kind == QLatin1String("client")) {
        return field->required() && value.isEmpty() ? QStringLiteral("Выберите клиента")
                                                    : QString();
    }
    if (kind == QLatin1String("plannerStatus")) {
        // A planner status is demanded even if the field is not marked as required.
        return value.isEmpty() ? QStringLiteral("Выберите статус") : QString();
    }
    if (kind == QLatin1String("plannerPriority")) return {};
    if (kind == QLatin1String("select") || kind == QLatin1String("menuSelect")) {
        // With options 1 to 3, a required field holding "9" fails like an empty one, since
        // selectedOption() gives -1. An optional field may hold either.
        return field->required() && (value.isEmpty() || selectedOption(key) < 0) ? Required
                                                                                 : QString();
    }
    if (field->required() && value.isEmpty()) return Required;
    if (value.isEmpty()) return {};
    if (key == QLatin1String("phone")) return validateCrmPhone(value).value_or(QString());
    if (key == QLatin1String("email") && !value.contains(QLatin1Char('@'))) {
        return QStringLiteral("Введите корректный email");
    }
    return {};
}

QDateTime ResourceEditorState::pickStart(const QString &key) const
{
    if (const auto moment = parseEditorDateTime(m_texts.value(key))) {
        return QDateTime(moment->date, moment->time);
    }
    // Without a readable date, picking starts one hour ahead: at 14:20 it offers 15:20.
    return toDateTime(m_clock()).toLocalTime().addSecs(3600);
}

void ResourceEditorState::setDateTime(const QString &key, QDate date, int hour, int minute)
{
    if (m_saving) return; // what is being sent stays as it was sent
    if (!m_texts.contains(key) || !date.isValid() || !QTime::isValid(hour, minute, 0)) return;
    m_texts.insert(key, editorDateTimeText({date, QTime(hour, minute)}));
    m_errors.remove(key);
    if (isContract() && key == QLatin1String("begin")) {
        // The end follows the start by the current term. applyContractDuration() calls edited()
        // itself, hence the early return, which avoids a second refresh.
        applyContractDuration(m_contractMonths);
        return;
    }
    edited();
}

void ResourceEditorState::applyContractDuration(int months)
{
    if (m_saving) return; // what is being sent stays as it was sent
    m_contractMonths = months;
    // When no end can be worked out, the end text and its error stay, yet the term is remembered
    // and used the next time setDateTime() sets a start.
    if (const auto end = contractEndText(m_texts.value(QStringLiteral("begin")), months)) {
        if (m_texts.contains(QStringLiteral("end"))) m_texts.insert(QStringLiteral("end"), *end);
        m_errors.remove(QStringLiteral("end"));
    }
    edited();
}

void ResourceEditorState::calculateContractIncome()
{
    if (m_syncingIncome || !m_texts.contains(QStringLiteral("amount_percent"))) return;
    const std::optional<QString> income = contractIncomeText(
        m_texts.value(QStringLiteral("amount")), m_texts.value(QStringLiteral("percent")));
    if (!income || m_texts.value(QStringLiteral("amount_percent")) == *income) return;
    m_syncingIncome = true;
    m_texts.insert(QStringLiteral("amount_percent"), *income);
    m_syncingIncome = false;
}

void ResourceEditorState::chooseClient(const QVariantMap &client)
{
    if (m_saving) return; // what is being sent stays as it was sent
    const QString idText = Json::textForm(client.value(QStringLiteral("id")));
    // A new client kept on the device is named so until the service gives them an id.
    const bool kept = !keptIdIn(idText).isEmpty() && m_outbox;
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok, 10);
    // Ids from the service must be positive numbers; anything else, "0" or "abc" for instance,
    // leaves the choice unchanged. Only a kept reference passes as text, and only when there is an
    // outbox.
    if (!kept && (!ok || id <= 0)) return;
    const QString key = QStringLiteral("client_id");
    if (m_texts.contains(key)) m_texts.insert(key, kept ? idText : QString::number(id));
    m_selectedClientName = Json::displayText(client.value(QStringLiteral("name")));
    if (m_selectedClientName.isEmpty()) {
        m_selectedClientName = QStringLiteral("Клиент №") + QString::number(id);
    }
    m_errors.remove(key);
    edited();
}

JsonFields ResourceEditorState::body() const
{
    JsonFields fields;
    // Each field of the definition goes in, edited or not, in its order. Toggles are booleans; the
    // others pass through bodyValue() after trimming, so a text of blanks is handled as an empty
    // one.
    for (const ResourceField &field : m_definition.fields()) {
        if (field.kind() == FieldKind::Toggle) {
            fields.append({field.key(), toggle(field.key())});
            continue;
        }
        fields.append({field.key(), field.bodyValue(m_texts.value(field.key()).trimmed())});
    }
    return fields;
}

void ResourceEditorState::start()
{
    // Neither load waits for the other; each stores its own result and refreshes the rows itself,
    // so they may finish in either order.
    startDetached(loadDictionaries(), "Loading the editor's option lists");
    startDetached(loadSelectedClient(), "Loading the editor's client");
}

QCoro::Task<> ResourceEditorState::loadDictionaries()
{
    QPointer self(this);
    QVariantMap lists;
    try {
        if (m_api) lists = co_await m_api->dictionaries();
    } catch (const OperationCancelled &) {
        co_return;
    } catch (const ApiException &) {
        // the select fields stay text fields holding the ids
    }
    if (!self) co_return;
    m_dictionaries = lists;
    // Cleared after a failure too, with the lists still empty; options() then finds no entries and
    // the selects remain text boxes.
    m_loadingDictionaries = false;
    Q_EMIT dictionariesChanged();
    changed();
}

QCoro::Task<> ResourceEditorState::loadSelectedClient()
{
    bool ok = false;
    const qint64 id = m_texts.value(QStringLiteral("client_id")).trimmed().toLongLong(&ok, 10);
    if (!ok || id <= 0 || !m_selectedClientName.isEmpty() || !m_api) co_return;
    QPointer self(this);
    QVariantMap client;
    try {
        client = co_await m_api->resource(QStringLiteral("clients"), id);
    } catch (const OperationCancelled &) {
        co_return;
    } catch (const ApiException &) {
        co_return; // the field shows its hint; the id is kept
    }
    if (!self) co_return;
    const QString name = Json::displayText(client.value(QStringLiteral("name")));
    if (name.isEmpty()) co_return;
    m_selectedClientName = name;
    changed();
}

QString ResourceEditorState::duplicateText() const
{
    if (m_duplicate.isEmpty()) return {};
    return QStringLiteral("Похоже, такой клиент уже есть: ")
        + joinRecordValues(m_duplicate,
            {QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("email")});
}

bool ResourceEditorState::sameClient(const QVariantMap &a, const QVariantMap &b)
{
    // Phones are compared by digits alone, so "+12-34" and "12 34" are both "1234".
    const auto digits = [](const QVariantMap &client) {
        QString out;
        for (const QChar c : Json::displayText(client.value(QStringLiteral("phone")))) {
            if (c.isDigit()) out.append(c);
        }
        return out;
    };
    const auto email = [](const QVariantMap &client) {
        return Json::displayText(client.value(QStringLiteral("email"))).toCaseFolded();
    };
    // Either a phone or an email is enough. The emptiness tests matter: without them, two clients
    // lacking a phone would count as the same.
    return (!digits(a).isEmpty() && digits(a) == digits(b))
        || (!email(a).isEmpty() && email(a) == email(b));
}

QCoro::Task<QVariantMap> ResourceEditorState::findDuplicate()
{
    QPointer self(this);
    const QVariantMap typed{{QStringLiteral("phone"), m_texts.value(QStringLiteral("phone"))},
        {QStringLiteral("email"), m_texts.value(QStringLiteral("email"))}};
    for (const QString &key : {QStringLiteral("phone"), QStringLiteral("email")}) {
        const QString text = Json::displayText(typed.value(key));
        if (text.size() < 2 || !m_api) continue;
        PageQuery query;
        query.query = text;
        query.limit = 20;
        TezoPage page;
        bool answered = true;
        try {
            page = co_await m_api->resourcePage(QStringLiteral("clients"), 1, std::move(query));
        } catch (const OperationCancelled &) {
            // A cancelled request stops the whole save, unlike a failed one, so it is passed on to
            // save().
            throw;
        } catch (const ApiException &) {
            answered = false; // the check is a courtesy; the save goes on without it
        }
        // The editor may have been closed while the search waited, answered or not.
        if (!self) co_return {};
        if (!answered) continue;
        for (const auto &item : std::as_const(page.items)) {
            const QVariantMap client = item.toObject().toVariantMap();
            // The search only gathers candidates; a row counts as a duplicate only if sameClient()
            // finds an equal phone or email.
            if (sameClient(typed, client)) co_return client;
        }
    }
    co_return {};
}

bool ResourceEditorState::checkFields()
{
    m_errors.clear();
    for (const ResourceField &field : m_definition.fields()) {
        const QString problem = validate(field.key());
        if (!problem.isEmpty()) m_errors.insert(field.key(), problem);
    }
    if (m_errors.isEmpty()) return true;
    changed();
    return false;
}

QCoro::Task<bool> ResourceEditorState::save(bool anyway)
{
    // A new record kept on the device stays there, changed, until it is sent; so does one for
    // a client kept there, until the client is sent.
    if (!m_keptId.isEmpty() || !keptIdIn(m_texts.value(QStringLiteral("client_id"))).isEmpty()) {
        co_return co_await keepOnDevice();
    }
    if (m_saving || !checkFields()) co_return false;
    m_unreachable = false;
    m_duplicate.clear();
    changed();
    QPointer self(this);
    // Set before the first wait: it locks the setters, so body(), read only after the duplicate
    // search, sends the very values checkFields() looked at.
    m_saving = true;
    Q_EMIT savingChanged();

    // Only a new client is compared, and requestSaveAnyway() skips the step, which is how a user
    // saves in spite of the warning.
    if (!anyway && m_id == 0 && m_definition.path() == QLatin1String("clients")) {
        QVariantMap existing;
        try {
            existing = co_await findDuplicate();
        } catch (const OperationCancelled &) {
            co_return false;
        }
        if (!self) co_return false;
        if (!existing.isEmpty()) {
            // The save ends here unsent; the client found stays in m_duplicate for duplicateText()
            // until a later save clears it.
            m_duplicate = existing;
            m_saving = false;
            Q_EMIT savingChanged();
            changed();
            co_return false;
        }
    }

    JsonFields fields = body();
    QString resource = m_definition.path();
    bool done = false;
    try {
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        if (m_id == 0) {
            co_await m_api->createRecord(std::move(resource), std::move(fields));
        } else {
            co_await m_api->updateRecord(std::move(resource), m_id, std::move(fields));
        }
        done = true;
    } catch (const OperationCancelled &) {
        co_return false;
    } catch (const ApiException &failure) {
        if (self) {
            // A failure with no status code means no HTTP answer was had; a refusal such as 422
            // has one and leaves the flag false.
            m_unreachable = !failure.statusCode();
            Q_EMIT message(failure.message());
        }
    }
    if (!self) co_return done;
    // The flag falls before saved is emitted because listeners close the editor on it, and
    // ClientPickerState refuses to close one that is saving. Nothing of the editor is used after
    // the signal, only the local done.
    m_saving = false;
    Q_EMIT savingChanged();
    if (done) Q_EMIT saved();
    co_return done;
}

void ResourceEditorState::editKept(const QString &id)
{
    m_keptId = id;
}

void ResourceEditorState::setOutbox(Outbox *outbox)
{
    m_outbox = outbox;
    Q_EMIT savingChanged();
}

QCoro::Task<bool> ResourceEditorState::keepOnDevice()
{
    if (m_saving || !m_outbox || !checkFields()) co_return false;
    const JsonFields fields = body();
    KeptChange change;
    change.resource = m_definition.path();
    change.action = m_id == 0 ? KeptChange::Action::Create : KeptChange::Action::Update;
    if (m_id != 0) change.recordId = QString::number(m_id);
    for (const auto &[key, value] : fields) {
        // A key lives in one map only; in the other both lookups give the same default and compare
        // equal. A new record keeps each field, an existing one just those that differ from the
        // opening state.
        const bool edited = m_openedTexts.value(key) != m_texts.value(key)
            || m_openedToggles.value(key) != m_toggles.value(key);
        if (m_id != 0 && !edited) continue;
        change.fields.insert(key, value);
        // The value the record had at opening goes along with the new one; a key the record lacks
        // is written as null.
        if (m_id != 0) change.seen.insert(key, QJsonValue::fromVariant(m_record.value(key)));
    }
    if (change.fields.isEmpty()) {
        Q_EMIT message(QStringLiteral("Изменений нет"));
        co_return false;
    }
    // Typed texts are laid over the record, so a renamed record is titled by its new name while
    // fields outside the form still count.
    QVariantMap named = m_record;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        named.insert(it.key(), it.value());
    change.title = m_definition.nameOf(named);

    QPointer self(this);
    m_saving = true;
    Q_EMIT savingChanged();
    bool done = false;
    try {
        if (m_keptId.isEmpty()) {
            co_await m_outbox->keep(std::move(change));
        } else {
            co_await m_outbox->amend(m_keptId, change.fields, change.title);
        }
        done = true;
    } catch (const SecureStoreError &error) {
        if (self) {
            Q_EMIT message(notKeptMessage(error.message()));
        }
    }
    if (!self) co_return done;
    m_saving = false;
    m_unreachable = !done;
    Q_EMIT savingChanged();
    if (done) Q_EMIT kept();
    co_return done;
}

void ResourceEditorState::requestKeep()
{
    startDetached(keepOnDevice(), "Keeping a record on the device");
}

void ResourceEditorState::requestSave()
{
    startDetached(save(), "Saving a record");
}

void ResourceEditorState::requestSaveAnyway()
{
    startDetached(save(true), "Saving a record");
}

void ResourceEditorState::edited()
{
    // Loaded lists and names go to changed() directly, so only input through the setters marks the
    // record as modified.
    m_modified = true;
    changed();
}

void ResourceEditorState::openPicker()
{
    if (m_picker) return;
    m_picker = new ClientPickerState(m_api, m_clock, this);
    // The outbox is handed over before the first search; otherwise clients kept on the device
    // would be missing from the opening list.
    m_picker->setOutbox(m_outbox);
    connect(m_picker, &ClientPickerState::message, this, &ResourceEditorState::message);
    Q_EMIT pickerChanged();
    m_picker->searchNow(QString());
}

void ResourceEditorState::closePicker()
{
    releaseShownState(m_picker, this, &ResourceEditorState::pickerChanged);
}

void ResourceEditorState::changed()
{
    // The rows are refreshed first, so a listener to valuesChanged that reads the model finds the
    // new values.
    if (m_fields) m_fields->refresh();
    Q_EMIT valuesChanged();
}
