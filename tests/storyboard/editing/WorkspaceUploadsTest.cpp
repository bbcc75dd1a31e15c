// The checks of a picked file before any traffic, and the reading of an upload slot with its header rules.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// A sparse file of `size` bytes in `folder` that starts with `head` (what its contents say it is).
QString sizedUploadFile(const QTemporaryDir &folder, const QString &name, qint64 size, const QByteArray &head = {})
{
    const QString path = folder.filePath(name);
    // Opening with WriteOnly cuts an existing file to nothing, so a name used twice in one table,
    // such as notes.txt, starts afresh each time.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The head is cut to the wanted size, so it cannot push a file past that size, and an empty
    // file gets no write at all.
    if (size > 0)
        file.write(head.left(size));
    // Growing the file fills the rest with zeros: the 300 MiB video case writes just its 24 bytes
    // of head. A case without a head is zeros from start to end.
    EXPECT_TRUE(file.resize(size));
    return path;
}

// Encodes a picture in memory. Its length depends on the encoder, so the table takes the size from
// jpeg.size() where the file must hold exactly the picture.
QByteArray jpegBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(16, 9, QImage::Format_RGB32).save(&buffer, "JPEG");
    return bytes;
}

// Turns the outcome of a check into one string, so a single table column can hold either a
// refusal's exact message or the mark for success. The check's result is dropped, and an exception
// of another type passes through.
template <typename Check>
QString uploadRefusal(Check &&check)
{
    try {
        (void)check();
    } catch (const MCPClientError &error) {
        return error.message();
    }
    // The tests compare with this text through their own `accepted` constants, so they must change
    // together.
    return QStringLiteral("(accepted)");
}

// The literal must be a JSON object, as the result of asObject() is dereferenced without a test.
JSONValue::Object slotReply(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

} // namespace

TEST(WorkspaceUploadChecks, SizeTypeAndFileTable)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Without this directory the folder.jpg check at the end would only repeat the one for a
    // missing file, so a failure here stops the test.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.jpg")));
    const qint64 mib = 1024 * 1024;
    const QString accepted = QStringLiteral("(accepted)");
    // The contents decide, never the name: a JPEG, an MP4's first box, an MP3's tag, a PNG's signature, or zeros.
    const QByteArray jpeg = jpegBytes();
    // The length is given because the zero bytes would otherwise end the text early. The literal
    // is split after \x18 because a hex escape takes in the hex digits that follow it, and the f
    // of ftyp is one.
    const QByteArray mp4("\0\0\0\x18" "ftypisom\0\0\0\0isomiso2", 24);
    const QByteArray mp3("ID3\x04\0\0\0\0\0\0", 10);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8);
    struct Case {
        const char *name;
        // Each limit is tried at its last accepted byte and one beyond: for pictures 20 * 1048576
        // = 20971520 passes and 20971521 is refused.
        qint64 size;
        StoryboardMediaType kind;
        // The wording differs by kind: an empty picture is named together with the reason, while
        // an empty video gets the general unreadable message.
        QString expected;
        // Null marks a refusal; otherwise the returned file is examined too.
        const char *mimeType;
        // The oversized files carry a head of a fitting kind, so their size is the only ground for
        // refusing them.
        QByteArray head;
    } cases[] = {
        {"exact.jpg", 20 * mib, StoryboardMediaType::image, accepted, "image/jpeg", jpeg},
        {"over.png", 20 * mib + 1, StoryboardMediaType::image,
            QStringLiteral("The file is larger than ") + uploadSizeText(20 * mib) + QStringLiteral("."), nullptr, png},
        {"exact.mp4", 300 * mib, StoryboardMediaType::video, accepted, "video/mp4", mp4},
        {"over.mov", 300 * mib + 1, StoryboardMediaType::video,
            QStringLiteral("The file is larger than ") + uploadSizeText(300 * mib) + QStringLiteral("."), nullptr, mp4},
        {"exact.mp3", 100 * mib, StoryboardMediaType::audio, accepted, "audio/mpeg", mp3},
        {"over.wav", 100 * mib + 1, StoryboardMediaType::audio,
            QStringLiteral("The file is larger than ") + uploadSizeText(100 * mib) + QStringLiteral("."), nullptr, mp3},
        // A picture under a sound's name is a picture; words under a picture's name are none.
        {"named.mp3", qint64(jpeg.size()), StoryboardMediaType::image, accepted, "image/jpeg", jpeg},
        {"photo.png", 42, StoryboardMediaType::image, QStringLiteral("photo.png is not a picture"), nullptr,
            QByteArray(42, 'w')},
        {"voice.mp3", 10, StoryboardMediaType::image, QStringLiteral("voice.mp3 is not a picture"), nullptr, mp3},
        {"frame.png", 10, StoryboardMediaType::video, QStringLiteral("Choose a video file."), nullptr, {}},
        {"frame.mp4", 10, StoryboardMediaType::video, QStringLiteral("Choose a video file."), nullptr, mp3},
        {"clip.mp4", 10, StoryboardMediaType::audio, QStringLiteral("Choose an audio file."), nullptr, {}},
        {"unknown.zzqx", 10, StoryboardMediaType::image, QStringLiteral("unknown.zzqx is not a picture"), nullptr, {}},
        {"noextension", 10, StoryboardMediaType::audio, QStringLiteral("Choose an audio file."), nullptr, {}},
        {"empty.jpg", 0, StoryboardMediaType::image, QStringLiteral("empty.jpg could not be read: the file is empty"),
            nullptr, {}},
        {"empty.mp4", 0, StoryboardMediaType::video, QStringLiteral("The selected file is not readable."), nullptr, {}},
    };
    for (const Case &item : cases) {
        const QString path = sizedUploadFile(folder, QString::fromLatin1(item.name), item.size, item.head);
        EXPECT_EQ(uploadRefusal([&] { return checkWorkspaceUploadFile(path, item.kind); }), item.expected) << item.name;
        // A second call is needed because uploadRefusal drops the returned file. It is kept to
        // accepted cases, since a refusal would throw out of the test body here.
        if (item.mimeType) {
            const UploadFile file = checkWorkspaceUploadFile(path, item.kind);
            EXPECT_EQ(file.mimeType, QString::fromLatin1(item.mimeType)) << item.name;
            EXPECT_EQ(file.size, item.size);
            EXPECT_EQ(file.fileName, QString::fromLatin1(item.name));
        }
    }
    EXPECT_EQ(uploadRefusal([&] { return checkWorkspaceUploadFile(folder.filePath(QStringLiteral("folder.jpg")),
                                      StoryboardMediaType::image); }),
        QStringLiteral("The selected file is not readable."));
    EXPECT_EQ(uploadRefusal([&] { return checkWorkspaceUploadFile(folder.filePath(QStringLiteral("missing.jpg")),
                                      StoryboardMediaType::image); }),
        QStringLiteral("The selected file is not readable."));
}

TEST(WorkspaceUploadChecks, CreationFormFieldRules)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    StoryboardCreationUploadConfiguration rules;
    rules.maximumBytes = 1000;
    // The entry .PDF. must match both brief.pdf and BRIEF.PDF, so its outer dots and letter case
    // do not count. The message still shows the entry as configured.
    rules.allowedExtensions = {QStringLiteral(".PDF."), QStringLiteral("txt"), QStringLiteral("docx")};
    rules.allowedMIMETypes = {QStringLiteral("application/pdf"), QStringLiteral("text/plain")};
    const QString accepted = QStringLiteral("(accepted)");
    const QString unsupported = QStringLiteral("The selected reference has an unsupported media type.");
    const QString wrongExtension = QStringLiteral("Choose a .PDF., txt, docx file.");
    // The types allowed are read from the contents: a PDF's first line, or zeros (no type at all).
    const QByteArray pdf("%PDF-1.4\n", 9);
    struct Case {
        const char *name;
        qint64 size;
        // Extension and contents must both pass: fake.pdf has an allowed name but holds zeros.
        // Where two rules are broken the message shows the order: notes.txt with 1001 zeros is
        // refused for its size and photo.jpg for its extension, not for their type.
        QString expected;
        QByteArray head;
    } cases[] = {
        {"brief.pdf", 1000, accepted, pdf},
        {"BRIEF.PDF", 10, accepted, pdf},
        {"fake.pdf", 10, unsupported, {}},
        {"notes.txt", 1001, QStringLiteral("The reference is larger than ") + uploadSizeText(1000) + QStringLiteral("."), {}},
        {"notes.txt", 0, QStringLiteral("The selected reference is not a readable file."), {}},
        {"draft.docx", 10, unsupported, {}},
        {"photo.jpg", 10, wrongExtension, {}},
        {"noextension", 10, wrongExtension, {}},
    };
    for (const Case &item : cases) {
        const QString path = sizedUploadFile(folder, QString::fromLatin1(item.name), item.size, item.head);
        EXPECT_EQ(uploadRefusal([&] { return checkReferenceUploadFile(path, rules); }), item.expected) << item.name;
    }
    // This check and the next one rely on brief.pdf still being in the folder from the loop.
    EXPECT_EQ(checkReferenceUploadFile(folder.filePath(QStringLiteral("brief.pdf")), rules).mimeType,
        QStringLiteral("application/pdf"));
    // An empty extension list allows nothing rather than everything: the file just accepted is now
    // refused. Joining no entries leaves the two spaces in the message.
    rules.allowedExtensions.clear();
    EXPECT_EQ(uploadRefusal([&] { return checkReferenceUploadFile(folder.filePath(QStringLiteral("brief.pdf")), rules); }),
        QStringLiteral("Choose a  file."));
}

TEST(UploadSlot, OnlyHttpsOrLoopbackAddressesAreASlot)
{
    const QString insecure = QStringLiteral("Vemaris did not return a secure upload slot.");
    const char *replies[] = {
        R"({"media_url":"https://cdn.example.com/m"})",
        R"({"upload_url":"http://up.example.com/put","media_url":"https://cdn.example.com/m"})",
        R"({"upload_url":"https://up.example.com/put","media_url":"file:///etc/passwd"})",
        R"({"upload_url":"https://up.example.com/put","media_url":null})",
        R"({"upload_url":"not a url","media_url":"https://cdn.example.com/m"})",
        R"({"upload_url":{"u":1},"media_url":"https://cdn.example.com/m"})",
        // Plain http only to this computer's own loopback, as media links.
        R"({"upload_url":"http://10.0.0.7/put","media_url":"http://127.0.0.1:9/m"})",
        R"({"upload_url":"http://127.0.0.1:9/put","media_url":"http://localhost.example.com/m"})",
        R"({"upload_url":"ftp://127.0.0.1/put","media_url":"https://cdn.example.com/m"})",
    };
    for (const char *reply : replies)
        EXPECT_EQ(uploadRefusal([&] { return readUploadSlot(slotReply(reply), QStringLiteral("video/mp4")); }), insecure)
            << reply;
    const UploadSlot slot = readUploadSlot(
        slotReply(R"({"upload_url":"HTTPS://up.example.com/put?sig=1","media_url":"https://cdn.example.com/m"})"),
        QStringLiteral("video/mp4"));
    // QUrl lowers the scheme when it parses, so this compares the addresses and not their
    // spelling.
    EXPECT_EQ(slot.uploadURL, QUrl(QStringLiteral("HTTPS://up.example.com/put?sig=1")));
    EXPECT_EQ(slot.mediaURL, QUrl(QStringLiteral("https://cdn.example.com/m")));
    // With neither content_type nor upload_headers in the reply, the type passed by the caller
    // becomes the one header.
    EXPECT_EQ(slot.headers, (std::vector<std::pair<QByteArray, QByteArray>>{{"Content-Type", "video/mp4"}}));
    // A service running on this computer hands out slots on its plain http listener.
    const UploadSlot local = readUploadSlot(
        slotReply(R"({"upload_url":"http://127.0.0.1:8123/upload/1","media_url":"http://[::1]:8123/media/1"})"),
        QStringLiteral("audio/mpeg"));
    EXPECT_EQ(local.uploadURL, QUrl(QStringLiteral("http://127.0.0.1:8123/upload/1")));
    EXPECT_EQ(local.mediaURL, QUrl(QStringLiteral("http://[::1]:8123/media/1")));
}

TEST(UploadSlot, HeaderRules)
{
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
    struct Case {
        // A piece of JSON without outer braces. The loop sets it after a comma, so it must hold at
        // least one member.
        const char *extra;
        // The full list in order, so a header too many fails as well. A content-type among
        // upload_headers, in lower case here, stands in for the default instead of being added to
        // it.
        Headers expected;
    } cases[] = {
        {R"("content_type":"image/webp")", {{"Content-Type", "image/webp"}}},
        {R"("content_type":null)", {{"Content-Type", "video/mp4"}}},
        {R"("upload_headers":{"content-type":"application/octet-stream"})", {{"content-type", "application/octet-stream"}}},
        {R"("upload_headers":{"x-amz-meta-size":12345,"x-flag":true,"x-null":null,"x-obj":{},"x-list":[1]})",
            {{"Content-Type", "video/mp4"}, {"x-amz-meta-size", "12345"}, {"x-flag", "true"}}},
        {R"("upload_headers":{"Host":"evil.example.com","Content-Length":"1","Transfer-Encoding":"chunked",
            "Connection":"close","Keep-Alive":"1","Expect":"100-continue","Upgrade":"h2c","TE":"trailers",
            "Trailer":"x","Proxy-Authorization":"Basic x","Content-Encoding":"gzip","Cookie":"a=b",
            "x-split":"a\r\nInjected: 1","bad name":"1","x-keep":"kept"})",
            {{"Content-Type", "video/mp4"}, {"x-keep", "kept"}}},
        {R"("upload_headers":"x-not-an-object")", {{"Content-Type", "video/mp4"}}},
    };
    // Unusable headers are left out while the slot is still accepted: 12345 and true turn into
    // text, but null, objects and lists are dropped. In the long case only x-keep survives beside
    // the default; the value of x-split decodes to one with a line break, which would begin
    // another header on the wire.
    for (const Case &item : cases) {
        const QByteArray reply = QByteArray(R"({"upload_url":"https://up.example.com/p","media_url":"https://c.example.com/m",)")
            + item.extra + "}";
        EXPECT_EQ(readUploadSlot(*JSONValue::parse(reply).asObject(), QStringLiteral("video/mp4")).headers, item.expected)
            << item.extra;
    }
}
