// The production view's scene list of the Frames and Video steps: the cards, their actions, uploads and stops.

#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/directors/AgentProductionReadiness.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/FilmSceneList.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/storyboard/ui/production/ProductionFilmCards.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardCutHooks.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/ui/KeptCallLinks.h"


namespace tessary {

// Wires the scene cards to the production view and fills them with data. The wiring step hands the
// list widget a set of callbacks; the sync step turns the current inputs and the shared state in
// m_state into one data record per scene. Taps come back through the callbacks and either edit the
// sheet fields in m_state or go to the rendering, editing and production services looked up from
// the model. makeSceneList has to run before syncSceneList, which uses m_sceneList and
// m_directorPlan without testing them.
void StoryboardProductionView::makeSceneList()
{
    // The callbacks are stored in other objects and may run late, so they hold a guarded pointer
    // that turns null when the view is destroyed, and test it before use. Capturing this directly
    // would leave them with a dangling pointer.
    const QPointer<StoryboardProductionView> self(this);
    CompactSceneCard::Actions actions;
    actions.tools.button = [self](SceneToolButton::Id id, const StoryboardScene &scene) {
        if (self)
            self->runSceneTool(id, scene);
    };
    actions.tools.operation = [self](SceneOperation::Id id, const StoryboardScene &scene) {
        if (self)
            self->runSceneOperation(id, scene);
    };
    actions.tools.storyboardButton = [self](const StoryboardScene &scene, QWidget *parent) -> QWidget * {
        return self ? self->makeSceneStoryboardButton(scene, parent) : nullptr;
    };
    // Returning null means there is no widget to show. The strips read the model, so a living view
    // is not enough and both are tested.
    actions.tools.versionStrips = [self](const StoryboardScene &scene, QWidget *parent) -> QWidget * {
        if (!self || !self->m_model)
            return nullptr;
        return makeSceneVersionStrips(*self->m_model, *self->m_state, self->m_project, scene, parent);
    };
    actions.open = [self](const StoryboardScene &scene) {
        if (self)
            self->openScene(scene);
    };
    // A click on the poster previews the scene's media where Watch would show it.
    actions.preview = [self](const StoryboardScene &scene) {
        if (self)
            self->watchScene(scene);
    };
    actions.makeContinuation = [self](qsizetype index) {
        if (self)
            self->makeContinuation(index);
    };
    actions.cutHooks = [self](const StoryboardScene &scene) {
        if (!self || !self->m_model)
            return SceneInlineCuts::Hooks{};
        // The ready-made hooks are taken first and openEditor is then set on top, so for this card
        // the larger editor is the view's own trimming sheet. The scene is copied into the hook
        // because the reference ends with this call.
        SceneInlineCuts::Hooks hooks = sceneInlineCutsHooks(*self->m_model, scene, self->m_project.id);
        // The larger editor is the clip cutter.
        hooks.openEditor = [self, scene] {
            if (self)
                self->m_state->editSheets([&](ProductionState::Sheets &sheets) { sheets.trimmingScene = scene; });
        };
        return hooks;
    };
    actions.clipTools = [self](const StoryboardScene &scene, QWidget *parent) -> QWidget * {
        // The test for videoURL also guards the dereference below: a scene without a clip gets no
        // clip tools.
        if (!self || !self->m_model || !scene.videoURL)
            return nullptr;
        return new SceneClipTools(*self->m_model, scene, *scene.videoURL, self->m_project.id, parent);
    };
    // The strip's clip lengths feed the cards' "In film" capsules.
    actions.recordDuration = [self](const StoryboardScene &scene, double seconds) {
        if (!self || !scene.videoURL)
            return;
        // Lengths are filed under the clip's URL, not the scene's id, so a scene whose clip gets
        // another URL does not inherit the old length. Measuring the same clip again overwrites
        // its entry. syncSceneList looks lengths up with the same toString() form, and the two
        // must stay alike.
        self->m_state->editBatches([&](ProductionState::Batches &batches) {
            batches.clipDurations.insert_or_assign(scene.videoURL->toString(), seconds);
        });
    };
    // The pills' patches and the keyframe switch go through the card operations of the model.
    actions.patch = [self](StoryboardScene scene, JSONValue::Object fields) -> QCoro::Task<std::optional<QString>> {
        // The scene and fields arrive by value because a coroutine can outlive its caller's
        // arguments once it suspends. The view is needed only to reach the model before the wait;
        // nothing touches it afterwards.
        if (!self || !self->m_model)
            co_return std::nullopt;
        co_return co_await patchCardScene(std::move(scene), std::move(fields), *self->m_model);
    };
    // Unlike the scene, operation is a reference kept across the wait, so the caller has to keep
    // that object alive until the task ends.
    actions.setKeyframe = [self](StoryboardScene scene, bool use, SceneFreeAction &operation) -> QCoro::Task<> {
        if (!self || !self->m_model)
            co_return;
        co_await setSceneKeyframe(std::move(scene), self->m_project.id, use, operation, *self->m_model);
    };
    // Every callback of the full card: the model's card operations, the sheets its buttons, tiles and chips open.
    actions.cardActions = [self](const StoryboardScene &scene) {
        return self ? self->sceneCardActions(scene) : SceneCardActions{};
    };
    // The scenes' narration rows of the Video step, drawn by the narration feature where the program has it; its
    // changes (narration switched on or off) redraw the list.
    actions.narrationLane = [self](const StoryboardScene &scene, QWidget *parent) -> QWidget * {
        // The narration hooks are optional function slots, so the slot is tested before it is
        // called. An empty one simply gives the card no lane.
        const ProductionFilmCards &cards = productionFilmCards();
        if (!self || !self->m_model || !cards.narrationLane)
            return nullptr;
        return cards.narrationLane(*self->m_model, self->m_project, scene, parent);
    };
    if (const ProductionFilmCards &cards = productionFilmCards(); cards.followNarration) {
        cards.followNarration(*m_model, m_project, this, [self] {
            if (self)
                self->refreshContent();
        });
    }
    // Both signals matter because syncSceneList reads both the references and the loading flag.
    // With this as the receiver, Qt drops the connections when the view is destroyed.
    if (SceneReferences *references = SceneReferences::of(*m_model)) {
        connect(references, &SceneReferences::sceneReferencesChanged, this, &StoryboardProductionView::refreshContent);
        connect(references, &SceneReferences::loadingChanged, this, &StoryboardProductionView::refreshContent);
    }
    // The actions are moved into the list here, so every callback must be set above this line; one
    // assigned later would never reach the cards.
    m_sceneList = new SceneListWidget(m_model.data(), std::move(actions), [self] {
        if (self)
            self->m_state->editSheets([](ProductionState::Sheets &sheets) { sheets.showingAddScene = true; });
    }, this);
    // The director's plan over the Video step's scenes; its marks open their scene in the inspector.
    m_directorPlan = new AgentProductionReadiness(*m_model, m_project.id, [self](const StoryboardScene &scene) {
        if (self)
            self->inspectScene(scene);
    }, m_sceneList);
    // The plan's place in this layout is also an anchor: syncSceneList puts the draft sheet at the
    // top and the narration card directly after the plan.
    m_sceneList->blocksLayout()->addWidget(m_directorPlan);
    insertStageContent(m_sceneList, 1);
}

// Gathers the callbacks of one full card. Without a model it returns the empty set. The lambdas
// copy the scene, so they act on it as it was when the card was built, apart from the
// continuation, which looks up its place again.
SceneCardActions StoryboardProductionView::sceneCardActions(const StoryboardScene &scene)
{
    SceneCardActions card;
    if (!m_model)
        return card;
    // The model's actions form the base and the view's are assigned over them. An assignment below
    // therefore replaces whatever this call put in the same slot, and moving this line down would
    // wipe the view's actions.
    card = sceneCardModelActions(*m_model, scene, m_project.id);
    const QPointer<StoryboardProductionView> self(this);
    // One guarded way into the sheet state for the actions below. Their edits capture by
    // reference, which is sound only while editSheets runs the edit before it returns.
    const auto sheets = [self](std::function<void(ProductionState::Sheets &)> edit) {
        if (self)
            self->m_state->editSheets(std::move(edit));
    };
    // Each request carries a fresh id, so asking for the same action on the same scene twice gives
    // two different values. The action text is moved out inside the edit, which must therefore run
    // just once per request.
    const auto reference = [sheets, scene](QString action) {
        sheets([&](ProductionState::Sheets &fields) {
            fields.referenceAction = ReferenceAction{QUuid::createUuid(), scene, std::move(action)};
        });
    };
    const QString &stage = m_state->stage().activeStage;
    // Copied as a plain flag, so generate and stop keep to the step the card was built for. On
    // Frames they work on the picture, on any other step on the clip.
    const bool frames = stage == QLatin1String(kSceneCardFramesStage);
    card.inspect = [self, scene] {
        if (self)
            self->inspectScene(scene);
    };
    card.trim = [sheets, scene] { sheets([&](ProductionState::Sheets &fields) { fields.trimmingScene = scene; }); };
    card.watch = [self, scene] {
        if (self)
            self->watchScene(scene);
    };
    card.generate = [self, scene, frames] {
        if (self)
            self->generateScene(scene, frames ? StoryboardMediaType::image : StoryboardMediaType::video);
    };
    // A frame under way stops through the frame's own stop; a shoot through the take sheet, which asks first.
    card.stop = [self, sheets, scene, frames] {
        if (frames) {
            if (self)
                self->stopFrame(scene);
            return;
        }
        sheets([&](ProductionState::Sheets &fields) { fields.stoppingScene = scene; });
    };
    card.uploadFrame = [self, scene] {
        if (self)
            self->uploadSceneFile(scene, StoryboardMediaType::image);
    };
    card.uploadClip = [self, scene] {
        if (self)
            self->uploadSceneFile(scene, StoryboardMediaType::video);
    };
    card.drawEnding = [self, scene] {
        if (StoryboardRendering *rendering = self && self->m_model ? StoryboardRendering::of(*self->m_model) : nullptr)
            rendering->generateLastFrame(scene);
    };
    // Draws the picture whatever the step, whereas generate follows the step: on the Video step
    // generate shoots the clip and this still draws the frame.
    card.drawFrame = [self, scene] {
        if (self)
            self->generateScene(scene, StoryboardMediaType::image);
    };
    card.openFrame = [self, scene] {
        if (self)
            self->openFramePicture(scene);
    };
    card.toggleDetails = [self, scene] {
        if (self)
            self->toggleSceneDetails(scene);
    };
    card.report = [sheets, scene] { sheets([&](ProductionState::Sheets &fields) { fields.reportScene = scene; }); };
    card.reference = reference;
    // The place is looked up by id rather than captured, because scenes may have been inserted or
    // deleted since the card was built. Places count from zero: the third scene gives 2. A scene
    // no longer in the list ends the search at end() and nothing happens.
    card.makeFollowingContinuation = [self, scene] {
        const StoryboardProjects *projects = self && self->m_model ? StoryboardProjects::of(*self->m_model) : nullptr;
        if (!projects)
            return;
        // The scene's place in the list as it is at the tap; the last scene has nothing to continue.
        const std::vector<StoryboardScene> &scenes = projects->storyboardScenes();
        const auto found = std::find_if(scenes.begin(), scenes.end(),
            [&](const StoryboardScene &each) { return each.id == scene.id; });
        if (found != scenes.end())
            self->makeContinuation(qsizetype(found - scenes.begin()));
    };
    // Inserting and deleting go through the same runSceneOperation as the list's own tools, so a
    // change there reaches both ways in.
    card.insertBefore = [self, scene] {
        if (self)
            self->runSceneOperation(SceneOperation::Id::insertBefore, scene);
    };
    card.insertAfter = [self, scene] {
        if (self)
            self->runSceneOperation(SceneOperation::Id::insertAfter, scene);
    };
    card.deleteScene = [self, scene] {
        if (self)
            self->runSceneOperation(SceneOperation::Id::deleteScene, scene);
    };
    // Offered only where the server can do it: editing a clip that exists, shooting a failed scene anyway.
    const StoryboardRendering *rendering = StoryboardRendering::of(*m_model);
    // Tested while the card is built, not at the tap. When it does not hold, editClip stays as the
    // model's actions left it.
    if (rendering && rendering->startSceneGenerationAccepts(QStringLiteral("edit")) && scene.hasVideo) {
        card.editClip = [sheets, scene] {
            sheets([&](ProductionState::Sheets &fields) { fields.shootSheet = ShootRequest{scene, ShootRequest::Mode::edit}; });
        };
    }
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    // Failure reasons are filed under the scene's uid, not its id. The snapshot may be absent,
    // which counts as no reason.
    const bool reasoned = projects && projects->storyboardSnapshot()
        && projects->storyboardSnapshot()->failureReasons.count(scene.uid) > 0;
    // Either sign of failure is enough. A status of "Failed" matches after lowercasing; a scene
    // with some other status still qualifies when the snapshot holds a reason for it.
    if (rendering && rendering->startSceneGenerationAccepts(QStringLiteral("force"))
        && (scene.videoStatus.toLower() == u"failed" || reasoned)) {
        card.shootAnyway = [sheets, scene] {
            sheets([&](ProductionState::Sheets &fields) { fields.shootSheet = ShootRequest{scene, ShootRequest::Mode::force}; });
        };
    }
    card.openCharacter = [sheets](StoryboardCharacter character) {
        sheets([&](ProductionState::Sheets &fields) { fields.presentedCharacter = character; });
    };
    card.openReference = [sheets](StoryboardReferenceCard board) {
        sheets([&](ProductionState::Sheets &fields) { fields.presentedReference = board; });
    };
    // "From library" picks among the film's references for the scene; "Generate" makes a new one.
    card.addReferences = [sheets, scene] {
        sheets([&](ProductionState::Sheets &fields) { fields.cardReferencesScene = scene; });
    };
    card.generateReference = [sheets] {
        sheets([](ProductionState::Sheets &fields) { fields.showingAddReference = true; });
    };
    card.addVideoReference = [reference] { reference(QStringLiteral("set_scene_reference_videos")); };
    card.editor = [self, scene](QWidget *parent) -> QWidget * {
        if (!self || !self->m_model)
            return nullptr;
        return makeEmbeddedSceneEditor(*self->m_model, *self->m_state, self->m_project, scene, parent);
    };
    return card;
}

// Brings the list in line with the current step and inputs. The extra cards are made when first
// needed and afterwards only shown or hidden, while the scene cards' data is rebuilt in full on
// each call and handed over at the end. The model must be alive, as it is dereferenced throughout.
void StoryboardProductionView::syncSceneList(const ProductionInputs &inputs)
{
    const QString &stage = m_state->stage().activeStage;
    const SceneListBlocks blocks = sceneListBlocks(stage, m_options.embeddedStage.has_value());
    m_directorPlan->setVisible(blocks.directorPlan);
    // The draft sheet stands over the Frames step's scenes only; it is priced from its first showing on.
    const bool frames = stage == QLatin1String("frames");
    // Made once and then kept, so going to another step and back shows the same card rather than a
    // new one. Index 0 puts it above the director's plan.
    if (frames && !m_draftSheet) {
        m_draftSheet = new DraftSheetCard(*m_model, m_project, m_sceneList);
        m_sceneList->blocksLayout()->insertWidget(0, m_draftSheet);
    }
    if (m_draftSheet)
        m_draftSheet->setVisible(frames);
    // The film's narration card beside the director's plan on the embedded Video step, made at its first showing.
    if (blocks.narrationPanel && !m_narrationCard) {
        // The hook may be missing or may return null. In either case m_narrationCard stays null
        // and the next sync tries again.
        if (const ProductionFilmCards &cards = productionFilmCards(); cards.narration) {
            m_narrationCard = cards.narration(*m_model, m_project, m_sceneList);
            if (m_narrationCard)
                m_sceneList->blocksLayout()->insertWidget(m_sceneList->blocksLayout()->indexOf(m_directorPlan) + 1,
                    m_narrationCard);
        }
    }
    if (m_narrationCard)
        m_narrationCard->setVisible(blocks.narrationPanel);
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const StoryboardEditing *editing = StoryboardEditing::of(*m_model);
    const PricingProgress pricing = pricingProgress(*m_model);
    const ProductionLayoutState view = layoutState();
    const bool wide = cardIsWide(view.productionWidth, showsInspector(inputs, view), view.windowNarrow);
    const double ratio = filmAspectRatio(filmShape(inputs.snapshot, m_project.aspectRatio), m_project.aspectRatio);
    const bool clipStage = stage == QLatin1String("videos") || stage == QLatin1String("export");
    const bool trimming = editing && editing->supportsClipTrimming();
    const bool editsScenes = projects && projects->storyboardHasTool(QStringLiteral("editScene"), QStringLiteral("edit_scene"));
    const std::map<QString, double> &lengths = m_state->batches().clipDurations;
    const SceneReferences *references = SceneReferences::of(*m_model);
    // One context for every card's settings pills, on the Frames and Video steps.
    std::optional<SceneCardContext> controls;
    // On any other step the context stays empty, and the loop below then builds no full-card
    // input.
    if (stage == QLatin1String(kSceneCardFramesStage) || stage == QLatin1String(kSceneCardVideosStage)) {
        controls = sceneCardContext(stage, m_project.id, sceneCardModelSnapshot(*m_model));
        controls->aspectRatio = ratio;
        // These two flags come from the same selection functions that generateScene uses, so the
        // card knows beforehand whether a tap would find a source; without one generateScene
        // returns without doing anything.
        controls->hasImageSource = selectedFrameSource(m_state->sources(), inputs).has_value();
        controls->hasVideoSource = selectedVideoSource(m_state->sources(), inputs).has_value();
        controls->showsInspector = showsInspector(inputs, view);
        controls->sideBySide = sceneCardSideBySide(view.productionWidth, controls->showsInspector, view.windowNarrow);
    }
    // Each card's own values: the step's medium prices, marks busy and generates.
    const StoryboardMediaType stepKind = stage == QLatin1String(kSceneCardFramesStage) ? StoryboardMediaType::image
                                                                                       : StoryboardMediaType::video;
    const std::optional<QString> &openScene = m_state->guards().openVideoScene;
    const std::optional<QString> &inspected = m_state->inspector().inspectedSceneID;
    // The film-wide values are worked out once, before the loop, and passed into each scene's own
    // tool inputs.
    const SceneToolInputs filmTools = filmToolInputs(inputs);
    const bool canInsert = filmTools.canInsert;
    std::vector<CompactSceneCard::Data> cards;
    for (std::size_t index = 0; index < inputs.scenes.size(); ++index) {
        const StoryboardScene &scene = inputs.scenes[index];
        CompactSceneCard::Data card{scene, stage};
        // A reference into the card, so the values read below are the ones the card carries. It
        // must not be used after the card is moved into the vector at the end of the pass.
        SceneToolInputs &tools = card.tools;
        tools = sceneToolInputs(scene, inputs, filmTools);
        card.pricing = pricing;
        card.wide = wide;
        card.aspectRatio = ratio;
        card.keptText = keptSecondsText(scene, lengths, QLocale());
        // The strip needs all three: the Video or Export step, a clip to cut, and editing that
        // supports trimming.
        card.showsCutStrip = clipStage && scene.hasVideo && trimming;
        card.continuationIndex = continuationOffer(inputs.scenes, scene.id);
        card.canMakeContinuation = editsScenes;
        card.controls = controls;
        // The references service may be holding another project's references, so its project is
        // compared first. A scene that is found, even with an empty list, counts as known; one
        // that is not found leaves the optional unset.
        if (references && references->sceneReferencesProject() == m_project.id) {
            const auto found = references->sceneReferences().find(scene.uid);
            if (found != references->sceneReferences().end())
                card.references = found->second;
        }
        card.referencesLoading = references && references->sceneReferencesLoading();
        if (controls) {
            SceneCardInput input;
            input.scene = scene;
            input.references = card.references;
            // Loading is reported only while nothing is known for the scene, so references already
            // there are not replaced by a loading state during a reload.
            input.referencesLoading = !card.references && card.referencesLoading;
            input.price = stepKind == StoryboardMediaType::image ? tools.framePrice : tools.clipPrice;
            input.busy = stepKind == StoryboardMediaType::image ? tools.frameBusy : tools.clipBusy;
            // Comparing an empty optional with an id is false, so with no scene open or inspected
            // no card is marked.
            input.open = openScene == scene.id;
            input.inspected = inspected == scene.id;
            // The last scene has no follower and leaves this unset. With three scenes, index 2
            // gives 3 < 3, which is false, so the read past the end is never made.
            if (index + 1 < inputs.scenes.size())
                input.followingPosition = inputs.scenes[index + 1].position;
            input.failureReason = sceneCardFailureReason(scene, inputs.snapshot ? &inputs.snapshot->failureReasons : nullptr);
            // Refusals live in the view, keyed by scene id, because the card data is thrown away
            // and rebuilt on each sync.
            if (const auto refused = m_uploadRefusals.find(scene.id); refused != m_uploadRefusals.end())
                input.uploadRefusal = refused->second;
            input.frameBusy = tools.frameBusy;
            input.frameHeld = tools.frameHeld;
            input.clipHeld = tools.clipHeld;
            input.frameLooksInMyWork = tools.frameLooksInMyWork;
            input.clipLooksInMyWork = tools.clipLooksInMyWork;
            // The first scene has no scene before it and passes null; the test on index also keeps
            // the unsigned subtraction from wrapping.
            input.previousHasSeam = scenePreviousHasSeam(index > 0 ? &inputs.scenes[index - 1] : nullptr);
            card.card = std::move(input);
            // Replaces the width set earlier in the pass: full cards follow the side-by-side rule,
            // the others keep the general one.
            card.wide = controls->sideBySide;
            if (scene.videoURL) {
                // A clip whose length has not been recorded yet has no entry, and the card's
                // duration stays unset until a later sync finds one.
                if (const auto length = lengths.find(scene.videoURL->toString()); length != lengths.end())
                    card.clipDuration = length->second;
            }
            // The header tells the kept seconds off the Frames step only.
            if (stage == QLatin1String(kSceneCardFramesStage))
                card.keptText.reset();
            const ProductionFilmCards &filmCards = productionFilmCards();
            card.narrationLane = stage == QLatin1String(kSceneCardVideosStage) && filmCards.showsNarrationLane
                && filmCards.showsNarrationLane(*m_model, m_project, scene);
        }
        cards.push_back(std::move(card));
    }
    m_sceneList->setCards(std::move(cards), canInsert);
}

// Takes a place in the list, not a scene, and reads it against the storyboard's current scenes.
// The patch is started without being awaited, so the method returns before the change is done.
void StoryboardProductionView::makeContinuation(qsizetype index)
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return;
    // The list as it is at the tap: a scene gone since the offer was drawn leaves nothing to change.
    const std::optional<StoryboardScene> next = continuationTarget(projects->storyboardScenes(), index);
    if (!next)
        return;
    // The patch's own message goes to the model's activity line; nothing is regenerated.
    patchCardScene(*next, JSONValue::Object{{QStringLiteral("video_ref_mode"), JSONValue(QStringLiteral("continuation"))}},
        *m_model);
}

// The checks run in a fixed order: busy rendering ends it, then a held call takes over the tap,
// and only then is a source needed. A held call can thus be dealt with even when no source is
// selected.
void StoryboardProductionView::generateScene(const StoryboardScene &scene, StoryboardMediaType kind)
{
    StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    if (!rendering || rendering->isGenerationBusy())
        return;
    // Over a held call every button of that work is the held call's: Check again sends the call sent before as it
    // was, nothing priced or asked, and the activity line says so; over one that is never sent again it is Look in
    // My work, and nothing is sent.
    GenerationRuns *runs = GenerationRuns::of(*m_model);
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const std::optional<QString> film = projects ? projects->selectedStoryboardID() : std::nullopt;
    // Asked for by film, scene uid and kind, so the question for a frame is separate from the one
    // for a clip. Whichever way the held call is handled, the method returns afterwards, so this
    // tap does not start a second generation beside it.
    if (const std::optional<ConfirmedCallReceipt> held = runs && film ? runs->heldSceneMedia(*film, scene.uid, kind) : std::nullopt) {
        if (heldCallButton(&m_model->savedWork(), *held) == HeldCallButton::lookInMyWork)
            lookInMyWork(*m_model, this);
        else
            (void)runs->checkHeldSceneMedia(*film, scene.uid, kind);
        return;
    }
    const bool video = kind == StoryboardMediaType::video;
    const ProductionInputs inputs = layoutInputs();
    const std::optional<GenerationSourceOption> source
        = video ? selectedVideoSource(m_state->sources(), inputs) : selectedFrameSource(m_state->sources(), inputs);
    if (!source)
        return;
    // The source's own road prices the scene and asks before anything is charged.
    rendering->generateForScene(scene, kind, *source, std::nullopt, {}, {}, {}, false);
}

// The view and the model can both go during any wait, so after the first one only the guarded
// copies are used and m_model is not touched again. The scene is a value because the coroutine
// needs it long after the caller has returned.
QCoro::Task<> StoryboardProductionView::uploadSceneFile(StoryboardScene scene, StoryboardMediaType kind)
{
    if (!m_model)
        co_return;
    const QPointer<StoryboardProductionView> self(this);
    const QPointer<AppModel> model(m_model);
    const SceneFileChoice choose = sceneFileChoice(*m_model);
    std::optional<QString> file;
    // A chooser that throws is treated like one that was cancelled: no file, so the method ends
    // quietly.
    try {
        file = co_await choose(sceneUploadFileTypes(kind));
    } catch (...) {
        file.reset();
    }
    // A cancelled chooser changes nothing.
    if (!file || !model || !self)
        co_return;
    // A new choice: what refused the one before goes.
    const QString sceneID = scene.id;
    // Sets or clears the scene's refusal and redraws only if something changed: erase returns 0
    // when there was nothing to clear, and the redraw is skipped. It keeps its own copy of the
    // scene id because the scene itself is moved into the upload later.
    const auto showRefusal = [self, sceneID](std::optional<QString> refusal) {
        if (!self)
            return;
        if (refusal)
            self->m_uploadRefusals[sceneID] = *refusal;
        else if (self->m_uploadRefusals.erase(sceneID) == 0)
            return;
        self->refreshContent();
    };
    showRefusal(std::nullopt);
    // The content decides, not the name: a file that is no picture or movie never goes up. Said on the scene's card,
    // where the file was chosen.
    const std::optional<QString> refusal = co_await sceneUploadRefusal(*file, kind);
    // Only the model is tested here, since the upload can go on without the view; showRefusal
    // tests the view for itself.
    if (!model)
        co_return;
    if (refusal) {
        showRefusal(refusal);
        co_return;
    }
    StoryboardEditing *editing = StoryboardEditing::of(*model);
    if (!editing)
        co_return;
    // The upload runs on when the view goes; a failure is said on the card too.
    const QPointer<StoryboardEditing> held(editing);
    // The upload answers only yes or no, so the reason for a failure is read from the activity
    // line. The text from before is kept for comparison: an unchanged or empty line is not taken
    // as this upload's message, and the card then shows nothing.
    const QString before = model->activityText();
    const bool sent = co_await held->uploadSceneMedia(std::move(scene), *file, kind);
    if (!sent && model && model->activityText() != before && !model->activityText().isEmpty())
        showRefusal(model->activityText());
}

// The awaited result is an optional message, and an empty one leaves the activity line alone.
// After the wait only the guarded model is used, so the view may be gone by then.
QCoro::Task<> StoryboardProductionView::stopFrame(StoryboardScene scene)
{
    StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    if (!production)
        co_return;
    const QPointer<AppModel> model(m_model);
    const QPointer<StoryboardProduction> held(production);
    const std::optional<QString> refused = co_await held->stopSceneFrame(std::move(scene));
    if (refused && model)
        model->setActivityText(*refused);
}

QWidget *StoryboardProductionView::makeSceneStoryboardButton(const StoryboardScene &scene, QWidget *parent)
{
    if (!m_model)
        return nullptr;
    PaidProductionButton::Setup setup;
    setup.title = text("Draw scene storyboard");
    setup.symbol = QStringLiteral("square.grid.3x3");
    setup.action = QStringLiteral("generate_scene_board");
    // The parameters name the scene by its position, while the target below carries its uid.
    setup.parameters = JSONValue::Object{{QStringLiteral("scene_index"), JSONValue(scene.position)}};
    setup.target = scene.uid;
    setup.storyboardID = m_project.id;
    setup.explanation = text("Nine pencil panels: who stands where, where the camera goes and how the scene cuts. It "
                             "reaches the video engine only if you turn that on at the Video step.");
    setup.priceOnButton = false;
    auto *button = new PaidProductionButton(*m_model, std::move(setup), parent);
    // Qt style sheets and findChild can select a widget by this name, so renaming it can break
    // such lookups without a build error.
    button->setObjectName(QStringLiteral("sceneStoryboardButton"));
    return button;
}

} // namespace tessary
