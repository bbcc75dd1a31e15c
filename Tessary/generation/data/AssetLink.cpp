#include "Tessary/generation/data/AssetLink.h"

#include "Tessary/mcp/JSONMembers.h"

namespace tessary {

namespace {

bool isSchemeCharacter(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
        || unit == u'+' || unit == u'-' || unit == u'.';
}

// The scheme of a URL's written text. A valid URL without a scheme is never written with a colon before its first
// "/" (QUrl refuses a relative path whose first segment holds one), so the text's scheme is all before its first
// colon when that is a scheme's name.
qsizetype schemeLength(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || !text.front().isLetter() || text.front().unicode() >= 128)
        return 0;
    for (qsizetype at = 0; at < colon; ++at) {
        if (!isSchemeCharacter(text[at]))
            return 0;
    }
    return colon;
}

bool isFileText(const QString &text)
{
    return text.startsWith(QLatin1String("file:"));
}

} // namespace

AssetLink::AssetLink(const QUrl &url) : m_text(json::urlText(url)), m_url(url) {}

AssetLink AssetLink::fromCheckedText(QString text)
{
    AssetLink link;
    link.m_text = std::move(text);
    return link;
}

AssetLink AssetLink::fromStrictRead(const QUrl &url, const QString &text)
{
    AssetLink link;
    link.m_text = json::urlText(url);
    // Another text ("HTTPS://Host/…" written as "https://host/…") would read as the same URL too, but the URL
    // is kept rather than trusted to that.
    if (link.m_text != text)
        link.m_url = url;
    return link;
}

QUrl AssetLink::url() const
{
    return holdsURL() ? m_url : QUrl(m_text, QUrl::StrictMode);
}

bool AssetLink::isEmpty() const
{
    return holdsURL() && m_url.isEmpty();
}

bool AssetLink::isValid() const
{
    return !holdsURL() || m_url.isValid();
}

bool AssetLink::isLocalFile() const
{
    // QUrl lower-cases the scheme it writes.
    return holdsURL() ? m_url.isLocalFile() : isFileText(m_text);
}

QString AssetLink::scheme() const
{
    return holdsURL() ? m_url.scheme() : m_text.first(schemeLength(m_text));
}

QString AssetLink::host(QUrl::ComponentFormattingOptions options) const
{
    return url().host(options);
}

QString AssetLink::path(QUrl::ComponentFormattingOptions options) const
{
    return url().path(options);
}

QString AssetLink::fileName(QUrl::ComponentFormattingOptions options) const
{
    return url().fileName(options);
}

QString AssetLink::toLocalFile() const
{
    return url().toLocalFile();
}

QString AssetLink::toString(QUrl::FormattingOptions options) const
{
    if (!holdsURL()) {
        if (options == QUrl::FormattingOptions(QUrl::FullyEncoded))
            return m_text;
        // The text shown is the written one but for what the writing escapes (all of it then "%" and two digits)
        // and a host's international name (written with "xn--"). A grid's cards ask for it as they are drawn.
        if (options == QUrl::FormattingOptions(QUrl::PrettyDecoded) && !m_text.contains(u'%')
            && !m_text.contains(QLatin1String("xn--"), Qt::CaseInsensitive))
            return m_text;
    }
    return url().toString(options);
}

QUrl AssetLink::adjusted(QUrl::FormattingOptions options) const
{
    return url().adjusted(options);
}

bool operator==(const AssetLink &left, const AssetLink &right)
{
    // The written text is made of all that QUrl compares: different texts are different URLs, but for a file's,
    // which are equal with and without an empty host ("file://", "file:"), and an invalid URL's, which is
    // written as nothing.
    if (left.m_text.isEmpty() || right.m_text.isEmpty())
        return left.url() == right.url();
    if (left.m_text != right.m_text)
        return isFileText(left.m_text) && isFileText(right.m_text) && left.url() == right.url();
    return (!left.holdsURL() && !right.holdsURL()) || left.url() == right.url();
}

} // namespace tessary
