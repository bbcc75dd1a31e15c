#pragma once

#include <QtGlobal>

#include <variant>
#include <vector>

namespace tessary {

// The scene lengths an editor allows, in whole seconds: a list of choices in the order they are offered, or every
// whole number from a lower to an upper bound (both included).
struct StoryboardDurations {
    struct Choices {
        std::vector<qint64> seconds;

        bool operator==(const Choices &) const = default;
    };
    struct Range {
        qint64 lower = 0;
        qint64 upper = 0;

        bool operator==(const Range &) const = default;
    };

    // Equal only when both are choices with equal lists or both ranges with equal bounds.
    std::variant<Choices, Range> allowed;

    [[nodiscard]] static StoryboardDurations choices(std::vector<qint64> seconds);
    [[nodiscard]] static StoryboardDurations range(qint64 lower, qint64 upper);

    // The allowed length nearest to `seconds`: a range clamps it to its bounds; choices give the one with the
    // smallest distance, the earliest on a tie, or `seconds` itself when there are none.
    [[nodiscard]] qint64 nearest(qint64 seconds) const;
    // Whether `seconds` is one of the allowed lengths (an empty list of choices allows none).
    [[nodiscard]] bool allows(qint64 seconds) const;

    bool operator==(const StoryboardDurations &) const = default;
};

} // namespace tessary
