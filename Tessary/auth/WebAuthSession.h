#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace tessary {

// The web part of a managed account's browser sign-in: shows the sign-in page and hands back the address the
// provider sent the browser to. The program's own opens the system browser and receives the callback through
// the desktop's handler of the callback scheme; tests use one that follows the pages' redirects.
class WebAuthSession {
public:
    virtual ~WebAuthSession() = default;

    // Whether an address that came back belongs to this sign-in (its scheme, host, path and nonce). Any program
    // or page can open a custom-scheme address, so an address it refuses is dropped and the wait goes on.
    using CallbackCheck = std::function<bool(const QUrl &callback)>;

    // Opens `url` and waits for the first address with the scheme `callbackScheme` (letter case aside) that
    // comes back for this sign-in and that `accepts` takes (every address of the scheme when it is empty). Throws ProviderAuthenticationError::couldNotStart when the page cannot be
    // shown, ProviderAuthenticationError::cancelled when the person gives up, and CancellationError as soon as
    // `token` is cancelled. One sign-in at a time: a new one replaces the one still waiting, which then ends as
    // cancelled.
    [[nodiscard]] virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, CallbackCheck accepts,
                                                         CancellationToken token) = 0;
};

} // namespace tessary
