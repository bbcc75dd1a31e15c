#pragma once

// A raw loopback server that answers every request with the start of a reply and then ends it at a fixed byte:
// the outcome depends only on what was sent, never on timing. It speaks HTTP/1.1, or HTTP/2 over clear text with
// prior knowledge (the client's HTTP/2 frames are read as far as a request needs; the answer's header block is
// written with literal fields only). It keeps the body of every request it was sent.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QtEndian>

#include <memory>

namespace tessary::test {

class CuttingServer {
public:
    enum class Cut {
        // HTTP/1.1: a Content-Length larger than the bytes that come.
        shortContentLength,
        // HTTP/1.1: whole chunks, then the connection ends without the last (empty) chunk.
        chunkedWithoutLastChunk,
        // HTTP/1.1: an event stream ended by closing, in the middle of an event.
        eventStreamMidEvent,
        // HTTP/2: a DATA frame with part of the body, then RST_STREAM with the given code.
        http2StreamReset,
        // HTTP/2: a DATA frame with part of the body, then GOAWAY with the given code, then the connection ends.
        http2GoAway,
        // HTTP/2: RST_STREAM with the given code before any header of the answer.
        http2ResetBeforeHead,
    };

    // `errorCode` is the HTTP/2 error code of a reset or GOAWAY.
    explicit CuttingServer(Cut cut, quint32 errorCode = 0) : m_cut(cut), m_errorCode(errorCode)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] QUrl url() const { return QUrl(u"http://127.0.0.1:" + QString::number(m_server.serverPort()) + u"/mcp"); }
    [[nodiscard]] static bool speaksHTTP2(Cut cut)
    {
        return cut == Cut::http2StreamReset || cut == Cut::http2GoAway || cut == Cut::http2ResetBeforeHead;
    }
    [[nodiscard]] bool speaksHTTP2() const { return speaksHTTP2(m_cut); }
    // The bodies of the requests, in the order they arrived.
    [[nodiscard]] const QList<QByteArray> &requests() const { return m_requests; }
    // The whole reply the server starts to send; only its start ever arrives.
    static QByteArray replyBody() { return R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"whole"}]}})"; }

private:
    struct Connection {
        QByteArray buffer;
        bool prefaceRead = false;
        bool settingsSent = false;
        QHash<quint32, QByteArray> streamBodies;
    };

    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto connection = std::make_shared<Connection>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->buffer.append(socket->readAll());
            if (speaksHTTP2())
                readHTTP2(socket, *connection);
            else
                readHTTP1(socket, *connection);
        });
    }

    void readHTTP1(QTcpSocket *socket, Connection &connection)
    {
        QByteArray &buffer = connection.buffer;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length)
            return;
        m_requests.append(buffer.mid(headEnd + 4, length));
        buffer.clear();

        const QByteArray body = replyBody();
        QByteArray reply;
        switch (m_cut) {
        case Cut::shortContentLength:
            reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\n\r\n" + body.left(body.size() - 2);
            break;
        case Cut::chunkedWithoutLastChunk: {
            // A whole first chunk, then nothing: neither the rest of the body nor the chunk that ends it.
            const QByteArray first = body.left(body.size() / 2);
            reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                + QByteArray::number(first.size(), 16) + "\r\n" + first + "\r\n";
            break;
        }
        case Cut::eventStreamMidEvent:
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n"
                    "event: message\ndata: " + body.left(body.size() / 2);
            break;
        default:
            break;
        }
        socket->write(reply);
        socket->disconnectFromHost();
    }

    static QByteArray frame(quint8 type, quint8 flags, quint32 stream, const QByteArray &payload)
    {
        QByteArray bytes(9, '\0');
        bytes[0] = char((payload.size() >> 16) & 0xff);
        bytes[1] = char((payload.size() >> 8) & 0xff);
        bytes[2] = char(payload.size() & 0xff);
        bytes[3] = char(type);
        bytes[4] = char(flags);
        qToBigEndian<quint32>(stream & 0x7fffffff, bytes.data() + 5);
        return bytes + payload;
    }

    static QByteArray word(quint32 value)
    {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(value, bytes.data());
        return bytes;
    }

    void readHTTP2(QTcpSocket *socket, Connection &connection)
    {
        static const QByteArray preface("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");
        QByteArray &buffer = connection.buffer;
        if (!connection.prefaceRead) {
            if (buffer.size() < preface.size())
                return;
            buffer.remove(0, preface.size());
            connection.prefaceRead = true;
        }
        enum : quint8 { DATA = 0, HEADERS = 1, RST_STREAM = 3, SETTINGS = 4, GOAWAY = 7 };
        enum : quint8 { END_STREAM = 0x1, ACK = 0x1, END_HEADERS = 0x4 };
        while (buffer.size() >= 9) {
            const auto *head = reinterpret_cast<const uchar *>(buffer.constData());
            const qsizetype length = (qsizetype(head[0]) << 16) | (qsizetype(head[1]) << 8) | head[2];
            if (buffer.size() < 9 + length)
                return;
            const quint8 type = head[3];
            const quint8 flags = head[4];
            const quint32 stream = qFromBigEndian<quint32>(head + 5) & 0x7fffffff;
            const QByteArray payload = buffer.mid(9, length);
            buffer.remove(0, 9 + length);

            if (type == SETTINGS && !(flags & ACK)) {
                if (!connection.settingsSent) {
                    socket->write(frame(SETTINGS, 0, 0, {}));
                    connection.settingsSent = true;
                }
                socket->write(frame(SETTINGS, ACK, 0, {}));
                continue;
            }
            if (type == DATA)
                connection.streamBodies[stream].append(payload);
            if ((type == DATA || type == HEADERS) && (flags & END_STREAM)) {
                m_requests.append(connection.streamBodies.take(stream));
                answerHTTP2(socket, stream);
            }
        }
    }

    void answerHTTP2(QTcpSocket *socket, quint32 stream)
    {
        enum : quint8 { DATA = 0, HEADERS = 1, RST_STREAM = 3, GOAWAY = 7 };
        enum : quint8 { END_HEADERS = 0x4 };
        if (m_cut == Cut::http2ResetBeforeHead) {
            socket->write(frame(RST_STREAM, 0, stream, word(m_errorCode)));
            return;
        }
        const QByteArray body = replyBody();
        // ":status: 200" from the static table, then "content-type" (static name 31) as a literal without indexing.
        // No content-length: only the reset says that the body is unfinished.
        QByteArray block("\x88", 1);
        const QByteArray type("application/json");
        block += QByteArray("\x0f\x10", 2) + char(type.size()) + type;
        socket->write(frame(HEADERS, END_HEADERS, stream, block));
        socket->write(frame(DATA, 0, stream, body.left(body.size() / 2)));
        if (m_cut == Cut::http2StreamReset) {
            socket->write(frame(RST_STREAM, 0, stream, word(m_errorCode)));
        } else {
            // The last stream the server says it processed is 0: the stream under way is given up.
            socket->write(frame(GOAWAY, 0, 0, word(0) + word(m_errorCode)));
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    Cut m_cut;
    quint32 m_errorCode;
    QList<QByteArray> m_requests;
};

// A session whose every request speaks HTTP/2 over clear text from its first byte (no upgrade).
class HTTP2PriorKnowledgeSession final : public QNetworkAccessManager {
protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *outgoingData) override
    {
        QNetworkRequest request(original);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
        request.setAttribute(QNetworkRequest::Http2DirectAttribute, true);
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
};

} // namespace tessary::test
