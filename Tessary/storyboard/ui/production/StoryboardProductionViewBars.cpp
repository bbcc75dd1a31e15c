// The production view's bars: the floating dock, the estimate box, the steps' summary bars and the speech banner
// under the Video bar.

#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/EstimatePanel.h"
#include "Tessary/storyboard/ui/production/EstimatePanelRules.h"
#include "Tessary/storyboard/ui/production/ProductionDock.h"
#include "Tessary/storyboard/ui/production/ProductionDockRules.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/production/ProductionStages.h"
#include "Tessary/storyboard/ui/production/ProductionSummaryBars.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/workspace/RussianSpeechBanner.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"

namespace tessary {

// Copies the film's current state into four widgets and turns their clicks back into actions. Data
// runs one way: a sync method reads m_state, the inputs and whichever parts of AppModel are
// present, fills a plain model and hands it to its widget. The dock, the estimate panel and the
// summary bar all take their price from batchEstimate(), so they quote the same figure for the
// same state. Clicks come back through the closures in SummaryBarIntents, which work on live
// state. syncSummaryBar ends by calling syncRussianBanner, because the banner is placed directly
// below the bar and depends on it being visible.
void StoryboardProductionView::syncProductionDock(const ProductionInputs &inputs, bool shown)
{
    if (!m_productionDock || !shown || !m_model)
        return;
    AppModel &model = *m_model;
    const QString &active = m_state->stage().activeStage;
    // A stage that dockRows does not know leaves the dock with the model it had, since setModel is
    // not reached.
    const std::optional<DockRows> rows = dockRows(active);
    if (!rows)
        return;
    const auto text = [&model](const QString &english) { return model.localized(english); };
    ProductionDockModel dock;
    dock.stepTitle = text(QStringLiteral("Production"));
    // The title starts as "Production" and is replaced when a production stage has the active id,
    // so an unlisted stage still gets a readable title.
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
    // The stage's row description decides which of the two remembered choices is shown; picking an
    // image source therefore leaves the video choice as it was.
    dock.selection = rows->videoSelection ? m_state->sources().videoSourceID : m_state->sources().imageSourceID;
    dock.aspectRatio = text(m_project.aspectRatio);
    // A snapshot whose resolution is empty or made of spaces leaves dock.resolution at its default
    // instead of showing a blank value.
    if (inputs.snapshot) {
        const QString resolution = inputs.snapshot->resolution.trimmed();
        if (!resolution.isEmpty())
            dock.resolution = text(resolution);
    }
    dock.remaining = qsizetype(model.savedWork().storyboardBatchItems().size());
    // The pattern is translated first and the number filled in afterwards, so the lookup text
    // stays the same for any count. With 3 queued items the English text reads "3 remaining".
    dock.remainingText = mcp::fillFormat(text(QStringLiteral("%lld remaining")), {QString::number(dock.remaining)});
    const StoryboardRendering *rendering = StoryboardRendering::of(model);
    const bool loading = rendering && rendering->storyboardPricingLoading();
    // Read once and used for both the price on the button and the button's disabled state, so the
    // two cannot disagree within one sync.
    const std::optional<double> estimate = batchEstimate();
    dock.batchSymbol = rows->batchSymbol;
    // Queued work takes over the button: with 3 items left it says "Continue batch", with 0 it
    // carries the stage's own title. A priced row adds its price after either label.
    dock.batchLabel = dock.remaining > 0 ? text(QStringLiteral("Continue batch")) : text(rows->batchTitle);
    // The suffix depends on more than the number: loading, a present quote and a failed quote are
    // passed separately, so a missing estimate can be told apart from one still on its way.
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
    dock.cancelHint = text(QStringLiteral("Cancel remaining batch"));
    m_productionDock->setModel(dock);
}

// Does nothing while the panel is hidden, so a hidden panel keeps its old texts and has to be
// synced again once it is opened.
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
    // Falls back to the raw engine id when there is no StoryboardProduction. The pointer is
    // captured as it is, so this closure must not be kept beyond the call below.
    inputs.imageEngineLabel = [production](const QString &id) {
        return production ? production->imageEngineLabel(id) : id;
    };
    AppModel &model = *m_model;
    m_estimatePanel->setTexts(estimatePanelTexts(inputs,
        [&model](const QString &english) { return model.localized(english); }, interfaceLocale()));
}

// Gathers plain facts first, then the click handlers, and lets tessary::summaryBar decide from
// both whether this stage has a bar. The widget is created on first need and afterwards only
// hidden or refilled. A call with shown false still runs when the bar exists, because it has to
// hide the bar and take the banner down.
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
    facts.referenceBatchHeld = m_referenceBatch && !m_referenceBatch->heldDraws().empty();
    // The count after the held draw has a meaning only while a draw is held, so it is 0 otherwise,
    // including when no reference batch was ever created.
    facts.referenceBatchItemsAfterHeld = facts.referenceBatchHeld ? m_referenceBatch->itemsAfterHeld() : 0;
    if (const StoryboardRendering *rendering = StoryboardRendering::of(model)) {
        facts.pricing.pricing = rendering->storyboardPricing();
        facts.pricing.loading = rendering->storyboardPricingLoading();
        facts.pricing.error = rendering->storyboardPricingError();
        facts.pricing.generationBusy = rendering->isGenerationBusy();
    }
    facts.pricing.batchQueued = facts.queuedBatchItems > 0;
    // The queue must hold something before front() is read. Only the first item matters, being the
    // one a resumed batch meets next, and only scene images and scene videos are looked up; for
    // other targets nextItemKept keeps its default.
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
        // The shared quote may be for images or for video. An image quote is dropped here,
        // otherwise its engine and rate would appear as those of the video engine.
        const std::optional<StoryboardPricingSnapshot> pricing
            = facts.pricing.pricing && facts.pricing.pricing->kind == StoryboardMediaType::video
            ? facts.pricing.pricing
            : std::nullopt;
        facts.frameEngineID = production->projectImageProvider();
        // The project's own label wins; without one, the provider worked out from the snapshot is
        // turned into a label, and if that is missing too the field stays empty.
        if (production->projectImageProviderLabel())
            facts.frameEngine = *production->projectImageProviderLabel();
        else if (const std::optional<QString> provider = providerbar::currentImageProvider(std::nullopt, inputs.snapshot))
            facts.frameEngine = production->imageEngineLabel(*provider);
        facts.imageEngines = providerbar::availableImageEngines(production->projectImageEngines(), production->sceneImageEngines());
        facts.videoEngineID = providerbar::currentEngine(video, inputs.snapshot);
        // Falls back step by step: the settings' label, then the current engine's id, then the
        // engine named in a video quote, then an empty string. With no label and an id of "abc",
        // the bar shows "abc".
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
    // The handlers are stored outside this view and may be called after it is destroyed. The
    // QPointer turns null then, which is why the handlers below test it before use.
    const QPointer<StoryboardProductionView> self(this);
    SummaryBarIntents intents;
    intents.goToStage = [self](const QString &step) {
        if (self)
            self->goToStage(step);
    };
    // The bar passes a pointer to one of the bool members of Sheets, so a single handler can open
    // whichever sheet the button belongs to.
    intents.showSheet = [self](bool ProductionState::Sheets::*flag) {
        if (self)
            self->m_state->editSheets([flag](ProductionState::Sheets &sheets) { sheets.*flag = true; });
    };
    intents.drawPortraits = [self] {
        if (self)
            self->quotePortraits();
    };
    // Reads the slots from the board at the moment of the click, not from the facts gathered
    // above, which may be older by then.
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
    // The list of resolutions is copied now, so the request covers what the bar offered when it
    // was built. An empty list asks for nothing.
    intents.loadResolutionRates = [self, offered = facts.resolutions] {
        StoryboardRendering *rendering = self && self->m_model ? StoryboardRendering::of(*self->m_model) : nullptr;
        if (!rendering || offered.isEmpty())
            return;
        const QPointer<StoryboardRendering> held(rendering);
        // The key joins the film and its resolutions: film "f1" with 720p and 1080p gives
        // "f1/720p,1080p". Another film or another list therefore gives another key.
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
    // An empty result covers both a bar that should not be shown and a stage for which summaryBar
    // builds none; both end in the same hiding below.
    std::optional<StepSummaryBarModel> bar
        = shown ? tessary::summaryBar(stage, facts, intents, [&model](const QString &english) { return model.localized(english); })
                : std::nullopt;
    if (bar && !m_summaryBar) {
        m_summaryBar = new StepSummaryBar(m_stageScroll->widget());
        m_summaryBar->setObjectName(QStringLiteral("productionSummaryBar"));
        // Index 0 keeps the bar above the stage's content, and the banner's index 1 relies on
        // that.
        m_stageScroll->contentLayout()->insertWidget(0, m_summaryBar);
    }
    if (!m_summaryBar)
        return;
    // Moving the model out leaves the optional itself engaged, so the has_value() tests that
    // follow still answer whether there is a bar.
    if (bar)
        m_summaryBar->setModel(std::move(*bar));
    m_summaryBar->setVisible(bar.has_value());
    syncRussianBanner(bar.has_value() && stage == QLatin1String("videos"));
}

void StoryboardProductionView::syncRussianBanner(bool videoBarShown)
{
    // Under the Video bar while a Russian film is shot with an engine that handles Russian poorly and Grok is offered.
    const StoryboardProduction *production = m_model ? StoryboardProduction::of(*m_model) : nullptr;
    // Holds what the banner displays: the current engine's name, the suggested engine's name and
    // whether a switch or a settings write is under way. Empty means no banner.
    std::optional<std::tuple<QString, QString, bool>> shown;
    if (videoBarShown && production && m_filmSettings) {
        const ProjectVideoSettings &video = production->projectVideo();
        const std::optional<QString> current = providerbar::currentEngine(video, layoutInputs().snapshot);
        if (const std::optional<providerbar::RussianAdviceNames> names = providerbar::russianAdviceNames(video, current))
            shown = std::make_tuple(names->engine, names->grok,
                m_filmSettings->engineSwitcher().busy() || m_filmSettings->writing());
    }
    // Syncs come often, so the widget is rebuilt only when its contents differ. The same names
    // with the busy flag going from false to true count as a difference and give a new banner.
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
        // The film's settings are looked up again at the click, so the switch request carries the
        // present engine settings and not those from when the banner was built.
        const StoryboardProduction *film = self && self->m_model ? StoryboardProduction::of(*self->m_model) : nullptr;
        if (film && self->m_filmSettings)
            self->m_filmSettings->requestEngineSwitch(QStringLiteral("grok"), grok, false, film->projectVideo().engineSettings);
    }, m_stageScroll->widget());
    m_russianBanner->setObjectName(QStringLiteral("productionRussianBanner"));
    m_stageScroll->contentLayout()->insertWidget(1, m_russianBanner);
}

// Resolves the id picked in the bar to its full entry in the film's engine list and passes that on
// together with the engine in use and the present settings. Without production data or
// m_filmSettings the choice is ignored.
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

} // namespace tessary
