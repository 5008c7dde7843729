/*
 * Runs the service binary as a child process, learns its port from what it prints, and talks to
 * its fault control over a plain socket. start() and restart() both go through launch(), which
 * sets the environment, waits for the banner and records the port; restart() passes that port back
 * in, while the temporary directory keeps the database between runs. Calls block until they
 * succeed or time out, and failures leave a text in m_error.
 */
#include "demoserviceprocess.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>

#include <array>

DemoServiceProcess::DemoServiceProcess(QString binary)
    : m_binary(std::move(binary))
{ }

// The child is stopped before the members are destroyed, so it no longer uses the database when
// m_directory removes its files.
DemoServiceProcess::~DemoServiceProcess()
{
    stop();
}

void DemoServiceProcess::enableFaultControl()
{
    // Eight 32-bit words are 32 random bytes, or 64 hex characters, which is above the
    // 32-character minimum for a control token. Hex digits can go into an environment variable and
    // a header line without escaping.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    m_controlToken = QByteArray(
        reinterpret_cast<const char *>(words.data()), qsizetype(words.size() * sizeof(quint32)))
                         .toHex();
}

bool DemoServiceProcess::start(const QString &book)
{
    m_book = book;
    return launch(0);
}

bool DemoServiceProcess::restart()
{
    stop();
    return launch(m_port);
}

bool DemoServiceProcess::launch(quint16 port)
{
    if (!m_directory.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings of the calling shell are dropped so that they cannot change the run. The loop walks
    // a copy of the keys because it removes entries from the environment.
    const QStringList inherited = environment.keys();
    for (const QString &key : inherited) {
        if (key.startsWith(QLatin1String("TEZO_DEMO_"))) environment.remove(key);
    }
    // Port 0 on a first start lets the system choose a free port, so the real number is known only
    // from the banner.
    environment.insert(QStringLiteral("TEZO_DEMO_PORT"), QString::number(port));
    environment.insert(
        QStringLiteral("TEZO_DEMO_DB"), m_directory.filePath(QStringLiteral("demo.sqlite")));
    environment.insert(QStringLiteral("TEZO_DEMO_BOOK"), m_book);
    if (!m_controlToken.isEmpty())
        environment.insert(
            QStringLiteral("TEZO_DEMO_CONTROL_TOKEN"), QString::fromLatin1(m_controlToken));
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
    // The text is checked before waiting, so no time is lost once the last line has arrived. The
    // 60 seconds apply to each wait for output, not to the whole start; the loop also ends when
    // the child exits.
    while (!banner.contains(QStringLiteral("Демо-аккаунт:")) && m_process.waitForReadyRead(60000))
        banner += QString::fromUtf8(m_process.readAllStandardOutput());
    m_startMilliseconds = clock.elapsed();
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    const QRegularExpressionMatch match = listening.match(banner);
    if (!match.hasMatch()) {
        m_error = QStringLiteral("the demo service did not start; it printed: %1").arg(banner);
        // The child may still be running without having printed its port, so it is ended here.
        // m_port keeps its earlier value.
        stop();
        return false;
    }
    m_port = match.captured(1).toUShort();
    return true;
}

bool DemoServiceProcess::setFault(const QString &fault)
{
    if (m_controlToken.isEmpty()) {
        m_error = QStringLiteral("the fault control was not enabled before the start");
        return false;
    }
    const QByteArray body = QJsonDocument(
        QJsonObject{{QStringLiteral("fault"),
            fault}}).toJson(QJsonDocument::Compact);
    // Content-Length counts the bytes of the compact body: {"fault":"html"} gives 16.
    const QByteArray request = QByteArrayLiteral("PUT /demo-control/fault HTTP/1.1\r\n")
        + QByteArrayLiteral("Host: 127.0.0.1\r\nX-Demo-Control-Token: ") + m_controlToken
        + QByteArrayLiteral("\r\nContent-Type: application/json\r\nContent-Length: ")
        + QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n")
        + body;

    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
    QByteArray answer;
    if (socket.waitForConnected(5000)) {
        socket.write(request);
        // Only the status line matters, so reading stops at the first line break. A failed
        // connection leaves the answer empty and is reported by the same check as a refusal.
        while (!answer.contains("\r\n") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
    }
    if (!answer.startsWith("HTTP/1.1 200")) {
        m_error = QStringLiteral("the demo service did not take the fault \"%1\": %2")
                      .arg(fault, QString::fromUtf8(answer.left(200)));
        return false;
    }
    return true;
}

// Does nothing when no child is running, so repeated calls are harmless. The child gets five
// seconds to exit by itself before it is killed, and the last wait lets the killed process finish
// so that a restart can reuse its port and database.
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
