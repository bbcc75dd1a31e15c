#include "Tessary/generation/data/StrictURLReader.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/JSONTexts.h"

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

char16_t unit(QChar c)
{
    return c.unicode();
}

// A byte of UTF-8: every byte of a character beyond ASCII is 128 or more, so none passes for a plain one.
char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

template<typename Character>
bool isPlain(Character c, unsigned char part)
{
    return unit(c) < 128 && (kPlainCharacters[unit(c)] & part);
}

// Where the plain parts of a link lie: its start ("scheme://host[:port]") ends at `path`, its path runs to
// `query` (the text's end without a query), its query follows the "?".
struct PlainLink {
    qsizetype path = 0;
    qsizetype query = 0;
};

// The plain path and query of a link whose start, a plain one, ends at `path`.
template<typename Text>
std::optional<PlainLink> plainRest(Text text, qsizetype path)
{
    const qsizetype size = text.size();
    if (path == size || unit(text[path]) != u'/')
        return std::nullopt;
    PlainLink link{path, size};
    for (qsizetype at = path; at < size; ++at) {
        if (unit(text[at]) == u'?') {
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
    for (qsizetype at = link.query + 1; at < size; ++at) {
        if (!isPlain(text[at], kInQuery))
            return std::nullopt;
    }
    return link;
}

template<typename Text>
std::optional<PlainLink> plainLink(Text text)
{
    qsizetype at = 0;
    const qsizetype size = text.size();
    if (size == 0 || !isASCIILetter(unit(text[0])))
        return std::nullopt;
    while (at < size && isPlain(text[at], kInScheme))
        ++at;
    if (size - at < 3 || unit(text[at]) != u':' || unit(text[at + 1]) != u'/' || unit(text[at + 2]) != u'/')
        return std::nullopt;
    at += 3;
    const qsizetype host = at;
    while (at < size && isPlain(text[at], kInHost))
        ++at;
    if (at == host)
        return std::nullopt;
    if (at < size && unit(text[at]) == u':') {
        const qsizetype port = ++at;
        while (at < size && isASCIIDigit(unit(text[at])))
            ++at;
        if (at == port)
            return std::nullopt;
    }
    return plainRest(text, at);
}

} // namespace

StrictURLReader::StrictURLReader() = default;
StrictURLReader::~StrictURLReader() = default;

QUrl StrictURLReader::url(const QString &text)
{
    const std::optional<PlainLink> plain = plainLink(QStringView(text));
    const qsizetype at = plain ? origin(QStringView(text).first(plain->path)) : -1;
    const QUrl *start = at < 0 ? nullptr : &m_origins[at].url;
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

std::optional<AssetLink> StrictURLReader::link(const QString &text)
{
    if (const std::optional<PlainLink> plain = plainLink(QStringView(text))) {
        if (const qsizetype at = origin(QStringView(text).first(plain->path)); at >= 0) {
            const Origin &start = m_origins[at];
            if (start.written == start.text)
                return AssetLink::fromCheckedText(text);
            return AssetLink::fromCheckedText(start.written + QStringView(text).sliced(plain->path));
        }
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return AssetLink::fromStrictRead(url, text);
}

std::optional<QString> StrictURLReader::plainLinkText(std::string_view utf8)
{
    // The plain form is ASCII throughout, so its bytes are its characters. A link of a server seen already is known
    // by its start's bytes: only the rest is read. (A plain start followed by "/" ends there, as a reading of the
    // whole link would find.)
    qsizetype at = knownOrigin(utf8);
    std::optional<PlainLink> plain;
    if (at >= 0) {
        plain = plainRest(utf8, qsizetype(m_origins[at].bytes.size()));
        if (!plain || !m_origins[at].url.isValid())
            return std::nullopt;
    } else {
        plain = plainLink(utf8);
        if (!plain)
            return std::nullopt;
        at = origin(QLatin1StringView(utf8.data(), qsizetype(plain->path)));
        if (at < 0)
            return std::nullopt;
    }
    if (!m_texts)
        m_texts = std::make_unique<json::TextBlocks>(std::size_t(1) << 20);
    // The plain characters of a path and a query are written as they are: only the start may be written otherwise
    // ("HTTPS://CDN.Example.com", "http://0x7f.1"), and its URL is written once per server.
    return m_texts->text(m_origins[at].written, utf8.substr(std::size_t(plain->path)));
}

std::optional<QUrl> StrictURLReader::plainURL(std::string_view utf8)
{
    const std::optional<QString> text = plainLinkText(utf8);
    if (!text)
        return std::nullopt;
    return QUrl(*text, QUrl::StrictMode);
}

qsizetype StrictURLReader::knownOrigin(std::string_view utf8) const
{
    for (qsizetype at = 0; at < m_origins.size(); ++at) {
        const std::string_view start = m_origins[at].bytes;
        if (utf8.size() > start.size() && utf8[start.size()] == '/' && utf8.starts_with(start))
            return at;
    }
    return -1;
}

template<typename Text>
qsizetype StrictURLReader::origin(Text text)
{
    for (qsizetype at = 0; at < m_origins.size(); ++at) {
        if (m_origins[at].text == text)
            return m_origins[at].url.isValid() ? at : -1;
    }
    if (m_origins.size() >= kMaxOrigins)
        return -1;
    const QString start = text.toString();
    const QUrl url(start, QUrl::StrictMode);
    m_origins.append(Origin{start, url, json::urlText(url), start.toStdString()});
    return m_origins.back().url.isValid() ? m_origins.size() - 1 : -1;
}

} // namespace tessary
