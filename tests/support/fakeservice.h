#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <vector>

// A scripted stand-in for the hosted service on 127.0.0.1 with a free port. Each method and
// path gets a canned answer (any status, Content-Type and raw body), or no answer at all, or a
// cut connection; every request received is kept for the test to inspect.
class FakeService : public QAbstractHttpServer
{
public:
    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body{};
        enum class Mode { Answer, Never, Cut, Raw } mode = Mode::Answer;
    };

    struct Received {
        QString method;
        QString path; // below the API base path
        QString query; // the raw, still encoded query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit FakeService(QObject *parent = nullptr);
    // Over TLS with this certificate and key; the base address is then https.
    FakeService(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);

    // The API base address to give the client: http://127.0.0.1:<port>/netcat/modules/api/public
    [[nodiscard]] QUrl baseUrl() const;

    void on(const QString &method, const QString &path, Reply reply);
    void onJson(const QString &method, const QString &path, int status, const QByteArray &json);
    // The next request to the route gets this reply (before any others given so), later ones
    // the route's standing reply.
    void once(const QString &method, const QString &path, Reply reply);
    void neverAnswer(const QString &method, const QString &path);
    // Answers the oldest request held by neverAnswer() now, with this JSON; false when none
    // is held.
    bool answerHeld(int status, const QByteArray &json);
    // Writes these bytes as the whole answer, then closes the connection.
    void rawAnswer(const QString &method, const QString &path, const QByteArray &bytes);

    [[nodiscard]] const QList<Received> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    bool m_tls = false;
    QHash<QString, Reply> m_replies; // "METHOD path"
    QHash<QString, QList<Reply>> m_once;
    QList<Received> m_requests;
    struct Held {
        std::unique_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket; // gone when the client gave up on the request
    };
    std::vector<Held> m_held;
};
