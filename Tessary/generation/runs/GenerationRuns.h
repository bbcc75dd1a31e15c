#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/generation/runs/SpendKind.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/generation/routing/GenerationRouter.h"
#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/ModelInputs.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

class AppModel;
class MCPClient;
class PaidCall;
struct PaidCallOutcome;
class StoryboardRendering;

// What the runs need to know of the signed-in account's credits. The credits feature installs its own; until then
// the relaxed queue is closed and no quote goes on without asking.
class GenerationCreditsAccess {
public:
    virtual ~GenerationCreditsAccess() = default;
    // Whether the account may use the relaxed queue at all.
    [[nodiscard]] virtual bool relaxedAllowed() const = 0;
    // Whether the person's rule for the kind lets this cost go on without asking.
    [[nodiscard]] virtual bool allowsWithoutAsking(SpendKind, std::optional<double> /*cost*/, std::optional<double> /*balance*/) const
    {
        return false;
    }
    // Tells the person that credits were spent under their rule.
    virtual void postSpendNotice(SpendKind, double /*credits*/) {}
    // The last known balance in credits.
    [[nodiscard]] virtual std::optional<double> balance() const { return std::nullopt; }
    // Whether the balance and the rules above are those of this service's account: a price another service names
    // is judged by what is known of that service alone.
    [[nodiscard]] virtual bool isAccountOf(const QUuid & /*providerID*/) const { return true; }
};

// The desktop notices of the runs. The notifications part installs its own; until then nothing is shown.
class GenerationNotices {
public:
    virtual ~GenerationNotices() = default;
    // Whether finished work may be announced (asking for permission first when it has not been asked).
    virtual QCoro::Task<bool> prepareReadyNotifications() { co_return false; }
    virtual void notifyLowCredits(double /*balance*/, double /*lastCost*/) {}
    // Whether a "notify." setting is on (an absent one is).
    [[nodiscard]] virtual bool notificationSettingEnabled(const QString & /*key*/) const { return true; }
    // Posts the notice of one finished piece of work, when notices are allowed.
    virtual void notifyAssetReady(const GeneratedAsset & /*asset*/) {}
    // Posts that storyboard scenes (1-based numbers) finished their video, with the body text.
    virtual void notifyScenesReady(const QList<qint64> & /*sceneNumbers*/, const QString & /*body*/) {}
};

// A job that the general chat's model started on the service: its status tool and that tool's arguments.
struct GeneralChatJob {
    QString jobID;
    QString kind; // "video", "image", ...
    QString tool;
    JSONValue::Object arguments;

    bool operator==(const GeneralChatJob &) const = default;
};

// Whether the relaxed queue takes the draft, and up to which length.
struct RelaxedQueueStatus {
    bool allowed = false;
    std::optional<qint64> maximumSeconds;

    bool operator==(const RelaxedQueueStatus &) const = default;
};

// One model a tool offers, with the label shown for it.
struct ModelChoice {
    QString model;
    QString label;

    bool operator==(const ModelChoice &) const = default;
};

// The Create screen's logic without a screen: the engine that would run the draft and what it accepts, the choices
// offered, the draft's checks, and every operation that changes the draft while keeping it within the engine.
// Queries read the model's published state (the configuration, the providers' server information, the draft) and
// change nothing. They run on every redraw, so the routers, ranked tools, model families, the chosen tool and its
// capabilities are kept until the configuration, the providers or their tool lists change (the last two also until
// the draft or the selected provider does). A feature object of the model; main thread only.
class GenerationRuns final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (the one attached before, when there is one) and installs the source selection
    // the provider connections call after a provider changes.
    static GenerationRuns *attach(AppModel &model);
    [[nodiscard]] static GenerationRuns *of(const AppModel &model);

    [[nodiscard]] AppModel &model() const { return *m_model; }
    void setCredits(std::shared_ptr<GenerationCreditsAccess> credits) { m_credits = std::move(credits); }
    [[nodiscard]] bool relaxedAllowed() const { return m_credits && m_credits->relaxedAllowed(); }
    void setNotices(std::shared_ptr<GenerationNotices> notices) { m_notices = std::move(notices); }
    [[nodiscard]] const std::shared_ptr<GenerationNotices> &notices() const { return m_notices; }
    // Asks the shell for the program's own notification settings (there is no system page to open).
    void openNotificationSettings();
    // Records a usage event ("generation_started" with its properties); empty: nothing is recorded.
    std::function<void(const QString &event, const JSONValue::Object &properties)> recordEvent;

    // Fills the scene renders' seams with these runs (StoryboardRenderingSeams.cpp): a project-engine price goes to
    // the quote confirmation; a scene's sources come from the ranked tools and their routers' model values; an
    // external render selects its source and runs as a Create-screen run with its storyboard target queued; a
    // video tool's capabilities are its router's; finished files reach the storyboard through the rendering's
    // upload; finished scenes are announced through the notices. The seams hold both sides weakly.
    void serveStoryboardRendering(StoryboardRendering &rendering);

    // --- Runs (GenerationRun.cpp, QuoteConfirmation.cpp)

    // What a start does about a kept receipt of the same work (a paid call whose answer was lost): refuse, saying
    // so (the person is to check on it first), or make another piece anyway (the person chose "Make another").
    enum class KeptReceiptChoice { checkFirst, makeAnother };
    // The start button: drops a queued storyboard target, cancels the run before and starts a new one that carries
    // the price the button showed. A start call already sent is never abandoned: its answer is still taken in.
    // While a kept receipt of the same work stands (and the person did not choose to make another), nothing is
    // asked or sent: the run fails with the lost-answer text.
    void startGeneration(std::optional<double> priceShownOnButton,
        KeptReceiptChoice choice = KeptReceiptChoice::checkFirst);
    // One run of the current draft on the selected provider (with the storyboard target queued for it), without a
    // button price. Never throws: every outcome ends in the generation state.
    QCoro::Task<> generate(CancellationToken token = {});
    // One run of a draft of its own on a service of its own (a scene rendered on another service), for the target:
    // the Create pages' drafts and the service the program works with are left as the person left them.
    QCoro::Task<> generate(GenerationDraft draft, QUuid providerID, std::optional<StoryboardAttachmentTarget> target,
        CancellationToken token = {});
    // The draft a run on a source starts from, as a copy: the kind's standard settings with the tool and model,
    // fitted to that engine. No page's draft and not the selected service are read or changed.
    [[nodiscard]] GenerationDraft sourceDraft(CreationKind kind, const QUuid &providerID, const QString &toolName,
        const QString &model);
    // Whether the engine that would run the draft on the provider takes words to avoid.
    [[nodiscard]] bool takesAvoidWords(const GenerationDraft &draft, const QUuid &providerID) const;
    // Where the next run's result goes in a storyboard; taken by that run.
    void setQueuedStoryboardTarget(std::optional<StoryboardAttachmentTarget> target) { m_queuedTarget = std::move(target); }
    [[nodiscard]] const std::optional<StoryboardAttachmentTarget> &queuedStoryboardTarget() const { return m_queuedTarget; }
    // The price the button showed for the run it started, while that run is under way; none once the run ends
    // by any road, and never seen by another run's quote or a scene render's.
    [[nodiscard]] std::optional<double> priceShownOnButton() const { return m_priceShownOnButton; }
    [[nodiscard]] bool announcesReady() const { return m_announcesReady; }

    // A quote goes on without asking under a batch allowance or a spend rule; otherwise the confirmation opens.
    // (A run from the start button also lets its own quote go on near the price the button showed.) A project-engine
    // start of a scene whose earlier start is kept asks nothing and spends no batch allowance: the kept call goes
    // again as it was sent.
    void presentQuote(GenerationQuote quote);
    // A storyboard render's held call (its answer lost) asked for again as it was sent, in place of a new price or
    // call: said so in the generation state ("Checking the paid request that was sent before..."), or why it was not
    // sent (on its way, its service not connected).
    void checkHeldCall(const ConfirmedCallReceipt &receipt, CancellationToken token = {});
    // The held call of a character's picture in the open film (its main picture, else its portrait): kept with its
    // answer lost, under the account signed in now, not set aside; none when there is none (or no film is open). The
    // picture's buttons read Check again over it and send it with checkHeldCall.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> heldCharacterPicture(const QString &characterUID, bool mainPicture) const;
    // Whether the start button's press spends `price` for a draft of `kind` without the question: a spend rule
    // covers it, or it is small beside the known balance (below 5 %, and below 5,000 credits).
    [[nodiscard]] bool pressSpendsWithoutAsking(CreationKind kind, double price) const;
    // Confirms the quote in the generation state (nothing otherwise) and makes the confirmed call.
    void confirmQuote();
    QCoro::Task<> runConfirmedQuote(GenerationQuote quote, CancellationToken token = {});
    // After every confirmed call: the balance is read again; a cost above it brings the low-credits notice.
    void noteCharge(const GenerationQuote &quote);
    // The person stops waiting: nothing started is recalled, every started job stays queued.
    void stopWaiting();
    void cancelStoryboardBatch();
    QCoro::Task<> startSceneWithProjectEngine(GenerationQuote quote, StoryboardAttachmentTarget target,
        WorkspaceConfiguration workspace, CancellationToken token = {});
    // The open film's workspace and the target when the quote is a project-engine start of a scene's frame or clip.
    [[nodiscard]] std::optional<std::pair<StoryboardAttachmentTarget, WorkspaceConfiguration>> projectEngineSceneStart(
        const GenerationQuote &quote) const;
    // The key of a scene's project-engine start of one kind among the paid calls (road "scene.start").
    [[nodiscard]] static QString sceneStartKey(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind);
    // The scene's kept start of that kind, whose answer was lost; none when there is none.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> keptSceneStart(const QString &storyboardID, const QString &sceneUID,
        StoryboardMediaType kind) const;
    // Check again: sends the kept start as it was (nothing priced or asked); false when none is kept.
    bool checkAgainSceneStart(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind);
    // The scene start road's follower: a start that an answer said started, however it was read (the inspector's
    // press or Check again, a batch, Activity, a launch), followed as the start's own run follows it: the film read
    // again, its scene's render polled until it is shot, the batch item it belongs to completed. `receiptID` names
    // the kept call handed over to the road's follower, told once the render is followed.
    QCoro::Task<> followSceneStart(StoryboardAttachmentTarget target, std::optional<QUuid> receiptID = std::nullopt);
    // The held call of a scene's frame or clip (its answer lost, under the account signed in now, not set aside): the
    // project engine's kept start, else a render on another service kept for the scene; none when there is none.
    [[nodiscard]] std::optional<ConfirmedCallReceipt> heldSceneMedia(const QString &storyboardID, const QString &sceneUID,
        StoryboardMediaType kind) const;
    // Check again on the scene's own button: sends that held call as it was (nothing priced or asked), said so in the
    // activity line; false when none is held or it is on its way.
    bool checkHeldSceneMedia(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind);
    // Sets the scene's held call aside (its kept start, else its held render; it stays in Activity, never sent again),
    // so that the scene's next start is priced and charged anew. When the disk refuses, it stays held and the activity
    // line says so.
    void makeAnotherSceneStart(const QString &storyboardID, const QString &sceneUID, StoryboardMediaType kind);

    // --- Confirmed calls whose answer was lost (UnansweredCalls.cpp). A confirmed call is written down (its
    // receipt, beside the recovery queue) before it is sent and forgotten once any answer to it is read; a call
    // whose answer never came stays kept, and the person is told that the work may have started and been charged.

    // "Check again": sends every kept call whose provider is connected again (with a kind, only the Create page's
    // own calls of that kind), exactly as it was sent (the same operation id, so the service charges nothing twice),
    // and takes in the answers like a confirmed call's; only what the rule of kept calls lets go is sent (never a
    // call without an operation id, one set aside by "Make another" or another account's). Saved work whose status
    // could not be read is followed again. With `only`, the one kept call a button stands for is sent and no other.
    // False when nothing was sent or followed: none kept, or already being sent, or (said so) their providers not
    // connected.
    bool checkAgain(std::optional<CreationKind> kind = std::nullopt, std::optional<QUuid> only = std::nullopt);
    // The kept receipts of calls to a provider that hold their work for the account signed in now (none set aside),
    // oldest first; with a kind, only the Create page's own calls of that kind (no storyboard render's).
    [[nodiscard]] std::vector<ConfirmedCallReceipt> keptReceipts(const QUuid &providerID,
        std::optional<CreationKind> kind = std::nullopt) const;
    // Whether one of those receipts is being sent again now.
    [[nodiscard]] bool isCheckingAgain(const QUuid &providerID, std::optional<CreationKind> kind = std::nullopt) const;
    // Whether a text is what is said of a kept call whose answer was lost (keptCallText of any provider, the paid
    // roads' lost text): a page shows it only from a held call of its own, and it goes once no call is held.
    [[nodiscard]] bool isKeptCallText(const QString &text) const;
    // Once the kept call a lost line was said of is settled or set aside (without one known: once no kept call holds
    // any work), the latest update and the failure that say it is held go, on every page that shows them.
    void followHeldCalls();
    // The kept receipt of the same work (the provider, the draft's kind and prompt, the tool when one is named, the
    // storyboard target) that still stands in the way of a new paid call: none when there is none, or when the
    // person chose to make another piece after it was kept (the receipt is then set aside in the file).
    [[nodiscard]] std::optional<ConfirmedCallReceipt> standingReceipt(const QUuid &providerID,
        const GenerationDraft &draft, const QString &toolName = {},
        const std::optional<StoryboardAttachmentTarget> &target = std::nullopt) const;
    // Activity's Check again of one kept call, whatever sent it: sends it again exactly as it was sent (the same
    // operation id and expected cost), and only under the account it names. A Create screen's call goes on its
    // provider and its answer is taken in as a start answer's; a paid road's call goes through the account's client
    // (its provider's, else the film workspace's) and its answer is read for what became of it (its road, which
    // follows the kept receipts, prices anew once it is settled). Returns what the person reads
    // (keptCallOutcomeText, or why nothing was sent). A call without an operation id is never sent: it says where
    // to read what came of it (keptCallUnrepeatableText). Never throws.
    QCoro::Task<QString> checkKeptCall(QUuid receiptID);
    // "The answer from <provider> was lost on the way. ... Check again asks for it without paying twice."
    [[nodiscard]] QString lostAnswerText(const QString &providerName) const;
    // What the Create screen says of its kept call: lostAnswerText, or for a call without an operation id that it is
    // not sent again and where to look.
    [[nodiscard]] QString keptCallText(const ConfirmedCallReceipt &receipt) const;
    // Sends one kept call again on its provider's client and takes in the answer; what the rule of kept calls bars
    // (no operation id, set aside, another account's, no longer kept) is not sent. Never throws. The model core runs it for every kept call once per launch, when the call's provider
    // has a client.
    QCoro::Task<> resendConfirmedCall(ConfirmedCallReceipt receipt, std::shared_ptr<MCPClient> client,
        CancellationToken token = {});

    // What the Create screen asks when a prompt improvement has a price: true to pay it.
    using ImprovementConfirmer = std::function<QCoro::Task<bool>(double credits)>;
    // A better prompt through the workspace's "enhance_prompt" ("video", "edit" or "image" mode) and the credits it
    // cost: free, or priced below 200 credits and then paid only under the mode's spend rule or after the confirmer
    // said yes, through the paid call `improvement()`. While that holds a lost improvement, this is its Check again
    // (the same call, operation id and expected cost; `prompt` and `mode` are not used). Throws the refusal
    // ("nothing was spent"), the call's error, or the lost or travelling call's text; the draft is never changed.
    QCoro::Task<std::pair<QString, std::optional<double>>> improvePrompt(
        QString prompt, QString mode, ImprovementConfirmer confirmer);
    // The prompt improvement's paid call: a lost one is held here and on disk (across a quit) until Check again.
    [[nodiscard]] PaidCall &improvement();

    // --- Tracking and the recovery queue (GenerationTracking.cpp)

    // Enters a started job in the recovery queue (an id already there keeps its entry) and writes the queue file.
    void addPendingGeneration(const PendingGeneration &pending);
    // Takes a job out of the recovery queue and writes the queue file.
    void removePendingGeneration(const QUuid &id);
    // Writes the queue as it is now; a failure is shown on the activity line and the next save writes it all.
    void saveRecoveryQueue();
    [[nodiscard]] qint64 recoveryQueueSaves() const { return m_queueSaves; }
    // The tool and arguments a saved job is polled with: the configured status tool the server lists, unless the
    // job keeps its own.
    [[nodiscard]] std::pair<QString, JSONValue::Object> statusCall(const PendingGeneration &pending) const;
    // Polls a queued job until its media are delivered (returns), the provider reports a failed status (the job
    // leaves the queue; throws), or the polls are used up (the job stays queued; throws the still-rendering text,
    // or, when the job kept saying it was completed without media, removes it and says so). Sleeps on the
    // environment's sleeper; a job resumed after a restart polls at once.
    QCoro::Task<> track(PendingGeneration pending, std::shared_ptr<MCPClient> client, bool resumed, CancellationToken token = {});
    // The recovery task of one saved job: tracks it again and says why when that fails. Never throws.
    QCoro::Task<> refreshPending(PendingGeneration pending, std::shared_ptr<MCPClient> client, CancellationToken token = {});
    // Queues and follows a job that the general chat started, when its tool is a configured status tool and its
    // arguments confirm nothing; false when it was not taken (already known, no workspace, or refused).
    bool trackChatGeneration(const GeneralChatJob &job, const QString &prompt);

    // --- Delivery (GenerationDelivery.cpp)

    // Finished media: at the head of the library (an earlier delivery of the same generation replaced), selected,
    // the library written, attached to their storyboard target, the job out of the queue, and a result of the
    // Create screen announced. Never throws.
    // Where the service wrote no sentence, the piece is named by its prompt, and `charged` is said with it.
    QCoro::Task<> completeGeneration(std::vector<GeneratedAsset> assets, QString message,
        std::optional<QUuid> generationID, std::optional<StoryboardAttachmentTarget> target, QString providerName,
        QString modelName, std::optional<QString> jobID, CancellationToken token = {},
        std::optional<double> charged = std::nullopt);
    // Finished media at the head of the library (an earlier delivery of the same generation replaced), the first
    // selected, and the library written; nothing else (no queue, no announcement, no generation state). A library
    // the disk refuses leaves the pieces noted beside it (AssetStore::noteUnwritten), for the next start to take in.
    // Whether they are kept on disk (in the library or in the note). Never throws.
    bool keepInLibrary(const std::vector<GeneratedAsset> &assets, const std::optional<QUuid> &generationID);
    // Puts a finished result in place on its storyboard target and says how it went on the activity line. A result
    // that could not be put in place (it is in My work already) is kept among the unattached results until it is, so
    // that its work offers it again at no charge. Never throws. Whether it was put in place (or is being saved by the
    // service's import).
    QCoro::Task<bool> attachResult(GeneratedAsset asset, StoryboardAttachmentTarget target, QString providerName,
        QString modelName, std::optional<QString> jobID);
    // A finished storyboard render, paid for, that could not be put in place.
    struct UnattachedResult {
        GeneratedAsset asset;
        StoryboardAttachmentTarget target;
        QString providerName;
        QString modelName;
        std::optional<QString> jobID;
    };
    // The unattached picture of a character in the open film (its main picture, else its portrait); none when there is
    // none.
    [[nodiscard]] std::optional<UnattachedResult> unattachedCharacterPicture(const QString &characterUID, bool mainPicture) const;
    // Puts an unattached result in place again (attachResult): nothing is drawn or charged.
    void attachAgain(UnattachedResult result);
    // Seams (tests replace them). The attachment a completion runs (attachResult when empty), and the address the
    // storyboard server fetches a result from (its https source when empty).
    std::function<QCoro::Task<>(GeneratedAsset asset, StoryboardAttachmentTarget target, QString providerName,
        QString modelName, std::optional<QString> jobID)>
        attachToStoryboard;
    std::function<QCoro::Task<QUrl>(GeneratedAsset asset, std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace)>
        uploadGeneratedMedia;

    // --- Account library and the Create screen's result (GenerationDelivery.cpp)

    // Keeps the account behind a provider's connection; for the selected provider the library follows it.
    void updateConnectedProfile(const ConnectedAccountProfile &profile, const QUuid &providerID);
    // Shows the library of another account (none: signed out, an empty library); the same account changes nothing.
    void switchLibraryAccount(const std::optional<QString> &accountID);
    // The Create screen starts a generation: the next asset that was not in the library becomes its result.
    void beginAwaitingCreateResult();
    // Picks the result while one is awaited (run after every change of the library's assets).
    void noteCreateResult();
    [[nodiscard]] const std::optional<QUuid> &createResultID() const { return m_createResultID; }
    [[nodiscard]] bool createAwaiting() const { return m_createAwaiting; }

    // The last finished result of the Create screen, for the in-app ready notice.
    [[nodiscard]] const std::optional<GeneratedAsset> &readyNotice() const { return m_readyNotice; }
    // Why the library kept on this computer could not be written (its newest pieces are not kept yet); none once it
    // is written. It is written again with every change of the library and, until it goes through, every
    // kLibraryRetryInterval on the model's sleeper (room may come back on the disk).
    [[nodiscard]] const std::optional<QString> &libraryWriteFailure() const { return m_libraryWriteFailure; }
    static constexpr std::chrono::seconds kLibraryRetryInterval{30};
    // The shell takes the notice down (closed, opened or timed out).
    void setReadyNotice(std::optional<GeneratedAsset> notice);

    // --- Engine queries

    // The selected provider, else the first one; none while there are no providers.
    [[nodiscard]] const MCPProvider *selectedProvider() const;
    // A provider's router: its managed provider's policies, else those of the first managed provider sharing a
    // tool name with the provider's server, else none.
    [[nodiscard]] GenerationRouter generationRouter(const QUuid &providerID) const;
    [[nodiscard]] const MCPServerInfo *selectedServerInfo() const;
    [[nodiscard]] std::vector<MCPTool> selectedProviderTools() const;
    [[nodiscard]] std::vector<MCPTool> rankedTools(CreationKind kind, const QUuid &providerID) const;
    // The tool that would run the draft; none when no tool of the selected provider serves it.
    [[nodiscard]] std::optional<MCPTool> selectedTool() const;
    [[nodiscard]] std::optional<VideoToolCapabilities> selectedToolCapabilities() const;
    // None: the engine makes one shot at a time.
    [[nodiscard]] std::optional<qint64> multiShotLimit() const;
    // None: the relaxed queue is not offered for this draft.
    [[nodiscard]] std::optional<RelaxedQueueStatus> relaxedQueueStatus() const;
    [[nodiscard]] std::vector<VideoModelFamilyOption> videoModelFamilies() const;
    // The "generate_sound" tool of the selected provider, when its server lists one.
    [[nodiscard]] std::optional<MCPTool> soundRoute() const;
    // The provider the service's own calls go to: the first built-in one, else the selected one.
    [[nodiscard]] QUuid builtInProviderID() const;

    // --- Choices

    [[nodiscard]] std::optional<VideoModelFamilyOption> selectedVideoModelFamily() const;
    [[nodiscard]] std::vector<StudioChoiceConfiguration> videoResolutionChoices() const;
    [[nodiscard]] std::vector<StudioChoiceConfiguration> videoBitrateChoices() const;
    // The model rules of an image draft's tool; none for other kinds.
    [[nodiscard]] std::optional<ModelInputs> selectedModelInputs() const;
    // How many reference pictures the image engine takes; none when it sets no limit.
    [[nodiscard]] std::optional<qint64> referenceImageLimit() const;
    [[nodiscard]] QStringList aspectRatioChoices() const;
    [[nodiscard]] std::vector<StudioChoiceConfiguration> imageResolutionChoices() const;
    // A localisation key; the caller translates it.
    [[nodiscard]] QString createHeadline() const;
    [[nodiscard]] std::optional<DurationRangeConfiguration> durationChoices() const;
    [[nodiscard]] bool isSelectedProviderConnected() const;
    [[nodiscard]] bool supportsPublicSharing() const;
    // The models of the selected provider's tools for a kind, tool after tool.
    [[nodiscard]] std::vector<ModelChoice> modelChoices(CreationKind kind) const;
    [[nodiscard]] std::vector<ToolFormField> extraOptionFields() const;
    [[nodiscard]] bool supportsReferenceLabels() const;

    // --- Checks

    // The first reason the draft cannot run, or none when it can.
    [[nodiscard]] std::optional<QString> validateDraft() const;
    // What the draft holds that its engine cannot take (a file of a kind it takes none of, or more than it takes; an
    // inspiration, a voice, lyrics), in the person's words; none when it takes them all.
    [[nodiscard]] std::optional<QString> untakenInputs() const;

    // --- Draft operations

    // Keeps the image settings sound for every kind, and an image draft's aspect ratio within its engine. The
    // pictures the person gave stay, however many the engine takes: `untakenInputs` names those it cannot.
    void conformDraftToEngine();
    // Gives a video draft without a model the first model family, then fits its settings to its tool. Its files
    // and shots stay whatever the tool takes; `validateDraft` names those it cannot.
    void applySourceSelection();
    // Takes the person's default model of the kind and the first ranked tool offering it.
    void restoreSourceSelection(CreationKind kind);
    void setReferenceLabel(const QString &label, const QUuid &referenceID);
    // Selects a provider (without reconnecting the one already selected), a tool and a model, then fits the draft.
    void selectSource(const QUuid &providerID, const QString &toolName, const QString &model);

    void attachReferences(const QList<QUrl> &urls, ReferenceRole role);
    void addKlingElement(const QList<QUrl> &urls, bool isClip);
    void addKlingElementReferences(const QList<QUrl> &urls, const QUuid &elementID);
    void removeKlingElementReference(const QUuid &referenceID, const QUuid &elementID);
    void addVoiceSample(const QList<QUrl> &urls);

    // Switches the draft to the kind's page. Each page keeps its own draft (its words, files, engine, shape and
    // settings): the draft of the page left is set aside whole and comes back with it, so that no page changes or
    // sends what another page holds; a page's first visit starts from the kind's defaults with the engine, shape and
    // words to avoid the person left on it at the last launch. The kind already shown changes nothing.
    void selectCreationKind(CreationKind kind);
    void makeSoundtrack(const QUrl &media, const QString &title, const std::optional<QUrl> &preview);
    // Seams of the music section, which builds later (the program fills them from its music operations). The
    // tool a music creation would use now; empty or none: no soundtrack is offered.
    std::function<std::optional<MCPTool>()> musicRoute;
    // A soundtrack request for a film too long to hand over whole: its frames, title and logline. Empty: nothing.
    std::function<void(std::vector<QUrl> frames, QString title, std::optional<QString> logline)> makeSoundtrackFromFrames;
    // Adds an inspiration to the music draft unless its kind is full or its address is already there.
    void applyMusicInspo(MusicInspo::Kind kind, const QUrl &url, const QString &title, const std::optional<QUrl> &preview);
    // Drops every kept query result (also done whenever the configuration, the providers or their tools change).
    void forgetQueries() const;

    // Asks the shell to show a section ("music"); the serial counts the requests.
    void requestTool(const std::optional<QString> &tool);
    [[nodiscard]] const std::optional<QString> &toolRequest() const { return m_toolRequest; }
    [[nodiscard]] qint64 toolRequestSerial() const { return m_toolRequestSerial; }

    // The local and the remote library merged, each asset once (by provider and remote id, and by media address).
    [[nodiscard]] std::vector<GeneratedAsset> libraryAssets() const;

    // --- Reuse of finished work and price previews (AssetReuse.cpp). The reuse operations change the draft and
    // ask for the Create screen; nothing is sent. An asset without an https address is not reused.

    // The same prompt with the picture as a reference, on an image draft.
    void moreLikeThis(const GeneratedAsset &asset);
    // The picture as a reference with an empty prompt, the prompt field focused.
    void editPicture(const GeneratedAsset &asset);
    // A video draft of the picture: the closest offered frame, the picture as first frame where the engine takes one.
    void animatePicture(const GeneratedAsset &asset);
    // Adds the picture to the current draft's references (a video draft stays one; others become image drafts).
    void useAsReference(const GeneratedAsset &asset);
    // A prompt from another screen for the kind (music keeps 500 characters in the simple mode, others 8000).
    void handOverPrompt(const QString &text, CreationKind kind);
    // "Try this" on a showcase example, for the form's `kind`: the kind (reset to its defaults only when it
    // changes), the engine of the first connected provider whose best-ranked tool offers the example's model, the
    // music mode and an "instrumental" flag, the shape when the engine offers it, the input picture (replacing every
    // reference; a first frame where a video engine takes one), the prompt (also kept as the kind's remembered
    // prompt); then the composer is asked to focus.
    void applyShowcaseItem(const ShowcaseItem &item, CreationKind kind);
    void openCreate(CreationKind kind, bool attachRequested, std::optional<MusicMode> musicMode = std::nullopt);
    // Read once by the Create screen: the draft was handed over; the screen should offer to attach a file.
    bool promptHandedOver = false;
    bool createAttachRequested = false;
    // The last prompt of each kind while the program runs; the Create screen puts a kind's back when it switches to
    // that kind (none kept: an empty prompt).
    std::map<CreationKind, QString> createPrompts;

    // The draft the Create screen would hold right after a switch to the kind; the published draft is left as it was.
    [[nodiscard]] GenerationDraft standardDraft(CreationKind kind);
    // The price of the kind's standard draft, kept 300 s per account scope, provider and draft. Throws the call's
    // error (the kept price stays).
    QCoro::Task<std::optional<double>> previewPrice(CreationKind kind, MusicMode musicMode = MusicMode::simple);
    // The price of a draft (the current one when none) on the tool the router would choose, asked with the
    // confirmation field set to false; none when the tool cannot quote. An answer that started work anyway is taken
    // in as a started run (its media delivered, its job queued), and that tool is not asked for previews again.
    // An answer that reports started work (`started` true, a job id, media) is never read as a price.
    QCoro::Task<std::optional<double>> quoteDraft(std::optional<GenerationDraft> draft = std::nullopt);
    // The price of one picture of a portrait (or board picture) on a source, asked from its "generate_image" with
    // "confirm" false; nothing is made. Throws MCPClientError::transport(0, text): "This image model does not
    // expose a safe price preview. ..." (another tool, not listed, no "confirm" in its schema, or an answer that
    // started work, which is taken in like a started run's), "The image service is disconnected. ...", "Add a
    // portrait description, then check the price again." (blank prompt, nothing called); the router's, the
    // call's and the quote reading's errors as they are.
    QCoro::Task<double> quotePortrait(GenerationSourceOption source, QString prompt, QString aspectRatio);
    // The cache key of a preview: account scope | provider | every field of the draft.
    [[nodiscard]] QString previewKey(const GenerationDraft &draft) const;
    // Takes in work that a price check outside the runs started anyway (the credits' video rate probe), as a
    // run's start answer is: media to the library, a job to the recovery queue with its tracking started at once.
    // `asked` holds what the check asked for (its kind, prompt and model), `providerID` where it ran. Never throws.
    void takeInStartedPriceCheck(MCPCallResult result, GenerationDraft asked, QUuid providerID);

signals:
    void toolRequested();
    void readyNoticeChanged();
    // A desktop notice was clicked: the main window is brought forward (and the asset opened, when it has one).
    void noticeActivated();
    void openAsset(const QString &assetID);
    void createResultChanged();
    void libraryWriteChanged();
    // A storyboard render became unattached, or was put in place since.
    void unattachedResultsChanged();

private:
    explicit GenerationRuns(AppModel &model);

    [[nodiscard]] const std::vector<MCPTool> &selectedTools() const;
    // The tools a provider's server lists (none while it is not connected).
    [[nodiscard]] const std::vector<MCPTool> &providerTools(const QUuid &providerID) const;
    // The draft and the service the engine queries read and the draft operations change: the model's (the page the
    // person is on) unless a copy is being fitted (`fitted`).
    [[nodiscard]] const GenerationDraft &workingDraft() const;
    [[nodiscard]] QUuid workingProviderID() const;
    // Runs `fit` (conforming operations) on a copy of a draft for a provider and returns the copy as fitted; the
    // model's draft and selection are neither read nor changed meanwhile.
    GenerationDraft fitted(GenerationDraft draft, QUuid providerID, const std::function<void()> &fit);
    // The draft's model, else the tool's default model, else empty.
    [[nodiscard]] QString modelOrDefault(const MCPTool &tool) const;
    void updateDraft(const std::function<void(GenerationDraft &)> &change);
    // An image draft with `prompt` and the picture at `url` as its one reference, handed to the Create screen.
    void startPictureDraft(const QUrl &url, const QString &prompt, bool focusPrompt);

    // What one start call is made with: the provider (its id and name), its tools and client, and the draft.
    struct StartContext {
        QUuid providerID;
        QString providerName;
        std::vector<MCPTool> tools;
        std::shared_ptr<MCPClient> client;
        GenerationDraft draft;
        std::optional<StoryboardAttachmentTarget> target;
        // The credits the confirmed call was charged, as its receipt confirmed them (none for an unpriced call).
        std::optional<double> charged;
    };
    // One run; `button` is the price the start button showed for it (none for a run started otherwise) and
    // `buttonRun` the number startGeneration gave it (0 for none).
    QCoro::Task<> runGeneration(GenerationDraft draft, QUuid providerID, std::optional<StoryboardAttachmentTarget> target,
        std::optional<double> button, quint64 buttonRun, CancellationToken token);
    // presentQuote with the price shown on the button of the run that quoted.
    void presentQuote(GenerationQuote quote, std::optional<double> priceShownOnButton);
    // Media to the library, a job to the recovery queue, anything else a failure. With `token` cancelled (the
    // person stopped waiting after the call was sent) the answer is still taken in, but the state is left alone.
    QCoro::Task<> handleStartOutput(GenerationOutput output, StartContext context, CancellationToken token);
    QCoro::Task<> confirmedCall(GenerationQuote quote, CancellationToken token);
    // Sends a kept call on the paid road and reads the answer: a lost one keeps the receipt and says the work may
    // have been charged; one naming another operation id or cost keeps it too and says what was wrong; one the
    // Create road's rule (readCreateStartAnswer) reads as started nothing forgets it and says so, one with nothing to
    // follow keeps it, never to be sent again, and says where to look; any other answer forgets it and is taken in (a
    // new price asks again, media and jobs go on as a start answer's).
    // `classifiedKind`: the kind a failure is classified and recorded as (none: not recorded).
    // Returns how the call ended (a new price asked for counts as refused: nothing was charged).
    QCoro::Task<PaidCallOutcome> sendConfirmedCall(ConfirmedCallReceipt receipt, MCPTool tool, StartContext context,
        std::optional<CreationKind> classifiedKind, CancellationToken token);
    // Ends a failed run: idle for a cancellation, else the failure's text as the state and the activity line
    // (classified and recorded for a confirmed call of that kind). A stopped or replaced run changes nothing.
    void failRun(const std::exception_ptr &error, std::optional<CreationKind> classifiedKind, const CancellationToken &token);
    // A quote without an operation id gets one when the tool takes one, so every confirmation sends the same id.
    void giveOperationID(GenerationQuote &quote) const;
    // Takes in the work a price check started anyway (its media delivered, its job queued and followed) and asks
    // that tool for no more previews.
    QCoro::Task<> takeInPreviewStart(MCPCallResult result, GenerationDraft priced, MCPTool tool, QUuid providerID,
        QString providerName);
    // Media a price check started go to the library; its job goes to the recovery queue and is followed at once.
    QCoro::Task<> takeInStartedWork(MCPCallResult result, GenerationDraft priced, QUuid providerID, QString providerName);
    // Music and speech without a storyboard target are followed inside the run.
    QCoro::Task<> trackInRun(PendingGeneration pending, std::shared_ptr<MCPClient> client, CancellationToken token);
    static QCoro::Task<QUrl> reachableMedia(GeneratedAsset asset, std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace);
    // Writes the library file; a failure is said once and the file is written again at the next library change and
    // on the retry's beat until it goes through.
    void writeLibrary();
    // One write; true when the file was written.
    bool saveLibrary();
    // After a charge: the next reading of the balance asks the service.
    void forgetBalanceReading();
    // The story chat's kept balance goes (the paid road has the account's balance read again itself).
    void forgetStoryChatBalance();
    [[nodiscard]] CancellationToken beginRunTask();
    [[nodiscard]] std::optional<double> knownBalance(const GenerationQuote &quote) const;
    // Whether the person's rule for the kind lets this cost of this service go on without asking.
    [[nodiscard]] bool ruleAllows(SpendKind kind, const QUuid &providerID, std::optional<double> cost,
        std::optional<double> balance) const;

    // The draft-bound results, valid while the selected provider and the draft are those kept here.
    struct DraftQueries {
        QUuid providerID;
        GenerationDraft draft;
        std::optional<std::optional<MCPTool>> tool;
        std::optional<std::optional<VideoToolCapabilities>> capabilities;
    };
    DraftQueries &draftQueries() const;

    AppModel *m_model; // the owner: the model deletes its features before itself
    mutable std::map<QUuid, GenerationRouter> m_routers;
    mutable std::map<std::pair<CreationKind, QUuid>, std::vector<MCPTool>> m_rankedTools;
    mutable std::optional<std::vector<VideoModelFamilyOption>> m_families;
    mutable std::optional<DraftQueries> m_draftQueries;
    struct WorkingDraft {
        GenerationDraft draft;
        QUuid providerID;
    };
    std::optional<WorkingDraft> m_working;
    std::shared_ptr<GenerationCreditsAccess> m_credits;
    std::shared_ptr<GenerationNotices> m_notices;
    QPointer<PaidCall> m_improvement;
    struct PreviewPrice {
        QDateTime quotedAt;
        std::optional<double> credits;
    };
    std::map<QString, PreviewPrice> m_previewPrices;
    // Tools that started work when asked for a price only: never asked for one again in this run of the program.
    QSet<QString> m_previewRefusedTools;
    std::optional<double> m_priceShownOnButton;
    // The number of the button's latest run, which m_priceShownOnButton belongs to.
    quint64 m_buttonRuns = 0;
    std::optional<StoryboardAttachmentTarget> m_queuedTarget;
    std::optional<CancellationSource> m_runTask;
    bool m_announcesReady = false;
    std::optional<GeneratedAsset> m_readyNotice;
    std::vector<UnattachedResult> m_unattached;
    // The account the paid calls went under when the saved work last changed.
    std::optional<QString> m_runAccount;
    // The kept call the lost line said last is of (followHeldCalls).
    std::optional<QUuid> m_lostLineReceipt;
    QSet<QString> m_trackedChatJobs;
    QSet<QUuid> m_createKnownAssetIDs;
    bool m_createAwaiting = false;
    std::optional<QUuid> m_createResultID;
    qint64 m_queueSaves = 0;
    std::optional<QString> m_libraryWriteFailure;
    TaskSlot m_libraryRetry;
    std::optional<QString> m_toolRequest;
    qint64 m_toolRequestSerial = 0;
    // The drafts of the pages the person is not on now, set aside whole by selectCreationKind with the service
    // their engine was chosen on.
    struct PageDraft {
        GenerationDraft draft;
        QUuid providerID;
    };
    std::map<CreationKind, PageDraft> m_pageDrafts;
    // What a page keeps between launches: its engine (a tool of one service), its shape and its words to avoid.
    struct PageSettings {
        QUuid providerID;
        QString toolName;
        QString model;
        QString aspectRatio;
        QString negativePrompt;

        bool operator==(const PageSettings &) const = default;
    };
    [[nodiscard]] std::optional<PageSettings> storedPageSettings(CreationKind kind) const;
    // The draft a page starts from on its first visit, made from the draft of the page the person is on.
    [[nodiscard]] static GenerationDraft firstVisitDraft(const GenerationDraft &current, CreationKind kind);
    // Puts the stored settings of the draft's page into it (the engine only on the service it was chosen on).
    void restorePageSettings(GenerationDraft &draft, const std::optional<PageSettings> &stored) const;
    // Stores the page the person is on, when its settings changed since they were last stored.
    void storePageSettings();
    // The page the program starts on gets what the person left on it at the last launch.
    void restoreLaunchPage();
    // A page's stored engine that could not come back because its service was not the chosen one yet (a launch
    // before the service is chosen) waits for that service; it comes back once the page is shown on it.
    void awaitStoredEngine(CreationKind kind, const std::optional<PageSettings> &stored);
    // Puts the waiting engine of the page shown into its draft once its service is the chosen one, or once that
    // service is connected and lists it (choosing it again); true when it did.
    bool takeBackAwaitedEngine();
    std::map<CreationKind, PageSettings> m_enginesAwaitingService;
    std::map<CreationKind, PageSettings> m_storedPages;
    bool m_switchingPage = false;
};

// A value made readable: "_" and "-" as spaces, each word capitalised.
[[nodiscard]] QString readableModelValue(const QString &value);

} // namespace tessary
