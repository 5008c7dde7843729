#pragma once

#include <QByteArray>
#include <QStringList>

#include <security/pam_appl.h>

// The conversation of one PAM transaction: answers every hidden prompt with the password the
// user typed in our dialog and keeps the texts the modules ask to show. A prompt it cannot
// answer (one whose answer would be echoed, or a binary one) fails the conversation. It lives
// on the thread that runs the transaction and wipes the password when it goes.
class PamConversation
{
public:
    explicit PamConversation(QByteArray password);
    ~PamConversation();
    PamConversation(const PamConversation &) = delete;
    PamConversation &operator=(const PamConversation &) = delete;

    // What pam_start needs; valid while this object lives.
    [[nodiscard]] const pam_conv *conv() const { return &m_conv; }
    // The error and information texts of the modules, in order.
    [[nodiscard]] const QStringList &messages() const { return m_messages; }
    // Whether a module asked for something other than the password.
    [[nodiscard]] bool refusedPrompt() const { return m_refusedPrompt; }

    // The conversation function itself; appdata is the PamConversation.
    static int converse(
        int count, const pam_message **messages, pam_response **responses, void *appdata);

private:
    int answer(int count, const pam_message **messages, pam_response **responses);

    QByteArray m_password;
    QStringList m_messages;
    bool m_refusedPrompt = false;
    pam_conv m_conv;
};
