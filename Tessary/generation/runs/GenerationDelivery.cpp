// Finished media: into the library (replacing an earlier delivery of the same job), out of the recovery queue, and
// announced when the result was made from the Create screen.
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QPointer>

namespace tessary {

namespace {

QString mediaKindText(const GeneratedAsset &asset)
{
    return rawValue(asset.kind);
}

// An answer that is a JSON document (a job's status, the service's record of the media) is no sentence for a person.
bool isJSONDocument(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'{') && !trimmed.startsWith(u'['))
        return false;
    return JSONValue::tryParse(trimmed.toUtf8()).has_value();
}

} // namespace

QCoro::Task<> GenerationRuns::completeGeneration(std::vector<GeneratedAsset> assets, QString message,
    std::optional<QUuid> generationID, std::optional<StoryboardAttachmentTarget> target, QString providerName,
    QString modelName, std::optional<QString> jobID, CancellationToken token, std::optional<double> charged)
{
    QPointer<GenerationRuns> self(this);
    // The message first: a library that cannot be written says so after it. The service's own words where it
    // wrote some, else the program's sentence.
    if (isJSONDocument(message)) {
        // Named by what the person asked for (a piece made without a prompt by its title), with what it was charged.
        const QString prompt = assets.empty() ? QString() : assets.front().prompt.trimmed();
        const QString title = !prompt.isEmpty() ? prompt : assets.empty() ? QString() : assets.front().title.trimmed();
        const bool priced = charged && *charged > 0;
        const QString cost = priced ? formatCredits(*charged, model().environment().interfaceLanguage
                                                                  ? model().environment().interfaceLanguage()
                                                                  : QStringLiteral("en"))
                                    : QString();
        if (title.isEmpty())
            message = priced ? model().localized(QStringLiteral("It is ready in My work; %1 cr were charged.")).arg(cost)
                             : model().localized(QStringLiteral("It is ready in My work."));
        else
            message = priced ? model().localized(QStringLiteral("“%1” is ready in My work; %2 cr were charged.")).arg(title, cost)
                             : model().localized(QStringLiteral("“%1” is ready in My work.")).arg(title);
    }
    model().setActivityText(message);
    // A piece kept nowhere on disk stays in the recovery queue: the next start asks the service for it again.
    const bool kept = keepInLibrary(assets, generationID);

    if (target && !assets.empty()) {
        const QString source = providerName.isEmpty() ? assets.front().providerName : providerName;
        if (attachToStoryboard) {
            auto attaching = attachToStoryboard(assets.front(), *target, source, modelName, jobID);
            co_await std::move(attaching);
        } else {
            auto attaching = attachResult(assets.front(), *target, source, modelName, jobID);
            co_await std::move(attaching);
        }
        if (!self)
            co_return;
        if (auto *projects = StoryboardProjects::of(model())) {
            auto completing = projects->completeStoryboardBatchItem(*target);
            co_await std::move(completing);
            if (!self)
                co_return;
        }
    }
    if (generationID && kept)
        removePendingGeneration(*generationID);
    if (target) {
        if (!generationID && !token.isCancelled())
            model().setGenerationState(GenerationState::completed());
        co_return;
    }
    if (!token.isCancelled()) {
        const auto &pending = model().savedWork().pendingGenerations();
        const bool soundQueued = std::any_of(pending.begin(), pending.end(), [](const PendingGeneration &entry) {
            return !entry.storyboardTarget && (entry.kind == CreationKind::music || entry.kind == CreationKind::speech);
        });
        model().setGenerationState(soundQueued
                ? GenerationState::running(model().savedWork().restoringGenerationsText())
                : GenerationState::completed());
    }
    if (assets.empty())
        co_return;
    if (m_notices && m_notices->notificationSettingEnabled(QStringLiteral("notify.ready")))
        m_notices->notifyAssetReady(assets.front());
    if (auto *badge = DockBadge::of(model()))
        badge->addUnseen(int(assets.size()));
    m_readyNotice = assets.front();
    emit readyNoticeChanged();
    if (recordEvent)
        recordEvent(QStringLiteral("generation_completed"), {{QStringLiteral("kind"), mediaKindText(assets.front())},
                                                              {QStringLiteral("count"), JSONValue(double(assets.size()))}});
}

bool GenerationRuns::keepInLibrary(const std::vector<GeneratedAsset> &assets, const std::optional<QUuid> &generationID)
{
    auto &library = model().library();
    std::vector<GeneratedAsset> list = library.assets();
    if (generationID)
        std::erase_if(list, [&](const GeneratedAsset &asset) { return asset.generationID == generationID; });
    list.insert(list.begin(), assets.begin(), assets.end());
    library.setAssets(list);
    library.setSelectedAssetID(assets.empty() ? std::nullopt : std::optional(assets.front().id));
    writeLibrary();
    if (!m_libraryWriteFailure || assets.empty())
        return true;
    try {
        library.assetStore().noteUnwritten(assets);
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcGeneration) << "the pieces the library could not take could not be noted either:" << error.what();
        return false;
    }
}

void GenerationRuns::setReadyNotice(std::optional<GeneratedAsset> notice)
{
    if (m_readyNotice == notice)
        return;
    m_readyNotice = std::move(notice);
    emit readyNoticeChanged();
}

void GenerationRuns::writeLibrary()
{
    if (saveLibrary() || m_libraryRetry.isRunning())
        return;
    // Room may come back on the disk: the write is tried again on the retry's beat until it goes through.
    m_libraryRetry.start([self = QPointer<GenerationRuns>(this), sleeper = model().environment().sleeper](
                             CancellationToken token) -> QCoro::Task<> {
        while (self && sleeper && self->m_libraryWriteFailure) {
            co_await sleeper->sleepFor(kLibraryRetryInterval, token);
            if (!self || !self->m_libraryWriteFailure || self->saveLibrary())
                co_return;
        }
    });
}

bool GenerationRuns::saveLibrary()
{
    try {
        model().library().assetStore().save(model().library().assets());
        if (m_libraryWriteFailure) {
            m_libraryWriteFailure.reset();
            emit libraryWriteChanged();
        }
        return true;
    } catch (const std::exception &error) {
        const QString reason = QString::fromUtf8(error.what());
        // Said once per cause: the retry's beat would repeat it.
        if (m_libraryWriteFailure != reason)
            qCWarning(lcGeneration) << "the library could not be written:" << error.what();
        if (!m_libraryWriteFailure)
            model().setActivityText(QStringLiteral("Vemaris could not save the library: ") + reason);
        if (m_libraryWriteFailure != reason) {
            m_libraryWriteFailure = reason;
            emit libraryWriteChanged();
        }
        return false;
    }
}

void GenerationRuns::updateConnectedProfile(const ConnectedAccountProfile &profile, const QUuid &providerID)
{
    auto &library = model().library();
    // The switch first: it replaces the remote library shown by the new account's, which must keep this profile.
    if (providerID == model().selectedProviderID())
        switchLibraryAccount(profile.accountID);
    const auto &accounts = library.connectedAccounts();
    const auto known = accounts.find(providerID);
    if (known == accounts.end() || !(known->second == profile))
        library.setConnectedAccount(providerID, profile);
}

void GenerationRuns::switchLibraryAccount(const std::optional<QString> &accountID)
{
    auto &library = model().library();
    if (library.libraryAccountID() == accountID)
        return;
    // The core moves the store and empties the remote library at once; the account's cache follows off the main
    // thread, and a read of an earlier switch never lands after this one.
    library.setLibraryAccountID(accountID);
    if (!accountID)
        library.setAssets({});
}

void GenerationRuns::beginAwaitingCreateResult()
{
    m_createKnownAssetIDs.clear();
    for (const auto &asset : model().library().assets())
        m_createKnownAssetIDs.insert(asset.id);
    m_createResultID.reset();
    m_createAwaiting = true;
    emit createResultChanged();
}

void GenerationRuns::noteCreateResult()
{
    if (!m_createAwaiting || m_createResultID)
        return;
    for (const auto &asset : model().library().assets()) {
        if (!m_createKnownAssetIDs.contains(asset.id)) {
            m_createResultID = asset.id;
            m_createAwaiting = false;
            emit createResultChanged();
            return;
        }
    }
}

} // namespace tessary
