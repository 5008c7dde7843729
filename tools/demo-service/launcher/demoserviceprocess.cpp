#include "demoserviceprocess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

DemoServiceProcess::DemoServiceProcess(QString binary)
    : m_binary(std::move(binary))
{ }

DemoServiceProcess::~DemoServiceProcess()
{
    stop();
}

bool DemoServiceProcess::start(const QString &book)
{
    if (!m_directory.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList inherited = environment.keys();
    for (const QString &key : inherited) {
        if (key.startsWith(QLatin1String("TEZO_DEMO_"))) environment.remove(key);
    }
    environment.insert(QStringLiteral("TEZO_DEMO_PORT"), QStringLiteral("0"));
    environment.insert(
        QStringLiteral("TEZO_DEMO_DB"), m_directory.filePath(QStringLiteral("demo.sqlite")));
    environment.insert(QStringLiteral("TEZO_DEMO_BOOK"), book);
    m_process.setProcessEnvironment(environment);
    m_process.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    clock.start();
    m_process.start(m_binary, QStringList());
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1").arg(m_binary);
        return false;
    }
    // The banner ends with the demo account once the book is seeded and the port is open.
    QString banner;
    while (!banner.contains(QStringLiteral("Демо-аккаунт:")) && m_process.waitForReadyRead(60000))
        banner += QString::fromUtf8(m_process.readAllStandardOutput());
    m_startMilliseconds = clock.elapsed();
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    const QRegularExpressionMatch match = listening.match(banner);
    if (!match.hasMatch()) {
        m_error = QStringLiteral("the demo service did not start; it printed: %1").arg(banner);
        stop();
        return false;
    }
    m_port = match.captured(1).toUShort();
    return true;
}

void DemoServiceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
}

QUrl DemoServiceProcess::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl DemoServiceProcess::baseUrl() const
{
    return QUrl(origin().toString() + QStringLiteral("/netcat/modules/api/public"));
}
