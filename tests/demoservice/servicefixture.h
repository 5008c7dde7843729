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
    QByteArray body;
    QJsonObject json;
    bool isJsonObject = false;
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
