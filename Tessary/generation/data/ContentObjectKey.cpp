/*
 * Maps the several addresses one stored media file can have onto a single object key and builds
 * other addresses from that key. contentObjectKey does the recognising; regionalMediaURL and
 * contentHostURL turn its key into an address on the storage host or the first content host.
 * mediaURLCandidates joins these into an ordered list to try, after giving audioURLCandidates the
 * first say for sounds of the web site.
 */
#include "Tessary/generation/data/ContentObjectKey.h"

#include "Tessary/mcp/MCPWireConstants.h"

#include <QStringList>

namespace tessary {

// Built once, at the first call, and shared from then on. The content and storage hosts are
// lower-cased here because they are compared with lower-cased URL hosts.
const ContentStorage &ContentStorage::service()
{
    static const ContentStorage storage{
        QString::fromUtf8(TESSARY_CONTENT_HOSTS).toLower().split(u',', Qt::SkipEmptyParts),
        QString::fromUtf8(TESSARY_CONTENT_STORAGE_HOST).toLower(),
        // The storage host serves the maker's bucket by path; its name is part of every stored address.
        QStringLiteral("/vemaris"),
        QString::fromUtf8(mcp::kInternationalSiteDomain),
        QString::fromUtf8(mcp::kRegionalSiteDomain),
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
        // The bucket's name is a whole segment: "/vemaris-old/a.png" is another bucket.
        const QString &prefix = storage.bucketPrefix;
        // "/vemaris/a/b.png" leaves "/a/b.png". A bare "/vemaris" has no character after the
        // prefix and gives none.
        const QString path = url.path();
        if (!path.startsWith(prefix) || path.mid(prefix.size(), 1) != u"/")
            return std::nullopt;
        candidate = path.mid(prefix.size());
    } else {
        return std::nullopt;
    }
    static const QString resized = QStringLiteral("/resized/");
    // The search starts after "/resized/", so it finds the slash that ends the size:
    // "/resized/640/a/b.png" becomes "/a/b.png". Without that second slash, as in
    // "/resized/a.png", there is no object to name.
    if (candidate.startsWith(resized)) {
        const qsizetype slash = candidate.indexOf(u'/', resized.size());
        if (slash < 0)
            return std::nullopt;
        candidate = candidate.mid(slash);
    }
    // Keys carry no leading slash, since the address builders add their own. A path of "/" alone
    // ends up empty and names nothing.
    qsizetype start = 0;
    while (start < candidate.size() && candidate[start] == u'/')
        ++start;
    candidate = candidate.mid(start);
    if (candidate.isEmpty())
        return std::nullopt;
    return candidate;
}

bool prefersStorageHost(QStringView interfaceLanguage)
{
    return interfaceLanguage.toString().toLower().startsWith(u"ru");
}

namespace {

// An https address of `host` with `path`; none when that is not a valid URL.
std::optional<QUrl> httpsAddress(const QString &host, const QString &path)
{
    if (host.isEmpty())
        return std::nullopt;
    // Starting from an empty URL is what drops the source's query, port and user information.
    // Paths are read and set in decoded form, so a space written as %20 is encoded again here.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QUrl regionalMediaURL(const QUrl &url, bool preferStorageHost, const ContentStorage &storage)
{
    if (!preferStorageHost)
        return url;
    const auto key = contentObjectKey(url, storage);
    if (!key)
        return url;
    // When no storage host is set, httpsAddress gives none and the caller keeps the URL it passed
    // in.
    return httpsAddress(storage.storageHost, storage.bucketPrefix + u'/' + *key).value_or(url);
}

std::optional<QUrl> contentHostURL(const QUrl &url, const ContentStorage &storage)
{
    // A URL already on a content host gives none here, even though it has an object key.
    if (storage.storageHost.isEmpty() || url.host().toLower() != storage.storageHost || storage.contentHosts.isEmpty())
        return std::nullopt;
    const auto key = contentObjectKey(url, storage);
    if (!key)
        return std::nullopt;
    return httpsAddress(storage.contentHosts.first(), u'/' + *key);
}

std::optional<QList<QUrl>> audioURLCandidates(const QUrl &url, bool preferStorageHost, const ContentStorage &storage)
{
    if (storage.siteHost.isEmpty() || url.host().toLower() != storage.siteHost || !url.path().startsWith(u"/audio/"))
        return std::nullopt;
    if (preferStorageHost && !storage.regionalSiteHost.isEmpty()) {
        // Copying the URL and changing only its host keeps the path and query, unlike the
        // addresses made by httpsAddress.
        QUrl regional = url;
        regional.setHost(storage.regionalSiteHost);
        if (regional.isValid())
            return QList<QUrl>{regional, url};
    }
    return QList<QUrl>{url};
}

QList<QUrl> mediaURLCandidates(const QUrl &url, bool preferStorageHost, const ContentStorage &storage)
{
    if (auto audio = audioURLCandidates(url, preferStorageHost, storage))
        return *audio;
    // The content host is derived from the first candidate, not from url. With the storage host
    // preferred, a URL on the second content host gives three addresses: the storage host, the
    // first content host, then the URL itself. A URL on the first content host gives two, because
    // its content address equals the original.
    QList<QUrl> candidates{regionalMediaURL(url, preferStorageHost, storage)};
    if (const auto content = contentHostURL(candidates.first(), storage); content && !candidates.contains(*content))
        candidates.append(*content);
    if (!candidates.contains(url))
        candidates.append(url);
    return candidates;
}

} // namespace tessary
