#pragma once

#include <QString>

#include <optional>

class QUrl;

namespace tessary {

// Whether a reader of media may take a local file (`file:`) as well: only where a local file is its job (a clip the
// person chose, a piece already saved on this computer). Media links that come from a service never are files.
enum class LocalMediaFiles { refused, accepted };

// The one rule of every reader and downloader of media, the same in every build: https from any host; plain http only
// from this computer's loopback addresses (127.0.0.1, ::1, localhost: a service running here); `file:` only where
// `files` accepts it. Anything else (another scheme, plain http to another or a private address, no host) is refused.
[[nodiscard]] bool isFetchableMediaLink(const QUrl &link, LocalMediaFiles files = LocalMediaFiles::refused);

// The refusal of a link the rule refuses, naming the link's host (or its scheme when it has none); none when the link
// may be fetched.
[[nodiscard]] std::optional<QString> mediaLinkRefusal(const QUrl &link,
    LocalMediaFiles files = LocalMediaFiles::refused);

} // namespace tessary
