#pragma once

#include "passwordprompt.h"

#include <QList>

// A password prompt that answers every request with a fixed text, or cancels when it has none,
// and remembers what it was asked and told.
class ScriptedPasswordPrompt : public PasswordPrompt
{
public:
    explicit ScriptedPasswordPrompt(std::optional<QString> answer)
        : m_answer(std::move(answer))
    { }

    QCoro::Task<std::optional<QString>> askPassword(QString reason) override
    {
        m_reasons.append(reason);
        co_return m_answer;
    }

    void finish(QStringList messages) override { m_finished.append(messages); }

    [[nodiscard]] const QStringList &reasons() const { return m_reasons; }
    // The messages of every finished check, one list per check.
    [[nodiscard]] const QList<QStringList> &finished() const { return m_finished; }

private:
    std::optional<QString> m_answer;
    QStringList m_reasons;
    QList<QStringList> m_finished;
};
