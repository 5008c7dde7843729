#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace demo {

// Refuses requests larger than the service takes, before they are read whole.
//
// QtHttpServer 6.4 hands a request to its route only once the whole body is
// in memory (twice, in fact: its own copy and the socket's transaction
// buffer), and it has no size limit of its own. So the cap sits on the
// socket, around the server: one readyRead handler of the guard is connected
// before the server's and sees every byte first, another one after it. It answers 413 and closes
// the connection as soon as
//   - a request head declares a Content-Length over kMaxBodyBytes (the body is
//     never waited for), or
//   - a request has sent more than kMaxBodyBytes + kHeadAllowance bytes in
//     all, which catches chunked bodies and heads that never end.
//
// Where one request ends the guard learns from the server itself: QtHttpServer
// reads a request inside a socket transaction and commits it when the request
// is complete.
class RequestSizeGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
    // The request line, header fields and chunk framing allowed besides.
    static constexpr qint64 kHeadAllowance = 64 * 1024;

    // Starts guarding |socket| (the guard becomes its child). Make it before
    // the socket goes to the HTTP server, and call followServer() once the
    // server has taken the socket.
    explicit RequestSizeGuard(QTcpSocket *socket);
    void followServer();

private:
    void beforeServer();
    void afterServer();
    // Reads the head collected so far; once it is complete, refuses a
    // declared length over the limit.
    void inspectHead();
    void startNextRequest();
    void refuse();

    QTcpSocket *m_socket;
    // Bytes of the request in progress that arrived so far.
    qint64 m_requestBytes = 0;
    // Of the bytes waiting in the socket, how many were counted already.
    qint64 m_counted = 0;
    // The head of the request in progress until it is complete.
    QByteArray m_head;
    bool m_headDone = false;
    bool m_refused = false;
};

} // namespace demo
