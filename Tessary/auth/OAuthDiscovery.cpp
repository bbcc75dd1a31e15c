/*
 * Works out where authorization metadata may lie and whether a resource name covers an endpoint,
 * from the URLs alone and without fetching anything. The candidate lists put the path-specific
 * addresses together from an encoded path and a well-known one, then drop repeats while keeping
 * the order in which they are to be tried.
 */
#include "Tessary/auth/OAuthDiscovery.h"

#include <QSet>

namespace tessary {

namespace {

// A path of exactly "/" counts as none; the path stays in its encoded form.
QString significantPath(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    return path == QLatin1String("/") ? QString() : path;
}

QUrl withPath(const QUrl &url, const QString &encodedPath)
{
    QUrl result = url;
    // Null strings remove the query and the fragment (an empty string would leave a bare "?").
    result.setQuery(QString());
    result.setFragment(QString());
    // The path is already encoded. The default decoded mode would encode its percent signs again
    // and turn "%2F" into "%252F".
    result.setPath(encodedPath, QUrl::TolerantMode);
    return result;
}

} // namespace

bool isHTTPS(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QList<QUrl> uniqueByAbsoluteString(const QList<QUrl> &urls)
{
    QList<QUrl> unique;
    QSet<QString> seen;
    for (const auto &url : urls) {
        const QString text = url.toString(QUrl::FullyEncoded);
        if (seen.contains(text))
            continue;
        seen.insert(text);
        unique.append(url);
    }
    return unique;
}

QList<QUrl> protectedResourceMetadataCandidates(const QUrl &endpoint, const std::optional<QUrl> &challengeMetadataURL)
{
    static const QString wellKnown = QStringLiteral("/.well-known/oauth-protected-resource");
    QList<QUrl> candidates;
    if (challengeMetadataURL && isHTTPS(*challengeMetadataURL))
        candidates.append(*challengeMetadataURL);
    // For an endpoint at "/mcp" this gives "/.well-known/oauth-protected-resource/mcp", and the
    // next line the same without "/mcp". For a path of "/" or none, both are equal and one
    // remains.
    candidates.append(withPath(endpoint, wellKnown + significantPath(endpoint)));
    candidates.append(withPath(endpoint, wellKnown));
    return uniqueByAbsoluteString(candidates);
}

QList<QUrl> authorizationServerMetadataCandidates(const QUrl &server)
{
    static const QString authorizationServer = QStringLiteral("/.well-known/oauth-authorization-server");
    static const QString openIDConfiguration = QStringLiteral("/.well-known/openid-configuration");
    // With the path "/t" the three addresses differ. Without a path the second and third are the
    // same, so two remain.
    const QString path = significantPath(server);
    return uniqueByAbsoluteString({
        withPath(server, authorizationServer + path),
        withPath(server, openIDConfiguration + path),
        withPath(server, path + openIDConfiguration),
    });
}

bool resourceIdentifiesEndpoint(const QString &resource, const QUrl &endpoint)
{
    const QUrl url(resource.trimmed(), QUrl::StrictMode);
    // A text without a scheme, such as "host/mcp", is a relative URL and is refused here.
    if (!url.isValid() || url.isRelative() || url.hasQuery() || url.hasFragment() || url.host().isEmpty())
        return false;
    // Fills in the usual port, so an https address with port 443 written out equals one without a
    // port.
    const auto defaultPort = [](const QUrl &u) { return u.port(isHTTPS(u) ? 443 : 80); };
    if (url.scheme().compare(endpoint.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(endpoint.host(), Qt::CaseInsensitive) != 0 || defaultPort(url) != defaultPort(endpoint))
        return false;
    QString base = url.path(QUrl::FullyEncoded);
    const QString path = endpoint.path(QUrl::FullyEncoded);
    // The slash is cut so that "/mcp/" also covers "/mcp". A bare "/" becomes empty and covers
    // every path of the origin.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // "/mcp" covers "/mcp" and "/mcp/x", never "/mcp-other".
    return base.isEmpty() || path == base || path.startsWith(base + QLatin1Char('/'));
}

std::optional<QUrl> httpsOrigin(const QUrl &url)
{
    if (!isHTTPS(url))
        return std::nullopt;
    // Only path, query and fragment go; a port written in the URL stays.
    return withPath(url, QString());
}

} // namespace tessary
