// The production view's batches and their questions: the estimate, the confirmations' actions, the portraits' and
// the references' batches, the shooting time.

#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardBatches.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/EstimatePanelRules.h"
#include "Tessary/storyboard/ui/production/ProductionBatches.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"

#include <limits>

namespace tessary {

// Takes a batch from a button press through its price and its question to its start. Questions are
// flags and totals in m_state's batches: runStageBatch raises one for the stage, quotePortraits
// stores a portrait total, and startReferenceBatch raises one for references once they are priced.
// The answers return through the closures built here or through runReferenceBatch, and only then
// does new paid work from those questions begin. Work already queued or held skips the question
// and is picked up again. The coroutines keep QPointers, because the view can be destroyed while
// they wait.
ProductionConfirmationActions StoryboardProductionView::confirmationActions()
{
    ProductionConfirmationActions actions;
    const QPointer<StoryboardProductionView> self(this);
    // Works out the message anew on every call, so a question left open follows the current quote,
    // estimate and language. It is empty once the view is gone.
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
        // The engine is named only when the quote itself names one; without StoryboardProduction
        // its id stands in for the label.
        if (inputs.pricing && inputs.pricing->engine) {
            const StoryboardProduction *production = StoryboardProduction::of(model);
            inputs.engineLabel = estimateEngineLabel(stage, *inputs.pricing->engine,
                [production](const QString &id) { return production ? production->imageEngineLabel(id) : id; });
        }
        inputs.filmCreditsPerSecond = credits ? credits->filmCreditsPerSecond() : std::nullopt;
        inputs.language = AppLanguage::current();
        return estimateMessage(inputs, [&model](const QString &english) { return model.localized(english); });
    };
    // Shared by the balance test and the purchase below, so the question and the amount to buy
    // rest on the same calculation. No value means there is nothing to buy or nothing to calculate
    // with.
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
        // Compares the estimate as it was shown with one taken now, and also considers the film
        // currently selected and whether queued work exists, since either may have changed while
        // the question was open.
        switch (estimateContinuation(shown, self->shownEstimate(),
            projects ? projects->selectedStoryboardID() : std::nullopt,
            !self->m_model->savedWork().storyboardBatchItems().empty())) {
        case EstimateContinuation::nothing:
            return true;
        case EstimateContinuation::askAgain:
            return false;
        case EstimateContinuation::resume:
        case EstimateContinuation::start:
            // Passes the total that was shown, not the new one. startBatch then decides for itself
            // between resuming and starting.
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
        // The inner closure tests self again because it runs after the purchase, possibly long
        // after this click, when the view may no longer exist.
        self->buyCredits(*need, [self] {
            if (self)
                self->m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingBatch = true; });
        });
    };
    actions.storyChatBalance = [self]() -> std::optional<double> {
        const Credits *credits = self && self->m_model ? Credits::of(*self->m_model) : nullptr;
        return credits ? credits->storyChatBalance() : std::nullopt;
    };
    // Copies the storyChatBalance closure into itself, so that member has to be assigned before
    // this line; copied earlier, it would be an empty function that throws when called.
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

// Stores the amount and the follow-up before the purchase screen is shown, so both are in place
// when it appears. Without Credits nothing is shown and afterPurchase is dropped uncalled.
void StoryboardProductionView::buyCredits(double need, std::function<void()> afterPurchase)
{
    Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    if (!credits)
        return;
    credits->setPurchaseNeed(need);
    credits->setAfterPurchase(std::move(afterPurchase));
    credits->showBuyCredits();
}

// Nothing is cached: the value is worked out from the current quote, inputs, stage and source on
// each call. Two calls can therefore differ when a new quote arrives in between, which is why a
// question carries a ShownEstimate. No value means the price is not known, which is different from
// 0.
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

// Records what a price belongs to: the film, the stage, the total and the scenes it covers. It is
// taken once for display and again on Continue, so the two can be compared. Scene ids are filled
// in only together with a known total.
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

// With 3 items still queued the batch resumes at once and without an approval; with none queued
// the press only opens the question.
void StoryboardProductionView::runStageBatch()
{
    if (m_model && !m_model->savedWork().storyboardBatchItems().empty()) {
        startBatch();
        return;
    }
    m_state->editBatches([](ProductionState::Batches &batches) { batches.confirmingBatch = true; });
}

// Leaves the choice to batchStart and carries it out. The approval is the total the person agreed
// to and reaches only the scenes case; resuming and portraits do not use it.
void StoryboardProductionView::startBatch(std::optional<double> approval)
{
    if (!m_model)
        return;
    AppModel &model = *m_model;
    const ProductionInputs inputs = m_controller->currentInputs();
    const QString stage = m_state->stage().activeStage;
    // The portraits and scenes cases below dereference start.source, so batchStart must provide a
    // source whenever it returns one of those two kinds.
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

// Prices the portraits that are still missing and leaves either a total, which opens the question,
// or a failure text. No picture is requested from here unless the remaining characters are all
// held.
QCoro::Task<> StoryboardProductionView::quotePortraits()
{
    if (!m_model)
        co_return;
    const QPointer<StoryboardProductionView> self(this);
    const ProductionInputs inputs = m_controller->currentInputs();
    const std::optional<GenerationSourceOption> source = selectedImageSource(m_state->sources(), inputs);
    GenerationRuns *runs = GenerationRuns::of(*m_model);
    // portraitsQuoting is tested here and set before the first co_await, so a second press cannot
    // slip in between and begin another round of pricing.
    if (!source || !runs || m_state->batches().portraitsQuoting)
        co_return;
    const std::vector<StoryboardCharacter> candidates = portraitCandidates(inputs.characters);
    if (candidates.empty()) {
        m_model->setActivityText(text("Every character already has a picture."));
        co_return;
    }
    // A character whose portrait request is held is asked for again as it was sent, never priced anew: only the
    // others are priced and asked about, and with none of them nothing is asked at all.
    std::vector<StoryboardCharacter> missing;
    for (const StoryboardCharacter &character : candidates) {
        // Both variants of the lookup are tried, and a hit in either leaves the character out. Of
        // 5 candidates with 2 held, 3 are priced; with all 5 held, missing is empty.
        if (!runs->heldCharacterPicture(character.id, true) && !runs->heldCharacterPicture(character.id, false))
            missing.push_back(character);
    }
    if (missing.empty()) {
        // Zero credits are approved because nothing new has been priced.
        startConfirmedPortraits(0);
        co_return;
    }
    m_state->editBatches([](ProductionState::Batches &batches) { batches.portraitsQuoting = true; });
    const QPointer<GenerationRuns> held(runs);
    std::optional<PortraitsTotal> total = co_await pricePortraits(missing, *source,
        [held](GenerationSourceOption option, QString prompt, QString ratio) -> QCoro::Task<double> {
            // Throws instead of returning a number, since any number returned here would be
            // counted as the price of a portrait.
            if (!held)
                throw CancellationError();
            co_return co_await held->quotePortrait(std::move(option), std::move(prompt), std::move(ratio));
        });
    // This test has to come before the edit below, which uses this and m_state.
    if (!self)
        co_return;
    // The quoting flag is cleared in the same edit that stores the outcome, so an observer does
    // not see pricing finished without a total or a failure.
    m_state->editBatches([&total, this](ProductionState::Batches &batches) {
        batches.portraitsQuoting = false;
        if (total)
            batches.portraitsTotal = total;
        else
            batches.portraitsFailure = text("The price of a portrait could not be checked. Nothing was started.");
    });
}

// Starts portraits with the confirmed flag set and the agreed credits as the limit passed along,
// unlike startBatch, which sends them unconfirmed. It is also the way in for held portraits, with
// 0 credits.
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

// Clears the old time first, so shootETALoaded false means an answer is pending, while true with
// no shootETA means no time is known. Outside the video step, or without an account scope, nothing
// is asked and it goes straight to the second state.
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
        // Copied before the wait, because the answer must be matched against the film it was
        // requested for, whichever film is selected by then.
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
        // Leaving here keeps shootETALoaded untouched, so an outdated request cannot mark the time
        // of a newer one as loaded.
        if (token.isCancelled() || !projects || projects->selectedStoryboardID() != film)
            co_return;
    }
    if (!self)
        co_return;
    m_state->editBatches([eta](ProductionState::Batches &batches) {
        // The reply is 64 bits wide and the field is an int, so large values are capped before the
        // cast: 3000000000 becomes 2147483647 where int has 32 bits.
        batches.shootETA = eta ? std::optional<int>(int(std::min<qint64>(*eta, std::numeric_limits<int>::max())))
                               : std::nullopt;
        batches.shootETALoaded = true;
    });
}

// The video step refreshes the video quote and any other step the image quote. The request runs on
// by itself; the method returns without waiting for it.
void StoryboardProductionView::refreshPrices()
{
    StoryboardRendering *rendering = m_model ? StoryboardRendering::of(*m_model) : nullptr;
    if (!rendering)
        return;
    const StoryboardMediaType kind = m_state->stage().activeStage == QLatin1String("videos")
        ? StoryboardMediaType::video
        : StoryboardMediaType::image;
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame. Captures would vanish with the temporary lambda at the
    // end of this statement, while the coroutine may still be waiting.
    [](QPointer<StoryboardRendering> held, StoryboardMediaType media) -> QCoro::Task<> {
        if (held)
            co_await held->refreshStoryboardPricing(media);
    }(QPointer<StoryboardRendering>(rendering), kind);
}

// Creates the batch on first use and returns the same one afterwards. It is a child of the view
// and so is deleted with it. The toolbar and the signal are hooked up inside the creating branch,
// so repeated calls do not connect them twice.
ReferenceSlotsBatch *StoryboardProductionView::ensureReferenceBatch()
{
    if (!m_model)
        return nullptr;
    if (!m_referenceBatch) {
        m_referenceBatch = new ReferenceSlotsBatch(*m_model, this);
        if (m_web)
            m_web->toolbar()->followReferenceBatch(m_referenceBatch);
        // The reference step's row and the summary bar follow the batch's pricing and drawing.
        connect(m_referenceBatch, &ReferenceSlotsBatch::changed, this, [this] {
            // Without an embedded stage a change in the batch triggers no refresh of the content
            // from here.
            if (m_options.embeddedStage)
                refreshContent();
        });
    }
    return m_referenceBatch;
}

// Has two outcomes: a held draw is checked again and the proposals passed in are set aside, or the
// proposals are priced and the confirmation is raised. Drawing itself waits for runReferenceBatch.
void StoryboardProductionView::startReferenceBatch(std::vector<StoryboardReferenceSlot> proposals)
{
    if (!ensureReferenceBatch())
        return;
    const QPointer<ReferenceSlotsBatch> batch(m_referenceBatch);
    if (!batch->heldDraws().empty()) {
        // A draw already sent whose answer was lost: checked again as it was, nothing priced or asked.
        [](QPointer<ReferenceSlotsBatch> held) -> QCoro::Task<> {
            if (held)
                co_await held->checkAgain();
        }(batch);
        return;
    }
    // Drawn with the film's image model, as the board's own draws are.
    const StoryboardProduction *production = StoryboardProduction::of(*m_model);
    // Without production data no image provider is passed, and quote receives an empty choice.
    const std::optional<QString> imageProvider = production
        ? chosenImageProvider(std::nullopt, production->projectImageProvider(), production->projectImageEngines())
        : std::nullopt;
    const QPointer<StoryboardProductionView> self(this);
    [](QPointer<StoryboardProductionView> view, QPointer<ReferenceSlotsBatch> batch,
        std::vector<StoryboardReferenceSlot> proposals, std::optional<QString> imageProvider,
        QString storyboardID) -> QCoro::Task<> {
        const bool priced = co_await batch->quote(std::move(proposals), std::move(imageProvider), std::move(storyboardID));
        // The view is tested after the wait because it may have been closed during pricing. An
        // unsuccessful quote raises no question.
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

// Starts or stops the request for the shooting time to match what is on screen. isVisible() is
// also false when a parent widget is hidden, so covering the whole page stops the request too.
void StoryboardProductionView::followShootETA()
{
    if (!m_model || !isVisible() || m_state->stage().activeStage != QLatin1String("videos")) {
        m_etaTask.cancel();
        return;
    }
    const ProductionInputs inputs = m_controller->currentInputs();
    // Built on the key of the price request, so whatever changes that request, such as the stage
    // or the chosen source, changes this key as well; the suffix keeps the two apart.
    const QString key = pricingRequestKey(inputs, m_state->stage().activeStage, m_state->sources()) + u"/eta";
    m_etaTask.start(key, [self = QPointer<StoryboardProductionView>(this)](CancellationToken token) {
        // The outer lambda only passes its values on as parameters of an inner one without
        // captures, so the running coroutine owns its view pointer and token and does not depend
        // on the stored closure.
        return [](QPointer<StoryboardProductionView> view, CancellationToken held) -> QCoro::Task<> {
            if (view)
                co_await view->loadShootETA(std::move(held));
        }(self, std::move(token));
    });
}

} // namespace tessary
