#include "tezocrmapp.h"

#include "securestore.h"
#include "sessioncontroller.h"
#include "tezoapi.h"

#include <QPointer>
#include <QtDebug>

TezoCrmApp::TezoCrmApp(std::unique_ptr<SecureStore> storage, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_baseUrl(std::move(baseUrl))
{ }

TezoCrmApp::~TezoCrmApp()
{
    // The controllers are children of this object and die before the store they use.
    delete m_session;
    delete m_api;
}

TezoApi *TezoCrmApp::api()
{
    if (!m_api) {
        m_api = new TezoApi(m_baseUrl, m_storage.get(), this);
    }
    return m_api;
}

SessionController *TezoCrmApp::session()
{
    if (!m_session) {
        m_session = new SessionController(api(), this);
        connect(m_session, &SessionController::restoringChanged, this, &TezoCrmApp::contentChanged);
        connect(m_session, &SessionController::profileChanged, this, &TezoCrmApp::contentChanged);
        restore();
    }
    return m_session;
}

TezoCrmApp::Content TezoCrmApp::content() const
{
    if (!m_storageError.isEmpty()) {
        return Content::StorageUnavailable;
    }
    if (!m_session || m_session->restoring()) {
        return Content::Progress;
    }
    return m_session->signedIn() ? Content::Home : Content::Login;
}

void TezoCrmApp::retry()
{
    if (m_storageError.isEmpty()) {
        return;
    }
    m_storageError.clear();
    Q_EMIT contentChanged();
    restore();
}

QCoro::Task<> TezoCrmApp::restore()
{
    QPointer self(this);
    QString failure;
    try {
        co_await session()->restore();
    } catch (const SecureStoreError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || failure.isEmpty()) {
        co_return;
    }
    qWarning().noquote() << "Secure store unavailable:" << failure;
    m_storageError = failure;
    Q_EMIT contentChanged();
}
