#include "requestsizeguard.h"

#include "apiresponse.h"

#include <QList>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace demo {

Q_DECLARE_LOGGING_CATEGORY(lcDemoService)

namespace {

// After refusing, what the client still sends is read and dropped for a
// while, so that closing does not reset the connection before the client has
// read the answer.
constexpr int kDrainMilliseconds = 5000;

QByteArray refusal()
{
    const QByteArray body = ApiResponse::errorBody(
        QStringLiteral("Слишком большой запрос: допускается не более 1 МБ данных"));
    return QByteArrayLiteral("HTTP/1.1 413 Request Entity Too Large\r\n")
        + QByteArrayLiteral("Content-Type: ") + ApiResponse::contentType()
        + QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(body.size())
        + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;
}

} // namespace

RequestSizeGuard::RequestSizeGuard(QTcpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    connect(m_socket, &QIODevice::readyRead, this, &RequestSizeGuard::beforeServer);
}

void RequestSizeGuard::followServer()
{
    connect(m_socket, &QIODevice::readyRead, this, &RequestSizeGuard::afterServer);
}

void RequestSizeGuard::beforeServer()
{
    const qint64 available = m_socket->bytesAvailable();
    const qint64 fresh = available - m_counted;
    if (fresh <= 0) return;
    m_requestBytes += fresh;
    if (!m_headDone) m_head += m_socket->peek(available).mid(m_counted);
    m_counted = available;

    if (!m_headDone) inspectHead();
    if (m_refused) return;
    if (m_requestBytes > kMaxBodyBytes + kHeadAllowance
        || (!m_headDone && m_head.size() > kHeadAllowance)) {
        refuse();
    }
}

void RequestSizeGuard::afterServer()
{
    if (m_refused) return;
    m_counted = m_socket->bytesAvailable();
    if (!m_socket->isTransactionStarted()) startNextRequest();
}

void RequestSizeGuard::inspectHead()
{
    // A blank line ends the head; the server accepts bare LF line ends too.
    qsizetype start = 0;
    while (start < m_head.size() && (m_head.at(start) == '\r' || m_head.at(start) == '\n'))
        ++start;
    const QByteArray head = m_head.mid(start).replace("\r\n", "\n");
    const qsizetype end = head.indexOf("\n\n");
    if (end < 0) return;

    m_headDone = true;
    m_head.clear();
    const QList<QByteArray> lines = head.left(end).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length") continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool ok = false;
        const qulonglong length = value.toULongLong(&ok);
        // Digits too many to hold are a length too large as well; anything
        // else that is no number is the server's to reject.
        const bool digits = !value.isEmpty()
            && std::all_of(
                value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
        if ((ok && length > qulonglong(kMaxBodyBytes)) || (!ok && digits)) {
            refuse();
            return;
        }
    }
}

void RequestSizeGuard::startNextRequest()
{
    // What is still waiting in the socket belongs to the next request.
    m_requestBytes = m_counted;
    m_headDone = false;
    m_head = m_counted > 0 ? m_socket->peek(m_counted) : QByteArray();
}

void RequestSizeGuard::refuse()
{
    if (m_refused) return;
    m_refused = true;
    qCInfo(lcDemoService).noquote() << "request over the size limit refused" << 413;

    // The server must not read on: it would keep the body in memory.
    disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    if (m_socket->isTransactionStarted()) m_socket->commitTransaction();
    m_socket->readAll();
    m_head.clear();
    m_head.squeeze();

    m_socket->write(refusal());
    QTcpSocket *socket = m_socket;
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    QTimer::singleShot(kDrainMilliseconds, socket, [socket] { socket->abort(); });
}

} // namespace demo
