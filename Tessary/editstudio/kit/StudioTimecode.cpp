/*
 * Formats seconds as text, after both functions pass the time through one check that keeps it
 * finite, non-negative and bounded.
 */
#include "Tessary/editstudio/kit/StudioTimecode.h"

#include <algorithm>
#include <cmath>

namespace tessary::editstudio {

namespace {

// Far beyond any film, and small enough that the whole seconds fit a 64-bit integer exactly.
constexpr double kLongestTime = 1e12;

double usableSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return 0;
    return std::min(seconds, kLongestTime);
}

} // namespace

QString studioTimecode(double seconds, int fps)
{
    const double time = usableSeconds(seconds);
    const int rate = std::max(fps, 1);
    const auto whole = static_cast<long long>(std::trunc(time));
    // At 30 fps, 1.5 s gives floor(30 * 0.5) = frame 15. The upper clamp matters when the product
    // rounds up to the rate itself.
    const long long frame = std::clamp(static_cast<long long>(std::floor(rate * (time - double(whole)))), 0LL,
        static_cast<long long>(rate - 1));
    const long long hours = whole / 3600;
    // For 3725 s: 1 hour, 62 - 60 = 2 minutes and 5 seconds.
    const long long minutes = whole / 60 - hours * 60;
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", hours, minutes, whole % 60, frame);
}

QString minutesSecondsText(double seconds)
{
    const double time = usableSeconds(seconds);
    const auto minutes = static_cast<long long>(std::trunc(time)) / 60;
    return QString::asprintf("%lld:%04.1f", minutes, time - double(minutes) * 60);
}

} // namespace tessary::editstudio
