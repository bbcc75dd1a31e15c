/*
 * Shows the session's pending request and turns button presses into steps on the session or the
 * send road. Session signals lead to refresh(), which reads the session afresh and takes the
 * visible parts from RequestStatusParts::of, so a signal only says that something changed. Closing
 * a request to review and opening its chat are coroutines: they hold QPointers and test them again
 * after a wait, since the widget or the state can be gone by then.
 */
#include "Tessary/storychat/workspace/StoryChatRequestStatus.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storychat/workspace/StoryChatQuestionBox.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Plain text matters because these labels show text from the session: a reply holding "<b>"
// appears with those characters instead of turning bold.
QLabel *selectableLabel(QWidget *parent, qreal size)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(uiFont(size));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// Without a pending request every flag stays false. Once the request no longer runs, close and
// resume are opposites, which lets one button serve both, while review is set independently of
// them. Example: not running, no terminal failure and a lost message held gives resume and
// checkAgain, so the button reads "Check again"; with a terminal failure resume is false, and
// checkAgain with it.
RequestStatusParts RequestStatusParts::of(const StoryChatSession &session)
{
    RequestStatusParts parts;
    const std::optional<StoryChatIntent> &pending = session.pending();
    if (!pending)
        return parts;
    parts.shown = true;
    parts.spinner = session.running();
    // Only a turn the service started can be stopped.
    parts.stop = pending->messageTurnID.has_value() || pending->creationTurnID.has_value();
    if (!session.running()) {
        parts.review = session.requiresReview();
        parts.close = session.terminalFailure();
        parts.resume = !session.terminalFailure();
        parts.checkAgain = parts.resume && session.lostMessage().has_value();
    }
    return parts;
}

StoryChatRequestStatus::StoryChatRequestStatus(StoryChatWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatWorkspace.requestStatus"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_warning = selectableLabel(this, 11.5);
    column->addWidget(m_warning);

    m_line = new QWidget(this);
    auto *line = new QHBoxLayout(m_line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // The spinner is given a function that reads the current scheme, not a fixed colour, which is
    // why restyle() leaves it out.
    m_spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, m_line);
    m_spinner->setFixedSize(14, 14);
    line->addWidget(m_spinner);
    m_status = new QLabel(m_line);
    m_status->setObjectName(QStringLiteral("requestStatus.status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(uiFont(13));
    line->addWidget(m_status, 1);
    m_stop = new TessaryButton(ButtonKind::quiet, m_line);
    m_stop->setObjectName(QStringLiteral("requestStatus.stop"));
    line->addWidget(m_stop);
    column->addWidget(m_line);

    m_partial = selectableLabel(this, 13);
    m_partial->setObjectName(QStringLiteral("requestStatus.partial"));
    // Caps the reply at four lines plus 2 pixels: a line spacing of 16 gives 66. The height is
    // measured from the label's own font, so that font has to be set first.
    m_partial->setMaximumHeight(4 * QFontMetrics(m_partial->font()).lineSpacing() + 2);
    column->addWidget(m_partial);
    m_error = selectableLabel(this, 11.5);
    m_error->setObjectName(QStringLiteral("requestStatus.error"));
    column->addWidget(m_error);

    m_buttons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_review = new TessaryButton(ButtonKind::quiet, m_buttons);
    m_review->setObjectName(QStringLiteral("requestStatus.review"));
    buttons->addWidget(m_review);
    m_closeOrResume = new TessaryButton(ButtonKind::secondary, m_buttons);
    m_closeOrResume->setObjectName(QStringLiteral("requestStatus.closeOrResume"));
    buttons->addWidget(m_closeOrResume);
    m_makeAnother = new TessaryButton(ButtonKind::quiet, m_buttons);
    m_makeAnother->setObjectName(QStringLiteral("requestStatus.makeAnother"));
    buttons->addWidget(m_makeAnother);
    buttons->addStretch(1);
    column->addWidget(m_buttons);

    QPointer<StoryChatRequestStatus> self(this);
    // The account is read at the press, because the tool caller is made for its scope; with nobody
    // signed in the press does nothing. Nothing follows the cancel here, as the bar changes
    // through the session's signals.
    connect(m_stop, &QPushButton::clicked, this, [self] {
        StoryChatWorkspaceState *owner = self ? self->m_state.data() : nullptr;
        const std::optional<QString> scope = owner ? owner->accountScope() : std::nullopt;
        if (scope)
            QCoro::connect(owner->session()->cancel(owner->workspaceToolCaller(*scope)), self.data(), [] {});
    });
    connect(m_review, &QPushButton::clicked, this, [self] {
        if (self)
            QCoro::connect(self->openChatToReview(), self.data(), [] {});
    });
    connect(m_closeOrResume, &QPushButton::clicked, this, &StoryChatRequestStatus::closeOrResume);
    // The road is looked up at each press, so it may be installed after this widget is built.
    connect(m_makeAnother, &QPushButton::clicked, this, [self] {
        StoryChatSendRoad *road = self && self->m_state ? StoryChatSendRoad::of(*self->m_state) : nullptr;
        if (road)
            road->makeAnother();
    });

    StoryChatSession *session = state.session();
    // Whatever refresh() reads from the session needs its change signal in this list, or the bar
    // keeps showing the old value.
    for (auto signal : {&StoryChatSession::pendingChanged, &StoryChatSession::runningChanged,
             &StoryChatSession::statusChanged, &StoryChatSession::partialTextChanged, &StoryChatSession::errorChanged,
             &StoryChatSession::failureChanged, &StoryChatSession::warningChanged, &StoryChatSession::lostMessageChanged})
        connect(session, signal, this, &StoryChatRequestStatus::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatRequestStatus::restyle);
    retranslate();
    restyle();
    refresh();
}

void StoryChatRequestStatus::refresh()
{
    if (!m_state)
        return;
    const StoryChatSession &session = *m_state->session();
    const RequestStatusParts parts = RequestStatusParts::of(session);
    m_warning->setVisible(session.warning().has_value());
    m_warning->setText(session.warning() ? QStringLiteral("\u26a0 ") + *session.warning() : QString());
    m_line->setVisible(parts.shown);
    m_spinner->setVisible(parts.spinner);
    m_status->setText(session.status());
    m_stop->setVisible(parts.stop);
    m_partial->setVisible(parts.shown && !session.partialText().isEmpty());
    m_partial->setText(session.partialText());
    m_error->setVisible(parts.shown && session.error().has_value());
    m_error->setText(session.error().value_or(QString()));
    m_buttons->setVisible(parts.review || parts.close || parts.resume);
    m_review->setVisible(parts.review);
    m_closeOrResume->setVisible(parts.close || parts.resume);
    // Close wins over the other two texts. With neither close nor resume the text is still set,
    // but the button is hidden.
    m_closeOrResume->setText(parts.close ? storyChatText("Close completed request")
            : parts.checkAgain           ? storyChatText("Check again")
                                         : storyChatText("Resume checking"));
    m_makeAnother->setVisible(parts.checkAgain);
    m_makeAnother->setText(storyChatText("Make another · charged again"));
    // A warning alone keeps the bar visible: with no request pending, the warning shows while the
    // status line, reply, error and buttons are hidden.
    setVisible(parts.shown || session.warning().has_value());
}

// Decides from the session as it is at the press, not from the button's text. The case with a
// review comes first, since the plain terminal case below it would also match and close the
// request without asking.
void StoryChatRequestStatus::closeOrResume()
{
    if (!m_state)
        return;
    StoryChatSession *session = m_state->session();
    if (session->terminalFailure() && session->requiresReview()) {
        QCoro::connect(confirmReviewed(), this, [] {});
        return;
    }
    if (session->terminalFailure()) {
        session->dismissPending(false);
        return;
    }
    // The step is a replaceable function that can be empty; then the press does nothing.
    if (m_state->steps().resumePendingRequest)
        QCoro::connect(m_state->steps().resumePendingRequest(), this, [] {});
}

// Asks before closing a request whose result needs a review. Any end other than the accept button
// leaves the request pending.
QCoro::Task<> StoryChatRequestStatus::confirmReviewed()
{
    QPointer<StoryChatRequestStatus> self(this);
    QPointer<QMessageBox> box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("storyChatWorkspace.reviewed"));
    // Runs however the coroutine ends. The box is deleted later, not at once, because the wait can
    // end from inside the box's own finished signal.
    const auto closeBox = qScopeGuard([box] {
        if (box)
            box->deleteLater();
    });
    box->setWindowModality(Qt::WindowModal);
    box->setText(storyChatText("Have you reviewed the result?"));
    box->setInformativeText(storyChatText(
        "Completed work and charges are kept. Closing stops local waiting without running the request again."));
    QAbstractButton *close = box->addButton(storyChatText("I reviewed the chat and project — close request"),
        QMessageBox::AcceptRole);
    QAbstractButton *back = box->addButton(storyChatText("Back"), QMessageBox::RejectRole);
    // Escape and the window's close button count as Back.
    box->setEscapeButton(back);
    // If the box is destroyed first, the answer is nullptr, which never equals the close button,
    // so the request stays.
    QAbstractButton *pressed = co_await storyChatAnswer(box);
    // Only closing drops the local waiting; nothing is cancelled or repeated on the service.
    if (self && self->m_state && pressed == close)
        self->m_state->session()->dismissPending(true);
}

// Opens the film that the pending request belongs to. The request itself is neither closed nor
// changed here, whether or not the film is found.
QCoro::Task<> StoryChatRequestStatus::openChatToReview()
{
    QPointer<StoryChatRequestStatus> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    // Copied before the wait, because the session's pending request may change or end while the
    // film is looked up. A request without a thread has no chat to open.
    const std::optional<StoryChatIntent> pending = state ? state->session()->pending() : std::nullopt;
    if (!pending || !pending->threadID)
        co_return;
    const QString threadID = *pending->threadID;
    const std::optional<StoryChatConversation> film = co_await state->relistedFilm(threadID);
    if (!self || !state)
        co_return;
    if (!film) {
        state->setError(storyChatText(
            "Chat not found on this page. Find the project in your account list; your request is still saved."));
        co_return;
    }
    // On its Idea stage, put there before it is read so that a stage picked while it is read is kept.
    state->saveStage(threadID, StoryChatStage::idea);
    if (StoryChatThreadOpening *opening = StoryChatThreadOpening::of(*state))
        co_await opening->openThread(*film, true);
}

// Sets the two fixed texts. The button texts that depend on the session are chosen in refresh(),
// so it has to run here as well for them to change language.
void StoryChatRequestStatus::retranslate()
{
    m_stop->setText(storyChatText("Stop"));
    m_review->setText(storyChatText("Open chat to review"));
    refresh();
}

// These colours are worked out once for the current scheme, so this has to run again on each
// scheme change.
void StoryChatRequestStatus::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setStoryChatTextColour(m_warning, namedColor(NamedColor::systemYellow, scheme));
    setStoryChatTextColour(m_status, primaryColor(scheme));
    setStoryChatTextColour(m_partial, secondaryColor(scheme));
    setStoryChatTextColour(m_error, namedColor(NamedColor::appCoral, scheme));
}

// Texts set from code do not follow a language change by themselves. The base class still gets
// every event, this one included.
void StoryChatRequestStatus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
