/*
 * Searches clients for a picker and joins two sources into one list: new clients waiting in the
 * outbox and a page of rows from the service. Typing goes through the timer to searchNow() and
 * search(), whose answer fills m_serviceResults before showResults() rebuilds the list.
 * m_generation ties an answer to the search that asked for it. addClient() opens a nested editor,
 * and its saved or kept signal closes it and starts a search with empty text.
 */
#include "clientpickerstate.h"

#include "crmformatters.h"
#include "detached.h"
#include "failuremessage.h"
#include "json.h"
#include "releaseshownstate.h"
#include "resourceeditorstate.h"
#include "resourceschema.h"
#include "settled.h"

#include <algorithm>

ClientPickerState::ClientPickerState(TezoApi *api, Clock clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(std::move(clock))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(350);
    connect(&m_debounce, &QTimer::timeout, this, [this] { searchNow(m_pendingText); });
}

QString ClientPickerState::title(const QVariantMap &client)
{
    const QString name = Json::displayText(client.value(QStringLiteral("name")));
    return name.isEmpty()
        ? QStringLiteral("Клиент №") + Json::textForm(client.value(QStringLiteral("id")))
        : name;
}

QString ClientPickerState::subtitle(const QVariantMap &client)
{
    return joinRecordValues(
        client, {QStringLiteral("name1"), QStringLiteral("phone"), QStringLiteral("email")});
}

void ClientPickerState::textEdited(const QString &text)
{
    m_pendingText = text;
    m_debounce.start();
}

void ClientPickerState::searchNow(const QString &text)
{
    // A search asked for directly also cancels a waiting one; otherwise the older m_pendingText
    // would be searched up to 350 ms later and replace these rows.
    m_debounce.stop();
    startDetached(search(text), "Searching clients");
}

QCoro::Task<> ClientPickerState::search(QString text)
{
    const QString query = text.trimmed();
    // Raised before the one-character exit too, so an answer still on its way cannot put rows back
    // under that notice.
    const quint64 generation = ++m_generation;
    if (query.size() == 1) {
        setSearching(false);
        m_results.clear();
        Q_EMIT resultsChanged();
        setNotice(QStringLiteral("Введите минимум 2 символа"));
        co_return;
    }
    setSearching(true);
    setNotice(QString());
    QPointer self(this);
    PageQuery request;
    request.query = query;
    request.limit = 20;
    const auto answer = co_await settle([&] {
        if (!m_api) throw ApiException(QStringLiteral("Нет соединения с TEZO CRM"));
        return m_api->resourcePage(QStringLiteral("clients"), 1, std::move(request));
    });
    // self is tested before m_generation, a member of a picker that may be gone. If "iv" is search
    // 1 and "ivan" search 2, answer 1 leaves here without ending the searching state, which now
    // belongs to search 2.
    if (answer.cancelled || !self || generation != m_generation) co_return;
    if (answer.failure) {
        setNotice(failureMessage(answer.failure)); // the rows of the last search stay
    } else {
        m_serviceResults = answer.value.items.toVariantList();
    }
    showResults(query);
    setSearching(false);
}

void ClientPickerState::showResults(const QString &query)
{
    m_results.clear();
    if (m_outbox) {
        for (const KeptChange &change : m_outbox->changes()) {
            if (change.resource != QLatin1String("clients")
                || change.action != KeptChange::Action::Create) {
                continue;
            }
            QVariantMap client = change.fields.toVariantMap();
            // The match looks at the typed fields only, before the id and the _kept mark are
            // added; otherwise the text "true" would find every kept client.
            const bool matches = query.isEmpty()
                || std::any_of(client.cbegin(), client.cend(), [&query](const QVariant &value) {
                       return value.toString().contains(query, Qt::CaseInsensitive);
                   });
            if (!matches) continue;
            client.insert(QStringLiteral("id"), keptReference(change.id));
            client.insert(QStringLiteral("_kept"), true);
            m_results.append(client);
        }
    }
    m_results += m_serviceResults;
    Q_EMIT resultsChanged();
}

ResourceEditorState *ClientPickerState::editor() const
{
    return m_editor;
}

void ClientPickerState::addClient()
{
    if (m_editor && m_editor->saving()) return;
    closeEditor();
    m_editor = new ResourceEditorState(m_api, clientsDefinition(), {}, m_clock, this);
    m_editor->setOutbox(m_outbox);
    // closeEditor() works here because the editor clears its saving flag before it emits saved or
    // kept; while the flag is set, closeEditor() does nothing.
    const auto added = [this] {
        closeEditor();
        Q_EMIT searchCleared();
        searchNow(QString());
    };
    connect(m_editor, &ResourceEditorState::saved, this, added);
    // Kept on the device, the client is listed first.
    connect(m_editor, &ResourceEditorState::kept, this, added);
    connect(m_editor, &ResourceEditorState::message, this, &ClientPickerState::message);
    Q_EMIT editorChanged();
    m_editor->start();
}

void ClientPickerState::closeEditor()
{
    if (m_editor && m_editor->saving()) return; // it closes itself once saved
    releaseShownState(m_editor, this, &ClientPickerState::editorChanged);
}

void ClientPickerState::setSearching(bool searching)
{
    if (m_searching == searching) return;
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void ClientPickerState::setNotice(const QString &notice)
{
    if (m_notice == notice) return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}
