#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GenerationDraft.h"

#include <QString>

namespace tessary {

class AppModel;

// Whether the engine takes files of a role at all; how many it takes is `maximumCount`.
[[nodiscard]] bool supportsRole(const VideoToolCapabilities &engine, ReferenceRole role);
// "This engine takes up to %lld reference pictures." in the interface language, with the limit.
[[nodiscard]] QString referenceLimitText(const AppModel &model, qint64 limit);

} // namespace tessary
