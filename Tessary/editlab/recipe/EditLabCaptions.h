#pragma once

#include <QString>

namespace tessary::editlab {

// Captions as the caption tools hand them to the document.
struct EditLabCaptions {
    // One timed line: seconds on the timeline and its text.
    struct Line {
        double start = 0;
        double end = 0;
        QString text;

        bool operator==(const Line &) const = default;
    };
};

} // namespace tessary::editlab
