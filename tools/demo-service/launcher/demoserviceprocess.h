#pragma once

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

    // Starts the service and waits until it has seeded its book and listens. On failure
    // returns false and error() says why.
    bool start(const QString &book);
    void stop();

    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", what TEZO_CRM_SERVICE_URL takes.
    [[nodiscard]] QUrl origin() const;
    // The origin followed by the API path, what TezoApi takes.
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] QString error() const { return m_error; }
    // How long the start took, seeding included.
    [[nodiscard]] qint64 startMilliseconds() const { return m_startMilliseconds; }

private:
    QString m_binary;
    QTemporaryDir m_directory;
    QProcess m_process;
    quint16 m_port = 0;
    qint64 m_startMilliseconds = 0;
    QString m_error;
};
