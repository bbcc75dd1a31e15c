#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessary {

// Where the service keeps media files: hosts that serve objects by path, and the storage host whose paths begin
// with the bucket's prefix.
struct ContentStorage {
    QStringList contentHosts; // lower case
    QString storageHost;      // lower case
    QString bucketPrefix;     // "/bucket", removed with the path that follows it

    // The program's own, set when it is built.
    [[nodiscard]] static const ContentStorage &service();
};

// The object key of a media file on the content storage, or none for an address elsewhere. Content hosts give
// their path; the storage host gives its path below the bucket's prefix. A resized copy ("/resized/<size>/...")
// names the same object as its original.
[[nodiscard]] std::optional<QString> contentObjectKey(const QUrl &url, const ContentStorage &storage = ContentStorage::service());

} // namespace tessary
