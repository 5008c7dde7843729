/*
 * Listens on a free loopback port and stores the first line of each request unparsed. Bytes are
 * gathered per socket until the headers are complete, then the line is kept, a fixed reply sent
 * and the connection closed.
 */
#pragma once

#include "serviceaddress.h"

#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// Takes requests on 127.0.0.1 and keeps each request line exactly as it came over the wire,
// answering "{}" to all. Lets a test see whether a "?" was written at all.
class RequestLineCatcher : public QTcpServer
{
public:
    RequestLineCatcher()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    const QByteArray &received = m_pending[socket];
                    // A request can arrive in pieces; the blank line marks the end of its headers.
                    if (!received.contains("\r\n\r\n")) {
                        return;
                    }
                    // Copied before the remove() below, which destroys the buffer that received
                    // refers to.
                    lines.append(received.left(received.indexOf("\r\n")));
                    m_pending.remove(socket);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
                    socket->disconnectFromHost();
                });
            }
        });
    }

    [[nodiscard]] QUrl baseUrl() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                        .arg(serverPort())
                        .arg(QLatin1String(ServiceAddress::ApiPath)));
    }

    QList<QByteArray> lines;

private:
    QHash<QTcpSocket *, QByteArray> m_pending;
};
