/*
 * Decides what a text typed into the address field opens, and words that decision for the line
 * under the field. parseAddressInput() tries the forms of an address in turn and ends in a search
 * when none fits. addressFieldLine() runs the same parse and describes its result, so what is
 * announced follows the address that would load. Both take the search address as a parameter,
 * which searchPage() reads from the settings.
 */
#include "Tessary/browser/AddressInput.h"

#include "Tessary/browser/BrowserKeys.h"
#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/Defaults.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace tessary {

namespace {

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Strict mode refuses malformed text instead of repairing it, so such text can go on to the next
// rule or to the search. Empty text is invalid too.
std::optional<QUrl> strictURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Text that names an address of some other kind than a web page: a scheme the field never opens, written as an
// address ("file:///…", "ftp://…") or one that stands alone ("javascript:…", "data:…", "about:blank").
bool namesOtherAddress(const QString &trimmed)
{
    static const QRegularExpression space(QStringLiteral(R"(\s)"));
    // Words after a colon make an ordinary search: "data: what is it" names no address.
    if (trimmed.contains(space))
        return false;
    static const QRegularExpression leading(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = leading.match(trimmed);
    if (!match.hasMatch())
        return false;
    const QString scheme = match.captured(1).toLower();
    if (scheme == u"http" || scheme == u"https")
        return false;
    static const QStringList standalone{QStringLiteral("javascript"), QStringLiteral("data"), QStringLiteral("about"),
        QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("blob"), QStringLiteral("view-source"),
        QStringLiteral("chrome"), QStringLiteral("qrc")};
    return standalone.contains(scheme) || trimmed.mid(scheme.size(), 3) == QLatin1String("://");
}

QUrl searchFor(const QString &trimmed, const QUrl &searchPage)
{
    // Percent-encoded before it goes in, so that "+", "&" and "=" of the text reach the search as themselves.
    QUrl search = searchPage;
    QUrlQuery query(search);
    // A search address that already carries a "q" would otherwise end up with two; its other query
    // items stay.
    query.removeAllQueryItems(QStringLiteral("q"));
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    search.setQuery(query);
    return search;
}

QString quoted(const QString &text)
{
    constexpr qsizetype kShown = 60;
    // The ellipsis is part of the limit: 60 characters are shown whole, while 61 become the first
    // 59 and "…".
    const QString shown = text.size() > kShown ? text.left(kShown - 1) + QStringLiteral("…") : text;
    return QStringLiteral("“") + shown + QStringLiteral("”");
}

} // namespace

std::optional<QString> addressFieldLine(const QString &text, const QUrl &searchPage)
{
    const std::optional<QUrl> url = parseAddressInput(text, searchPage);
    if (!url)
        return std::nullopt;
    const QString trimmed = text.trimmed();
    QString engine = searchPage.host();
    if (engine.startsWith(QLatin1String("www.")))
        engine = engine.mid(4);
    // The parse doesn't say which rule it used, so its result is compared with the search for the
    // same text. This works only while both use the same trimming and search page.
    if (*url != searchFor(trimmed, searchPage)) {
        if (isPrivateNetworkHost(url->host()))
            return AppLanguage::localized(QStringLiteral("Opens %1 on this computer or its local network")).arg(url->host());
        return AppLanguage::localized(QStringLiteral("Opens %1")).arg(url->host());
    }
    if (namesOtherAddress(trimmed)) {
        // Both values go in through one arg() call, so a "%1" or "%2" typed by the person is shown
        // as it is and not filled in.
        return AppLanguage::localized(QStringLiteral("Only web pages open here. Searches %1 for %2"))
            .arg(engine, quoted(trimmed));
    }
    return AppLanguage::localized(QStringLiteral("Searches %1 for %2")).arg(engine, quoted(trimmed));
}

QUrl searchPage(const Defaults &defaults)
{
    const QString stored = defaults.string(QString::fromLatin1(kChatBrowserSearchAddressKey)).trimmed();
    if (const auto url = strictURL(stored); url && url->scheme() == QLatin1String("https") && !url->host().isEmpty())
        return *url;
    return QUrl(QString::fromLatin1(kDefaultSearchAddress));
}

// The order of the rules matters. "localhost:3000" can read as a scheme followed by a path, so the
// first rule asks for a web scheme and a host and leaves it to the second; "news.example/a"
// reaches the third.
std::optional<QUrl> parseAddressInput(const QString &text, const QUrl &searchPage)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    if (const auto url = strictURL(trimmed); url && isWebScheme(*url) && !url->host().isEmpty())
        return url;

    // Case matters ("LOCALHOST" is searched for), and only ASCII digits make an address.
    static const QRegularExpression local(
        QStringLiteral(R"(^(localhost|[0-9]{1,3}(\.[0-9]{1,3}){3})(:[0-9]{1,5})?(/.*)?$)"));
    if (local.match(trimmed).hasMatch()) {
        if (const auto url = strictURL(QStringLiteral("http://") + trimmed))
            return url;
    }

    static const QRegularExpression space(QStringLiteral(R"(\s)"));
    if (!trimmed.contains(space) && trimmed.contains(u'.')) {
        // The dot must be in the host, not just somewhere in the text: "a/b.c" gives the host "a"
        // and becomes a search.
        if (const auto url = strictURL(QStringLiteral("https://") + trimmed); url && url->host().contains(u'.'))
            return url;
    }

    return searchFor(trimmed, searchPage);
}

} // namespace tessary
