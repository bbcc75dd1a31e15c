/*
 * Draws the director card from the workspace state and passes its button presses on.
 * directorCardContent() works out titles and button states without touching a widget, and
 * refresh() copies them into the widgets and ends with restyle() for the colours. Signals from the
 * state, its run state and its session all lead to refresh(), so no widget keeps knowledge of its
 * own. Presses go to StoryChatDirectorAssignment, to the state's steps or to the rules sheet, and
 * their effects come back through the same signals.
 */
#include "Tessary/storychat/workspace/StoryChatDirectorCard.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AgentRulesSheets.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The text is looked up first and the name filled in afterwards, so "Assign %@" with "Ada" becomes
// "Assign Ada" and the name can stand wherever the looked-up text puts it.
QString withName(const char *key, const QString &name)
{
    return mcp::fillFormat(storyChatText(key), {name});
}

// The palette is copied and one role changed, which leaves the label's other colours as they were.
// QLabel paints its text with WindowText.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// Reads the state and changes nothing, so it can be called at any time. A film known to have no
// director gets its own heading and a proposal line; every other case, including a film whose
// assignment is still unknown, gets "Your director".
StoryChatDirectorCardContent directorCardContent(const StoryChatWorkspaceState &state)
{
    StoryChatDirectorCardContent content;
    const std::optional<AccountDirector> &agent = state.agent();
    const bool noDirector = filmHasNoDirector(state);
    // A brief that names a director counts as pending even before loading begins, so the card says
    // "Loading director…" and not "No agent selected". An error ends the pending state, because
    // the answer has then come.
    const bool pending = !agent && !state.agentError()
        && (state.agentLoading() || (state.draft() && state.draft()->agentID));
    if (noDirector) {
        content.heading = storyChatText("No director yet");
        content.headingLarge = true;
        // With no director to propose, detail stays empty and refresh() hides the second line.
        if (agent)
            content.detail = withName("%@ will direct this film", agent->name);
    } else {
        content.heading = storyChatText("Your director");
        content.detail = agent ? agent->name
            : pending          ? storyChatText("Loading director…")
                               : storyChatText("No agent selected");
    }
    // isAvailable is true for directors read from the reply's "available" list and false for those
    // from "agents", the person's own. One that is merely on offer therefore gets no Assign
    // button.
    if (noDirector && agent && !agent->isAvailable) {
        content.assignTitle = withName("Assign %@", agent->name);
        // Disabled while an assignment is under way, so a second press cannot send another.
        content.assignEnabled = !state.agentRun()->assigning();
    }
    content.rulesEnabled = agent.has_value();
    content.chooseTitle = noDirector ? storyChatText("Choose director") : storyChatText("Change agent");
    // openDirectorPicker() refuses a pending session in the same way, so the button and the
    // shell's request agree on that.
    content.chooseEnabled = !state.session()->pending() && !state.agentLoading();
    content.retryShown = state.agentError().has_value();
    return content;
}

// Builds the widgets once, connects them and fills them with a first refresh(). The state is kept
// as a plain pointer that later refreshes and presses read, so it must outlive the card.
StoryChatDirectorCard::StoryChatDirectorCard(StoryChatWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatWorkspace.directorCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(26, 18, 26, 12);
    column->setSpacing(10);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(12);
    m_avatar = new DirectorAvatarView(42, this);
    identity->addWidget(m_avatar);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_heading = new QLabel(this);
    // Plain text keeps a name that contains markup, such as "<b>", from being read as rich text.
    // The detail and error labels need the same, as they show names and messages from elsewhere.
    m_heading->setTextFormat(Qt::PlainText);
    titles->addWidget(m_heading);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    titles->addWidget(m_detail);
    identity->addLayout(titles);
    identity->addStretch(1);
    // The colour is given as a function, so each call to it answers for the scheme in use at that
    // moment.
    m_spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, this);
    m_spinner->setFixedSize(16, 16);
    identity->addWidget(m_spinner);
    column->addLayout(identity);

    m_assign = new TessaryButton(ButtonKind::primary, this);
    m_assign->setObjectName(QStringLiteral("storyChatWorkspace.directorCard.assign"));
    m_assign->setFont(uiFont(13, QFont::Medium));
    column->addWidget(m_assign, 0, Qt::AlignLeft);

    m_error = new QLabel(this);
    m_error->setFont(uiFont(11));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_rules = new TessaryButton(ButtonKind::quiet, this);
    m_rules->setObjectName(QStringLiteral("storyChatWorkspace.directorCard.rules"));
    m_choose = new TessaryButton(ButtonKind::quiet, this);
    m_choose->setObjectName(QStringLiteral("storyChatWorkspace.directorCard.choose"));
    m_retry = new TessaryButton(ButtonKind::quiet, this);
    m_retry->setObjectName(QStringLiteral("storyChatWorkspace.directorCard.retry"));
    for (TessaryButton *button : {m_rules, m_choose, m_retry}) {
        button->setFont(uiFont(13, QFont::Medium));
        actions->addWidget(button);
    }
    actions->addStretch(1);
    column->addLayout(actions);

    connect(m_assign, &QPushButton::clicked, this, [this] {
        // Looked up at the press, not when the card is built, so the assignment may be installed
        // after the card.
        if (StoryChatDirectorAssignment *assignment = StoryChatDirectorAssignment::of(*m_state))
            QCoro::connect(assignment->assignShownDirector(), this, [] {});
    });
    connect(m_rules, &QPushButton::clicked, this, &StoryChatDirectorCard::openRules);
    connect(m_choose, &QPushButton::clicked, this, [this] {
        // The step is read at the press and copied, so a step set later is used and the call does
        // not depend on the stored one staying in place. An unset step makes the press do nothing.
        if (const auto choose = m_state->steps().chooseDirector)
            choose();
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (const auto load = m_state->steps().loadAgent)
            QCoro::connect(load(), this, [] {});
    });
    for (const auto signal : {&StoryChatWorkspaceState::directorChanged, &StoryChatWorkspaceState::filmChanged,
             &StoryChatWorkspaceState::newFilmChanged, &StoryChatWorkspaceState::accountChanged}) {
        connect(m_state, signal, this, &StoryChatDirectorCard::refresh);
    }
    // The run state knows whether the film has a director and whether one is being assigned.
    // Without this connection the heading and the Assign button would stay as they were when that
    // changes.
    connect(m_state->agentRun(), &AgentRunState::changed, this, &StoryChatDirectorCard::refresh);
    connect(m_state->session(), &StoryChatSession::pendingChanged, this, &StoryChatDirectorCard::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatDirectorCard::restyle);
    restyle();
    refresh();
}

void StoryChatDirectorCard::refresh()
{
    const StoryChatDirectorCardContent content = directorCardContent(*m_state);
    // A brief or a film being made is enough to show the card, since a director can be chosen
    // before the film exists.
    setVisible(m_state->selected() || m_state->draft() || m_state->makingNewFilm());
    const std::optional<AccountDirector> &agent = m_state->agent();
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(m_state->model());
    // Without a director the avatar shows "?". Without a hub the name is still passed, but no
    // picture address.
    m_avatar->setDirector(agent ? agent->name : QStringLiteral("?"),
        agent && hub ? hub->directorAvatarURL(agent->avatar) : std::nullopt, false);
    // The mark is either connected or absent; false is not used, as a missing director or account
    // says nothing about a connection.
    m_avatar->setConnected(agent && m_state->accountScope() ? std::optional<bool>(true) : std::nullopt);
    m_heading->setText(content.heading);
    // The two lines swap roles. Without a director the heading is 15 points and semi-bold over an
    // 11 point detail; with one, the name in the detail line takes the large font.
    m_heading->setFont(content.headingLarge ? uiFont(15, QFont::DemiBold) : uiFont(11));
    m_detail->setVisible(content.detail.has_value());
    m_detail->setText(content.detail.value_or(QString()));
    m_detail->setFont(content.headingLarge ? uiFont(11) : uiFont(15, QFont::DemiBold));
    m_spinner->setVisible(m_state->agentLoading());
    m_assign->setVisible(content.assignTitle.has_value());
    m_assign->setText(content.assignTitle.value_or(storyChatText("Assign director")));
    m_assign->setEnabled(content.assignEnabled);
    // Fixed texts are set here and not in the constructor, so the refresh on a language change
    // reaches them too.
    m_assign->setToolTip(storyChatText("Free. Makes this director the film's own."));
    m_error->setVisible(m_state->agentError().has_value());
    m_error->setText(m_state->agentError().value_or(QString()));
    m_rules->setText(storyChatText("Director's rules"));
    m_rules->setEnabled(content.rulesEnabled);
    m_choose->setText(content.chooseTitle);
    m_choose->setEnabled(content.chooseEnabled);
    m_retry->setText(storyChatText("Retry"));
    m_retry->setVisible(content.retryShown);
    // The colours depend on which line is large, which may just have changed, so they are set
    // again after the texts.
    restyle();
}

void StoryChatDirectorCard::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // The same test that sets headingLarge, so the large line and the primary colour fall
    // together.
    const bool large = filmHasNoDirector(*m_state);
    setTextColour(m_heading, large ? primaryColor(scheme) : secondaryColor(scheme));
    setTextColour(m_detail, large ? secondaryColor(scheme) : primaryColor(scheme));
    setTextColour(m_error, namedColor(NamedColor::appCoral, scheme));
}

void StoryChatDirectorCard::openRules()
{
    const std::optional<AccountDirector> &agent = m_state->agent();
    const std::shared_ptr<Defaults> &defaults = m_state->model().environment().defaults;
    // Without a director there are no rules to show, and the sheet cannot be made without the
    // defaults it is given.
    if (!agent || !defaults)
        return;
    QDialog *sheet =
        makeAgentRulesSheet(m_state->model(), *defaults, *m_state->sleeper(), *agent, AppLanguage::current(), window());
    // No pointer to the sheet is kept, so it has to delete itself when closed. show() returns at
    // once, and the window modality blocks the card's own window meanwhile.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void StoryChatDirectorCard::changeEvent(QEvent *event)
{
    // All visible texts are set in refresh(), so one call renews them. The event still goes on to
    // QWidget.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace tessary
