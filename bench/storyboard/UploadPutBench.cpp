// Throughput and memory of the workspace upload's PUT (`putToUploadSlot`) of one 300 MiB clip to the stand-in's
// upload slot on its https listener, beside `curl -T` of the same file to the same slot:
//
//   eval "$(qaservice/scripts/start.sh --state /tmp/bench-put)"
//   build/bench/bench/storyboard/bench_upload_put /tmp/bench-put [MiB 300] [rounds 3]
//   qaservice/scripts/stop.sh --state /tmp/bench-put
//
// Fair terms: one slot asked for through the MCP tool, the same file, TLS to 127.0.0.1 trusting the stand-in's test
// CA, the same Content-Type, and curl without "Expect: 100-continue" (our PUT sends none either); the order of the
// two alternates from round to round and the summary takes the median. Targets: at least 0.9 times curl's
// throughput, and the process's peak resident set during our PUT less than 64 MiB above its size just before.
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"
#include "bench/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace tessary;
using namespace tessary::bench;

namespace {

// Trusts the stand-in's test CA on every request.
class TrustingNetwork final : public QNetworkAccessManager {
public:
    explicit TrustingNetwork(QSslConfiguration tls) : m_tls(std::move(tls)) {}

protected:
    // QNetworkAccessManager sends every request through this virtual, whichever verb was called,
    // so `putToUploadSlot` can work with this manager without knowing about the test CA. The body
    // passes through untouched.
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *body) override
    {
        // The request arrives const, so a copy carries the change. The whole TLS configuration is
        // replaced, including one the caller may have set on the request.
        QNetworkRequest trusted(request);
        trusted.setSslConfiguration(m_tls);
        return QNetworkAccessManager::createRequest(operation, trusted, body);
    }

private:
    QSslConfiguration m_tls;
};

struct Stand {
    QUrl endpoint;
    QString key;
    QString caFile;
};

Stand readStand(const QString &stateDir)
{
    QFile readyFile(stateDir + u"/ready.json");
    if (!readyFile.open(QIODevice::ReadOnly))
        qFatal("no stand-in running with state %s", qPrintable(stateDir));
    const QJsonObject ready = QJsonDocument::fromJson(readyFile.readAll()).object();
    Stand stand;
    stand.endpoint = QUrl(ready.value(u"httpBase").toString() + ready.value(u"mcpPath").toString());
    stand.caFile = ready.value(u"caFile").toString();
    QFile keyFile(ready.value(u"keyFile").toString());
    if (keyFile.open(QIODevice::ReadOnly))
        stand.key = QString::fromUtf8(keyFile.readAll()).trimmed();
    return stand;
}

// Opens an MCP session, then calls the tool that answers with the upload slot. Both steps block in
// `QCoro::waitFor`, which runs an event loop, so the QCoreApplication must exist before this is
// called. `size` must be the byte count of the file uploaded later, because it is declared to the
// server here.
UploadSlot askForSlot(const Stand &stand, qint64 size)
{
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = QStringLiteral("bench");
    provider.endpoint = stand.endpoint;
    provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer);
    MCPCredentialServices services = standardMCPCredentialServices();
    // The lambda holds its own copy of the key, so it doesn't depend on how long `stand` lives.
    const QString key = stand.key;
    services.credentialHeaders = [key](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>{{QStringLiteral("Authorization"), u"Bearer " + key}};
    };
    MCPClient client(provider, std::nullopt, services);
    (void)QCoro::waitFor(client.initializeSession());
    const JSONValue::Object arguments{{QStringLiteral("filename"), QStringLiteral("clip.mp4")},
        {QStringLiteral("mime_type"), QStringLiteral("video/mp4")}, {QStringLiteral("file_size"), size}};
    const MCPCallResult result = QCoro::waitFor(client.callTool(QStringLiteral("prepare_media_upload"), arguments));
    return readUploadSlot(storyboardObject(result), QStringLiteral("video/mp4"));
}

// The units differ: the rate counts decimal megabytes, the growth binary ones. A 300 MiB clip is
// 314,572,800 bytes, so sending it in 2 s gives 157.3 MB/s.
struct Measured {
    double megabytesPerSecond = 0;
    double growthMiB = 0;
};

Measured ours(QNetworkAccessManager &network, const UploadSlot &slot, const QString &path, qint64 size)
{
    // The order matters. The resident size is taken first as the base, then the peak is reset,
    // since VmHWM otherwise still holds the highest value of earlier work such as a previous
    // round. Both happen before the timer starts and so cost no measured time.
    const qint64 before = statusKilobytes("VmRSS");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(putToUploadSlot(network, slot, path, QStringLiteral("Media upload failed.")));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qint64 peak = statusKilobytes("VmHWM");
    // The status values are in kB, so a base of 50,000 and a peak of 60,240 give a growth of 10.0
    // MiB.
    return {double(size) / 1e6 / seconds, double(peak - before) / 1024.0};
}

// Runs curl as a child process, so its time includes starting and ending that process. The
// response body goes to /dev/null and `-w` prints the status code, which leaves the code as the
// only standard output to compare. "Expect:" with no value makes curl leave that header out.
double curl(const UploadSlot &slot, const QString &path, const QString &caFile, qint64 size)
{
    QStringList arguments{QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
        QStringLiteral("%{http_code}"), QStringLiteral("--cacert"), caFile, QStringLiteral("-H"), QStringLiteral("Expect:"),
        QStringLiteral("-T"), path};
    // Each header is an argument of its own and no shell is involved, so values need no quoting.
    for (const auto &[name, value] : slot.headers)
        arguments << QStringLiteral("-H") << QString::fromUtf8(name + ": " + value);
    arguments << slot.uploadURL.toString();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("curl"), arguments);
    // The limit is ten minutes. The wait also returns false when curl could not be started, and
    // any status but 200 ends the whole benchmark, so a failed upload never counts as a rate.
    if (!process.waitForFinished(600'000) || process.readAllStandardOutput().trimmed() != "200")
        qFatal("curl failed: %s", process.readAllStandardError().constData());
    return double(size) / 1e6 / (double(timer.nsecsElapsed()) / 1e9);
}

// Takes a copy, so sorting leaves the caller's round order alone. The list must not be empty. With
// an even count the upper of the two middle values is returned: for 4 rounds, index 2, the third
// smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <stand-in state folder> [MiB 300] [rounds 3]\n", argv[0]);
        return 2;
    }
    const Stand stand = readStand(args.value(1));
    // The widening to qint64 comes before the multiplication, because 2048 MiB or more would
    // overflow a 32-bit int.
    const qint64 size = qint64(args.value(2, QStringLiteral("300")).toInt()) * 1024 * 1024;
    // At least one round runs, even for 0 or text that isn't a number, so `median` always has a
    // value to pick.
    const int rounds = std::max(1, args.value(3, QStringLiteral("3")).toInt());

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("clip.mp4"));
    writeRandomFile(path, size);
    // This one slot serves all rounds of both uploaders.
    const UploadSlot slot = askForSlot(stand, size);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The test CA is added to the default ones and doesn't replace them.
    tls.addCaCertificates(QSslCertificate::fromPath(stand.caFile, QSsl::Pem));
    TrustingNetwork network(tls);
    // A redirect is handed back as the reply and not followed, so the time measured is that of one
    // request.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    std::vector<double> ourRates;
    std::vector<double> curlRates;
    double worstGrowth = 0;
    for (int round = 0; round < rounds; ++round) {
        // With 3 rounds the order is ours, curl; curl, ours; ours, curl.
        const bool curlFirst = round % 2 == 1;
        if (curlFirst)
            curlRates.push_back(curl(slot, path, stand.caFile, size));
        const Measured measured = ours(network, slot, path, size);
        ourRates.push_back(measured.megabytesPerSecond);
        // Memory is judged by the worst round, not the median, so a single round over the limit
        // misses the target.
        worstGrowth = std::max(worstGrowth, measured.growthMiB);
        if (!curlFirst)
            curlRates.push_back(curl(slot, path, stand.caFile, size));
        std::printf("round %d: ours %.1f MB/s (peak growth %.1f MiB), curl %.1f MB/s\n", round + 1,
            ourRates.back(), measured.growthMiB, curlRates.back());
    }
    const double ratio = median(ourRates) / median(curlRates);
    std::printf("median: ours %.1f MB/s, curl %.1f MB/s, ratio %.2f (target >= 0.90); worst peak growth %.1f MiB "
                "(target < 64)\n",
        median(ourRates), median(curlRates), ratio, worstGrowth);
    // Exit status 0 means both targets were met and 1 that one was missed; 2 is kept for wrong
    // usage.
    return ratio >= 0.9 && worstGrowth < 64 ? 0 : 1;
}
