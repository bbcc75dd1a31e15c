#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/directors/DirectorTools.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/FilmDocuments.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/sheets/NarratorSettings.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/WindowMetrics.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QWindow>

namespace tessary {

StoryboardProductionView::StoryboardProductionView(AppModel *model, StoryboardProject project, Options options,
    QWidget *parent)
    : StoryboardProductionView(model, project, std::move(options),
          model ? ProductionServices::of(*model, project.id) : ProductionServices{}, parent)
{
}

StoryboardProductionView::StoryboardProductionView(AppModel *model, StoryboardProject project, Options options,
    ProductionServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_project(std::move(project))
    , m_options(std::move(options))
    , m_state(new ProductionState(this))
    , m_controller(new ProductionController(*m_state, std::move(services), m_options.embeddedStage, this))
{
    setObjectName(QStringLiteral("storyboardProductionView"));
    if (m_model && m_options.embeddedStage) {
        // The embedded steps' bars change the film's engines and resolution through a settings state of their own.
        m_filmSettings = new ProviderBarState(*m_model, m_project.id, this);
        const QPointer<AppModel> held(m_model);
        m_engineDialogs = new EngineSwitchDialogs(m_filmSettings, this, [held] {
            const StoryboardProduction *production = held ? StoryboardProduction::of(*held) : nullptr;
            return production ? production->projectVideo() : ProjectVideoSettings{};
        });
        const auto redraw = [this] { refreshContent(); };
        connect(m_filmSettings, &ProviderBarState::writingChanged, this, redraw);
        connect(m_filmSettings, &ProviderBarState::switchingChanged, this, redraw);
    }
    build();
    m_sheets = new ProductionSheetPresenter(this, *m_state, [this] {
        ProductionSheetContext context{m_model.data(), m_project, {}};
        context.standAlone = !m_options.embeddedStage.has_value();
        context.openAsset = [this](const GeneratedAsset &asset) { presentAsset(asset); };
        const QPointer<StoryboardProductionView> self(this);
        context.narratorSaved = [self] {
            if (self)
                self->loadNarratorInfo();
        };
        context.startReferenceBatch = [self](std::vector<StoryboardReferenceSlot> proposals, GenerationSourceOption) {
            if (self)
                self->startReferenceBatch(std::move(proposals));
        };
        // Stand-alone, a proposal's own sheet opens over the suggestions (they stay; closing it returns to them); the
        // film screen draws or fills one proposal in its inspector instead.
        if (!m_options.embeddedStage) {
            context.openReferenceSlot = [self](StoryboardReferenceSlot slot) {
                if (self)
                    self->m_state->editSheets(
                        [&slot](ProductionState::Sheets &sheets) { sheets.selectedReferenceSlot = slot; });
            };
        }
        // The batch follows the film's held draws from the start: a proposal's row reads Check again over one.
        context.referenceBatch = ensureReferenceBatch();
        return context;
    });
    // A confirmed deletion runs on in the model's editing while the question closes; its outcome is the model's
    // activity line, which the header shows.
    ProductionConfirmationActions actions = confirmationActions();
    actions.removeReference = [self = QPointer<StoryboardProductionView>(this)](const StoryboardReferenceCard &card) {
        if (self) {
            auto removing = self->removeReference(card);
            Q_UNUSED(removing);
        }
    };
    actions.deleteScene = [model = m_model](const StoryboardScene &scene) {
        StoryboardEditing *editing = model ? StoryboardEditing::of(*model) : nullptr;
        if (!editing)
            return;
        [](QPointer<StoryboardEditing> editing, StoryboardScene scene) -> QCoro::Task<> {
            if (editing)
                co_await editing->deleteScene(std::move(scene));
        }(QPointer<StoryboardEditing>(editing), scene);
    };
    // A confirmed reference batch draws its priced items (the view's batch, made with the first proposals).
    actions.referenceBatch = [self = QPointer<StoryboardProductionView>(this)]() -> const ReferenceSlotsBatch * {
        return self ? self->m_referenceBatch : nullptr;
    };
    actions.runReferenceBatch = [self = QPointer<StoryboardProductionView>(this)] {
        if (self)
            self->runReferenceBatch();
    };
    // Short of credits: after the purchase the same priced batch is asked about again; nothing is drawn by it.
    actions.buyReferenceBatch = [self = QPointer<StoryboardProductionView>(this)](double need) {
        if (!self)
            return;
        self->buyCredits(need, [self] {
            if (self)
                self->m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingReferenceBatch = true; });
        });
    };
    m_confirmations = new ProductionConfirmations(this, *m_state, m_model.data(), std::move(actions));
    connect(m_state, &ProductionState::changed, this, [this](ProductionState::Aspect aspect) {
        if (aspect == ProductionState::Aspect::stage) {
            refreshContent();
            followScrollRequest();
            followShootETA();
        } else if (aspect == ProductionState::Aspect::inspector || aspect == ProductionState::Aspect::sources) {
            refreshContent();
        } else if (aspect == ProductionState::Aspect::guards && m_sceneList) {
            // The scene open in place on the Frames and Video steps, and the question before its edits go.
            refreshContent();
            syncVideoGuard();
        } else if (aspect == ProductionState::Aspect::batches && m_options.embeddedStage) {
            // The summary bar shows the portraits' pricing and the shooting time.
            refreshContent();
        } else if (aspect == ProductionState::Aspect::batches) {
            // The estimate box shows the shooting time.
            syncEstimatePanel();
        }
    });
    followModel();
    refreshContent();
}

StoryboardProductionView::~StoryboardProductionView()
{
    m_controller->hidden();
}

QString StoryboardProductionView::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

void StoryboardProductionView::followModel()
{
    if (!m_model)
        return;
    const auto changed = [this] {
        m_controller->inputsChanged();
        refreshContent();
        followShootETA();
    };
    if (StoryboardProjects *projects = StoryboardProjects::of(*m_model)) {
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, changed);
        connect(projects, &StoryboardProjects::projectsChanged, this, changed);
        connect(projects, &StoryboardProjects::stateChanged, this, changed);
    }
    connect(&m_model->openStoryboard(), &OpenStoryboard::changed, this, changed);
    connect(m_model, &AppModel::activityTextChanged, this, &StoryboardProductionView::syncFilmHeader);
    connect(&m_model->savedWork(), &SavedWork::changed, this, &StoryboardProductionView::syncFilmHeader);
    if (StoryboardProduction *production = StoryboardProduction::of(*m_model)) {
        connect(production, &StoryboardProduction::projectVideoChanged, this, changed);
        if (m_options.embeddedStage) {
            // The Frames bar names the film's frame engine; the bars say when the settings could not be read.
            connect(production, &StoryboardProduction::projectImageProviderChanged, this, &StoryboardProductionView::refreshContent);
            connect(production, &StoryboardProduction::projectSettingsErrorChanged, this, &StoryboardProductionView::refreshContent);
        }
    }
    // A scene's own start price, once answered or asked by a press, is what its buttons read (after the layout that
    // asked it, should the answer come at once).
    if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model))
        connect(rendering, &StoryboardRendering::sceneStartPricesChanged, this, &StoryboardProductionView::refreshContent,
            Qt::QueuedConnection);
    // The stand-alone estimate box follows the prices and the engines' names.
    if (!m_options.embeddedStage) {
        if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model))
            connect(rendering, &StoryboardRendering::pricingChanged, this, &StoryboardProductionView::syncEstimatePanel);
        if (StoryboardProduction *production = StoryboardProduction::of(*m_model))
            connect(production, &StoryboardProduction::imageEngineLabelsChanged, this,
                &StoryboardProductionView::syncEstimatePanel);
    }
    // The saved work holds the film's batch and its paid calls kept with their answer lost, which the scenes' own
    // buttons read Check again over (the embedded steps' summary bars follow the batch too).
    connect(&m_model->savedWork(), &SavedWork::changed, this, &StoryboardProductionView::refreshContent);
    // The embedded steps' summary bars follow the prices.
    if (m_options.embeddedStage) {
        if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model))
            connect(rendering, &StoryboardRendering::pricingChanged, this, &StoryboardProductionView::refreshContent);
        if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model))
            connect(rendering, &StoryboardRendering::ratesChanged, this, &StoryboardProductionView::refreshContent);
        // The scene cards wait while a generation runs.
        connect(m_model, &AppModel::generationChanged, this, &StoryboardProductionView::refreshContent);
    }
    if (ProviderConnections *connections = ProviderConnections::of(*m_model))
    {
        connect(connections, &ProviderConnections::serverInfoChanged, m_controller, &ProductionController::serverInfoChanged);
        // The embedded steps offer what the service's tools allow (a slot's upload, adding a character).
        if (m_options.embeddedStage)
            connect(connections, &ProviderConnections::serverInfoChanged, this, &StoryboardProductionView::refreshContent);
    }
    // The account scope follows the connected accounts.
    connect(&m_model->library(), &LibraryState::changed, m_controller, &ProductionController::inputsChanged);
    // A sheet of this view asks for the film's director (a scene's preparation needs one): the view in sight
    // offers the account's directors and makes the chosen one the film's.
    if (ShellRequests *requests = ShellRequests::of(*m_model)) {
        connect(requests, &ShellRequests::directorPickerRequested, this, &StoryboardProductionView::openDirectorPicker);
        // The View menu's inspector switch.
        connect(requests, &ShellRequests::inspectorVisibleChanged, this, &StoryboardProductionView::refreshContent);
    }
}

ProductionInputs StoryboardProductionView::layoutInputs() const
{
    ProductionInputs inputs = m_controller->currentInputs();
    if (inputs.selectedStoryboardID != m_project.id) {
        inputs.snapshot.reset();
        inputs.scenes.clear();
        inputs.characters.clear();
    }
    return inputs;
}

ProductionLayoutState StoryboardProductionView::layoutState() const
{
    ProductionLayoutState view;
    view.embeddedStage = m_options.embeddedStage;
    view.activeStage = m_state->stage().activeStage;
    view.scriptReviewPending = showsScriptReview();
    const ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr;
    view.inspectorVisible = requests ? requests->inspectorVisible() : true;
    const WindowMetrics *metrics = m_metrics ? m_metrics.data() : WindowMetrics::of(this);
    view.windowNarrow = metrics ? metrics->windowNarrow() : isWindowNarrow(window()->width());
    view.productionWidth = m_state->stage().productionWidth > 0 ? m_state->stage().productionWidth : width();
    view.inspector = m_state->inspector();
    return view;
}

bool StoryboardProductionView::showsScriptReview() const
{
    if (m_options.embeddedStage || !m_model || !m_model->environment().defaults)
        return false;
    return m_model->environment().defaults->boolean(scriptReviewKey(m_project.id));
}

void StoryboardProductionView::finishScriptReview()
{
    if (m_model && m_model->environment().defaults)
        m_model->environment().defaults->remove(scriptReviewKey(m_project.id));
    refreshContent();
}

void StoryboardProductionView::setProject(const StoryboardProject &project)
{
    m_project = project;
    if (m_title)
        m_title->setText(project.title);
    syncViewSwitch();
    if (m_web)
        m_web->setProject(project);
    else if (m_providerBar)
        m_providerBar->setProject(project);
    if (m_scriptPreview)
        m_scriptPreview->setProject(project);
}

void StoryboardProductionView::setShootAll(std::optional<StepSummaryBarModel::Action> action)
{
    if (m_options.shootAll == action)
        return;
    m_options.shootAll = std::move(action);
    refreshContent();
}

void StoryboardProductionView::setEmbeddedStage(std::optional<QString> stage)
{
    if (stage)
        m_options.embeddedStage = stage;
    m_controller->setEmbeddedStage(std::move(stage));
}

void StoryboardProductionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow();
    m_controller->setProductionWidth(width());
    m_controller->shown();
    followShootETA();
    // The web-style editor shows the film's narrator: read once the view is first on screen.
    if (m_web && !m_narratorRead) {
        m_narratorRead = true;
        loadNarratorInfo();
    }
}

QCoro::Task<> StoryboardProductionView::loadNarratorInfo()
{
    if (!m_model)
        co_return;
    QPointer<StoryboardProductionView> self(this);
    const QString film = m_project.id;
    const std::optional<NarratorInfo> info = co_await tessary::loadNarratorInfo(NarratorServices::of(*m_model), film);
    if (!self || !info || m_project.id != film)
        co_return;
    self->m_state->setNarrator(ProductionState::Narrator{*info});
}

QCoro::Task<> StoryboardProductionView::loadScriptFailureReason()
{
    if (!m_model)
        co_return;
    QPointer<StoryboardProductionView> self(this);
    const std::optional<QString> scope = m_controller->currentInputs().accountScope;
    if (!scope)
        co_return;
    const QString film = m_project.id;
    // (Texts made outside the awaited expressions: GCC mishandles literals inside them.)
    const QString resource = QStringLiteral("project_settings");
    JSONValue document;
    try {
        document = co_await readFilmDocument(workspaceToolCall(*m_model), *scope, film, resource,
            m_model->environment().bootClock);
    } catch (...) {
        // No thread or no document: the card keeps the text it has.
        co_return;
    }
    if (!self || m_project.id != film)
        co_return;
    m_scriptError = scriptFailureReason(document);
    refreshContent();
}

void StoryboardProductionView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window hides its widgets too; only leaving the screen ends the work.
    if (!event->spontaneous()) {
        m_controller->hidden();
        m_etaTask.cancel();
    }
}

void StoryboardProductionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        m_controller->setProductionWidth(width());
}

void StoryboardProductionView::followWindow()
{
    // The window's width class (narrow below 1240) decides where the inspector goes.
    WindowMetrics *metrics = WindowMetrics::of(this);
    if (metrics != m_metrics) {
        if (m_metrics)
            disconnect(m_metrics, nullptr, this, nullptr);
        m_metrics = metrics;
        if (metrics)
            connect(metrics, &WindowMetrics::widthClassChanged, this, &StoryboardProductionView::refreshContent);
        refreshContent();
    }
    QWindow *handle = window() ? window()->windowHandle() : nullptr;
    if (handle == m_window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = handle;
    if (!handle)
        return;
    const auto follow = [this] {
        if (m_window)
            m_controller->setWindowActivity(m_window->isActive() ? WindowActivity::key : WindowActivity::inactive);
    };
    connect(handle, &QWindow::activeChanged, this, follow);
    follow();
}

} // namespace tessary
