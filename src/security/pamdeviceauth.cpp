/*
 * Checks the account password of the current user with PAM without blocking the calling thread.
 * authenticate() asks the prompt for the password, packs it into a PamRequest and awaits
 * runOnWorker(); runPam() then carries out the whole transaction on a pool thread, and interpret()
 * turns the status into true, false or an exception. isSupported() takes the same path but only
 * starts and ends a transaction. The request and the outcome are plain values, so the worker never
 * touches the PamDeviceAuth object, which may be destroyed while the check runs.
 */
#include "pamdeviceauth.h"

#include "pamconversation.h"
#include "passwordprompt.h"
#include "secretwipe.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtDebug>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// Everything one PAM transaction needs, handed to the worker thread as a whole.
struct PamRequest {
    QByteArray service;
    QByteArray user;
    QByteArray configDir; // empty: the system's
    QByteArray password;
};

struct PamOutcome {
    // Starts as an error, so an outcome that was never filled in cannot pass for a success.
    int status = PAM_SYSTEM_ERR;
    QString detail;
    QStringList messages;
    bool refusedPrompt = false;
};

int startPam(const PamRequest &request, const pam_conv *conv, pam_handle_t **handle)
{
    // A null folder makes PAM use its built-in search path; an empty string would not mean the
    // same, hence the conversion.
    return pam_start_confdir(request.service.constData(), request.user.constData(), conv,
        request.configDir.isEmpty() ? nullptr : request.configDir.constData(), handle);
}

QString describe(pam_handle_t *handle, int status)
{
    // Gives texts such as "PAM 7: " followed by the library's message. The message is inserted
    // last, so a percent sign in it is not taken for a placeholder.
    return QStringLiteral("PAM %1: %2")
        .arg(status)
        .arg(QString::fromUtf8(pam_strerror(handle, status)));
}

// Runs on a worker thread.
PamOutcome runPam(std::shared_ptr<PamRequest> request, bool verify)
{
    PamOutcome outcome;
    {
        // The password moves from the request into the conversation, which wipes it at the end of
        // this block. The conversation is declared before the handle is opened and outlives
        // pam_end(), because PAM keeps a pointer to its function and data.
        PamConversation conversation(std::exchange(request->password, QByteArray()));
        pam_handle_t *handle = nullptr;
        outcome.status = startPam(*request, conversation.conv(), &handle);
        // Without verify the transaction is only opened and closed, which shows whether PAM can
        // start the service; no password is checked.
        if (outcome.status == PAM_SUCCESS && verify) {
            outcome.status = pam_authenticate(handle, 0);
        }
        outcome.detail = describe(handle, outcome.status);
        // The handle can still be null when starting failed, and then there is nothing to end.
        if (handle) {
            // pam_end() passes the last status on to the cleanup functions of the modules, so it
            // gets the real result.
            pam_end(handle, outcome.status);
        }
        // The texts are copied out before the conversation goes out of scope.
        outcome.messages = conversation.messages();
        outcome.refusedPrompt = conversation.refusedPrompt();
    }
    return outcome;
}

// Starts a transaction on the shared worker threads; the future ends with its outcome.
QFuture<PamOutcome> runOnWorker(std::shared_ptr<PamRequest> request, bool verify)
{
    // QPromise can only be moved, while the pool stores its task as a copyable function, so the
    // promise is shared. The task also holds the request, which keeps it alive if the waiting
    // coroutine is gone.
    auto promise = std::make_shared<QPromise<PamOutcome>>();
    QFuture<PamOutcome> future = promise->future();
    // The promise is started before the task is queued, so the worker can add its result at once.
    promise->start();
    QThreadPool::globalInstance()->start([promise, request = std::move(request), verify] {
        promise->addResult(runPam(request, verify));
        promise->finish();
    });
    return future;
}

// False means that the check ran and the user did not pass it; an exception means that it could
// not be carried out. Callers rely on this split to show an error only in the second case.
bool interpret(const PamOutcome &outcome)
{
    using Kind = DeviceAuthError::Kind;
    switch (outcome.status) {
    case PAM_SUCCESS:
        return true;
    case PAM_AUTH_ERR:
    case PAM_MAXTRIES:
        return false;
    case PAM_AUTHINFO_UNAVAIL:
        throw DeviceAuthError(Kind::NoHardware, outcome.detail);
    case PAM_USER_UNKNOWN:
    case PAM_CRED_INSUFFICIENT:
        throw DeviceAuthError(Kind::NotEnrolled, outcome.detail);
    default:
        // Our conversation never cancels once the password is given, so an aborted or failed
        // conversation is a stack we cannot serve, not the user's choice.
        throw DeviceAuthError(Kind::Other,
            outcome.refusedPrompt ? outcome.detail + QStringLiteral(" (a prompt we cannot answer)")
                                  : outcome.detail);
    }
}

} // namespace

PamDeviceAuth::PamDeviceAuth(PasswordPrompt *prompt, QString configDir, QObject *parent)
    : QObject(parent)
    , m_prompt(prompt)
    , m_configDir(std::move(configDir))
{ }

QStringList PamDeviceAuth::configFolders() const
{
    // A given folder replaces the system folders rather than adding to them, to match what
    // startPam() passes on.
    if (!m_configDir.isEmpty()) {
        return {m_configDir};
    }
    // Where PAM itself looks: the administrator's folder first, then the distribution's.
    return {QStringLiteral("/etc/pam.d"), QStringLiteral("/usr/lib/pam.d")};
}

bool PamDeviceAuth::hasStack(const QString &service) const
{
    const QStringList folders = configFolders();
    return std::any_of(folders.cbegin(), folders.cend(), [&service](const QString &folder) {
        return QFileInfo::exists(QDir(folder).filePath(service));
    });
}

QString PamDeviceAuth::serviceName() const
{
    // The fallback is returned without a look at the disk, so isSupported() still has to check
    // that its file exists.
    return hasStack(ServiceName) ? ServiceName : FallbackServiceName;
}

QString PamDeviceAuth::currentUserName()
{
    // getpwuid's buffer is shared; the reentrant form keeps this safe on any thread.
    passwd entry{};
    passwd *found = nullptr;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when it knows no limit, and the buffer then gets 16384 bytes.
    QByteArray buffer(size > 0 ? size : 16384, Qt::Uninitialized);
    // A user id without an entry is reported as success with a null result, so both have to be
    // tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return QString();
    }
    // pw_name points into the local buffer, so the name is copied into a QString before the buffer
    // goes.
    return QString::fromLocal8Bit(found->pw_name);
}

QCoro::Task<bool> PamDeviceAuth::isSupported()
{
    const QString user = currentUserName();
    const QString service = serviceName();
    if (user.isEmpty() || !hasStack(service)) {
        // Without a stack to run there is nothing PAM could verify with.
        co_return false;
    }
    QPointer self(this);
    // The password stays empty, since nobody is prompted for this test.
    auto request = std::make_shared<PamRequest>(
        PamRequest{service.toLocal8Bit(), user.toLocal8Bit(), QFile::encodeName(m_configDir), {}});
    const PamOutcome outcome = co_await runOnWorker(std::move(request), false);
    if (!self) co_return false;
    if (outcome.status != PAM_SUCCESS) {
        qWarning().noquote() << "Device verification unavailable:" << outcome.detail;
    }
    co_return outcome.status == PAM_SUCCESS;
}

QCoro::Task<bool> PamDeviceAuth::authenticate(QString reason)
{
    const QString user = currentUserName();
    // Tested before the dialog opens, so the user does not type a password that could not be
    // checked.
    if (user.isEmpty()) {
        throw DeviceAuthError(DeviceAuthError::Kind::NotEnrolled,
            QStringLiteral("No account for user id %1").arg(getuid()));
    }
    QPointer self(this);
    PasswordPrompt *prompt = m_prompt;
    std::optional<QString> typed = co_await prompt->askPassword(std::move(reason));
    // No value means that the request was cancelled or refused by the prompt. If this object went
    // away during the wait, the typed text is wiped here, as nothing else will use it.
    if (!typed || !self) {
        if (typed) wipeSecret(*typed);
        co_return false;
    }
    auto request = std::make_shared<PamRequest>(PamRequest{serviceName().toLocal8Bit(),
        user.toLocal8Bit(), QFile::encodeName(m_configDir), typed->toUtf8()});
    // The request now has its own UTF-8 copy, so the typed text can go before the wait begins.
    wipeSecret(*typed);
    const PamOutcome outcome = co_await runOnWorker(std::move(request), true);
    if (!self) co_return false;
    // Must come before interpret(), which may throw: otherwise the dialog would stay in its
    // checking state.
    prompt->finish(outcome.messages);
    co_return interpret(outcome);
}
