/*
 * Listens on a loopback port chosen by the system and answers each request from its path alone.
 * Incoming bytes gather in a buffer for each socket until the request's header is complete;
 * answer() then logs the path, picks a page and closes the connection. Pages set by a test come
 * before the built-in ones, and an unknown path gets a 404. In https mode all servers of a run
 * share one key pair, created on first use. Everything runs through Qt signals, so the owning
 * thread needs a running event loop.
 */
#pragma once

// A loopback HTTP (or HTTPS) server of a few pages for the web engine's tabs: titled pages, a page moved to a titled
// one (/moved/<title>), an attachment, a zip archive, a pop-up, the page dialogs and pages a test sets. One response
// per connection; every request's path is
// logged.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace tessary::test {

class TestPageServer final : public QObject {
public:
    enum class Transport { http, https };

    explicit TestPageServer(Transport transport = Transport::http)
        : m_https(transport == Transport::https)
    {
        // The server is a child of this object and is deleted with it. m_https is the record of
        // which class was created, and the cast below relies on it.
        m_server = m_https ? new QSslServer(this) : new QTcpServer(this);
        if (m_https) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificate(certificate());
            tls.setPrivateKey(key());
            static_cast<QSslServer *>(m_server)->setSslConfiguration(tls);
        }
        // Port 0 lets the system pick a free port, so several servers can run side by side; port()
        // and url() read the chosen one. The result is not examined here, so a test asks
        // isListening().
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                // Bytes that arrived before the connection to readyRead was made may bring no
                // further signal, so they are handled at once.
                if (socket->bytesAvailable() > 0)
                    answer(socket);
            }
        });
    }

    // The self-signed certificate of every https server of the run (for 127.0.0.1 and localhost).
    static QSslCertificate certificate() { return credentials().certificate; }

    [[nodiscard]] bool isListening() const { return m_server->isListening(); }
    [[nodiscard]] quint16 port() const { return m_server->serverPort(); }
    [[nodiscard]] QUrl url(const QString &path) const
    {
        // The path is filled in last, so percent escapes in it, such as %20, are not mistaken for
        // place markers. It must start with a slash, as it directly follows the port number.
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(m_https ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_server->serverPort())
                        .arg(path));
    }
    // A titled page: /page/<title>.
    [[nodiscard]] QUrl page(const QString &title) const { return url(QStringLiteral("/page/") + title); }

    // The body of every attachment and archive sent.
    static QByteArray attachmentBody() { return QByteArrayLiteral("quarterly figures\n"); }
    // The length is given because the text contains zero bytes; without it QByteArray would stop
    // at the first one and keep only four bytes.
    static QByteArray archiveBody() { return QByteArray("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22); }

    // Counts requests whose header arrived completely, including those for a site icon, so it
    // equals the length of paths.
    int requests = 0;
    // The path of every request, in order.
    QList<QByteArray> paths;
    // The paths asked for, without the engine's own asks for a site icon.
    [[nodiscard]] QList<QByteArray> pagePaths() const
    {
        QList<QByteArray> asked = paths;
        asked.removeAll(QByteArrayLiteral("/favicon.ico"));
        return asked;
    }
    // Pages a test serves: path → HTML.
    QHash<QByteArray, QByteArray> pages;

    // The title goes into the markup unescaped, both as the title and as the visible text, so a
    // caller escapes it first, as answer() does for /page/.
    static QByteArray html(const QByteArray &title, const QByteArray &script = {})
    {
        return "<!doctype html><html><head><title>" + title + "</title></head><body><p>" + title + "</p>"
            + (script.isEmpty() ? QByteArray() : "<script>" + script + "</script>") + "</body></html>";
    }

private:
    struct Credentials {
        QSslCertificate certificate;
        QSslKey key;
    };

    static QSslKey key() { return credentials().key; }

    // Made once per run with the openssl command, valid for two days.
    static const Credentials &credentials()
    {
        // A static local is initialised once, so the command runs for the first https server or
        // the first call of certificate() and later calls reuse the result.
        static const Credentials made = [] {
            Credentials result;
            QTemporaryDir folder;
            const QString certificateFile = folder.filePath(QStringLiteral("server.pem"));
            const QString keyFile = folder.filePath(QStringLiteral("server-key.pem"));
            QProcess openssl;
            // The -nodes option leaves the key without a passphrase, which is why QSslKey can read
            // it below with no further argument.
            openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), keyFile,
                    QStringLiteral("-out"), certificateFile});
            openssl.waitForFinished(60000);
            QFile certificateText(certificateFile);
            QFile keyText(keyFile);
            // If the command is not installed or fails, the files can't be opened and both values
            // stay null. The reading happens inside this lambda because the temporary folder is
            // removed when it ends.
            if (certificateText.open(QIODevice::ReadOnly) && keyText.open(QIODevice::ReadOnly)) {
                result.certificate = QSslCertificate(certificateText.readAll(), QSsl::Pem);
                result.key = QSslKey(keyText.readAll(), QSsl::Rsa, QSsl::Pem);
            }
            return result;
        }();
        return made;
    }

    void answer(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so each call adds to what the socket has sent so far and
        // returns until the blank line after the header is there.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
        // The request line was copied just before, which it has to be: removing the entry leaves
        // the buffer reference dangling.
        m_buffers.remove(socket);
        ++requests;
        // The second word of the line, so "GET /report HTTP/1.1" gives /report. A line without one
        // gives an empty path and ends in the 404.
        const QByteArray path = requestLine.split(' ').value(1);
        paths.append(path);
        QByteArray type = "text/html; charset=utf-8";
        QByteArray extra;
        QByteArray body;
        int status = 200;
        if (pages.contains(path)) {
            body = pages.value(path);
        } else if (path.startsWith("/page/")) {
            // Undoes the URL's encoding and then escapes for HTML: /page/A%20B gets the title "A
            // B".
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
        } else if (path.startsWith("/moved/")) {
            // Moved for good to the titled page of the same name.
            status = 301;
            // The title stays percent-encoded, so /moved/A%20B leads to /page/A%20B. A browser
            // that follows this logs two paths.
            extra = "Location: /page/" + path.mid(7) + "\r\n";
        } else if (path == "/popup") {
            body = html("Opener", "window.open('/page/Opened');");
        } else if (path == "/popup-file") {
            body = html("Opener", "window.open('file:///etc/passwd'); document.title = 'Stayed';");
        } else if (path == "/alert") {
            body = html("Alerting", "alert('Hello from the page'); document.title = 'Alert answered';");
        } else if (path == "/dialogs") {
            // Each dialog blocks the script, so the title changes only after all three are
            // answered. Accepting them unchanged gives "confirm=true prompt=given", dismissing
            // them "confirm=false prompt=null".
            body = html("Asking",
                "alert('a'); const agreed = confirm('b'); const typed = prompt('c', 'given');"
                "document.title = 'confirm=' + agreed + ' prompt=' + typed;");
        } else {
            status = 404;
            body = html("Not here");
        }
        // Each line in extra brings its own line end, so an empty extra leaves no blank line that
        // would end the header early.
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : status == 301 ? " Moved Permanently" : " Not Found")
            + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra
            + "Connection: close\r\n\r\n" + body;
        socket->write(response);
        // Closes only after the written response has been sent; the disconnected signal then
        // deletes the socket.
        socket->disconnectFromHost();
    }

    bool m_https;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace tessary::test
