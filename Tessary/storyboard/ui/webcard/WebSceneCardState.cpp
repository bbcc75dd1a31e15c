/*
 * Keeps the live state of one scene's storyboard card and turns what is done on the card into
 * calls on a set of callbacks. Services::of binds those callbacks to the app's model, and the
 * methods test a callback before using it, so an unset one switches its feature off. Work that
 * waits runs as a coroutine that copies m_alive first and looks at it after the wait, since the
 * card may be gone by then. m_busy holds back further moves, uploads and field edits while one
 * runs; prices, details, rewriting and version choice have markers of their own. As a rule a
 * failed action leaves its text in m_failure, a failed read leaves its value empty, and the
 * changed signal tells the view to read the state again.
 */
#include "Tessary/storyboard/ui/webcard/WebSceneCardState.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/scenedetail/KeptSceneStarts.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"
#include "Tessary/platform/ThrownText.h"

#include <QPointer>

namespace tessary {

namespace {

// What a thrown failure says to a person.
QString thrownText(const std::exception_ptr &error)
{
    // The qualified name picks the shared template from ThrownText.h; the unqualified one would
    // find this helper too. MCPClientError is the error type it is asked to look for, and the text
    // is this card's own wording for a save that failed.
    return tessary::thrownText<MCPClientError>(error, mcp::clientText("The scene was not saved."));
}

// Runs a task and lets it finish on its own; the card's state guards what it writes.
void startDetached(QCoro::Task<> task)
{
    // A QCoro task starts running when it is called and goes on after its Task object is dropped,
    // so nothing has to hold it. Nobody sees its result either: a task passed here has to report
    // through the card's state.
    Q_UNUSED(task);
}

} // namespace

// Builds the callbacks from the parts of the app that belong to the model. Each part is captured
// as a QPointer, which turns null when its object is destroyed, so a callback that outlives the
// part gives an empty answer, a refusal or an error instead of reaching a dead object. Scenes and
// texts are taken by value in the coroutine callbacks, because the coroutine's frame must own them
// across its waits.
WebSceneCardState::Services WebSceneCardState::Services::of(AppModel &model)
{
    Services services;
    const QPointer<AppModel> held(&model);
    const QPointer<StoryboardProjects> projects(StoryboardProjects::of(model));
    const QPointer<StoryboardEditing> editing(StoryboardEditing::of(model));
    const QPointer<StoryboardRendering> rendering(StoryboardRendering::of(model));
    const QPointer<StoryboardProduction> production(StoryboardProduction::of(model));
    services.snapshot = [projects] {
        return projects ? projects->storyboardSnapshot() : std::optional<StoryboardProjectSnapshot>{};
    };
    services.projectVideo = [production] { return production ? production->projectVideo() : ProjectVideoSettings{}; };
    services.sceneImageEngines = [production] {
        return production ? production->sceneImageEngines() : std::vector<SceneImageEngine>{};
    };
    services.imageEngineLabels = [production] {
        return production ? production->imageEngineLabels() : std::map<QString, QString>{};
    };
    services.projectImageProviderLabel = [production] {
        return production ? production->projectImageProviderLabel() : std::optional<QString>{};
    };
    services.scenes = [projects] { return projects ? projects->storyboardScenes() : std::vector<StoryboardScene>{}; };
    services.characters = [projects] {
        return projects ? projects->storyboardCharacters() : std::vector<StoryboardCharacter>{};
    };
    services.projectMetadata = [projects] { return projects ? projects->storyboardProjectMetadata() : JSONValue::Object{}; };
    services.quoteSceneStart = [editing](StoryboardScene scene, StoryboardMediaType kind) -> QCoro::Task<double> {
        // A missing price has no neutral number: returning 0 would read as a free start. The throw
        // is caught in runPriceAsk, which then leaves the price empty.
        if (!editing)
            throw std::runtime_error("The storyboard cannot be priced here.");
        co_return co_await editing->quoteSceneStart(std::move(scene), kind);
    };
    services.sceneDetails = [production](StoryboardScene scene, bool refresh) -> QCoro::Task<std::optional<JSONValue::Object>> {
        if (!production)
            co_return std::nullopt;
        co_return co_await production->sceneDetails(std::move(scene), refresh);
    };
    // Used for a drop: both scenes are named by their ids. The moveStep callback further down
    // calls another overload, which takes the scene itself and a direction.
    services.moveScene = [editing](QString moving, QString onto) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->moveScene(std::move(moving), std::move(onto));
    };
    services.chooseFile = sceneFileChoice(model);
    services.uploadMedia = sceneMediaUpload(model);
    // In the callbacks that return an optional text, no value means success and a text is the
    // reason for the failure. That is why a missing service answers with a text here and not with
    // std::nullopt.
    services.saveCuts = [editing](StoryboardScene scene, std::vector<StoryboardCut> cuts)
        -> QCoro::Task<std::optional<QString>> {
        if (!editing)
            co_return mcp::clientText("The scene could not be changed.");
        co_return co_await editing->saveSceneCutsOrFailure(std::move(scene), std::move(cuts));
    };
    services.activityText = [held] { return held ? held->activityText() : QString(); };
    services.sceneBusy = [projects](const StoryboardScene &scene, StoryboardMediaType kind) {
        return projects && projects->isSceneBusy(scene, kind);
    };
    services.generationBusy = [rendering] { return rendering && rendering->isGenerationBusy(); };
    // A plain pointer, unlike the captures above. The constructor uses it to connect to the
    // model's signal, so the model has to exist when the card is built; Qt drops the connection
    // itself if the model goes first.
    services.generationWatch = &model;
    services.generate = [rendering](const StoryboardScene &scene, StoryboardMediaType kind,
                            const GenerationSourceOption &source) {
        if (rendering)
            rendering->generateForScene(scene, kind, source, std::nullopt, {}, {}, {}, false);
    };
    services.generateLastFrame = [rendering](const StoryboardScene &scene) {
        if (rendering)
            rendering->generateLastFrame(scene);
    };
    KeptSceneStarts kept = KeptSceneStarts::of(model);
    services.startKept = std::move(kept.kept);
    services.checkAgainStart = std::move(kept.checkAgain);
    services.makeAnotherStart = std::move(kept.makeAnother);
    services.heldStart = std::move(kept.held);
    services.putAwayStart = std::move(kept.putAway);
    services.lookInMyWork = std::move(kept.lookInMyWork);
    services.keptStarts = &model.savedWork();
    services.moveStep = [editing](StoryboardScene scene, bool earlier) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->moveScene(std::move(scene), earlier);
    };
    // Moving is offered only if the storyboard has the tool; both spellings of its name are handed
    // over for the lookup.
    services.canMove = [projects] {
        return projects && projects->storyboardHasTool(QStringLiteral("moveScene"), QStringLiteral("move_scene"));
    };
    services.editScene = [editing](StoryboardScene scene, JSONValue::Object patch) -> QCoro::Task<std::optional<QString>> {
        if (!editing)
            co_return mcp::clientText("The scene was not saved.");
        co_return co_await editing->applySceneSettingsOrFailure(std::move(scene), std::move(patch));
    };
    // This task carries no result, so failure can only travel as an exception. applyDurationToAll
    // catches it and turns it into text.
    services.editScenes = [editing](std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits) -> QCoro::Task<> {
        if (!editing)
            throw MCPClientError::invalidResponse();
        co_await editing->editScenes(std::move(edits));
    };
    const QPointer<SceneReferences> references(SceneReferences::of(model));
    // Reports failure by throwing as well; setCastMember runs it inside runBusy, which catches.
    services.assignCast = [references](StoryboardScene scene, QString name, bool add) -> QCoro::Task<> {
        if (!references)
            throw MCPClientError::invalidResponse();
        co_await references->assignSceneReferences(std::move(scene), std::move(name), true, add);
    };
    services.selectSceneTake = [production](StoryboardScene scene, QString url, bool frame) -> QCoro::Task<std::optional<QString>> {
        if (!production)
            co_return mcp::clientText("The scene could not be changed.");
        co_return co_await production->selectSceneTake(std::move(scene), std::move(url), frame);
    };
    services.cinematography = [production] {
        return production ? production->sceneCinematography() : std::map<QString, QStringList>{};
    };
    services.rewriteText = [production](StoryboardScene scene) -> QCoro::Task<std::optional<QString>> {
        if (!production)
            co_return std::nullopt;
        // (Texts made outside the awaited expression: GCC mishandles literals inside it.)
        const QString action = QStringLiteral("regenerate_scene_text");
        // The scene's position goes out as it is, with no offset: position 3 is sent as the number
        // 3. The uid is passed beside the arguments, so the call also names the scene by something
        // that does not shift when scenes are reordered.
        JSONValue::Object arguments{{QStringLiteral("scene_index"), JSONValue(double(scene.position))}};
        co_return co_await production->runFreeSceneAction(action, std::move(arguments), scene.uid);
    };
    services.stopFrame = [production](StoryboardScene scene) -> QCoro::Task<std::optional<QString>> {
        if (!production)
            co_return mcp::clientText("The scene could not be changed.");
        co_return co_await production->stopSceneFrame(std::move(scene));
    };
    services.sleeper = model.environment().sleeper;
    return services;
}

// The services must be in place before the body runs, as startKept and generationBusy read them.
// Both connections use this object as context, so Qt removes them when the card is destroyed and
// the lambdas never run on a dead card.
WebSceneCardState::WebSceneCardState(Inputs inputs, Services services, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
{
    // A start kept or let go (here, on the scene's sheet, after a quit): the paid buttons follow.
    if (m_services.keptStarts) {
        m_kept = {startKept(false), startKept(true)};
        // The signal speaks for all saved work, not for this scene. Comparing the remembered pair,
        // frame first and clip second, keeps the card from redrawing when another scene's start is
        // kept or let go.
        connect(m_services.keptStarts, &SavedWork::changed, this, [this] {
            const std::pair<bool, bool> kept{startKept(false), startKept(true)};
            if (kept != m_kept) {
                m_kept = kept;
                emit changed();
            }
        });
    }
    // A run that starts or ends changes what the buttons offer: they follow at once, not at the next hover.
    if (m_services.generationWatch) {
        m_generationBusy = generationBusy();
        connect(m_services.generationWatch, &AppModel::generationChanged, this, [this] {
            if (generationBusy() != m_generationBusy) {
                // Flipping is enough: the two values were just found to differ, and a bool has
                // only one other value.
                m_generationBusy = !m_generationBusy;
                emit changed();
            }
        });
    }
}

// The flag is cleared before the cancels, so a coroutine that one of them wakes already finds the
// card marked as gone. The flag itself is shared, so coroutines still waiting elsewhere can read
// it after the card's members are destroyed.
WebSceneCardState::~WebSceneCardState()
{
    *m_alive = false;
    m_waits.cancel();
    m_priceAsk.cancel();
    m_detailWait.cancel();
}

std::optional<StoryboardProjectSnapshot> WebSceneCardState::snapshot() const
{
    return m_services.snapshot ? m_services.snapshot() : std::nullopt;
}

// Takes a new scene, placement or sources from the owner. The old price key and media fingerprint
// are read before m_inputs is replaced, since both are worked out from it and could not be
// compared afterwards.
void WebSceneCardState::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    const QString oldKey = priceKey();
    const QString oldMedia = sceneMediaFingerprint(m_inputs.scene);
    // The sources are compared on their own because the price key is built from the scene and the
    // snapshot alone, while whether a price is asked at all also depends on the chosen source.
    const bool sourcesChanged = inputs.imageSource != m_inputs.imageSource || inputs.videoSource != m_inputs.videoSource;
    m_inputs = std::move(inputs);
    if (priceKey() != oldKey || sourcesChanged) {
        resetPrices();
        // A card that is not on show only drops its prices. The reset clears m_askedPricesFor too,
        // so the next appear finds no matching key and asks then.
        if (m_appeared)
            startDetached(askPrices());
    }
    if (m_appeared && sceneMediaFingerprint(m_inputs.scene) != oldMedia)
        m_detailWait.start(sceneMediaFingerprint(m_inputs.scene),
            [this](CancellationToken token) { return waitThenLoadDetail(std::move(token)); });
    emit changed();
}

void WebSceneCardState::appear()
{
    m_appeared = true;
    // Every button shows its price from the start, to the keyboard and a screen reader as much as to the mouse.
    if (m_askedPricesFor != priceKey())
        startDetached(askPrices());
    m_detailWait.start(sceneMediaFingerprint(m_inputs.scene),
        [this](CancellationToken token) { return waitThenLoadDetail(std::move(token)); });
}

// Stops the delayed detail read, so a card that is quickly scrolled past costs no request. A
// running price ask is left alone, and its answer is there when the card comes back.
void WebSceneCardState::disappear()
{
    m_appeared = false;
    m_detailWait.cancel();
}

QCoro::Task<> WebSceneCardState::waitThenLoadDetail(CancellationToken token)
{
    if (m_services.sleeper)
        co_await m_services.sleeper->sleepFor(kDetailDelay, token);
    // The token has to be tested first: the destructor cancels it, and the short circuit then
    // keeps the members after it from being read on a dead card. The other two are tested after
    // the sleep, not before, because a hover may have loaded the detail in the meantime.
    if (token.isCancelled() || m_detail || m_detailLoading)
        co_return;
    co_await loadDetail();
}

// Hovering asks for the detail at once, without the delay that appear puts in front. It also
// serves as a retry: a detail read that failed leaves m_detail empty, so the next hover reads
// again.
void WebSceneCardState::hoverChanged(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    emit changed();
    if (!hovering)
        return;
    if (!m_detail && !m_detailLoading)
        startDetached(loadDetail());
    if (m_askedPricesFor != priceKey())
        startDetached(askPrices());
}

QString WebSceneCardState::priceKey() const
{
    return webCardPriceKey(m_inputs.scene, snapshot());
}

std::optional<double> WebSceneCardState::shownPrice(bool video) const
{
    return video ? m_askedVideoPrice : m_askedImagePrice;
}

// Only starts the ask and returns; the answers arrive through runPriceAsk. The key is noted before
// any answer is in, so a hover during the ask, or after a quote that failed, does not ask again
// for the same key.
QCoro::Task<> WebSceneCardState::askPrices()
{
    const QString key = priceKey();
    m_askedPricesFor = key;
    // A new key cancels the ask of the old one; the same key asks nothing again while its ask runs.
    m_priceAsk.start(key, [this, key](CancellationToken token) { return runPriceAsk(key, std::move(token)); });
    co_return;
}

// Asks for up to two prices in turn and stores each as it arrives, so the frame's price can show
// while the clip's is still on its way. A failed quote leaves its own price empty and the loop
// goes on to the next one.
QCoro::Task<> WebSceneCardState::runPriceAsk(QString key, CancellationToken token)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The frame's price first, then the clip's, never both at once.
    for (const bool video : {false, true}) {
        // A reference into the card, which may be gone after the wait below; it is written to only
        // once the alive flag has been checked.
        std::optional<double> &asked = video ? m_askedVideoPrice : m_askedImagePrice;
        const bool asks = video ? asksClipPrice(m_inputs.scene, asked, m_inputs.videoSource)
                                : asksFramePrice(m_inputs.scene, asked, m_inputs.imageSource);
        if (!asks || !m_services.quoteSceneStart)
            continue;
        std::optional<double> price;
        try {
            price = co_await m_services.quoteSceneStart(m_inputs.scene,
                video ? StoryboardMediaType::video : StoryboardMediaType::image);
        } catch (...) {
            price.reset();
        }
        if (!*alive || token.isCancelled())
            co_return;
        // An answer for a scene that changed meanwhile is dropped.
        if (priceKey() == key) {
            asked = price;
            emit changed();
        }
    }
}

void WebSceneCardState::resetPrices()
{
    m_priceAsk.cancel();
    m_askedImagePrice.reset();
    m_askedVideoPrice.reset();
    m_askedPricesFor.reset();
}

// Reads the detail once at a time: a second call during a read returns at once. The loading mark
// is cleared on failure as well, since readDetail turns errors into an empty result, and so a
// later hover can try again.
QCoro::Task<> WebSceneCardState::loadDetail()
{
    if (!m_services.sceneDetails || m_detailLoading)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_detailLoading = true;
    ++m_detailReads;
    std::optional<JSONValue::Object> detail = co_await readDetail(false);
    if (!*alive)
        co_return;
    m_detailLoading = false;
    m_detail = std::move(detail);
    emit changed();
}

void WebSceneCardState::setShowVideo(bool showVideo)
{
    if (m_showVideo == showVideo)
        return;
    m_showVideo = showVideo;
    emit changed();
}

WebCardBusy WebSceneCardState::busyMedia() const
{
    WebCardBusy busy;
    if (!m_services.sceneBusy)
        return busy;
    busy.image = m_services.sceneBusy(m_inputs.scene, StoryboardMediaType::image);
    busy.video = m_services.sceneBusy(m_inputs.scene, StoryboardMediaType::video);
    busy.audio = m_services.sceneBusy(m_inputs.scene, StoryboardMediaType::audio);
    return busy;
}

bool WebSceneCardState::generationBusy() const
{
    return m_services.generationBusy && m_services.generationBusy();
}

std::optional<QString> WebSceneCardState::frameBlockReason() const
{
    // The tessary:: prefix is needed: inside the class the bare name finds this method, not the
    // free function that holds the rule. The same goes for the clip reason, the voice hints and
    // the generation hint below.
    return tessary::frameBlockReason(m_inputs.scene, m_inputs.imageSource.has_value(), generationBusy());
}

std::optional<QString> WebSceneCardState::clipBlockReason() const
{
    return tessary::clipBlockReason(m_inputs.scene, m_inputs.videoSource.has_value(), generationBusy());
}

std::optional<QString> WebSceneCardState::failureReason() const
{
    return webCardFailureReason(m_inputs.scene, snapshot());
}

std::vector<WebCardStatusDot> WebSceneCardState::statusDots() const
{
    return webCardStatusDots(m_inputs.scene, m_inputs.project.outputMode, busyMedia());
}

StoryboardDurations WebSceneCardState::durations() const
{
    return durationChoices(m_inputs.scene, snapshot(), m_services.projectVideo ? m_services.projectVideo() : ProjectVideoSettings{});
}

// A kept start is a paid start held in the app's saved work for this scene and medium. While one
// exists, the button deals with it and no new start is sent.
bool WebSceneCardState::startKept(bool video) const
{
    return m_services.startKept
        && m_services.startKept(m_inputs.scene, video ? StoryboardMediaType::video : StoryboardMediaType::image);
}

// Tells what can be done with a kept start. Without a heldStart callback the answer is checkAgain,
// so a kept start is still never treated as none.
HeldCallButton WebSceneCardState::startHeld(bool video) const
{
    if (!startKept(video))
        return HeldCallButton::none;
    return m_services.heldStart
        ? m_services.heldStart(m_inputs.scene, video ? StoryboardMediaType::video : StoryboardMediaType::image)
        : HeldCallButton::checkAgain;
}

// Lets go only of a start that cannot be repeated. One that can still be checked again is refused
// here, because dropping it would lose the way to ask for its result.
void WebSceneCardState::putAway(bool video)
{
    if (startHeld(video) != HeldCallButton::lookInMyWork || !m_services.putAwayStart)
        return;
    m_services.putAwayStart(m_inputs.scene, video ? StoryboardMediaType::video : StoryboardMediaType::image);
    emit changed();
}

WebCardStartButton WebSceneCardState::startButton(bool video) const
{
    return webCardStartButton(startKept(video), video ? clipBlockReason() : frameBlockReason(), generationBusy());
}

// One text covers both media, so the stricter one wins: if the frame can be checked again but the
// clip cannot be repeated, the text for the unrepeatable case is shown.
std::optional<QString> WebSceneCardState::lostText() const
{
    if (startHeld(false) == HeldCallButton::lookInMyWork || startHeld(true) == HeldCallButton::lookInMyWork)
        return paidCallUnrepeatableText();
    if (startKept(false) || startKept(true))
        return paidCallLostText();
    return std::nullopt;
}

// Makes a fresh start although one is kept. It needs a kept start, since without one generate is
// the way, and it waits for a running generation to end.
void WebSceneCardState::makeAnother(bool video)
{
    if (!startKept(video) || generationBusy() || !m_services.makeAnotherStart)
        return;
    m_services.makeAnotherStart(m_inputs.scene, video ? StoryboardMediaType::video : StoryboardMediaType::image);
    emit changed();
}

// Tries three cases in a fixed order: a start that is never repeated, a kept start that can be
// checked, and a new start. The first two return even when their callback is missing, so a kept
// start can never fall through to a second paid call.
void WebSceneCardState::generate(bool video, QWidget *from)
{
    // Over a kept start that is never sent again: where to look, nothing sent.
    if (startHeld(video) == HeldCallButton::lookInMyWork) {
        if (m_services.lookInMyWork)
            m_services.lookInMyWork(from);
        return;
    }
    // Check again: the kept start as it was sent; the source chosen now, a new price or a question play no part.
    if (startKept(video)) {
        if (startButton(video).enabled && m_services.checkAgainStart)
            m_services.checkAgainStart(m_inputs.scene, video ? StoryboardMediaType::video : StoryboardMediaType::image);
        return;
    }
    const std::optional<GenerationSourceOption> &source = video ? m_inputs.videoSource : m_inputs.imageSource;
    if (!source || !m_services.generate)
        return;
    m_services.generate(m_inputs.scene, video ? StoryboardMediaType::video : StoryboardMediaType::image, *source);
}

// With linked set, the frame is made for the scene this one is linked from, not for this scene; if
// there is no such scene, nothing happens.
void WebSceneCardState::generateLastFrame(bool linked)
{
    if (!m_services.generateLastFrame)
        return;
    if (linked) {
        if (m_inputs.placement.linkedFrom)
            m_services.generateLastFrame(*m_inputs.placement.linkedFrom);
        return;
    }
    m_services.generateLastFrame(m_inputs.scene);
}

void WebSceneCardState::setDropTarget(bool over)
{
    if (m_dropTarget == over)
        return;
    m_dropTarget = over;
    emit changed();
}

// Answers whether the drop was taken, not whether the move worked: true comes back as soon as the
// move has been started, and a later failure shows through setFailure. The ids of the current
// scenes go along so that dropped text can be checked against them.
bool WebSceneCardState::handleDrop(const QStringList &items)
{
    QStringList known;
    if (m_services.scenes) {
        for (const StoryboardScene &scene : m_services.scenes())
            known << scene.uid;
    }
    const std::optional<QString> moving = droppedSceneUID(items, m_inputs.scene.uid, known);
    if (!moving || !m_services.moveScene)
        return false;
    startDetached(runMove(*moving));
    return true;
}

QCoro::Task<> WebSceneCardState::runMove(QString moving)
{
    const std::shared_ptr<bool> alive = m_alive;
    bool moved = false;
    try {
        moved = co_await m_services.moveScene(std::move(moving), m_inputs.scene.uid);
    } catch (...) {
        moved = false;
    }
    // A move that worked needs nothing from the card itself. Only a refusal or an error goes on to
    // show the app's activity text as the reason.
    if (!*alive || moved)
        co_return;
    setFailure(m_services.activityText ? m_services.activityText() : QString());
}

// Marks the card busy while the file chooser is open, so a second one cannot be opened over it.
QCoro::Task<> WebSceneCardState::upload(StoryboardMediaType kind)
{
    if (m_busy || !m_services.chooseFile)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = QStringLiteral("upload");
    emit changed();
    const std::optional<QString> file = co_await chooseUploadFile(m_services.chooseFile, kind);
    if (!*alive)
        co_return;
    // Must be released before uploadFile is called, which turns away when m_busy is set and marks
    // the card busy again by itself.
    m_busy.reset();
    if (!file) {
        emit changed();
        co_return;
    }
    co_await uploadFile(*file, kind);
}

QCoro::Task<> WebSceneCardState::uploadFile(QString path, StoryboardMediaType kind)
{
    if (m_busy || !m_services.uploadMedia)
        co_return;
    // The content decides, not the name: a file that is no picture or movie never goes up.
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> refusal = co_await sceneUploadRefusal(path, kind);
    if (!*alive)
        co_return;
    if (refusal) {
        setFailure(*refusal);
        co_return;
    }
    // Asked a second time because checking the file's content takes a wait, during which another
    // action may have claimed the card.
    if (m_busy)
        co_return;
    m_busy = QStringLiteral("upload");
    emit changed();
    bool ok = false;
    try {
        ok = co_await m_services.uploadMedia(m_inputs.scene, std::move(path), kind);
    } catch (...) {
        ok = false;
    }
    if (!*alive)
        co_return;
    m_busy.reset();
    // A file taken clears what refused an earlier one.
    if (ok)
        m_failure.reset();
    else
        m_failure = m_services.activityText ? m_services.activityText() : QString();
    emit changed();
}

// No cut is sent as an empty list, which removes the trim; a given cut becomes a list of one. The
// result is returned even if the card has gone meanwhile, as the caller may still need it, but
// then no member is touched.
QCoro::Task<bool> WebSceneCardState::saveTrim(std::optional<StoryboardCut> cut)
{
    if (!m_services.saveCuts)
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    std::vector<StoryboardCut> cuts;
    if (cut)
        cuts.push_back(*cut);
    std::optional<QString> failure;
    try {
        failure = co_await m_services.saveCuts(m_inputs.scene, std::move(cuts));
    } catch (...) {
        failure = mcp::clientText("The scene could not be changed.");
    }
    if (!*alive)
        co_return !failure;
    if (failure)
        setFailure(*failure);
    co_return !failure;
}

void WebSceneCardState::showDurationOffer(qint64 seconds)
{
    m_offerAll = seconds;
    emit changed();
}

void WebSceneCardState::withdrawDurationOffer(qint64 seconds)
{
    // The seconds say which offer the finished wait belonged to: an offer for 5 seconds may have
    // been replaced by one for 8 before its time ran out.
    const std::optional<qint64> next = offerAfterWithdrawal(m_offerAll, seconds);
    if (next == m_offerAll)
        return;
    m_offerAll = next;
    emit changed();
}

void WebSceneCardState::setBusy(std::optional<QString> busy)
{
    if (m_busy == busy)
        return;
    m_busy = std::move(busy);
    emit changed();
}

bool WebSceneCardState::canMove() const
{
    return m_services.moveStep && m_services.canMove && m_services.canMove();
}

QCoro::Task<> WebSceneCardState::move(bool earlier)
{
    if (m_busy || !canMove())
        co_return;
    // At either end there is no place to move to, so the first scene does not go earlier and the
    // last does not go later. No request is sent and no failure is shown.
    if ((earlier && m_inputs.placement.isFirst) || (!earlier && m_inputs.placement.isLast))
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    setBusy(QStringLiteral("move"));
    bool moved = false;
    try {
        // The scene as the card holds it now; the target place is read from the storyboard by the move itself.
        moved = co_await m_services.moveStep(m_inputs.scene, earlier);
    } catch (...) {
        moved = false;
    }
    if (!*alive)
        co_return;
    if (!moved)
        setFailure(m_services.activityText ? m_services.activityText() : QString());
    // Cleared last, so the buttons come back only after the failure text is in place.
    setBusy(std::nullopt);
}

qint64 WebSceneCardState::minimumSeconds() const
{
    return webCardMinimumSeconds(m_inputs.scene, snapshot());
}

qint64 WebSceneCardState::maximumSeconds() const
{
    return webCardMaximumSeconds(m_inputs.scene, snapshot());
}

// Saves a typed length. Text that gives no number, a busy card or an unchanged length ends it
// without a request. After a successful save, a storyboard of two or more scenes is offered the
// same length for all, for a limited time.
QCoro::Task<> WebSceneCardState::commitDuration(QString text)
{
    const std::optional<qint64> typed = typedDuration(text);
    if (!typed || m_busy || !m_services.editScene)
        co_return;
    // Brings the number into the scene's limits: with limits 4 and 10, a typed 20 becomes 10 and a
    // typed 2 becomes 4. The comparison after it uses the limited value, so typing 20 in a scene
    // that is already 10 long sends nothing.
    const qint64 seconds = std::min(std::max(*typed, minimumSeconds()), maximumSeconds());
    if (seconds == m_inputs.scene.duration)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    setBusy(QStringLiteral("duration"));
    // (The patch made outside the awaited expression: GCC mishandles literals inside it.)
    JSONValue::Object patch{{QStringLiteral("duration"), JSONValue(double(seconds))}};
    const std::optional<QString> failure = co_await sendEdit(std::move(patch));
    if (!*alive)
        co_return;
    setBusy(std::nullopt);
    if (failure) {
        setFailure(*failure);
        co_return;
    }
    if (m_services.scenes && m_services.scenes().size() >= 2) {
        showDurationOffer(seconds);
        startDetached(withdrawAfterWait(seconds));
    }
}

// Queues typed lengths so that saves never overlap. Only the newest text is held: if 8 and then 9
// are typed while 6 is being saved, 9 replaces 8 and the loop sends it next.
void WebSceneCardState::editDuration(QString text)
{
    // The length just sent, typed again (Return after the change that sent it), sends nothing more.
    const std::optional<qint64> typed = typedDuration(text);
    const std::optional<qint64> seconds = typed
        ? std::optional(std::min(std::max(*typed, minimumSeconds()), maximumSeconds())) : std::nullopt;
    // The test for a waiting draft matters: if 6 was sent, 8 is waiting and 6 is typed again, the
    // 6 must replace the 8 and not be skipped as already sent.
    if (seconds && seconds == m_sentDuration && !m_durationDraft)
        return;
    m_durationDraft = std::move(text);
    if (m_savingDuration || m_busy)
        return;
    m_savingDuration = true;
    // The card and its flag are passed as parameters, not captured. Parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is destroyed at the end
    // of this statement, long before the loop is done.
    startDetached([](WebSceneCardState *self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        while (self->m_durationDraft && !self->m_busy) {
            // The draft is taken out before the wait, so a text typed during the save fills the
            // empty place and gives the loop another round.
            const QString draft = *std::exchange(self->m_durationDraft, std::nullopt);
            if (const std::optional<qint64> typed = typedDuration(draft))
                self->m_sentDuration = std::min(std::max(*typed, self->minimumSeconds()), self->maximumSeconds());
            co_await self->commitDuration(draft);
            if (!*alive)
                co_return;
        }
        self->m_savingDuration = false;
    }(this, m_alive));
}

QCoro::Task<> WebSceneCardState::withdrawAfterWait(qint64 seconds)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Copied into the frame so that the sleeper stays alive through the sleep even if the card and
    // its services are destroyed meanwhile.
    const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
    try {
        if (sleeper)
            co_await sleeper->sleepFor(kOfferTime, m_waits.token());
    } catch (...) {
    }
    if (*alive)
        withdrawDurationOffer(seconds);
}

QCoro::Task<> WebSceneCardState::applyDurationToAll(qint64 seconds)
{
    // The offer goes away before anything is sent, so it cannot be taken twice while the edits
    // run.
    m_offerAll.reset();
    emit changed();
    if (!m_services.editScenes || !m_services.scenes)
        co_return;
    std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits = durationEditsForAll(m_services.scenes(), seconds);
    if (edits.empty())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> failure;
    try {
        co_await m_services.editScenes(std::move(edits));
    } catch (...) {
        failure = thrownText(std::current_exception());
    }
    if (*alive && failure)
        setFailure(*failure);
}

WebCardCast WebSceneCardState::cast() const
{
    return webCardCast(m_inputs.scene, m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{});
}

QCoro::Task<> WebSceneCardState::setCastMember(QString name, bool add)
{
    if (m_busy || !m_services.assignCast)
        co_return;
    // The lambda is a coroutine, so its captured name lives in the lambda object and not in the
    // coroutine's frame. runBusy takes the work by value and keeps it until it has finished, which
    // keeps the capture valid.
    co_await runBusy(QStringLiteral("cast"), [this, name = std::move(name), add]() -> QCoro::Task<std::optional<QString>> {
        co_await m_services.assignCast(m_inputs.scene, name, add);
        co_return std::nullopt;
    });
}

std::map<QString, QStringList> WebSceneCardState::cinematography() const
{
    return m_services.cinematography ? m_services.cinematography() : std::map<QString, QStringList>{};
}

// Saves one field and then reads the detail afresh, because the edit may have made the loaded one
// out of date. The field's key doubles as the busy mark, which lasts over both steps; clearing it
// at the end also announces the new detail.
QCoro::Task<> WebSceneCardState::setChip(QString key, QString value)
{
    if (m_busy || !m_services.editScene)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    setBusy(key);
    JSONValue::Object patch{{key, JSONValue(value)}};
    const std::optional<QString> failure = co_await sendEdit(std::move(patch));
    if (!*alive)
        co_return;
    if (failure) {
        setFailure(*failure);
    } else if (m_services.sceneDetails) {
        std::optional<JSONValue::Object> detail = co_await readDetail(true);
        if (!*alive)
            co_return;
        m_detail = std::move(detail);
    }
    setBusy(std::nullopt);
}

bool WebSceneCardState::versionsOfClip() const
{
    return webCardClipOnView(m_inputs.scene, m_showVideo);
}

std::vector<SceneVersion> WebSceneCardState::versions(bool clip) const
{
    return sceneVersions(m_detail, clip);
}

// Switches the scene to another of its listed takes. A url that is not in the list, or the take
// already in use, sends nothing. m_choosingVersion holds the chosen url until the detail has been
// read again, so a second choice cannot start on an old list.
QCoro::Task<> WebSceneCardState::chooseVersion(QString url, bool clip)
{
    if (m_choosingVersion || !m_services.selectSceneTake)
        co_return;
    const std::vector<SceneVersion> listed = versions(clip);
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const SceneVersion &each) { return each.url == url; });
    if (found == listed.end() || found->current)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_choosingVersion = url;
    emit changed();
    std::optional<QString> failure;
    try {
        failure = co_await m_services.selectSceneTake(m_inputs.scene, url, !clip);
    } catch (...) {
        failure = thrownText(std::current_exception());
    }
    if (!*alive)
        co_return;
    // Three outcomes: no value leaves the shown failure as it was, an empty text clears it, and
    // any other text replaces it.
    if (failure)
        m_failure = failure->isEmpty() ? std::nullopt : failure;
    // The detail is read again after a failure too, so the list shows what the storyboard now has
    // and not what the click hoped for.
    std::optional<JSONValue::Object> detail;
    if (m_services.sceneDetails) {
        detail = co_await readDetail(true);
        if (!*alive)
            co_return;
    }
    m_detail = std::move(detail);
    m_choosingVersion.reset();
    emit changed();
}

bool WebSceneCardState::showsVoiceHints() const
{
    return tessary::showsVoiceHints(m_inputs.scene, m_services.projectMetadata ? m_services.projectMetadata() : JSONValue::Object{},
        m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{});
}

// Sends the opposite of the value the caller saw, not a request to flip: with current true, false
// is sent, and sending it twice would still give false.
QCoro::Task<> WebSceneCardState::toggleSceneFlag(QString key, bool current)
{
    JSONValue::Object patch{{key, JSONValue(!current)}};
    co_await savePatch(key, std::move(patch));
}

// The shared way to save a patch: one edit at a time, the failure shown, the busy mark removed at
// the end. False means either that nothing was sent or that the save failed, or that the card was
// gone when the answer came.
QCoro::Task<bool> WebSceneCardState::savePatch(QString busyKey, JSONValue::Object patch)
{
    if (m_busy || !m_services.editScene)
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    setBusy(busyKey);
    const std::optional<QString> failure = co_await sendEdit(std::move(patch));
    if (!*alive)
        co_return false;
    if (failure)
        setFailure(*failure);
    setBusy(std::nullopt);
    co_return !failure.has_value();
}

// Sends a patch and folds every kind of failure into one text; no value means it was saved. An
// empty text is replaced, because setFailure treats an empty one as no failure and the person
// would see nothing. It touches no member after the wait, so the check of m_alive is left to the
// callers.
QCoro::Task<std::optional<QString>> WebSceneCardState::sendEdit(JSONValue::Object patch)
{
    std::optional<QString> failure;
    try {
        failure = co_await m_services.editScene(m_inputs.scene, std::move(patch));
    } catch (...) {
        failure = thrownText(std::current_exception());
    }
    if (failure && failure->isEmpty())
        failure = mcp::clientText("The scene was not saved.");
    co_return failure;
}

// An error and a scene without details both come back as no value. With refresh set, the service
// is asked for a fresh read, which the callers use after a change.
QCoro::Task<std::optional<JSONValue::Object>> WebSceneCardState::readDetail(bool refresh)
{
    try {
        co_return co_await m_services.sceneDetails(m_inputs.scene, refresh);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<bool> WebSceneCardState::savePrompt(QString key, QString text)
{
    if (m_busy || !m_services.editScene)
        co_return false;
    const StoryboardScene &scene = m_inputs.scene;
    // A prompt read only in part would overwrite the whole of it with its piece.
    if ((key == QLatin1String("image_prompt") && scene.imagePromptPartial)
        || (key == QLatin1String("video_prompt") && scene.videoPromptPartial))
        co_return false;
    JSONValue::Object patch{{key, JSONValue(std::move(text))}};
    co_return co_await savePatch(key, std::move(patch));
}

WebEngineChip WebSceneCardState::engineChip(bool video) const
{
    return webEngineChip(m_inputs.scene, video,
        m_services.sceneImageEngines ? m_services.sceneImageEngines() : std::vector<SceneImageEngine>{},
        m_services.imageEngineLabels ? m_services.imageEngineLabels() : std::map<QString, QString>{},
        m_services.projectImageProviderLabel ? m_services.projectImageProviderLabel() : std::nullopt,
        m_services.projectVideo ? m_services.projectVideo() : ProjectVideoSettings{});
}

QCoro::Task<> WebSceneCardState::setEngineOverride(QString key, QString value)
{
    JSONValue::Object patch{{key, JSONValue(std::move(value))}};
    co_await savePatch(key, std::move(patch));
}

void WebSceneCardState::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    emit changed();
}

// Saves what the scene editor gathered. An empty patch just closes the editor. It does not look at
// m_busy, and unlike the other saves it throws its failure to the caller instead of putting it in
// m_failure.
QCoro::Task<> WebSceneCardState::saveSceneEdits(JSONValue::Object patch)
{
    if (patch.empty()) {
        setEditing(false);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    // Starts out as a failure, so that a missing editScene callback is reported and not taken for
    // a successful save.
    std::optional<QString> failure = mcp::clientText("The scene was not saved.");
    if (m_services.editScene)
        failure = co_await sendEdit(std::move(patch));
    if (failure) {
        // The editor stays open with the person's changes and shows why.
        throw MCPClientError::transport(0, *failure);
    }
    if (*alive)
        setEditing(false);
}

// Guarded by m_rewriting and not by m_busy, so a rewrite does not hold back the other edits. The
// earlier failure is cleared at the start; if the rewrite fails with an empty text, none is shown.
QCoro::Task<> WebSceneCardState::rewriteText()
{
    if (m_rewriting || !m_services.rewriteText)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_rewriting = true;
    m_failure.reset();
    emit changed();
    std::optional<QString> failure;
    try {
        failure = co_await m_services.rewriteText(m_inputs.scene);
    } catch (...) {
        failure = thrownText(std::current_exception());
    }
    if (!*alive)
        co_return;
    m_rewriting = false;
    if (failure && !failure->isEmpty())
        m_failure = failure;
    emit changed();
}

QCoro::Task<> WebSceneCardState::stopFrame()
{
    if (m_busy || !m_services.stopFrame)
        co_return;
    co_await runBusy(QStringLiteral("stop-frame"), [this] { return m_services.stopFrame(m_inputs.scene); });
}

// Wraps one piece of work in the busy mark and shows its failure. It does not test m_busy itself:
// the callers have to do so first, or they would overwrite the mark of work that is still running.
QCoro::Task<> WebSceneCardState::runBusy(QString busyKey, std::function<QCoro::Task<std::optional<QString>>()> work)
{
    const std::shared_ptr<bool> alive = m_alive;
    setBusy(std::move(busyKey));
    std::optional<QString> failure;
    try {
        failure = co_await work();
    } catch (...) {
        failure = thrownText(std::current_exception());
    }
    if (!*alive)
        co_return;
    if (failure)
        setFailure(*failure);
    setBusy(std::nullopt);
}

std::optional<QString> WebSceneCardState::generationHint() const
{
    return tessary::generationHint(m_inputs.scene, m_inputs.imageSource.has_value(), m_inputs.videoSource.has_value(),
        generationBusy(), busyMedia());
}

// An empty text counts as no failure, so passing one also clears what was shown before. Nothing is
// announced when the text stays the same.
void WebSceneCardState::setFailure(std::optional<QString> failure)
{
    if (failure && failure->isEmpty())
        failure.reset();
    if (m_failure == failure)
        return;
    m_failure = std::move(failure);
    emit changed();
}

} // namespace tessary
