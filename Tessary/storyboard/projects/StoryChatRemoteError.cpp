/*
 * Builds an exception from the error payload of a workspace tool and picks the sentence a person
 * reads for it. The payload constructor reads three members and hands them to the second
 * constructor, which stores them, prepares the bytes for what() and logs the code unless it marks
 * a call taken before. message() compares the code with the known groups in turn, then falls back
 * to the service's detail and last to a general sentence.
 */
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/Logging.h"

namespace tessary {

namespace {

constexpr char kTooManyActiveTurns[] =
    "This connection already has active requests. Wait for them to finish, then resume checking.";
constexpr char kSpendDenied[] =
    "The server did not authorize spending. Check the key budget and pricing availability. No automatic retry will run.";
constexpr char kDuplicate[] = "This request was already accepted. Checking the existing result without running it again.";
constexpr char kCredits[] = "Not enough credits";
constexpr char kOther[] = "The service could not finish this";

// Gives none for a missing key and for a value without plain text alike, so one value_or in the
// constructor covers both.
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

// message() reads m_code and m_detail, so m_what must stay declared after them; ahead of them it
// would read members not yet built. The bytes are kept as a member because what() returns a
// pointer into them.
StoryChatRemoteError::StoryChatRemoteError(QString code, QString detail, std::optional<QString> turnID)
    : m_code(std::move(code))
    , m_detail(std::move(detail))
    , m_turnID(std::move(turnID))
    , m_what(message().toUtf8())
{
    // The code is for the log; a person reads the program's own words or the service's explanation.
    if (!paidCallTakenBefore(m_code))
        qCInfo(lcStoryboard) << "a workspace tool answered with the error" << m_code;
}

bool StoryChatRemoteError::isCreditsCode(const QString &code)
{
    const QString upper = code.toUpper();
    return upper == QLatin1String("INSUFFICIENT_CREDITS") || upper == QLatin1String("NOT_ENOUGH_CREDITS")
        || upper == QLatin1String("INSUFFICIENT_BALANCE") || upper == QLatin1String("INSUFFICIENT_FUNDS");
}

QString StoryChatRemoteError::message() const
{
    if (m_code == QLatin1String("TOO_MANY_ACTIVE_TURNS"))
        return mcp::clientText(kTooManyActiveTurns);
    if (m_code == QLatin1String("MCP_SPEND_DENIED") || m_code == QLatin1String("PRICING_UNAVAILABLE"))
        return mcp::clientText(kSpendDenied);
    if (paidCallTakenBefore(m_code))
        return mcp::clientText(kDuplicate);
    if (isCreditsCode(m_code))
        return mcp::clientText(kCredits);
    // A detail of blanks alone is trimmed to nothing and gives the general sentence too.
    const QString detail = m_detail.trimmed();
    return detail.isEmpty() ? mcp::clientText(kOther) : detail;
}

} // namespace tessary
