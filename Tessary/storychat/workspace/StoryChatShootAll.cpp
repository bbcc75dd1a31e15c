/*
 * Turns the state of the open film and its agent run into the status line, next step, button texts
 * and prices, and carries a press of Shoot all from the price to a started run.
 * FilmStatusFacts::of reads the live objects into one plain value, from which filmStatusText and
 * filmNextStep decide without touching those objects. requestShootAllQuote fetches the price, lets
 * a spend rule or the person's answer decide, and hands that quote to startShootAll; a purchase
 * leads back to it with the question forced. Both are coroutines, so the film may be left and
 * objects may be destroyed during a wait, and the code checks again before it goes on.
 */
#include "Tessary/storychat/workspace/StoryChatShootAll.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"
#include "Tessary/storychat/workspace/StoryChatStageProgress.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

using PhaseKind = AgentRunState::Phase::Kind;

// The open storyboard is the open film's.
bool storyboardIsTheFilms(const StoryChatWorkspaceState &state)
{
    // The model has one selected storyboard, which need not be the selected film's, so the ids are
    // compared before its scenes are counted. True also proves that StoryboardProjects::of gave a
    // pointer, which callers here then use without a test of their own.
    const StoryboardProjects *projects = StoryboardProjects::of(state.model());
    return state.selected() && projects && projects->selectedStoryboardID() == state.selected()->project.id;
}

// The share of the balance with at most one fraction digit, in the person's locale.
QString shareText(double share)
{
    // Rounded to a tenth first, so the digit count is chosen from what will be printed: 12.04
    // becomes 12 and prints without a fraction, 12.36 becomes 12.4 and keeps one digit.
    const double rounded = std::round(share * 10) / 10;
    return QLocale().toString(rounded, 'f', rounded == std::trunc(rounded) ? 0 : 1);
}

} // namespace

FilmStatusFacts FilmStatusFacts::of(const StoryChatWorkspaceState &state)
{
    FilmStatusFacts facts;
    const AgentRunState &run = *state.agentRun();
    facts.phase = run.phase().kind;
    facts.pendingScenes = run.pendingScenes();
    facts.loading = run.loading();
    facts.agentAssigned = run.agentAssigned();
    facts.hasRunError = run.error().has_value();
    facts.directorReady = state.agent().has_value() && !state.agentLoading();
    if (state.agent()) {
        facts.agentName = state.agent()->name;
        facts.agentIsAvailable = state.agent()->isAvailable;
    }
    facts.stage = state.navigationState()->stage();
    // Without a film the rest keeps its defaults, so scriptMissing and everythingShot are false;
    // filmNextStep tests filmSelected first and never reads them as facts about a film.
    if (!state.selected())
        return facts;
    facts.filmSelected = true;
    const StoryboardProject &project = state.selected()->project;
    if (storyboardIsTheFilms(state)) {
        // Assumed missing until one scene proves otherwise, so a storyboard with no scenes, or
        // with blank prompts and no media, counts as having no script.
        facts.scriptMissing = true;
        for (const StoryboardScene &scene : StoryboardProjects::of(state.model())->storyboardScenes()) {
            if (!scene.promptPreview.trimmed().isEmpty() || scene.hasImage || scene.hasVideo)
                facts.scriptMissing = false;
        }
    } else {
        facts.scriptMissing = project.sceneCount == 0;
    }
    // A film without scenes is never everythingShot, even when the run reports 0 pending. When the
    // run's count is known it outranks the videos: 5 scenes with 5 videos and 1 pending is not
    // finished.
    if (project.sceneCount >= 1)
        facts.everythingShot = facts.pendingScenes ? *facts.pendingScenes == 0 : project.videoCount >= project.sceneCount;
    return facts;
}

QString filmStatusText(const FilmStatusFacts &facts)
{
    // A running run outranks the missing script and reads as shooting, but a waiting one does not:
    // with no script it still says the script is not written.
    if (facts.scriptMissing && facts.phase != PhaseKind::running)
        return storyChatText("script not written yet");
    if (facts.phase == PhaseKind::waiting)
        return storyChatText("waiting for your decision");
    if (facts.phase == PhaseKind::running)
        return storyChatText("shooting");
    // From here the run is neither waiting nor running, so the pending count decides. An unknown
    // count must be handled first, because the next test dereferences it.
    if (!facts.pendingScenes)
        return facts.loading ? storyChatText("checking…") : storyChatText("status unavailable");
    if (*facts.pendingScenes == 0)
        return storyChatText("everything is shot");
    // Assignment not known yet: "checking…" is left for the one case where the run is loading, has
    // no error and the director is not ready. An error ends the checking text instead of leaving
    // it up.
    if (!facts.agentAssigned) {
        return facts.directorReady || facts.hasRunError || !facts.loading ? storyChatText("ready to shoot")
                                                                          : storyChatText("checking…");
    }
    if (!*facts.agentAssigned) {
        return facts.agentName ? mcp::fillFormat(storyChatText("%@ will direct this film"), {*facts.agentName})
                               : storyChatText("director not assigned");
    }
    return storyChatText("ready to shoot");
}

std::optional<FilmNextStep> filmNextStep(const FilmStatusFacts &facts)
{
    if (!facts.filmSelected)
        return std::nullopt;
    // Comparing the optional with false matches only a known "not assigned"; an unknown assignment
    // falls through, so this step does not flash up while the run is still being read.
    if (facts.agentAssigned == false && facts.agentName && !facts.agentIsAvailable && !facts.everythingShot
        && facts.stage != StoryChatStage::idea)
        return FilmNextStep::assign;
    // Tested before everythingShot because both can hold: a storyboard whose scenes are all blank,
    // with 0 pending, still needs its script and not an assembly.
    if (facts.scriptMissing)
        return FilmNextStep::writeScript;
    if (facts.everythingShot)
        return FilmNextStep::assemble;
    return FilmNextStep::shootAll;
}

std::optional<ShotProgress> filmProgress(const StoryChatWorkspaceState &state)
{
    if (!storyboardIsTheFilms(state))
        return std::nullopt;
    const std::vector<const StoryboardScene *> scenes = filmScenes(StoryboardProjects::of(state.model())->storyboardScenes());
    // No scenes gives no progress at all, so the caller never gets a total of 0. With 5 film
    // scenes of which 3 have a video the result is 3 of 5.
    if (scenes.empty())
        return std::nullopt;
    ShotProgress progress;
    progress.total = qint64(scenes.size());
    for (const StoryboardScene *scene : scenes)
        progress.shot += scene->hasVideo ? 1 : 0;
    return progress;
}

bool shootAllStartsWithoutAsking(const AgentRunState::Quote &quote, const SpendRules &rules,
    std::optional<double> balance)
{
    // The rule is tested against the expected total, not the run's ceiling: a quote of 80 with a
    // ceiling of 100 is judged as 80.
    return rules.allowsWithoutAsking(SpendKind::agentRun, quote.total, balance);
}

// A run's price as the start sends it (its expected cost), written as every paid button and question writes one.
static QString shootAllPrice(double credits, const QString &language)
{
    return paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language);
}

QString shootAllHint(const AgentRunState &run)
{
    // A block is reported ahead of a lost start, so the hint names what stops the button even when
    // the title reads Check again.
    if (const std::optional<QString> block = run.blockReason())
        return *block;
    if (run.hasLostStart())
        return storyChatText("Asks Vemaris about the run that was started before, as it was sent: nothing new is shot "
                             "or charged.");
    return storyChatText("The agent shoots every scripted scene. You will see the server price first.");
}

QString shootAllTitle(const AgentRunState &run)
{
    return run.hasLostStart() ? storyChatText("Check again") : storyChatText("Shoot all");
}

std::optional<QString> shootAllEstimate(const AgentRunState &run, const QString &language)
{
    if (!run.remainingCredits() || !run.pendingScenes() || *run.pendingScenes() <= 0)
        return std::nullopt;
    return mcp::fillFormat(storyChatText("%@ cr"), {shootAllPrice(*run.remainingCredits(), language)});
}

QString shootAllSummary(const AgentRunState::Quote &quote, std::optional<double> balance,
    std::optional<double> creditsPerSecond, const QString &language)
{
    QStringList lines;
    lines << mcp::fillFormat(storyChatText("%@ scenes · %@ cr. — price from the server."),
        {QLocale(language).toString(quote.scenes), shootAllPrice(quote.total, language)});
    if (const std::optional<qint64> seconds = videoSecondsForCredits(creditsPerSecond, quote.total))
        lines << videoLengthText(*seconds, language);
    // The shortfall and the share exclude each other. A total of 120 against a balance of 100
    // reports 20 short; against 480 the share is asked for instead. An unknown balance takes the
    // second branch and adds a line only if a share comes back.
    if (balance && quote.total > *balance) {
        lines << mcp::fillFormat(
            storyChatText("Your balance is %@ cr short."), {formatCredits(quote.total - *balance, language)});
    } else if (const std::optional<double> share = shareOfBalance(quote.total, balance)) {
        lines << mcp::fillFormat(storyChatText("That is %@% of your balance."), {shareText(*share)});
    }
    // An infinite or NaN ceiling has no number to print, so the line is left out.
    if (quote.ceiling && std::isfinite(*quote.ceiling))
        lines << mcp::fillFormat(
            storyChatText("The run stops at a ceiling of %@ cr."), {formatCredits(*quote.ceiling, language)});
    lines << storyChatText("Nothing is charged until you confirm.");
    return lines.join(u'\n');
}

ShootAllQuestion ShootAllQuestion::of(const AgentRunState::Quote &quote, std::optional<double> balance,
    std::optional<double> creditsPerSecond, const SpendRules &rules, const QString &language)
{
    ShootAllQuestion question;
    question.title = storyChatText("Shoot all scenes with the agent?");
    question.message = shootAllSummary(quote, balance, creditsPerSecond, language);
    if (const std::optional<QString> above = rules.aboveUsualText(SpendKind::agentRun, quote.total, language))
        question.message += u'\n' + *above;
    // Strictly greater, so a balance of exactly 120 can still pay for a run of 120. An unknown
    // balance counts as not short, and the question then offers to shoot.
    question.buyOnly = balance && quote.total > *balance;
    if (question.buyOnly) {
        question.confirmLabel = storyChatText("Not enough credits · Buy and shoot");
        // Returns before the remember fields are filled, so a question that can only lead to a
        // purchase offers no ceiling to store.
        return question;
    }
    question.confirmLabel = mcp::fillFormat(storyChatText("Shoot for %@ cr"), {shootAllPrice(quote.total, language)});
    if (quote.total > 0) {
        question.rememberCeiling = SpendRules::suggestedCeiling(quote.total);
        question.rememberLabel = spendRuleConfirmTitle(SpendKind::agentRun, quote.total, language);
    }
    return question;
}

StoryChatShootAll *StoryChatShootAll::install(StoryChatWorkspaceState &state)
{
    // Installing twice gives back the same object, so a dialog already set in `ask` and an open
    // question are kept.
    if (StoryChatShootAll *existing = of(state))
        return existing;
    return new StoryChatShootAll(state);
}

StoryChatShootAll *StoryChatShootAll::of(const StoryChatWorkspaceState &state)
{
    // Relies on the constructor passing the state as QObject parent, which also makes the state
    // the owner. Null until install has run.
    return state.findChild<StoryChatShootAll *>(QString(), Qt::FindDirectChildrenOnly);
}

StoryChatShootAll::StoryChatShootAll(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
}

QCoro::Task<> StoryChatShootAll::requestShootAllQuote(bool afterPurchase)
{
    QPointer<StoryChatShootAll> self(this);
    QPointer<StoryChatWorkspaceState> state = m_state;
    // While a question is open a further request ends here, so a second dialog is not stacked on
    // the first.
    if (!state || !state->selected() || m_asking)
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return;
    // The film and the scope are copied before the wait and compared after it: a price asked for
    // one film and account must not start a run for another.
    const QString film = state->selected()->project.id;
    QPointer<AgentRunState> run(state->agentRun());
    // Comes before any pricing and also applies after a purchase. The empty quote stands for "no
    // price was asked".
    if (run->hasLostStart()) {
        // Check again: the start that was sent, as it was; nothing new is priced or charged.
        co_await startShootAll(AgentRunState::Quote{});
        co_return;
    }
    co_await run->requestQuote(film, hubToolCaller(WorkspaceToolHub::of(state->model()), *scope));
    // A failure is the run's error, which the panel shows; a film opened meanwhile drops the price.
    if (!self || !state || !run || run->error() || !run->quote() || !state->selected()
        || state->selected()->project.id != film || state->accountScope() != scope)
        co_return;
    // A copy, so the amount shown in the question is the amount passed to startShootAll even if
    // the run's own quote changes while the dialog is open.
    const AgentRunState::Quote quote = *run->quote();
    Credits *credits = Credits::of(state->model());
    if (!credits)
        co_return;
    const std::optional<double> balance = credits->storyChatBalance();
    // After a purchase the person is always asked: a follow-up never starts a charge by itself.
    if (!afterPurchase && shootAllStartsWithoutAsking(quote, credits->spendRules(), balance)) {
        credits->postSpendNotice(SpendKind::agentRun, quote.total);
        co_await startShootAll(quote);
        co_return;
    }
    const ShootAllQuestion question = ShootAllQuestion::of(quote, balance, credits->filmCreditsPerSecond(),
        credits->spendRules(), AppLanguage::current());
    ShootAllChoice choice = ShootAllChoice::cancel;
    if (ask) {
        // Views learn of the open question through asking() and changed(). After the wait the flag
        // may only be cleared if this object still exists, hence the test of `self` in between.
        m_asking = true;
        emit changed();
        choice = co_await ask(question);
        if (!self)
            co_return;
        m_asking = false;
        emit changed();
    }
    // An answer given after the film was left is dropped whatever it was, so it neither buys nor
    // stores a rule nor starts.
    if (!state || !state->selected() || state->selected()->project.id != film)
        co_return;
    switch (choice) {
    case ShootAllChoice::cancel:
        co_return;
    case ShootAllChoice::buy:
        // The need is the whole price, not the gap: 120 credits with a balance of 100 passes on
        // 120.
        buyFor(quote.total);
        co_return;
    case ShootAllChoice::shootAndRemember:
        if (question.rememberCeiling)
            credits->spendRules().setLimit(*question.rememberCeiling, SpendKind::agentRun);
        [[fallthrough]];
    case ShootAllChoice::shoot:
        // A guard against a dialog that answers shoot to a buy-only question: the known balance
        // cannot cover the price, so nothing starts.
        if (question.buyOnly)
            co_return;
        co_await startShootAll(quote);
        co_return;
    }
}

QCoro::Task<> StoryChatShootAll::startShootAll(AgentRunState::Quote quote)
{
    QPointer<StoryChatWorkspaceState> state = m_state;
    if (!state || !state->selected())
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return;
    WorkspaceToolHub *hub = WorkspaceToolHub::of(state->model());
    const std::optional<AgentRunState::StartRepeat> repeat = startRepeat();
    QPointer<AgentRunState> run(state->agentRun());
    // Copied so that the checks after the start concern the film that was started, even if another
    // one has been selected since.
    const QString film = state->selected()->project.id;
    co_await run->start(film, quote, hubToolCaller(hub, *scope), repeat);
    if (!state)
        co_return;
    // The director shoots from now on: the open film is read again, so that its scenes show as queued and the
    // generation polling follows them until their clips are in.
    QPointer<StoryboardProjects> projects(StoryboardProjects::of(state->model()));
    // Reloads only after a start that really left the run running, and only while this storyboard
    // is still open; otherwise the load would pull the person back to a film they have left.
    if (run && run->phase().kind == PhaseKind::running && projects && projects->selectedStoryboardID() == film) {
        const std::optional<QString> scene = projects->selectedStoryboardSceneID();
        co_await projects->loadStoryboard(film, scene, true);
        if (!state)
            co_return;
    }
    // Reached after failed starts too, so the run is read again either way. A state without this
    // child simply skips it.
    if (auto *check = state->findChild<StoryChatDirectorCheck *>(QString(), Qt::FindDirectChildrenOnly))
        co_await check->refreshAgentRun();
}

std::optional<AgentRunState::StartRepeat> StoryChatShootAll::startRepeat() const
{
    if (!m_state)
        return std::nullopt;
    const std::optional<QString> scope = m_state->accountScope();
    if (!scope)
        return std::nullopt;
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(m_state->model());
    AgentRunState::StartRepeat repeat;
    // A pointer into the model, not a copy, so the result must not be kept longer than the model
    // lives.
    repeat.savedWork = &m_state->model().savedWork();
    repeat.scope = *scope;
    // Without a hub there is no tool list to look in, and this stays false.
    repeat.declaresOpID = hub && AgentRunState::agentRunDeclaresOpID(hub->workspaceTools());
    return repeat;
}

void StoryChatShootAll::buyCreditsForRun(const QString &error)
{
    if (!m_state)
        return;
    const Credits *credits = Credits::of(m_state->model());
    if (!credits)
        return;
    const GenerationFailure failure = classifyFailureMessage(error);
    // The fallback, replaced below when something better is known. With a balance of 30, a failure
    // naming 75 gives 75; without an amount a remaining price of 60 gives 60; with neither it is
    // 31.
    double need = credits->storyChatBalance().value_or(0) + 1;
    if (failure.kind == GenerationFailure::Kind::credits && failure.required)
        need = *failure.required;
    else if (m_state->agentRun()->remainingCredits())
        need = *m_state->agentRun()->remainingCredits();
    buyFor(need);
}

void StoryChatShootAll::buyFor(double need)
{
    Credits *credits = m_state ? Credits::of(m_state->model()) : nullptr;
    if (!credits)
        return;
    // The need and the follow-up are set before the purchase is shown, so both are in place by the
    // time the person can buy.
    credits->setPurchaseNeed(need);
    QPointer<StoryChatShootAll> self(this);
    // The callback is held by Credits and may outlive this object, so it captures a weak pointer
    // and does nothing once the object is gone.
    credits->setAfterPurchase([self] {
        if (self)
            QCoro::connect(self->requestShootAllQuote(true), self.data(), [] {});
    });
    credits->showBuyCredits();
}

} // namespace tessary
