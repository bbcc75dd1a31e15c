#include "Tessary/generation/routing/GenerationRouter.h"

#include "Tessary/generation/routing/SchemaReading.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>

namespace tessary {

namespace {

using UploadedReference = GenerationRouter::UploadedReference;

// A file as a data URI, or the error that names it. Only regular files are read (never a folder, a device or a
// pipe), and never more than the limit: the size is checked before reading and again while reading, so a file
// that grows in between cannot exhaust memory. The file is read and encoded a slice at a time straight into the
// URI's own buffer, so the only whole copy held is the URI itself (a 50 MB clip would otherwise pass through its
// raw bytes, a Base64 copy and two UTF-16 copies at once).
QString readReferenceDataURI(const QUrl &url, qint64 maxBytes, const QString &mimeType)
{
    const QString name = referenceBaseName(url);
    if (!url.isLocalFile())
        throw RouterError::unreadableReference(name);
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile())
        throw RouterError::unreadableReference(name);
    if (info.size() > maxBytes)
        throw RouterError::referenceTooLarge(name, maxBytes);
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw RouterError::unreadableReference(name);
    QString dataURI = QStringLiteral("data:%1;base64,").arg(mimeType);
    dataURI.reserve(dataURI.size() + (info.size() + 2) / 3 * 4);
    // A multiple of 3 bytes, so the slices' Base64 texts join into the Base64 text of the whole file.
    constexpr qint64 sliceBytes = 3 * 64 * 1024;
    QByteArray slice(sliceBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        qint64 filled = 0;
        while (filled < sliceBytes) {
            const qint64 got = file.read(slice.data() + filled, sliceBytes - filled);
            if (got < 0)
                throw RouterError::unreadableReference(name);
            if (got == 0)
                break;
            filled += got;
        }
        total += filled;
        if (total > maxBytes)
            throw RouterError::referenceTooLarge(name, maxBytes);
        if (filled > 0)
            dataURI.append(QLatin1StringView(QByteArray::fromRawData(slice.constData(), filled).toBase64()));
        if (filled < sliceBytes)
            break;
    }
    if (file.error() != QFileDevice::NoError)
        throw RouterError::unreadableReference(name);
    return dataURI;
}

// The Base64 text of a data URI, sharing its buffer: the caller keeps the URI for as long as the result lives.
QString base64OfDataURI(const QString &dataURI)
{
    const qsizetype start = dataURI.indexOf(QLatin1Char(',')) + 1;
    return QString::fromRawData(dataURI.constData() + start, dataURI.size() - start);
}

// The members the schema's "required" names that `arguments` leaves out.
QStringList unfilledRequiredMembers(const JSONValue &schema, const JSONValue::Object &arguments)
{
    QStringList unfilled;
    if (const JSONValue::Array *required = schema[u"required"].asArray()) {
        for (const JSONValue &each : *required) {
            const std::optional<QString> name = each.plainText();
            if (name && !arguments.contains(*name))
                unfilled.append(*name);
        }
    }
    return unfilled;
}

QCoro::Task<std::vector<UploadedReference>> uploadAll(GenerationRouter router, std::vector<ReferenceAsset> references,
    std::vector<MCPTool> tools, QPointer<MCPClient> client)
{
    std::vector<UploadedReference> results;
    if (references.empty())
        co_return results;
    const UploadConfiguration &upload = router.configuration().upload;
    std::optional<MCPTool> uploadTool;
    for (const QString &name : upload.toolNames) {
        const auto found = std::find_if(tools.begin(), tools.end(), [&name](const MCPTool &tool) { return tool.name == name; });
        if (found != tools.end()) {
            uploadTool = *found;
            break;
        }
    }

    for (const ReferenceAsset &reference : references) {
        const QUrl &url = reference.url;
        if (url.scheme().toLower() == QLatin1String("https") && !url.host().isEmpty()) {
            const QString link = url.toString(QUrl::FullyEncoded);
            results.push_back({reference, link, std::nullopt, link});
            continue;
        }
        const QString mimeType = mimeTypeForFile(url.toLocalFile());
        UploadedReference result{reference, std::nullopt, std::nullopt,
            readReferenceDataURI(url, upload.maxBytes, mimeType)};
        if (uploadTool) {
            JSONValue::Object arguments = router.uploadArguments(uploadTool->inputSchema, reference, result.dataURI, mimeType);
            // A required member left empty (a file field under a name the configuration does not know) would only
            // be refused by the service: the tool is not called.
            if (const QStringList unfilled = unfilledRequiredMembers(uploadTool->inputSchema, arguments);
                !arguments.empty() && !unfilled.isEmpty())
                throw RouterError::uploadNotFillable(url.fileName(), unfilled);
            if (!arguments.empty()) {
                if (!client)
                    throw CancellationError();
                const QString toolName = uploadTool->name;
                MCPCallResult answer = co_await client->callTool(toolName, std::move(arguments));
                if (answer.isError)
                    throw MCPClientError::transport(0, answer.text());
                const ResultInspector inspector(answer.payload, answer.text(), router.configuration().results,
                    router.configuration().media);
                if (const auto links = inspector.mediaURLs(); !links.empty())
                    result.url = links.front().toString(QUrl::FullyEncoded);
                result.identifier = inspector.firstValue(router.configuration().results.identifierKeys);
            }
        }
        results.push_back(std::move(result));
    }
    co_return results;
}

} // namespace

QString referenceBaseName(const QUrl &url)
{
    QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.fileName();
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        name = url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment).left(80);
    return name;
}

QCoro::Task<std::vector<UploadedReference>> GenerationRouter::uploadReferences(std::vector<ReferenceAsset> references,
    std::vector<MCPTool> tools, MCPClient &client) const
{
    // The coroutine keeps its own copy of the router, so a router made for one call may go at once.
    return uploadAll(*this, std::move(references), std::move(tools), QPointer<MCPClient>(&client));
}

JSONValue::Object GenerationRouter::uploadArguments(const JSONValue &schema, const ReferenceAsset &reference,
    const QString &dataURI, const QString &mimeType) const
{
    const JSONValue::Object &properties = propertiesObject(schema);
    const UploadConfiguration &upload = m_configuration.upload;
    JSONValue::Object arguments;
    if (const auto key = firstPresentKey(upload.base64Fields, properties))
        arguments[*key] = JSONValue(base64OfDataURI(dataURI));
    else if (const auto dataKey = firstPresentKey(upload.dataURIFields, properties))
        arguments[*dataKey] = JSONValue(dataURI);
    if (const auto key = firstPresentKey(upload.filenameFields, properties))
        arguments[*key] = JSONValue(reference.url.fileName());
    if (const auto key = firstPresentKey(upload.mimeTypeFields, properties))
        arguments[*key] = JSONValue(mimeType);
    return arguments;
}

QString mimeTypeForFile(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.isValid() && !type.isDefault() && !type.name().isEmpty())
        return type.name();
    // A picture the system's types do not know by its contents (a big TIFF): named as the gate read it.
    const QString picture = pictureFileContentType(path);
    return picture.isEmpty() ? QStringLiteral("application/octet-stream") : picture;
}

} // namespace tessary
