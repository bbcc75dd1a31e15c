/*
 * Runs a Node script as a child process and talks to it over loopback HTTP. The constructor starts
 * node and reads its standard output until a READY line names the port, from which it builds the
 * endpoint, so a finished object has one to offer. received() asks the same host and port for
 * another path and blocks in a local event loop until the answer is in. The destructor ends the
 * process.
 */
#include "tests/qaservice/RealMCPServer.h"

#include "tests/qaservice/QAService.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tessary::test {

RealMCPServer::RealMCPServer(Kind kind)
    : m_process(std::make_unique<QProcess>())
{
    const QString sourceDir = qEnvironmentVariable("TESSARY_SOURCE_DIR");
    if (sourceDir.isEmpty())
        throw QAServiceError("TESSARY_SOURCE_DIR is not set: cannot find the real servers (run the test under CTest)");
    const QDir service(QDir(sourceDir).filePath(QStringLiteral("qaservice")));
    const QString script = service.filePath(kind == Kind::everything ? QStringLiteral("src/realservers/everything.mjs")
            : kind == Kind::tmcp                                     ? QStringLiteral("src/realservers/tmcp-server.mjs")
                                                                     : QStringLiteral("src/realservers/fastmcp-server.mjs"));
    // Node runs in the qaservice folder, whatever folder the test was started from.
    m_process->setWorkingDirectory(service.path());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // A test process that dies takes its server with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(QStringLiteral("node"), {script});
    if (!m_process->waitForStarted(30'000))
        throw QAServiceError("cannot start node for " + script.toStdString());
    // The server says where it listens on a line of its own; everything else it prints is passed over. The wait is
    // a hang guard: it ends as soon as the line comes.
    QByteArray printed;
    // Output arrives in pieces of any size, so the collected text is searched again after each
    // read, and a READY line without its newline yet waits for more. For READY {"port":4100} at
    // the start of the output, ready is 0 and end is 19, so the 13 characters from position 6 are
    // parsed as JSON.
    while (true) {
        const qsizetype ready = printed.indexOf("READY ");
        const qsizetype end = ready < 0 ? -1 : printed.indexOf('\n', ready);
        if (end >= 0) {
            const QJsonObject announced
                = QJsonDocument::fromJson(printed.mid(ready + 6, end - ready - 6)).object();
            // Broken JSON, a missing port and a port that is not a number all give 0 here and are
            // refused below.
            const int port = announced.value(QStringLiteral("port")).toInt();
            if (port <= 0)
                throw QAServiceError("the real server announced no port: " + printed.toStdString());
            m_endpoint = QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(port));
            return;
        }
        // Gives up when the process has ended or stays silent for 30 seconds. The limit applies to
        // each wait, so a server that keeps printing gets more time.
        if (m_process->state() != QProcess::Running || !m_process->waitForReadyRead(30'000))
            throw QAServiceError("the real server " + script.toStdString() + " did not start: " + printed.toStdString());
        printed += m_process->readAllStandardOutput();
    }
}

RealMCPServer::~RealMCPServer()
{
    // Asks the process to end first, so it can close down by itself, and kills it if it is still
    // there after five seconds. The last wait lets QProcess collect the ended child.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5'000)) {
            m_process->kill();
            m_process->waitForFinished(5'000);
        }
    }
}

QJsonArray RealMCPServer::received() const
{
    QNetworkAccessManager network;
    QUrl url = m_endpoint;
    url.setPath(QStringLiteral("/__received"));
    QNetworkRequest request(url);
    request.setTransferTimeout(30'000);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (failed)
        throw QAServiceError("the real server's record could not be read");
    // A body that is not a JSON array gives an empty array, not an error.
    return QJsonDocument::fromJson(body).array();
}

} // namespace tessary::test
