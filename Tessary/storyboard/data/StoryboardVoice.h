#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessary {

// One voice of the storyboard workspace's voice catalogue.
struct StoryboardVoice {
    QString id;   // never empty
    QString name; // never empty
    QString detail;
    QString language;
    QString gender;
    QString accent;
    QString category;
    std::optional<QUrl> previewURL; // https only (or http to a loopback host: httpsURL)
    bool isMine = false;

    // None when the value is not an object or gives no id.
    static std::optional<StoryboardVoice> fromJSON(const JSONValue &value);

    bool operator==(const StoryboardVoice &) const = default;
};

} // namespace tessary
