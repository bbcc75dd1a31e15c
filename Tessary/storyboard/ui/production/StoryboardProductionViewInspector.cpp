// The production view's inspector: the scene, character, reference, slot and film panels in its one place.

#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/CharacterInspector.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/FilmInspector.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/ReferenceInspectors.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/production/SceneInspector.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "Tessary/ui/ShellRequests.h"

namespace tessary {

// Records just the scene's id; syncInspector later looks the scene up in the current inputs, so
// the panel shows its latest data. Without shell requests the subject still changes, but the
// inspector is not brought into view.
void StoryboardProductionView::inspectScene(const StoryboardScene &scene)
{
    ProductionState::Inspector inspector = m_state->inspector();
    inspector.inspectedSceneID = scene.id;
    m_state->setInspector(std::move(inspector));
    if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
        requests->setInspectorVisible(true);
}

// The shell is looked up when the action runs, not when it is made. The panels keep this action
// for their whole life, so it holds the view weakly and does nothing once the view is gone.
std::function<void()> StoryboardProductionView::hideInspectorAction()
{
    return [self = QPointer<StoryboardProductionView>(this)] {
        if (ShellRequests *requests = self && self->m_model ? ShellRequests::of(*self->m_model) : nullptr)
            requests->setInspectorVisible(false);
    };
}

// Builds the "show this one" action for a single field of the inspector state, chosen by member
// pointer. With inspectedSceneID it replaces that id and leaves the rest; with
// inspectedCharacterID it also sets characterView back to 0, so a view number picked for one
// character is not carried to the next.
std::function<void(const QString &)> StoryboardProductionView::inspectAction(
    std::optional<QString> ProductionState::Inspector::*subject)
{
    return [self = QPointer<StoryboardProductionView>(this), subject](const QString &id) {
        if (!self)
            return;
        ProductionState::Inspector inspector = self->m_state->inspector();
        inspector.*subject = id;
        // Another character shows from its first view.
        if (subject == &ProductionState::Inspector::inspectedCharacterID)
            inspector.characterView = 0;
        self->m_state->setInspector(std::move(inspector));
    };
}

// Decides where the inspector goes, fills the panel for the current subject and then moves the one
// panel widget into its host. Closing on a narrow window acts on the change from roomy to cramped,
// not on the cramped state itself: on the next sync m_inspectorCramped is already true, so an
// inspector the user opens again stays open.
void StoryboardProductionView::syncInspector(const ProductionInputs &inputs, const ProductionLayoutState &shownView)
{
    // A window too narrow for the content beside the inspector: the inspector is closed as the step comes to such a
    // window (or the window to such a width), rather than lying over half the page; opened again (its switch, a
    // scene's details) it lies over the page with its close button.
    ProductionLayoutState view = shownView;
    // A hidden view counts as not cramped. A sync while hidden therefore resets the memory, and
    // showing the step in a narrow window counts as a fresh change.
    const bool cramped = isVisible() && !inspectorHasRoom(view);
    if (cramped && !m_inspectorCramped && view.inspectorVisible && !m_inspectorClosing) {
        // Closed for the shell once this layout is done (the switch follows); until then it stays closed here.
        m_inspectorClosing = true;
        // Queued, so the shell's visibility does not change in the middle of this layout pass.
        // With this as the context object, Qt drops the call if the view is destroyed first. The
        // flag is cleared before hide(), so a sync that hide() sets off follows the shell's own
        // value again.
        QMetaObject::invokeMethod(this, [this, hide = hideInspectorAction()] {
            m_inspectorClosing = false;
            hide();
        }, Qt::QueuedConnection);
    }
    m_inspectorCramped = cramped;
    // The shell still reports the inspector as visible until the queued call has run; changing the
    // local copy makes the placement and the inset below treat it as closed already.
    if (m_inspectorClosing)
        view.inspectorVisible = false;
    const InspectorPlacement placement = inspectorPlacement(inputs, view);
    // The content keeps clear of a floating inspector while there is room for both.
    m_mainColumn->setContentsMargins(0, 0, int(inspectorInset(inputs, view)), 0);
    // With no placement the panel keeps its last title and body, and both hosts are hidden at the
    // end.
    if (placement != InspectorPlacement::none) {
        const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
        const StoryboardReferenceBoard &board
            = projects ? projects->storyboardReferenceBoard() : StoryboardReferenceBoard::empty();
        const InspectorSummary summary = inspectorSummary(inspectorContent(inputs, view, board), inputs, board);
        // A line without numbers is used as it is. Otherwise each number replaces the first "%lld"
        // still left, four characters long, so the numbers go in from left to right: "%lld of
        // %lld" with 2 and 5 becomes "2 of %lld", then "2 of 5". Numbers beyond the last
        // placeholder are ignored.
        const auto shown = [this](const InspectorText &line) {
            if (!line.numbers)
                return line.text;
            QString filled = text(line.text.toUtf8().constData());
            for (const qint64 number : *line.numbers) {
                const qsizetype at = filled.indexOf(QLatin1String("%lld"));
                if (at < 0)
                    break;
                filled.replace(at, 4, QString::number(number));
            }
            return filled;
        };
        m_inspector->setTitle(shown(summary.title));
        m_inspector->setDetail(shown(summary.detail));
        const InspectorContent subject = inspectorContent(inputs, view, board);
        // A subject has one kind, and && skips the sync of the other kinds, so at most one of
        // these four flags is true. A flag is also false when the kind matches but the id is no
        // longer in the inputs or on the board.
        const bool sceneShown = subject.kind == InspectorContent::Kind::scene && syncSceneInspector(subject.id, inputs);
        const bool characterShown
            = subject.kind == InspectorContent::Kind::character && syncCharacterInspector(subject.id, inputs);
        const bool referenceShown
            = subject.kind == InspectorContent::Kind::reference && syncReferenceInspector(subject.id, board);
        const bool slotShown = subject.kind == InspectorContent::Kind::slot && syncSlotInspector(subject.id, board);
        // Called for every kind, unlike the others, because it takes its own body out when the
        // film is not the subject.
        syncFilmInspector(subject.kind == InspectorContent::Kind::filmProgress, inputs, board);
        // These checks run after the syncs, which have already put in the new body. Going from a
        // reference to a scene, the body is now the scene panel and nothing is cleared; if that
        // scene no longer exists, the body is still the reference panel and is taken out here, so
        // no stale subject stays in view.
        if (!referenceShown && m_referenceInspector && m_inspector->body() == m_referenceInspector)
            m_inspector->setBody(nullptr);
        if (!slotShown && m_slotInspector && m_inspector->body() == m_slotInspector)
            m_inspector->setBody(nullptr);
        if (!sceneShown && m_sceneInspector && m_inspector->body() == m_sceneInspector)
            m_inspector->setBody(nullptr);
        if (!characterShown && m_characterInspector && m_inspector->body() == m_characterInspector)
            m_inspector->setBody(nullptr);
    }
    // One panel: it moves to where the inspector is now, so what it shows stays.
    auto *columnRow = static_cast<QHBoxLayout *>(m_inspectorColumn->layout());
    // The floating host lets go of the panel before the column's layout takes it, so two hosts do
    // not claim one widget. Qt hides a widget that setParent moves, hence the explicit show().
    if (placement == InspectorPlacement::column && m_inspector->parentWidget() != m_inspectorColumn) {
        m_floatingInspector->setContent(nullptr);
        columnRow->addWidget(m_inspector, 1);
        m_inspector->show();
    } else if (placement == InspectorPlacement::floating && m_floatingInspector->content() != m_inspector) {
        // Taken out of the column's layout first; otherwise that layout would go on placing a
        // widget that now belongs to the floating host.
        columnRow->removeWidget(m_inspector);
        m_inspector->setParent(m_floatingInspector);
        m_floatingInspector->setContent(m_inspector);
    }
    m_inspectorColumn->setVisible(placement == InspectorPlacement::column);
    m_floatingInspector->setShown(placement == InspectorPlacement::floating, isVisible());
}

// Shows the character with this id, building the panel on first use and reusing it afterwards.
// False means that there is no model or the character is gone; the caller then clears a body left
// over from before.
bool StoryboardProductionView::syncCharacterInspector(const QString &characterID, const ProductionInputs &inputs)
{
    const auto character = std::find_if(inputs.characters.begin(), inputs.characters.end(),
        [&characterID](const StoryboardCharacter &each) { return each.id == characterID; });
    if (!m_model || character == inputs.characters.end())
        return false;
    // The actions are set once, while the panel goes on to serve other characters. They therefore
    // take the character or key as an argument and capture none from this call.
    if (!m_characterInspector) {
        const QPointer<StoryboardProductionView> self(this);
        CharacterInspector::Actions actions;
        actions.edit = [self](const StoryboardCharacter &shown) {
            // The inner lambda borrows the character by reference, so it relies on editSheets
            // running it before returning. The same holds for the other edit calls in these
            // actions.
            if (self)
                self->m_state->editSheets([&shown](ProductionState::Sheets &sheets) { sheets.presentedCharacter = shown; });
        };
        actions.chooseSource = [self](const QString &key) {
            if (self)
                self->m_state->editSources([&key](ProductionState::Sources &sources) { sources.imageSourceID = key; });
        };
        actions.hide = hideInspectorAction();
        actions.inspect = inspectAction(&ProductionState::Inspector::inspectedCharacterID);
        // The choice goes into the state and not straight to the panel; the next sync hands it
        // back through setView. That keeps the state the one source of the view number, which
        // inspectAction resets.
        actions.chooseView = [self](int view) {
            if (!self)
                return;
            ProductionState::Inspector inspector = self->m_state->inspector();
            inspector.characterView = view;
            self->m_state->setInspector(std::move(inspector));
        };
        // Uses the model and not the view, so loading does not depend on the view staying alive.
        // Without cast editing the character comes back as it was given, and the panel has
        // something to show either way.
        actions.loadFull = [model = m_model](StoryboardCharacter shown) -> QCoro::Task<StoryboardCharacter> {
            StoryboardCastEditing *editing = model ? StoryboardCastEditing::of(*model) : nullptr;
            if (!editing)
                co_return shown;
            co_return co_await editing->loadFullCharacter(std::move(shown));
        };
        m_characterInspector = new CharacterInspector(m_model, std::move(actions), m_inspector);
    }
    m_characterInspector->setView(m_state->inspector().characterView);
    m_characterInspector->setCharacter(*character, inputs.scenes, inputs.providerImageSources,
        m_state->sources().imageSourceID);
    m_characterInspector->setNeighbours(inputs.characters);
    m_inspector->setBody(m_characterInspector);
    return true;
}

// The counterpart of syncCharacterInspector for a card of the board: built once, refilled on each
// sync, and false when the card has left the board or there are no projects.
bool StoryboardProductionView::syncReferenceInspector(const QString &cardID, const StoryboardReferenceBoard &board)
{
    const auto card = std::find_if(board.cards.begin(), board.cards.end(),
        [&cardID](const StoryboardReferenceCard &each) { return each.id == cardID; });
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects || card == board.cards.end())
        return false;
    if (!m_referenceInspector) {
        const QPointer<StoryboardProductionView> self(this);
        ReferenceCardInspector::Actions actions;
        actions.inspect = inspectAction(&ProductionState::Inspector::inspectedReferenceID);
        actions.edit = [self](const StoryboardReferenceCard &shown) {
            if (self)
                self->m_state->editSheets([&shown](ProductionState::Sheets &sheets) { sheets.presentedReference = shown; });
        };
        // Nothing goes yet: the card waits for the removal question's answer.
        actions.remove = [self](const StoryboardReferenceCard &shown) {
            if (self)
                self->m_state->editBatches([&shown](ProductionState::Batches &batches) { batches.removingCard = shown; });
        };
        // The returned text is a message for the panel to show in place; an empty optional means
        // that there is nothing to say.
        actions.replace = [self](StoryboardReferenceCard shown) -> QCoro::Task<std::optional<QString>> {
            if (!self)
                co_return std::nullopt;
            co_return co_await self->replaceReferencePicture(std::move(shown));
        };
        actions.hide = hideInspectorAction();
        m_referenceInspector = new ReferenceCardInspector(m_model, std::move(actions), m_inspector);
    }
    // Whether the card can be removed or replaced is asked again on each sync, so the panel
    // follows a change in the tools on offer, although its actions were set just once.
    m_referenceInspector->setCard(*card, board.cards, m_project.id,
        projects->storyboardHasTool(QStringLiteral("removeBoardReference"), QStringLiteral("remove_board_reference")),
        projects->storyboardHasTool(QStringLiteral("updateBoardReference"), QStringLiteral("update_board_reference")));
    m_inspector->setBody(m_referenceInspector);
    return true;
}

// Shows a reference slot. Slots and cards share inspectedReferenceID; inspectorContent has already
// decided which of the two the id stands for, so only the slots are searched here.
bool StoryboardProductionView::syncSlotInspector(const QString &slotID, const StoryboardReferenceBoard &board)
{
    const auto slot = std::find_if(board.referenceSlots.begin(), board.referenceSlots.end(),
        [&slotID](const StoryboardReferenceSlot &each) { return each.id() == slotID; });
    if (!m_model || slot == board.referenceSlots.end())
        return false;
    if (!m_slotInspector) {
        const QPointer<StoryboardProductionView> self(this);
        ReferenceSlotInspector::Actions actions;
        actions.inspect = inspectAction(&ProductionState::Inspector::inspectedReferenceID);
        // The references step's own road: the chooser, a picture by its content, the upload, then the slot filled.
        actions.upload = [self](const StoryboardReferenceSlot &shown) {
            if (self && self->m_referenceStep) {
                // The task is not awaited. A QCoro coroutine runs on after its Task object is
                // destroyed, so the upload continues after this action returns.
                auto upload = self->m_referenceStep->uploadPicture(shown);
                Q_UNUSED(upload);
            }
        };
        actions.hide = hideInspectorAction();
        m_slotInspector = new ReferenceSlotInspector(m_model, std::move(actions), m_inspector);
    }
    m_slotInspector->setSlot(*slot, board.referenceSlots, m_project.id);
    m_inspector->setBody(m_slotInspector);
    return true;
}

// The card is taken by value because the coroutine outlives the caller's arguments and compares
// the id after its wait.
QCoro::Task<> StoryboardProductionView::removeReference(StoryboardReferenceCard card)
{
    const QPointer<StoryboardProductionView> self(this);
    StoryboardCastEditing *editing = m_model ? StoryboardCastEditing::of(*m_model) : nullptr;
    if (!editing)
        co_return;
    const bool gone = co_await editing->removeBoardReference(card);
    // Removed: the inspector falls back to the board's first subject; a failure keeps the card in view.
    if (gone && self) {
        ProductionState::Inspector inspector = self->m_state->inspector();
        // Another reference may have been picked during the wait. The selection is cleared only if
        // it is still the removed card, so a newer choice is kept.
        if (inspector.inspectedReferenceID == card.id) {
            inspector.inspectedReferenceID.reset();
            self->m_state->setInspector(std::move(inspector));
        }
    }
}

// Lets the user pick a picture, checks it and replaces the card's picture with it. A returned text
// is a reason to show in the inspector; an empty optional covers success, a cancelled chooser and
// a missing service alike. After the first wait the code touches the weakly held model and its own
// locals, not the view, so closing the view does not break a replacement under way.
QCoro::Task<std::optional<QString>> StoryboardProductionView::replaceReferencePicture(StoryboardReferenceCard card)
{
    const QPointer<AppModel> model(m_model);
    if (!model || !model->environment().fileChooser)
        co_return std::nullopt;
    FileChooserRequest request;
    request.fileTypes = characterPictureFileTypes();
    const std::optional<QString> file = co_await model->environment().fileChooser->openFile(std::move(request));
    // Cancelled: nothing happens.
    if (!file || !model)
        co_return std::nullopt;
    // Judged by its contents before anything of it is sent: a refusal goes back to the inspector.
    const ChosenFileJudgement judged
        = co_await checkChosenFile(*file, ChosenFileKind::picture, workspaceUploadLimit(StoryboardMediaType::image));
    // The refusal ends the call before the editing service is reached, so the card keeps its
    // picture.
    if (!judged.file)
        co_return judged.refusal;
    StoryboardCastEditing *editing = model ? StoryboardCastEditing::of(*model) : nullptr;
    if (!editing)
        co_return std::nullopt;
    // Remembered so that an old message is not taken for this failure. If the line read "Ready"
    // before and "Upload failed" after, the second text is returned; if it still reads "Ready", or
    // is empty, nothing is returned.
    const QString before = model->activityText();
    const bool replaced = co_await editing->replaceBoardReferencePicture(std::move(card), *file);
    // A failure once sent is the model's activity line, which this screen may not show: said in place too.
    if (!replaced && model && model->activityText() != before && !model->activityText().isEmpty())
        co_return model->activityText();
    co_return std::nullopt;
}

// Shows the scene with this id and works out its tools for the active stage. The inputs are built
// in layers: film-wide facts from filmToolInputs, then this scene's from sceneToolInputs, then the
// price of the stage's own medium. The order matters, as each layer overwrites values of the one
// before and the buttons are derived last.
bool StoryboardProductionView::syncSceneInspector(const QString &sceneID, const ProductionInputs &inputs)
{
    const auto scene = std::find_if(inputs.scenes.begin(), inputs.scenes.end(),
        [&sceneID](const StoryboardScene &each) { return each.id == sceneID; });
    if (!m_model || scene == inputs.scenes.end())
        return false;
    if (!m_sceneInspector) {
        const QPointer<StoryboardProductionView> self(this);
        SceneInspector::Actions actions;
        actions.inspect = inspectAction(&ProductionState::Inspector::inspectedSceneID);
        actions.openDetails = [self](const StoryboardScene &shown) {
            if (self)
                self->openSceneDetails(shown);
        };
        actions.openCharacter = [self](const StoryboardCharacter &character) {
            if (self)
                self->m_state->editSheets([&character](ProductionState::Sheets &sheets) { sheets.presentedCharacter = character; });
        };
        actions.hide = hideInspectorAction();
        actions.tool = [self](SceneToolButton::Id id, const StoryboardScene &shown) {
            if (self)
                self->runSceneTool(id, shown);
        };
        // The button is made by the view but parented to the widget the panel passes in, which
        // then owns it. The panel must cope with null, which it gets once the view is gone.
        actions.storyboardButton = [self](const StoryboardScene &shown, QWidget *parent) -> QWidget * {
            return self ? self->makeSceneStoryboardButton(shown, parent) : nullptr;
        };
        m_sceneInspector = new SceneInspector(m_model, std::move(actions), m_inspector);
    }
    const QString &stage = m_state->stage().activeStage;
    m_sceneInspector->setScene(*scene, inputs.scenes, inputs.characters, stage);
    SceneToolInputs tools = sceneToolInputs(*scene, inputs, filmToolInputs(inputs));
    // The starting value, kept for stages whose row has no priced medium and when there is no
    // rendering service.
    PricingProgress pricing = pricingProgress(*m_model);
    // The row's priced button reads the start tool's own price of this scene, asked once while the scene's media and
    // the source stay as they are: the price its press will ask. Nothing is asked while that medium is being made (the
    // button waits).
    StoryboardRendering *rendering = StoryboardRendering::of(*m_model);
    // A stage prices one medium at most. For an image the frame source, busy flag and price are
    // used, for a video those of the clip; the other medium keeps the price that sceneToolInputs
    // gave it.
    if (const auto medium = actionRowPricedMedium(stage); medium && rendering) {
        const bool frame = *medium == StoryboardMediaType::image;
        const std::optional<GenerationSourceOption> source
            = frame ? selectedFrameSource(m_state->sources(), inputs) : selectedVideoSource(m_state->sources(), inputs);
        // Asked before the price is read below. A price not yet known shows as pricing progress,
        // and a later sync picks up the answer.
        if (!(frame ? tools.frameBusy : tools.clipBusy))
            rendering->askSceneStartPrice(*scene, *medium, source);
        // A reference into tools, so writing the price here reaches sceneActionRow further down.
        // Image writes framePrice and leaves clipPrice alone.
        std::optional<double> &price = frame ? tools.framePrice : tools.clipPrice;
        const InspectedScenePrice read = inspectedScenePrice(rendering->sceneStartPrice(*scene, *medium, source),
            rendering->quotedScenePrice(*scene, *medium, source), pricing);
        price = read.credits;
        pricing = read.pricing;
    }
    // Derived after the price is settled, so these buttons and the row are built from the same
    // inputs.
    const SituationalActions situational = situationalActions(*scene, tools);
    SceneInspector::Tools shown;
    shown.row = sceneActionRow(stage, *scene, tools);
    shown.situational = situational.buttons;
    shown.failureLine = situational.failureLine;
    shown.pricing = pricing;
    m_sceneInspector->setTools(std::move(shown));
    m_inspector->setBody(m_sceneInspector);
    return true;
}

// Gathers what is the same for every scene of the film: the chosen sources, whether generation is
// busy, and what the tools accept. Without a model the defaults stand, and a missing service
// leaves its own fields at their defaults.
SceneToolInputs StoryboardProductionView::filmToolInputs(const ProductionInputs &inputs) const
{
    SceneToolInputs tools;
    if (!m_model)
        return tools;
    const StoryboardRendering *rendering = StoryboardRendering::of(*m_model);
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    tools.hasFrameSource = selectedFrameSource(m_state->sources(), inputs).has_value();
    tools.hasVideoSource = selectedVideoSource(m_state->sources(), inputs).has_value();
    tools.generationBusy = rendering && rendering->isGenerationBusy();
    if (rendering) {
        tools.acceptsForce = rendering->startSceneGenerationAccepts(QStringLiteral("force"));
        tools.acceptsEdit = rendering->startSceneGenerationAccepts(QStringLiteral("edit"));
    }
    if (projects) {
        tools.canInsert = projects->storyboardHasTool(QStringLiteral("insertScene"), QStringLiteral("insert_scene"));
        tools.canDelete = projects->storyboardHasTool(QStringLiteral("deleteScene"), QStringLiteral("delete_scene"));
    }
    return tools;
}

// Adds one scene's facts to the film-wide inputs, which come by value so the caller's copy stays
// unchanged. Each service fills its own fields when it is there; without a model the film's values
// are returned as they came.
SceneToolInputs StoryboardProductionView::sceneToolInputs(const StoryboardScene &scene, const ProductionInputs &inputs,
    SceneToolInputs film) const
{
    SceneToolInputs tools = std::move(film);
    if (!m_model)
        return tools;
    const StoryboardRendering *rendering = StoryboardRendering::of(*m_model);
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    if (projects) {
        tools.frameBusy = projects->isSceneBusy(scene, StoryboardMediaType::image);
        tools.clipBusy = projects->isSceneBusy(scene, StoryboardMediaType::video);
        const GenerationRuns *runs = GenerationRuns::of(*m_model);
        // This film is the selected storyboard's id and hides the parameter of the same name,
        // which has already been moved into tools. With no storyboard selected there is nothing to
        // look up, and the held flags keep the film's values.
        if (const std::optional<QString> film = projects->selectedStoryboardID(); runs && film) {
            const auto button = [&](StoryboardMediaType kind) {
                const std::optional<ConfirmedCallReceipt> held = runs->heldSceneMedia(*film, scene.uid, kind);
                // The first held call supplies the line. The image is asked about before the
                // video, so when both are held the frame's text is shown, while both buttons still
                // get their own state.
                if (held && !tools.heldLine)
                    tools.heldLine = paidCallHeldText(*held);
                return held ? heldCallButton(&m_model->savedWork(), *held) : HeldCallButton::none;
            };
            const HeldCallButton frame = button(StoryboardMediaType::image);
            const HeldCallButton clip = button(StoryboardMediaType::video);
            // The pairs are not exclusive: a clip whose button is lookInMyWork sets both clipHeld
            // and clipLooksInMyWork, and any other held state sets clipHeld alone.
            tools.frameHeld = frame != HeldCallButton::none;
            tools.clipHeld = clip != HeldCallButton::none;
            tools.frameLooksInMyWork = frame == HeldCallButton::lookInMyWork;
            tools.clipLooksInMyWork = clip == HeldCallButton::lookInMyWork;
        }
    }
    if (rendering) {
        // A scene's own start price, once known (its question asked for the inspector, or a press), over the list's.
        const std::optional<GenerationSourceOption> frameSource = selectedFrameSource(m_state->sources(), inputs);
        const std::optional<GenerationSourceOption> clipSource = selectedVideoSource(m_state->sources(), inputs);
        tools.framePrice = sceneCardPrice(rendering->sceneStartPrice(scene, StoryboardMediaType::image, frameSource),
            rendering->quotedScenePrice(scene, StoryboardMediaType::image, frameSource));
        tools.clipPrice = sceneCardPrice(rendering->sceneStartPrice(scene, StoryboardMediaType::video, clipSource),
            rendering->quotedScenePrice(scene, StoryboardMediaType::video, clipSource));
    }
    // Failure reasons are keyed by the scene's uid, as held media are, whereas the inspector finds
    // its scenes by id. The two must not be swapped here.
    if (inputs.snapshot) {
        if (const auto reason = inputs.snapshot->failureReasons.find(scene.uid); reason != inputs.snapshot->failureReasons.end())
            tools.failureReason = reason->second;
    }
    return tools;
}

// Fills the film panel, or takes it out when the film is not the subject. It does nothing if the
// panel was never needed, so the widget is built the first time the film is shown.
void StoryboardProductionView::syncFilmInspector(bool shown, const ProductionInputs &inputs,
    const StoryboardReferenceBoard &board)
{
    if (!m_model || (!shown && !m_filmInspector))
        return;
    if (!shown) {
        // The body may already be the panel of another subject, put in by an earlier sync in the
        // same pass; that one must stay.
        if (m_inspector->body() == m_filmInspector)
            m_inspector->setBody(nullptr);
        return;
    }
    if (!m_filmInspector) {
        const QPointer<StoryboardProductionView> self(this);
        m_filmInspector = new FilmInspector(
            [self](const QString &step) {
                if (self)
                    self->goToStage(step);
            },
            hideInspectorAction(),
            [self] {
                // The finished film is looked up at the press, in the current snapshot. The panel
                // is built once, so an address captured here would stay that of the first film
                // shown.
                const StoryboardProjects *projects = self && self->m_model ? StoryboardProjects::of(*self->m_model) : nullptr;
                if (const auto finished = projects ? finalVideoURL(projects->storyboardSnapshot()) : std::nullopt)
                    self->openFinalFilm(*finished);
            },
            m_inspector);
    }
    // Both the count in the subtitle and the running time come from filmScenes, not from the whole
    // scene list. A negative duration counts as zero: 5, -1 and 8 add up to 13.
    const std::vector<StoryboardScene> film = filmScenes(inputs.scenes);
    qint64 runtime = 0;
    for (const StoryboardScene &scene : film)
        runtime += std::max<qint64>(scene.duration, 0);
    FilmInspector::Inputs shownFilm;
    shownFilm.title = m_project.title;
    // Trimmed, so a format made of spaces counts as none. With 3 scenes and the format "16:9" the
    // subtitle has three parts; with an empty format it has two, the count and the duration.
    const QString format = filmFormatText(inputs.snapshot, m_project.aspectRatio).trimmed();
    // A film whose format nobody names shows none, and no empty part between two separators.
    shownFilm.subtitle = format.isEmpty()
        ? mcp::fillFormat(text("%lld scenes · %@"), {QString::number(film.size()), filmDurationText(runtime)})
        : mcp::fillFormat(text("%lld scenes · %@ · %@"), {QString::number(film.size()), format, filmDurationText(runtime)});
    shownFilm.facts = filmFacts(film, runtime, inputs.snapshot, m_project.aspectRatio);
    // The stage rows take the full scene list, while the facts above take the filtered film.
    shownFilm.rows = filmStageRows(inputs.characters, board, inputs.scenes, inputs.snapshot);
    shownFilm.hint = text(inspectorHint(m_state->stage().activeStage));
    // Uses the same finalVideoURL test as the open action, so the panel's flag and what the press
    // finds follow one rule.
    shownFilm.finalFilm = finalVideoURL(inputs.snapshot).has_value();
    m_filmInspector->setInputs(std::move(shownFilm));
    m_inspector->setBody(m_filmInspector);
}

} // namespace tessary
