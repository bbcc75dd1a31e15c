#pragma once

#include "Tessary/generation/data/ContentObjectKey.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace tessary {

// The folder of one cache: `<cache>/<bundle id>/<name>/`. Nothing is created here: each owner makes its folder
// (owner-only, 0700) right before it writes there, and its files are 0600. Caches are never trimmed by the program.
// The first call of a run narrows the cache root and everything below it to the owner (see repairCacheModes).
[[nodiscard]] QUrl cachesFolderURL(const QString &name);

// Narrows the cache root and everything below it to its owner, once per run, on a worker thread: what earlier
// builds left readable by others (0755 folders, 0644 files) becomes 0700 and 0600. It stops when the program quits.
void repairCacheModesOnce(const QString &root);

// The file-name rule of every cache: the lower-case hexadecimal SHA-256 of the key's UTF-8 bytes.
[[nodiscard]] QString sha256Hex(QStringView key);

// The cache folders' names.
namespace cachefolders {
inline constexpr char16_t kImages[] = u"images";
inline constexpr char16_t kStrips[] = u"strips";
inline constexpr char16_t kClips[] = u"clips";
inline constexpr char16_t kShapes[] = u"shapes";
inline constexpr char16_t kMediaFiles[] = u"media-files";
inline constexpr char16_t kCuts[] = u"cuts"; // kept cuts of clips, made for playback
} // namespace cachefolders

// Where one cache keeps its files and which media rules its loads follow.
struct MediaCacheSettings {
    QString folder;                             // the cache's folder (a local path)
    ContentStorage storage;                     // the media hosts
    std::function<QString()> interfaceLanguage; // asked at each call, for the storage-host preference

    // The program's own: the named folder under the cache root, the built-in hosts, the interface language.
    [[nodiscard]] static MediaCacheSettings program(QStringView folderName);
    [[nodiscard]] bool prefersStorageHost() const;
};

} // namespace tessary
