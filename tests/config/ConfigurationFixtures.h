#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

namespace tessary::test {

// The id of the one provider of the minimal document.
inline constexpr char kMinimalProviderId[] = "0B7C3E58-6A1D-4F2B-9E4C-1D2A3B4C5D6E";

// A small document that decodes and passes validation with schema 1.
[[nodiscard]] JSONValue minimalDocument();
// A workspace that passes its own check against the minimal document's provider.
[[nodiscard]] JSONValue minimalWorkspace(const QString &id = QStringLiteral("storyboard"), bool enabled = true);
// A creation form that passes its check.
[[nodiscard]] JSONValue minimalCreationForm();

// A copy of `root` with the member at `path` set; path elements are separated by "." and numbers index
// arrays ("providers.0.endpoint"). Missing objects on the way are created.
[[nodiscard]] JSONValue withValue(const JSONValue &root, const QString &path, const JSONValue &value);
// A copy of `root` without the member at `path`.
[[nodiscard]] JSONValue without(const JSONValue &root, const QString &path);
// Parses JSON text written in a test (throws on a typo).
[[nodiscard]] JSONValue json(const char *text);

} // namespace tessary::test
