#pragma once

#include "Tessary/editlab/recipe/EditLabLook.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessary::editlab {

// The text of a .cube file: only a regular file (a pipe or a device is refused without waiting on it), no larger
// than jobs::kLargestCubeFile (a larger one is refused from its size, before a byte is read), valid UTF-8. None
// otherwise. Any thread.
[[nodiscard]] std::optional<QString> readCubeText(const QString &path);

// The table of the .cube file at `path`, read and parsed once per path text (two spellings of one file are two
// entries) and kept for the rest of the run, also when the file changes. A file that cannot be read or parsed
// leaves nothing behind and is tried again on the next call. The file is read outside the cache's lock, so a slow
// disk holds up only the callers that wait for that file. Any thread.
[[nodiscard]] std::shared_ptr<const EditLabLook::Cube> cachedCube(const QString &path);

} // namespace tessary::editlab
