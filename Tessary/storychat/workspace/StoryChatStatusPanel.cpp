/*
 * Shows who directs the open film, where the film stands and the one step to take next, with a
 * failed run's error or an offer to buy credits below. Nearly all of it is rebuilt in refresh(),
 * to which the signals of the run, film, director, navigation and storyboard lead. refresh() also
 * stores the step that the button stands for, and pressNextStep() acts on that stored value.
 * Before a paid run, askShootAll() puts the question to the user and waits for the answer without
 * blocking the event loop.
 */
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/workspace/StoryChatQuestionBox.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Only the text role is replaced; the label's other palette colours stay as they were.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The head of the panel: a flat button over the portrait, the title and the status line.
class HeadButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Painting nothing leaves the avatar and labels laid over the button as its whole look, while
    // clicks, focus and the tool tip still work.
    void paintEvent(QPaintEvent *) override {}
};

// Where the next step will stand while a film is being opened: a faint capsule of the button's size.
class OpeningPlaceholder final : public QWidget {
public:
    explicit OpeningPlaceholder(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.06));
        // A radius of half the height rounds the ends fully: 14 px for the 28 px set above.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

} // namespace

StoryChatStatusPanel::StoryChatStatusPanel(StoryChatWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatWorkspace.statusPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(11, 13, 11, 11);
    column->setSpacing(11);

    m_head = new HeadButton(this);
    m_head->setObjectName(QStringLiteral("statusPanel.head"));
    m_head->setCursor(Qt::PointingHandCursor);
    auto *headRow = new QHBoxLayout(m_head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(10);
    m_avatar = new DirectorAvatarView(36, m_head);
    // The children must let the mouse through, or a click on the portrait or the text would not
    // reach the button underneath.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    headRow->addWidget(m_avatar);
    m_titles = new QWidget(m_head);
    m_titles->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *titles = new QVBoxLayout(m_titles);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    m_title = new QLabel(m_head);
    m_title->setObjectName(QStringLiteral("statusPanel.title"));
    m_title->setFont(uiFont(12.5, QFont::DemiBold));
    // Plain text keeps a director's name from being read as markup, which QLabel would otherwise
    // detect by itself. The status and error labels do the same.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    titles->addWidget(m_title);
    m_status = new QLabel(m_head);
    m_status->setObjectName(QStringLiteral("statusPanel.status"));
    m_status->setFont(uiFont(10.5));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    titles->addWidget(m_status);
    headRow->addWidget(m_titles, 1);
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the 36 px portrait could be cut off.
    m_head->setMinimumHeight(40);
    column->addWidget(m_head);
    connect(m_head, &QPushButton::clicked, this, [this] {
        if (m_state && m_state->steps().chooseDirector)
            m_state->steps().chooseDirector();
    });

    m_placeholder = new OpeningPlaceholder(this);
    m_placeholder->setObjectName(QStringLiteral("statusPanel.opening"));
    column->addWidget(m_placeholder);

    m_next = new TessaryButton(ButtonKind::primary, this);
    m_next->setObjectName(QStringLiteral("statusPanel.nextStep"));
    m_next->setLabelSize(11.5);
    connect(m_next, &QPushButton::clicked, this, &StoryChatStatusPanel::pressNextStep);
    column->addWidget(m_next);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("statusPanel.error"));
    m_error->setFont(uiFont(10.5));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for four lines and 2 px to spare: a line spacing of 14 gives 58 px. A longer message is
    // cut off rather than pushing the panel taller.
    m_error->setMaximumHeight(4 * QFontMetrics(m_error->font()).lineSpacing() + 2);
    column->addWidget(m_error);
    m_buy = new TessaryButton(ButtonKind::primary, this);
    m_buy->setObjectName(QStringLiteral("statusPanel.buy"));
    m_buy->setLabelSize(13);
    connect(m_buy, &QPushButton::clicked, this, [this] {
        StoryChatShootAll *shootAll = m_state ? StoryChatShootAll::of(*m_state) : nullptr;
        // The error is read at the press, not when the button was shown, since the run may have
        // dropped it in between.
        if (shootAll && m_state->agentRun()->error())
            shootAll->buyCreditsForRun(*m_state->agentRun()->error());
    });
    column->addWidget(m_buy);

    // Only a free ask slot is filled, so a handler that is already there keeps its place.
    if (StoryChatShootAll *shootAll = StoryChatShootAll::of(state); shootAll && !shootAll->ask) {
        shootAll->ask = [this](ShootAllQuestion question) { return askShootAll(std::move(question)); };
        connect(shootAll, &StoryChatShootAll::changed, this, &StoryChatStatusPanel::refresh);
    }
    connect(state.agentRun(), &AgentRunState::changed, this, &StoryChatStatusPanel::refresh);
    connect(&state, &StoryChatWorkspaceState::filmChanged, this, &StoryChatStatusPanel::refresh);
    connect(&state, &StoryChatWorkspaceState::directorChanged, this, &StoryChatStatusPanel::refresh);
    connect(&state, &StoryChatWorkspaceState::newFilmChanged, this, &StoryChatStatusPanel::refresh);
    connect(&state, &StoryChatWorkspaceState::openingChanged, this, &StoryChatStatusPanel::refresh);
    connect(state.navigationState(), &StoryChatNavigationState::stageChanged, this, &StoryChatStatusPanel::refresh);
    connect(state.session(), &StoryChatSession::pendingChanged, this, &StoryChatStatusPanel::refresh);
    if (StoryboardProjects *projects = StoryboardProjects::of(state.model())) {
        connect(projects, &StoryboardProjects::stateChanged, this, &StoryChatStatusPanel::refresh);
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &StoryChatStatusPanel::refresh);
    }
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatStatusPanel::restyle);
    // Sets the label colours and, through the refresh() at its end, fills the panel for the first
    // time.
    restyle();
}

void StoryChatStatusPanel::refresh()
{
    if (!m_state)
        return;
    const StoryChatWorkspaceState &state = *m_state;
    const AgentRunState &run = *state.agentRun();
    const FilmStatusFacts facts = FilmStatusFacts::of(state);
    const std::optional<AccountDirector> &agent = state.agent();
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(state.model());
    // Without a director the portrait stands for "?", and the picture address needs both a
    // director and the hub.
    m_avatar->setDirector(agent ? agent->name : QStringLiteral("?"),
        agent && hub ? hub->directorAvatarURL(agent->avatar) : std::nullopt, false);
    // A director counts as connected only while there is an account scope; no director reads as
    // not connected.
    m_avatar->setConnected(agent ? std::optional<bool>(state.accountScope().has_value()) : std::optional<bool>(false));
    // This test comes first because a director can be on show while the film has none of its own;
    // the title must then not pass the shown one off as the film's.
    if (facts.filmSelected && filmHasNoDirector(state))
        m_title->setText(storyChatText("No director yet"));
    else if (agent)
        m_title->setText(agent->name);
    else if (state.agentLoading())
        m_title->setText(storyChatText("Loading director…"));
    else
        m_title->setText(storyChatText("Choose director"));
    // While a film is being opened its status line holds its room and a placeholder stands for the next step.
    const bool opening = !facts.filmSelected && state.openingThreadID().has_value();
    m_status->setVisible(facts.filmSelected || opening);
    m_status->setText(facts.filmSelected ? filmStatusText(facts) : QStringLiteral(" "));
    // This and the status line's visibility must be set before the names below. isVisibleTo() also
    // looks at the parents in between, so a compact panel reads out the title alone, and unlike
    // isVisible() it works before the panel is first shown.
    m_titles->setVisible(!m_compact);
    m_head->setToolTip(m_compact && facts.filmSelected
            ? m_title->text() + u'\n' + m_status->text()
            : (agent ? agent->name : storyChatText("Choose director")));
    // The director card reads as its title (and the film's status line when one shows).
    m_head->setAccessibleName(m_status->isVisibleTo(this) && !m_status->text().trimmed().isEmpty()
            ? m_title->text() + QStringLiteral(", ") + m_status->text()
            : m_title->text());
    // The director cannot be changed while one is loading or while the session has something
    // pending.
    m_head->setEnabled(!state.agentLoading() && !state.session()->pending());
    m_placeholder->setVisible(opening);

    // The step is kept for pressNextStep(), so a press does what the label last said. Comparing
    // the optional with a step below is false when it is empty, so none of the branches then runs.
    m_step = filmNextStep(facts);
    m_next->setVisible(m_step.has_value());
    const QString language = AppLanguage::current();
    bool enabled = true;
    QString label;
    QString symbol;
    QString hint;
    if (m_step == FilmNextStep::assign) {
        m_next->setKind(ButtonKind::secondary);
        label = mcp::fillFormat(storyChatText("Assign %@"), {facts.agentName.value_or(QString())});
        symbol = QStringLiteral("person.crop.circle.badge.checkmark");
        hint = storyChatText("Free. Makes this director the film's own, then Shoot all becomes available.");
        // A second press is held off while the assignment is still running.
        enabled = !run.assigning();
    } else if (m_step == FilmNextStep::writeScript) {
        m_next->setKind(ButtonKind::secondary);
        label = storyChatText("Write the script →");
        symbol = QStringLiteral("text.bubble");
        hint = storyChatText("The film has no script yet. Tell the director your idea; the scenes come from it.");
    } else if (m_step == FilmNextStep::assemble) {
        m_next->setKind(ButtonKind::primary);
        label = storyChatText("Assemble the film →");
        symbol = QStringLiteral("film.stack");
        hint = storyChatText("Every scene is shot. Put the film together.");
    } else if (m_step == FilmNextStep::shootAll) {
        m_next->setKind(ButtonKind::primary);
        // The price joins the label only when it is known and no start was lost; otherwise the
        // title stands alone.
        const std::optional<QString> estimate = shootAllEstimate(run, language);
        // A start whose answer was lost: the button asks for it again, without paying twice.
        label = !run.hasLostStart() && estimate ? shootAllTitle(run) + QStringLiteral("  ") + *estimate
                                                : shootAllTitle(run);
        symbol = QStringLiteral("play.fill");
        const std::optional<QString> block = run.blockReason();
        const StoryChatShootAll *shootAll = StoryChatShootAll::of(state);
        hint = shootAllHint(run);
        // Each part rules out a press that could not go through or would repeat one: a blocked
        // run, no director, a price being asked, a run starting, no open thread, or a question
        // still on screen.
        enabled = !block && agent && !run.quoting() && !run.starting() && state.navigationState()->threadID()
            && !(shootAll && shootAll->asking());
    }
    if (m_step) {
        // A compact panel leaves just the icon; the label moves to the tool tip and stays as the
        // accessible name.
        m_next->setText(m_compact ? QString() : label);
        m_next->setIcon(symbolIcon(symbol));
        // Without its text the button says what it does in its tooltip, above its own hint.
        m_next->setToolTip(m_compact ? label + u'\n' + hint : hint);
        m_next->setAccessibleName(label);
    } else {
        m_next->setAccessibleName(storyChatText("Next step"));
    }
    m_next->setEnabled(enabled);

    const std::optional<QString> &error = run.error();
    // The kind of failure picks one of two displays: a lack of credits shows the buy button, any
    // other error its text. They never show together, and a compact panel shows neither.
    const bool credits = error && classifyFailureMessage(*error).kind == GenerationFailure::Kind::credits;
    m_error->setVisible(!m_compact && facts.filmSelected && error && !credits);
    m_error->setText(error.value_or(QString()));
    m_buy->setVisible(!m_compact && facts.filmSelected && credits);
    m_buy->setText(storyChatText("Not enough credits · Buy and shoot"));
}

void StoryChatStatusPanel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // The narrower sides give the content 10 px more width in all, 5 on each side.
    layout()->setContentsMargins(compact ? QMargins(6, 13, 6, 11) : QMargins(11, 13, 11, 11));
    refresh();
}

void StoryChatStatusPanel::pressNextStep()
{
    // A press does nothing once the state is gone or when no step is stored.
    if (!m_state || !m_step)
        return;
    StoryChatWorkspaceState &state = *m_state;
    // The step is read once, here. saveStage() can lead back into refresh() through stageChanged
    // and replace m_step, but the case already chosen still runs to its end.
    switch (*m_step) {
    case FilmNextStep::assign:
        // The empty callback is enough: the panel follows the state's signals and does not use the
        // task's result.
        if (StoryChatDirectorAssignment *assignment = StoryChatDirectorAssignment::of(state))
            QCoro::connect(assignment->assignShownDirector(), this, [] {});
        return;
    case FilmNextStep::writeScript:
        // The scenes come from the conversation, so the step opens the Idea stage together with
        // the history panel.
        state.saveStage(StoryChatStage::idea);
        state.setDockPanel(StoryChatDockPanel::history);
        return;
    case FilmNextStep::assemble:
        state.saveStage(StoryChatStage::assembly);
        return;
    case FilmNextStep::shootAll:
        // The video stage is opened before the price is asked, so the question appears over the
        // stage where the run belongs.
        state.saveStage(StoryChatStage::video);
        if (StoryChatShootAll *shootAll = StoryChatShootAll::of(state))
            QCoro::connect(shootAll->requestShootAllQuote(), this, [] {});
        return;
    }
}

// The question is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle by then.
QCoro::Task<ShootAllChoice> StoryChatStatusPanel::askShootAll(ShootAllQuestion question)
{
    QPointer<QMessageBox> box =
        storyChatQuestionBox(this, QStringLiteral("storyChatWorkspace.shootAll"), question.title, question.message);
    m_question = box;
    // Runs on every way out, including when the waiting coroutine is destroyed. The QPointer is
    // tested because the box may be gone already, for instance along with its parent.
    const auto closeBox = qScopeGuard([box] {
        if (box)
            box->deleteLater();
    });
    QAbstractButton *confirm = box->addButton(question.confirmLabel, QMessageBox::AcceptRole);
    // Remembering the ceiling makes sense only when a run is being agreed to, so a question that
    // just offers credits never gets this button.
    QAbstractButton *remember = !question.buyOnly && question.rememberCeiling
        ? box->addButton(question.rememberLabel, QMessageBox::AcceptRole)
        : nullptr;
    QAbstractButton *cancel = box->addButton(QMessageBox::Cancel);
    // Enter confirms, and Escape counts as Cancel.
    box->setDefaultButton(qobject_cast<QPushButton *>(confirm));
    box->setEscapeButton(cancel);
    QAbstractButton *pressed = co_await storyChatAnswer(box);
    // Both accepting buttons share one role, so the answer is told by which button was pressed.
    // The same confirm button means buying or shooting, depending on the question.
    if (pressed == confirm)
        co_return question.buyOnly ? ShootAllChoice::buy : ShootAllChoice::shoot;
    // The null test matters: without a remember button, an answer that is also null would
    // otherwise match it and count as consent to spend.
    if (remember && pressed == remember)
        co_return ShootAllChoice::shootAndRemember;
    // Anything other than the accepting buttons, even a box closed without a press, ends as a
    // cancel, so nothing is spent by default.
    co_return ShootAllChoice::cancel;
}

void StoryChatStatusPanel::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // The label colours are stored in palettes and have to be written again for each scheme. The
    // placeholder looks its colour up while painting and needs just an update.
    setTextColour(m_title, primaryColor(scheme));
    setTextColour(m_status, secondaryColor(scheme));
    setTextColour(m_error, namedColor(NamedColor::appCoral, scheme));
    m_placeholder->update();
    refresh();
}

void StoryChatStatusPanel::changeEvent(QEvent *event)
{
    // The panel's texts are set in refresh(), so running it again is all that a new language
    // takes.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace tessary
