/*
 * Adds to a record list the panels that open over it: the record editor, the client's card and the
 * spreadsheet import. Each is created as a child of the page, has its messages passed on to the
 * page and is let go through releaseShownState() with the matching change signal. An optional
 * outbox works beside them: its changes are mirrored into the list, and changes kept, amended or
 * cancelled from the list are written to it, with storage errors shown as messages.
 */
#include "resourcepagestate.h"

#include "detached.h"
#include "json.h"
#include "notificationservice.h"
#include "releaseshownstate.h"
#include "securestoreerror.h"

ResourcePageState::ResourcePageState(TezoApi *api, ResourceDefinition definition, qint64 focusId,
    NotificationService *notifications, Clock clock, QObject *parent)
    : RecordListState(api, std::move(definition), focusId, notifications, std::move(clock), parent)
{
    connect(this, &RecordListState::editRequested, this, &ResourcePageState::openEditor);
    connect(this, &RecordListState::clientRequested, this, &ResourcePageState::openDetails);
}

void ResourcePageState::openEditor(const QVariantMap &record, const QString &savedMessage)
{
    // closeEditor() leaves a saving editor open, so without this check the assignment below would
    // replace the pointer to an editor still at work.
    if (m_editor && m_editor->saving()) return;
    closeEditor();
    m_editor = new ResourceEditorState(api(), definition(), record, clock(), this);
    connect(m_editor, &ResourceEditorState::saved, this, [this, savedMessage] {
        // closeEditor() does nothing while saving() is true, so the editor must have left that
        // state before it emits saved(). The same holds for kept() below.
        closeEditor();
        reload();
        showMessage(savedMessage);
    });
    m_editor->setOutbox(m_outbox);
    const QString keptId = keptIdIn(Json::textForm(record.value(QStringLiteral("id"))));
    if (!keptId.isEmpty()) m_editor->editKept(keptId);
    connect(m_editor, &ResourceEditorState::kept, this, [this] {
        closeEditor();
        showMessage(keptOnDeviceMessage());
    });
    connect(m_editor, &ResourceEditorState::message, this, &PageState::message);
    Q_EMIT editorChanged();
    m_editor->start();
}

void ResourcePageState::setOutbox(Outbox *outbox)
{
    // Without this the former outbox would go on calling the lambda below, which reads m_outbox:
    // by then another outbox, or null.
    if (m_outbox) disconnect(m_outbox, nullptr, this, nullptr);
    m_outbox = outbox;
    // Without an outbox an empty list is handed over, so that no changes of the former one stay in
    // the list.
    setKeptChanges(m_outbox ? m_outbox->changes() : QList<KeptChange>());
    if (!m_outbox) return;
    connect(
        m_outbox, &Outbox::changesChanged, this, [this] { setKeptChanges(m_outbox->changes()); });
}

QCoro::Task<> ResourcePageState::cancelKept(QString id)
{
    if (!m_outbox) co_return;
    QPointer self(this);
    try {
        co_await m_outbox->cancel(std::move(id));
    } catch (const SecureStoreError &error) {
        if (self) showMessage(error.message());
    }
}

QCoro::Task<> ResourcePageState::amendKept(QString id, QVariantMap changes)
{
    if (!m_outbox) co_return;
    const QList<KeptChange> &kept = m_outbox->changes();
    const auto change = std::find_if(
        kept.cbegin(), kept.cend(), [&id](const KeptChange &change) { return change.id == id; });
    // The change may have left the outbox since the list showed it; then there is nothing to
    // amend.
    if (change == kept.cend()) co_return;
    QJsonObject fields = change->fields;
    // Only the given fields are overwritten: {a: 1, b: 2} amended with {b: 3} is kept as {a: 1, b:
    // 3}.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        fields.insert(it.key(), QJsonValue::fromVariant(it.value()));
    // Copied like the fields, since the iterator points into the outbox's own list, which amend()
    // may change.
    const QString title = change->title;
    QPointer self(this);
    try {
        co_await m_outbox->amend(std::move(id), std::move(fields), title);
    } catch (const SecureStoreError &error) {
        if (self) showMessage(notKeptMessage(error.message()));
        co_return;
    }
    if (self) showMessage(keptOnDeviceMessage());
}

QCoro::Task<> ResourcePageState::keepChange(KeptChange change)
{
    if (!m_outbox) co_return;
    QPointer self(this);
    try {
        co_await m_outbox->keep(std::move(change));
    } catch (const SecureStoreError &error) {
        if (self) {
            showMessage(notKeptMessage(error.message()));
        }
        co_return;
    }
    if (self) showMessage(keptOnDeviceMessage());
}

void ResourcePageState::closeEditor()
{
    // A save on its way finishes first: closed now, the record would be stored without the
    // list reloading or a word said, and typed again.
    if (m_editor && m_editor->saving()) return;
    releaseShownState(m_editor, this, &ResourcePageState::editorChanged);
}

void ResourcePageState::openDetails(const QVariantMap &record)
{
    closeDetails();
    m_details = new ClientDetailsState(api(), record, this);
    connect(m_details, &ClientDetailsState::message, this, &PageState::message);
    Q_EMIT detailsChanged();
    m_details->start();
}

void ResourcePageState::editClient()
{
    if (!m_details) return;
    // Taken before closeDetails(), which lets go of the card it is read from.
    const QVariantMap record = m_details->client();
    closeDetails();
    edit(record);
}

void ResourcePageState::closeDetails()
{
    releaseShownState(m_details, this, &ResourcePageState::detailsChanged);
}

bool ResourcePageState::canImport() const
{
    return !importFields(definition().kind()).isEmpty();
}

void ResourcePageState::openImport()
{
    // Unlike the editor and the card, an open import is not replaced: a second call leaves it as
    // it is.
    if (!canImport() || m_import) return;
    m_import = new ImportWizardState(api(), definition().kind(), this);
    m_import->setOutbox(m_outbox);
    connect(m_import, &ImportWizardState::message, this, &PageState::message);
    // The wizard stays open here; only the list beneath it reloads. Reminders are synchronised
    // only when the page was given a notification service.
    connect(m_import, &ImportWizardState::recordsCreated, this, [this] {
        reload();
        if (notifications() && api()) {
            startDetached(notifications()->synchronizeFromService(api()),
                "Synchronising reminders after an import");
        }
    });
    Q_EMIT importWizardChanged();
}

void ResourcePageState::closeImport()
{
    // During sending this only asks the wizard to stop and leaves it open; a later call releases
    // it once the step has changed.
    if (m_import && m_import->step() == ImportWizardState::Sending) {
        m_import->stop();
        return;
    }
    releaseShownState(m_import, this, &ResourcePageState::importWizardChanged);
}
