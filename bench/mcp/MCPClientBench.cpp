// Tool calls per second of the MCP client against the local stand-in (the SDK's own server), one call at a time
// and with several in flight. Compare with the SDK's TypeScript client making the same calls:
//
//   eval "$(qaservice/scripts/start.sh --state /tmp/bench-qa)"
//   build/bench/bench/mcp/bench_mcp_client /tmp/bench-qa 2000 8
//   node bench/mcp/sdk-client.mjs /tmp/bench-qa 2000 8
//   qaservice/scripts/stop.sh --state /tmp/bench-qa
//
// Both use the plain http endpoint on 127.0.0.1 and the stand-in's key, open one session, then call "echo".
#include "Tessary/mcp/MCPClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

QCoro::Task<void> callMany(MCPClient &client, int count)
{
    for (int i = 0; i < count; ++i) {
        JSONValue::Object arguments{{QStringLiteral("text"), JSONValue(QStringLiteral("call %1").arg(i))}};
        QString name = QStringLiteral("echo");
        co_await client.callTool(std::move(name), std::move(arguments));
    }
}

QCoro::Task<int> benchmark(QString stateDir, int calls, int inFlight)
{
    QFile readyFile(stateDir + u"/ready.json");
    if (!readyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no stand-in running with state %s\n", qPrintable(stateDir));
        co_return 2;
    }
    const QJsonObject ready = QJsonDocument::fromJson(readyFile.readAll()).object();
    QFile keyFile(ready.value(u"keyFile").toString());
    keyFile.open(QIODevice::ReadOnly);
    const QString key = QString::fromUtf8(keyFile.readAll()).trimmed();

    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = QStringLiteral("bench");
    provider.endpoint = QUrl(ready.value(u"httpBase").toString() + ready.value(u"mcpPath").toString());
    provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer);
    MCPCredentialServices services;
    services.credentialHeaders = [key](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>{{QStringLiteral("Authorization"), u"Bearer " + key}};
    };
    MCPClient client(provider, std::nullopt, services);
    co_await client.initializeSession();

    for (const int concurrency : {1, inFlight}) {
        QElapsedTimer timer;
        timer.start();
        std::vector<QCoro::Task<void>> runs;
        for (int i = 0; i < concurrency; ++i)
            runs.push_back(callMany(client, calls / concurrency));
        for (auto &run : runs)
            co_await run;
        const double seconds = timer.nsecsElapsed() / 1e9;
        const int done = (calls / concurrency) * concurrency;
        std::printf("tessary client: %d calls, %d in flight: %.0f calls/s\n", done, concurrency, done / seconds);
    }
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString stateDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/bench-qa");
    const int calls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    const int inFlight = argc > 3 ? std::max(1, std::atoi(argv[3])) : 8;
    QtMessageHandler quiet = [](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    };
    qInstallMessageHandler(quiet);
    int status = 1;
    benchmark(stateDir, calls, inFlight).then([&](int result) {
        status = result;
        QCoreApplication::exit(result);
    }, [](const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        QCoreApplication::exit(1);
    });
    application.exec();
    return status;
}
