/*
 * Reads the scheme from the start of a WWW-Authenticate value and finds each parameter by a search
 * of its own. A metadata address that does not read as a URL therefore does not cost the scopes.
 */
#include "Tessary/auth/OAuthChallenge.h"

#include "Tessary/auth/OAuthMetadata.h"

#include <QRegularExpression>

namespace tessary {

std::optional<QString> authParameter(const QString &name, const QString &header)
{
    // The separator in front keeps "scope" from matching the end of a longer name such as
    // "xscope". Escaping makes every character of `name` literal.
    const QRegularExpression expression(QStringLiteral("(?:^|[, ]+)") + QRegularExpression::escape(name)
                                            + QStringLiteral("\\s*=\\s*\"([^\"]+)\""),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = expression.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

OAuthChallenge OAuthChallenge::fromHeader(const std::optional<QString> &header)
{
    OAuthChallenge challenge;
    if (!header)
        return challenge;
    const QString trimmed = header->trimmed();
    // "Bearer" has six characters, so the one at index 6 must be a blank or not exist: "Bearer x"
    // counts, "BearerX" does not. The size test also keeps `at(6)` within the text.
    challenge.asksForBearer = trimmed.startsWith(QLatin1String("Bearer"), Qt::CaseInsensitive)
        && (trimmed.size() == 6 || trimmed.at(6).isSpace());
    if (auto value = authParameter(QStringLiteral("resource_metadata"), *header))
        challenge.resourceMetadataURL = oauthURLFromText(*value);
    if (auto value = authParameter(QStringLiteral("scope"), *header))
        challenge.scopes = value->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return challenge;
}

} // namespace tessary
