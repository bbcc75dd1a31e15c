// The configuration refresh and its loop.
#include "Tessary/model/AppModel.h"

#include "Tessary/config/RemoteConfigurationError.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/ThrownText.h"
#include "Tessary/platform/async/Sleeper.h"

#include <algorithm>
#include <chrono>

namespace tessary {

namespace {

constexpr qint64 kMinimumRefreshIntervalSeconds = 60;
// A longer interval from the configuration is taken as a day: a huge count of seconds would overflow the
// sleep's milliseconds into a negative wait, and the loop would spin.
constexpr qint64 kMaximumRefreshIntervalSeconds = 86'400;

QString describe(const std::exception_ptr &error)
{
    return thrownText<RemoteConfigurationError>(error, QStringLiteral("Unknown error."));
}

} // namespace

QCoro::Task<> AppModel::refreshConfiguration()
{
    QPointer<AppModel> self(this);
    const QString noted = m_configuration.revision;
    setConfigurationStatus(ConfigurationStatus::refreshing(noted));

    std::optional<ConfigurationSource::Snapshot> fetched;
    std::exception_ptr failure;
    // Held by this call: the fetch may outlive the model (the model then goes away mid-refresh).
    const std::shared_ptr<ConfigurationSource> source = m_environment.configurationSource;
    try {
        fetched = co_await source->fetchRemote(m_configurationFetch.token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (isCancellation(failure))
            co_return;
        setConfigurationStatus(ConfigurationStatus::fallback(noted, describe(failure)));
        m_savedWork->resumeSavedGenerations();
        co_return;
    }
    // Compared with the revision noted before the fetch, whatever was installed meanwhile.
    if (compareRevisions(fetched->configuration.revision, noted) < 0) {
        setConfigurationStatus(ConfigurationStatus::fallback(noted,
            QStringLiteral("The server configuration is older than the bundled configuration. Keeping ") + noted
                + QStringLiteral(".")));
        m_savedWork->resumeSavedGenerations();
        co_return;
    }

    std::vector<QUuid> dropped;
    if (m_hooks.reconcileManagedProviders)
        dropped = m_hooks.reconcileManagedProviders(fetched->configuration);
    else
        setConfiguration(fetched->configuration);
    setConfigurationStatus(ConfigurationStatus::remote(fetched->configuration.revision, fetched->loadedAt));

    // A copy of the hook: its coroutine keeps using the callable while the model may go away.
    const auto reconnect = m_hooks.setProviderSecret;
    for (const QUuid &id : dropped) {
        if (!self)
            co_return;
        if (storedCredential(id) && reconnect)
            co_await reconnect(std::nullopt, id);
    }
    if (!self)
        co_return;
    m_savedWork->resumeSavedGenerations();
}

QCoro::Task<> AppModel::configurationRefreshLoop(QPointer<AppModel> model, CancellationToken token)
{
    while (!token.isCancelled()) {
        if (!model)
            co_return;
        // The sleeper belongs to the environment; hold it for the whole pass. Without one the real sleeper
        // keeps the floor: a loop that never sleeps would fetch without pause when fetches fail at once.
        const std::shared_ptr<Sleeper> sleeper = model->m_environment.sleeper;
        Sleeper &sleep = sleeper ? *sleeper : systemSleeper();
        const qint64 interval = std::clamp(model->m_configuration.refreshIntervalSeconds, kMinimumRefreshIntervalSeconds,
            kMaximumRefreshIntervalSeconds);
        try {
            co_await sleep.sleepFor(std::chrono::seconds(interval), token);
        } catch (const CancellationError &) {
        }
        if (token.isCancelled() || !model)
            co_return;
        co_await model->refreshConfiguration();
    }
}

} // namespace tessary
