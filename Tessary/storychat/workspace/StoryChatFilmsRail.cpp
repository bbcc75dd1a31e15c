/*
 * Builds the side column of the story-chat workspace: a home button and view switch fixed at the
 * top, and below them a scrolling stack of status, stages, shot progress, film list and an outage
 * line. The constructor makes the widgets once; afterwards refresh recomputes text, visibility and
 * enabled state from the workspace state, whichever signal called it. restyle recolours and ends
 * in refresh, which is how the widgets are first filled. A click on a listed film goes out through
 * the state's openThread step, and the rail follows when the state signals a change.
 */
#include "Tessary/storychat/workspace/StoryChatFilmsRail.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/films/FilmListSection.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/cast/ProjectViewSwitch.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatFilmList.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Sets both roles because labels draw their text with WindowText and push buttons with ButtonText,
// so one helper serves either kind of widget.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// The film shown: the open one, else the one being opened.
std::optional<StoryChatConversation> shownFilm(const StoryChatWorkspaceState &state)
{
    if (state.selected())
        return state.selected();
    const StoryChatLists *lists = StoryChatLists::of(state.model());
    if (!lists || !state.openingThreadID())
        return std::nullopt;
    // The id being opened is looked up in the loaded film list; one that is not on it gives no
    // film, and refresh then hides the view switch.
    for (const StoryChatConversation &film : lists->storyChatFilms()) {
        if (film.id == *state.openingThreadID())
            return film;
    }
    return std::nullopt;
}

} // namespace

StoryChatFilmsRail::StoryChatFilmsRail(StoryChatWorkspaceState &state, WindowMetrics *metrics, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatWorkspace.filmsRail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_home = new QPushButton(this);
    m_home->setObjectName(QStringLiteral("filmsRail.home"));
    m_home->setFlat(true);
    m_home->setCursor(Qt::PointingHandCursor);
    m_home->setFont(uiFont(12));
    m_home->setFixedHeight(32);
    m_home->setIcon(symbolIcon(QStringLiteral("chevron.backward"), SymbolTone::secondary));
    m_home->setIconSize(QSize(10, 10));
    m_home->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 12px; border: none; }"));
    connect(m_home, &QPushButton::clicked, this, [this] {
        if (ShellRequests *shell = m_state ? ShellRequests::of(m_state->model()) : nullptr)
            shell->requestTool(AppTool::home);
    });
    column->addWidget(m_home);

    m_switch = new ProjectViewSwitch(&state.model(), ProjectView::director, StoryboardProject{}, this);
    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(10, 0, 10, 6);
    switchRow->addWidget(m_switch);
    column->addLayout(switchRow);

    auto *scroll = makeVerticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("filmsRail.scroll"));
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_status = new StoryChatStatusPanel(state, content);
    stack->addWidget(m_status);
    m_stages = new StoryChatStageRail(state, content);
    stack->addWidget(m_stages);

    m_progress = new QWidget(content);
    m_progress->setObjectName(QStringLiteral("filmsRail.progress"));
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(14, 13, 14, 4);
    progress->setSpacing(6);
    auto *progressLine = new QHBoxLayout;
    auto *shot = new QLabel(storyChatText("Shot"), m_progress);
    shot->setFont(uiFont(10.5));
    progressLine->addWidget(shot);
    progressLine->addStretch(1);
    m_progressText = new QLabel(m_progress);
    m_progressText->setFont(monospaceFont(10.5));
    progressLine->addWidget(m_progressText);
    progress->addLayout(progressLine);
    m_progressBar = new QProgressBar(m_progress);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(4);
    progress->addWidget(m_progressBar);
    // Runs after the labels and the bar exist, because findChildren sees only what has been made.
    // The policy is set on the children and not on m_progress, so hiding them leaves a blank
    // block, while hiding m_progress itself gives its room back.
    for (QWidget *each : m_progress->findChildren<QWidget *>()) {
        QSizePolicy policy = each->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        each->setSizePolicy(policy);
    }
    stack->addWidget(m_progress);

    FilmListSection::Actions actions;
    actions.open = [this](const StoryChatConversation &film) { openListedFilm(film); };
    actions.browse = state.inputs().onBrowseFilms;
    m_films = new FilmListSection(&state.model(), metrics, FilmListSection::Options{std::nullopt, false},
        std::move(actions), content);
    auto *films = new QHBoxLayout;
    films->setContentsMargins(8, 8, 8, 0);
    films->addWidget(m_films);
    stack->addLayout(films);
    m_reconnecting = new QLabel(storyChatText("The server is not answering. Reconnecting…"), content);
    m_reconnecting->setObjectName(QStringLiteral("filmsRail.reconnecting"));
    m_reconnecting->setFont(uiFont(11));
    m_reconnecting->setWordWrap(true);
    m_reconnecting->setContentsMargins(14, 4, 14, 4);
    stack->addWidget(m_reconnecting);
    stack->addStretch(1);
    scroll->setWidget(content);
    // Must follow setWidget, which turns autoFillBackground on for the widget it is given; set
    // earlier, this would be undone and the content would paint its own background over the rail.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    connect(&state, &StoryChatWorkspaceState::filmChanged, this, &StoryChatFilmsRail::refresh);
    connect(&state, &StoryChatWorkspaceState::openingChanged, this, &StoryChatFilmsRail::refresh);
    // Connects only to a list that is already installed, so StoryChatFilmList::install has to run
    // before the rail is built for outage changes to reach refresh through this signal.
    if (StoryChatFilmList *list = StoryChatFilmList::of(state))
        connect(list, &StoryChatFilmList::progressChanged, this, &StoryChatFilmsRail::refresh);
    if (StoryboardProjects *projects = StoryboardProjects::of(state.model())) {
        connect(projects, &StoryboardProjects::stateChanged, this, &StoryChatFilmsRail::refresh);
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &StoryChatFilmsRail::refresh);
    }
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatFilmsRail::restyle);
    // Has to come last: restyle and the refresh it ends in use the widgets made above without null
    // checks.
    restyle();
}

void StoryChatFilmsRail::openListedFilm(const StoryChatConversation &film)
{
    if (!m_state || (m_state->selected() && m_state->selected()->id == film.id))
        return;
    // The step may be unset, and then the click has no effect. The callback is empty because the
    // rail follows the film through its signal connections, not through the end of the task.
    if (m_state->steps().openThread)
        QCoro::connect(m_state->steps().openThread(film), this, [] {});
}

// The flag is stored before refresh, which reads it to drop the home text, the switch and the
// progress block; the stage rail and status panel are told separately.
void StoryChatFilmsRail::setCompact(bool compact)
{
    m_compact = compact;
    m_stages->setCompact(compact);
    m_status->setCompact(compact);
    refresh();
}

void StoryChatFilmsRail::refresh()
{
    if (!m_state)
        return;
    const StoryChatWorkspaceState &state = *m_state;
    m_home->setText(m_compact ? QString() : storyChatText("Home"));
    // Named in either width: compact, its chevron alone shows.
    setControlName(*m_home, storyChatText("Back to Home"));
    const std::optional<StoryChatConversation> film = shownFilm(state);
    m_switch->setVisible(film.has_value() && !m_compact);
    if (film)
        m_switch->setProject(film->project);
    // While a film is only being opened, the switch shows but stays disabled; it becomes usable
    // once the film is selected.
    m_switch->setEnabled(state.selected().has_value());
    m_status->setEnabled(state.selected().has_value() || state.draft().has_value());
    m_films->setSelectedID(state.selected() ? std::optional<QString>(state.selected()->id) : std::nullopt);

    // The block keeps its room while the film's storyboard loads, when the film is known to have scenes.
    const std::optional<ShotProgress> progress = filmProgress(state);
    // A film with 6 scenes and no progress yet shows the block blank, and its parts later appear
    // without moving the film list below. With 0 scenes and no progress the block is hidden and
    // takes no room.
    const bool keepsRoom = progress || (film && film->project.sceneCount > 0);
    m_progress->setVisible(!m_compact && keepsRoom);
    const ShotProgress shown = progress.value_or(ShotProgress{});
    m_progressText->setText(QStringLiteral("%1 / %2").arg(shown.shot).arg(shown.total));
    // At least 1, since a QProgressBar with a range of 0 to 0 shows a busy indicator. The range is
    // set before the value because a value outside it is ignored: shot 5 of 12 gives the text "5 /
    // 12", the range 0 to 12 and the value 5.
    m_progressBar->setRange(0, int(std::max<qint64>(shown.total, 1)));
    m_progressBar->setValue(int(shown.shot));
    // Hidden parts keep their room (retainSizeWhenHidden).
    for (QWidget *each : m_progress->findChildren<QWidget *>())
        each->setVisible(progress.has_value());
    const StoryChatFilmList *list = StoryChatFilmList::of(state);
    m_reconnecting->setVisible(list && list->listReconnecting());
}

void StoryChatFilmsRail::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setTextColour(m_home, secondaryColor(scheme));
    for (QLabel *label : m_progress->findChildren<QLabel *>())
        setTextColour(label, secondaryColor(scheme));
    setTextColour(m_reconnecting, secondaryColor(scheme));
    // HexArgb keeps the alpha in the colour string; the default form of name() drops it, and the
    // track's 0.1 opacity would come out solid.
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 2px; background: %1; }"
                                                "QProgressBar::chunk { border-radius: 2px; background: %2; }")
                                     .arg(withOpacity(primaryColor(scheme), 0.1).name(QColor::HexArgb),
                                         namedColor(NamedColor::appMint, scheme).name(QColor::HexArgb)));
    refresh();
}

} // namespace tessary
