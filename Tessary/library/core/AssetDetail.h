#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

// The rules of one piece's detail sheet: which address its download fetches and which one its third button acts on,
// the name a save proposes, its kind word, the facts it lists, and whether an address may be revealed or opened.
// No widgets.
namespace tessary::AssetDetail {

// The address the download fetches: the download address, else the local file, else the source; none without any.
[[nodiscard]] std::optional<QUrl> mediaURL(const GeneratedAsset &asset);
// The address the third button acts on: the source, else the local file (the download address plays no part).
[[nodiscard]] std::optional<QUrl> revealURL(const GeneratedAsset &asset);
// The address the preview shows from: the local file, else the source.
[[nodiscard]] std::optional<QUrl> previewURL(const GeneratedAsset &asset);
// The picture shown while the full one loads: the thumbnail, else the local file, else the source.
[[nodiscard]] std::optional<QUrl> loadingPictureURL(const GeneratedAsset &asset);
// "Image", "Video", "Audio" or "Media".
[[nodiscard]] QString kindWord(MediaKind kind);
// The title with every "/" and ":" made "-", a dot, and the media address's extension as written (else "png",
// "mp4", "mp3" or "bin" by kind).
[[nodiscard]] QString suggestedName(const GeneratedAsset &asset);

// The facts' rows (label, value) in order: Created (for a piece with a time), Type, Provider, then Model, Aspect
// ratio, Duration and Status when they are there and not empty. Dates and numbers as `language` writes them.
[[nodiscard]] std::vector<std::pair<QString, QString>> facts(const GeneratedAsset &asset, const QString &language);

// What the third button may do with an address: show a local file in the file manager only when it lies inside one of
// `allowedFolders` (the program's own folders and the downloads folder), open an http or https address in the
// browser; anything else (another scheme, a file elsewhere) does nothing.
enum class RevealAction { showInFolder, openInBrowser, nothing };
[[nodiscard]] RevealAction revealAction(const QUrl &url, const QStringList &allowedFolders);

} // namespace tessary::AssetDetail
