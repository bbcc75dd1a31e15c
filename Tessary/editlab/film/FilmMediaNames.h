#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace tessary::editlab::filmbridge {

// The fingerprint of a remote address in the names of a film folder's downloads: over the UTF-8 bytes of the
// address's encoded text, each byte XORed in and then multiplied by 1099511628211 (64-bit wrap), from the start
// value 1469598103934665603, the result reduced modulo 16777215 (so at most six hexadecimal digits). Film folders
// already on disk carry names made by this rule; another rule would download every film again.
[[nodiscard]] quint64 fingerprint(QByteArrayView encodedAddress);
[[nodiscard]] quint64 fingerprint(const QUrl &address);

// Whether a text can be one name inside the Studio folder: not empty, not "." or "..", without "/" or NUL, and at
// most 255 bytes in UTF-8 (the longest file name the file systems take).
[[nodiscard]] bool isUsableName(QStringView name);

// The extension of the address's path (what follows the last "." of its last component, when that "." neither
// begins nor ends the component), "mp4" when there is none.
[[nodiscard]] QString mediaExtension(const QUrl &address);

// What a film folder holds of a scene: its clip ("scene-") or its narration recording ("voice-").
enum class SceneMedia { clip, narration };

// The name stem of a scene's download: "scene-" or "voice-", the scene's number (position + 1), "-" and the first
// eight characters of its uid (the whole uid when shorter). None when that part of the uid contains "/" or NUL.
[[nodiscard]] std::optional<QString> mediaStem(SceneMedia media, qint64 position, const QString &uid);

// The file a download of `address` gets in a film folder: the stem, "-", the fingerprint in lower-case hexadecimal
// without leading zeros, "." and the extension. The same scene at the same position with an unchanged address
// always has the same name; that name alone decides whether the file is fetched again.
[[nodiscard]] QString mediaFileName(const QString &stem, const QUrl &address);

} // namespace tessary::editlab::filmbridge
