/*
 * Turns the wizard's answers into one creation request, asks the person for the confirmations it
 * needs, runs it as a coroutine and shows how it ended. A press goes through askToWriteTheScript
 * to submit and create, and the projects object can call back for a yes to a quoted price or to an
 * unpriced creation. The paid call remembers a request whose outcome was lost; until that is
 * settled, the main button checks it again instead of starting a new one. sync works out the
 * buttons and the error line from this shared state, so it has to run after each change to it.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardFoot.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString language()
{
    return AppLanguage::current();
}

} // namespace

NewStoryboardFoot::NewStoryboardFoot(AppModel &model, NewStoryboardState &state, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
{
    setObjectName(QStringLiteral("newStoryboardFoot"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("newStoryboardError"));
    m_error->setFont(uiFont(12, QFont::Medium));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(textColorRule(StoryboardPalette::orange()));
    m_error->hide();
    column->addWidget(m_error);
    // Beside a refusal for want of credits.
    m_getCredits = billingview::getCreditsButton(Credits::of(model), language(), this);
    column->addWidget(m_getCredits, 0, Qt::AlignLeft);

    m_create = new TessaryButton(ButtonKind::primary, this);
    m_create->setObjectName(QStringLiteral("newStoryboardCreate"));
    m_create->setIcon(symbolIcon(QStringLiteral("paperplane.fill"), primaryColor(ColorScheme::dark)));
    m_create->setLabelSize(17);
    m_create->setMinimumHeight(58);
    m_create->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_create, &QAbstractButton::clicked, this, &NewStoryboardFoot::askToWriteTheScript);
    column->addWidget(m_create);
    m_makeAnother = new TessaryButton(ButtonKind::quiet, model.localized(QStringLiteral("Make another · charged again")), this);
    m_makeAnother->setObjectName(QStringLiteral("newStoryboardMakeAnother"));
    connect(m_makeAnother, &QAbstractButton::clicked, this, &NewStoryboardFoot::makeAnother);
    column->addWidget(m_makeAnother, 0, Qt::AlignHCenter);

    // The wizard's one priced creation; a lost one kept from before (a closed wizard, a quit) is held again.
    m_paid = new PaidCall(&model.savedWork(), QStringLiteral("storyboard.create"), QStringLiteral("wizard"), this);
    // A call held from before puts the foot straight into the lost state: its text is shown, and
    // the sync at the end of the constructor turns the main button into "Check again".
    if (m_paid->pickUpKept())
        m_localError = m_paid->lostText();
    connect(m_paid, &PaidCall::changed, this, &NewStoryboardFoot::sync);

    // The secondary button exists only when the configuration at construction time names a label
    // for it. Otherwise m_secondary stays null, which sync has to allow for.
    const std::optional<StoryboardCreationConfiguration> &configuration = state.configuration();
    if (configuration && configuration->secondarySubmitLabel) {
        m_secondary = new TessaryButton(ButtonKind::quiet, model.localized(*configuration->secondarySubmitLabel), this);
        m_secondary->setObjectName(QStringLiteral("newStoryboardSecondary"));
        m_secondary->setToolTip(model.localized(QStringLiteral("A project without a script. Free.")));
        connect(m_secondary, &QAbstractButton::clicked, this, [this] {
            if (!m_state)
                return;
            const std::optional<StoryboardCreationConfiguration> &form = m_state->configuration();
            // The object is passed on even when it stays empty. Its presence alone tells create
            // that this is the secondary creation, for which the unpriced question is not asked.
            JSONValue::Object extra;
            if (form && form->secondarySubmitArguments) {
                for (const auto &[key, value] : *form->secondarySubmitArguments)
                    extra[key] = value;
            }
            submit(extra);
        });
        column->addWidget(m_secondary, 0, Qt::AlignHCenter);
    }
    connect(&state, &NewStoryboardState::answersChanged, this, &NewStoryboardFoot::sync);
    connect(&state, &NewStoryboardState::uploadChanged, this, &NewStoryboardFoot::sync);
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::creationOptionsChanged, this, &NewStoryboardFoot::sync);
    // Comes last because sync uses the widgets and the paid call made above.
    sync();
}

// Picks how a press is confirmed: a lost call is sent again without a question, a service that
// quotes first asks through confirmQuote, and otherwise the question opens here. The enabled check
// matters for makeAnother, which calls this directly and not through a click.
void NewStoryboardFoot::askToWriteTheScript()
{
    if (!m_state || !m_model || m_submitting || !m_create->isEnabled())
        return;
    // Check again: the held call goes as it was, nothing new asked or charged.
    if (m_paid->isLost()) {
        submit(std::nullopt);
        return;
    }
    // The service names the price first, starting nothing: its quote is the one question.
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    if (projects && projects->creationAsksPriceFirst()) {
        submit(std::nullopt);
        return;
    }
    QPushButton *write = openScriptQuestion();
    QMessageBox *dialog = m_confirmation;
    // The dialog is held in a local because m_confirmation may point to a later one by the time
    // this runs. Its deletion is only deferred, so clickedButton can still be read. Cancel or
    // closing the window submits nothing.
    connect(dialog, &QDialog::finished, dialog, [this, dialog, write] {
        if (dialog->clickedButton() == write)
            submit(std::nullopt);
    });
}

// Opens the question without waiting and returns its accepting button, so that each caller can
// attach its own handling of the result. Callers must have checked m_model and m_state, which are
// used here unchecked.
QPushButton *NewStoryboardFoot::openScriptQuestion()
{
    // An earlier question still around is dropped first. If askToWriteUnpriced was waiting on it,
    // its destruction answers that wait with no.
    if (m_confirmation)
        m_confirmation->deleteLater();
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const std::optional<ScriptModelPrice> price
        = projects ? chosenScriptModelPrice(m_state->answers(), projects->scriptModelPrices()) : std::nullopt;
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("newStoryboardConfirm"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Question);
    const QString title = m_model->localized(QStringLiteral("Write the script?"));
    dialog->setWindowTitle(title);
    dialog->setText(title);
    dialog->setInformativeText(creationConfirmationMessage(price, m_state->hasUploadedVideo(), language()));
    QPushButton *write = dialog->addButton(m_model->localized(QStringLiteral("Write the script")), QMessageBox::AcceptRole);
    write->setObjectName(QStringLiteral("newStoryboardConfirmWrite"));
    dialog->addButton(m_model->localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    dialog->setDefaultButton(write);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    m_confirmation = dialog;
    // open() returns at once, so callers still have time to connect to finished before the person
    // can answer.
    dialog->open();
    return write;
}

// The same question as a result that can be awaited, for a creation that turns out to have no
// price only after it was submitted.
QCoro::Task<bool> NewStoryboardFoot::askToWriteUnpriced()
{
    if (!m_model || !m_state)
        co_return false;
    QPushButton *write = openScriptQuestion();
    QMessageBox *dialog = m_confirmation;
    Completion<bool> answer;
    connect(dialog, &QDialog::finished, dialog,
        [answer, dialog, write]() mutable { answer.complete(dialog->clickedButton() == write); });
    // Covers a dialog destroyed without being finished, for example together with this widget; the
    // waiting coroutine would otherwise never resume. On an ordinary close finished comes first
    // and carries the real answer.
    connect(dialog, &QObject::destroyed, [answer]() mutable { answer.complete(false); });
    co_return co_await answer.wait();
}

// Starts a creation from the current answers. No `extra` means the wizard's main creation, a given
// one the secondary creation with those arguments added.
void NewStoryboardFoot::submit(std::optional<JSONValue::Object> extra)
{
    if (!m_state || m_submitting)
        return;
    m_localError.reset();
    // The arguments are fixed here and passed on by value, so an answer edited while the request
    // runs does not change it.
    const JSONValue::Object arguments = creationArguments(m_state->visibleFields(), m_state->answers(), extra);
    // Set before the work starts: a second press cannot start a second creation.
    m_submitting = true;
    sync();
    m_creating.start([this, arguments, extra](CancellationToken) { return create(arguments, extra); });
}

// The parameters are taken by value because the coroutine goes on after submit has returned.
QCoro::Task<> NewStoryboardFoot::create(JSONValue::Object arguments, std::optional<JSONValue::Object> extra)
{
    // The foot may be destroyed while the creation is awaited. The callbacks and the code after
    // the wait check this pointer before they touch a member.
    QPointer<NewStoryboardFoot> self(this);
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    bool made = false;
    std::exception_ptr failureBefore;
    if (projects) {
        const QString operationID = m_operations.idFor(arguments);
        // What the paid call last ended with before this creation: a refusal of this one comes after it.
        failureBefore = m_paid->lastFailure();
        // The wizard's own creation (not the secondary one) asks before an unpriced creation is sent.
        StoryboardProjects::UnpricedCreation unpriced;
        // For the secondary creation this callback stays empty.
        if (!extra) {
            unpriced = [self]() -> QCoro::Task<bool> {
                if (!self)
                    co_return false;
                co_return co_await self->askToWriteUnpriced();
            };
        }
        auto creating = projects->createStoryboard(arguments, operationID, [self](double credits) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->confirmQuote(credits);
        }, m_paid, std::move(unpriced));
        made = co_await creating;
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike, before either sync, or the buttons would stay
    // disabled.
    m_submitting = false;
    if (made) {
        m_operations.end();
        if (StoryboardDraft *draft = m_model ? StoryboardDraft::of(*m_model) : nullptr)
            draft->clear();
        // Only the presence of the key counts, not its value. Such a project has no script, so no
        // script review is marked for it.
        const bool fromScratch = extra && extra->count(QStringLiteral("from_scratch"));
        if (!fromScratch && projects) {
            // The review mark goes to whichever storyboard is selected once the creation has
            // finished.
            if (const std::optional<QString> id = projects->selectedStoryboardID()) {
                if (const std::shared_ptr<Defaults> defaults = m_model->environment().defaults)
                    defaults->setValue(scriptReviewKey(*id), true);
            }
        }
        sync();
        // Emitted last, when the draft is cleared and the foot is back at rest, since a receiver
        // may close the wizard in response.
        emit created();
        co_return;
    }
    const std::exception_ptr failure = m_paid->lastFailure();
    // Two exception pointers are equal when they refer to the same exception object. A failure
    // left from an earlier creation therefore equals failureBefore and does not count as a refusal
    // of this one.
    const bool refusedHere = !m_paid->isLost() && failure && failure != failureBefore
        && paidCallEnd(failure) == PaidCallEnd::refused;
    if (refusedHere) {
        // The confirmed creation was refused for sure (not enough credits, a changed price): its operation id is
        // spent, and the next press prices a new one.
        m_operations.end();
    }
    // The order sets which message wins. A lost call comes first, because its outcome is unknown
    // and the person has to check it; then a refusal with a text of its own, then a refusal
    // classified here, and last the general connection message.
    if (m_paid->isLost())
        m_localError = m_paid->lostText();
    else if (const std::optional<QString> refusal = paidCallRefusalText(m_paid->lastFailure()))
        m_localError = *refusal;
    else if (refusedHere)
        // The service's refusal in the program's words ("Not enough credits", with Get credits beside it).
        m_localError = classifyFailure(failure).message;
    else
        m_localError = m_model ? m_model->localized(
                           QStringLiteral("Vemaris could not create the storyboard. Check the connection and try again."))
                               : QString();
    sync();
}

// Gives up on a lost call and starts afresh. It does nothing unless a call is lost and no request
// is running.
void NewStoryboardFoot::makeAnother()
{
    if (!m_paid->isLost() || m_submitting)
        return;
    if (!m_paid->makeAnother()) {
        // Still held: the disk refused to set it aside, and nothing new is asked for.
        m_localError = m_paid->lostText();
        sync();
        return;
    }
    // A new creation under a new operation id.
    m_operations.end();
    m_localError.reset();
    // This sync has to come before the next call. The main button was enabled because a call was
    // lost; now it depends on the answers again, and askToWriteTheScript stops when it is
    // disabled.
    sync();
    askToWriteTheScript();
}

QCoro::Task<bool> NewStoryboardFoot::confirmQuote(double credits)
{
    // The service named the script's price: the person says yes to that figure too before it is charged. `credits`
    // are the credits the confirmed call sends; the button says exactly those.
    const std::optional<QString> label = creationConfirmTitle(
        m_model ? m_model->localized(QStringLiteral("Confirm · %1 cr")) : QStringLiteral("Confirm · %1 cr"), credits,
        language());
    // Without a label that states the figure there is no question to ask, so the quote counts as
    // declined.
    if (!label)
        co_return false;
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("newStoryboardConfirmPrice"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Question);
    const QString title = m_model ? m_model->localized(QStringLiteral("Write the script?")) : QString();
    dialog->setWindowTitle(title);
    dialog->setText(title);
    dialog->setInformativeText(paidPriceCreditsText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language()));
    QPushButton *confirm = dialog->addButton(*label, QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("newStoryboardConfirmPriceButton"));
    dialog->addButton(m_model ? m_model->localized(QStringLiteral("Cancel")) : QStringLiteral("Cancel"),
        QMessageBox::RejectRole);
    Completion<bool> answer;
    // Only the confirming button gives yes; Cancel, Escape or closing the window gives no.
    connect(dialog, &QDialog::finished, dialog,
        [answer, dialog, confirm]() mutable { answer.complete(dialog->clickedButton() == confirm); });
    connect(dialog, &QObject::destroyed, [answer]() mutable { answer.complete(false); });
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    m_confirmation = dialog;
    dialog->open();
    co_return co_await answer.wait();
}

// Recomputes the whole foot from the current state instead of patching single widgets, so it can
// be called at any time and in any order of events.
void NewStoryboardFoot::sync()
{
    if (!m_state || !m_model)
        return;
    const std::optional<StoryboardCreationConfiguration> &configuration = m_state->configuration();
    const StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    const std::optional<ScriptModelPrice> price
        = projects ? chosenScriptModelPrice(m_state->answers(), projects->scriptModelPrices()) : std::nullopt;
    const QString label = configuration ? m_model->localized(configuration->submitLabel) : QString();
    const bool lost = m_paid->isLost();
    // While a request runs the submitting title wins, even when that request is the check of a
    // lost call.
    m_create->setText(lost && !m_submitting ? m_model->localized(QStringLiteral("Check again"))
                                            : creationSubmitTitle(label, price, m_submitting, language()));
    // A lost call keeps the button enabled even if the answers are no longer complete, because the
    // held request does not depend on them. Without one, a running upload or an answer still
    // missing disables it.
    m_create->setEnabled(!m_submitting
        && (lost || (!m_state->isUploading() && canSubmitCreation(configuration, m_state->fields(), m_state->answers()))));
    m_makeAnother->setVisible(lost);
    m_makeAnother->setEnabled(!m_submitting);
    // The secondary creation stays closed while a call is lost, so no second request starts before
    // the first is settled.
    if (m_secondary)
        m_secondary->setEnabled(!m_submitting && !m_state->isUploading() && !lost);
    m_error->setText(m_localError.value_or(QString()));
    m_error->setVisible(m_localError.has_value());
    // The credits button follows the error shown, so it goes away as soon as a new submission
    // clears m_localError.
    m_getCredits->setVisible(!m_submitting && billingview::offersGetCredits(Credits::of(*m_model), m_localError));
}

} // namespace tessary
