#pragma once

#include <QString>
#include <QUrl>
#include <QVarLengthArray>

namespace tessary {

// Reads many links as QUrl(text, QUrl::StrictMode) does, with the same URL and the same validity for every text,
// in less time when links share their start: the links of a provider's page mostly point at one or two media
// servers. A link of the plain form "scheme://host[:port]/path[?query]", whose path and query hold only letters,
// digits, "-", ".", "_", "~", "/" (and "=", "&" in the query), is made from the strict URL of its start, read once
// per reader, and its path and query set on it; every other text is read whole. A reader keeps the starts of a few
// servers: one per page, not shared between threads.
class StrictURLReader {
public:
    [[nodiscard]] QUrl url(const QString &text);

private:
    struct Origin {
        QString text;
        QUrl url;
    };
    // Starts seen beyond these are read whole with the rest of their link.
    static constexpr qsizetype kMaxOrigins = 8;

    [[nodiscard]] const QUrl *origin(QStringView text);

    QVarLengthArray<Origin, 4> m_origins;
};

} // namespace tessary
