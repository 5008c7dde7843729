#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>

class SecureStore;
#include "sessioncontroller.h"
class TezoApi;

// The root of the application: owns the secure store, the service client and the session
// controller for the life of the process and decides what the window shows.
class TezoCrmApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by main")

    Q_PROPERTY(SessionController *session READ session CONSTANT)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString storageError READ storageError NOTIFY contentChanged)

public:
    enum class Content { Progress, Login, Home, StorageUnavailable };
    Q_ENUM(Content)

    TezoCrmApp(std::unique_ptr<SecureStore> storage, QUrl baseUrl, QObject *parent = nullptr);
    ~TezoCrmApp() override;

    // Created on first use, exactly once: the service client, then the session controller,
    // whose restore starts at once.
    [[nodiscard]] TezoApi *api();
    [[nodiscard]] SessionController *session();

    [[nodiscard]] Content content() const;
    // Why the secure store could not be used; empty while it works.
    [[nodiscard]] QString storageError() const { return m_storageError; }

    // Restores the stored session again after the secure store failed.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void contentChanged();

private:
    QCoro::Task<> restore();

    std::unique_ptr<SecureStore> m_storage;
    QUrl m_baseUrl;
    TezoApi *m_api = nullptr;
    SessionController *m_session = nullptr;
    QString m_storageError;
};
