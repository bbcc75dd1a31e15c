#pragma once

#include <QString>

#include <optional>

namespace tessary {

// One timed word of a transcript: seconds from the start of the sound it was heard in.
struct TranscriptWord {
    QString text;
    double start = 0;
    double end = 0;
    // Who spoke it, when the source tells speakers apart.
    std::optional<qint64> speaker;
    bool operator==(const TranscriptWord &) const = default;
};

} // namespace tessary
