/*
 * Builds the film screen's widget tree over one shared state object and keeps it in step with that
 * state. Control runs in a loop: a press here calls the state, the state changes and signals, and
 * the handlers here read the state again and set visibility, texts and enabled flags, so the view
 * keeps no copy of the outage or the error. Questions go the other way: the send and decision
 * parts are handed callbacks that open a message box and suspend until it is answered. The
 * constructor wires everything but starts no keyed task; the state is started when the widget is
 * first shown.
 */
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/WindowMetrics.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/ideas/StoryChatScenarioPanel.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatOpeningView.h"
#include "Tessary/storychat/workspace/StoryChatQuestionBox.h"
#include "Tessary/storychat/workspace/StoryChatComposer.h"
#include "Tessary/storychat/workspace/StoryChatDecisionAnswers.h"
#include "Tessary/storychat/workspace/StoryChatDock.h"
#include "Tessary/storychat/workspace/StoryChatRequestStatus.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatFilmsRail.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include "Tessary/storychat/workspace/StoryChatSendRoad.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

// A plain child QWidget does not paint its palette background by default, so auto-fill has to be
// on for the Window colour to show. The palette is copied, changed and set back, which leaves its
// other roles as they were.
void fill(QWidget *widget, const QColor &colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// QLabel draws its text in the WindowText role by default, so this changes the text and not the
// background.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Fixes only the thin side at 1 pixel; the layout stretches the other. The line has no colour of
// its own yet: restyle() has to fill it, so a new hairline needs an entry there too.
QWidget *hairline(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QWidget(parent);
    if (orientation == Qt::Vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace

// `state` must not be null, as it is used throughout. `metrics` may be: the rail then keeps its
// full width for good.
StoryChatWorkspaceView::StoryChatWorkspaceView(StoryChatWorkspaceState *state, QWidget *parent, WindowMetrics *metrics)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("storyChatWorkspace"));
    // The view becomes the state's owner, so the state is destroyed together with the screen and
    // nothing else may delete it or hold it for longer.
    m_state->setParent(this);
    auto *mainRow = new QHBoxLayout(this);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->setSpacing(0);

    m_rail = new QWidget(this);
    m_rail->setObjectName(QStringLiteral("storyChatWorkspace.rail"));
    m_rail->setFixedWidth(kRailWidth);
    new QVBoxLayout(m_rail);
    m_rail->layout()->setContentsMargins(0, 0, 0, 0);
    // Home, who directs the open film with its next step (Shoot all among them), its stages with their progress,
    // how much is shot and the account's films.
    m_filmsRail = new StoryChatFilmsRail(*m_state, metrics, m_rail);
    // Both panels are made and laid out by the films rail; these pointers only give the view
    // direct access to them.
    m_statusPanel = m_filmsRail->statusPanel();
    m_stageRail = m_filmsRail->stageRail();
    m_rail->layout()->addWidget(m_filmsRail);
    mainRow->addWidget(m_rail);
    // The rail narrows to its symbols with the window, as the film list in it does.
    if (metrics) {
        QPointer<WindowMetrics> watched(metrics);
        connect(metrics, &WindowMetrics::widthClassChanged, this, [this, watched] {
            if (watched)
                setRailCompact(watched->railCompact());
        });
    }
    m_railLine = hairline(this, Qt::Vertical);
    mainRow->addWidget(m_railLine);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    mainRow->addLayout(content, 1);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("storyChatWorkspace.outage"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(18, 18, 18, 18);
    bannerRow->setSpacing(10);
    // The colour is passed as a function that reads the scheme when it is called, which is why
    // restyle() has no line for the spinner.
    m_spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, m_banner);
    m_spinner->setFixedSize(16, 16);
    bannerRow->addWidget(m_spinner);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setFont(uiFont(12));
    bannerRow->addWidget(m_bannerText);
    m_retry = new TessaryButton(ButtonKind::secondary, m_banner);
    m_retry->setObjectName(QStringLiteral("storyChatWorkspace.retry"));
    bannerRow->addWidget(m_retry);
    bannerRow->addStretch(1);
    content->addWidget(m_banner);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("storyChatWorkspace.error"));
    m_error->setFont(uiFont(12));
    m_error->setWordWrap(true);
    // Without this QLabel guesses the format, and an error text that happens to contain markup
    // would be rendered as rich text instead of shown as it is.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setContentsMargins(18, 18, 18, 18);
    content->addWidget(m_error);

    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("storyChatWorkspace.stage"));
    m_stage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stage->setMinimumHeight(0);
    new QVBoxLayout(m_stage);
    m_stage->layout()->setContentsMargins(0, 0, 0, 0);
    // The stage pane around it: the Idea stage's bar over it, or instead of it the stage's production step or the
    // film's board.
    m_pane = new StoryChatStagePane(*m_state, m_stage, m_state->inputs().makeFilmBoard, this);
    // The only item in the column with a stretch factor: the pane takes the height that the
    // banner, the error line and the request bar leave.
    content->addWidget(m_pane, 1);
    // Who directs the film at the head of the conversation, and the opening of a film while it runs.
    auto *stageColumn = static_cast<QVBoxLayout *>(m_stage->layout());
    if (StoryChatDirectorAssignment::of(*m_state) && !m_state->steps().chooseDirector)
        m_state->steps().chooseDirector = [this] { openDirectorPicker(); };
    // The conversation (with the director card at its head), or the opening of another film while it runs.
    m_transcript = new StoryChatTranscriptView(*m_state, m_stage);
    // On the Idea stage of an open film, its script beside the conversation.
    auto *ideaRow = new QHBoxLayout;
    ideaRow->setSpacing(0);
    ideaRow->addWidget(m_transcript, 1);
    // The separator and the script panel share one parent, so hiding this column removes both and
    // gives the conversation the full width.
    m_scenarioColumn = new QWidget(m_stage);
    auto *scenarioRow = new QHBoxLayout(m_scenarioColumn);
    scenarioRow->setContentsMargins(0, 0, 0, 0);
    scenarioRow->setSpacing(0);
    m_scenarioLine = hairline(m_scenarioColumn, Qt::Vertical);
    scenarioRow->addWidget(m_scenarioLine);
    m_scenario = new StoryChatScenarioPanel(*m_state->idea(), m_scenarioColumn);
    m_scenario->setFixedWidth(kScenarioWidth);
    // Sent as a button's text, so whatever is typed or attached in the composer stays there. The
    // result of send() is not looked at: when the state refuses, the press has no effect.
    m_scenario->regenerate = [this] {
        m_state->send(AppLanguage::localized(QStringLiteral("Regenerate the script for this film.")),
            StoryChatTextSource::button);
    };
    m_scenario->refresh = [this] { QCoro::connect(m_state->loadIdea(false), this, [] {}); };
    scenarioRow->addWidget(m_scenario);
    ideaRow->addWidget(m_scenarioColumn);
    stageColumn->addLayout(ideaRow, 1);
    // Shows the script only with a film open, the conversation showing and the Idea stage chosen.
    // It asks isHidden(), the transcript's own flag, because isVisible() is also false while a
    // parent is not on screen, as during this constructor. The panel counts as busy while a thread
    // is opening or a request is pending, hence the connections to both signals below.
    const auto followScenario = [this] {
        m_scenarioColumn->setVisible(m_state->selected().has_value() && !m_transcript->isHidden()
            && m_state->navigationState()->stage() == StoryChatStage::idea);
        m_scenario->setBusy(m_state->busy() || m_state->session()->pending().has_value());
    };
    connect(m_state, &StoryChatWorkspaceState::filmChanged, m_scenario, followScenario);
    connect(m_state, &StoryChatWorkspaceState::openingChanged, m_scenario, followScenario);
    connect(m_state, &StoryChatWorkspaceState::newFilmChanged, m_scenario, followScenario);
    connect(m_state->navigationState(), &StoryChatNavigationState::stageChanged, m_scenario, followScenario);
    connect(m_state->session(), &StoryChatSession::pendingChanged, m_scenario, followScenario);
    // Without an opening object the transcript is never hidden here, and the direct
    // followScenario() call further down sets the first state of the script column.
    if (StoryChatThreadOpening *opening = StoryChatThreadOpening::of(*m_state)) {
        auto *openingView = new StoryChatOpeningView(*m_state, *opening, m_stage);
        stageColumn->addWidget(openingView, 1);
        // Slots run in the order they were connected, so on filmChanged followScenario runs first
        // and still sees the transcript's old visibility. Example: an opening ends, the transcript
        // is still hidden, and the script column stays hidden; then this handler shows the
        // transcript and calls followScenario again, which now shows the column. Dropping the
        // inner call would leave the column one step behind.
        const auto follow = [this, opening, followScenario] {
            m_transcript->setVisible(!opening->showsOpening());
            followScenario();
        };
        connect(m_state, &StoryChatWorkspaceState::openingChanged, m_transcript, follow);
        connect(m_state, &StoryChatWorkspaceState::filmChanged, m_transcript, follow);
        connect(m_state, &StoryChatWorkspaceState::newFilmChanged, m_transcript, follow);
        follow();
    }
    followScenario();

    m_requestBar = new QWidget(this);
    m_requestBar->setObjectName(QStringLiteral("storyChatWorkspace.requestBar"));
    auto *barColumn = new QVBoxLayout(m_requestBar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    m_requestLine = hairline(m_requestBar, Qt::Horizontal);
    barColumn->addWidget(m_requestLine);
    m_request = new QWidget(m_requestBar);
    auto *requestColumn = new QVBoxLayout(m_request);
    requestColumn->setContentsMargins(26, 12, 26, 12);
    requestColumn->setSpacing(10);
    // The director's decisions and the conversation's history over the request, and the banner that opens them.
    m_dock = new StoryChatDock(*m_state, m_request);
    requestColumn->addWidget(m_dock);
    // Esc closes the dock from anywhere in the request bar, the composer included.
    m_request->addAction(m_dock->closeAction());
    // Where the director's request stands, and what the person writes to the director.
    m_requestStatus = new StoryChatRequestStatus(*m_state, m_request);
    requestColumn->addWidget(m_requestStatus);
    m_composer = new StoryChatComposer(*m_state, m_request);
    requestColumn->addWidget(m_composer);
    // In the composer's place while a brief waits to become a film.
    m_newFilmBar = new StoryChatNewFilmBar(*m_state, m_request);
    requestColumn->addWidget(m_newFilmBar);
    barColumn->addWidget(m_request);
    content->addWidget(m_requestBar);

    // The paid-send question over this screen.
    if (StoryChatSendRoad *road = StoryChatSendRoad::of(*m_state); road && !road->ask)
        road->ask = [this](PaidSendQuestion question) { return askPaidSend(std::move(question)); };

    // The question before a decision option is carried out.
    if (StoryChatDecisionAnswers *answers = StoryChatDecisionAnswers::of(*m_state); answers && !answers->ask)
        answers->ask = [this](DecisionQuestion question) { return askDecision(std::move(question)); };

    // The click does not wait for the Retry: the task runs on by itself, and its progress reaches
    // the screen through healthChanged.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Not re-entrant: a press while a Retry runs finds it recovering and returns.
        QCoro::connect(m_state->retryAfterOutage(), this, [] {});
    });
    connect(m_state, &StoryChatWorkspaceState::healthChanged, this, &StoryChatWorkspaceView::refresh);
    // The signal connected earlier reports changes only, so a window that is already narrow has to
    // be applied by hand here, once the rail and its film list exist.
    if (metrics && metrics->railCompact())
        setRailCompact(true);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatWorkspaceView::restyle);
    // The first pass of what signals and events repeat later. It comes last because these methods
    // use widgets from all over the constructor without checking them for null.
    retranslate();
    restyle();
    refresh();
}

// Suspends until the box is answered and turns the button pressed into a choice. The box is a
// child of this view and could be deleted during the wait, so it is held in a QPointer.
QCoro::Task<PaidSendChoice> StoryChatWorkspaceView::askPaidSend(PaidSendQuestion question)
{
    QPointer<QMessageBox> box =
        storyChatQuestionBox(this, QStringLiteral("storyChatWorkspace.paidSend"), question.title, question.message);
    // Runs on every way out, including when the suspended coroutine is destroyed. Deletion is
    // deferred, so a box still handling its own click is not deleted under itself.
    const auto closeBox = qScopeGuard([box] {
        if (box)
            box->deleteLater();
    });
    QAbstractButton *send = box->addButton(question.sendLabel, QMessageBox::AcceptRole);
    // Null when the question offers no ceiling to remember. Both accepting buttons have the same
    // role, so the answer is told by comparing pointers and not by role.
    QAbstractButton *remember =
        question.rememberCeiling ? box->addButton(question.rememberLabel, QMessageBox::AcceptRole) : nullptr;
    QAbstractButton *cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(qobject_cast<QPushButton *>(send));
    box->setEscapeButton(cancel);
    StoryChatSendRoad *road = StoryChatSendRoad::of(*m_state);
    // The connection is bound to the context object the helper supplies, so it ends with that
    // object. Without a road there is nothing to watch, and only the person can close the box.
    QAbstractButton *clicked = co_await storyChatAnswer(box, [road, box](QObject &context) {
        // Its request dropped (another account signed in, its film left): the question goes as a Cancel.
        if (road)
            QObject::connect(road, &StoryChatSendRoad::pendingDiscarded, &context, [box] {
                if (box)
                    box->reject();
            });
    });
    if (clicked && clicked == send)
        co_return PaidSendChoice::send;
    // The null check matters. When no remember button was made, `remember` is null; a null answer
    // would equal it and count as consent to send and remember. With the check it falls through to
    // cancel, as does anything else that is not one of the two accepting buttons.
    if (clicked && clicked == remember)
        co_return PaidSendChoice::sendAndRemember;
    co_return PaidSendChoice::cancel;
}

// Works like askPaidSend with a single accepting button: true only when that button was pressed,
// false for Cancel, Esc or no button at all.
QCoro::Task<bool> StoryChatWorkspaceView::askDecision(DecisionQuestion question)
{
    QPointer<QMessageBox> box = storyChatQuestionBox(this, QStringLiteral("storyChatWorkspace.decisionQuestion"),
        question.title, question.message);
    const auto closeBox = qScopeGuard([box] {
        if (box)
            box->deleteLater();
    });
    QAbstractButton *confirm = box->addButton(question.confirmLabel, QMessageBox::AcceptRole);
    QAbstractButton *cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(qobject_cast<QPushButton *>(confirm));
    box->setEscapeButton(cancel);
    QAbstractButton *pressed = co_await storyChatAnswer(box);
    co_return pressed && pressed == confirm;
}

QMessageBox *StoryChatWorkspaceView::decisionQuestion() const
{
    // Searches by the object name that askDecision gives its box, so the two strings must stay
    // equal. Null when there is no such box.
    return findChild<QMessageBox *>(QStringLiteral("storyChatWorkspace.decisionQuestion"));
}

QWidget *StoryChatWorkspaceView::stageSlot() const
{
    // The pane around the stage, not the inner stage widget, since the pane may show a production
    // step or the film's board instead.
    return m_pane;
}

QMessageBox *StoryChatWorkspaceView::paidSendQuestion() const
{
    // An answered question lingers until its deletion comes round; only the one still open counts.
    for (QMessageBox *box : findChildren<QMessageBox *>(QStringLiteral("storyChatWorkspace.paidSend"))) {
        // A box is hidden once answered. If a second question opens before the first box is
        // deleted, both carry the same name and this test passes over the first.
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

AccountDirectorPicker *StoryChatWorkspaceView::directorPicker() const
{
    return m_picker.data();
}

void StoryChatWorkspaceView::openDirectorPicker()
{
    // One picker at a time, and none while a request is pending.
    if (m_picker || m_state->session()->pending())
        return;
    // The picker calls back later, when a director is chosen, so the callback keeps a guarded
    // pointer and does nothing if the assignment has gone by then.
    QPointer<StoryChatDirectorAssignment> assignment(StoryChatDirectorAssignment::of(*m_state));
    if (!assignment)
        return;
    m_picker = new AccountDirectorPicker(m_state->model(), pickerCurrentDirector(*m_state), std::nullopt,
        [assignment](AccountDirector director) -> QCoro::Task<> {
            if (assignment)
                co_await assignment->applyPickedDirector(std::move(director));
        },
        this);
    // Covers a sheet that is closed; the finished connection below covers one that ends through
    // done(). Either way the dialog is deleted, which clears m_picker and lets the next call open
    // a new one.
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    // A choice ends the sheet with done(), which only hides it.
    connect(m_picker, &QDialog::finished, m_picker, &QObject::deleteLater);
    // Has to be set before show(), since changing the modality of a visible window has no effect.
    // show() returns at once, so the choice arrives only through the callback above.
    m_picker->setWindowModality(Qt::WindowModal);
    m_picker->show();
}

// The width and the list's compact form change together; either alone would clip the full list or
// leave the symbols in a wide rail.
void StoryChatWorkspaceView::setRailCompact(bool compact)
{
    m_rail->setFixedWidth(compact ? kCompactRailWidth : kRailWidth);
    m_filmsRail->setCompact(compact);
}

// Derives the banner and the error line afresh from the state, so it can be called at any time and
// in any order. With an outage and an error that is not from a Retry, only the banner shows; with
// errorFromRetry set, both show; without an outage, an error shows alone.
void StoryChatWorkspaceView::refresh()
{
    const bool outage = m_state->outage();
    m_banner->setVisible(outage);
    m_spinner->setVisible(outage && m_state->recovering());
    m_retry->setEnabled(!m_state->recovering());
    // The banner takes the error line's place, except for why a Retry failed for another reason than the lost
    // connection: that shows under it.
    const bool showsError = m_state->error().has_value() && (!outage || m_state->errorFromRetry());
    // Under the banner the top margin drops to 0, because the banner's own bottom margin of 18
    // already makes the gap; alone, the line brings its own 18.
    m_error->setContentsMargins(18, outage ? 0 : 18, 18, 18);
    m_error->setVisible(showsError);
    // The optional is read only when showsError is true, which implies it holds a value; otherwise
    // the old text is cleared.
    m_error->setText(showsError ? *m_state->error() : QString());
}

// Sets only the fixed texts. The error line is left alone because its text comes from the state,
// and the Regenerate text is looked up at each press.
void StoryChatWorkspaceView::retranslate()
{
    m_bannerText->setText(AppLanguage::localized(QStringLiteral("Vemaris is not answering right now.")));
    m_retry->setText(AppLanguage::localized(QStringLiteral("Retry")));
}

// Colours are written into palettes as plain values and do not follow the scheme by themselves, so
// this runs again on each colorSchemeChanged. A widget coloured through fill() or setTextColour()
// must be listed here.
void StoryChatWorkspaceView::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    fill(this, namedColor(NamedColor::appBackground, scheme));
    fill(m_rail, namedColor(NamedColor::railSurface, scheme));
    fill(m_railLine, namedColor(NamedColor::studioHairline, scheme));
    fill(m_requestBar, namedColor(NamedColor::appPanel, scheme));
    fill(m_requestLine, namedColor(NamedColor::studioHairline, scheme));
    fill(m_scenarioLine, namedColor(NamedColor::studioHairline, scheme));
    setTextColour(m_bannerText, namedColor(NamedColor::appCoral, scheme));
    setTextColour(m_error, namedColor(NamedColor::appCoral, scheme));
}

// Runs on every show, but start() acts only the first time. The window's activity is set first, so
// the tasks start() launches already find the right value.
void StoryChatWorkspaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_state->setWindowActive(isActiveWindow());
    m_state->start();
}

// Qt delivers language and activation changes as events here, not as signals. Both go on to the
// base class, which has its own handling of change events.
void StoryChatWorkspaceView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::ActivationChange)
        m_state->setWindowActive(isActiveWindow());
    QWidget::changeEvent(event);
}

} // namespace tessary
