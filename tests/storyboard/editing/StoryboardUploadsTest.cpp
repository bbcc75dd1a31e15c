// The upload operations against scripted replies (everything before the PUT, which the service test sends), and
// the inline picture's conversion.
#include "StoryboardEditingTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/pictures/HeifPicture.h"
#include "Tessary/platform/pictures/PictureReader.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#ifdef TESSARY_TEST_HAS_LIBHEIF
#include <libheif/heif.h>
#endif

using namespace tessary;
using namespace tessary::test;

namespace {

// Checks how pictures are recognised, read and converted, and what the upload operations refuse or
// ask for, without sending a file anywhere. Small helpers build the picture bytes and files, and
// scripted handlers in the fixture's server answer the tool calls. The server keeps every call it
// gets, so the counts in a test are running totals, and a total that stays the same shows that a
// refusal came before the request. Failures are compared by their full text, because that is what
// tells one refusal from another; the helper here returns that text, or a fixed phrase when the
// task succeeds.
template <typename Task>
QString uploadFailure(Task &&task)
{
    try {
        (void)run(std::forward<Task>(task));
    } catch (const MCPClientError &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// The file is closed as the function returns, so the bytes are on disk by the time the caller has
// the path. A second call with the same name replaces the contents.
QString writtenFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The format has to be named because a buffer has no suffix to derive it from. If Qt has no writer
// for that format, the expectation fails and the bytes do not make a usable picture.
QByteArray encodedPicture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Gives copies in the order the calls came, counted from the fixture's construction. Filtering by
// name leaves out the list_films call that UploadFixture makes.
std::vector<StoryboardToolCall> uploadCalls(const EditingFixture &f, const char *name)
{
    std::vector<StoryboardToolCall> found;
    for (const auto &call : f.server.calls) {
        if (call.name == QLatin1String(name))
            found.push_back(call);
    }
    return found;
}

#ifdef TESSARY_TEST_HAS_LIBHEIF
// A HEIC picture of one colour, encoded with libheif; empty when it cannot be made.
QByteArray encodedHeic(int width, int height)
{
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    QByteArray bytes;
    // Each step runs only if the one before succeeded, so a failure skips the rest and leaves the
    // byte array empty. The encoder or the image may then still be null, which the releases below
    // allow for.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // A row can be longer than width * 3 bytes, so rows are found by the stride: pixel
                // (1, 2) starts at 2 * stride + 3. The colour 200, 80, 40 is what the HEIC test
                // looks for after conversion.
                plane[y * stride + x * 3] = 200;
                plane[y * stride + x * 3 + 1] = 80;
                plane[y * stride + x * 3 + 2] = 40;
            }
        }
        heif_writer writer{};
        writer.writer_api_version = 1;
        // libheif takes a plain C function here, so the lambda can capture nothing. The byte array
        // comes in through the last argument, the pointer given to heif_context_write.
        writer.write = [](heif_context *, const void *data, size_t size, void *target) {
            static_cast<QByteArray *>(target)->append(static_cast<const char *>(data), qsizetype(size));
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        };
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok)
            (void)heif_context_write(context, &writer, &bytes);
    }
    // Reached on success and failure alike. The image and the encoder are released only if they
    // were made, and the context is freed last.
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}
#endif

// The fixture with the project "sb-1" in the loaded list, so that it is the selected project.
struct UploadFixture : EditingFixture {
    UploadFixture()
    {
        // The answer has to be scripted before the list is loaded. The base fixture has already
        // selected "sb-1", so loading the entry is what turns that id into a project with a title
        // and an output mode.
        answer("list_films", QStringLiteral(R"({"films": [{"storyboard_id": "sb-1", "title": "Harbour", "output_mode": "video"}]})"));
        run(projects->loadStoryboardProjects());
    }
    QTemporaryDir folder;
};

} // namespace

TEST(InlinePicture, SentAsItIsOrConvertedToJPEG)
{
    const QByteArray bmp = encodedPicture(64, 48, "BMP");
    const QByteArray tiff = encodedPicture(64, 48, "TIFF");
    const QByteArray png = encodedPicture(64, 48, "PNG");
    const QByteArray webp = encodedPicture(64, 48, "WEBP");

    struct Case {
        const char *name;
        QByteArray bytes;
        const char *sentName;
        const char *mimeType;
        bool asItIs;
    };
    // Only the last suffix is exchanged, so "scan.final.tiff" becomes "scan.final.jpg", and a name
    // without a suffix gains one. A picture that needs no conversion keeps its name exactly,
    // capitals included.
    const Case cases[] = {
        {"photo.png", png, "photo.png", "image/png", true},
        {"photo.JPG", encodedPicture(64, 48, "JPEG"), "photo.JPG", "image/jpeg", true},
        {"photo.webp", webp, "photo.webp", "image/webp", true},
        {"scan.final.tiff", tiff, "scan.final.jpg", "image/jpeg", false},
        {"drawing.bmp", bmp, "drawing.jpg", "image/jpeg", false},
        // A known picture type under an unknown name is still decoded from its bytes.
        {"drawing", bmp, "drawing.jpg", "image/jpeg", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const InlinePicture picture = inlinePicture(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(picture.fileName, QString::fromLatin1(c.sentName));
        EXPECT_EQ(picture.mimeType, QString::fromLatin1(c.mimeType));
        // Sent as it is means byte for byte, not encoded again. A converted picture must start
        // with the JPEG marker and keep its 64 by 48 pixels, so conversion does not scale it.
        if (c.asItIs) {
            EXPECT_EQ(picture.bytes, c.bytes);
        } else {
            EXPECT_TRUE(picture.bytes.startsWith("\xFF\xD8\xFF"));
            EXPECT_EQ(QImage::fromData(picture.bytes).size(), QSize(64, 48));
        }
    }
}

TEST(InlinePicture, RefusalsAndTheLimitAfterConversion)
{
    // Returns a fixed phrase when the picture is accepted, so an unexpected success shows up as a
    // text mismatch. In the first call below, the box claims 0x18 = 24 bytes while only 12 exist,
    // hence "cut short".
    const auto refusal = [](const QString &name, const QByteArray &bytes) {
        try {
            (void)inlinePicture(name, bytes);
        } catch (const MCPClientError &error) {
            return error.message();
        }
        return QStringLiteral("(accepted)");
    };
    // A HEIC header with nothing behind it (its first box ends past the end), and what is no picture at all.
    EXPECT_EQ(refusal(QStringLiteral("phone.heic"), QByteArray("\0\0\0\x18" "ftypheic", 12)),
        QStringLiteral("phone.heic is cut short"));
    EXPECT_EQ(refusal(QStringLiteral("notes.txt"), QByteArray("plain words")), QStringLiteral("notes.txt is not a picture"));
    // Named as a picture, what the bytes are decides, and a header too large to decode is refused before anything.
    EXPECT_EQ(refusal(QStringLiteral("text.png"), QByteArray("just some text")), QStringLiteral("text.png is not a picture"));
    // Only a header is supplied, claiming 10,000,000,000 pixels. The refusal has to come from
    // those numbers, since there is no picture data behind them.
    EXPECT_EQ(refusal(QStringLiteral("oversized.png"), pngHeaderClaiming(100000, 100000)),
        QStringLiteral("oversized.png is too large to use (100000 × 100000)"));
    // The opposite of text.png: a usable picture under the wrong suffix is accepted, and the type
    // sent follows the bytes rather than the name.
    const InlinePicture misnamed = inlinePicture(QStringLiteral("photo.png"), encodedPicture(8, 8, "JPEG"));
    EXPECT_EQ(misnamed.mimeType, QStringLiteral("image/jpeg"));

    // Over 20 MiB as a bitmap, a few kilobytes as JPEG: accepted.
    const QByteArray large = encodedPicture(3000, 2500, "BMP");
    // Even at three bytes a pixel, 3000 by 2500 pixels take 22,500,000 bytes, more than 20 MiB
    // (20,971,520). Without this check a smaller sample would pass below and prove nothing about
    // conversion.
    ASSERT_GT(large.size(), kInlinePictureLimit);
    const InlinePicture converted = inlinePicture(QStringLiteral("poster.bmp"), large);
    EXPECT_LT(converted.bytes.size(), kInlinePictureLimit);
    // A PNG is sent as it is, so its own size counts: the limit exactly passes, one byte more does not.
    QByteArray exact = encodedPicture(8, 8, "PNG");
    // Zero bytes after the end of the PNG change its size but not the header it is recognised by,
    // so the limit can be met to the byte.
    exact.resize(kInlinePictureLimit, '\0');
    EXPECT_EQ(inlinePicture(QStringLiteral("big.png"), exact).bytes.size(), kInlinePictureLimit);
    exact.append('\0');
    EXPECT_EQ(refusal(QStringLiteral("big.png"), exact), QStringLiteral("The picture is larger than 20 MB."));
}

// A chosen file's header says whether it is a picture this program can use: by its bytes, never its name; a picture
// within the decoder's limits (a side, the pixels) goes, a HEIF file by its boxes; the refusal names the file.
TEST(ChosenPicture, TheHeaderSaysWhetherAFileIsAPictureToUse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const RefusedPictureFile &file : writeRefusedPictureFiles(folder.path())) {
        SCOPED_TRACE(file.name.toStdString());
        // Each file comes with the sentence it must be refused with, so a refusal for the wrong
        // reason fails too.
        EXPECT_EQ(chosenPictureFileRefusal(file.path), std::optional(file.sentence));
    }
    const QString pipe = folder.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a check that
    // simply opened the file would hang the test. Were the pipe not created, the next line would
    // be testing a missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(chosenPictureFileRefusal(pipe), std::optional(QStringLiteral("pipe.png is not a regular file")))
        << "read without waiting";
    // This check names the file and the reason, whereas readInlinePictureFile answers a missing
    // file with one general sentence.
    EXPECT_EQ(chosenPictureFileRefusal(folder.filePath(QStringLiteral("missing.png"))),
        std::optional(QStringLiteral("missing.png could not be read: the file does not exist")));

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The names mislead or say nothing: a JPEG ends in .png and a bitmap has no suffix. The widest
    // picture is a mere header exactly at the permitted side, which shows that the limit is
    // inclusive and that no pixels are needed; its height of 16 keeps the pixel count low.
    const Case pictures[] = {
        {"still.png", encodedPicture(64, 48, "PNG")},
        {"still.jpg.png", encodedPicture(30, 20, "JPEG")},
        {"scan", encodedPicture(5, 7, "BMP")},
        {"widest.png", pngHeaderClaiming(kMaxPictureSide, 16)},
    };
    for (const Case &c : pictures) {
        SCOPED_TRACE(c.name);
        // No value means no objection, that is, the file can be used.
        EXPECT_EQ(chosenPictureFileRefusal(writtenFile(folder, QString::fromLatin1(c.name), c.bytes)), std::nullopt);
    }
#ifdef TESSARY_TEST_HAS_LIBHEIF
    // Whether the tests can encode HEIC and whether the program can decode it are separate
    // matters, so acceptance is expected only when both hold.
    if (canDecodeHeifPictures()) {
        EXPECT_EQ(chosenPictureFileRefusal(writtenFile(folder, QStringLiteral("phone.heic"), encodedHeic(64, 48))),
            std::nullopt);
    }
#endif
}

TEST(InlinePicture, OnlyARegularFileWithinTheReadLimitIsRead)
{
    QTemporaryDir folder;
    const QByteArray png = encodedPicture(8, 8, "PNG");
    const QString picture = writtenFile(folder, QStringLiteral("face.png"), png);
    const QString pipe = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = folder.filePath(QStringLiteral("link.png"));
    // A symbolic link is judged by what it points to, so this one must be read with the full size
    // of face.png.
    ASSERT_TRUE(QFile::link(picture, link));
    // Sparse files: their size is all the reader looks at before it refuses them.
    const auto sparse = [&folder](const char *name, qint64 size) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        // Growing the file without writing gives it a length but, on file systems with sparse
        // files, hardly any disk space. That is what makes a 64 GiB case affordable.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return path;
    };
    const QString tooLarge = QStringLiteral("The picture is larger than 20 MB.");
    const QString unreadable = QStringLiteral("The selected file is not readable.");
    // The rows cover both sides of the read limit: a file of exactly that size is read in full,
    // one byte more is refused. The limit concerns the file on disk and is a separate constant
    // from the one for the bytes finally sent.
    struct Case {
        QString path;
        QString refusal; // empty: read
        qint64 size;
    } cases[] = {
        {picture, QString(), png.size()},
        {link, QString(), png.size()},
        {pipe, unreadable, 0},
        {folder.path(), unreadable, 0},
        {folder.filePath(QStringLiteral("missing.png")), unreadable, 0},
        {sparse("huge.png", 64LL * 1024 * 1024 * 1024), tooLarge, 0},
        {sparse("over.png", kInlinePictureReadLimit + 1), tooLarge, 0},
        {sparse("limit.png", kInlinePictureReadLimit), QString(), kInlinePictureReadLimit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            // A refusal leaves this block at once and is compared in the handler. If a file that
            // should be refused is read after all, the next line fails, because its expected
            // refusal is not empty.
            EXPECT_EQ(readInlinePictureFile(c.path).size(), c.size);
            EXPECT_TRUE(c.refusal.isEmpty());
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.message(), c.refusal);
        }
    }
}

TEST(InlinePicture, HeicIsConvertedWhereThisBuildDecodesIt)
{
#ifdef TESSARY_TEST_HAS_LIBHEIF
    const QByteArray heic = encodedHeic(64, 48);
    // An empty result means that the sample could not be encoded, which would say nothing about
    // the conversion under test, so the test stops here.
    ASSERT_FALSE(heic.isEmpty());
    // Without a decoder the same bytes must be refused, not passed on unconverted.
    if (!canDecodeHeifPictures()) {
        EXPECT_THROW((void)inlinePicture(QStringLiteral("phone.heic"), heic), MCPClientError);
        return;
    }
    const InlinePicture picture = inlinePicture(QStringLiteral("IMG_0042.HEIC"), heic);
    EXPECT_EQ(picture.fileName, QStringLiteral("IMG_0042.jpg"));
    EXPECT_EQ(picture.mimeType, QStringLiteral("image/jpeg"));
    const QImage decoded = QImage::fromData(picture.bytes, "JPEG");
    ASSERT_EQ(decoded.size(), QSize(64, 48));
    // A pixel in the middle is compared with the colour encodedHeic painted. The picture has been
    // through two lossy encodings, HEVC and then JPEG, so each channel may differ by up to 12.
    const QColor middle = decoded.pixelColor(32, 24);
    EXPECT_NEAR(middle.red(), 200, 12);
    EXPECT_NEAR(middle.green(), 80, 12);
    EXPECT_NEAR(middle.blue(), 40, 12);
#else
    // Fails instead of skipping, so a build machine that lacks the library is noticed and the HEIC
    // path does not quietly go untested.
    GTEST_FAIL() << "this test build found no libheif, though scripts/packages.txt lists libheif-dev";
#endif
}

TEST(WorkspaceUploadOperations, RefusalsBeforeThePut)
{
    UploadFixture f;
    // A clip by its first box: the upload reads the type from the contents.
    const QString clip = writtenFile(f.folder, QStringLiteral("take.mp4"),
        QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0isomiso2", 24) + QByteArray(976, 'v'));

    // The slot is asked for with the file's name, type and size, without an operation id.
    f.answer("prepare_media_upload", QStringLiteral(R"({"upload_url": "http://up.vemaris.test/1", "media_url": "https://m/1"})"));
    // The scripted slot has a plain http address on another host, so it is turned down after the
    // request for it was made. That is why one call is recorded below.
    EXPECT_EQ(uploadFailure(f.editing->uploadToStoryboardWorkspace(clip, StoryboardMediaType::video)),
        QStringLiteral("Vemaris did not return a secure upload slot."));
    const auto calls = uploadCalls(f, "prepare_media_upload");
    ASSERT_EQ(calls.size(), 1u);
    // The size is that of the whole file: 24 bytes of header and 976 of filler make 1000.
    EXPECT_EQ(JSONValue(calls[0].arguments),
        JSONValue::parse(R"({"filename": "take.mp4", "mime_type": "video/mp4", "file_size": 1000})"));
    EXPECT_FALSE(calls[0].shared);

    // The second argument marks the reply as a tool error. Its text has to reach the user
    // unchanged, without a prefix.
    f.server.handlers[QStringLiteral("prepare_media_upload")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("Uploads are paused."), true);
    };
    EXPECT_EQ(uploadFailure(f.editing->uploadToStoryboardWorkspace(clip, StoryboardMediaType::video)),
        QStringLiteral("Uploads are paused."));

    // A form field without upload rules takes no file; one with rules checks it before the slot is asked for.
    StoryboardCreationFieldConfiguration field;
    // The field has no upload rules yet, so the clip is refused whatever its type or size.
    EXPECT_EQ(uploadFailure(f.editing->uploadReferenceFile(clip, field)),
        QStringLiteral("This storyboard does not accept an uploaded reference here."));
    field.upload = StoryboardCreationUploadConfiguration{};
    field.upload->maximumBytes = 5000;
    field.upload->allowedExtensions = {QStringLiteral(".PNG"), QStringLiteral("jpg")};
    field.upload->allowedMIMETypes = {QStringLiteral("image/png")};
    // At 1000 bytes the clip is within the 5000 allowed, so its suffix is the reason. The sentence
    // lists the extensions as they were configured, with or without a dot and in their own case.
    EXPECT_EQ(uploadFailure(f.editing->uploadReferenceFile(clip, field)), QStringLiteral("Choose a .PNG, jpg file."));
    // The two calls are those answered with the http slot and with the paused message. Neither
    // form field attempt added one.
    EXPECT_EQ(uploadCalls(f, "prepare_media_upload").size(), 2u);


    // A configuration without a storyboard workspace.
    StoryboardFixture bare(configuration("1"));
    WorkspaceToolHub::attach(*bare.model);
    StoryboardEditing *editing = StoryboardEditing::attach(*bare.model);
    EXPECT_EQ(uploadFailure(editing->uploadToStoryboardWorkspace(clip, StoryboardMediaType::video)),
        QStringLiteral("No storyboard workspace is configured."));
    // The clip is no picture either, but the missing workspace is reported first.
    EXPECT_EQ(uploadFailure(editing->uploadReferencePicture(clip)), QStringLiteral("No storyboard workspace is configured."));
    EXPECT_TRUE(bare.server.calls.empty());
}

TEST(WorkspaceUploadOperations, InlinePictureArgumentsAndReplies)
{
    UploadFixture f;
    const QByteArray png = encodedPicture(16, 16, "PNG");
    const QString path = writtenFile(f.folder, QStringLiteral("face.png"), png);

    f.answer("upload_media", QStringLiteral(R"({"uploaded_image_id": 77, "image_url": "https://cdn.vemaris.test/77.png"})"));
    const auto uploaded = run(f.editing->uploadReferencePicture(path));
    // The service gave the id as the number 77, and it has to come out as text.
    EXPECT_EQ(uploaded.imageID, QStringLiteral("77"));
    EXPECT_EQ(uploaded.imageURL, QStringLiteral("https://cdn.vemaris.test/77.png"));
    const auto calls = uploadCalls(f, "upload_media");
    ASSERT_EQ(calls.size(), 1u);
    // The whole picture travels inside the tool call as base64. A PNG needs no conversion, so the
    // encoded bytes are exactly those of the file.
    EXPECT_EQ(JSONValue(calls[0].arguments),
        JSONValue(JSONValue::Object{{QStringLiteral("filename"), QStringLiteral("face.png")},
            {QStringLiteral("mime_type"), QStringLiteral("image/png")},
            {QStringLiteral("file_base64"), QString::fromLatin1(png.toBase64())}}));

    struct Case {
        const char *reply;
        const char *failure;
        std::optional<QString> imageURL;
    };
    // The image id decides: empty or missing, it is a failure even with a good address. The
    // address is optional, so with http, or with the scheme in capitals, the upload still succeeds
    // and only the address is left out.
    const Case cases[] = {
        {R"({"uploaded_image_id": "a", "image_url": "HTTPS://cdn/a.png"})", nullptr, std::nullopt},
        {R"({"uploaded_image_id": "a", "image_url": "http://cdn/a.png"})", nullptr, std::nullopt},
        {R"({"uploaded_image_id": "", "image_url": "https://cdn/a.png"})",
            "The service did not return an image to attach: it needs an update.", std::nullopt},
        {R"({"image_url": "https://cdn/a.png"})", "The service did not return an image to attach: it needs an update.",
            std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        f.answer("upload_media", QString::fromLatin1(c.reply));
        // A null failure marks a row that must succeed, and only then is the address compared.
        if (c.failure) {
            EXPECT_EQ(uploadFailure(f.editing->uploadReferencePicture(path)), QString::fromLatin1(c.failure));
        } else {
            EXPECT_EQ(run(f.editing->uploadReferencePicture(path)).imageURL, c.imageURL);
        }
    }
    EXPECT_EQ(uploadFailure(f.editing->uploadReferencePicture(f.folder.filePath(QStringLiteral("missing.png")))),
        QStringLiteral("The selected file is not readable."));
    // A pipe nobody writes to is refused without waiting for a writer, a huge file without being read.
    const QString pipe = f.folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(uploadFailure(f.editing->uploadReferencePicture(pipe)), QStringLiteral("The selected file is not readable."));
    const QString huge = f.folder.filePath(QStringLiteral("huge.heic"));
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly) && hugeFile.resize(64LL * 1024 * 1024 * 1024));
    // Closed before the upload, so the operation meets a finished file of 64 GiB and has to refuse
    // it by its size.
    hugeFile.close();
    EXPECT_EQ(uploadFailure(f.editing->uploadReferencePicture(huge)), QStringLiteral("The picture is larger than 20 MB."));
    // One call from the start of the test and four from the table. The missing file, the pipe and
    // the huge file were refused before the tool was called.
    EXPECT_EQ(uploadCalls(f, "upload_media").size(), 5u);
}

TEST(WorkspaceUploadOperations, SceneMediaReportsFailuresAndNeedsAProject)
{
    UploadFixture f;
    // Adds the attach tool to the required ones, so the first uploads get past the check for it
    // and fail for the reasons tested here.
    f.offer({tool("attach_scene_media")});
    int attached = 0;
    f.editing->attachToStoryboard = [&attached](GeneratedAsset, StoryboardAttachmentTarget, QString, QString,
                                        std::optional<QString>) -> QCoro::Task<bool> {
        ++attached;
        co_return true;
    };
    StoryboardScene scene;
    scene.uid = QStringLiteral("sc-1");
    scene.position = 2;
    const QString frame = writtenFile(f.folder, QStringLiteral("frame.png"), encodedPicture(8, 8, "PNG"));

    // The reply has an upload address but no media_url, and a slot without both is refused. For
    // scene media the failure becomes a false result and an activity line instead of an exception.
    f.answer("prepare_media_upload", QStringLiteral(R"({"upload_url": "https://up/1"})"));
    EXPECT_FALSE(run(f.editing->uploadSceneMedia(scene, frame, StoryboardMediaType::image)));
    EXPECT_EQ(f.model->activityText(),
        QStringLiteral("Could not upload scene media: Vemaris did not return a secure upload slot."));
    // The frame is a PNG, so it does not fit the audio kind. This is found before a slot is
    // requested, which is why the count further down is still 1.
    EXPECT_FALSE(run(f.editing->uploadSceneMedia(scene, frame, StoryboardMediaType::audio)));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Could not upload scene media: Choose an audio file."));

    // Without an open project nothing is sent and nothing said.
    f.model->setActivityText(QString());
    // The activity line was cleared just before, so finding it empty afterwards shows that this
    // attempt wrote nothing, not even a refusal.
    f.model->openStoryboard().setSelectedStoryboardID(std::nullopt);
    EXPECT_FALSE(run(f.editing->uploadSceneMedia(scene, frame, StoryboardMediaType::image)));
    EXPECT_EQ(f.model->activityText(), QString());
    EXPECT_EQ(uploadCalls(f, "prepare_media_upload").size(), 1u);
    EXPECT_EQ(attached, 0);

    // Without the attach step the file would never reach its scene: nothing goes up, and the line says why.
    f.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-1"));
    // The project is selected again first, so the missing attach step is the only thing left that
    // can stop the upload.
    f.editing->attachToStoryboard = {};
    EXPECT_FALSE(run(f.editing->uploadSceneMedia(scene, frame, StoryboardMediaType::image)));
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Could not upload scene media: the attach step is not available."));
    EXPECT_EQ(uploadCalls(f, "prepare_media_upload").size(), 1u);

    // A service that lists no tool to attach a file to a scene: said before anything goes up, for each kind.
    f.editing->attachToStoryboard = [&attached](GeneratedAsset, StoryboardAttachmentTarget, QString, QString,
                                        std::optional<QString>) -> QCoro::Task<bool> {
        ++attached;
        co_return true;
    };
    // Connects the workspace anew with the required tools alone, which takes attach_scene_media
    // away while the attach step itself is back in place.
    f.offer({});
    const struct {
        StoryboardMediaType kind;
        const char *sentence;
    } unattachable[] = {
        {StoryboardMediaType::image, "Vemaris cannot attach a picture of yours to scene 3, so nothing was uploaded."},
        {StoryboardMediaType::video, "Vemaris cannot attach a clip of yours to scene 3, so nothing was uploaded."},
        {StoryboardMediaType::audio, "Vemaris cannot attach a recording of yours to scene 3, so nothing was uploaded."},
    };
    // The same PNG is used for every kind. For audio it would otherwise give "Choose an audio
    // file.", so these sentences also show that the tool is checked before the file. Position 2 is
    // spoken of as scene 3.
    for (const auto &row : unattachable) {
        EXPECT_FALSE(run(f.editing->uploadSceneMedia(scene, frame, row.kind)));
        EXPECT_EQ(f.model->activityText(), QString::fromUtf8(row.sentence));
    }
    // Over the whole test only the very first attempt got as far as asking for a slot, and since
    // no upload succeeded, neither attach step was ever called.
    EXPECT_EQ(uploadCalls(f, "prepare_media_upload").size(), 1u);
    EXPECT_EQ(attached, 0);
}
