/*
 * Serves configuration snapshots from one bundle: local reads go through a static call and need no
 * store, while the first remote fetch creates the store that later fetches then reuse.
 */
#include "Tessary/model/ConfigurationSource.h"

namespace tessary {

StoreConfigurationSource::StoreConfigurationSource(ConfigurationBundle bundle)
    : m_bundle(std::move(bundle))
{
}

StoreConfigurationSource::~StoreConfigurationSource() = default;

StoreConfigurationSource::Snapshot StoreConfigurationSource::loadLocal()
{
    return RemoteConfigurationStore::loadLocal(m_bundle);
}

QCoro::Task<StoreConfigurationSource::Snapshot> StoreConfigurationSource::fetchRemote(CancellationToken token)
{
    if (!m_store)
        m_store = std::make_unique<RemoteConfigurationStore>(m_bundle);
    co_return co_await m_store->fetchRemote(std::move(token));
}

} // namespace tessary
