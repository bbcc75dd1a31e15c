#pragma once

// A loopback HTTP server of a few pages for the web engine's tabs: titled pages, an attachment, a zip archive, a
// pop-up and the page dialogs. One response per connection.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tessary::test {

class TestPageServer final : public QObject {
public:
    TestPageServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // A titled page: /page/<title>.
    [[nodiscard]] QUrl page(const QString &title) const { return url(QStringLiteral("/page/") + title); }

    // The body of every attachment and archive sent.
    static QByteArray attachmentBody() { return QByteArrayLiteral("quarterly figures\n"); }
    static QByteArray archiveBody() { return QByteArray("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22); }

    int requests = 0;

private:
    static QByteArray html(const QByteArray &title, const QByteArray &script = {})
    {
        return "<!doctype html><html><head><title>" + title + "</title></head><body><p>" + title + "</p>"
            + (script.isEmpty() ? QByteArray() : "<script>" + script + "</script>") + "</body></html>";
    }

    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
        m_buffers.remove(socket);
        ++requests;
        const QByteArray path = requestLine.split(' ').value(1);
        QByteArray type = "text/html; charset=utf-8";
        QByteArray extra;
        QByteArray body;
        int status = 200;
        if (path.startsWith("/page/")) {
            body = html(QUrl::fromPercentEncoding(path.mid(6)).toHtmlEscaped().toUtf8());
        } else if (path == "/report") {
            type = "text/plain";
            extra = "Content-Disposition: ATTACHMENT; filename=\"report.txt\"\r\n";
            body = attachmentBody();
        } else if (path == "/hidden") {
            type = "text/plain";
            extra = "Content-Disposition: attachment; filename=\"..bashrc\"\r\n";
            body = attachmentBody();
        } else if (path == "/archive.zip") {
            type = "application/zip";
            body = archiveBody();
        } else if (path == "/popup") {
            body = html("Opener", "window.open('/page/Opened');");
        } else if (path == "/popup-file") {
            body = html("Opener", "window.open('file:///etc/passwd'); document.title = 'Stayed';");
        } else if (path == "/alert") {
            body = html("Alerting", "alert('Hello from the page'); document.title = 'Alert answered';");
        } else if (path == "/dialogs") {
            body = html("Asking",
                "alert('a'); const agreed = confirm('b'); const typed = prompt('c', 'given');"
                "document.title = 'confirm=' + agreed + ' prompt=' + typed;");
        } else {
            status = 404;
            body = html("Not here");
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
            + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra
            + "Connection: close\r\n\r\n" + body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace tessary::test
