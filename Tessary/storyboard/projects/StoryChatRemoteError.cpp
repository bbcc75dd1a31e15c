#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include "Tessary/mcp/MCPTexts.h"

namespace tessary {

namespace {

constexpr char kTooManyActiveTurns[] =
    "This connection already has active requests. Wait for them to finish, then resume checking.";
constexpr char kSpendDenied[] =
    "The server did not authorize spending. Check the key budget and pricing availability. No automatic retry will run.";
constexpr char kDuplicate[] = "This request was already accepted. Checking the existing result without running it again.";

std::optional<QString> memberText(const JSONValue::Object &payload, const char *key)
{
    const auto found = payload.find(QString::fromLatin1(key));
    if (found == payload.end())
        return std::nullopt;
    return found->second.plainText();
}

} // namespace

StoryChatRemoteError::StoryChatRemoteError(const JSONValue::Object &payload)
    : StoryChatRemoteError(memberText(payload, "error").value_or(QStringLiteral("UNKNOWN")),
        memberText(payload, "detail").value_or(QString()), memberText(payload, "turn_id"))
{
}

StoryChatRemoteError::StoryChatRemoteError(QString code, QString detail, std::optional<QString> turnID)
    : m_code(std::move(code))
    , m_detail(std::move(detail))
    , m_turnID(std::move(turnID))
    , m_what(message().toUtf8())
{
}

QString StoryChatRemoteError::message() const
{
    if (m_code == QLatin1String("TOO_MANY_ACTIVE_TURNS"))
        return mcp::clientText(kTooManyActiveTurns);
    if (m_code == QLatin1String("MCP_SPEND_DENIED") || m_code == QLatin1String("PRICING_UNAVAILABLE"))
        return mcp::clientText(kSpendDenied);
    if (m_code == QLatin1String("DUPLICATE"))
        return mcp::clientText(kDuplicate);
    return m_code + QStringLiteral(": ") + m_detail;
}

} // namespace tessary
