#pragma once

#include "Tessary/model/PaidCall.h"

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/storyboard/data/PendingStoryboardImport.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/SceneStartPrices.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

class AppModel;
class MCPClient;
struct MCPProvider;
class StoryboardProjects;
struct StoryboardToolCall;

// The scenes of a storyboard a batch of this kind would make, in order: scenes left out of the film (`in_film`
// the bool false), scenes that have the medium (an image pass also skips scenes with a clip) or are busy with it,
// and for video the "image_voiceover" scenes (which the project engine does not animate) are not, unless
// `skipVoiceoverScenes` is false (another service renders them).
[[nodiscard]] QStringList batchSceneIDs(const std::vector<StoryboardScene> &scenes, StoryboardMediaType kind,
    const std::function<bool(const StoryboardScene &, StoryboardMediaType)> &isBusy, bool skipVoiceoverScenes = true);

// A tool or model value made readable: "_" and "-" as blanks, each word capitalised ("text_to-video" ->
// "Text To Video").
[[nodiscard]] QString readableSourceLabel(const QString &value);

// What an external render is asked to make.
struct ExternalRenderRequest {
    GenerationSourceOption source;
    QString prompt;
    QString aspectRatio;
    qint64 durationSeconds = 5;
    std::vector<ReferenceAsset> references;
    StoryboardAttachmentTarget target;
    StoryboardMediaType media = StoryboardMediaType::image;
    std::vector<KlingElementDraft> klingElements;
    std::vector<ReferenceAsset> klingVoices;
    bool videoGenerateAudio = false;
    QString voiceID;
    std::optional<QUrl> firstFrame;
};

// Whether a render takes the render-packet route: a scene frame or clip on a workspace whose server prepares
// scene renders.
[[nodiscard]] bool takesRenderPacketRoute(const StoryboardAttachmentTarget &target, StoryboardMediaType media,
    bool workspaceInEffect, bool prepareToolListed);

// The role a scene's frame takes with a video tool: first frame, else reference picture, else reference; none
// when the tool takes none of them.
[[nodiscard]] std::optional<ReferenceRole> frameRoleFor(const VideoToolCapabilities &capabilities);

// Where downloaded storyboard frames are kept: a folder in the program's own cache folder.
[[nodiscard]] QString privateFrameFolder();

// A downloaded storyboard frame kept for one run, as an owner-only file (0600) named
// "vemaris-storyboard-<UUID>.<png|webp|jpg>" by its content type, in `folder` (made when missing). The folder must
// be a real folder of this person, not a link to one; it is narrowed to 0700. None when the folder is refused or
// the file cannot be written.
[[nodiscard]] std::optional<QString> writePrivateFrame(const QByteArray &bytes, const QString &contentType,
    const QString &folder = privateFrameFolder());

// Fetches a storyboard frame into a private file: https only, a 2xx answer, an image type (none: a jpg), at most
// `maxBytes` (inclusive; the transfer stops as soon as more arrived). None on any failure.
[[nodiscard]] QCoro::Task<std::optional<QString>> fetchStoryboardFrame(QUrl url, qint64 maxBytes, CancellationToken token = {});

// The largest file sent inline to the storyboard server (inclusive).
inline constexpr qint64 kInlineMediaLimit = 52'428'800;

// The MIME type a finished file is sent with: by its extension (any case), else by the asset's kind.
[[nodiscard]] QString generatedMediaMimeType(const QString &path, MediaKind kind);

// Whether one entry of a generation-status reply says its scene is still being made: an image or video status
// (text, bool or number taken as text, any case) that is a working status, else `composing` the JSON bool true.
[[nodiscard]] bool isSceneStatusActive(const JSONValue &entry);

// The price the project engine put on a render: `cost_credits` a usable price (`priceCredits`: a JSON number or
// numeric text, finite, from 0 up to the largest price), else none. A negative price is never a price: it would
// pass every "at most" test of a spend rule or a batch allowance.
[[nodiscard]] std::optional<double> projectEnginePrice(const JSONValue::Object &reply);

// Whether a running batch takes a quoted cost without asking, and the approved credits left then: only a usable
// price that is at most the approved amount (itself within the price range) as prices are written
// (paidPriceWithinAgreed), the remainder never below 0. None: ask.
[[nodiscard]] std::optional<double> batchApprovalRemainder(std::optional<double> cost, std::optional<double> approved);

// Scene rendering on the storyboard service's own project engine: pricing and starting a scene's frame, clip or
// last frame (the price handed over as a quote), the shoot sheet's priced re-shoot, the capability tests of the
// start tool, and the two loops that keep the open storyboard in step while it renders (the generation polling)
// or is still being written (the watch); scene, cast, board and voice renders on other services and the upload of
// the person's own picture into a suggested reference slot. Installs both loops into StoryboardProjects. A feature
// object attached after the storyboard projects. Main thread only.
class StoryboardRendering final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when StoryboardProjects is not attached).
    static StoryboardRendering *attach(AppModel &model);
    [[nodiscard]] static StoryboardRendering *of(const AppModel &model);

    // --- The shoot sheet's re-shoot (always the clip)
    // Prices a re-shoot: the price and the operation id the start must send again (the reply's, else the one
    // sent). Extras replace base arguments of the same name, but `confirm` is always false. A price is a usable
    // price (`priceCredits`). Throws MCPClientError (invalidResponse without a workspace or open storyboard;
    // transport(0, text) for an error reply or "The server did not name a price for this tool").
    QCoro::Task<std::pair<double, QString>> quoteSceneGeneration(StoryboardScene scene, JSONValue::Object extras);
    // The re-shoot's own start call for the open storyboard: the start tool's name and the scene's video arguments
    // with the extras over them (the road of paid calls adds "confirm", "op_id" and "expected_cost"). Throws
    // MCPClientError::invalidResponse without a workspace or open storyboard.
    [[nodiscard]] PaidCallRequest sceneShootRequest(const StoryboardScene &scene, const JSONValue::Object &extras) const;
    // Sends a confirmed re-shoot exactly as its receipt holds it and reads its answer by the road's one rule
    // ("scene.shoot"). The balance reading is forgotten however it ends, once something may have been sent; the
    // storyboard is reloaded after a start. Throws the call's failure (MCPClientError::transport(0, text) for an error
    // reply), or what a reading that did not take it ends the call with (endUnlessTaken).
    QCoro::Task<> sendSceneShoot(QString toolName, JSONValue::Object arguments);

    // --- Capabilities of the start tool as the workspace server lists it
    [[nodiscard]] bool startSceneGenerationAccepts(const QString &property) const;
    [[nodiscard]] bool supportsLastFrame() const;

    // --- The project-engine road
    // Prices a render on the project engine in the model's generation task (replacing the run before) and hands
    // the price over as a quote. Audio is refused without a call. Failures show in the generation state and the
    // status line; a cancellation leaves the state idle.
    void startProjectEngineRender(StoryboardScene scene, StoryboardMediaType kind, StoryboardAttachmentTarget target,
        std::optional<QString> toolKind = std::nullopt);
    // The closing picture of a scene's clip; nothing when the server does not offer it.
    void generateLastFrame(const StoryboardScene &scene);
    // The scene whose last frame opens `scene` in a seamless film; none otherwise.
    [[nodiscard]] std::optional<StoryboardScene> seamlessSourceScene(const StoryboardScene &scene, bool firstLastFrame) const;
    // The run of a project-engine render (startProjectEngineRender runs it in the generation task). Never throws.
    QCoro::Task<> runProjectEngineRender(StoryboardScene scene, StoryboardMediaType kind, StoryboardAttachmentTarget target,
        std::optional<QString> toolKind, CancellationToken token);

    // --- The loops (installed into StoryboardProjects)
    // Every 3 s: reads the generation status, reloads quietly and keeps the badge's progress, until nothing is
    // working (said, announced) or 240 working readings passed, another storyboard is open, or it is cancelled.
    QCoro::Task<> pollStoryboardGenerations(QString storyboardID, QSet<QString> sceneUIDs, QString filmTitle,
        CancellationToken token);
    // One reading: whether any scene is still working. A failed reading says so and counts as working; a server
    // without the status tool is answered from the loaded scenes.
    QCoro::Task<bool> readGenerationStatus(QString storyboardID, CancellationToken token = {});
    // Every 3 s: reloads the storyboard (not quietly) until it has scenes and is no longer being written, it broke,
    // another storyboard is open, or 80 passes went by (a failure of the storyboard state when it still has no
    // scenes).
    QCoro::Task<> watchStoryboard(QString storyboardID, CancellationToken token);
    // A watch's pass reads the film as it is now: the answers other views share for a few seconds are forgotten.
    void forgetSharedStoryboardReads();

    // --- External scene renders (ExternalRenders.cpp)
    // A scene's frame, clip or voice on a chosen source: the project engine's own road for its source, else an
    // external render in the generation task. Refused ("Open a storyboard before generating a scene.") without an
    // open storyboard.
    void generateForScene(const StoryboardScene &scene, StoryboardMediaType kind, const GenerationSourceOption &source,
        std::optional<QString> prompt, std::vector<ReferenceAsset> references, std::vector<KlingElementDraft> klingElements,
        std::vector<ReferenceAsset> klingVoices, bool generateAudio);
    // --- Cast, board and voice renders (CastRenders.cpp). Each is refused (the storyboard state fails with "Open a
    // storyboard before generating a portrait." / "... a character view." / "... a reference." / "... speech.")
    // without a workspace or open project; otherwise it replaces the generation task with an external render.
    // A portrait; with `usePictureAsReference` the character's current picture goes along as a reference (its
    // storyboard picture with `storyboardPicture`, which also sends the result to the character's "image_url").
    void generatePortrait(const StoryboardCharacter &character, const QString &prompt, const GenerationSourceOption &source,
        bool usePictureAsReference, bool storyboardPicture);
    // Another view of a character, from its current picture.
    void generateCharacterAngle(const StoryboardCharacter &character, const QString &prompt, const GenerationSourceOption &source);
    // A reference-board picture: a new card with the label, or the suggested slot when one is given.
    void generateReference(const QString &label, const QString &description, const QString &assetType,
        const QString &prompt, const GenerationSourceOption &source, std::optional<StoryboardReferenceSlot> slot);
    // A voice track of a scene's text.
    void generateSpeech(const StoryboardScene &scene, const QString &text, const QString &voiceID,
        const GenerationSourceOption &source);
    // Fills a suggested slot with a picture file of the person's own: uploaded, then "fill_reference_slot", then a
    // quiet reload. A retry of the same file for the same slot (after a failure or a lost reply) sends the first
    // try's op_id again, so the service fills the slot once; a fill that went through forgets it. Throws MCPClientError::invalidResponse when `storyboardID` is not the open storyboard or no
    // workspace is in effect (nothing is uploaded), CancellationError when another storyboard was opened during the
    // upload (nothing is filled), transport(0, text) for an error answer, and the upload's errors as they are.
    QCoro::Task<> fillReferenceSlot(StoryboardReferenceSlot slot, QString imagePath, QString storyboardID);
    // Puts a local picture into the workspace's media storage. Empty: the storyboard editing's upload.
    std::function<QCoro::Task<QUrl>(QString path)> uploadPicture;

    // Connects the source, asks the render packet (stopping before any charge on a preflight issue) or fetches
    // the scene's frame, fills the draft and hands it to the generation run. Never throws.
    QCoro::Task<> startExternalRender(ExternalRenderRequest request, CancellationToken token = {});
    // Seams the generation runs fill. The draft a render on a source starts from (a copy of the kind's standard
    // settings fitted to that engine: the Create pages and the service the program works with are never read or
    // changed); runs the render's own draft on its own service for the target (the run's failures show in its own
    // state); what a video tool accepts. Empty: the standard draft as it is, the run fails with "Generation is not
    // available.", a video tool accepts no frame.
    std::function<GenerationDraft(CreationKind kind, QUuid providerID, QString toolName, QString model)> sourceDraft;
    std::function<QCoro::Task<>(GenerationDraft draft, QUuid providerID, StoryboardAttachmentTarget target,
        CancellationToken token)> runGeneration;
    std::function<VideoToolCapabilities(QUuid providerID, MCPTool tool, QString model)> videoCapabilities;
    // Fetches a frame into a private file (https only, 2xx, an image type, within the upload limit). Empty: the
    // network fetch; tests replace it.
    std::function<QCoro::Task<std::optional<QString>>(QUrl url)> downloadStoryboardFrame;

    // --- Generation sources (GenerationSources.cpp)
    // The sources of a creation kind: the project engine first for frames and clips when the storyboard server
    // lists its start tool, then the providers' tools (kept in the model's memo until their data changes).
    [[nodiscard]] std::vector<GenerationSourceOption> storyboardGenerationSources(CreationKind kind) const;
    // Every model of every ranked tool of the providers that serve the kind, by provider name (case-insensitive,
    // in the person's locale, stable).
    [[nodiscard]] std::vector<GenerationSourceOption> providerGenerationSources(CreationKind kind) const;
    [[nodiscard]] bool providerServes(const MCPProvider &provider, CreationKind kind) const;
    // A single generation run is under way (or its quote is being shown).
    [[nodiscard]] bool isGenerationBusy() const;
    // Seams the generation runs fill: a provider's tools ranked for a kind, and a tool's model values with their
    // labels (none: the value is made readable). Empty: no tools.
    std::function<std::vector<MCPTool>(CreationKind kind, QUuid providerID)> rankedTools;
    std::function<std::vector<std::pair<QString, std::optional<QString>>>(QUuid providerID, MCPTool tool)> modelOptions;

    // --- Storyboard media imports (StoryboardImports.cpp)
    // An address the storyboard server can fetch a finished file from: its https source, else the local file sent
    // with the workspace's upload tool. Throws MCPClientError::transport(0, text) ("The generated media has no
    // durable URL to import.", "The generated file is too large for MCP transfer.", the reply's error text, "Vemaris
    // did not return the uploaded media URL.") and the file's read error.
    QCoro::Task<QUrl> uploadGeneratedMedia(GeneratedAsset asset, std::shared_ptr<MCPClient> client,
        WorkspaceConfiguration workspace);
    // Writes the import queue as it is; a failure is said on the status line and the queue in memory is kept.
    void savePendingStoryboardImports();
    // Polls one saved import until the server says it completed (its record leaves the queue, the scene is
    // named, the open storyboard refreshed) or failed (its record leaves the queue, the storyboard state says it
    // needs attention), the polls run out, a call fails or it is cancelled (the record stays). Installed as the
    // core's follow of saved imports. Never throws.
    QCoro::Task<> followStoryboardImport(PendingStoryboardImport pending, CancellationToken token);

    // --- Storyboard pricing (StoryboardPricing.cpp)
    // Prices the open storyboard for a kind: the whole film a page at a time, else scene by scene (4 at once). The
    // newest pass wins: an older one, or one whose account or storyboard changed, publishes nothing. Never throws.
    QCoro::Task<> refreshStoryboardPricing(StoryboardMediaType kind, CancellationToken token = {});
    [[nodiscard]] const std::optional<StoryboardPricingSnapshot> &storyboardPricing() const { return m_pricing; }
    [[nodiscard]] bool storyboardPricingLoading() const { return m_pricingLoading; }
    [[nodiscard]] const std::optional<QString> &storyboardPricingError() const { return m_pricingError; }
    // The cached price of a scene on the project engine source for the current account, storyboard and kind.
    [[nodiscard]] std::optional<double> quotedScenePrice(const StoryboardScene &scene, StoryboardMediaType kind,
        const std::optional<GenerationSourceOption> &source) const;
    // Quotes the film's pages into the snapshot; whether any scene was answered. Call failures pass on. Further
    // pages are asked for only while fewer than kPricingPageLimit were read and the scenes answered do not exceed
    // the film's scene count; an answer that offers more gives false (the scenes are then priced one by one).
    QCoro::Task<bool> quoteStoryboardPages(std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace,
        QString storyboardID, StoryboardMediaType kind, std::shared_ptr<StoryboardPricingSnapshot> snapshot,
        CancellationToken token);
    // Scene quotes of the fallback run at once in groups of at most this many.
    static constexpr int kPricingChunk = 4;
    // The most pages of the film's quote that are read.
    static constexpr int kPricingPageLimit = 100;
    // The scene price a fallback asks for (the editing's scene start quote unless replaced).
    std::function<QCoro::Task<double>(StoryboardScene scene, StoryboardMediaType kind)> quoteSceneStart;

    // --- The start tool's own price of one scene (StoryboardPricing.cpp)
    // What a start of the scene's frame or clip on a project-engine source costs by the start tool itself, for the
    // account, the open film, the scene's media and the source as they are now: the answer of its price question or
    // the price a press of it was last asked (a press's wins), failed when the question failed, asking while it
    // runs; none for another source, without an account or an open film, or when nothing was asked.
    [[nodiscard]] SceneStartPrice sceneStartPrice(const StoryboardScene &scene, StoryboardMediaType kind,
        const std::optional<GenerationSourceOption> &source) const;
    // Asks that price (quoteSceneStart: the start tool with "confirm": false) unless it is known or being asked: once
    // per account, film, scene media, source and medium. A question for the scene's new media or another source drops
    // the scene's question before; questions of other scenes run on. sceneStartPricesChanged once the answer is kept.
    void askSceneStartPrice(const StoryboardScene &scene, StoryboardMediaType kind,
        const std::optional<GenerationSourceOption> &source);

    // --- Resolution and engine rates (StoryboardPricing.cpp)
    // Asks, all at once, the rate of every resolution (credits a second of video) or engine (video: a second;
    // pictures: a frame) not yet asked for the open storyboard; each is asked once until the next pricing pass.
    // Answers for another storyboard are dropped. Never throws, shows nothing.
    QCoro::Task<> loadResolutionRates(QStringList resolutions);
    QCoro::Task<> loadEngineRates(QStringList videoEngines, QStringList imageProviders);
    [[nodiscard]] const std::map<QString, double> &resolutionRates() const { return m_resolutionRates; }
    [[nodiscard]] const std::map<QString, double> &engineRates() const { return m_engineRates; }
    [[nodiscard]] const std::map<QString, double> &imageEngineRates() const { return m_imageEngineRates; }
    [[nodiscard]] const QSet<QString> &resolutionRatesAsked() const { return m_resolutionRatesAsked; }
    [[nodiscard]] const QSet<QString> &engineRatesAsked() const { return m_engineRatesAsked; }

    // --- Seams (later parts and tests replace them)
    // Shows a project-engine quote or lets it go on (the quote confirmation). Empty: the confirmation opens. Every
    // quote handed over has a finite price of at least 0; whatever fills this must still never let a negative or
    // non-finite cost go on without asking.
    std::function<void(GenerationQuote quote)> presentQuote;
    // Publishes the balance a price reply carried (none clears it). Empty: nothing.
    std::function<void(std::optional<double> balance)> publishStoryChatBalance;
    // The readable label of a picture engine id, and the open project's picture engine label. Empty: the id
    // itself, and none.
    std::function<QString(const QString &engineID)> imageEngineLabel;
    // The name of a video engine id as the open project lists it. Empty: a label made from the id.
    std::function<QString(const QString &engineID)> videoEngineLabel;
    std::function<std::optional<QString>()> projectImageProviderLabel;
    // Announces finished scenes (their numbers) of a film. Empty: nothing.
    std::function<void(std::vector<qint64> sceneNumbers, QString filmTitle)> notifyScenesReady;

signals:
    void pricingChanged();
    void ratesChanged();
    void sceneStartPricesChanged();

private:
    StoryboardRendering(AppModel &model, StoryboardProjects &projects);

    [[nodiscard]] std::optional<QString> accountScope() const;
    // The key of a scene's start price now; none for a source off the project engine, audio, or without an account
    // or an open film.
    [[nodiscard]] std::optional<SceneStartPriceKey> sceneStartPriceKey(const StoryboardScene &scene,
        StoryboardMediaType kind, const std::optional<GenerationSourceOption> &source) const;
    // The scene start quote: quoteSceneStart, else the editing's; empty without either.
    [[nodiscard]] std::function<QCoro::Task<double>(StoryboardScene scene, StoryboardMediaType kind)> sceneStartQuote() const;
    // The project engine as a source of frames or clips of the open film, when its server lists the start tool.
    [[nodiscard]] std::optional<GenerationSourceOption> projectEngineSource(CreationKind kind) const;
    SceneStartPrices m_startPrices;
    // The start price questions under way, by their place (SceneStartPriceKey::placeText), and what each asks for.
    KeyedTaskSlots<QString> m_startPriceAsks;
    std::map<QString, SceneStartPriceKey> m_startPriceAsked;
    void setPricing(std::optional<StoryboardPricingSnapshot> pricing, bool loading, std::optional<QString> error);
    std::optional<StoryboardPricingSnapshot> m_pricing;
    bool m_pricingLoading = false;
    std::optional<QString> m_pricingError;
    QUuid m_pricingRequestID;
    std::map<QString, double> m_resolutionRates;
    std::map<QString, double> m_engineRates;
    std::map<QString, double> m_imageEngineRates;
    QSet<QString> m_resolutionRatesAsked;
    QSet<QString> m_engineRatesAsked;
    // The op_id of a slot fill not yet known to have gone through, by film, slot and file (path, size, time).
    std::map<QString, QString> m_slotFillOperations;
    // One storyboard tool call of a job under way: its result; none when this object or the projects went away
    // meanwhile (the job ends there); a cancellation of `token` and a tool error thrown.
    QCoro::Task<std::optional<MCPCallResult>> jobCall(std::shared_ptr<MCPClient> client, StoryboardToolCall call,
        CancellationToken token);
    // What the rate questions of the open project go through: its id, the connected client and the quote tool.
    struct RateRoad {
        QString storyboardID;
        std::shared_ptr<MCPClient> client;
        QString tool;
    };
    // The road for the project open now; none without a workspace, a project or a client.
    QCoro::Task<std::optional<RateRoad>> rateRoad();
    // One rate question of a batch (StoryboardPricing.cpp).
    struct RateQuestion;
    // Asks the questions `questionsFor` makes for the project open now (none without a road), side by side and sent
    // in their order, each through askRate; ends when every one has.
    QCoro::Task<> askRates(std::function<std::vector<RateQuestion>(const QString &storyboardID)> questionsFor);
    // One rate question for the project `storyboardID`: the quote tool with these arguments, the answer read as an
    // object (none on any failure, and once another project is open).
    QCoro::Task<std::optional<JSONValue::Object>> askRate(std::shared_ptr<MCPClient> client, QString tool,
        JSONValue::Object arguments, QString storyboardID);

    [[nodiscard]] std::optional<MCPTool> startTool() const;
    [[nodiscard]] QString engineLabel(const StoryboardScene &scene, StoryboardMediaType kind,
        const JSONValue::Object &quoteReply) const;
    void showActivity(const QString &text);
    void failRender(const QString &text);
    // The workspace and the open project a start of this kind renders for; none (the start refused with the
    // localised `refusal` in the storyboard state) when either is missing. `aim` is what the start is for (scene,
    // character or slot, without workspace and film): a refused start frees the batch item it was made for.
    [[nodiscard]] std::optional<std::pair<WorkspaceConfiguration, StoryboardProject>> renderDestination(
        const QString &refusal, StoryboardAttachmentTarget aim = {});
    // `target` with the workspace and film it goes to.
    [[nodiscard]] StoryboardAttachmentTarget placedIn(StoryboardAttachmentTarget target,
        const WorkspaceConfiguration &workspace, const StoryboardProject &project) const;
    // Cancels the generation task and runs the external render in a new one.
    void runExternalRenderTask(ExternalRenderRequest request);

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
};

} // namespace tessary
