#include "Tessary/media/ClipCache.h"

#include "Tessary/media/MediaCache.h"
#include "Tessary/media/MediaFetch.h"
#include "Tessary/platform/ApplicationObjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>

namespace tessary {

namespace {

// Extensions come from server-supplied URLs: only a short run of letters and digits may become part of a path.
QString clipExtension(const QUrl &clip)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString name = clip.path().section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        const QString extension = name.mid(dot + 1);
        if (plain.match(extension).hasMatch())
            return extension;
    }
    return QStringLiteral("mp4");
}

// A copy is moved into place whole, but without waiting for the disk: after a power cut it can be there and
// empty. Such a file is not a copy of the clip, and serving it would break the clip for good.
bool isExistingFile(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.size() > 0;
}

} // namespace

ClipCache::Settings ClipCache::programSettings()
{
    return Settings::program(cachefolders::kClips);
}

ClipCache::ClipCache(Settings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_network(new QNetworkAccessManager(this))
{
}

ClipCache::~ClipCache() = default;

ClipCache &ClipCache::shared()
{
    static QPointer<ClipCache> instance;
    if (!instance) {
        Q_ASSERT(QCoreApplication::instance());
        instance = new ClipCache(programSettings(), QCoreApplication::instance());
        keepForApplication(instance);
    }
    return *instance;
}

QString ClipCache::filePath(const QUrl &clip, const QString &folder)
{
    return QDir(folder).filePath(sha256Hex(clip.toString(QUrl::FullyEncoded)) + u'.' + clipExtension(clip));
}

QUrl ClipCache::localClipURL(const QUrl &clip)
{
    return localClipURL(clip, programSettings());
}

QUrl ClipCache::localClipURL(const QUrl &clip, const Settings &settings)
{
    if (clip.isLocalFile())
        return clip;
    const QString path = filePath(clip, settings.folder);
    if (isExistingFile(path))
        return QUrl::fromLocalFile(path);
    return regionalMediaURL(clip, settings.prefersStorageHost(), settings.storage);
}

QCoro::Task<std::optional<QUrl>> ClipCache::localFile(QUrl clip)
{
    if (clip.isLocalFile())
        co_return clip;
    const QString destination = filePath(clip, m_settings.folder);
    if (isExistingFile(destination))
        co_return QUrl::fromLocalFile(destination);

    // The check above and the join run without a suspension, so concurrent callers of one clip always share the
    // first one's download.
    auto joined = m_inFlight.join(clip, this, [this, clip, destination] { return download(clip, destination); });
    std::optional<QUrl> result = co_await joined;
    co_return result;
}

QCoro::Task<std::optional<QUrl>> ClipCache::download(QUrl clip, QString destination)
{
    const QList<QUrl> candidates
        = mediaURLCandidates(clip, m_settings.prefersStorageHost(), m_settings.storage);
    try {
        auto fetch = fetchFirstCandidate(m_network, candidates, destination, kMaxMediaBodyBytes);
        const MediaFetchResult result = co_await fetch;
        if (result.isSaved())
            co_return QUrl::fromLocalFile(destination);
    } catch (...) {
        // The cache went away with its network object mid-transfer: the clip is simply not had.
    }
    co_return std::nullopt;
}

} // namespace tessary
