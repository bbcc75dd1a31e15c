#pragma once

#include <QList>
#include <QUrl>

#include <optional>

// The addresses tried when looking for an MCP server's authorization metadata, in the order tried.
namespace tessary {

// The protected-resource metadata candidates of an MCP endpoint: the challenge's metadata URL (only when it
// is https), then /.well-known/oauth-protected-resource followed by the endpoint's path, then the same
// without it, on the endpoint's origin; duplicates removed.
[[nodiscard]] QList<QUrl> protectedResourceMetadataCandidates(const QUrl &endpoint,
                                                               const std::optional<QUrl> &challengeMetadataURL);

// The metadata candidates of an authorization server whose URL has the path p:
// /.well-known/oauth-authorization-server<p>, /.well-known/openid-configuration<p>,
// <p>/.well-known/openid-configuration; duplicates removed.
[[nodiscard]] QList<QUrl> authorizationServerMetadataCandidates(const QUrl &server);

// The URL with an empty path and without query and fragment, kept only when it is https.
[[nodiscard]] std::optional<QUrl> httpsOrigin(const QUrl &url);

// Whether a protected resource's `resource` names the endpoint being called (RFC 9728: a client must not use
// metadata of another resource): the same origin (scheme and host in any letter case, the port with defaults
// filled in) and the endpoint's path at or below the resource's path, compared segment by segment. A resource
// with a query or fragment, or one that does not read as a URL, identifies nothing.
[[nodiscard]] bool resourceIdentifiesEndpoint(const QString &resource, const QUrl &endpoint);

// Keeps the first URL of each absolute text.
[[nodiscard]] QList<QUrl> uniqueByAbsoluteString(const QList<QUrl> &urls);

// Whether the URL's scheme, in any letter case, is https.
[[nodiscard]] bool isHTTPS(const QUrl &url);

} // namespace tessary
