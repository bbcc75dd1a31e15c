#pragma once

#include <QUuid>

namespace tessary {

class AppModel;

// Signs one provider out of this program, in this order: a key that sign-in minted is revoked in the background
// (the quit waits for it), the keychain item, client, server information and pending key go, the provider shows
// as disconnected and its sign-in, account, remote library part and totals are forgotten, and the library cache
// is written later. For the service provider also the local library (it shows the folder for no account; nothing
// on disk is deleted), "sign_out" is recorded unless `recordSignOut` is false (an account deletion has recorded
// it already) and the welcome screen returns; a signed-out provider that was selected hands the selection back to
// the service provider. The provider stays in the list. Never fails.
void signOutProvider(AppModel &model, const QUuid &providerID, bool recordSignOut = true);

} // namespace tessary
