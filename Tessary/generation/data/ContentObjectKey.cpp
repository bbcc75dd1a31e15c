#include "Tessary/generation/data/ContentObjectKey.h"

#include <QStringList>

namespace tessary {

const ContentStorage &ContentStorage::service()
{
    static const ContentStorage storage{
        QString::fromUtf8(TESSARY_CONTENT_HOSTS).toLower().split(u',', Qt::SkipEmptyParts),
        QString::fromUtf8(TESSARY_CONTENT_STORAGE_HOST).toLower(),
        QString::fromUtf8(TESSARY_CONTENT_BUCKET_PREFIX),
    };
    return storage;
}

std::optional<QString> contentObjectKey(const QUrl &url, const ContentStorage &storage)
{
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    QString candidate;
    if (storage.contentHosts.contains(host)) {
        candidate = url.path();
    } else if (!storage.storageHost.isEmpty() && host == storage.storageHost) {
        const QString &prefix = storage.bucketPrefix;
        if (!url.path().startsWith(prefix))
            return std::nullopt;
        candidate = url.path().mid(prefix.size());
    } else {
        return std::nullopt;
    }
    static const QString resized = QStringLiteral("/resized/");
    if (candidate.startsWith(resized)) {
        const qsizetype slash = candidate.indexOf(u'/', resized.size());
        if (slash < 0)
            return std::nullopt;
        candidate = candidate.mid(slash);
    }
    qsizetype start = 0;
    while (start < candidate.size() && candidate[start] == u'/')
        ++start;
    candidate = candidate.mid(start);
    if (candidate.isEmpty())
        return std::nullopt;
    return candidate;
}

} // namespace tessary
