#pragma once

// The built-in configuration, and a server that is never reached: a fetch fails at once.
#include "Tessary/config/RemoteConfigurationError.h"
#include "Tessary/model/ConfigurationSource.h"

namespace tessary::bench {

class BuiltInOnlySource final : public ConfigurationSource {
public:
    Snapshot loadLocal() override { return m_store.loadLocal(); }
    QCoro::Task<Snapshot> fetchRemote(CancellationToken) override
    {
        throw RemoteConfigurationError::invalidPayload();
        co_return Snapshot{};
    }

private:
    StoreConfigurationSource m_store;
};

} // namespace tessary::bench
