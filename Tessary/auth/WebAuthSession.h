#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace tessary {

// The web part of a managed account's browser sign-in: shows the sign-in page and hands back the address the
// provider sent the browser to. The program's own opens the system browser and receives the callback through
// the desktop's handler of the callback scheme; tests use one that follows the pages' redirects.
class WebAuthSession {
public:
    virtual ~WebAuthSession() = default;

    // Opens `url` and waits for the first address with the scheme `callbackScheme` (letter case aside) that
    // comes back for this sign-in. Throws ProviderAuthenticationError::couldNotStart when the page cannot be
    // shown, ProviderAuthenticationError::cancelled when the person gives up, and CancellationError as soon as
    // `token` is cancelled. One sign-in at a time: a new one replaces the one still waiting, which then ends as
    // cancelled.
    [[nodiscard]] virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme, CancellationToken token) = 0;
};

} // namespace tessary
