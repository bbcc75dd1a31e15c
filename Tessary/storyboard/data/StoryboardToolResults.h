#pragma once

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/StoryboardObject.h" // storyboardObject(from:), shared with the credit-quote reader

#include <QString>
#include <QStringView>

#include <optional>

namespace tessary {

// The error code and the text to show or search, read from a tool result flagged as an error.
struct StoryboardToolError {
    QString code;
    QString message;

    bool operator==(const StoryboardToolError &) const = default;
};

// Reads the code ("error") and message ("detail", else "message", else the code) of an error result: from the
// payload when it is an object with "error", else from its text read as a JSON object. None for a result that is
// not flagged as an error, has no usable "error" or an empty code.
[[nodiscard]] std::optional<StoryboardToolError> storyboardToolError(const MCPCallResult &result);

// The workflow key in a server message that says "output_mode=" followed by that key (letters, numbers, "_" and
// "-" in any script); none when the marker is missing or nothing follows it. The marker is case-sensitive and
// only its first occurrence counts.
[[nodiscard]] std::optional<QString> outputModeFromMessage(QStringView message);

} // namespace tessary
