/*
 * Answers which scene lengths are allowed and which allowed one lies closest to a requested one.
 * Both queries branch on whichever alternative the variant `allowed` holds, so a third kind of
 * limit would need a branch in both.
 */
#include "Tessary/storyboard/ui/script/StoryboardDurations.h"

#include <algorithm>

namespace tessary {

StoryboardDurations StoryboardDurations::choices(std::vector<qint64> seconds)
{
    return {Choices{std::move(seconds)}};
}

StoryboardDurations StoryboardDurations::range(qint64 lower, qint64 upper)
{
    return {Range{lower, upper}};
}

qint64 StoryboardDurations::nearest(qint64 seconds) const
{
    if (const auto *range = std::get_if<Range>(&allowed)) {
        // A range given upside down still answers a value between its bounds.
        const qint64 lower = std::min(range->lower, range->upper);
        const qint64 upper = std::max(range->lower, range->upper);
        // std::clamp is undefined when lower exceeds upper, hence the ordering above: range(30, 3)
        // with 40 gives 30.
        return std::clamp(seconds, lower, upper);
    }
    const std::vector<qint64> &list = std::get<Choices>(allowed).seconds;
    if (list.empty())
        return seconds;
    // The distance as an unsigned count so that far-apart values never overflow.
    const auto distance = [seconds](qint64 choice) {
        return choice > seconds ? quint64(choice) - quint64(seconds) : quint64(seconds) - quint64(choice);
    };
    qint64 best = list.front();
    for (const qint64 choice : list) {
        // Strictly smaller, so a tie keeps the earlier choice: from 4 and 8, a request of 6 stays
        // at 4.
        if (distance(choice) < distance(best))
            best = choice;
    }
    return best;
}

bool StoryboardDurations::allows(qint64 seconds) const
{
    if (const auto *range = std::get_if<Range>(&allowed))
        return seconds >= std::min(range->lower, range->upper) && seconds <= std::max(range->lower, range->upper);
    const std::vector<qint64> &list = std::get<Choices>(allowed).seconds;
    return std::find(list.begin(), list.end(), seconds) != list.end();
}

} // namespace tessary
