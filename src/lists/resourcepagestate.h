#pragma once

#include "clientdetailsstate.h"
#include "importwizardstate.h"
#include "recordliststate.h"
#include "resourceeditorstate.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The state of the list page of one record kind: its list, and the editor and client's card the
// list's rows ask for. One editor and one card at a time; opening another replaces it.
class ResourcePageState : public RecordListState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen for the section shown")

    // The record editor while it is open; null otherwise.
    Q_PROPERTY(ResourceEditorState *editor READ editor NOTIFY editorChanged)
    // A client's card while it is open; null otherwise.
    Q_PROPERTY(ClientDetailsState *details READ details NOTIFY detailsChanged)
    // Whether the kind's records can be brought in from a spreadsheet (clients, contracts).
    Q_PROPERTY(bool canImport READ canImport CONSTANT)
    // The import from a spreadsheet while it is open; null otherwise.
    Q_PROPERTY(ImportWizardState *importWizard READ importWizard NOTIFY importWizardChanged)

public:
    // notifications: re-synchronised after each first page of the planner; may be null.
    ResourcePageState(TezoApi *api, ResourceDefinition definition, qint64 focusId = 0,
        NotificationService *notifications = nullptr, Clock clock = systemClock(),
        QObject *parent = nullptr);

    // Where an editor keeps a change the service could not be reached for, and whose changes
    // of this kind the list shows; may be null.
    void setOutbox(Outbox *outbox);

    [[nodiscard]] ResourceEditorState *editor() const { return m_editor; }
    [[nodiscard]] ClientDetailsState *details() const { return m_details; }
    [[nodiscard]] bool canImport() const;
    [[nodiscard]] ImportWizardState *importWizard() const { return m_import; }

    // Closes the editor, unless it is saving: it closes itself once the save is done.
    Q_INVOKABLE void closeEditor();
    // "Изменить" on the client's card: closes it and opens the editor for the client.
    Q_INVOKABLE void editClient();
    Q_INVOKABLE void closeDetails();
    // Opens the import; once it has created records the list reloads and the reminders are
    // synchronised with the service.
    Q_INVOKABLE void openImport();
    // Closes the import, unless it is sending: it is stopped first and closes at its report.
    Q_INVOKABLE void closeImport();

protected:
    QCoro::Task<> keepChange(KeptChange change) override;
    QCoro::Task<> cancelKept(QString id) override;
    QCoro::Task<> amendKept(QString id, QVariantMap changes) override;
    [[nodiscard]] bool canKeepChanges() const override { return m_outbox != nullptr; }

Q_SIGNALS:
    void editorChanged();
    void detailsChanged();
    void importWizardChanged();

private:
    // After a save the editor closes, the list reloads and savedMessage shows. Refused while
    // an editor is saving.
    void openEditor(const QVariantMap &record, const QString &savedMessage);
    void openDetails(const QVariantMap &record);

    QPointer<Outbox> m_outbox;
    QPointer<ResourceEditorState> m_editor;
    QPointer<ClientDetailsState> m_details;
    QPointer<ImportWizardState> m_import;
};
