#pragma once

namespace tessary {

// Registers the resources of this library (built-in configuration, language tables). A static library's
// resource object is not linked in on its own, so every reader of them calls this first; cheap after the
// first call.
void ensureConfigurationResources();

} // namespace tessary
