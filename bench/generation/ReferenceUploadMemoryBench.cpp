// Peak memory of making one 50 MB clip reachable for a tool (`uploadReferences`) and building the call's
// arguments (`arguments`), as growth of the process's peak resident set over its size just before, divided by
// the file size. Two ways: "inline" (no upload tool listed: the clip goes as a data URI) and "upload" (through
// the stand-in's upload_reference, Base64 preferred). Each run measures one way in a fresh process:
//
//   build/bench/bench/generation/bench_reference_upload_memory inline
//   QASERVICE_MAX_BODY_BYTES=134217728 qaservice/scripts/start.sh --state /tmp/bench-upload   (prints the state)
//   build/bench/bench/generation/bench_reference_upload_memory upload /tmp/bench-upload
//   qaservice/scripts/stop.sh --state /tmp/bench-upload
#include "Tessary/generation/routing/GenerationRouter.h"
#include "Tessary/mcp/MCPClient.h"
#include "bench/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>
#include <string>

using namespace tessary;
using namespace tessary::bench;

namespace {

// 52,428,800 bytes. It serves as the clip's size, the upload limit and the divisor of the reported
// growth, so changing it keeps the three in step.
constexpr qint64 kFileBytes = 50LL * 1024 * 1024;

QUrl writeFile(const QString &path, qint64 size)
{
    writeRandomFile(path, size);
    return QUrl::fromLocalFile(path);
}

RoutingConfiguration benchRouting()
{
    RoutingConfiguration routing;
    routing.aliases.prompt = {QStringLiteral("prompt")};
    routing.aliases.referenceArrays = {QStringLiteral("reference_urls")};
    routing.upload.toolNames = {QStringLiteral("upload_reference")};
    // Equal to the clip's size, so the clip sits exactly at the limit.
    routing.upload.maxBytes = kFileBytes;
    routing.upload.base64Fields = {QStringLiteral("file_base64")};
    routing.upload.dataURIFields = {QStringLiteral("data_uri")};
    routing.upload.filenameFields = {QStringLiteral("file_name")};
    routing.upload.mimeTypeFields = {QStringLiteral("mime_type")};
    routing.results.mediaURLKeys = {QStringLiteral("url")};
    routing.results.identifierKeys = {QStringLiteral("upload_id")};
    routing.media.allowedSchemes = {QStringLiteral("https")};
    routing.media.videoExtensions = {QStringLiteral("mp4")};
    return routing;
}

MCPTool generationTool()
{
    MCPTool tool;
    tool.name = QStringLiteral("generate_image");
    tool.inputSchema = JSONValue::parse(
        R"({"type":"object","properties":{"prompt":{"type":"string"},"reference_urls":{"type":"array"}}})");
    return tool;
}

std::unique_ptr<MCPClient> makeClient(const QString &stateDir)
{
    MCPProvider provider;
    provider.id = QUuid::createUuid();
    provider.name = QStringLiteral("bench");
    provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer);
    QString key;
    if (!stateDir.isEmpty()) {
        QFile readyFile(stateDir + u"/ready.json");
        if (!readyFile.open(QIODevice::ReadOnly))
            qFatal("no stand-in running with state %s", qPrintable(stateDir));
        const QJsonObject ready = QJsonDocument::fromJson(readyFile.readAll()).object();
        // The two parts are joined as they stand, with no slash added between them.
        provider.endpoint = QUrl(ready.value(u"httpBase").toString() + ready.value(u"mcpPath").toString());
        QFile keyFile(ready.value(u"keyFile").toString());
        // Trimming drops a line break at the end of the key file, which must not get into the
        // header.
        if (keyFile.open(QIODevice::ReadOnly))
            key = QString::fromUtf8(keyFile.readAll()).trimmed();
    } else {
        // The .invalid domain is reserved and never resolves, so a request sent by mistake could
        // not reach a server.
        provider.endpoint = QUrl(QStringLiteral("https://unused.invalid/mcp"));
    }
    MCPCredentialServices services = standardMCPCredentialServices();
    // The key is captured by value because the function object is used after this function has
    // returned. Both parameters are ignored: the header depends on the key alone.
    services.credentialHeaders = [key](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>{{QStringLiteral("Authorization"), u"Bearer " + key}};
    };
    return std::make_unique<MCPClient>(provider, std::nullopt, services);
}

// One reference made reachable and one argument object built; returns the argument object's reference value size.
qsizetype runOnce(const GenerationRouter &router, const QUrl &file, const std::vector<MCPTool> &tools, MCPClient &client)
{
    GenerationDraft draft;
    draft.prompt = QStringLiteral("A chase over rooftops");
    draft.references = {{QUuid::createUuid(), file, ReferenceRole::reference, {}}};
    // Blocks by running the event loop until the upload coroutine has finished, so the peak read
    // afterwards includes all its work.
    const auto uploads = QCoro::waitFor(router.uploadReferences(draft.allReferences(), tools, client));
    const JSONValue::Object arguments = router.arguments(draft, generationTool(), uploads);
    // front() needs at least one upload, hence the one reference above. The sum adds the number of
    // top-level arguments, a handful beside the inline value: Base64 turns 52,428,800 bytes into
    // 69,905,068 characters.
    return uploads.front().value().size() + qsizetype(arguments.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // value() gives an empty string for a missing argument, so a call without a mode ends at the
    // usage text with exit code 2.
    const QString mode = args.value(1);
    const QString stateDir = args.value(2);
    if ((mode != u"inline" && mode != u"upload") || (mode == u"upload" && stateDir.isEmpty())) {
        std::fprintf(stderr, "usage: %s inline | upload <stand-in state folder>\n", argv[0]);
        return 2;
    }
    QTemporaryDir folder;
    // The small file goes through the same path before measuring, so that one-time costs such as
    // loaded code and first buffers are already resident and are not charged to the clip.
    const QUrl warmUpFile = writeFile(QDir(folder.path()).filePath(QStringLiteral("warm.mp4")), 4096);
    const QUrl clip = writeFile(QDir(folder.path()).filePath(QStringLiteral("clip.mp4")), kFileBytes);

    const GenerationRouter router(benchRouting(), {});
    std::unique_ptr<MCPClient> client = makeClient(mode == u"upload" ? stateDir : QString());
    // Stays empty for the inline way, which is what leaves the router without an upload tool.
    std::vector<MCPTool> tools;
    if (mode == u"upload")
        tools = QCoro::waitFor(client->initializeSession()).tools;
    (void)runOnce(router, warmUpFile, tools, *client);

    // Taken after the warm-up and before the clip is touched by the router. The peak is reset
    // next, as it would otherwise still show any higher point reached during setup.
    const qint64 before = statusKilobytes("VmRSS");
    resetPeak();
    const qsizetype carried = runOnce(router, clip, tools, *client);
    const qint64 peak = statusKilobytes("VmHWM");
    // The status values are in kilobytes, the file size in bytes. A rise from 60,000 to 162,400 kB
    // is 102,400 × 1024 = 104,857,600 bytes, printed as 2.00.
    const double growth = double(peak - before) * 1024.0 / double(kFileBytes);
    std::printf("%s: file %lld MB, resident before %lld MB, peak %lld MB, growth %.2f x the file (value %lld chars)\n",
        qPrintable(mode), kFileBytes >> 20, before >> 10, peak >> 10, growth, static_cast<long long>(carried));
    return 0;
}
