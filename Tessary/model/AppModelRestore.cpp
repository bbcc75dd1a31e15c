// The launch restore of saved work.
#include "Tessary/model/AppModel.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"

#include <QFuture>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace tessary {

namespace {

const QString kLegacyDataSetAsideText = QStringLiteral(
    "Work saved on this computer before accounts were separated is kept aside; each account now has its own folder.");

} // namespace

QCoro::Task<> AppModel::restoreSavedWork()
{
    QPointer<AppModel> self(this);

    // 1. An earlier build's data folder is set aside once.
    if (m_folders.migrateLegacyLocalData())
        setActivityText(applicationText(kLegacyDataSetAsideText,
            m_environment.interfaceLanguage ? m_environment.interfaceLanguage() : QStringLiteral("en")));

    // 2. The library of the account shown last, with its cached remote library; an unreadable cache is simply
    // not there. A large library takes a while to read, so it is read on a worker thread: the window paints
    // meanwhile. A cache read while the library changed (another account, a first page) is not installed.
    m_library->restoreLibraryAccount();
    if (const RemoteLibraryStore *store = m_library->remoteLibraryStore()) {
        const quint64 revision = m_library->remoteLibraryRevision();
        QFuture<std::shared_ptr<RemoteLibraryStore::ReadOutcome>> reading =
            RemoteLibraryStore::readInBackground(store->fileURL(), m_library->cacheReadHook());
        std::shared_ptr<RemoteLibraryStore::ReadOutcome> cached = co_await reading;
        if (!self)
            co_return;
        // A large library goes in a slice at a time (LibraryState::applySnapshot).
        if (m_library->remoteLibraryRevision() == revision && m_library->remoteLibraryStore()) {
            if (auto snapshot = m_library->remoteLibraryStore()->finishLoad(std::move(*cached)))
                m_library->applySnapshot(std::move(*snapshot));
        }
    }

    // 3-5. The queues, each with its own message; an unreadable file leaves its list as it was.
    m_savedWork->restoreQueues();

    // 6.
    const auto &assets = m_library->assets();
    m_library->setSelectedAssetID(assets.empty() ? std::nullopt : std::optional<QUuid>(assets.front().id));

    // 7. What is asked of the service waits for the first window's paint (through a copy of the hook, which the
    // wait goes on using should the model go meanwhile).
    if (const auto untilFirstPaint = m_hooks.untilFirstPaint) {
        auto painted = untilFirstPaint();
        co_await std::move(painted);
        if (!self)
            co_return;
    }
    co_await refreshConfiguration();
    if (!self)
        co_return;

    // 8. The providers saved work needs, one at a time, each once.
    std::vector<QUuid> needed;
    const auto note = [&needed](const QUuid &id) {
        if (std::find(needed.begin(), needed.end(), id) == needed.end())
            needed.push_back(id);
    };
    for (const auto &pending : m_savedWork->pendingGenerations())
        note(pending.providerID);
    for (const auto &receipt : m_savedWork->confirmedCallReceipts())
        note(receipt.providerID);
    for (const auto &pending : m_savedWork->pendingStoryboardImports())
        note(pending.workspaceProviderID);
    for (const auto &item : m_savedWork->storyboardBatchItems())
        note(item.sourceProviderID);
    note(m_selectedProviderID);
    // Copies of the hooks: their coroutines keep using the callables even if the model goes away meanwhile.
    const auto connect = m_hooks.setProviderSecret;
    const auto restoreConnections = m_hooks.restoreProviderConnections;
    for (const QUuid &id : needed) {
        if (!self)
            co_return;
        if (hasClient(id) || !isConnectable(id))
            continue;
        if (connect)
            co_await connect(std::nullopt, id);
    }
    if (!self)
        co_return;

    // 9. The connection sheet when the selected provider cannot be connected, unless the welcome is due anyway.
    if (!hasClient(m_selectedProviderID) && !isConnectable(m_selectedProviderID))
        setShowingConnection(!m_requiresWelcome);

    // 10. Resuming saved generations first sends again the paid requests whose answer was lost.
    m_savedWork->resumeSavedGenerations();
    m_savedWork->resumePendingStoryboardImports();
    m_savedWork->resumeStoryboardBatch();

    // 11.
    if (restoreConnections)
        co_await restoreConnections();
}

} // namespace tessary
