#include "Tessary/storychat/workspace/StoryChatDecisionAnswers.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatDecisionRequest.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

namespace tessary {

DecisionQuestion DecisionQuestion::forOption(const DirectorDecisions::Option &option, const QString &language,
    const std::optional<DirectorDecisions::Option> &heldElsewhere)
{
    DecisionQuestion question;
    question.title = AppLanguage::localized(QStringLiteral("Choose this option?"));
    question.confirmLabel = decisionConfirmationLabel(option, language);
    // A price that cannot be read is not free: the message says what a priced option says.
    question.message = option.needsConfirmation()
        ? AppLanguage::localized(QStringLiteral(
              "The director carries this out next. The price on the option is the director's estimate; its reply also uses credits."))
        : AppLanguage::localized(QStringLiteral("The director carries this out next. Its reply uses credits."));
    if (heldElsewhere)
        question.message = decisionHeldElsewhereText(*heldElsewhere) + u'\n' + question.message;
    return question;
}

StoryChatDecisionAnswers *StoryChatDecisionAnswers::install(StoryChatWorkspaceState &state)
{
    if (StoryChatDecisionAnswers *existing = of(state))
        return existing;
    auto *answers = new StoryChatDecisionAnswers(state);
    // A priced choice names its price to a service that takes it, so that a changed price is refused, not charged.
    state.decisions()->acceptsExpectedCost = [model = QPointer<AppModel>(&state.model())] {
        const WorkspaceToolHub *hub = model ? WorkspaceToolHub::of(*model) : nullptr;
        return hub && productionActionAcceptsExpectedCost(hub->workspaceTools());
    };
    return answers;
}

StoryChatDecisionAnswers *StoryChatDecisionAnswers::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatDecisionAnswers *>(QString(), Qt::FindDirectChildrenOnly);
}

StoryChatDecisionAnswers::StoryChatDecisionAnswers(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatDecisionAnswers"));
    // A command resolved under the account signed in before is not the new account's to send.
    connect(&state, &StoryChatWorkspaceState::accountChanged, this, [this] { setCommand(std::nullopt); });
}

QCoro::Task<> StoryChatDecisionAnswers::choose(DirectorDecisions::Card card, int option)
{
    QPointer<StoryChatDecisionAnswers> self(this);
    if (!m_state || !ask || m_choosing || m_state->decisions()->busyCard() || option < 0
        || option >= int(card.options.size()))
        co_return;
    // A held resolution is the same request: checked again without a question.
    const std::optional<int> held = heldOption(card);
    if (held == option) {
        co_await resolveDecision(std::move(card), option);
        co_return;
    }
    const DecisionQuestion question = DecisionQuestion::forOption(card.options[std::size_t(option)],
        AppLanguage::current(), held ? std::optional(card.options[std::size_t(*held)]) : std::nullopt);
    setChoosing(Choice{card, option});
    bool confirmed = false;
    try {
        confirmed = co_await ask(question);
    } catch (...) {
        confirmed = false;
    }
    if (!self)
        co_return;
    setChoosing(std::nullopt);
    if (confirmed)
        co_await resolveDecision(std::move(card), option);
}

std::optional<int> StoryChatDecisionAnswers::heldOption(const DirectorDecisions::Card &card) const
{
    if (!m_state || !m_state->selected())
        return std::nullopt;
    const std::optional<QString> scope = m_state->accountScope();
    return scope ? m_state->decisions()->heldOption(card, m_state->selected()->id, *scope) : std::nullopt;
}

QCoro::Task<> StoryChatDecisionAnswers::dismiss(DirectorDecisions::Card card)
{
    co_await resolveDecision(std::move(card), std::nullopt);
}

QCoro::Task<> StoryChatDecisionAnswers::resolveDecision(DirectorDecisions::Card card, std::optional<int> option)
{
    QPointer<StoryChatDecisionAnswers> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state || !state->selected())
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return;
    // The command a choice returns must find the session free: nothing is resolved while a request waits, runs or
    // is being priced, or while an earlier command waits to be sent.
    if (option) {
        const StoryChatSendRoad *road = StoryChatSendRoad::of(*state);
        const bool quoting = state->quotingMessage() || (road && road->quotingIntent());
        if (!storyChatSessionCanTakeRequest(*state->session(), scope) || quoting || m_command) {
            state->setError(AppLanguage::localized(QStringLiteral("Finish or close the current request first.")));
            co_return;
        }
    }
    const QString threadID = state->selected()->id;
    const std::optional<QString> command = co_await state->decisions()->resolve(
        std::move(card), option, threadID, *scope, state->workspaceToolCaller(*scope));
    if (!self || !state)
        co_return;
    if (command && !command->trimmed().isEmpty()) {
        std::optional<QString> model;
        std::optional<QString> creativity;
        if (!state->idea()->project().empty()) {
            if (!state->idea()->settings().model.isEmpty())
                model = state->idea()->settings().model;
            creativity = state->idea()->creativity();
        }
        submitCommand(decisionCommandIntent(*scope, threadID, *command, model, creativity));
    }
    if (state && state->decisions()->open().empty() && state->dockPanel() == StoryChatDockPanel::decisions)
        state->setDockPanel(std::nullopt);
}

void StoryChatDecisionAnswers::retryCommand()
{
    if (m_state && m_command)
        submitCommand(*m_command);
}

void StoryChatDecisionAnswers::submitCommand(StoryChatIntent intent)
{
    if (!m_state)
        return;
    try {
        m_state->session()->submit(intent);
    } catch (...) {
        // The decision is resolved on the service: its command stays until the session takes it.
        // The session refuses a request only while it holds another or is in another account: say what happened
        // rather than the refusal's own text.
        setCommand(intent);
        m_state->setError(
            AppLanguage::localized(QStringLiteral("Your choice was recorded, but its request was not sent yet.")));
        return;
    }
    if (m_command) {
        setCommand(std::nullopt);
        m_state->setError(std::nullopt);
    }
    if (m_state->steps().resumePendingRequest)
        QCoro::connect(m_state->steps().resumePendingRequest(), this, [] {});
}

void StoryChatDecisionAnswers::toggleWhy(const QString &cardID)
{
    m_whyOpen = m_whyOpen == cardID ? std::nullopt : std::optional(cardID);
    emit whyOpenChanged();
}

void StoryChatDecisionAnswers::setCommand(std::optional<StoryChatIntent> command)
{
    if (m_command == command)
        return;
    m_command = std::move(command);
    emit decisionCommandChanged();
}

void StoryChatDecisionAnswers::setChoosing(std::optional<Choice> choice)
{
    if (m_choosing == choice)
        return;
    m_choosing = std::move(choice);
    emit choosingChanged();
}

} // namespace tessary
