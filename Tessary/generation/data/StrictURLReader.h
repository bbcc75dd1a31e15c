#pragma once

#include "Tessary/generation/data/AssetLink.h"

#include <QString>
#include <QUrl>
#include <QVarLengthArray>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

namespace json {
class TextBlocks;
}

// Reads many links as QUrl(text, QUrl::StrictMode) does, with the same URL and the same validity for every text,
// in less time when links share their start: the links of a provider's page mostly point at one or two media
// servers. A link of the plain form "scheme://host[:port]/path[?query]", whose path and query hold only letters,
// digits, "-", ".", "_", "~", "/" (and "=", "&" in the query), is made from the strict URL of its start, read once
// per reader, and its path and query set on it; every other text is read whole. A reader keeps the starts of a few
// servers: one per page, not shared between threads.
class StrictURLReader {
public:
    StrictURLReader();
    ~StrictURLReader();
    StrictURLReader(const StrictURLReader &) = delete;
    StrictURLReader &operator=(const StrictURLReader &) = delete;

    [[nodiscard]] QUrl url(const QString &text);
    // The link of url(text), none unless that is valid. A plain link's written text is made without writing its URL:
    // the text itself when its start is written as given (no copy), else the start's written form and the rest.
    [[nodiscard]] std::optional<AssetLink> link(const QString &text);
    // The text a plain link given as its UTF-8 bytes is written as (json::urlText of url(QString::fromUtf8(utf8))),
    // made without reading its URL: its start's URL is read once per server and only the start may be written
    // otherwise than it was given, so the text is the start's written form and the rest of the bytes, many texts
    // to a shared allocation. None for any other text or a start that is not valid (the caller reads it whole);
    // every text it gives names a valid URL. The texts share allocations whose counts this reader changes without
    // atomics: they leave the thread only once the reader is gone.
    [[nodiscard]] std::optional<QString> plainLinkText(std::string_view utf8);
    // The URL of plainLinkText(utf8), as QUrl's strict mode reads it.
    [[nodiscard]] std::optional<QUrl> plainURL(std::string_view utf8);

private:
    struct Origin {
        QString text;
        QUrl url;
        QString written; // json::urlText(url)
        std::string bytes; // the start as given, ASCII as every plain start is
    };
    // Starts seen beyond these are read whole with the rest of their link.
    static constexpr qsizetype kMaxOrigins = 8;

    // The place of the entry of a start seen already that `utf8` begins with, followed by "/"; -1 for none.
    [[nodiscard]] qsizetype knownOrigin(std::string_view utf8) const;
    // The place of the start's entry, if its URL is valid.
    template<typename Text>
    [[nodiscard]] qsizetype origin(Text text);

    QVarLengthArray<Origin, 4> m_origins;
    std::unique_ptr<json::TextBlocks> m_texts;
};

} // namespace tessary
