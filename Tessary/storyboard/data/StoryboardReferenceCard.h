#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessary {

// One picture of a storyboard's reference board or reference library.
struct StoryboardReferenceCard {
    QString id;
    QString title;
    QString kind;
    std::optional<QUrl> imageURL; // https only
    QString description;
    QString purpose;
    QString analysisStatus;
    qint64 position = 0;

    // `position` is the element's index in the list it was read from; the default id and title use it even when
    // the element carries its own "pos". Any JSON object gives a card; anything else gives none.
    static std::optional<StoryboardReferenceCard> fromJSON(const JSONValue &value, qint64 position);

    bool operator==(const StoryboardReferenceCard &) const = default;
};

// Prefix of the id given to a reference the service sent without one; the service's ids never take this form.
inline constexpr char kDefaultReferenceIDPrefix[] = "local-reference-";

} // namespace tessary
