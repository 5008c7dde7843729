/*
 * Runs the password dialog as a small state machine and lets a coroutine wait for its answer.
 * askPassword() moves it to Asking and suspends until submit() or cancel() stores the result in
 * m_answer and emits answered(). After submit() it stays in Checking until finish() closes it or
 * moves to Showing, which cancel() then dismisses. The input buffer is managed by hand so that no
 * stale copy of the text is left when it grows or shrinks.
 */
#include "passworddialogprompt.h"

#include "secretwipe.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Room for any password typed by hand, so that typing never moves the buffer (a move would
// leave the old copy behind unwiped).
constexpr qsizetype InputCapacity = 256;

} // namespace

PasswordDialogPrompt::PasswordDialogPrompt(QObject *parent)
    : QObject(parent)
{ }

PasswordDialogPrompt::~PasswordDialogPrompt()
{
    wipeSecret(m_input);
    if (m_answer) wipeSecret(*m_answer);
}

QCoro::Task<std::optional<QString>> PasswordDialogPrompt::askPassword(QString reason)
{
    // Showing is let through: a new request may replace the messages of the previous check.
    if (m_stage == Stage::Asking || m_stage == Stage::Checking) {
        // One request at a time: a second one while the first is open is refused.
        co_return std::nullopt;
    }
    QPointer self(this);
    // Reason and messages share the stateChanged signal with the stage, so they are set before
    // setStage() emits it.
    m_reason = std::move(reason);
    m_messages.clear();
    clearInput();
    setStage(Stage::Asking);
    co_await qCoro(this, &PasswordDialogPrompt::answered);
    if (!self) co_return std::nullopt;
    // Moved out rather than copied, so that this object keeps nothing of the password.
    std::optional<QString> answer = std::exchange(m_answer, std::nullopt);
    co_return answer;
}

void PasswordDialogPrompt::finish(QStringList messages)
{
    // A late or repeated call is ignored, so it cannot close a dialog that is asking again.
    if (m_stage != Stage::Checking) return;
    m_messages = std::move(messages);
    setStage(m_messages.isEmpty() ? Stage::Closed : Stage::Showing);
}

void PasswordDialogPrompt::typeText(const QString &text)
{
    append(text);
}

void PasswordDialogPrompt::append(QStringView text)
{
    if (m_stage != Stage::Asking) return;
    // Remembered so that a whole run of text gives one signal, and none if every character was
    // dropped.
    const qsizetype before = m_input.size();
    for (const QChar unit : text) {
        if (unit.category() == QChar::Other_Control) continue;
        // Growing is done here because QString would free the old block without wiping it. At a
        // capacity of 256, the 257th unit leads to a new buffer of at least 512; the text is
        // copied first and the old buffer wiped after.
        if (m_input.size() == m_input.capacity()) {
            QString larger;
            larger.reserve(std::max(InputCapacity, m_input.capacity() * 2));
            larger.append(m_input);
            wipeSecret(m_input);
            m_input = std::move(larger);
        }
        m_input.append(unit);
    }
    if (m_input.size() != before) Q_EMIT inputChanged();
}

void PasswordDialogPrompt::eraseLast()
{
    if (m_stage != Stage::Asking || m_input.isEmpty()) return;
    qsizetype count = 1;
    // A character outside the basic plane takes two UTF-16 units, a high and a low surrogate. Both
    // go together, so erasing an emoji shortens the input by 2 and leaves no half behind.
    if (m_input.size() >= 2 && m_input.back().isLowSurrogate()
        && m_input.at(m_input.size() - 2).isHighSurrogate()) {
        count = 2;
    }
    // chop() only shortens the string and would leave the removed units in the buffer, so they are
    // zeroed first.
    QChar *units = m_input.data();
    for (qsizetype i = m_input.size() - count; i < m_input.size(); ++i) {
        units[i] = QChar();
    }
    m_input.chop(count);
    Q_EMIT inputChanged();
}

void PasswordDialogPrompt::clearInput()
{
    const bool hadInput = !m_input.isEmpty();
    wipeSecret(m_input);
    m_input.reserve(InputCapacity);
    if (hadInput) Q_EMIT inputChanged();
}

void PasswordDialogPrompt::pasteInput()
{
    if (m_stage != Stage::Asking) return;
    QString pasted = QGuiApplication::clipboard()->text();
    const qsizetype lineEnd = pasted.indexOf(QLatin1Char('\n'));
    // "abc\ndef" gives "abc", and without a line break the whole text is used. A carriage return
    // before the break is dropped by append() as a control character.
    append(QStringView(pasted).left(lineEnd < 0 ? pasted.size() : lineEnd));
    wipeSecret(pasted);
}

void PasswordDialogPrompt::submit()
{
    if (m_stage != Stage::Asking) return;
    // An empty input is still an answer: m_answer then holds an empty string, which differs from
    // the missing value of a cancelled request.
    m_answer = std::exchange(m_input, QString());
    m_input.reserve(InputCapacity);
    Q_EMIT inputChanged();
    // The stage changes before answered() is emitted, because the waiting coroutine may go on from
    // that signal and finish() accepts only Checking.
    setStage(Stage::Checking);
    Q_EMIT answered();
}

void PasswordDialogPrompt::cancel()
{
    switch (m_stage) {
    case Stage::Asking:
        clearInput();
        // A missing answer is how askPassword() reports the cancellation to its caller.
        m_answer.reset();
        setStage(Stage::Closed);
        Q_EMIT answered();
        break;
    case Stage::Showing:
        m_messages.clear();
        setStage(Stage::Closed);
        break;
    case Stage::Closed:
    case Stage::Checking:
        // Nothing to cancel, or too late: the check runs to its end.
        break;
    }
}

void PasswordDialogPrompt::setStage(Stage stage)
{
    if (m_stage == stage) return;
    m_stage = stage;
    Q_EMIT stateChanged();
}
