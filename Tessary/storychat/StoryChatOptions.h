#pragma once

#include "Tessary/config/WorkspaceConfiguration.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessary {

// The application's own story-chat model options, ":/storychat-options-v1.json".
inline constexpr char kBundledStoryChatOptionsPath[] = ":/storychat-options-v1.json";

// Options read from a JSON document: none when it does not decode (a missing key, a wrong type) or fails the
// configuration's validity check, so that a broken file offers no models instead of bad ones.
[[nodiscard]] std::optional<StoryChatOptionsConfiguration> storyChatOptions(const QByteArray &json);

// The options a workspace offers: its own section when it has one, else the bundled file when that is valid.
[[nodiscard]] std::optional<StoryChatOptionsConfiguration> offeredStoryChatOptions(
    const std::optional<WorkspaceConfiguration> &workspace, const QString &bundledPath = QString::fromLatin1(kBundledStoryChatOptionsPath));

} // namespace tessary
