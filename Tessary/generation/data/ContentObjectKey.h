#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QList>

#include <optional>

namespace tessary {

// Where the service keeps media files: hosts that serve objects by path, and the storage host whose paths begin
// with the bucket's prefix.
struct ContentStorage {
    QStringList contentHosts; // lower case; the first is the maker's own media host, the others serve the same keys
    QString storageHost;      // lower case; the regional store
    QString bucketPrefix;     // "/bucket", removed with the path that follows it
    QString siteHost;         // lower case; the web site, which serves sounds under "/audio/"
    QString regionalSiteHost; // lower case; the same site under the regional domain

    // The program's own, set when it is built.
    [[nodiscard]] static const ContentStorage &service();
};

// The object key of a media file on the content storage, or none for an address elsewhere. Content hosts give
// their path; the storage host gives its path below the bucket's prefix. A resized copy ("/resized/<size>/...")
// names the same object as its original.
[[nodiscard]] std::optional<QString> contentObjectKey(const QUrl &url, const ContentStorage &storage = ContentStorage::service());

// Whether media are taken from the regional storage host first: the interface language (lower-cased) begins
// with "ru". Callers ask at each call, so a language switch applies to the next load.
[[nodiscard]] bool prefersStorageHost(QStringView interfaceLanguage);

// The storage-host address of the object when preferred and the URL names one, else the URL unchanged. Query,
// fragment, port and user information are not carried over; a resized copy maps to the full-size object.
[[nodiscard]] QUrl regionalMediaURL(const QUrl &url, bool preferStorageHost,
                                    const ContentStorage &storage = ContentStorage::service());
// The content-host address of a storage-host URL's object; none for any other URL.
[[nodiscard]] std::optional<QUrl> contentHostURL(const QUrl &url, const ContentStorage &storage = ContentStorage::service());
// A sound on the site host (exactly that host, path under "/audio/"): the regional site's copy first when
// preferred, then the URL itself. None for any other URL.
[[nodiscard]] std::optional<QList<QUrl>> audioURLCandidates(const QUrl &url, bool preferStorageHost,
                                                            const ContentStorage &storage = ContentStorage::service());
// The addresses to try for one media object, in order, without repeats; never empty, always holding `url`.
[[nodiscard]] QList<QUrl> mediaURLCandidates(const QUrl &url, bool preferStorageHost,
                                             const ContentStorage &storage = ContentStorage::service());

} // namespace tessary
