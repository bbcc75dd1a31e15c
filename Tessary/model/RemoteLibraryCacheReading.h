#pragma once

#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"

#include <QByteArray>

namespace tessary {

// Reads the remote library cache's file form straight into its snapshot, the assets as they come, without the
// JSON value tree that RemoteLibraryCacheSnapshot::fromJSON reads from: for a library of tens of thousands of
// assets the tree costs more time and memory than the records themselves. Accepts and refuses the documents that
// JSONValue::parse and fromJSON accept and refuse, with the same snapshot and, for a faulty asset, the same
// message. Read in place when `utf8` has json::PullReader::kPadding bytes of room after its end. Throws
// JSONDecodeError.
[[nodiscard]] RemoteLibraryCacheSnapshot readRemoteLibraryCache(const QByteArray &utf8);

} // namespace tessary
