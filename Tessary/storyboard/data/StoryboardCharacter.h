#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// One character of a storyboard's cast.
struct StoryboardCharacter {
    QString id;
    qint64 index = 0;
    QString name;
    QString description;
    QString appearance;
    bool appearanceTruncated = false;
    std::optional<QUrl> imageURL; // picture links are https only (or http to a loopback host: httpsURL)
    std::optional<QUrl> portraitURL;
    std::optional<QUrl> turnaroundURL;
    std::vector<QUrl> angles;
    qint64 sceneCount = 0;
    QString imageStatus;
    QString voiceProvider;
    QString voiceID;
    QString voiceName;
    QString voiceDescription;

    // Any JSON object gives a character (missing keys take their defaults); anything else gives none.
    static std::optional<StoryboardCharacter> fromJSON(const JSONValue &value);

    // The one picture to show: portrait, else main picture, else turnaround sheet, else the first angle.
    [[nodiscard]] std::optional<QUrl> pictureURL() const;
    // The appearance (shortened when the service sent only part of it), else the description.
    [[nodiscard]] QString appearanceSummary() const;

    bool operator==(const StoryboardCharacter &) const = default;
};

// Prefix of the id given to a character the service sent without a uid; the service's uids never take this form.
inline constexpr char kDefaultCharacterIDPrefix[] = "local-character-";

// A truncated text cut back to its last whole word, with a trailing separator removed, followed by "…".
[[nodiscard]] QString shortenedTruncatedText(QStringView text);

} // namespace tessary
