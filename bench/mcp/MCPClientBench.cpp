// Tool calls per second and CPU time per call of the MCP client against the local stand-in (the SDK's own
// server), beside the SDK's own TypeScript client (sdk-client.mjs, run from here) making the same calls:
//
//   eval "$(qaservice/scripts/start.sh --state /tmp/bench-qa)"
//   build/bench/bench/mcp/bench_mcp_client /tmp/bench-qa [calls 2000] [in flight 6] [rounds 4] [warm-up 200] [--https]
//   qaservice/scripts/stop.sh --state /tmp/bench-qa
//
// Fair terms: both use the plain http endpoint on 127.0.0.1 (with --https the https one, the program's real road,
// both trusting the stand-in's test CA) and the stand-in's key; both get the same number of
// connections (Qt's HTTP/1.1 stack keeps 6 per host; the SDK client gets an agent with as many keep-alive
// sockets); each round opens a new session per client, warms it up, measures one call at a time and then
// `in flight` at once, and ends the session with DELETE; the order of the two clients alternates from round to
// round. CPU time is the process's own (user + system, all threads), so the stand-in's work counts for neither.
// The summary gives the median of the rounds.
#include "Tessary/mcp/MCPClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

using namespace tessary;

namespace {

// Qt's HTTP/1.1 connections per host (fixed in Qt 6.4); the SDK client is given the same.
constexpr int kConnections = 6;

struct Settings {
    QString stateDir;
    int calls = 2000;
    int inFlight = kConnections;
    int rounds = 4;
    int warmUp = 200;
    bool https = false;
};

struct Stand {
    QUrl endpoint;
    QUrl info;
    QString key;
};

struct Run {
    double callsPerSecond = 0;
    double cpuMicrosecondsPerCall = 0;
};

// concurrency -> one measured run
using Round = std::map<int, Run>;

double processCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QCoro::Task<void> callMany(MCPClient &client, int count)
{
    for (int i = 0; i < count; ++i) {
        JSONValue::Object arguments{{QStringLiteral("text"), JSONValue(QStringLiteral("call %1").arg(i))}};
        QString name = QStringLiteral("echo");
        co_await client.callTool(std::move(name), std::move(arguments));
    }
}

QCoro::Task<Run> measure(MCPClient &client, int concurrency, int total)
{
    const int per = std::max(1, total / concurrency);
    const double cpu = processCPUSeconds();
    QElapsedTimer timer;
    timer.start();
    std::vector<QCoro::Task<void>> runs;
    for (int i = 0; i < concurrency; ++i)
        runs.push_back(callMany(client, per));
    for (auto &run : runs)
        co_await run;
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int done = per * concurrency;
    co_return Run{done / seconds, (processCPUSeconds() - cpu) * 1e6 / done};
}

QCoro::Task<Round> tessaryRound(const Stand &stand, const Settings &settings)
{
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = QStringLiteral("bench");
    provider.endpoint = stand.endpoint;
    provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer);
    MCPCredentialServices services;
    const QString key = stand.key;
    services.credentialHeaders = [key](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>{{QStringLiteral("Authorization"), u"Bearer " + key}};
    };
    MCPClient client(provider, std::nullopt, services);
    co_await client.initializeSession();

    co_await measure(client, settings.inFlight, settings.warmUp);
    Round round;
    for (const int concurrency : {1, settings.inFlight})
        round[concurrency] = co_await measure(client, concurrency, settings.calls);

    // The client has no operation of its own to end a session; the bench says goodbye as the SDK client does.
    QNetworkRequest goodbye(stand.endpoint);
    goodbye.setRawHeader("Authorization", (u"Bearer " + key).toUtf8());
    goodbye.setRawHeader("Mcp-Session-Id", client.sessionID().value_or(QString()).toLatin1());
    goodbye.setRawHeader("MCP-Protocol-Version", client.protocolVersion().value_or(QString()).toLatin1());
    HTTPExchangeOptions options;
    options.method = "DELETE";
    auto ended = performHTTPExchange(client.session(), goodbye, QByteArray(), HTTPExchangeLimits{}, std::move(options));
    const HTTPResponse response = co_await ended;
    if (response.statusCode != 200)
        std::fprintf(stderr, "ending the session answered %d\n", response.statusCode);
    co_return round;
}

Round sdkRound(const Settings &settings)
{
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"),
               {QStringLiteral(TESSARY_SOURCE_DIR "/bench/mcp/sdk-client.mjs"), settings.stateDir,
                QString::number(settings.calls), QString::number(settings.inFlight), QString::number(settings.warmUp),
                QString::number(kConnections), settings.https ? QStringLiteral("https") : QStringLiteral("http")});
    if (!node.waitForFinished(600'000) || node.exitCode() != 0)
        throw std::runtime_error("the SDK client failed");
    Round round;
    for (const QByteArray &line : node.readAllStandardOutput().split('\n')) {
        const QJsonObject run = QJsonDocument::fromJson(line).object();
        if (run.isEmpty())
            continue;
        const double calls = run.value(u"calls").toDouble();
        round[run.value(u"concurrency").toInt()]
            = Run{calls / run.value(u"seconds").toDouble(), run.value(u"cpuMicroseconds").toDouble() / calls};
    }
    return round;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int openSessions(const Stand &stand)
{
    QNetworkAccessManager network;
    auto *reply = network.get(QNetworkRequest(stand.info));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int sessions = QJsonDocument::fromJson(reply->readAll()).object().value(u"sessions").toInt(-1);
    reply->deleteLater();
    return sessions;
}

QCoro::Task<int> benchmark(Settings settings)
{
    QFile readyFile(settings.stateDir + u"/ready.json");
    if (!readyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no stand-in running with state %s\n", qPrintable(settings.stateDir));
        co_return 2;
    }
    const QJsonObject ready = QJsonDocument::fromJson(readyFile.readAll()).object();
    QFile keyFile(ready.value(u"keyFile").toString());
    keyFile.open(QIODevice::ReadOnly);
    Stand stand;
    stand.key = QString::fromUtf8(keyFile.readAll()).trimmed();
    const QString base = ready.value(settings.https ? u"httpsBase" : u"httpBase").toString();
    stand.endpoint = QUrl(base + ready.value(u"mcpPath").toString());
    if (settings.https) {
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        if (!trusted.addCaCertificates(ready.value(u"caFile").toString())) {
            std::fprintf(stderr, "cannot read the stand-in's CA\n");
            co_return 2;
        }
        QSslConfiguration::setDefaultConfiguration(trusted);
    }
    stand.info = QUrl(ready.value(u"httpBase").toString() + u"/__info");

    std::printf("%s, %d calls per run, %d in flight, %d connections each, %d warm-up calls, %d rounds\n",
                settings.https ? "https" : "http", settings.calls, settings.inFlight, kConnections, settings.warmUp,
                settings.rounds);
    std::map<QString, std::vector<Round>> rounds;
    for (int r = 0; r < settings.rounds; ++r) {
        const bool tessaryFirst = r % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool tessary = (turn == 0) == tessaryFirst;
            Round round;
            if (tessary) {
                round = co_await tessaryRound(stand, settings);
            } else {
                round = sdkRound(settings);
            }
            const QString name = tessary ? QStringLiteral("tessary") : QStringLiteral("sdk");
            for (const auto &[concurrency, run] : round) {
                std::printf("round %d %-7s %d in flight: %7.0f calls/s %7.1f us CPU/call\n", r + 1, qPrintable(name),
                            concurrency, run.callsPerSecond, run.cpuMicrosecondsPerCall);
            }
            rounds[name].push_back(round);
        }
        std::fflush(stdout);
    }

    std::printf("median of %d rounds:\n", settings.rounds);
    for (const int concurrency : {1, settings.inFlight}) {
        std::map<QString, Run> medians;
        for (const auto &[name, list] : rounds) {
            std::vector<double> rates;
            std::vector<double> cpu;
            for (const Round &round : list) {
                rates.push_back(round.at(concurrency).callsPerSecond);
                cpu.push_back(round.at(concurrency).cpuMicrosecondsPerCall);
            }
            medians[name] = Run{median(rates), median(cpu)};
            std::printf("  %-7s %d in flight: %7.0f calls/s %7.1f us CPU/call\n", qPrintable(name), concurrency,
                        medians[name].callsPerSecond, medians[name].cpuMicrosecondsPerCall);
        }
        std::printf("  tessary/sdk %d in flight: %.2fx calls/s, %.2fx CPU per call\n", concurrency,
                    medians[QStringLiteral("tessary")].callsPerSecond / medians[QStringLiteral("sdk")].callsPerSecond,
                    medians[QStringLiteral("tessary")].cpuMicrosecondsPerCall / medians[QStringLiteral("sdk")].cpuMicrosecondsPerCall);
    }
    std::printf("sessions left open on the stand-in: %d\n", openSessions(stand));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Settings settings;
    // --https anywhere among the arguments; the others are read in their places.
    std::vector<char *> arguments;
    for (int index = 0; index < argc; ++index) {
        if (std::strcmp(argv[index], "--https") == 0)
            settings.https = true;
        else
            arguments.push_back(argv[index]);
    }
    argc = int(arguments.size());
    argv = arguments.data();
    settings.stateDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/bench-qa");
    settings.calls = argc > 2 ? std::max(1, std::atoi(argv[2])) : settings.calls;
    settings.inFlight = argc > 3 ? std::max(1, std::atoi(argv[3])) : settings.inFlight;
    settings.rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : settings.rounds;
    settings.warmUp = argc > 5 ? std::max(0, std::atoi(argv[5])) : settings.warmUp;
    QtMessageHandler quiet = [](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    };
    qInstallMessageHandler(quiet);
    int status = 1;
    benchmark(settings).then([&](int result) {
        status = result;
        QCoreApplication::exit(result);
    }, [](const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        QCoreApplication::exit(1);
    });
    application.exec();
    return status;
}
