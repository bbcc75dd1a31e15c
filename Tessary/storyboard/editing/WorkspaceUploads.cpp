#include "Tessary/storyboard/editing/WorkspaceUploads.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/platform/async/NetworkAwait.h"
#include "Tessary/platform/pictures/HeifPicture.h"
#include "Tessary/platform/pictures/PictureReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw MCPClientError::transport(0, message);
}

// The type a file's contents read as, or none when the system only knows the default type. Never its name.
std::optional<QMimeType> typeOfContents(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type;
}

bool belongsTo(const QMimeType &type, const QString &family)
{
    const QString prefix = family + QLatin1Char('/');
    if (type.name().startsWith(prefix))
        return true;
    const QStringList parents = type.allAncestors();
    return std::any_of(parents.begin(), parents.end(), [&](const QString &parent) { return parent.startsWith(prefix); });
}

// Size of a regular file, or none for anything else or an empty file.
std::optional<qint64> regularFileSize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    const qint64 size = info.size();
    return size > 0 ? std::optional<qint64>(size) : std::nullopt;
}

// https on any host, or plain http to this computer's loopback (a service running here): the rule of media links.
bool isSecureURL(const std::optional<QString> &text, QUrl &url)
{
    if (!text)
        return false;
    url = QUrl(*text, QUrl::StrictMode);
    return isFetchableMediaLink(url);
}

// Names our PUT never takes from a server: the stack frames the body, and no cookie or proxy header is sent.
bool isReservedHeader(const QByteArray &name)
{
    static const char *const reserved[] = {"host", "content-length", "transfer-encoding", "connection", "keep-alive",
        "expect", "upgrade", "te", "trailer", "content-encoding", "cookie"};
    const QByteArray lower = name.toLower();
    if (lower.startsWith("proxy-"))
        return true;
    return std::any_of(std::begin(reserved), std::end(reserved), [&](const char *each) { return lower == each; });
}

bool isHeaderName(const QByteArray &name)
{
    static const QByteArray separators("()<>@,;:\\\"/[]?={} \t");
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return uchar(c) > 32 && uchar(c) < 127 && !separators.contains(c);
    });
}

bool hasControlCharacters(const QString &value)
{
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

bool isSameFetchableOrigin(const QUrl &from, const QUrl &to)
{
    if (!to.isValid() || !isFetchableMediaLink(to) || from.scheme().compare(to.scheme(), Qt::CaseInsensitive) != 0)
        return false;
    const int defaultPort = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && from.port(defaultPort) == to.port(defaultPort);
}

// Redirects of one upload that our code follows before it takes the 3xx as the answer.
constexpr int kUploadRedirectLimit = 5;
// No progress for this long ends the PUT.
constexpr int kUploadTransferTimeoutMs = 60'000;

} // namespace

qint64 workspaceUploadLimit(StoryboardMediaType kind)
{
    switch (kind) {
    case StoryboardMediaType::image: return 20LL * 1024 * 1024;
    case StoryboardMediaType::video: return 300LL * 1024 * 1024;
    case StoryboardMediaType::audio: return 100LL * 1024 * 1024;
    }
    return 0;
}

QString uploadSizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

UploadFile checkWorkspaceUploadFile(const QString &path, StoryboardMediaType kind)
{
    // An empty picture says so in the picture reader's words.
    if (const QFileInfo info(path); kind == StoryboardMediaType::image && info.isFile() && info.size() == 0) {
        if (const std::optional<QString> refusal = chosenPictureFileRefusal(path))
            refuse(*refusal);
    }
    const auto size = regularFileSize(path);
    if (!size)
        refuse(QStringLiteral("The selected file is not readable."));
    const qint64 limit = workspaceUploadLimit(kind);
    if (*size > limit)
        refuse(QStringLiteral("The file is larger than ") + uploadSizeText(limit) + QLatin1Char('.'));
    struct Family {
        const char *family;
        const char *wrongType;
    };
    static const Family families[] = {{"image", "Choose an image file."}, {"video", "Choose a video file."},
        {"audio", "Choose an audio file."}};
    const Family &family = families[int(kind)];
    const QString fileName = QFileInfo(path).fileName();
    // Pictures by the picture reader's header check (its sentence says why one is refused); the others by their
    // contents, which the media probe judged when they were chosen.
    if (kind == StoryboardMediaType::image) {
        if (const std::optional<QString> refusal = chosenPictureFileRefusal(path))
            refuse(*refusal);
    }
    std::optional<QMimeType> type = typeOfContents(path);
    QString mimeType = type ? type->name() : QString();
    if (kind == StoryboardMediaType::image && !mimeType.startsWith(QLatin1String("image/"))) {
        // A picture the reader takes whose type the system does not name by its contents (HEIC on some systems):
        // the type of the reader that takes it, never one it is not.
        mimeType = pictureFileContentType(path);
        if (mimeType.isEmpty())
            refuse(QString::fromLatin1(family.wrongType));
    } else if (kind == StoryboardMediaType::audio && type && belongsTo(*type, QStringLiteral("video"))) {
        // A sound in a film's box (an .m4a reads as MP4 by its box alone).
        mimeType = QStringLiteral("audio/mp4");
    } else if (!type || !belongsTo(*type, QString::fromLatin1(family.family))) {
        refuse(QString::fromLatin1(family.wrongType));
    }
    return UploadFile{path, fileName, mimeType, *size};
}

UploadFile checkReferenceUploadFile(const QString &path, const StoryboardCreationUploadConfiguration &rules)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString extension = QFileInfo(fileName).suffix().toLower();
    QStringList allowed;
    for (const QString &entry : rules.allowedExtensions) {
        QString bare = entry.toLower();
        while (bare.startsWith(QLatin1Char('.')))
            bare.remove(0, 1);
        while (bare.endsWith(QLatin1Char('.')))
            bare.chop(1);
        allowed.append(bare);
    }
    if (extension.isEmpty() || !allowed.contains(extension))
        refuse(QStringLiteral("Choose a ") + rules.allowedExtensions.join(QStringLiteral(", ")) + QStringLiteral(" file."));
    const auto size = regularFileSize(path);
    if (!size)
        refuse(QStringLiteral("The selected reference is not a readable file."));
    if (*size > rules.maximumBytes)
        refuse(QStringLiteral("The reference is larger than ") + uploadSizeText(rules.maximumBytes) + QLatin1Char('.'));
    const auto type = typeOfContents(path);
    const QString mimeType = type ? type->name() : QStringLiteral("application/octet-stream");
    if (!rules.allowedMIMETypes.contains(mimeType))
        refuse(QStringLiteral("The selected reference has an unsupported media type."));
    return UploadFile{path, fileName, mimeType, *size};
}

QCoro::Task<> putToUploadSlot(QNetworkAccessManager &network, UploadSlot slot, QString path, QString failureText,
    std::optional<qint64> checkedSize)
{
    // The network access and its replies may go while the body is on its way (their owner torn down).
    const QPointer<QNetworkAccessManager> access(&network);
    QUrl target = slot.uploadURL;
    for (int redirects = 0;; ++redirects) {
        if (!access)
            throw CancellationError();
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            refuse(QStringLiteral("The selected file is not readable."));
        // The file changed since it was checked (and the slot asked for): its length would not be the one announced.
        if (checkedSize && file->size() != *checkedSize)
            refuse(QStringLiteral("The selected file changed. Choose it again."));
        QNetworkRequest request(target);
        request.setTransferTimeout(kUploadTransferTimeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Nothing of the person's sessions travels with the file: no cookies either way, no stored credentials.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        for (const auto &[name, value] : slot.headers)
            request.setRawHeader(name, value);
        // The file is read in pieces as the body goes out (its size gives the length), never whole.
        const QPointer<QNetworkReply> reply = access->put(request, file.get());
        file.release()->setParent(reply);
        const auto cleanUp = qScopeGuard([reply] {
            if (reply)
                reply->deleteLater();
        });
        auto transfer = awaitReply(reply);
        co_await transfer;
        if (!reply)
            throw CancellationError();
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusValue.isValid() ? statusValue.toInt() : 0;
        if (status >= 200 && status <= 299)
            co_return;
        if (status >= 300 && status <= 399 && redirects < kUploadRedirectLimit) {
            const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            const QUrl next = target.resolved(location);
            if (!location.isEmpty() && isSameFetchableOrigin(target, next)) {
                target = next;
                continue;
            }
        }
        throw MCPClientError::transport(status, failureText);
    }
}

QByteArray readInlinePictureFile(const QString &path)
{
    const QString unreadable = QStringLiteral("The selected file is not readable.");
    // Opened without waiting: opening a pipe for reading would otherwise block until something writes to it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        refuse(unreadable);
    const auto closing = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        refuse(unreadable);
    if (status.st_size > kInlinePictureReadLimit)
        refuse(QStringLiteral("The picture is larger than 20 MB."));
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[64 * 1024];
    while (bytes.size() <= kInlinePictureReadLimit) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            refuse(unreadable);
        if (count == 0)
            break;
        bytes.append(buffer, qsizetype(count));
    }
    if (bytes.size() > kInlinePictureReadLimit)
        refuse(QStringLiteral("The picture is larger than 20 MB."));
    return bytes;
}

InlinePicture inlinePicture(const QString &fileName, const QByteArray &bytes)
{
    // The bytes say what they are, whatever the name: no picture, or one too large to decode, goes nowhere.
    QBuffer header;
    header.setData(bytes);
    header.open(QIODevice::ReadOnly);
    if (const std::optional<QString> refusal = chosenPictureRefusal(header, fileName))
        refuse(*refusal);
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    static const QStringList asTheyAre{
        QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp")};
    InlinePicture picture;
    if (asTheyAre.contains(type.name())) {
        picture = InlinePicture{fileName, type.name(), bytes};
    } else {
        QBuffer source;
        source.setData(bytes);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        QImage image = reader.read();
        // Qt reads no HEIC or HEIF picture: libheif does, where this build has it.
        if (image.isNull()) {
            if (auto decoded = decodeHeifPicture(bytes))
                image = std::move(*decoded);
            else if (const auto missing = missingHeifDecoder(); missing && type.name().startsWith(QLatin1String("image/hei")))
                refuse(*missing);
        }
        QByteArray jpeg;
        QBuffer target(&jpeg);
        target.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&target, "JPEG", 90) || jpeg.isEmpty())
            refuse(QStringLiteral("Choose an image file."));
        picture = InlinePicture{QFileInfo(fileName).completeBaseName() + QStringLiteral(".jpg"),
            QStringLiteral("image/jpeg"), jpeg};
    }
    if (picture.bytes.size() > kInlinePictureLimit)
        refuse(QStringLiteral("The picture is larger than 20 MB."));
    return picture;
}

UploadSlot readUploadSlot(const JSONValue::Object &reply, const QString &mimeType)
{
    const auto text = [&](const char *key) -> std::optional<QString> {
        const auto found = reply.find(QString::fromLatin1(key));
        return found == reply.end() ? std::nullopt : found->second.plainText();
    };
    UploadSlot slot;
    if (!isSecureURL(text("upload_url"), slot.uploadURL) || !isSecureURL(text("media_url"), slot.mediaURL))
        refuse(QStringLiteral("Vemaris did not return a secure upload slot."));

    const auto setHeader = [&slot](const QByteArray &name, const QString &value) {
        if (!isHeaderName(name) || isReservedHeader(name) || hasControlCharacters(value))
            return;
        auto &headers = slot.headers;
        headers.erase(std::remove_if(headers.begin(), headers.end(),
                          [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; }),
            headers.end());
        headers.emplace_back(name, value.toUtf8());
    };
    setHeader(QByteArrayLiteral("Content-Type"), text("content_type").value_or(mimeType));
    // JSONValue::Object is sorted by name, so "the object's order" is name order here.
    if (const auto found = reply.find(QStringLiteral("upload_headers")); found != reply.end()) {
        if (const JSONValue::Object *headers = found->second.asObject()) {
            for (const auto &[name, value] : *headers) {
                if (const auto valueText = value.plainText())
                    setHeader(name.toUtf8(), *valueText);
            }
        }
    }
    return slot;
}

} // namespace tessary
