#include "Tessary/mcp/Deadline.h"

#include "Tessary/mcp/MCPTexts.h"

#include <limits>

namespace tessary {

namespace {

// Far beyond any limit a screen uses; keeps the conversions below defined for absurd inputs.
constexpr double kLongestLimitSeconds = 1e9;

double usableLimit(double seconds)
{
    if (std::isnan(seconds) || seconds < 0)
        return 0;
    return std::min(seconds, kLongestLimitSeconds);
}

} // namespace

Deadline::Expired::Expired(qint64 seconds) : m_seconds(seconds), m_what(message().toUtf8()) {}

QString Deadline::Expired::message() const
{
    return mcp::fillFormat(mcp::clientText(mcp::texts::kDeadlineExpired), {QString::number(m_seconds)});
}

qint64 Deadline::reportedSeconds(double seconds)
{
    return std::llround(usableLimit(seconds)); // llround rounds halves away from zero
}

std::chrono::milliseconds Deadline::sleepDuration(double seconds)
{
    return std::chrono::milliseconds(std::llround(usableLimit(seconds) * 1000.0));
}

} // namespace tessary
