#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// What the service prepared for rendering one scene: the finished prompt, the reference files to send and the
// result of its continuity check.
struct StoryboardRenderPacket {
    struct RenderReference {
        QUrl url; // always https
        ReferenceRole role = ReferenceRole::reference;
        bool required = true;
        QString purpose;

        // None unless the value is an object with an https "url" and a "role" that names a role by its alias key.
        static std::optional<RenderReference> fromJSON(const JSONValue &value);

        bool operator==(const RenderReference &) const = default;
    };

    QString id;     // never empty
    QString prompt; // never empty
    QString negativePrompt;
    QString aspectRatio;
    qint64 duration = 5; // at least 1
    std::vector<RenderReference> references;
    QStringList preflightIssues; // empty when the check passed or was not reported

    // Throws MCPClientError::transport(0, "Vemaris returned an incomplete scene render packet.") when the packet
    // has no id or no prompt; every other fault takes a default.
    static StoryboardRenderPacket fromJSON(const JSONValue::Object &packet);

    bool operator==(const StoryboardRenderPacket &) const = default;
};

} // namespace tessary
