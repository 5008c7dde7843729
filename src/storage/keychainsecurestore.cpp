#include "keychainsecurestore.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>
#include <qt6keychain/keychain.h>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Every keyring job of the process runs on one thread of its own. The Secret Service answers a
// lookup in several round trips, each handled by the event loop of the thread that asked: on the
// window's thread each waited for whatever that thread was doing (loading the screens, handing
// the first frame over), which made the first reads of a start take a third of a second and a
// request's token read wait for the frame being made. QtKeychain keeps its queue of jobs in the
// thread that first uses it, so there is one such thread, not one per store.
class KeyringThread
{
public:
    // Made on first use, on the window's thread, and ended with the application: a job still
    // running then is dropped with the thread's objects.
    static QObject *context()
    {
        if (!s_running) {
            s_running = new KeyringThread;
            qAddPostRoutine([] { delete std::exchange(s_running, nullptr); });
        }
        return s_running->m_context;
    }

private:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("keyring"));
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    ~KeyringThread()
    {
        // What the keyring library left waiting for this thread (its own completion callbacks)
        // is handled before the thread ends: dropped with the thread's main context, the memory
        // those callbacks free would be lost.
        QMetaObject::invokeMethod(
            m_context,
            [] {
                QAbstractEventDispatcher *dispatcher = QThread::currentThread()->eventDispatcher();
                int rounds = 0;
                while (rounds++ < 10 && dispatcher->processEvents(QEventLoop::AllEvents)) { }
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    Q_DISABLE_COPY_MOVE(KeyringThread)

    static inline KeyringThread *s_running = nullptr;
    QThread m_thread;
    QObject *m_context = new QObject;
};

struct JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
    bool ended = false;
};

struct PendingJob {
    QPromise<void> promise;
    JobOutcome outcome;
};

// Makes the job with makeJob on the keyring thread, starts it there and awaits its end here.
QCoro::Task<JobOutcome> runOnKeyringThread(std::function<QKeychain::Job *(QObject *parent)> makeJob)
{
    auto pending = std::make_shared<PendingJob>();
    pending->promise.start();
    QFuture<void> ended = pending->promise.future();
    QObject *context = KeyringThread::context();
    QMetaObject::invokeMethod(
        context,
        [pending, context, makeJob = std::move(makeJob)] {
            QKeychain::Job *job = makeJob(context);
            job->setAutoDelete(false);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job *done) {
                pending->outcome.error = done->error();
                pending->outcome.errorString = done->errorString();
                if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                    pending->outcome.text = read->textData();
                pending->outcome.ended = true;
                pending->promise.finish();
                done->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);
    co_await ended;
    co_return pending->outcome;
}

[[noreturn]] void fail(const QString &reason)
{
    throw SecureStoreError(QStringLiteral("Защищённое хранилище недоступно: %1").arg(reason));
}

// The job's error when it ran to its end; SecureStoreError when it was dropped unfinished.
QKeychain::Error endedWith(const JobOutcome &outcome)
{
    if (!outcome.ended) fail(QStringLiteral("работа с хранилищем прервана"));
    return outcome.error;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{ }

// The jobs are made before they are awaited: GCC 12 destroys the temporaries of a co_await
// expression twice.
QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    QCoro::Task<JobOutcome> job = runOnKeyringThread([service = m_service, key](QObject *parent) {
        auto *made = new QKeychain::ReadPasswordJob(service, parent);
        made->setKey(key);
        return made;
    });
    const JobOutcome outcome = co_await std::move(job);
    const QKeychain::Error error = endedWith(outcome);
    if (error == QKeychain::EntryNotFound) co_return std::nullopt;
    if (error != QKeychain::NoError) fail(outcome.errorString);
    co_return outcome.text;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    QCoro::Task<JobOutcome> job
        = runOnKeyringThread([service = m_service, key, value](QObject *parent) {
              auto *made = new QKeychain::WritePasswordJob(service, parent);
              made->setKey(key);
              made->setTextData(value);
              return made;
          });
    const JobOutcome outcome = co_await std::move(job);
    if (endedWith(outcome) != QKeychain::NoError) fail(outcome.errorString);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    QCoro::Task<JobOutcome> job = runOnKeyringThread([service = m_service, key](QObject *parent) {
        auto *made = new QKeychain::DeletePasswordJob(service, parent);
        made->setKey(key);
        return made;
    });
    const JobOutcome outcome = co_await std::move(job);
    const QKeychain::Error error = endedWith(outcome);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) fail(outcome.errorString);
}
