/*
 * Serves scripted HTTP replies on a loopback port and records what clients send. Tests register
 * replies under a "METHOD path" key; handleRequest() records the request, builds the same key from
 * it, and takes a one-time reply before the standing one. The chosen mode then decides whether to
 * answer, hold, cut or write raw bytes. Held requests wait in arrival order until answerHeld()
 * takes them, and routes without a reply end in missingHandler() with a 404.
 */
#include "fakeservice.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpSocket>

namespace {

const QString BasePath = QStringLiteral("/netcat/modules/api/public");

// Upper case makes the enum key match the scripted routes: Get becomes "GET", as in "GET
// /clients".
QString methodName(QHttpServerRequest::Method method)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method)))
        .toUpper();
}

} // namespace

FakeService::FakeService(QObject *parent)
    : QAbstractHttpServer(parent)
{
    // Port 0 lets the system pick a free port, so several services can run side by side; baseUrl()
    // reports the chosen one.
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

FakeService::FakeService(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_tls(true)
{
    // TLS has to be set up before listening starts, so that the listening socket is an encrypted
    // one.
    sslSetup(certificate, key);
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_port)
                    .arg(BasePath));
}

void FakeService::on(const QString &method, const QString &path, Reply reply)
{
    m_replies.insert(method + QLatin1Char(' ') + path, std::move(reply));
}

void FakeService::onJson(
    const QString &method, const QString &path, int status, const QByteArray &json)
{
    on(method, path, Reply{.status = status, .contentType = "application/json", .body = json});
}

void FakeService::once(const QString &method, const QString &path, Reply reply)
{
    m_once[method + QLatin1Char(' ') + path].append(std::move(reply));
}

void FakeService::neverAnswer(const QString &method, const QString &path)
{
    on(method, path, Reply{.mode = Reply::Mode::Never});
}

void FakeService::rawAnswer(const QString &method, const QString &path, const QByteArray &bytes)
{
    on(method, path, Reply{.body = bytes, .mode = Reply::Mode::Raw});
}

bool FakeService::answerHeld(int status, const QByteArray &json)
{
    // Requests whose client has closed the connection meanwhile cannot be answered.
    while (!m_held.empty()) {
        // Taken out of the queue before the connection check, so an entry whose client has gone is
        // dropped and the loop moves on to the next oldest.
        Held held = std::move(m_held.front());
        m_held.erase(m_held.begin());
        if (!held.socket || held.socket->state() != QAbstractSocket::ConnectedState) continue;
        held.responder->write(json, {{"Content-Type", "application/json"}},
            static_cast<QHttpServerResponder::StatusCode>(status));
        return true;
    }
    return false;
}

bool FakeService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Received received;
    received.method = methodName(request.method());
    received.path = request.url().path();
    // Routes are written relative to the base path: "/netcat/modules/api/public/clients" becomes
    // "/clients". A path outside the base stays whole.
    if (received.path.startsWith(BasePath)) {
        received.path = received.path.mid(BasePath.size());
    }
    received.query = request.url().query(QUrl::FullyEncoded);
    for (const auto &[name, value] : request.headers()) {
        received.headers.insert(name.toLower(), value);
    }
    received.body = request.body();
    // Recorded before the route is looked up, so requests that end in a 404 show up in requests()
    // too.
    m_requests.append(received);

    const QString route = received.method + QLatin1Char(' ') + received.path;
    Reply reply;
    if (QList<Reply> &next = m_once[route]; !next.isEmpty()) {
        reply = next.takeFirst();
    } else if (const auto it = m_replies.constFind(route); it != m_replies.cend()) {
        reply = *it;
    } else {
        return false; // goes to missingHandler
    }
    switch (reply.mode) {
    case Reply::Mode::Never:
        // Keeping the responder leaves the request open for answerHeld().
        m_held.push_back(
            {std::make_unique<QHttpServerResponder>(makeResponder(request, socket)), socket});
        return true;
    case Reply::Mode::Cut:
        socket->abort();
        return true;
    case Reply::Mode::Raw:
        socket->write(reply.body);
        // Closes after the bytes just written have gone out, whereas abort() above drops the
        // connection at once.
        socket->disconnectFromHost();
        return true;
    case Reply::Mode::Answer:
        break;
    }
    auto responder = makeResponder(request, socket);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    if (reply.contentType.isEmpty()) {
        responder.write(reply.body, {}, status);
    } else {
        responder.write(reply.body, {{"Content-Type", reply.contentType}}, status);
    }
    return true;
}

void FakeService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket)
        .write(QByteArray(R"({"message":"not scripted"})"), "application/json",
            QHttpServerResponder::StatusCode::NotFound);
}
