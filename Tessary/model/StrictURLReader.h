#pragma once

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
    // The URL of a plain link given as its UTF-8 bytes, the same as url(QString::fromUtf8(utf8)) gives, without
    // decoding the whole text first: its path and query are made straight from their bytes, many to a shared
    // allocation. None for any other text (the caller reads it whole). The URLs it gives share allocations whose
    // counts this reader changes without atomics: they leave the thread only once the reader is gone.
    [[nodiscard]] std::optional<QUrl> plainURL(std::string_view utf8);

private:
    struct Origin {
        QString text;
        QUrl url;
    };
    // Starts seen beyond these are read whole with the rest of their link.
    static constexpr qsizetype kMaxOrigins = 8;

    // The place of the start's entry, if its URL is valid.
    template<typename Text>
    [[nodiscard]] qsizetype origin(Text text);

    QVarLengthArray<Origin, 4> m_origins;
    // The start last met with a query, and that query set on it.
    struct Queried {
        qsizetype start = -1;
        std::string query;
        QUrl url;
    } m_queried;
    std::unique_ptr<json::TextBlocks> m_texts;
};

} // namespace tessary
