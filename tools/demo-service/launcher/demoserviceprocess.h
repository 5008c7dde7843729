#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// The demo service as a child process for a test or a benchmark: a free loopback port, a throwaway
// database and the chosen book ("standard" or "large"). It stops when this object goes.
class DemoServiceProcess
{
public:
    explicit DemoServiceProcess(QString binary);
    ~DemoServiceProcess();
    DemoServiceProcess(const DemoServiceProcess &) = delete;
    DemoServiceProcess &operator=(const DemoServiceProcess &) = delete;

    // Starts the service with its fault control on (see setFault), under a random control token
    // that only this object knows. Call before start().
    void enableFaultControl();

    // Starts the service and waits until it has seeded its book and listens. On failure
    // returns false and error() says why.
    bool start(const QString &book);
    void stop();
    // Stops the service and starts it again on the same port and database: the accounts, tokens
    // and records are kept.
    bool restart();

    // Makes the running service answer every request with a fault: "unauthorized" (401),
    // "server-error" (500), "html" (an HTML page), or "none" for normal answers again. Needs
    // enableFaultControl() before start().
    bool setFault(const QString &fault);

    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", what TEZO_CRM_SERVICE_URL takes.
    [[nodiscard]] QUrl origin() const;
    // The origin followed by the API path, what TezoApi takes.
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] QString error() const { return m_error; }
    // How long the start took, seeding included.
    [[nodiscard]] qint64 startMilliseconds() const { return m_startMilliseconds; }

private:
    bool launch(quint16 port);

    QString m_binary;
    QTemporaryDir m_directory;
    QProcess m_process;
    QString m_book;
    QByteArray m_controlToken;
    quint16 m_port = 0;
    qint64 m_startMilliseconds = 0;
    QString m_error;
};
