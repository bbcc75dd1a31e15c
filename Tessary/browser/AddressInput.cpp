#include "Tessary/browser/AddressInput.h"

#include "Tessary/browser/BrowserKeys.h"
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

std::optional<QUrl> strictURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

QUrl searchPage(const Defaults &defaults)
{
    const QString stored = defaults.string(QString::fromLatin1(kChatBrowserSearchAddressKey)).trimmed();
    if (const auto url = strictURL(stored); url && url->scheme() == QLatin1String("https") && !url->host().isEmpty())
        return *url;
    return QUrl(QString::fromLatin1(kDefaultSearchAddress));
}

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
        if (const auto url = strictURL(QStringLiteral("https://") + trimmed); url && url->host().contains(u'.'))
            return url;
    }

    // Percent-encoded before it goes in, so that "+", "&" and "=" of the text reach the search as themselves.
    QUrl search = searchPage;
    QUrlQuery query(search);
    query.removeAllQueryItems(QStringLiteral("q"));
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    search.setQuery(query);
    return search;
}

} // namespace tessary
