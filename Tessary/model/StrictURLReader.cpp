#include "Tessary/model/StrictURLReader.h"

#include <array>
#include <optional>

namespace tessary {

namespace {

constexpr bool isASCIILetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool isASCIIDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The characters each plain part may hold: a scheme letters, digits, "+", "-", "."; a host name letters, digits,
// "-", "."; a path the unreserved characters of a URL (which QUrl keeps as they are in every component) and "/"; a
// query those and "=", "&". A table: links are long, and tests per character mispredict.
enum : unsigned char { kInScheme = 1, kInHost = 2, kInPath = 4, kInQuery = 8 };
constexpr std::array<unsigned char, 128> kPlainCharacters = [] {
    std::array<unsigned char, 128> table{};
    for (char16_t c = 0; c < 128; ++c) {
        if (isASCIILetter(c) || isASCIIDigit(c) || c == u'-' || c == u'.')
            table[c] = kInScheme | kInHost | kInPath | kInQuery;
    }
    table[u'+'] = kInScheme;
    for (const char16_t c : {u'_', u'~', u'/'})
        table[c] = kInPath | kInQuery;
    table[u'='] = kInQuery;
    table[u'&'] = kInQuery;
    return table;
}();

bool isPlain(QChar c, unsigned char part)
{
    return c.unicode() < 128 && (kPlainCharacters[c.unicode()] & part);
}

// Where the plain parts of a link lie: its start ("scheme://host[:port]") ends at `path`, its path runs to
// `query` (the text's end without a query), its query follows the "?".
struct PlainLink {
    qsizetype path = 0;
    qsizetype query = 0;
};

std::optional<PlainLink> plainLink(QStringView text)
{
    qsizetype at = 0;
    const qsizetype size = text.size();
    if (size == 0 || !isASCIILetter(text[0].unicode()))
        return std::nullopt;
    while (at < size && isPlain(text[at], kInScheme))
        ++at;
    if (!text.sliced(at).startsWith(u"://"))
        return std::nullopt;
    at += 3;
    const qsizetype host = at;
    while (at < size && isPlain(text[at], kInHost))
        ++at;
    if (at == host)
        return std::nullopt;
    if (at < size && text[at] == u':') {
        const qsizetype port = ++at;
        while (at < size && isASCIIDigit(text[at].unicode()))
            ++at;
        if (at == port)
            return std::nullopt;
    }
    if (at == size || text[at] != u'/')
        return std::nullopt;
    PlainLink link{at, size};
    for (; at < size; ++at) {
        if (text[at] == u'?') {
            link.query = at;
            break;
        }
        if (!isPlain(text[at], kInPath))
            return std::nullopt;
    }
    if (link.query == size)
        return link;
    // An empty query ("…?") is left to the whole reading.
    if (link.query + 1 == size)
        return std::nullopt;
    for (at = link.query + 1; at < size; ++at) {
        if (!isPlain(text[at], kInQuery))
            return std::nullopt;
    }
    return link;
}

} // namespace

QUrl StrictURLReader::url(const QString &text)
{
    const std::optional<PlainLink> plain = plainLink(text);
    const QUrl *start = plain ? origin(QStringView(text).first(plain->path)) : nullptr;
    if (!start)
        return QUrl(text, QUrl::StrictMode);
    // The plain characters pass the strict check of a path and a query by their nature, so it is not run again on
    // them (the tolerant setters change none of them either).
    QUrl url = *start;
    url.setPath(text.sliced(plain->path, plain->query - plain->path), QUrl::TolerantMode);
    if (plain->query < text.size())
        url.setQuery(text.sliced(plain->query + 1), QUrl::TolerantMode);
    return url;
}

const QUrl *StrictURLReader::origin(QStringView text)
{
    for (const Origin &origin : m_origins) {
        if (origin.text == text)
            return origin.url.isValid() ? &origin.url : nullptr;
    }
    if (m_origins.size() >= kMaxOrigins)
        return nullptr;
    const QString start = text.toString();
    m_origins.append(Origin{start, QUrl(start, QUrl::StrictMode)});
    return m_origins.back().url.isValid() ? &m_origins.back().url : nullptr;
}

} // namespace tessary
