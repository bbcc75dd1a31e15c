// Reference files made reachable for a generation tool against the local stand-in: web links as they are, local
// files inline or through the upload tool, the size limit, refused schemes and a failing upload.
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/generation/routing/GenerationRouter.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "tests/generation/routing/StandInClient.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/PictureKindFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// The limit is 64 bytes so that tiny files can sit on it (64) or just past it (65). `toolNames`
// are the candidates for the upload tool; whether one is used depends on the session's own tool
// list.
RoutingConfiguration uploadRouting(QStringList toolNames)
{
    RoutingConfiguration routing;
    routing.upload.toolNames = std::move(toolNames);
    routing.upload.maxBytes = 64;
    routing.upload.base64Fields = {QStringLiteral("base64"), QStringLiteral("file_base64")};
    routing.upload.dataURIFields = {QStringLiteral("data_uri")};
    routing.upload.filenameFields = {QStringLiteral("file_name")};
    routing.upload.mimeTypeFields = {QStringLiteral("mime_type")};
    routing.results.mediaURLKeys = {QStringLiteral("url")};
    routing.results.identifierKeys = {QStringLiteral("upload_id")};
    routing.media.allowedSchemes = {QStringLiteral("https")};
    routing.media.imageExtensions = {QStringLiteral("png")};
    return routing;
}

} // namespace

// Outside the anonymous namespace: the test classes derive from it.
class ReferenceUploadsService : public ::testing::Test {
protected:
    // Order matters: the client copies the endpoint and key from the service when it is built, so
    // the reset comes first, and the tool list every upload needs exists only once the session is
    // initialized. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        service.reset();
        client = standInClient(service);
        tools = run(client->initializeSession()).tools;
        ASSERT_TRUE(folder.isValid());
    }

    QUrl file(const QString &name, qsizetype size)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The type sent is the one the contents read as: a ".png" starts as a PNG does, anything else is text.
        QByteArray bytes(size, 'x');
        // Eight bytes are overwritten in place, so the file keeps the size asked for. Without the
        // size check a shorter file would grow to 8 bytes and no longer measure what the test
        // says.
        if (name.endsWith(u".png") && size >= 8)
            bytes.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
        // The file is closed when `out` goes out of scope at the return, which flushes the bytes
        // before the caller uploads them.
        out.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    static ReferenceAsset reference(const QUrl &url)
    {
        return {QUuid::createUuid(), url, ReferenceRole::referenceImage, {}};
    }

    // The arguments of every upload call the stand-in received, in order.
    std::vector<QJsonObject> uploadCalls() const
    {
        std::vector<QJsonObject> calls;
        for (const auto &entry : service.log(0, QStringLiteral("/mcp"))) {
            const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
            const QJsonObject params = body.value(QStringLiteral("params")).toObject();
            if (body.value(QStringLiteral("method")).toString() == QStringLiteral("tools/call")
                && params.value(QStringLiteral("name")).toString() == QStringLiteral("upload_reference"))
                calls.push_back(params.value(QStringLiteral("arguments")).toObject());
        }
        return calls;
    }

    // Gives the router's own refusal, or nothing when the upload succeeds. Other exceptions, such
    // as an MCPClientError from a failing tool call, pass through and fail the test that did not
    // expect them.
    std::optional<RouterError> uploadError(const GenerationRouter &router, std::vector<ReferenceAsset> references)
    {
        try {
            (void)run(router.uploadReferences(std::move(references), tools, *client));
        } catch (const RouterError &error) {
            return error;
        }
        return std::nullopt;
    }

    // Declared before the client so that it is destroyed after it: members go in reverse order,
    // and the client's server outlives the client.
    QAService service;
    QTemporaryDir folder;
    std::unique_ptr<MCPClient> client;
    std::vector<MCPTool> tools;
};

TEST_F(ReferenceUploadsService, WebLinksPassAndLocalFilesGoThroughTheUploadTool)
{
    // The first configured name is missing from the session's tools, so the router has to pass
    // over it and take the second.
    const GenerationRouter router(uploadRouting({QStringLiteral("not_listed"), QStringLiteral("upload_reference")}), {});
    const QUrl link(QStringLiteral("https://cdn.example/a/photo.jpg?x=1"));
    const auto passed = run(router.uploadReferences({reference(link)}, tools, *client));
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].url, link.toString());
    EXPECT_EQ(passed[0].dataURI, link.toString());
    EXPECT_TRUE(uploadCalls().empty());

    EXPECT_TRUE(run(router.uploadReferences({}, tools, *client)).empty());

    // Exactly 64 bytes is still allowed; the 65-byte file further down is the first size refused.
    const QUrl exact = file(QStringLiteral("photo.png"), 64);
    const auto uploaded = run(router.uploadReferences({reference(exact), reference(link)}, tools, *client));
    ASSERT_EQ(uploaded.size(), 2u);
    ASSERT_TRUE(uploaded[0].url);
    EXPECT_TRUE(uploaded[0].url->startsWith(QLatin1String("https://media.vemaris.test/uploads/upl-")));
    ASSERT_TRUE(uploaded[0].identifier);
    EXPECT_TRUE(uploaded[0].url->contains(*uploaded[0].identifier));
    const QByteArray exactBytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(56, 'x');
    EXPECT_EQ(uploaded[0].dataURI, "data:image/png;base64," + exactBytes.toBase64());
    EXPECT_EQ(uploaded[0].value(), *uploaded[0].url);
    const auto calls = uploadCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The whole argument object is compared, so an extra field would fail the test as surely as a
    // missing one.
    EXPECT_EQ(calls[0], (QJsonObject{{"file_base64", QString::fromLatin1(exactBytes.toBase64())},
                            {"file_name", "photo.png"}, {"mime_type", "image/png"}}));

    // The message drops just the last suffix, so "photo.big.png" is named "photo.big". The call
    // count stays at 1 because the size is refused before anything is sent.
    const auto tooLarge = uploadError(router, {reference(file(QStringLiteral("photo.big.png"), 65))});
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->message(), "photo.big is larger than the configured 64 bytes upload limit.");
    EXPECT_EQ(uploadCalls().size(), 1u);
}

TEST_F(ReferenceUploadsService, WithoutAnUploadToolFilesGoInlineWithinTheSameLimit)
{
    // No configured name is in the tool list, so the file's content comes back as a data URI, with
    // neither a link nor an identifier.
    const GenerationRouter router(uploadRouting({QStringLiteral("not_listed")}), {});
    const auto inlined = run(router.uploadReferences({reference(file(QStringLiteral("take.qqq"), 64))}, tools, *client));
    ASSERT_EQ(inlined.size(), 1u);
    EXPECT_FALSE(inlined[0].url);
    EXPECT_FALSE(inlined[0].identifier);
    EXPECT_TRUE(inlined[0].dataURI.startsWith(QLatin1String("data:text/plain;base64,"))) << "its contents' type, not its name's";
    EXPECT_EQ(uploadError(router, {reference(file(QStringLiteral("take.mov"), 65))})->errorCase(), RouterError::Case::referenceTooLarge);
    EXPECT_TRUE(uploadCalls().empty());
}

TEST_F(ReferenceUploadsService, UnreadableReferencesAreRefused)
{
    const GenerationRouter router(uploadRouting({QStringLiteral("upload_reference")}), {});
    // A folder with a picture's name: it exists and has the right suffix, but has no bytes to
    // read.
    QDir(folder.path()).mkdir(QStringLiteral("album.png"));
    // Each case fails for its own reason: a scheme not allowed, a data link, a link without a
    // host, a missing file, a folder, and a device that never ends. The expected name is the last
    // path segment without its suffix; "image/png;base64,AAAA" has no dot after its last slash, so
    // "png;base64,AAAA" stays whole.
    const struct {
        QUrl url;
        const char *name;
    } cases[] = {
        {QUrl(QStringLiteral("http://cdn.example/photo.jpg")), "photo"},
        {QUrl(QStringLiteral("data:image/png;base64,AAAA")), "png;base64,AAAA"},
        {QUrl(QStringLiteral("https:///no-host.png")), "no-host"},
        {QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("missing.png"))), "missing"},
        {QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("album.png"))), "album"},
        {QUrl::fromLocalFile(QStringLiteral("/dev/zero")), "zero"},
    };
    for (const auto &c : cases) {
        const auto error = uploadError(router, {reference(c.url)});
        ASSERT_TRUE(error) << c.url.toString().toStdString();
        EXPECT_EQ(error->errorCase(), RouterError::Case::unreadableReference);
        EXPECT_EQ(error->name(), QString::fromLatin1(c.name));
    }
    EXPECT_TRUE(uploadCalls().empty());
}

TEST_F(ReferenceUploadsService, AFailingSecondUploadEndsTheWholeOperation)
{
    // The first upload is accepted and the second refused, so the failure comes when one result
    // already exists.
    service.setScenario(QJsonObject{{QStringLiteral("failUploadsFrom"), 2}});
    const GenerationRouter router(uploadRouting({QStringLiteral("upload_reference")}), {});
    // The tool's failure arrives as an MCPClientError, which uploadError does not catch, so this
    // test has its own handler. The exception also means that the first file's result is not
    // returned.
    try {
        (void)run(router.uploadReferences({reference(file(QStringLiteral("a.png"), 10)), reference(file(QStringLiteral("b.png"), 10))},
            tools, *client));
        ADD_FAILURE() << "the second upload fails";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
        EXPECT_EQ(error.statusCode(), 0);
        EXPECT_EQ(error.text(), "Upload 2 was refused by the scenario.");
    }
    EXPECT_EQ(uploadCalls().size(), 2u);
}

TEST_F(ReferenceUploadsService, FilesLargerThanOneReadSliceAreEncodedWhole)
{
    RoutingConfiguration routing = uploadRouting({QStringLiteral("upload_reference")});
    // 1 MiB, since the helper's 64 bytes would refuse each of these files; the largest is 393,218
    // bytes.
    routing.upload.maxBytes = 1 << 20;
    const GenerationRouter router(routing, {});
    // Sizes around the 192 KiB read slice, none of them a multiple of 3 past it.
    for (const qsizetype size : {qsizetype(3 * 64 * 1024), qsizetype(3 * 64 * 1024 + 1), qsizetype(2 * 3 * 64 * 1024 + 2)}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // Fills the uninitialized array with bytes that change along the file: i = 1 gives 7919 >>
        // 3 = 989, of which the low eight bits, 221, are kept. The pattern repeats every 2,048
        // bytes.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7919) >> 3);
        // An MP4's first box, so that its contents read as a clip.
        bytes.replace(0, 12, QByteArray("\0\0\0\x18" "ftypisom", 12));
        const QString path = QDir(folder.path()).filePath(QStringLiteral("clip%1.mp4").arg(size));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // `out` is still in scope during the upload, so it is closed by hand; otherwise buffered
        // bytes might not be in the file yet.
        out.close();
        const auto uploaded = run(router.uploadReferences({reference(QUrl::fromLocalFile(path))}, tools, *client));
        ASSERT_EQ(uploaded.size(), 1u);
        EXPECT_EQ(uploaded[0].dataURI, "data:video/mp4;base64," + bytes.toBase64()) << size;
        // The log keeps the calls of earlier rounds, so this round's call is the last one.
        EXPECT_EQ(uploadCalls().back().value(QStringLiteral("file_base64")).toString(), QString::fromLatin1(bytes.toBase64()))
            << size;
    }
    EXPECT_EQ(uploadCalls().size(), 3u);
}

// The configuration the program ships names the service's own upload field: a picture attached on Create reaches
// the stand-in's upload_media whole, named by its contents (a big TIFF, which the system's types do not know, as the
// picture reader reads it). An upload tool whose required file field the configuration cannot fill is not called:
// the person reads the program's sentence, and nothing is sent.
TEST_F(ReferenceUploadsService, TheShippedConfigurationFillsTheServicesUploadAndAnUnfillableOneIsNotCalled)
{
    QFile shipped(sourcePath(QStringLiteral("Resources/tessary-config-v1.json")));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const RoutingConfiguration routing = TessaryRemoteConfiguration::fromJSON(JSONValue::parse(shipped.readAll())).routing;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("harbour.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));
    // Read back from disk, because the PNG's size and hash are known only after it has been
    // encoded.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();

    const auto uploaded = run(GenerationRouter(routing, {}).uploadReferences({reference(QUrl::fromLocalFile(path))}, tools, *client));
    ASSERT_EQ(uploaded.size(), 1u);
    ASSERT_TRUE(uploaded[0].url);
    EXPECT_TRUE(uploaded[0].url->startsWith(QLatin1String("https://"))) << uploaded[0].url->toStdString();
    const QJsonArray inlined = service.shown("/__uploads")[QStringLiteral("inline")].toArray();
    ASSERT_EQ(inlined.size(), 1);
    const QJsonObject taken = inlined.first().toObject();
    // Size and hash are those the service recorded for what it received, so a cut or altered
    // upload shows here even though the call succeeded.
    EXPECT_EQ(taken[QStringLiteral("bytes")].toInteger(), bytes.size());
    EXPECT_EQ(taken[QStringLiteral("sha256")].toString(),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(taken[QStringLiteral("mime_type")].toString(), QStringLiteral("image/png"));
    EXPECT_EQ(taken[QStringLiteral("filename")].toString(), QStringLiteral("harbour.png"));

    const QString bigTiff = writtenTestFile(folder.path(), QStringLiteral("scan.tif"), wholeBigTiff(40, 30));
    ASSERT_EQ(run(GenerationRouter(routing, {}).uploadReferences({reference(QUrl::fromLocalFile(bigTiff))}, tools, *client)).size(), 1u);
    const QJsonArray both = service.shown("/__uploads")[QStringLiteral("inline")].toArray();
    // The service's list still holds the first picture, so the TIFF is the second and last entry.
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.last().toObject()[QStringLiteral("mime_type")].toString(), QStringLiteral("image/tiff"));
    EXPECT_EQ(both.last().toObject()[QStringLiteral("bytes")].toInteger(), QFileInfo(bigTiff).size());

    // A configuration that knows none of the service's file fields.
    RoutingConfiguration older = routing;
    // Neither name is the "file_base64" the service requires, and with no data URI fields left
    // there is no other way to pass the content.
    older.upload.base64Fields = {QStringLiteral("data"), QStringLiteral("content_base64")};
    older.upload.dataURIFields = {};
    const auto refused = uploadError(GenerationRouter(older, {}), {reference(QUrl::fromLocalFile(path))});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorCase(), RouterError::Case::uploadNotFillable);
    EXPECT_EQ(refused->message(), QStringLiteral("harbour.png could not be sent: Vemaris's upload asks for file_base64, which "
                                                 "this version cannot fill. Nothing was sent or charged."));
    // The two calls are the PNG and the TIFF above.
    EXPECT_EQ(service.toolCalls(QLatin1String("upload_media")), 2) << "the refused one was never called";
}
