/*
 * Answers the prompts of PAM modules from one password held in memory and collects the texts they
 * send. PAM calls converse() with a batch of messages, and answer() builds one response per
 * message, in the same order. A batch either succeeds as a whole or leaves no responses behind.
 * The answers are separate malloc copies that PAM will free, while the object's own password is
 * wiped in the destructor.
 */
#include "pamconversation.h"

#include "secretwipe.h"

#include <cstdlib>
#include <cstring>

namespace {

// Frees answers already given, overwriting any password among them first.
void dropResponses(pam_response *responses, int count)
{
    for (int i = 0; i < count; ++i) {
        // Entries not yet filled are null from calloc, so the whole array can be passed even after
        // a failure halfway.
        if (char *text = responses[i].resp) {
            // Writes through volatile cannot be dropped by the optimiser, which could otherwise
            // remove them as dead stores just before free().
            volatile char *bytes = text;
            for (std::size_t j = 0, size = std::strlen(text); j < size; ++j) {
                bytes[j] = 0;
            }
            std::free(text);
        }
    }
    std::free(responses);
}

} // namespace

// m_conv carries this object's address as appdata, so a copy would point back to the original;
// that is why copying is deleted.
PamConversation::PamConversation(QByteArray password)
    : m_password(std::move(password))
    , m_conv{&PamConversation::converse, this}
{ }

PamConversation::~PamConversation()
{
    wipeSecret(m_password);
}

int PamConversation::converse(
    int count, const pam_message **messages, pam_response **responses, void *appdata)
{
    return static_cast<PamConversation *>(appdata)->answer(count, messages, responses);
}

int PamConversation::answer(int count, const pam_message **messages, pam_response **responses)
{
    // The count is checked before it sizes the allocation and bounds the loop.
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !responses) {
        return PAM_CONV_ERR;
    }
    *responses = nullptr;
    // PAM takes the answers over and frees them with free().
    auto *answers = static_cast<pam_response *>(std::calloc(count, sizeof(pam_response)));
    if (!answers) {
        return PAM_BUF_ERR;
    }
    for (int i = 0; i < count; ++i) {
        const pam_message *message = messages[i];
        switch (message->msg_style) {
        case PAM_PROMPT_ECHO_OFF: {
            // One extra byte holds the terminator: an 8-byte password takes 9 bytes, with the zero
            // at index 8.
            char *copy = static_cast<char *>(std::malloc(m_password.size() + 1));
            if (!copy) {
                dropResponses(answers, count);
                return PAM_BUF_ERR;
            }
            std::memcpy(copy, m_password.constData(), m_password.size());
            copy[m_password.size()] = '\0';
            answers[i].resp = copy;
            break;
        }
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO: {
            const QString text = QString::fromUtf8(message->msg).trimmed();
            if (!text.isEmpty()) {
                m_messages.append(text);
            }
            // The slot keeps its null response, which is right for a message that expects no
            // answer.
            break;
        }
        default:
            // An echoed prompt asks for something we have no answer to (a user name, a
            // one-time code), and binary prompts are not ours either.
            m_refusedPrompt = true;
            // Answers given earlier in this batch hold the password, so they are wiped here;
            // *responses is still null and PAM receives nothing to free.
            dropResponses(answers, count);
            return PAM_CONV_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}
