#include "Tessary/storychat/workspace/StoryChatSendRoad.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSendDecision.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

namespace tessary {

PaidSendQuestion PaidSendQuestion::forEstimate(std::optional<double> estimate, bool forFilmThread,
    const QString &language)
{
    PaidSendQuestion question;
    question.title = AppLanguage::localized(QStringLiteral("Send this request to the director?"));
    question.sendLabel = directorSendLabel(estimate, language);
    question.message = estimate
        ? mcp::fillFormat(AppLanguage::localized(QStringLiteral("Charged per reply, usually about %@ cr.")),
              {formatCredits(*estimate, language)})
        : AppLanguage::localized(QStringLiteral("Charged per reply; the cost depends on the work."));
    if (estimate && *estimate > 0 && forFilmThread) {
        question.rememberCeiling = SpendRules::suggestedCeiling(*estimate);
        question.rememberLabel = spendRuleConfirmTitle(SpendKind::directorMessage, *estimate, language);
    }
    return question;
}

StoryChatSendRoad *StoryChatSendRoad::install(StoryChatWorkspaceState &state)
{
    if (StoryChatSendRoad *existing = of(state))
        return existing;
    auto *road = new StoryChatSendRoad(state);
    QPointer<StoryChatSendRoad> guard(road);
    if (!state.steps().sendMessage) {
        state.steps().sendMessage = [guard](StoryChatConversation film, QString scope, QString text,
                                        std::optional<QStringList> imageIDs) -> QCoro::Task<> {
            if (guard)
                co_await guard->sendMessage(std::move(film), std::move(scope), std::move(text), std::move(imageIDs));
        };
    }
    if (!state.steps().resumePendingRequest) {
        state.steps().resumePendingRequest = [guard]() -> QCoro::Task<> {
            if (guard)
                co_await guard->resumePendingRequest();
        };
    }
    return road;
}

StoryChatSendRoad *StoryChatSendRoad::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatSendRoad *>(QString(), Qt::FindDirectChildrenOnly);
}

StoryChatSendRoad::StoryChatSendRoad(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
    // The held message answered with its turn elsewhere (Activity): followed here as after its own delivery.
    connect(state.session(), &StoryChatSession::deliveredElsewhere, this, [this] {
        QCoro::connect(resumePendingRequest(), this, [] {});
    });
    // The bubble of the last sent text goes once the thread's messages change after the request ended.
    connect(&state, &StoryChatWorkspaceState::messagesChanged, this, [this] {
        if (m_state && !m_state->session()->pending() && m_lastSent) {
            m_lastSent.reset();
            emit lastSentChanged();
        }
    });
    // The bubble is its film's and its account's: leaving either gives its text back and forgets its request.
    connect(&state, &StoryChatWorkspaceState::filmChanged, this, [this] {
        if (!m_state || (!m_state->quotingMessage() && !m_quotingIntent))
            return;
        const std::optional<QString> open =
            m_state->selected() ? std::optional<QString>(m_state->selected()->id) : std::nullopt;
        if (!open || m_state->quotingThreadID() != open)
            discardPending();
    });
    connect(&state, &StoryChatWorkspaceState::accountChanged, this, &StoryChatSendRoad::discardPending);
}

QCoro::Task<> StoryChatSendRoad::sendMessage(StoryChatConversation film, QString scope, QString text,
    std::optional<QStringList> imageIDs)
{
    QPointer<StoryChatSendRoad> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state)
        co_return;
    // The bubble send() made for this text: a send whose bubble went meanwhile prices nothing.
    const std::optional<QUuid> bubble =
        state->quotingMessage() ? std::optional<QUuid>(state->quotingMessage()->id) : std::nullopt;
    if (state->idea()->project().empty())
        co_await state->loadIdea(false);
    if (!self || !state)
        co_return;
    if (!state->selected() || state->selected()->id != film.id || !bubble || !state->quotingMessage()
        || state->quotingMessage()->id != *bubble || state->accountScope() != scope) {
        // Abandoned: as a Discard, when the bubble is still this send's.
        if (bubble && state->quotingMessage() && state->quotingMessage()->id == *bubble)
            discardPending();
        co_return;
    }
    StoryChatIntent intent;
    intent.scope = scope;
    intent.content = text;
    intent.threadID = film.id;
    intent.imageIDs = std::move(imageIDs);
    if (!state->idea()->project().empty()) {
        if (!state->idea()->settings().model.isEmpty())
            intent.model = state->idea()->settings().model;
        intent.creativity = state->idea()->creativity();
    }
    m_quotingIntent = intent;
    co_await quoteAndSubmit(std::move(intent));
}

QCoro::Task<> StoryChatSendRoad::quoteAndSubmit(StoryChatIntent intent, bool alwaysAsk)
{
    QPointer<StoryChatSendRoad> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    StoryChatLists *lists = state ? StoryChatLists::of(state->model()) : nullptr;
    if (!state || !lists)
        co_return;
    MessageEstimate estimate;
    std::exception_ptr failure;
    const QString opID = intent.id + QStringLiteral(".message");
    try {
        estimate = co_await lists->estimateMessageAdmission(intent.threadID.value_or(QString()), intent.content,
            intent.model, intent.creativity, intent.imageIDs.value_or(QStringList{}), opID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !state)
        co_return;
    // A price for a request discarded meanwhile (its film or account left) is nobody's: no question, no bubble.
    if (!isCurrent(intent))
        co_return;
    if (failure) {
        if (!isCancellation(failure))
            failQuoting(failure);
        co_return;
    }
    Credits *credits = Credits::of(state->model());
    const QString language = AppLanguage::current();
    // The price the person sees (or the rule allows) is the one the delivery names.
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(state->model());
    intent.messageCost = directorMessageExpectedCost(estimate.credits, hub ? hub->workspaceTools() : std::vector<MCPTool>{});
    // Only a known price the person's rule covers goes without a question; no price is never taken as free.
    const DirectorSendDecision decision = credits
        ? directorSendDecision(estimate.credits, credits->spendRules(), credits->storyChatBalance(), language)
        : DirectorSendDecision{};
    if (!decision.confirm && !alwaysAsk) {
        credits->postSpendNotice(SpendKind::directorMessage, *estimate.credits);
        co_await submit(std::move(intent));
        co_return;
    }
    const PaidSendQuestion question = PaidSendQuestion::forEstimate(estimate.credits, intent.threadID.has_value(), language);
    PaidSendChoice choice = PaidSendChoice::cancel;
    if (ask)
        choice = co_await ask(question);
    if (!self || !state)
        co_return;
    // The question was withdrawn (the request discarded, another account signed in): an answer changes nothing.
    if (!isCurrent(intent))
        co_return;
    if (choice == PaidSendChoice::cancel) {
        discardPending();
        co_return;
    }
    // The ceiling is stored only for a send that happens now.
    if (choice == PaidSendChoice::sendAndRemember && question.rememberCeiling && credits)
        credits->spendRules().setLimit(*question.rememberCeiling, SpendKind::directorMessage);
    co_await submit(std::move(intent));
}

QCoro::Task<> StoryChatSendRoad::submit(StoryChatIntent intent)
{
    QPointer<StoryChatSendRoad> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    try {
        state->session()->submit(intent);
    } catch (...) {
        failQuoting(std::current_exception());
        co_return;
    }
    if (!intent.parameters && intent.threadID && !intent.content.isEmpty()) {
        PendingChatMessage sent = PendingChatMessage::make(intent.content);
        sent.sent = true;
        m_lastSent = std::pair{*intent.threadID, sent};
        emit lastSentChanged();
    }
    if (m_quotingIntent && m_quotingIntent->id == intent.id) {
        const bool fromComposer = state->quotingSource() == StoryChatTextSource::composer;
        m_quotingIntent.reset();
        state->setQuotingMessage(std::nullopt);
        // A composer's text that came back to it (a Cancel, then Send again) has gone now; a button's text never
        // touches the composer.
        if (fromComposer && state->messageText().trimmed() == intent.content && !intent.content.isEmpty())
            state->setMessageText(QString());
    }
    co_await resumePendingRequest();
}

QCoro::Task<> StoryChatSendRoad::resumePendingRequest()
{
    QPointer<StoryChatSendRoad> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    const std::optional<QString> scope = state ? state->accountScope() : std::nullopt;
    if (!scope)
        co_return;
    StoryChatSession *session = state->session();
    const bool creating = session->pending() && (session->pending()->parameters || session->pending()->creationTurnID);
    // The general-chat message the request was handed over from, told which film it became once it is made.
    const std::optional<ChatHandoffLink> handoff = session->pending() ? session->pending()->chatHandoff : std::nullopt;
    co_await session->perform(state->workspaceToolCaller(*scope));
    if (!self || !state || state->accountScope() != scope || takeBackRefused()
        || !session->completedThreadID())
        co_return;
    const QString completed = *session->completedThreadID();
    // A new film opens on its Idea stage: put there now, before it is read again, so that a stage the person picks
    // while it is read is the one it keeps.
    if (creating)
        state->saveStage(completed, StoryChatStage::idea);
    std::optional<StoryChatConversation> film = co_await state->relistedFilm(completed);
    if (!self || !state)
        co_return;
    if (film && handoff) {
        // Its outcome is the chat's (a failed mark is kept there for its card); the request goes on either way.
        if (ChatServices *services = ChatServices::of(state->model()))
            (void)co_await services->linkChatFilm(handoff->chatID, handoff->messageID, film->project.id,
                QStringLiteral("agent"));
        if (!self || !state)
            co_return;
    }
    if (!film && state->selected() && state->selected()->id == completed)
        film = state->selected();
    if (film) {
        // The film it finished in, read again: the reply is among its messages now.
        if (StoryChatThreadOpening *opening = StoryChatThreadOpening::of(*state))
            co_await opening->openThread(*film, true);
    }
    if (!self || !state)
        co_return;
    if (creating && state->selected() && state->selected()->id == completed)
        state->setDockPanel(StoryChatDockPanel::history);
}

void StoryChatSendRoad::retryPending()
{
    if (!m_state)
        return;
    if (!m_quotingIntent) {
        QCoro::connect(resumePendingRequest(), this, [] {});
        return;
    }
    priceKeptAgain(false);
}

void StoryChatSendRoad::priceKeptAgain(bool alwaysAsk)
{
    if (!m_state || !m_quotingIntent)
        return;
    if (std::optional<PendingChatMessage> quoting = m_state->quotingMessage()) {
        quoting->clearFailure();
        m_state->setQuotingMessage(quoting);
    }
    QCoro::connect(quoteAndSubmit(*m_quotingIntent, alwaysAsk), this, [] {});
}

void StoryChatSendRoad::makeAnother()
{
    StoryChatSession *session = m_state ? m_state->session() : nullptr;
    std::optional<StoryChatIntent> another = session ? session->makeAnother() : std::nullopt;
    if (!another)
        return;
    const std::optional<QString> thread = another->threadID;
    m_quotingIntent = std::move(another);
    m_state->setQuotingMessage(PendingChatMessage::make(m_quotingIntent->content), thread, StoryChatTextSource::composer);
    if (m_lastSent) {
        m_lastSent.reset();
        emit lastSentChanged();
    }
    // A new message, charged again: always asked about.
    priceKeptAgain(true);
}

void StoryChatSendRoad::buyCreditsForPending(const PendingChatMessage &message)
{
    Credits *credits = m_state ? Credits::of(m_state->model()) : nullptr;
    if (!credits)
        return;
    std::optional<double> need;
    if (message.failureKind == GenerationFailure::Kind::credits && message.requiredCredits)
        need = message.requiredCredits;
    else
        need = credits->storyChatBalance().value_or(0) + 1;
    credits->setPurchaseNeed(need);
    QPointer<StoryChatSendRoad> self(this);
    // After the purchase the message is priced and asked about again: a follow-up never charges by itself, so it
    // neither goes under a rule nor carries on a request that was handed over meanwhile.
    credits->setAfterPurchase([self] {
        if (self)
            self->priceKeptAgain(true);
    });
    credits->showBuyCredits();
}

bool StoryChatSendRoad::takeBackRefused()
{
    StoryChatSession *session = m_state ? m_state->session() : nullptr;
    std::optional<StoryChatSession::Refused> refused = session ? session->withdrawRefused() : std::nullopt;
    if (!refused)
        return false;
    PendingChatMessage message = PendingChatMessage::make(refused->intent.content);
    message.markFailed(refused->failure);
    const std::optional<QString> thread = refused->intent.threadID;
    m_quotingIntent = std::move(refused->intent);
    m_state->setQuotingMessage(message, thread, StoryChatTextSource::composer);
    // Not the open film's: its bubble could not be seen, so its text goes back to the composer instead.
    if (!m_state->selected() || m_state->selected()->id != thread)
        discardPending();
    if (m_lastSent) {
        m_lastSent.reset();
        emit lastSentChanged();
    }
    return true;
}

void StoryChatSendRoad::failQuoting(const std::exception_ptr &failure)
{
    if (!m_state)
        return;
    std::optional<PendingChatMessage> quoting = m_state->quotingMessage();
    if (!quoting) {
        m_state->setError(classifyFailure(failure).message);
        return;
    }
    quoting->markFailed(classifyFailure(failure));
    m_state->setQuotingMessage(quoting);
}

bool StoryChatSendRoad::isCurrent(const StoryChatIntent &intent) const
{
    return m_state && m_quotingIntent && m_quotingIntent->id == intent.id && m_state->accountScope() == intent.scope;
}

void StoryChatSendRoad::discardPending()
{
    if (!m_state)
        return;
    const bool kept = m_quotingIntent.has_value();
    m_quotingIntent.reset();
    m_state->dropQuotingMessage();
    if (kept)
        emit pendingDiscarded();
}

} // namespace tessary
