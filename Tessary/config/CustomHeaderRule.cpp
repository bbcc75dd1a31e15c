/*
 * Decides whether a custom header may be sent, and separately whether a text is an HTTP token. The
 * header check tests the name first and the value second, and returns the first reason for
 * refusal. Its name rule is narrower than the token rule: "X_Key" is a token but is refused as a
 * header name.
 */
#include "Tessary/config/CustomHeaderRule.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tessary {

namespace {

// Entries must be in lower case, since they are compared with the lowered name.
constexpr std::array<const char *, 17> kReservedNames{"accept", "content-length", "content-type", "cookie", "host",
    "mcp-protocol-version", "mcp-session-id", "origin", "user-agent",
    // Framing and hop-by-hop headers would change how the request itself travels.
    "transfer-encoding", "connection", "keep-alive", "te", "trailer", "upgrade", "expect", "content-encoding"};

bool isNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
}

// The same characters the credential headers refuse in a filled value: below 32 except the tab, and 127.
bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 32 && u != u'\t') || u == 127;
}

} // namespace

bool isHTTPToken(QStringView text)
{
    static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    // The test for u < 128 must come before the cast to char: U+0121 would otherwise be cut to
    // 0x21 and pass as "!".
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || (u < 128 && kMarks.find(char(u)) != std::string_view::npos);
    });
}

std::optional<QString> customHeaderRefusal(QStringView name, QStringView value)
{
    const QString lowered = name.toString().toLower();
    const bool reserved = lowered.startsWith(QLatin1String("proxy-"))
        || std::any_of(kReservedNames.begin(), kReservedNames.end(), [&](const char *n) { return lowered == QLatin1String(n); });
    // The refused name is itself the result, so an empty name gives an engaged but empty string;
    // callers must test for a value, not for text.
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isNameCharacter) || reserved)
        return name.toString();
    if (std::any_of(value.begin(), value.end(), isControlCharacter))
        return QStringLiteral("control characters are not allowed");
    return std::nullopt;
}

} // namespace tessary
