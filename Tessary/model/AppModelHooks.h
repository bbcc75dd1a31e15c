#pragma once

#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/storyboard/data/PendingStoryboardImport.h"
#include "Tessary/storyboard/data/StoryboardBatchItem.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class MCPClient;

// The operations of later parts of the program that the model core's own steps call (the launch restore, the
// refresh, the resumption of saved work, the batch runner, the quit): provider connections, generation runs,
// storyboard imports and batch generations. Each part installs its own members when it attaches to the model;
// a member left empty behaves as described next to it. Later parts reach each other directly, never through
// new members here.
struct AppModelHooks {
    // Connects a provider with a new secret (trimmed; absent when empty) or, without one, with its stored
    // credential; the outcome shows in the provider's connection status. Empty: nothing happens.
    std::function<QCoro::Task<>(std::optional<QString> secret, QUuid providerID)> setProviderSecret;
    // Connects, in parallel, every provider whose credential is kept and that has no client yet. Empty: nothing.
    std::function<QCoro::Task<>()> restoreProviderConnections;
    // Installs a newly fetched configuration, merges its managed providers and returns, in order, the ids whose
    // connections it dropped. Empty: the configuration is installed and nothing is dropped.
    std::function<std::vector<QUuid>(TessaryRemoteConfiguration configuration)> reconcileManagedProviders;
    // Returns once the program's first window has painted, or when no window is shown to paint: the launch
    // restore's requests (the configuration's, the connections') set up the connection to the service, which the
    // first frame need not wait for. Empty: the restore does not wait.
    std::function<QCoro::Task<>()> untilFirstPaint;

    // Follows one saved generation on its provider's client until it finishes, fails or is stopped. The model
    // forgets the tracking (active id, task handle) when it returns. Empty: returns at once.
    std::function<QCoro::Task<>(PendingGeneration pending, std::shared_ptr<MCPClient> client, CancellationToken token)>
        refreshPending;
    // Sends a receipt's confirmed call again, exactly as stored, and takes in the answer (the receipt goes once an
    // answer is read). The model forgets the task when it returns. Empty: returns at once; the receipt stays.
    std::function<QCoro::Task<>(ConfirmedCallReceipt receipt, std::shared_ptr<MCPClient> client, CancellationToken token)>
        resendConfirmedCall;
    // The account the paid roads call under now (the workspace account's scope), which their receipts name so that
    // a held call is offered only to its own account. Empty, or none: signed out (receipts naming an account are
    // not offered).
    std::function<std::optional<QString>()> paidCallAccount;
    // Follows one saved storyboard import until its media is attached or it stops; the model forgets the
    // follow-up when it returns. Empty: returns at once.
    std::function<QCoro::Task<>(PendingStoryboardImport pending, CancellationToken token)> followStoryboardImport;

    // Start one storyboard generation of the batch and return. Empty: nothing starts.
    std::function<void(const StoryboardScene &scene, CreationKind kind, const GenerationSourceOption &source,
        const QString &prompt)>
        generateForScene;
    std::function<void(const StoryboardScene &scene, const QString &line, const QString &voiceID,
        const GenerationSourceOption &source)>
        generateSpeech;
    std::function<void(const StoryboardCharacter &character, const QString &prompt,
        const GenerationSourceOption &source, std::optional<bool> storyboardPicture)>
        generatePortrait;
    std::function<void(const StoryboardReferenceSlot &slot, const QString &prompt, const GenerationSourceOption &source)>
        generateReference;
    // Drops a batch item whose target is gone and carries the batch on. Empty: the model removes the item, clears
    // the active item, saves the batch and continues with the next item.
    std::function<void(const StoryboardBatchItem &item)> dropStoryboardBatchItem;
};

} // namespace tessary
