#pragma once

namespace tessary {

class ProviderConnections;

// Loads the account's remote library in the background (nothing without a loader); the views follow the model's
// library as pages arrive, and a failed load leaves what the model holds.
void loadRemoteLibraryInBackground(const ProviderConnections &connections);

} // namespace tessary
