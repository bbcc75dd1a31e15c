#pragma once

// A bare HTTP/1.1 server on the loopback address that reads each request whole and answers it as a script says:
// with the bytes it gives, by ending the connection, or not at all. It keeps every request it read.

#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessary::test {

// One request as the server read it.
struct ScriptedRequest {
    QByteArray head;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // The request line ("POST /mcp HTTP/1.1").
    [[nodiscard]] QByteArray requestLine() const { return head.left(head.indexOf("\r\n")); }
    [[nodiscard]] JSONValue json() const { return JSONValue::parse(body); }
};

// Answers each request with the bytes its script gives (none: the request is held unanswered, the connection
// open). The connection stays open after an answer unless the script closes it, or resets it (then nothing more
// is read from it).
class ScriptedServer {
public:
    struct Answer {
        QByteArray bytes;
        bool close = false;
        bool reset = false;
    };
    using Script = std::function<std::optional<Answer>(const ScriptedRequest &)>;

    explicit ScriptedServer(Script script) : m_script(std::move(script))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] QUrl url() const { return QUrl(u"http://127.0.0.1:" + QString::number(m_server.serverPort()) + u"/mcp"); }
    [[nodiscard]] const QList<ScriptedRequest> &requests() const { return m_requests; }

    // A whole answer with a JSON body.
    static Answer json(const QByteArray &body, int status = 200, const QByteArray &extraHeaders = {})
    {
        return {"HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body};
    }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            for (;;) {
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                ScriptedRequest request{buffer->left(headEnd), {}};
                const qsizetype length = request.header("Content-Length").toLongLong();
                if (buffer->size() < headEnd + 4 + length)
                    return;
                request.body = buffer->mid(headEnd + 4, length);
                buffer->remove(0, headEnd + 4 + length);
                m_requests.append(request);
                const std::optional<Answer> answer = m_script(request);
                if (!answer)
                    continue;
                if (answer->reset) {
                    socket->abort();
                    return;
                }
                socket->write(answer->bytes);
                if (answer->close)
                    socket->disconnectFromHost();
            }
        });
    }

    QTcpServer m_server;
    Script m_script;
    QList<ScriptedRequest> m_requests;
};

} // namespace tessary::test
