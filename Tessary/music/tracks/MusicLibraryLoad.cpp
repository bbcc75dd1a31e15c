/*
 * Starts the remote library refresh as a detached coroutine whose errors are swallowed.
 */
#include "Tessary/music/tracks/MusicLibraryLoad.h"

#include "Tessary/model/ProviderConnections.h"

#include <QCoroTask>

#include <functional>

namespace tessary {

void loadRemoteLibraryInBackground(const ProviderConnections &connections)
{
    if (!connections.refreshRemoteLibrary)
        return;
    // The parameter is copied into the coroutine frame, so it outlives this call.
    [](std::function<QCoro::Task<>()> refresh) -> QCoro::Task<> {
        try {
            co_await refresh();
        } catch (...) {
        }
    }(connections.refreshRemoteLibrary);
}

} // namespace tessary
