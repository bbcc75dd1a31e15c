#pragma once

#include "Tessary/config/RemoteConfigurationStore.h"

#include <QCoroTask>

#include <memory>

namespace tessary {

// Where the model's configuration comes from: the local copies at start-up and the server afterwards.
class ConfigurationSource {
public:
    using Snapshot = RemoteConfigurationStore::Snapshot;

    virtual ~ConfigurationSource() = default;
    // The cached or built-in copy; throws when neither can be read.
    [[nodiscard]] virtual Snapshot loadLocal() = 0;
    // The server's copy, validated; throws with a reason that can be shown, or CancellationError once `token`
    // is cancelled (nothing is cached then).
    [[nodiscard]] virtual QCoro::Task<Snapshot> fetchRemote(CancellationToken token) = 0;
};

// The program's configuration store over a bundle (the built-in copy, the cache, the server).
class StoreConfigurationSource final : public ConfigurationSource {
public:
    explicit StoreConfigurationSource(ConfigurationBundle bundle = ConfigurationBundle::main());
    ~StoreConfigurationSource() override;

    [[nodiscard]] Snapshot loadLocal() override;
    [[nodiscard]] QCoro::Task<Snapshot> fetchRemote(CancellationToken token) override;

private:
    ConfigurationBundle m_bundle;
    // Made on first fetch, so that building the model sends nothing and creates no network access.
    std::unique_ptr<RemoteConfigurationStore> m_store;
};

} // namespace tessary
