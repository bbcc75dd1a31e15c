#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "Tessary/storyboard/ui/production/AssemblyStep.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/storyboard/ui/production/ProductionFilmCards.h"

#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/cast/ProjectViewSwitch.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/production/ProductionStageRail.h"
#include "Tessary/storyboard/ui/production/ProductionStages.h"
#include "Tessary/storyboard/ui/production/UnsupportedProjectView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/sheets/NarratorSettings.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebStepper.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/WindowMetrics.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"
#include "Tessary/storyboard/ui/production/EstimatePanel.h"
#include "Tessary/storyboard/ui/production/ProductionDock.h"
#include "Tessary/storyboard/ui/production/ProductionDockRules.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/ProductionBatches.h"
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"
#include "Tessary/storyboard/ui/production/CastStep.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/production/FilmSceneList.h"
#include "Tessary/storyboard/ui/production/FilmInspector.h"
#include "Tessary/storyboard/ui/production/SceneInspector.h"
#include "Tessary/storyboard/ui/production/CharacterInspector.h"
#include "Tessary/storyboard/ui/production/ReferenceInspectors.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/production/CompactSceneCardRules.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/mcp/MCPTexts.h"
#include <QMimeDatabase>
#include "Tessary/storyboard/ui/scenecard/SceneCardCutHooks.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/directors/AgentProductionReadiness.h"
#include "Tessary/storyboard/ui/production/ProductionSummaryBars.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/RussianSpeechBanner.h"
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"
#include "Tessary/storyboard/rendering/StoryboardBatches.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"

#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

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

// Makes the director the film's own (set_film_agent, free) for the account signed in now.
QCoro::Task<> assignFilmDirector(ScopedToolCall call, std::function<std::optional<QString>()> scope, QString film,
    AccountDirector director)
{
    const std::optional<QString> current = scope ? scope() : std::nullopt;
    if (!current)
        throw CancellationError();
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("storyboard_id"), JSONValue(film));
    arguments.emplace(QStringLiteral("agent_id"), JSONValue(director.id));
    co_await call(QStringLiteral("set_film_agent"), std::move(arguments), *current);
}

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
            m_scroll = new QScrollArea(this);
            m_scroll->setObjectName(QStringLiteral("placeholderBodyScroll"));
            m_scroll->setWidgetResizable(true);
            m_scroll->setFrameShape(QFrame::NoFrame);
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
        context.referenceBatch = m_referenceBatch;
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

ProductionConfirmationActions StoryboardProductionView::confirmationActions()
{
    ProductionConfirmationActions actions;
    const QPointer<StoryboardProductionView> self(this);
    actions.estimateText = [self]() -> QString {
        if (!self || !self->m_model)
            return {};
        AppModel &model = *self->m_model;
        const StoryboardRendering *rendering = StoryboardRendering::of(model);
        const Credits *credits = Credits::of(model);
        EstimateInputs inputs;
        inputs.pricing = rendering ? rendering->storyboardPricing() : std::nullopt;
        inputs.estimate = self->batchEstimate();
        const QString &stage = self->m_state->stage().activeStage;
        if (inputs.pricing && inputs.pricing->engine) {
            const StoryboardProduction *production = StoryboardProduction::of(model);
            inputs.engineLabel = estimateEngineLabel(stage, *inputs.pricing->engine,
                [production](const QString &id) { return production ? production->imageEngineLabel(id) : id; });
        }
        inputs.filmCreditsPerSecond = credits ? credits->filmCreditsPerSecond() : std::nullopt;
        inputs.language = AppLanguage::current();
        return estimateMessage(inputs, [&model](const QString &english) { return model.localized(english); });
    };
    const auto purchaseNeed = [self]() -> std::optional<double> {
        if (!self || !self->m_model)
            return std::nullopt;
        const StoryboardRendering *rendering = StoryboardRendering::of(*self->m_model);
        const Credits *credits = Credits::of(*self->m_model);
        return estimatePurchaseNeed(rendering ? rendering->storyboardPricing() : std::nullopt,
            credits ? credits->storyChatBalance() : std::nullopt);
    };
    actions.estimateExceedsBalance = [purchaseNeed] { return purchaseNeed().has_value(); };
    // A frames or clips batch whose price is not known is never started from the question (a saved batch resumes
    // without one).
    actions.estimateStartable = [self] {
        if (!self || !self->m_model)
            return false;
        return !self->m_model->savedWork().storyboardBatchItems().empty()
            || !isPricedStage(self->m_state->stage().activeStage) || self->batchEstimate().has_value();
    };
    actions.estimateNow = [self] { return self ? self->shownEstimate() : ShownEstimate{}; };
    // Continue approves the estimate the person read, never one priced while the question was open.
    actions.continueEstimate = [self](const ShownEstimate &shown) {
        if (!self || !self->m_model)
            return true;
        const StoryboardProjects *projects = StoryboardProjects::of(*self->m_model);
        switch (estimateContinuation(shown, self->shownEstimate(),
            projects ? projects->selectedStoryboardID() : std::nullopt,
            !self->m_model->savedWork().storyboardBatchItems().empty())) {
        case EstimateContinuation::nothing:
            return true;
        case EstimateContinuation::askAgain:
            return false;
        case EstimateContinuation::resume:
        case EstimateContinuation::start:
            self->startBatch(shown.total);
            return true;
        }
        return true;
    };
    // After the purchase the same question comes back with fresh numbers; nothing starts by itself.
    actions.buyAndShoot = [self, purchaseNeed] {
        const std::optional<double> need = purchaseNeed();
        if (!self || !need)
            return;
        self->buyCredits(*need, [self] {
            if (self)
                self->m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingBatch = true; });
        });
    };
    actions.storyChatBalance = [self]() -> std::optional<double> {
        const Credits *credits = self && self->m_model ? Credits::of(*self->m_model) : nullptr;
        return credits ? credits->storyChatBalance() : std::nullopt;
    };
    actions.portraitsExceedBalance = [balance = actions.storyChatBalance](const PortraitsTotal &total) {
        return creditsToBuy(total.credits, balance()).has_value();
    };
    actions.generatePortraits = [self](const PortraitsTotal &total) {
        if (self)
            self->startConfirmedPortraits(total.credits);
    };
    // After the purchase the portraits are priced anew: characters drawn meanwhile no longer count.
    actions.buyPortraits = [self](const PortraitsTotal &total) {
        if (!self)
            return;
        self->buyCredits(total.credits, [self] {
            if (self)
                self->quotePortraits();
        });
    };
    return actions;
}

void StoryboardProductionView::buyCredits(double need, std::function<void()> afterPurchase)
{
    Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    if (!credits)
        return;
    credits->setPurchaseNeed(need);
    credits->setAfterPurchase(std::move(afterPurchase));
    credits->showBuyCredits();
}

std::optional<double> StoryboardProductionView::batchEstimate() const
{
    const StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    if (!rendering)
        return std::nullopt;
    const ProductionInputs inputs = m_controller->currentInputs();
    const QString &stage = m_state->stage().activeStage;
    return batchEstimateCredits(rendering->storyboardPricing(), inputs, stage,
        stepBatchSource(stage, m_state->sources(), inputs));
}

ShownEstimate StoryboardProductionView::shownEstimate() const
{
    ShownEstimate shown;
    shown.projectID = m_project.id;
    shown.stage = m_state->stage().activeStage;
    shown.total = batchEstimate();
    const StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    if (shown.total && rendering && rendering->storyboardPricing())
        shown.batchSceneIDs = rendering->storyboardPricing()->batchSceneIDs;
    return shown;
}

void StoryboardProductionView::runStageBatch()
{
    if (m_model && !m_model->savedWork().storyboardBatchItems().empty()) {
        startBatch();
        return;
    }
    m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingBatch = true; });
}

void StoryboardProductionView::startBatch(std::optional<double> approval)
{
    if (!m_model)
        return;
    AppModel &model = *m_model;
    const ProductionInputs inputs = m_controller->currentInputs();
    const QString stage = m_state->stage().activeStage;
    const BatchStart start = batchStart(!model.savedWork().storyboardBatchItems().empty(), stage,
        selectedImageSource(m_state->sources(), inputs), stepBatchSource(stage, m_state->sources(), inputs),
        approval);
    StoryboardBatches *batches = StoryboardBatches::of(model);
    switch (start.kind) {
    case BatchStart::Kind::nothing:
        return;
    case BatchStart::Kind::resume:
        model.savedWork().resumeStoryboardBatch();
        return;
    case BatchStart::Kind::portraits:
        // Unconfirmed: each portrait asks its price (or goes under the person's spend rule).
        if (batches)
            batches->startPortraitBatch(*start.source, false, std::nullopt);
        return;
    case BatchStart::Kind::scenes:
        if (batches)
            batches->startSceneBatch(start.media, *start.source, start.approval);
        return;
    case BatchStart::Kind::exportNotice:
        model.setActivityText(
            text("Final assembly needs the Vemaris export operation; scene renders are already safe."));
        return;
    }
}

QCoro::Task<> StoryboardProductionView::quotePortraits()
{
    if (!m_model)
        co_return;
    const QPointer<StoryboardProductionView> self(this);
    const ProductionInputs inputs = m_controller->currentInputs();
    const std::optional<GenerationSourceOption> source = selectedImageSource(m_state->sources(), inputs);
    GenerationRuns *runs = GenerationRuns::of(*m_model);
    if (!source || !runs || m_state->batches().portraitsQuoting)
        co_return;
    const std::vector<StoryboardCharacter> missing = portraitCandidates(inputs.characters);
    if (missing.empty()) {
        m_model->setActivityText(text("Every character already has a picture."));
        co_return;
    }
    m_state->editBatches([](ProductionState::Batches &batches) { batches.portraitsQuoting = true; });
    const QPointer<GenerationRuns> held(runs);
    std::optional<PortraitsTotal> total = co_await pricePortraits(missing, *source,
        [held](GenerationSourceOption option, QString prompt, QString ratio) -> QCoro::Task<double> {
            if (!held)
                throw CancellationError();
            co_return co_await held->quotePortrait(std::move(option), std::move(prompt), std::move(ratio));
        });
    if (!self)
        co_return;
    m_state->editBatches([&total, this](ProductionState::Batches &batches) {
        batches.portraitsQuoting = false;
        if (total)
            batches.portraitsTotal = total;
        else
            batches.portraitsFailure = text("The price of a portrait could not be checked. Nothing was started.");
    });
}

void StoryboardProductionView::startConfirmedPortraits(double credits)
{
    if (!m_model)
        return;
    const std::optional<GenerationSourceOption> source
        = selectedImageSource(m_state->sources(), m_controller->currentInputs());
    StoryboardBatches *batches = StoryboardBatches::of(*m_model);
    if (!source || !batches)
        return;
    batches->startPortraitBatch(*source, true, credits);
}

QCoro::Task<> StoryboardProductionView::loadShootETA(CancellationToken token)
{
    const QPointer<StoryboardProductionView> self(this);
    m_state->editBatches([](ProductionState::Batches &batches) {
        batches.shootETA.reset();
        batches.shootETALoaded = false;
    });
    std::optional<qint64> eta;
    const ProductionInputs inputs = m_controller->currentInputs();
    if (m_model && m_state->stage().activeStage == QLatin1String("videos") && inputs.accountScope) {
        const QString film = m_project.id;
        try {
            JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(film)},
                {QStringLiteral("action"), JSONValue(QStringLiteral("status"))}};
            const ScopedToolCall call = workspaceToolCall(*m_model);
            const JSONValue::Object reply
                = co_await call(QStringLiteral("agent_run"), std::move(arguments), *inputs.accountScope);
            if (!self || !self->m_model)
                co_return;
            const StoryboardProjects *projects = StoryboardProjects::of(*self->m_model);
            eta = shootETA(reply, film, projects ? projects->selectedStoryboardID() : std::nullopt);
        } catch (...) {
            // No estimate: the time is left out.
        }
        // The person opened another film meanwhile, or the key moved on: the answer changes nothing.
        const StoryboardProjects *projects = self && self->m_model ? StoryboardProjects::of(*self->m_model) : nullptr;
        if (token.isCancelled() || !projects || projects->selectedStoryboardID() != film)
            co_return;
    }
    if (!self)
        co_return;
    m_state->editBatches([eta](ProductionState::Batches &batches) {
        batches.shootETA = eta ? std::optional<int>(int(std::min<qint64>(*eta, std::numeric_limits<int>::max())))
                               : std::nullopt;
        batches.shootETALoaded = true;
    });
}

void StoryboardProductionView::refreshPrices()
{
    StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    if (!rendering)
        return;
    const StoryboardMediaType kind = m_state->stage().activeStage == QLatin1String("videos")
        ? StoryboardMediaType::video
        : StoryboardMediaType::image;
    [](QPointer<StoryboardRendering> held, StoryboardMediaType media) -> QCoro::Task<> {
        if (held)
            co_await held->refreshStoryboardPricing(media);
    }(QPointer<StoryboardRendering>(rendering), kind);
}

void StoryboardProductionView::startReferenceBatch(std::vector<StoryboardReferenceSlot> proposals)
{
    if (!m_model)
        return;
    if (!m_referenceBatch) {
        m_referenceBatch = new ReferenceSlotsBatch(*m_model, this);
        if (m_web)
            m_web->toolbar()->followReferenceBatch(m_referenceBatch);
        // The reference step's row and the summary bar follow the batch's pricing and drawing.
        connect(m_referenceBatch, &ReferenceSlotsBatch::changed, this, [this] {
            if (m_options.embeddedStage)
                refreshContent();
        });
    }
    // Drawn with the film's image model, as the board's own draws are.
    const StoryboardProduction *production = StoryboardProduction::of(*m_model);
    const std::optional<QString> imageProvider = production
        ? chosenImageProvider(std::nullopt, production->projectImageProvider(), production->projectImageEngines())
        : std::nullopt;
    const QPointer<StoryboardProductionView> self(this);
    const QPointer<ReferenceSlotsBatch> batch(m_referenceBatch);
    [](QPointer<StoryboardProductionView> view, QPointer<ReferenceSlotsBatch> batch,
        std::vector<StoryboardReferenceSlot> proposals, std::optional<QString> imageProvider,
        QString storyboardID) -> QCoro::Task<> {
        const bool priced = co_await batch->quote(std::move(proposals), std::move(imageProvider), std::move(storyboardID));
        if (view && priced)
            view->m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingReferenceBatch = true; });
    }(self, batch, std::move(proposals), imageProvider, m_project.id);
}

void StoryboardProductionView::runReferenceBatch()
{
    // The question goes first; a batch already drawing takes no second run.
    m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingReferenceBatch = false; });
    if (!m_referenceBatch || m_referenceBatch->busy())
        return;
    const QPointer<ReferenceSlotsBatch> batch(m_referenceBatch);
    [](QPointer<ReferenceSlotsBatch> batch) -> QCoro::Task<> {
        if (batch)
            co_await batch->run();
    }(batch);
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
            m_webScroll = new QScrollArea(this);
            m_webScroll->setObjectName(QStringLiteral("webStyleScroll"));
            m_webScroll->setFrameShape(QFrame::NoFrame);
            m_webScroll->setWidgetResizable(true);
            m_webScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    // The stand-alone estimate box follows the prices and the engines' names.
    if (!m_options.embeddedStage) {
        if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model))
            connect(rendering, &StoryboardRendering::pricingChanged, this, &StoryboardProductionView::syncEstimatePanel);
        if (StoryboardProduction *production = StoryboardProduction::of(*m_model))
            connect(production, &StoryboardProduction::imageEngineLabelsChanged, this,
                &StoryboardProductionView::syncEstimatePanel);
    }
    // The embedded steps' summary bars follow the prices and the saved batch.
    if (m_options.embeddedStage) {
        if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model))
            connect(rendering, &StoryboardRendering::pricingChanged, this, &StoryboardProductionView::refreshContent);
        if (StoryboardRendering *rendering = StoryboardRendering::of(*m_model))
            connect(rendering, &StoryboardRendering::ratesChanged, this, &StoryboardProductionView::refreshContent);
        connect(&m_model->savedWork(), &SavedWork::changed, this, &StoryboardProductionView::refreshContent);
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

void StoryboardProductionView::openDirectorPicker()
{
    if (!m_model || !isVisible() || m_directorPicker)
        return;
    AppModel &model = *m_model;
    const QString film = m_project.id;
    AccountDirectorPickerState::Select select = [call = workspaceToolCall(model), scope = accountScopeReader(model),
                                                     film](AccountDirector director) {
        return assignFilmDirector(call, scope, film, std::move(director));
    };
    auto *picker = new AccountDirectorPicker(model, std::nullopt, std::nullopt, std::move(select), this);
    picker->setObjectName(QStringLiteral("productionDirectorPicker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_directorPicker = picker;
    picker->open();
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

void StoryboardProductionView::syncProductionDock(const ProductionInputs &inputs, bool shown)
{
    if (!m_productionDock || !shown || !m_model)
        return;
    AppModel &model = *m_model;
    const QString &active = m_state->stage().activeStage;
    const std::optional<DockRows> rows = dockRows(active);
    if (!rows)
        return;
    const auto text = [&model](const QString &english) { return model.localized(english); };
    ProductionDockModel dock;
    dock.stepTitle = text(QStringLiteral("Production"));
    for (const WorkspaceStageConfiguration &stage : productionStages(inputs.workspaceStages)) {
        if (stage.id == active)
            dock.stepTitle = text(stage.label);
    }
    dock.collapsed = m_state->stage().dockCollapsed;
    dock.sourceTitle = rows->sourceTitle;
    dock.sourceSymbol = rows->sourceSymbol;
    switch (rows->sources) {
    case DockRows::Sources::providerImages: dock.sources = inputs.providerImageSources; break;
    case DockRows::Sources::storyboardImages: dock.sources = inputs.storyboardImageSources; break;
    case DockRows::Sources::storyboardVideos: dock.sources = inputs.storyboardVideoSources; break;
    }
    dock.selection = rows->videoSelection ? m_state->sources().videoSourceID : m_state->sources().imageSourceID;
    dock.aspectRatio = text(m_project.aspectRatio);
    if (inputs.snapshot) {
        const QString resolution = inputs.snapshot->resolution.trimmed();
        if (!resolution.isEmpty())
            dock.resolution = text(resolution);
    }
    dock.remaining = qsizetype(model.savedWork().storyboardBatchItems().size());
    dock.remainingText = mcp::fillFormat(tr("%lld remaining"), {QString::number(dock.remaining)});
    const StoryboardRendering *rendering = StoryboardRendering::of(model);
    const bool loading = rendering && rendering->storyboardPricingLoading();
    const std::optional<double> estimate = batchEstimate();
    dock.batchSymbol = rows->batchSymbol;
    dock.batchLabel = dock.remaining > 0 ? text(QStringLiteral("Continue batch")) : text(rows->batchTitle);
    if (rows->priced)
        dock.batchLabel += u' '
            + dockPriceSuffix(estimate, loading, rendering && rendering->storyboardPricing().has_value(),
                rendering && rendering->storyboardPricingError().has_value(), text, interfaceLocale());
    dock.batchHint = text(rows->batchHint);
    dock.batchDisabled = isBatchDisabled(active, rendering && rendering->isGenerationBusy(),
        selectedImageSource(m_state->sources(), inputs), stepBatchSource(active, m_state->sources(), inputs), estimate,
        loading);
    dock.expandHint = text(QStringLiteral("Expand production settings"));
    dock.collapseHint = text(QStringLiteral("Collapse production settings"));
    dock.cancelHint = tr("Cancel remaining batch");
    m_productionDock->setModel(dock);
}

void StoryboardProductionView::syncEstimatePanel()
{
    if (!m_estimatePanel || !m_model || m_estimatePanel->isHidden())
        return;
    const StoryboardRendering *rendering = StoryboardRendering::of(*m_model);
    const StoryboardProduction *production = StoryboardProduction::of(*m_model);
    EstimatePanelInputs inputs;
    inputs.activeStage = m_state->stage().activeStage;
    inputs.pricing = rendering ? rendering->storyboardPricing() : std::nullopt;
    inputs.estimate = batchEstimate();
    inputs.loading = rendering && rendering->storyboardPricingLoading();
    inputs.error = rendering ? rendering->storyboardPricingError() : std::nullopt;
    inputs.shootETA = m_state->batches().shootETA;
    inputs.shootETALoaded = m_state->batches().shootETALoaded;
    inputs.imageEngineLabel = [production](const QString &id) {
        return production ? production->imageEngineLabel(id) : id;
    };
    AppModel &model = *m_model;
    m_estimatePanel->setTexts(estimatePanelTexts(inputs,
        [&model](const QString &english) { return model.localized(english); }, interfaceLocale()));
}

void StoryboardProductionView::makeSceneList()
{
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
        SceneInlineCuts::Hooks hooks = sceneInlineCutsHooks(*self->m_model, scene, self->m_project.id);
        // The larger editor is the clip cutter.
        hooks.openEditor = [self, scene] {
            if (self)
                self->m_state->editSheets([&](ProductionState::Sheets &sheets) { sheets.trimmingScene = scene; });
        };
        return hooks;
    };
    actions.clipTools = [self](const StoryboardScene &scene, QWidget *parent) -> QWidget * {
        if (!self || !self->m_model || !scene.videoURL)
            return nullptr;
        return new SceneClipTools(*self->m_model, scene, *scene.videoURL, self->m_project.id, parent);
    };
    // The strip's clip lengths feed the cards' "In film" capsules.
    actions.recordDuration = [self](const StoryboardScene &scene, double seconds) {
        if (!self || !scene.videoURL)
            return;
        self->m_state->editBatches([&](ProductionState::Batches &batches) {
            batches.clipDurations.insert_or_assign(scene.videoURL->toString(), seconds);
        });
    };
    // The pills' patches and the keyframe switch go through the card operations of the model.
    actions.patch = [self](StoryboardScene scene, JSONValue::Object fields) -> QCoro::Task<std::optional<QString>> {
        if (!self || !self->m_model)
            co_return std::nullopt;
        co_return co_await patchCardScene(std::move(scene), std::move(fields), *self->m_model);
    };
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
    if (SceneReferences *references = SceneReferences::of(*m_model)) {
        connect(references, &SceneReferences::sceneReferencesChanged, this, &StoryboardProductionView::refreshContent);
        connect(references, &SceneReferences::loadingChanged, this, &StoryboardProductionView::refreshContent);
    }
    m_sceneList = new SceneListWidget(m_model.data(), std::move(actions), [self] {
        if (self)
            self->m_state->editSheets([](ProductionState::Sheets &sheets) { sheets.showingAddScene = true; });
    }, this);
    // The director's plan over the Video step's scenes; its marks open their scene in the inspector.
    m_directorPlan = new AgentProductionReadiness(*m_model, m_project.id, [self](const StoryboardScene &scene) {
        if (self)
            self->inspectScene(scene);
    }, m_sceneList);
    m_sceneList->blocksLayout()->addWidget(m_directorPlan);
    insertStageContent(m_sceneList, 1);
}

SceneCardActions StoryboardProductionView::sceneCardActions(const StoryboardScene &scene)
{
    SceneCardActions card;
    if (!m_model)
        return card;
    card = sceneCardModelActions(*m_model, scene, m_project.id);
    const QPointer<StoryboardProductionView> self(this);
    const auto sheets = [self](std::function<void(ProductionState::Sheets &)> edit) {
        if (self)
            self->m_state->editSheets(std::move(edit));
    };
    const auto reference = [sheets, scene](QString action) {
        sheets([&](ProductionState::Sheets &fields) {
            fields.referenceAction = ReferenceAction{QUuid::createUuid(), scene, std::move(action)};
        });
    };
    const QString &stage = m_state->stage().activeStage;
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
    if (rendering && rendering->startSceneGenerationAccepts(QStringLiteral("edit")) && scene.hasVideo) {
        card.editClip = [sheets, scene] {
            sheets([&](ProductionState::Sheets &fields) { fields.shootSheet = ShootRequest{scene, ShootRequest::Mode::edit}; });
        };
    }
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const bool reasoned = projects && projects->storyboardSnapshot()
        && projects->storyboardSnapshot()->failureReasons.count(scene.uid) > 0;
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

void StoryboardProductionView::openSceneDetails(const StoryboardScene &scene)
{
    const QString &stage = m_state->stage().activeStage;
    if (m_options.embeddedStage && (stage == QLatin1String("frames") || stage == QLatin1String("videos"))) {
        // In place under its card (unsaved edits of another scene ask first), and the step scrolls to it.
        m_state->setGuards(requestVideoScene(m_state->guards(), scene.id));
        if (CompactSceneCard *card = m_sceneList ? m_sceneList->card(scene.id) : nullptr)
            m_stageScroll->setElement(scene.id, card);
        m_state->editStage([&scene](ProductionState::Stage &shown) { shown.scrollRequest = scene.id; });
        return;
    }
    m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
}

void StoryboardProductionView::toggleSceneDetails(const StoryboardScene &scene)
{
    const ProductionState::Guards &guards = m_state->guards();
    const std::optional<QString> target = guards.openVideoScene == scene.id ? std::nullopt : std::optional(scene.id);
    m_state->setGuards(requestVideoScene(guards, target));
}

void StoryboardProductionView::syncSceneList(const ProductionInputs &inputs)
{
    const QString &stage = m_state->stage().activeStage;
    const SceneListBlocks blocks = sceneListBlocks(stage, m_options.embeddedStage.has_value());
    m_directorPlan->setVisible(blocks.directorPlan);
    // The draft sheet stands over the Frames step's scenes only; it is priced from its first showing on.
    const bool frames = stage == QLatin1String("frames");
    if (frames && !m_draftSheet) {
        m_draftSheet = new DraftSheetCard(*m_model, m_project, m_sceneList);
        m_sceneList->blocksLayout()->insertWidget(0, m_draftSheet);
    }
    if (m_draftSheet)
        m_draftSheet->setVisible(frames);
    // The film's narration card beside the director's plan on the embedded Video step, made at its first showing.
    if (blocks.narrationPanel && !m_narrationCard) {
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
    if (stage == QLatin1String(kSceneCardFramesStage) || stage == QLatin1String(kSceneCardVideosStage)) {
        controls = sceneCardContext(stage, m_project.id, sceneCardModelSnapshot(*m_model));
        controls->aspectRatio = ratio;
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
    const SceneToolInputs filmTools = filmToolInputs(inputs);
    const bool canInsert = filmTools.canInsert;
    std::vector<CompactSceneCard::Data> cards;
    for (std::size_t index = 0; index < inputs.scenes.size(); ++index) {
        const StoryboardScene &scene = inputs.scenes[index];
        CompactSceneCard::Data card{scene, stage};
        SceneToolInputs &tools = card.tools;
        tools = sceneToolInputs(scene, inputs, filmTools);
        card.pricing = pricing;
        card.wide = wide;
        card.aspectRatio = ratio;
        card.keptText = keptSecondsText(scene, lengths, QLocale());
        card.showsCutStrip = clipStage && scene.hasVideo && trimming;
        card.continuationIndex = continuationOffer(inputs.scenes, scene.id);
        card.canMakeContinuation = editsScenes;
        card.controls = controls;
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
            input.referencesLoading = !card.references && card.referencesLoading;
            input.price = stepKind == StoryboardMediaType::image ? tools.framePrice : tools.clipPrice;
            input.busy = stepKind == StoryboardMediaType::image ? tools.frameBusy : tools.clipBusy;
            input.open = openScene == scene.id;
            input.inspected = inspected == scene.id;
            if (index + 1 < inputs.scenes.size())
                input.followingPosition = inputs.scenes[index + 1].position;
            input.failureReason = sceneCardFailureReason(scene, inputs.snapshot ? &inputs.snapshot->failureReasons : nullptr);
            input.frameBusy = tools.frameBusy;
            input.previousHasSeam = scenePreviousHasSeam(index > 0 ? &inputs.scenes[index - 1] : nullptr);
            card.card = std::move(input);
            card.wide = controls->sideBySide;
            if (scene.videoURL) {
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

void StoryboardProductionView::openScene(const StoryboardScene &scene)
{
    if (openSceneRoute(m_options.embeddedStage.has_value()) == OpenSceneRoute::inspector) {
        inspectScene(scene);
        return;
    }
    m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
}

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

void StoryboardProductionView::generateScene(const StoryboardScene &scene, StoryboardMediaType kind)
{
    StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    if (!rendering || rendering->isGenerationBusy())
        return;
    const bool video = kind == StoryboardMediaType::video;
    const ProductionInputs inputs = layoutInputs();
    const std::optional<GenerationSourceOption> source
        = video ? selectedVideoSource(m_state->sources(), inputs) : selectedFrameSource(m_state->sources(), inputs);
    if (!source)
        return;
    // The source's own road prices the scene and asks before anything is charged.
    rendering->generateForScene(scene, kind, *source, std::nullopt, {}, {}, {}, false);
}

void StoryboardProductionView::runSceneTool(SceneToolButton::Id id, const StoryboardScene &scene)
{
    using Id = SceneToolButton::Id;
    const auto present = [this](auto change) { m_state->editSheets(change); };
    switch (id) {
    case Id::reviewScene:
    case Id::inputs:
    case Id::reviewMedia:
    case Id::prompt:
        present([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
        break;
    case Id::clip:
        generateScene(scene, StoryboardMediaType::video);
        break;
    case Id::frame:
        generateScene(scene, StoryboardMediaType::image);
        break;
    case Id::watch:
        watchScene(scene);
        break;
    case Id::preparation:
        present([&scene](ProductionState::Sheets &sheets) { sheets.reportScene = scene; });
        break;
    case Id::stop:
        present([&scene](ProductionState::Sheets &sheets) { sheets.stoppingScene = scene; });
        break;
    case Id::stopFrame:
        stopFrame(scene);
        break;
    case Id::shootAnyway:
        present([&scene](ProductionState::Sheets &sheets) { sheets.shootSheet = ShootRequest{scene, ShootRequest::Mode::force}; });
        break;
    case Id::editClip:
        present([&scene](ProductionState::Sheets &sheets) { sheets.shootSheet = ShootRequest{scene, ShootRequest::Mode::edit}; });
        break;
    case Id::storyboard:
    case Id::editClipUnavailable:
        break;
    }
}

void StoryboardProductionView::runSceneOperation(SceneOperation::Id id, const StoryboardScene &scene)
{
    using Id = SceneOperation::Id;
    const auto reference = [this, &scene](const char *action) {
        ReferenceAction request;
        request.scene = scene;
        request.action = QString::fromLatin1(action);
        m_state->editSheets([&request](ProductionState::Sheets &sheets) { sheets.referenceAction = request; });
    };
    switch (id) {
    case Id::uploadFrame:
        uploadSceneFile(scene, StoryboardMediaType::image);
        break;
    case Id::uploadClip:
        uploadSceneFile(scene, StoryboardMediaType::video);
        break;
    case Id::referenceFromClip:
        reference("grab_video_reference");
        break;
    case Id::referenceFromFrame:
        reference("create_reference");
        break;
    case Id::pinFrame:
        reference("film_board_entity_save");
        break;
    case Id::report:
        m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.reportScene = scene; });
        break;
    case Id::insertBefore: {
        const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
        const SceneInsertion insertion = insertionBefore(projects ? projects->storyboardScenes() : std::vector<StoryboardScene>{},
            scene.id);
        m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
        break;
    }
    case Id::insertAfter: {
        SceneInsertion insertion;
        insertion.after = scene;
        m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
        break;
    }
    case Id::deleteScene:
        m_state->editBatches([&scene](ProductionState::Batches &batches) { batches.deletingCardScene = scene; });
        break;
    case Id::divider:
        break;
    }
}

void StoryboardProductionView::watchScene(const StoryboardScene &scene)
{
    const WatchRoute route = watchRoute(m_state->stage().activeStage, scene);
    switch (route.kind) {
    case WatchRoute::Kind::cutPlayer:
        m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.watchingScene = scene; });
        break;
    case WatchRoute::Kind::asset:
        presentAsset(*route.asset);
        break;
    case WatchRoute::Kind::sceneSheet:
        m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
        break;
    }
}

void StoryboardProductionView::openFramePicture(const StoryboardScene &scene)
{
    if (std::optional<GeneratedAsset> asset = framePictureAsset(scene))
        presentAsset(std::move(*asset));
}

QCoro::Task<> StoryboardProductionView::uploadSceneFile(StoryboardScene scene, StoryboardMediaType kind)
{
    if (!m_model)
        co_return;
    const QPointer<StoryboardProductionView> self(this);
    const QPointer<AppModel> model(m_model);
    const SceneFileChoice choose = sceneFileChoice(*m_model);
    std::optional<QString> file;
    try {
        file = co_await choose(sceneUploadFileTypes(kind));
    } catch (...) {
        file.reset();
    }
    // A cancelled chooser changes nothing.
    if (!file || !model)
        co_return;
    // The content decides, not the name: a file that is no picture or movie never goes up.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(*file, QMimeDatabase::MatchContent);
    if (!sceneUploadAccepts(kind, type.name())) {
        model->setActivityText(mcp::clientText(kind == StoryboardMediaType::video ? "This file is not a video." : "This file is not a picture."));
        co_return;
    }
    StoryboardEditing *editing = StoryboardEditing::of(*model);
    if (!editing)
        co_return;
    // Its outcome is the model's activity line; the upload runs on when the view goes.
    const QPointer<StoryboardEditing> held(editing);
    co_await held->uploadSceneMedia(std::move(scene), *file, kind);
}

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
    setup.parameters = JSONValue::Object{{QStringLiteral("scene_index"), JSONValue(scene.position)}};
    setup.target = scene.uid;
    setup.storyboardID = m_project.id;
    setup.explanation = text("Nine pencil panels: who stands where, where the camera goes and how the scene cuts. It "
                             "reaches the video engine only if you turn that on at the Video step.");
    setup.priceOnButton = false;
    auto *button = new PaidProductionButton(*m_model, std::move(setup), parent);
    button->setObjectName(QStringLiteral("sceneStoryboardButton"));
    return button;
}

void StoryboardProductionView::inspectScene(const StoryboardScene &scene)
{
    ProductionState::Inspector inspector = m_state->inspector();
    inspector.inspectedSceneID = scene.id;
    m_state->setInspector(std::move(inspector));
    if (ShellRequests *requests = m_model ? ShellRequests::of(*m_model) : nullptr)
        requests->setInspectorVisible(true);
}

void StoryboardProductionView::syncSummaryBar(const ProductionInputs &inputs, bool shown)
{
    if (!m_model || (!shown && !m_summaryBar))
        return;
    AppModel &model = *m_model;
    const QString &stage = m_state->stage().activeStage;
    SummaryBarFacts facts;
    facts.inputs = inputs;
    facts.sources = m_state->sources();
    const StoryboardProjects *projects = StoryboardProjects::of(model);
    if (projects) {
        facts.board = projects->storyboardReferenceBoard();
        facts.addCharacterTool = projects->storyboardHasTool(QStringLiteral("addCharacter"), QStringLiteral("add_character"));
        facts.addReferenceTool
            = projects->storyboardHasTool(QStringLiteral("addBoardReference"), QStringLiteral("add_board_reference"));
    }
    facts.queuedBatchItems = qint64(model.savedWork().storyboardBatchItems().size());
    facts.portraitsQuoting = m_state->batches().portraitsQuoting;
    facts.referenceBatchBusy = m_referenceBatch && m_referenceBatch->busy();
    if (const StoryboardRendering *rendering = StoryboardRendering::of(model)) {
        facts.pricing.pricing = rendering->storyboardPricing();
        facts.pricing.loading = rendering->storyboardPricingLoading();
        facts.pricing.error = rendering->storyboardPricingError();
        facts.pricing.generationBusy = rendering->isGenerationBusy();
    }
    facts.pricing.batchQueued = facts.queuedBatchItems > 0;
    if (const GenerationRuns *runs = GenerationRuns::of(model); runs && facts.queuedBatchItems > 0) {
        const StoryboardBatchItem &next = model.savedWork().storyboardBatchItems().front();
        if (next.targetKind == StoryboardBatchTargetKind::sceneImage || next.targetKind == StoryboardBatchTargetKind::sceneVideo) {
            const StoryboardMediaType kind = next.targetKind == StoryboardBatchTargetKind::sceneVideo ? StoryboardMediaType::video
                                                                                                   : StoryboardMediaType::image;
            facts.pricing.nextItemKept = runs->keptSceneStart(next.storyboardID, next.targetUID, kind).has_value();
        }
    }
    facts.estimate = batchEstimate();
    facts.shootETA = m_state->batches().shootETA;
    if (const StoryboardProduction *production = StoryboardProduction::of(model)) {
        const ProjectVideoSettings &video = production->projectVideo();
        const std::optional<StoryboardPricingSnapshot> pricing
            = facts.pricing.pricing && facts.pricing.pricing->kind == StoryboardMediaType::video
            ? facts.pricing.pricing
            : std::nullopt;
        facts.frameEngineID = production->projectImageProvider();
        if (production->projectImageProviderLabel())
            facts.frameEngine = *production->projectImageProviderLabel();
        else if (const std::optional<QString> provider = providerbar::currentImageProvider(std::nullopt, inputs.snapshot))
            facts.frameEngine = production->imageEngineLabel(*provider);
        facts.imageEngines = providerbar::availableImageEngines(production->projectImageEngines(), production->sceneImageEngines());
        facts.videoEngineID = providerbar::currentEngine(video, inputs.snapshot);
        facts.videoEngine = video.engineLabel.value_or(facts.videoEngineID.value_or(
            pricing && pricing->engine ? *pricing->engine : QString()));
        facts.videoEngines = video.engines;
        facts.resolution = providerbar::currentResolution(video, inputs.snapshot);
        facts.resolutions = providerbar::resolutionOptions(video, pricing);
        facts.currentRate = providerbar::currentEngineRate(pricing, inputs.scenes);
        facts.settingsError = production->projectSettingsError();
    }
    if (const StoryboardRendering *rendering = StoryboardRendering::of(model))
        facts.resolutionRates = rendering->resolutionRates();
    if (m_filmSettings) {
        facts.busyKey = m_filmSettings->busyKey();
        facts.writerError = m_filmSettings->writeError();
        facts.switcherError = m_filmSettings->switchError();
    }
    facts.language = AppLanguage::current();
    const QPointer<StoryboardProductionView> self(this);
    SummaryBarIntents intents;
    intents.goToStage = [self](const QString &step) {
        if (self)
            self->goToStage(step);
    };
    intents.showSheet = [self](bool ProductionState::Sheets::*flag) {
        if (self)
            self->m_state->editSheets([flag](ProductionState::Sheets &sheets) { sheets.*flag = true; });
    };
    intents.drawPortraits = [self] {
        if (self)
            self->quotePortraits();
    };
    intents.drawProposedReferences = [self] {
        const StoryboardProjects *board = self && self->m_model ? StoryboardProjects::of(*self->m_model) : nullptr;
        if (board)
            self->startReferenceBatch(board->storyboardReferenceBoard().referenceSlots);
    };
    intents.runStageBatch = [self] {
        if (self)
            self->runStageBatch();
    };
    intents.stopRemaining = [self] {
        if (GenerationRuns *runs = self && self->m_model ? GenerationRuns::of(*self->m_model) : nullptr)
            runs->cancelStoryboardBatch();
    };
    intents.refreshPrices = [self] {
        if (self)
            self->refreshPrices();
    };
    intents.openFilm = [self](const QUrl &film) {
        if (self)
            self->openFinalFilm(film);
    };
    intents.selectImageSource = [self](const QString &key) {
        if (self)
            self->m_state->editSources([&key](ProductionState::Sources &sources) { sources.imageSourceID = key; });
    };
    intents.selectFrameEngine = [self](const QString &engine) {
        if (self && self->m_filmSettings)
            self->m_filmSettings->writeSetting(QStringLiteral("image_provider"), JSONValue(engine));
    };
    intents.chooseVideoEngine = [self](const QString &engine) {
        if (self)
            self->chooseVideoEngine(engine);
    };
    intents.selectResolution = [self](const QString &resolution) {
        if (self && self->m_filmSettings)
            self->m_filmSettings->setResolution(resolution);
    };
    intents.loadResolutionRates = [self, offered = facts.resolutions] {
        StoryboardRendering *rendering = self && self->m_model ? StoryboardRendering::of(*self->m_model) : nullptr;
        if (!rendering || offered.isEmpty())
            return;
        const QPointer<StoryboardRendering> held(rendering);
        self->m_resolutionRatesTask.start(self->m_project.id + u'/' + offered.join(u','),
            [held, offered](CancellationToken) -> QCoro::Task<> {
                if (held)
                    co_await held->loadResolutionRates(offered);
            });
    };
    intents.retrySettings = [self] {
        StoryboardProduction *production = self && self->m_model ? StoryboardProduction::of(*self->m_model) : nullptr;
        if (production)
            production->loadProjectSettings(self->m_project.id);
    };
    intents.shootAll = m_options.shootAll;
    std::optional<StepSummaryBarModel> bar
        = shown ? tessary::summaryBar(stage, facts, intents, [&model](const QString &english) { return model.localized(english); })
                : std::nullopt;
    if (bar && !m_summaryBar) {
        m_summaryBar = new StepSummaryBar(m_stageScroll->widget());
        m_summaryBar->setObjectName(QStringLiteral("productionSummaryBar"));
        m_stageScroll->contentLayout()->insertWidget(0, m_summaryBar);
    }
    if (!m_summaryBar)
        return;
    if (bar)
        m_summaryBar->setModel(std::move(*bar));
    m_summaryBar->setVisible(bar.has_value());
    syncRussianBanner(bar.has_value() && stage == QLatin1String("videos"));
}

void StoryboardProductionView::syncRussianBanner(bool videoBarShown)
{
    // Under the Video bar while a Russian film is shot with an engine that handles Russian poorly and Grok is offered.
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    std::optional<std::tuple<QString, QString, bool>> shown;
    if (videoBarShown && production && m_filmSettings) {
        const ProjectVideoSettings &video = production->projectVideo();
        const std::optional<QString> current = providerbar::currentEngine(video, layoutInputs().snapshot);
        if (const std::optional<providerbar::RussianAdviceNames> names = providerbar::russianAdviceNames(video, current))
            shown = std::make_tuple(names->engine, names->grok,
                m_filmSettings->engineSwitcher().busy() || m_filmSettings->writing());
    }
    if (shown == m_russianBannerShown)
        return;
    m_russianBannerShown = shown;
    delete m_russianBanner;
    m_russianBanner = nullptr;
    if (!shown)
        return;
    const QPointer<StoryboardProductionView> self(this);
    const QString grok = std::get<1>(*shown);
    m_russianBanner = new RussianSpeechBanner(std::get<0>(*shown), grok, std::get<2>(*shown), [self, grok] {
        const StoryboardProduction *film = self && self->m_model ? StoryboardProduction::of(*self->m_model) : nullptr;
        if (film && self->m_filmSettings)
            self->m_filmSettings->requestEngineSwitch(QStringLiteral("grok"), grok, false, film->projectVideo().engineSettings);
    }, m_stageScroll->widget());
    m_russianBanner->setObjectName(QStringLiteral("productionRussianBanner"));
    m_stageScroll->contentLayout()->insertWidget(1, m_russianBanner);
}

void StoryboardProductionView::chooseVideoEngine(const QString &engineID)
{
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    if (!production || !m_filmSettings)
        return;
    const ProjectVideoSettings &video = production->projectVideo();
    const auto entry = std::find_if(video.engines.begin(), video.engines.end(),
        [&engineID](const VideoEngineChoice &engine) { return engine.value == engineID; });
    // Only a listed engine can be chosen (the film's own engine, shown first when unlisted, cannot).
    if (entry == video.engines.end())
        return;
    m_filmSettings->chooseEngine(*entry, providerbar::currentEngine(video, layoutInputs().snapshot), video);
}

void StoryboardProductionView::syncInspector(const ProductionInputs &inputs, const ProductionLayoutState &view)
{
    const InspectorPlacement placement = inspectorPlacement(inputs, view);
    // The content keeps clear of a floating inspector while there is room for both.
    m_mainColumn->setContentsMargins(0, 0, int(inspectorInset(inputs, view)), 0);
    if (placement != InspectorPlacement::none) {
        const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
        const StoryboardReferenceBoard &board
            = projects ? projects->storyboardReferenceBoard() : StoryboardReferenceBoard::empty();
        const InspectorSummary summary = inspectorSummary(inspectorContent(inputs, view, board), inputs, board);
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
        const bool sceneShown = subject.kind == InspectorContent::Kind::scene && syncSceneInspector(subject.id, inputs);
        const bool characterShown
            = subject.kind == InspectorContent::Kind::character && syncCharacterInspector(subject.id, inputs);
        const bool referenceShown
            = subject.kind == InspectorContent::Kind::reference && syncReferenceInspector(subject.id, board);
        const bool slotShown = subject.kind == InspectorContent::Kind::slot && syncSlotInspector(subject.id, board);
        syncFilmInspector(subject.kind == InspectorContent::Kind::filmProgress, inputs, board);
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
    if (placement == InspectorPlacement::column && m_inspector->parentWidget() != m_inspectorColumn) {
        m_floatingInspector->setContent(nullptr);
        columnRow->addWidget(m_inspector, 1);
        m_inspector->show();
    } else if (placement == InspectorPlacement::floating && m_floatingInspector->content() != m_inspector) {
        columnRow->removeWidget(m_inspector);
        m_inspector->setParent(m_floatingInspector);
        m_floatingInspector->setContent(m_inspector);
    }
    m_inspectorColumn->setVisible(placement == InspectorPlacement::column);
    m_floatingInspector->setShown(placement == InspectorPlacement::floating, isVisible());
}

bool StoryboardProductionView::syncCharacterInspector(const QString &characterID, const ProductionInputs &inputs)
{
    const auto character = std::find_if(inputs.characters.begin(), inputs.characters.end(),
        [&characterID](const StoryboardCharacter &each) { return each.id == characterID; });
    if (!m_model || character == inputs.characters.end())
        return false;
    if (!m_characterInspector) {
        const QPointer<StoryboardProductionView> self(this);
        CharacterInspector::Actions actions;
        actions.edit = [self](const StoryboardCharacter &shown) {
            if (self)
                self->m_state->editSheets([&shown](ProductionState::Sheets &sheets) { sheets.presentedCharacter = shown; });
        };
        actions.chooseSource = [self](const QString &key) {
            if (self)
                self->m_state->editSources([&key](ProductionState::Sources &sources) { sources.imageSourceID = key; });
        };
        actions.hide = [self] {
            if (ShellRequests *requests = self && self->m_model ? ShellRequests::of(*self->m_model) : nullptr)
                requests->setInspectorVisible(false);
        };
        actions.inspect = [self](const QString &id) {
            if (!self)
                return;
            ProductionState::Inspector inspector = self->m_state->inspector();
            inspector.inspectedCharacterID = id;
            inspector.characterView = 0;
            self->m_state->setInspector(std::move(inspector));
        };
        actions.chooseView = [self](int view) {
            if (!self)
                return;
            ProductionState::Inspector inspector = self->m_state->inspector();
            inspector.characterView = view;
            self->m_state->setInspector(std::move(inspector));
        };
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
        actions.inspect = [self](const QString &id) {
            if (!self)
                return;
            ProductionState::Inspector inspector = self->m_state->inspector();
            inspector.inspectedReferenceID = id;
            self->m_state->setInspector(std::move(inspector));
        };
        actions.edit = [self](const StoryboardReferenceCard &shown) {
            if (self)
                self->m_state->editSheets([&shown](ProductionState::Sheets &sheets) { sheets.presentedReference = shown; });
        };
        // Nothing goes yet: the card waits for the removal question's answer.
        actions.remove = [self](const StoryboardReferenceCard &shown) {
            if (self)
                self->m_state->editBatches([&shown](ProductionState::Batches &batches) { batches.removingCard = shown; });
        };
        actions.replace = [self](const StoryboardReferenceCard &shown) {
            if (self) {
                auto replacing = self->replaceReferencePicture(shown);
                Q_UNUSED(replacing);
            }
        };
        actions.hide = [self] {
            if (ShellRequests *requests = self && self->m_model ? ShellRequests::of(*self->m_model) : nullptr)
                requests->setInspectorVisible(false);
        };
        m_referenceInspector = new ReferenceCardInspector(m_model, std::move(actions), m_inspector);
    }
    m_referenceInspector->setCard(*card, board.cards, m_project.id,
        projects->storyboardHasTool(QStringLiteral("removeBoardReference"), QStringLiteral("remove_board_reference")),
        projects->storyboardHasTool(QStringLiteral("updateBoardReference"), QStringLiteral("update_board_reference")));
    m_inspector->setBody(m_referenceInspector);
    return true;
}

bool StoryboardProductionView::syncSlotInspector(const QString &slotID, const StoryboardReferenceBoard &board)
{
    const auto slot = std::find_if(board.referenceSlots.begin(), board.referenceSlots.end(),
        [&slotID](const StoryboardReferenceSlot &each) { return each.id() == slotID; });
    if (!m_model || slot == board.referenceSlots.end())
        return false;
    if (!m_slotInspector) {
        const QPointer<StoryboardProductionView> self(this);
        ReferenceSlotInspector::Actions actions;
        actions.inspect = [self](const QString &id) {
            if (!self)
                return;
            ProductionState::Inspector inspector = self->m_state->inspector();
            inspector.inspectedReferenceID = id;
            self->m_state->setInspector(std::move(inspector));
        };
        // The references step's own road: the chooser, a picture by its content, the upload, then the slot filled.
        actions.upload = [self](const StoryboardReferenceSlot &shown) {
            if (self && self->m_referenceStep) {
                auto upload = self->m_referenceStep->uploadPicture(shown);
                Q_UNUSED(upload);
            }
        };
        actions.hide = [self] {
            if (ShellRequests *requests = self && self->m_model ? ShellRequests::of(*self->m_model) : nullptr)
                requests->setInspectorVisible(false);
        };
        m_slotInspector = new ReferenceSlotInspector(m_model, std::move(actions), m_inspector);
    }
    m_slotInspector->setSlot(*slot, board.referenceSlots, m_project.id);
    m_inspector->setBody(m_slotInspector);
    return true;
}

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
        if (inspector.inspectedReferenceID == card.id) {
            inspector.inspectedReferenceID.reset();
            self->m_state->setInspector(std::move(inspector));
        }
    }
}

QCoro::Task<> StoryboardProductionView::replaceReferencePicture(StoryboardReferenceCard card)
{
    const QPointer<StoryboardProductionView> self(this);
    const QPointer<AppModel> model(m_model);
    if (!model || !model->environment().fileChooser)
        co_return;
    FileChooserRequest request;
    request.fileTypes = characterPictureFileTypes();
    const std::optional<QString> file = co_await model->environment().fileChooser->openFile(std::move(request));
    // Cancelled: nothing happens.
    if (!file || !model)
        co_return;
    if (StoryboardCastEditing *editing = StoryboardCastEditing::of(*model))
        (void)co_await editing->replaceBoardReferencePicture(std::move(card), *file);
}

bool StoryboardProductionView::syncSceneInspector(const QString &sceneID, const ProductionInputs &inputs)
{
    const auto scene = std::find_if(inputs.scenes.begin(), inputs.scenes.end(),
        [&sceneID](const StoryboardScene &each) { return each.id == sceneID; });
    if (!m_model || scene == inputs.scenes.end())
        return false;
    if (!m_sceneInspector) {
        const QPointer<StoryboardProductionView> self(this);
        SceneInspector::Actions actions;
        actions.inspect = [self](const QString &id) {
            if (!self)
                return;
            ProductionState::Inspector inspector = self->m_state->inspector();
            inspector.inspectedSceneID = id;
            self->m_state->setInspector(std::move(inspector));
        };
        actions.openDetails = [self](const StoryboardScene &shown) {
            if (self)
                self->openSceneDetails(shown);
        };
        actions.openCharacter = [self](const StoryboardCharacter &character) {
            if (self)
                self->m_state->editSheets([&character](ProductionState::Sheets &sheets) { sheets.presentedCharacter = character; });
        };
        actions.hide = [self] {
            if (ShellRequests *requests = self && self->m_model ? ShellRequests::of(*self->m_model) : nullptr)
                requests->setInspectorVisible(false);
        };
        actions.tool = [self](SceneToolButton::Id id, const StoryboardScene &shown) {
            if (self)
                self->runSceneTool(id, shown);
        };
        actions.storyboardButton = [self](const StoryboardScene &shown, QWidget *parent) -> QWidget * {
            return self ? self->makeSceneStoryboardButton(shown, parent) : nullptr;
        };
        m_sceneInspector = new SceneInspector(m_model, std::move(actions), m_inspector);
    }
    const QString &stage = m_state->stage().activeStage;
    m_sceneInspector->setScene(*scene, inputs.scenes, inputs.characters, stage);
    const SceneToolInputs tools = sceneToolInputs(*scene, inputs, filmToolInputs(inputs));
    const SituationalActions situational = situationalActions(*scene, tools);
    SceneInspector::Tools shown;
    shown.row = sceneActionRow(stage, *scene, tools);
    shown.situational = situational.buttons;
    shown.failureLine = situational.failureLine;
    shown.pricing = pricingProgress(*m_model);
    m_sceneInspector->setTools(std::move(shown));
    m_inspector->setBody(m_sceneInspector);
    return true;
}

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
    }
    if (rendering) {
        tools.framePrice = rendering->quotedScenePrice(scene, StoryboardMediaType::image,
            selectedFrameSource(m_state->sources(), inputs));
        tools.clipPrice = rendering->quotedScenePrice(scene, StoryboardMediaType::video,
            selectedVideoSource(m_state->sources(), inputs));
    }
    if (inputs.snapshot) {
        if (const auto reason = inputs.snapshot->failureReasons.find(scene.uid); reason != inputs.snapshot->failureReasons.end())
            tools.failureReason = reason->second;
    }
    return tools;
}

void StoryboardProductionView::syncFilmInspector(bool shown, const ProductionInputs &inputs,
    const StoryboardReferenceBoard &board)
{
    if (!m_model || (!shown && !m_filmInspector))
        return;
    if (!shown) {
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
            [self] {
                if (ShellRequests *requests = self && self->m_model ? ShellRequests::of(*self->m_model) : nullptr)
                    requests->setInspectorVisible(false);
            },
            [self] {
                const StoryboardProjects *projects = self && self->m_model ? StoryboardProjects::of(*self->m_model) : nullptr;
                if (const auto finished = projects ? finalVideoURL(projects->storyboardSnapshot()) : std::nullopt)
                    self->openFinalFilm(*finished);
            },
            m_inspector);
    }
    const std::vector<StoryboardScene> film = filmScenes(inputs.scenes);
    qint64 runtime = 0;
    for (const StoryboardScene &scene : film)
        runtime += std::max<qint64>(scene.duration, 0);
    FilmInspector::Inputs shownFilm;
    shownFilm.title = m_project.title;
    const QString format = filmFormatText(inputs.snapshot, m_project.aspectRatio);
    shownFilm.subtitle = mcp::fillFormat(text("%lld scenes · %@ · %@"),
        {QString::number(film.size()), format, filmDurationText(runtime)});
    shownFilm.facts = filmFacts(film, runtime, inputs.snapshot, m_project.aspectRatio);
    shownFilm.rows = filmStageRows(inputs.characters, board, inputs.scenes, inputs.snapshot);
    shownFilm.hint = text(inspectorHint(m_state->stage().activeStage));
    shownFilm.finalFilm = finalVideoURL(inputs.snapshot).has_value();
    m_filmInspector->setInputs(std::move(shownFilm));
    m_inspector->setBody(m_filmInspector);
}

void StoryboardProductionView::followScriptStep()
{
    // Every switch of the open scene goes through the guard, which asks before unsaved edits are dropped.
    const QPointer<StoryboardProductionView> self(this);
    ScriptStepScenes::RowActions actions;
    actions.request = [self](std::optional<QString> target) {
        if (self)
            self->m_state->setGuards(requestScriptScene(self->m_state->guards(), target));
    };
    actions.close = [self] {
        if (!self)
            return;
        self->m_state->setGuards(closeScriptScene(self->m_state->guards()));
        if (self->m_scriptStep)
            self->m_scriptStep->closeScene();
    };
    actions.move = [self](const StoryboardScene &scene, bool up) {
        StoryboardEditing *editing = self && self->m_model ? StoryboardEditing::of(*self->m_model) : nullptr;
        if (!editing)
            return;
        [](QPointer<StoryboardEditing> held, StoryboardScene moved, bool earlier) -> QCoro::Task<> {
            if (held)
                co_await held->moveScene(std::move(moved), earlier);
        }(QPointer<StoryboardEditing>(editing), scene, up);
    };
    actions.insertBefore = [self](qsizetype index) {
        const StoryboardProjects *projects = self && self->m_model ? StoryboardProjects::of(*self->m_model) : nullptr;
        if (!projects)
            return;
        SceneInsertion insertion;
        insertion.after = insertBeforePredecessor(projects->storyboardScenes(), index);
        self->m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
    };
    actions.insertAfter = [self](const StoryboardScene &scene) {
        if (!self)
            return;
        SceneInsertion insertion;
        insertion.after = scene;
        self->m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
    };
    actions.remove = [self](const StoryboardScene &scene) {
        if (self)
            self->m_state->editBatches([&scene](ProductionState::Batches &batches) { batches.deletingCardScene = scene; });
    };
    if (const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr) {
        actions.canInsert = projects->storyboardHasTool(QStringLiteral("insertScene"), QStringLiteral("insert_scene"));
        actions.canDelete = projects->storyboardHasTool(QStringLiteral("deleteScene"), QStringLiteral("delete_scene"));
    }
    m_scriptStep->setRowActions(std::move(actions));
    connect(m_scriptStep, &ScriptStepScenes::dirtyChanged, this, [this](bool dirty) {
        ProductionState::Guards guards = m_state->guards();
        guards.scriptDirty = dirty;
        m_state->setGuards(std::move(guards));
    });
    connect(m_state, &ProductionState::changed, m_scriptStep, [this](ProductionState::Aspect aspect) {
        if (aspect == ProductionState::Aspect::guards)
            syncScriptGuard();
    });
}

void StoryboardProductionView::syncScriptGuard()
{
    if (!m_scriptStep)
        return;
    const ProductionState::Guards &guards = m_state->guards();
    // Only a change of the guard's open scene moves the editor (the step may have been opened directly).
    if (guards.openScriptScene != m_guardedScene) {
        m_guardedScene = guards.openScriptScene;
        if (guards.openScriptScene)
            m_scriptStep->openScene(*guards.openScriptScene);
        else
            m_scriptStep->closeScene();
    }
    followDiscardQuestion(m_scriptQuestion, &ProductionState::Guards::scriptSwitch, "scriptDiscardQuestion", [this](bool discard) {
        const ProductionState::Guards now = m_state->guards();
        m_state->setGuards(discard ? discardScriptEdits(now) : keepScriptEdits(now));
    });
}

void StoryboardProductionView::syncVideoGuard()
{
    followDiscardQuestion(m_videoQuestion, &ProductionState::Guards::videoSwitch, "videoDiscardQuestion", [this](bool discard) {
        const ProductionState::Guards now = m_state->guards();
        if (!discard) {
            m_state->setGuards(keepVideoEdits(now));
            return;
        }
        const DiscardedVideoEdits discarded = discardVideoEdits(now);
        m_state->setGuards(discarded.guards);
        // The list scrolls to the scene that opens in place of the discarded one.
        if (discarded.scrollRequest && m_sceneList) {
            if (CompactSceneCard *card = m_sceneList->card(*discarded.scrollRequest))
                m_stageScroll->setElement(*discarded.scrollRequest, card);
            m_state->editStage([&](ProductionState::Stage &stage) { stage.scrollRequest = discarded.scrollRequest; });
        }
    });
}

void StoryboardProductionView::followDiscardQuestion(DiscardQuestion &question,
    std::optional<ScriptSwitch> ProductionState::Guards::*field, const char *name, std::function<void(bool discard)> answer)
{
    const std::optional<ScriptSwitch> &pending = m_state->guards().*field;
    // The question while a switch waits; any answer or dismissal takes the switch away.
    if (pending && (!question.box || question.asked != pending->id)) {
        if (question.box)
            question.box->reject();
        auto *box = new QMessageBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->setWindowTitle(text("Discard changes?"));
        box->setText(text("Discard changes?"));
        box->setInformativeText(text("The scene has edits that are not saved."));
        QPushButton *discard = box->addButton(text("Discard changes"), QMessageBox::DestructiveRole);
        QPushButton *keep = box->addButton(text("Keep editing"), QMessageBox::RejectRole);
        box->setEscapeButton(keep);
        box->setDefaultButton(keep);
        const QUuid asked = pending->id;
        const QPointer<StoryboardProductionView> self(this);
        connect(box, &QMessageBox::finished, this, [self, box, discard, asked, field, answer = std::move(answer)] {
            // Only the answer to the switch still waiting counts.
            if (!self)
                return;
            const std::optional<ScriptSwitch> &now = self->m_state->guards().*field;
            if (now && now->id == asked)
                answer(box->clickedButton() == discard);
        });
        question.box = box;
        question.asked = asked;
        box->open();
    } else if (!pending && question.box) {
        QMessageBox *open = question.box;
        question.box = nullptr;
        open->reject();
    }
}

void StoryboardProductionView::followShootETA()
{
    if (!m_model || !isVisible() || m_state->stage().activeStage != QLatin1String("videos")) {
        m_etaTask.cancel();
        return;
    }
    const ProductionInputs inputs = m_controller->currentInputs();
    const QString key = pricingRequestKey(inputs, m_state->stage().activeStage, m_state->sources()) + u"/eta";
    m_etaTask.start(key, [self = QPointer<StoryboardProductionView>(this)](CancellationToken token) {
        return [](QPointer<StoryboardProductionView> view, CancellationToken held) -> QCoro::Task<> {
            if (view)
                co_await view->loadShootETA(std::move(held));
        }(self, std::move(token));
    });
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

void StoryboardProductionView::goToStage(const QString &stage)
{
    const StageMove move = tessary::goToStage(stage, bool(m_options.onNavigate));
    if (move.navigate) {
        m_options.onNavigate(*move.navigate);
        return;
    }
    if (move.activeStage) {
        const QString id = *move.activeStage;
        m_state->editStage([&id](ProductionState::Stage &shown) { shown.activeStage = id; });
    }
}

void StoryboardProductionView::runWebStage(const QString &stage)
{
    const WebStageEffect effect = tessary::runWebStage(stage, m_controller->currentInputs(), m_project.outputMode);
    if (effect.presentCharacter || effect.showExport) {
        m_state->editSheets([&effect](ProductionState::Sheets &sheets) {
            if (effect.presentCharacter)
                sheets.presentedCharacter = effect.presentCharacter;
            if (effect.showExport)
                sheets.showingExport = true;
        });
    }
    if (effect.batchRequest)
        m_state->editStage([&effect](ProductionState::Stage &shown) { shown.batchRequest = effect.batchRequest; });
    if (effect.saveFilm)
        saveFinalVideo(*effect.saveFilm);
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

FinalFilmBlock *StoryboardProductionView::finalFilmBlock() const
{
    return m_filmInspector ? m_filmInspector->finalFilmBlock() : nullptr;
}

void StoryboardProductionView::openFinalFilm(const QUrl &film)
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    std::optional<QUrl> poster;
    if (projects) {
        const std::vector<StoryboardScene> scenes = filmScenes(projects->storyboardScenes());
        if (!scenes.empty())
            poster = scenes.front().imageURL;
    }
    const QDateTime now = m_model ? m_model->now() : QDateTime::currentDateTimeUtc();
    presentAsset(finalFilmAsset(film, m_project.title, poster, now));
}

void StoryboardProductionView::presentAsset(GeneratedAsset asset)
{
    if (m_options.openAsset) {
        m_options.openAsset(asset);
        return;
    }
    m_state->editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedAsset = std::move(asset); });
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
    const ScopedToolCall call = workspaceToolCall(*m_model);
    const std::shared_ptr<const Clock> clock = m_model->environment().bootClock
        ? std::static_pointer_cast<const Clock>(m_model->environment().bootClock)
        : std::static_pointer_cast<const Clock>(std::make_shared<SystemClock>());
    // (Texts made outside the awaited expressions: GCC mishandles literals inside them.)
    const QString ensureTool = QStringLiteral("storychat_ensure_thread");
    const JSONValue::Object ensureArguments{{QStringLiteral("storyboard_id"), JSONValue(film)}};
    const QString resource = QStringLiteral("project_settings");
    JSONValue document;
    try {
        const JSONValue::Object answer = co_await call(ensureTool, ensureArguments, *scope);
        // A thread id of another kind than text, a number or a Boolean ends the read here.
        const QString thread = ensuredThreadID(answer);
        const ProductionReader reader(
            [call, scope = *scope](QString name, JSONValue::Object arguments) {
                return call(std::move(name), std::move(arguments), scope);
            },
            clock);
        document = co_await reader.read(resource, thread);
    } catch (...) {
        // No thread or no document: the card keeps the text it has.
        co_return;
    }
    if (!self || m_project.id != film)
        co_return;
    m_scriptError = scriptFailureReason(document);
    refreshContent();
}

QCoro::Task<> StoryboardProductionView::saveFinalVideo(QUrl film)
{
    if (!m_stageDownload)
        co_return;
    QPointer<MediaDownload> download(m_stageDownload);
    const QString name = suggestedFileName(m_project.title, QStringLiteral("mp4"));
    co_await download->saveWithPanel(std::move(film), name);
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
