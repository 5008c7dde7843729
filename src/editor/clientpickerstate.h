#pragma once

#include "clock.h"
#include "outbox.h"
#include "tezoapi.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

class ResourceEditorState;

// The state of the dialog that finds a client for a vehicle or a contract: the first 20 clients
// matching the typed text, searched 350 ms after the last keystroke (at once on Enter), with a
// notice for a one-character text or a failed search. An answer overtaken by a newer search is
// dropped, so the rows always match the text last searched. "Добавить клиента" opens the editor
// for a new client over the picker; once it is saved the text is emptied and the first clients
// are listed again, the new one among them.
class ClientPickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record editor")
    Q_MOC_INCLUDE("resourceeditorstate.h")

    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // The notice above the rows; empty when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // The editor of a new client while it is open; null otherwise.
    Q_PROPERTY(ResourceEditorState *editor READ editor NOTIFY editorChanged)

public:
    explicit ClientPickerState(
        TezoApi *api, Clock clock = systemClock(), QObject *parent = nullptr);

    // New clients kept on the device are listed first (those matching the text), and the new
    // client's editor can keep one there; may be null.
    void setOutbox(Outbox *outbox) { m_outbox = outbox; }

    [[nodiscard]] const QVariantList &results() const { return m_results; }
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] QString notice() const { return m_notice; }
    [[nodiscard]] ResourceEditorState *editor() const;

    // A row's title: the client's name, or "Клиент №{id}" when it has none.
    Q_INVOKABLE static QString title(const QVariantMap &client);
    // A row's second line: the contact name, phone and e-mail present, joined with " · ".
    Q_INVOKABLE static QString subtitle(const QVariantMap &client);

    // Every edit of the text: the search runs 350 ms after the last one.
    Q_INVOKABLE void textEdited(const QString &text);
    // Enter, the clear button, the dialog opening: the search runs now.
    Q_INVOKABLE void searchNow(const QString &text);
    QCoro::Task<> search(QString text);

    // Opens the editor for a new client; closing it without a save leaves the picker as it was.
    Q_INVOKABLE void addClient();
    Q_INVOKABLE void closeEditor();

Q_SIGNALS:
    void resultsChanged();
    void searchingChanged();
    void noticeChanged();
    void editorChanged();
    // A new client was saved: the view empties its search text (the first clients are being
    // searched already).
    void searchCleared();
    // A failure of the new client's editor, for the snack bar.
    void message(const QString &text);

private:
    void setSearching(bool searching);
    // The kept new clients matching the text, then the service's rows.
    void showResults(const QString &query);
    void setNotice(const QString &notice);

    QPointer<TezoApi> m_api;
    Clock m_clock;
    QTimer m_debounce;
    QString m_pendingText;
    QPointer<Outbox> m_outbox;
    QVariantList m_serviceResults;
    QVariantList m_results;
    bool m_searching = true;
    QString m_notice;
    quint64 m_generation = 0; // raised by each search; older answers are dropped
    QPointer<ResourceEditorState> m_editor;
};
