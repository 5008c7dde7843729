#pragma once

// Shared pieces of the demo service contract test: starting the real
// service binary, talking HTTP to it and reading its database.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

inline const QString kBasePath = QStringLiteral("/netcat/modules/api/public");
inline const QString kDemoEmail = QStringLiteral("demo@tezo.local");
inline const QString kDemoPassword = QStringLiteral("demo12345");
inline const QByteArray kJsonContentType = QByteArrayLiteral("application/json; charset=utf-8");
// Every service in this test runs on a fixed clock, so that the demo book and
// the date filters give the same answers whenever the test runs.
inline const QString kServiceNow = QStringLiteral("2025-03-14T12:00:00");

inline QString api(const QString &path)
{
    return kBasePath + path;
}

inline QByteArray toJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QProcessEnvironment serviceEnvironment(const QString &databasePath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList inherited = environment.keys();
    for (const QString &key : inherited) {
        if (key.startsWith(QLatin1String("TEZO_DEMO_"))) environment.remove(key);
    }
    environment.insert(QStringLiteral("TEZO_DEMO_PORT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("TEZO_DEMO_DB"), databasePath);
    environment.insert(QStringLiteral("TEZO_DEMO_NOW"), kServiceNow);
    return environment;
}

// One running instance of the service binary.
class ServiceProcess
{
public:
    ~ServiceProcess() { stop(); }

    // The service's log goes to |logFile| (its directory must exist).
    bool start(const QProcessEnvironment &environment, const QString &logFile, QString *failure)
    {
        m_banner.clear();
        m_port = 0;
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(logFile);
        m_process.start(QStringLiteral(TEZO_DEMO_SERVICE_BINARY), QStringList());
        if (!m_process.waitForStarted(10000)) {
            *failure = QStringLiteral("cannot start %1: %2")
                           .arg(QStringLiteral(TEZO_DEMO_SERVICE_BINARY), m_process.errorString());
            return false;
        }

        // The demo-account line is the last line of the start-up banner.
        while (!m_banner.contains(QStringLiteral("Демо-аккаунт:"))
            || !m_banner.endsWith(QLatin1Char('\n'))) {
            if (!m_process.waitForReadyRead(10000)) break;
            m_banner += QString::fromUtf8(m_process.readAllStandardOutput());
        }

        static const QRegularExpression listening(
            QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$"),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = listening.match(m_banner);
        if (!match.hasMatch()) {
            *failure = QStringLiteral("no 'listening on' line; stdout was: %1").arg(m_banner);
            return false;
        }
        m_port = match.captured(1).toUShort();
        return m_port != 0;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const { return m_port; }
    QString banner() const { return m_banner; }

private:
    QProcess m_process;
    QString m_banner;
    quint16 m_port = 0;
};

struct HttpResult {
    int status = 0;
    QByteArray contentType;
    QByteArray allow;
    QByteArray retryAfter;
    QByteArray connection;
    QByteArray body;
    QJsonObject json;
    bool isJsonObject = false;
};

// A request written out by hand, so that its head and framing are exactly as
// given. |head| holds the request line and the header fields without the
// blank line that ends the head.
inline QByteArray rawRequest(const QByteArray &head, const QByteArray &body = QByteArray())
{
    return head + QByteArrayLiteral("\r\nHost: 127.0.0.1\r\n\r\n") + body;
}

// An HTTP/1.1 client on a socket of its own. Its socket is bound to the given
// address first: any 127.x.y.z reaches the service on 127.0.0.1, and the
// service sees each as another client address.
class RawClient
{
public:
    RawClient(quint16 port, const QHostAddress &from)
    {
        if (!m_socket.bind(from)) return;
        m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        m_socket.waitForConnected(5000);
    }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // Sends |bytes| as they are, without waiting for an answer.
    void write(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) { }
    }

    // The next answer; status 0 when none came within ten seconds.
    HttpResult readAnswer()
    {
        HttpResult result;
        qsizetype headEnd = -1;
        qint64 length = -1;
        while (true) {
            headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                length = contentLength(m_buffer.left(headEnd));
                if (length >= 0 && m_buffer.size() >= headEnd + 4 + length) break;
            }
            if (!m_socket.waitForReadyRead(10000)) return result;
            m_buffer += m_socket.readAll();
        }

        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        result.status = lines.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type") result.contentType = value;
            if (name == "allow") result.allow = value;
            if (name == "retry-after") result.retryAfter = value;
            if (name == "connection") result.connection = value.toLower();
        }
        result.body = m_buffer.mid(headEnd + 4, length);
        m_buffer.remove(0, headEnd + 4 + length);

        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.body, &error);
        result.isJsonObject = error.error == QJsonParseError::NoError && document.isObject();
        result.json = document.object();
        return result;
    }

    HttpResult exchange(const QByteArray &request)
    {
        write(request);
        return readAnswer();
    }

private:
    static qint64 contentLength(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                return line.mid(colon + 1).trimmed().toLongLong();
        }
        return -1;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// Read-only view of a service database, for checks from outside the service.
class DatabaseReader
{
public:
    explicit DatabaseReader(const QString &path)
        : m_name(QStringLiteral("reader-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    ~DatabaseReader()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

inline void verifyError(const HttpResult &result, int status, const QString &message)
{
    QCOMPARE(result.status, status);
    QCOMPARE(result.contentType, kJsonContentType);
    QVERIFY2(result.isJsonObject, result.body.constData());
    QCOMPARE(result.json.value(QStringLiteral("message")).toString(), message);
    QVERIFY(!result.json.contains(QStringLiteral("token")));
}
