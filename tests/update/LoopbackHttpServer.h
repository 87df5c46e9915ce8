#pragma once

// A real HTTP/1.0 server on 127.0.0.1 in its own thread, since the client under test blocks the
// calling thread while it waits for the answer.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

struct HttpReply
{
    enum Mode
    {
        Answer,   // status line, headers, whole body
        Drop,     // close the connection without a word
        CutShort, // announce the whole body, send half of it, close
        // streamSize bytes of 'x', made as the client takes them, with or without a length
        Stream,
        StreamUnannounced,
        Stall,   // read the request, then keep the connection open and say nothing
        Trickle, // announce the whole body, send trickleChunk bytes now and every trickleMs
    };
    int status = 200;
    QByteArray body{};
    QByteArray extraHeaders{}; // e.g. "Location: /x\r\n"
    Mode mode = Answer;
    qint64 streamSize = 0;
    qint64 trickleChunk = 0;
    int trickleMs = 0;
};

Q_DECLARE_METATYPE(HttpReply)

class LoopbackHttpServer
{
  public:
    LoopbackHttpServer()
    {
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                m_server = new QTcpServer(m_context.get());
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_context.get(),
                                 [this] { acceptAll(); });
            },
            Qt::BlockingQueuedConnection);
    }

    ~LoopbackHttpServer()
    {
        QMetaObject::invokeMethod(
            m_context.get(), [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // Reply for one request target (path and query); others get the fallback.
    void setReply(const QByteArray& target, const HttpReply& reply)
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert(target, reply);
    }
    void setFallback(const HttpReply& reply)
    {
        QMutexLocker lock(&m_mutex);
        m_fallback = reply;
    }

    // Request lines and headers as received, in order.
    QList<QByteArray> requestHeads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_heads;
    }
    QList<QByteArray> targets() const
    {
        QList<QByteArray> result;
        for (const QByteArray& head : requestHeads())
            result.append(head.split(' ').value(1));
        return result;
    }

    // Body bytes handed to the connections so far (a streamed body stops when the client goes).
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

    // A port on which nothing listens.
    static QString closedPortUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

  private:
    void acceptAll()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (fallback().mode == HttpReply::Drop) {
                socket->abort();
                continue;
            }
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                const qsizetype end = received->indexOf("\r\n\r\n");
                if (end >= 0 && !socket->property("answered").toBool()) {
                    socket->setProperty("answered", true);
                    answer(socket, received->left(end));
                }
            });
        }
    }

    HttpReply fallback() const
    {
        QMutexLocker lock(&m_mutex);
        return m_fallback;
    }

    void answer(QTcpSocket* socket, const QByteArray& head)
    {
        HttpReply reply;
        {
            QMutexLocker lock(&m_mutex);
            m_heads.append(head);
            reply = m_replies.value(head.split(' ').value(1), m_fallback);
        }
        if (reply.mode == HttpReply::Drop) {
            socket->abort();
            return;
        }
        if (reply.mode == HttpReply::Stall)
            return;
        const QByteArray reason = reply.status < 400 ? "OK" : "Error";
        const bool streamed =
            reply.mode == HttpReply::Stream || reply.mode == HttpReply::StreamUnannounced;
        const qint64 length = streamed ? reply.streamSize : reply.body.size();
        const QByteArray lengthHeader =
            reply.mode == HttpReply::StreamUnannounced
                ? QByteArray()
                : "Content-Length: " + QByteArray::number(length) + "\r\n";
        socket->write("HTTP/1.0 " + QByteArray::number(reply.status) + ' ' + reason + "\r\n" +
                      lengthHeader + reply.extraHeaders + "\r\n");
        if (streamed) {
            stream(socket, length);
            return;
        }
        if (reply.mode == HttpReply::Trickle) {
            trickle(socket, reply);
            return;
        }
        const QByteArray body =
            reply.mode == HttpReply::CutShort ? reply.body.left(reply.body.size() / 2) : reply.body;
        socket->write(body);
        m_bodyBytesSent += body.size();
        socket->disconnectFromHost();
    }

    // Never more than a little ahead of the client, so what was sent shows what it took.
    void stream(QTcpSocket* socket, qint64 length)
    {
        auto sent = std::make_shared<qint64>(0);
        auto feed = [this, socket, sent, length] {
            static const QByteArray chunk(64 * 1024, 'x');
            while (socket->state() == QAbstractSocket::ConnectedState && *sent < length &&
                   socket->bytesToWrite() < 256 * 1024) {
                const qint64 size = std::min<qint64>(chunk.size(), length - *sent);
                socket->write(chunk.constData(), size);
                *sent += size;
                m_bodyBytesSent += size;
            }
            if (*sent >= length && socket->state() == QAbstractSocket::ConnectedState)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, feed);
        feed();
    }

    // A piece of the body at a time on a timer, as a slow line would deliver it.
    void trickle(QTcpSocket* socket, const HttpReply& reply)
    {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qint64>(0);
        auto send = [this, socket, timer, sent, reply] {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            const QByteArray piece = reply.body.mid(*sent, reply.trickleChunk);
            socket->write(piece);
            *sent += piece.size();
            m_bodyBytesSent += piece.size();
            if (*sent >= reply.body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        };
        QObject::connect(timer, &QTimer::timeout, socket, send);
        timer->start(reply.trickleMs);
        send();
    }

    QThread m_thread;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    QHash<QByteArray, HttpReply> m_replies;
    HttpReply m_fallback{
        404, "<html><body><h1>404 Not Found</h1></body></html>", {}, HttpReply::Answer};
    QList<QByteArray> m_heads;
    std::atomic<qint64> m_bodyBytesSent = 0;
};
