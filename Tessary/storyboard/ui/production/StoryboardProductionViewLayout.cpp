// The production view's layout: the header block, the stage scroll, the inspector column, and which content
// shows for the stage.

#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/cast/ProjectViewSwitch.h"
#include "Tessary/storyboard/ui/production/AssemblyStep.h"
#include "Tessary/storyboard/ui/production/CastStep.h"
#include "Tessary/storyboard/ui/production/EstimatePanel.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/ProductionDock.h"
#include "Tessary/storyboard/ui/production/ProductionDockRules.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/ProductionStageRail.h"
#include "Tessary/storyboard/ui/production/ProductionStages.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/UnsupportedProjectView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebStepper.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

namespace tessary {

namespace {

// The English name of a production stage, for the stand-in of its content.
const char *stageName(const QString &stage)
{
    static const std::pair<const char *, const char *> names[] = {{"script", "Script"}, {"cast", "Cast & continuity"},
        {"references", "Reference board"}, {"characters", "Characters"}, {"frames", "Frames"}, {"videos", "Video"},
        {"export", "Export"}, {"voice", "Voice"}};
    for (const auto &[id, name] : names) {
        if (stage == QLatin1String(id))
            return name;
    }
    return "Production";
}

// The header bar's ground: the window's own, with a hairline under it.
class HeaderBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
    }
};

} // namespace

ProductionPlaceholder::ProductionPlaceholder(const QString &symbol, const QString &title, const QString &detail,
    QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    m_glyph = new QLabel(this);
    QLabel *glyph = m_glyph;
    glyph->setObjectName(QStringLiteral("placeholderSymbol"));
    glyph->setPixmap(symbolIcon(symbol).pixmap(40, 40));
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_title->setFont(uiFont(22, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    m_detail = new QLabel(detail, this);
    m_detail->setObjectName(QStringLiteral("placeholderSubtitle"));
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    layout->addStretch(1);
    layout->addWidget(glyph, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_detail);
    layout->addStretch(1);
}

void ProductionPlaceholder::setBody(QWidget *body)
{
    if (body == m_body)
        return;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (m_body) {
        // The body goes back to the panel, hidden, and stays the caller's to show again.
        if (m_scroll && m_scroll->widget() == m_body)
            m_scroll->takeWidget();
        m_body->hide();
        m_body->setParent(this);
    }
    m_body = body;
    if (m_body) {
        // A body taller than the panel scrolls rather than being squeezed below its own height.
        if (!m_scroll) {
            m_scroll = makeVerticalScrollArea(this);
            m_scroll->setObjectName(QStringLiteral("placeholderBodyScroll"));
            m_scroll->setAutoFillBackground(false);
            m_scroll->viewport()->setAutoFillBackground(false);
            layout->insertWidget(0, m_scroll, 1);
        }
        m_scroll->setWidget(m_body);
        m_body->show();
    }
    if (m_scroll)
        m_scroll->setVisible(m_body != nullptr);
    // The stretches around the texts give way to the body, which fills the panel from the top.
    for (int index = 0; index < layout->count(); ++index) {
        if (QSpacerItem *spacer = layout->itemAt(index)->spacerItem())
            spacer->changeSize(0, 0, QSizePolicy::Minimum, m_body ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    }
    layout->invalidate();
    m_glyph->setVisible(!m_body);
    m_title->setVisible(!m_body);
    m_detail->setVisible(!m_body);
}

void ProductionPlaceholder::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ProductionPlaceholder::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

void StoryboardProductionView::build()
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The working area under the header block: the main column (the stage scroll or the web-style editor, the
    // floating dock under it) and the inspector column beside it; the floating inspector lies over it.
    m_workArea = new QWidget(this);
    m_workArea->setObjectName(QStringLiteral("productionWorkArea"));
    auto *mainRow = new QHBoxLayout(m_workArea);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->setSpacing(0);
    m_mainColumn = new QWidget(m_workArea);
    m_mainColumn->setObjectName(QStringLiteral("productionMainColumn"));
    m_mainColumn->setMinimumSize(0, 0);
    auto *column = new QVBoxLayout(m_mainColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mainRow->addWidget(m_mainColumn, 1);
    if (!m_options.embeddedStage) {
        // The header block of the stand-alone form. Its film header (back, summary, status, saving) lands with the
        // film header; until then the bar names the film.
        m_header = new HeaderBar(this);
        m_header->setObjectName(QStringLiteral("productionHeaderBar"));
        m_header->setFixedHeight(56);
        auto *bar = new QHBoxLayout(m_header);
        bar->setContentsMargins(16, 0, 20, 1);
        bar->setSpacing(14);
        // Back to the storyboard list: the open storyboard closes.
        m_back = new TessaryButton(ButtonKind::quiet, m_header);
        m_back->setObjectName(QStringLiteral("productionBack"));
        m_back->setIcon(symbolIcon(QStringLiteral("chevron.backward")));
        m_back->setFont(uiFont(13, QFont::Medium));
        setControlName(*m_back, applicationText(QStringLiteral("All storyboards")));
        connect(m_back, &QPushButton::clicked, this, [this] {
            if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
                projects->closeStoryboard();
        });
        bar->addWidget(m_back, 0, Qt::AlignVCenter);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(3);
        titles->setContentsMargins(0, 0, 0, 0);
        m_title = new QLabel(m_project.title, m_header);
        m_title->setObjectName(QStringLiteral("productionTitle"));
        m_title->setFont(uiFont(16, QFont::DemiBold));
        m_title->setTextFormat(Qt::PlainText);
        titles->addWidget(m_title);
        m_summary = new QLabel(m_header);
        m_summary->setObjectName(QStringLiteral("productionSummary"));
        m_summary->setFont(uiFont(10, QFont::Medium));
        m_summary->setTextFormat(Qt::PlainText);
        m_summary->setForegroundRole(QPalette::PlaceholderText);
        titles->addWidget(m_summary);
        bar->addLayout(titles, 0);
        // The activity line: what the last operation said (a failed deletion has no other report).
        m_activity = new QLabel(m_header);
        m_activity->setObjectName(QStringLiteral("productionActivity"));
        m_activity->setFont(uiFont(11));
        m_activity->setTextFormat(Qt::PlainText);
        m_activity->setForegroundRole(QPalette::PlaceholderText);
        m_activity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_activity->setMinimumWidth(0);
        bar->addWidget(m_activity, 1);
        // A film started with a director can go back to its story chat.
        m_viewSwitch = new ProjectViewSwitch(m_model.data(), ProjectView::storyboard, m_project, m_header);
        m_viewSwitch->setFixedWidth(ProjectViewSwitch::kWidth);
        bar->addWidget(m_viewSwitch, 0, Qt::AlignVCenter);
        syncViewSwitch();
        m_statusPill = new FilmStatusPill(m_header);
        bar->addWidget(m_statusPill, 0, Qt::AlignVCenter);
        m_saving = new QLabel(m_header);
        m_saving->setObjectName(QStringLiteral("productionSaving"));
        m_saving->setFont(uiFont(10, QFont::DemiBold));
        m_saving->setTextFormat(Qt::PlainText);
        bar->addWidget(m_saving, 0, Qt::AlignVCenter);
        m_saving->hide();
        layout->addWidget(m_header);
        // The stages: the rail while the web-style editor is not shown, the web stepper over it while it is.
        m_rail = new ProductionStageRail(this);
        m_rail->setSelect([this](const QString &stage) { goToStage(stage); });
        layout->addWidget(m_rail);
        if (m_model) {
            m_stepper = new StoryboardWebStepper(this);
            m_stepper->setObjectName(QStringLiteral("productionWebStepper"));
            m_stepper->setRun([this](const StoryboardStage &stage) { runWebStage(stage.id); });
            layout->addWidget(m_stepper);
        }
        if (m_model) {
            // The web-style editor takes the working area: toolbar, cast, engine and settings bar, the finished
            // film and the filmstrip, scrolling as one column.
            m_web = new WebStyleLayout(*m_model, *m_state, m_project);
            m_webScroll = makeVerticalScrollArea(this);
            m_webScroll->setObjectName(QStringLiteral("webStyleScroll"));
            m_webScroll->setWidget(m_web);
            m_providerBar = m_web->providerBar();
            m_web->setGenerateAllPortraits([self = QPointer<StoryboardProductionView>(this)] {
                if (self)
                    self->quotePortraits();
            });
            column->addWidget(m_webScroll, 1);
            m_stageDownload = new MediaDownload(FinalVideoPanel::Services::program(*m_model).download, this);
        } else {
            // Without a model: the film's engine and settings bar over the stand-in of the stage.
            m_providerBarFrame = new QWidget(this);
            auto *frame = new QVBoxLayout(m_providerBarFrame);
            frame->setContentsMargins(20, 16, 20, 0);
            m_providerBar = new StoryboardProviderBar(m_model.data(), m_project, m_providerBarFrame);
            frame->addWidget(m_providerBar);
            column->addWidget(m_providerBarFrame);
        }
    }
    // The stage scroll: the centre of the embedded and the rail forms.
    m_stageScroll = new ProductionStageScroll(m_mainColumn);
    column->addWidget(m_stageScroll, 1);
    m_dock = new ProductionFloatingDock(m_mainColumn);
    column->addWidget(m_dock);
    if (!m_options.embeddedStage) {
        AppModel *owner = m_model.data();
        m_productionDock = new ProductionDock(m_dock, [owner = QPointer<AppModel>(owner)](const QString &english) {
            return owner ? owner->localized(english) : AppLanguage::localized(english);
        });
        m_dock->setContent(m_productionDock);
        const QPointer<StoryboardProductionView> self(this);
        connect(m_productionDock, &ProductionDock::toggleRequested, this, [self] {
            if (self)
                self->m_state->editStage(
                    [](ProductionState::Stage &stage) { stage.dockCollapsed = !stage.dockCollapsed; });
        });
        connect(m_productionDock, &ProductionDock::sourceChosen, this, [self](const QString &key) {
            if (!self)
                return;
            const bool video = self->m_state->stage().activeStage == QLatin1String("videos");
            self->m_state->editSources([&](ProductionState::Sources &sources) {
                (video ? sources.videoSourceID : sources.imageSourceID) = key;
            });
        });
        connect(m_productionDock, &ProductionDock::cancelRequested, this, [self] {
            if (GenerationRuns *runs = self && self->m_model ? GenerationRuns::of(*self->m_model) : nullptr)
                runs->cancelStoryboardBatch();
        });
        // The running batch's count changes with the saved work, not with the storyboard.
        if (m_model)
            connect(&m_model->savedWork(), &SavedWork::changed, this, [self] {
                if (self && self->m_dock->isVisible())
                    self->syncProductionDock(self->m_controller->currentInputs(), true);
            });
        connect(m_productionDock, &ProductionDock::batchRequested, this, [self] {
            if (!self || !self->m_model)
                return;
            if (runBatchAction(self->m_state->stage().activeStage,
                    qsizetype(self->m_model->savedWork().storyboardBatchItems().size()))
                == BatchRun::askEstimate)
                self->m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingBatch = true; });
            else
                self->startBatch();
        });
    }
    layout->addWidget(m_workArea, 1);
    QVBoxLayout *stage = m_stageScroll->contentLayout();
    // Retry and Check again read the storyboards again; the reload's outcome shows as the state it leaves.
    const auto reload = [model = m_model] {
        StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr;
        if (!projects)
            return;
        [](QPointer<StoryboardProjects> projects) -> QCoro::Task<> {
            if (projects)
                co_await projects->refreshStoryboards();
        }(QPointer<StoryboardProjects>(projects));
    };
    m_banner = new ProductionFailedBanner(m_stageScroll->widget());
    m_banner->setRetry(reload);
    m_banner->hide();
    stage->addWidget(m_banner);
    // The load's failure in the stand-alone form, and the stage content (a stand-in until the steps land).
    m_needsAttention = new NeedsAttentionView(reload, m_stageScroll->widget());
    m_needsAttention->setMinimumHeight(430);
    m_notice = m_needsAttention->messageLabel();
    stage->addWidget(m_needsAttention, 1);
    m_stage = new ProductionPlaceholder(QStringLiteral("rectangle.stack.badge.play"), QString(), QString(),
        m_stageScroll->widget());
    m_stage->setObjectName(QStringLiteral("productionStage"));
    m_stage->setMinimumHeight(430);
    stage->addWidget(m_stage, 1);
    // The inspector: one panel, in its column beside the content in wide windows, floating over the content's
    // trailing side in narrow ones.
    m_inspectorColumn = new QWidget(m_workArea);
    m_inspectorColumn->setObjectName(QStringLiteral("productionInspectorColumn"));
    auto *inspectorRow = new QHBoxLayout(m_inspectorColumn);
    inspectorRow->setContentsMargins(0, 0, 0, 0);
    inspectorRow->setSpacing(0);
    QFrame *line = makeDivider(m_inspectorColumn);
    line->setFrameShape(QFrame::VLine);
    line->setMinimumHeight(0);
    line->setMaximumHeight(QWIDGETSIZE_MAX);
    line->setFixedWidth(1);
    inspectorRow->addWidget(line);
    m_inspectorColumn->setFixedWidth(int(kInspectorWidth) + 1);
    mainRow->addWidget(m_inspectorColumn);
    m_inspectorColumn->hide();
    m_inspector = new ProductionPlaceholder(QStringLiteral("sidebar.right"), QString(), QString(), m_inspectorColumn);
    m_inspector->setObjectName(QStringLiteral("productionInspector"));
    inspectorRow->addWidget(m_inspector, 1);
    m_floatingInspector = new FloatingInspector(m_workArea);
}

void StoryboardProductionView::insertStageContent(QWidget *widget, int stretch)
{
    QVBoxLayout *stage = m_stageScroll->contentLayout();
    widget->setParent(m_stageScroll->widget());
    stage->insertWidget(stage->indexOf(m_stage), widget, stretch);
}

void StoryboardProductionView::refreshContent()
{
    using Main = StageContent::Main;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const StoryboardWorkspaceState state = projects ? projects->storyboardState() : StoryboardWorkspaceState{};
    const ProductionInputs inputs = layoutInputs();
    const ProductionLayoutState view = layoutState();
    const StageContent content = stageContent(inputs, view);
    const QString &active = view.activeStage;
    // The films list may name the project's origin after the view was made.
    syncViewSwitch();
    syncFilmHeader();
    showUnsupported(content.main == Main::unsupported ? std::optional<QString>(state.text) : std::nullopt);
    // A failed load: the banner over an embedded step; the needs-attention notice in the stand-alone centre.
    m_banner->setMessage(content.failedBanner.value_or(QString()));
    m_banner->setVisible(content.failedBanner.has_value());
    const bool scriptState = content.main == Main::scriptState;
    const bool failedLoad = state.which == StoryboardWorkspaceState::Case::failed;
    m_needsAttention->setMessage(scriptState && failedLoad ? state.text : QString());
    m_needsAttention->setVisible(scriptState && failedLoad);
    // The film's script while the service writes it, or after writing it failed (stand-alone only).
    const bool loading = state.which == StoryboardWorkspaceState::Case::loading && !inputs.snapshot;
    const bool writing = scriptState && !failedLoad && !loading && m_model;
    const bool scriptFailed
        = writing && inputs.snapshot && isScriptFailed(inputs.snapshot->status, inputs.scenes.size());
    if (writing && !m_scriptProgress) {
        m_scriptProgress = new StoryboardScriptProgress({}, this);
        insertStageContent(m_scriptProgress, 1);
    }
    if (m_scriptProgress) {
        if (writing) {
            StoryboardScriptProgress::Inputs progress;
            progress.title = m_project.title;
            progress.written
                = int(std::min<std::size_t>(inputs.scenes.size(), std::size_t(std::numeric_limits<int>::max())));
            if (scriptFailed) {
                // The service's reason once read, else the generic text; the paid retry stands under the card.
                progress.failure
                    = m_scriptError.value_or(applicationText(QStringLiteral("Script generation failed. Please try again."),
                        AppLanguage::current()));
            }
            m_scriptProgress->setInputs(std::move(progress));
        }
        m_scriptProgress->setVisible(writing);
    }
    if (scriptFailed && !m_scriptActions) {
        const QPointer<StoryboardProjects> held(StoryboardProjects::of(*m_model));
        m_scriptActions = new ScriptFailureActions(*m_model, m_project, [held] {
            if (held)
                held->closeStoryboard();
        });
        insertStageContent(m_scriptActions);
    }
    if (m_scriptActions) {
        m_scriptActions->setVisible(scriptFailed);
        // The failure card keeps its own height with its actions under it; the progress fills the area.
        QVBoxLayout *stage = m_stageScroll->contentLayout();
        stage->setStretchFactor(m_scriptProgress, scriptFailed ? 0 : 1);
        if (scriptFailed)
            m_scriptProgress->setMinimumHeight(0);
        stage->setStretchFactor(m_scriptActions, scriptFailed ? 1 : 0);
    }
    // The reason is read each time the failure comes on screen, and again for another film.
    if (scriptFailed) {
        m_scriptReasonTask.start(m_project.id, [self = QPointer<StoryboardProductionView>(this)](CancellationToken) {
            return [](QPointer<StoryboardProductionView> view) -> QCoro::Task<> {
                if (view)
                    co_await view->loadScriptFailureReason();
            }(self);
        });
    } else {
        m_scriptReasonTask.cancel();
    }
    const bool review = content.main == Main::scriptReview;
    if (review && !m_scriptPreview) {
        m_scriptPreview = new StoryboardScriptPreview(*m_model, m_project, this);
        m_scriptPreview->setMinimumHeight(600);
        m_scriptPreview->setOnContinue([this] { finishScriptReview(); });
        insertStageContent(m_scriptPreview, 1);
    }
    if (m_scriptPreview)
        m_scriptPreview->setVisible(review);
    // The script step: stand-alone on the script stage, or the embedded script stage.
    const bool embeddedStep = content.main == Main::step;
    const bool scriptStep = m_model && !inputs.scenes.empty()
        && (content.main == Main::scriptStep || (embeddedStep && active == QLatin1String("script")));
    if (scriptStep && !m_scriptStep) {
        m_scriptStep = new ScriptStepScenes(*m_model, m_project, this);
        insertStageContent(m_scriptStep, 1);
        followScriptStep();
    }
    if (m_scriptStep)
        m_scriptStep->setVisible(scriptStep);
    // The cast and continuity step of the embedded cast stage.
    const bool castStep = m_model && embeddedStep && active == QLatin1String("cast");
    if (castStep && !m_castStep) {
        m_castStep = new CastStep(*m_model, *m_state, m_project, true, [this](const QString &step) { goToStage(step); }, this);
        insertStageContent(m_castStep, 1);
    }
    if (m_castStep) {
        if (castStep)
            m_castStep->refresh();
        m_castStep->setVisible(castStep);
    }
    // The reference board step of the embedded references stage.
    const bool referenceStep = m_model && embeddedStep && active == QLatin1String("references");
    if (referenceStep && !m_referenceStep) {
        const QPointer<StoryboardProductionView> self(this);
        m_referenceStep = new ReferenceStep(*m_model, *m_state, m_project,
            [self](std::vector<StoryboardReferenceSlot> proposals) {
                if (self)
                    self->startReferenceBatch(std::move(proposals));
            },
            [self]() -> const ReferenceSlotsBatch * { return self ? self->m_referenceBatch : nullptr; }, this);
        insertStageContent(m_referenceStep, 1);
    }
    if (referenceStep) {
        // Held draws of the board are found before any pricing: the film's thread is learnt once.
        if (ReferenceSlotsBatch *batch = ensureReferenceBatch()) {
            [](QPointer<ReferenceSlotsBatch> held) -> QCoro::Task<> {
                if (held)
                    co_await held->findHeld();
            }(batch);
        }
    }
    if (m_referenceStep) {
        if (referenceStep)
            m_referenceStep->refresh();
        m_referenceStep->setVisible(referenceStep);
    }
    // The Frames and Video steps' scene list of the embedded stages.
    const bool sceneStep = m_model && embeddedStep
        && (active == QLatin1String("frames") || active == QLatin1String("videos"));
    if (sceneStep && !m_sceneList)
        makeSceneList();
    if (m_sceneList) {
        if (sceneStep)
            syncSceneList(inputs);
        m_sceneList->setVisible(sceneStep);
    }
    // The assembly step of the embedded export stage.
    const bool assemblyStep = m_model && embeddedStep && active == QLatin1String("export");
    if (assemblyStep && !m_assembly) {
        const QPointer<StoryboardProductionView> self(this);
        m_assembly = new AssemblyStep(*m_model, m_project, [self](const QUrl &film) {
            if (self)
                self->openFinalFilm(film);
        }, this);
        insertStageContent(m_assembly, 1);
    }
    if (m_assembly) {
        if (assemblyStep)
            m_assembly->refresh(inputs.scenes, finalVideoURL(inputs.snapshot));
        m_assembly->setVisible(assemblyStep);
    }
    // The centre's forms: the web-style editor, else the stage scroll.
    const bool web = content.main == Main::webLayout && m_webScroll;
    if (m_webScroll) {
        m_webScroll->setVisible(web);
        if (web)
            m_web->refresh();
    }
    m_stageScroll->setVisible(!web);
    // The stand-in of a step not built yet, and of the load before anything is read.
    const bool stepStandIn = (embeddedStep && !scriptStep && !castStep && !referenceStep && !sceneStep && !assemblyStep) || (content.main == Main::webLayout && !m_webScroll)
        || (scriptState && !failedLoad && !writing);
    m_stage->setVisible(stepStandIn);
    m_stage->setTitle(text(stageName(active)));
    // Every step of the embedded stages has its view: what is left is a film read before its scenes came in.
    m_stage->setDetail(state.which == StoryboardWorkspaceState::Case::loading
            ? state.text
            : text("The film has no scenes to show here yet."));
    syncStages(web);
    // The video step's switch of the film's board references over the web-style editor, made the first time that
    // step shows. The embedded Video step has it in the director's plan above its scenes.
    const bool videoStep = m_model && active == QLatin1String("videos") && web;
    if (videoStep && !m_boardReferences) {
        m_boardReferences = new QWidget(m_mainColumn);
        m_boardReferences->setObjectName(QStringLiteral("productionBoardReferences"));
        auto *frame = new QVBoxLayout(m_boardReferences);
        frame->setContentsMargins(20, 16, 20, 0);
        frame->addWidget(makeSceneBoardReferencesToggle(*m_model, m_project.id, m_boardReferences));
        static_cast<QVBoxLayout *>(m_mainColumn->layout())->insertWidget(0, m_boardReferences);
    }
    if (m_boardReferences)
        m_boardReferences->setVisible(videoStep);
    // The price of the rest of the film (and on the Video step its shooting time) at the top of the web-style
    // editor's Frames and Video steps, made the first time one of them shows.
    const bool estimateStep
        = m_model && web && (active == QLatin1String("frames") || active == QLatin1String("videos"));
    if (estimateStep && !m_estimatePanel) {
        m_estimatePanel = new EstimatePanel(
            [owner = QPointer<AppModel>(m_model)](const QString &english) {
                return owner ? owner->localized(english) : english;
            },
            m_web);
        connect(m_estimatePanel, &EstimatePanel::refreshRequested, this, &StoryboardProductionView::refreshPrices);
        static_cast<QVBoxLayout *>(m_web->layout())->insertWidget(0, m_estimatePanel);
    }
    if (m_estimatePanel) {
        m_estimatePanel->setVisible(estimateStep);
        syncEstimatePanel();
    }
    if (m_providerBarFrame)
        m_providerBarFrame->setVisible(content.main != Main::unsupported && !review && !scriptState);
    const bool dockShown = showsFloatingDock(inputs, view) && m_dock->content();
    syncProductionDock(inputs, dockShown);
    m_dock->setVisible(dockShown);
    syncSummaryBar(inputs, content.summaryBar);
    syncInspector(inputs, view);
}

void StoryboardProductionView::followScrollRequest()
{
    const std::optional<QString> request = m_state->stage().scrollRequest;
    if (!request)
        return;
    m_stageScroll->scrollToElement(*request);
    m_state->editStage([](ProductionState::Stage &stage) { stage.scrollRequest.reset(); });
}

void StoryboardProductionView::syncFilmHeader()
{
    if (!m_header)
        return;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const bool ownFilm = projects && projects->selectedStoryboardID() == m_project.id;
    const std::optional<StoryboardProjectSnapshot> snapshot
        = ownFilm ? projects->storyboardSnapshot() : std::optional<StoryboardProjectSnapshot>();
    const qint64 scenes = snapshot ? snapshot->sceneCount : m_project.sceneCount;
    m_summary->setText(filmSummary(scenes == 1 ? text("1 scene · %@ · %@") : text("%lld scenes · %@ · %@"), m_project,
        snapshot, QLocale(AppLanguage::current())));
    const FilmStatus status = filmStatus(m_project, snapshot);
    m_statusPill->setStatus(status.finished, m_model && !status.text.isEmpty() ? m_model->localized(status.text) : status.text);
    m_statusPill->setVisible(!status.text.isEmpty());
    const std::size_t saving = m_model ? m_model->savedWork().pendingStoryboardImports().size() : 0;
    if (saving > 0) {
        const QColor mint = namedColor(NamedColor::appMint, colorSchemeOf(this));
        m_saving->setText(text("Saving %lld").replace(QLatin1String("%lld"), QString::number(saving)));
        setTextColor(m_saving, mint);
    }
    m_saving->setVisible(saving > 0);
    const QString activity = m_model ? m_model->activityText() : QString();
    m_activity->setToolTip(activity);
    m_activity->setText(m_activity->fontMetrics().elidedText(activity, Qt::ElideRight, std::max(m_activity->width(), 120)));
    m_activity->setVisible(!activity.isEmpty());
}

void StoryboardProductionView::syncStages(bool webShown)
{
    if (!m_rail)
        return;
    const ProductionInputs inputs = m_controller->currentInputs();
    const QString &active = m_state->stage().activeStage;
    m_rail->setVisible(!webShown);
    if (!webShown) {
        const std::vector<WorkspaceStageConfiguration> stages = productionStages(inputs.workspaceStages);
        std::vector<ProductionStageRail::Tab> tabs;
        for (const WorkspaceStageConfiguration &stage : stages) {
            const StageState state = stageState(stage.id, inputs, active);
            const QString label = m_model ? m_model->localized(stage.label) : stage.label;
            const QString lock = stageLockText(stage.id);
            const QString help = state != StageState::locked ? label : (m_model ? m_model->localized(lock) : lock);
            tabs.push_back({stage, state, label, help});
        }
        m_rail->setTabs(tabs, active);
    }
    if (m_stepper) {
        m_stepper->setVisible(webShown);
        if (webShown) {
            std::vector<StoryboardStage> stages = webStepperStages(inputs);
            for (StoryboardStage &stage : stages) {
                stage.title = m_model->localized(stage.title);
                stage.action = m_model->localized(stage.action);
            }
            const int current = currentWebStageIndex(inputs);
            if (stages != m_stepper->stages() || current != m_stepper->current())
                m_stepper->setStages(std::move(stages), current);
        }
    }
}

void StoryboardProductionView::showUnsupported(const std::optional<QString> &mode)
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<QUrl> url = mode && projects ? projects->webProjectURL(m_project) : std::nullopt;
    if (m_unsupported && (!mode || m_unsupported->mode() != *mode || m_unsupportedURL != url)) {
        layout()->removeWidget(m_unsupported);
        m_unsupported->hide();
        m_unsupported->deleteLater();
        m_unsupported = nullptr;
    }
    m_unsupportedURL = url;
    if (!mode || m_unsupported)
        return;
    UnsupportedProjectView::Actions actions;
    const QPointer<StoryboardProjects> held(projects);
    actions.backToProjects = [held] {
        if (held)
            held->closeStoryboard();
    };
    if (m_model) {
        actions.openURL = [opener = m_model->environment().browserOpener](const QUrl &page) {
            return opener && opener->open(page);
        };
    }
    m_unsupported = new UnsupportedProjectView(m_model.data(), *mode, url, std::move(actions), this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(m_notice), m_unsupported, 1);
    m_unsupported->show();
}

void StoryboardProductionView::syncViewSwitch()
{
    if (!m_viewSwitch)
        return;
    m_viewSwitch->setProject(m_project);
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const ProjectOrigin origin = projects ? projects->origin(m_project) : m_project.origin.value_or(ProjectOrigin::storyboard);
    m_viewSwitch->setVisible(origin == ProjectOrigin::storychat);
}

} // namespace tessary
