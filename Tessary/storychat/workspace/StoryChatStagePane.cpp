/*
 * Chooses what the film screen's pane shows from the stage, the film, the loaded storyboard and a
 * running opening, then shows the matching widgets: idea bar, production view, board or
 * conversation. The free functions make that choice and build the bar's and the button's models;
 * pressing the button leads into StoryChatShootAll. The constructor ties the signals of the state
 * and its helpers to scheduleRefresh, and refresh works everything out again from the live state,
 * so a signal needs to carry no data. The production view and the board are made when first
 * needed, hidden while another content shows and replaced when the film changes.
 */
#include "Tessary/storychat/workspace/StoryChatStagePane.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// One day in seconds, 86400: the most ideaTargetSeconds returns.
constexpr qint64 kLongestTarget = 24 * 3600;

} // namespace

// The first match wins. An opening hides even a missing film, and the board does not wait for the
// storyboard. The production stages do: scenes or frames with the storyboard not loaded shows the
// idea until it is, and then a refresh moves on to production.
StoryChatPaneContent stagePaneContent(StoryChatStage stage, bool filmSelected, bool storyboardLoaded, bool opening)
{
    if (opening)
        return StoryChatPaneContent::opening;
    if (!filmSelected)
        return StoryChatPaneContent::conversation;
    if (stage == StoryChatStage::filmBoard)
        return StoryChatPaneContent::filmBoard;
    if (stage != StoryChatStage::idea && storyboardLoaded)
        return StoryChatPaneContent::production;
    return StoryChatPaneContent::idea;
}

std::optional<QString> embeddedProductionStep(StoryChatStage stage)
{
    // The production view has its own step names, which differ from the stage names in places:
    // scenes is "script", video is "videos", assembly is "export". There is no default label, so a
    // compiler that checks enum switches can point out a stage added later.
    switch (stage) {
    case StoryChatStage::scenes:
        return QStringLiteral("script");
    case StoryChatStage::characters:
        return QStringLiteral("cast");
    case StoryChatStage::references:
        return QStringLiteral("references");
    case StoryChatStage::frames:
        return QStringLiteral("frames");
    case StoryChatStage::video:
        return QStringLiteral("videos");
    case StoryChatStage::assembly:
        return QStringLiteral("export");
    case StoryChatStage::idea:
    case StoryChatStage::filmBoard:
        break;
    }
    // Idea and board have no embedded step. stagePaneContent does not pick production for them, so
    // refresh does not pass an empty step from here.
    return std::nullopt;
}

// Accepts a number or a string that holds one, and drops the fraction: 90.7 and "90.7" both give
// 90. Missing, zero, negative or unreadable values give none, and the bar then has no target
// field.
std::optional<qint64> ideaTargetSeconds(const JSONValue::Object &project)
{
    const auto found = project.find(QStringLiteral("target_duration"));
    if (found == project.end())
        return std::nullopt;
    std::optional<double> value;
    if (found->second.isNumber()) {
        value = found->second.asNumber();
    } else if (const std::optional<QString> text = found->second.asString()) {
        bool ok = false;
        const double read = text->toDouble(&ok);
        // Wholly a number: no white space around it.
        if (ok && !text->isEmpty() && !text->front().isSpace() && !text->back().isSpace())
            value = read;
    }
    if (!value || !std::isfinite(*value) || *value <= 0)
        return std::nullopt;
    // Capped while still a double, because converting a double too large for qint64 is undefined.
    // A target of 100000 becomes 86400.
    return qint64(std::min<double>(std::trunc(*value), double(kLongestTarget)));
}

StepSummaryBarModel ideaSummaryBarModel(std::optional<qint64> sceneCount, std::optional<qint64> targetSeconds,
    bool busy, bool everythingShot, std::function<void()> openScenes)
{
    StepSummaryBarModel model;
    model.title = storyChatText("Idea");
    model.subtitle = storyChatText("One paragraph the whole film is built from");
    StepSummaryBarModel::Field scenes;
    scenes.id = QStringLiteral("scenes");
    scenes.label = storyChatText("Scenes");
    // An ellipsis marks a count not known yet, so it is not mistaken for a film with 0 scenes.
    scenes.value = sceneCount ? QString::number(*sceneCount) : QStringLiteral("\u2026");
    model.fields.push_back(scenes);
    if (targetSeconds) {
        StepSummaryBarModel::Field target;
        target.id = QStringLiteral("runtime");
        target.label = storyChatText("Target");
        // Minutes are not split into hours, and seconds are padded to two digits: 125 gives 2:05
        // and 3725 gives 62:05.
        target.value = QStringLiteral("%1:%2").arg(*targetSeconds / 60).arg(*targetSeconds % 60, 2, 10, QLatin1Char('0'));
        target.hint = storyChatText("The film length set for the script.");
        model.fields.push_back(target);
    }
    StepSummaryBarModel::Action open;
    open.id = QStringLiteral("scenes");
    open.label = storyChatText("Open scenes \u2192");
    // An unknown count disables the button just as 0 does, since there may be nothing to open.
    open.disabled = sceneCount.value_or(0) == 0 || busy;
    open.run = std::move(openScenes);
    // The same action goes into exactly one place: the main button while scenes are left to shoot,
    // a secondary one once all are shot.
    if (everythingShot)
        model.secondary.push_back(open);
    else
        model.primary = open;
    return model;
}

// Returning none removes the button, while `disabled` keeps it visible but dead. It is removed
// where another step has to come first, that is, writing the script or assigning the director.
std::optional<StepSummaryBarModel::Action> shootAllAction(StoryChatWorkspaceState &state)
{
    if (!state.selected())
        return std::nullopt;
    if (FilmStatusFacts::of(state).scriptMissing)
        return std::nullopt;
    const AgentRunState &run = *state.agentRun();
    // Only a known "not assigned" hides the button; while the assignment is unknown it stays. A
    // director from the available list needs no assigning and never hides it.
    if (run.agentAssigned() == false && state.agent() && !state.agent()->isAvailable)
        return std::nullopt;
    StepSummaryBarModel::Action action;
    action.id = QStringLiteral("shoot.all");
    action.label = shootAllTitle(run);
    // Over a lost start the button only asks about the run already sent, so a price beside it
    // would suggest a new charge. Otherwise an estimate of "120 cr" is shown after a middle dot.
    if (const std::optional<QString> estimate = shootAllEstimate(run, AppLanguage::current()); estimate && !run.hasLostStart())
        action.price = QStringLiteral("\u00b7 ") + *estimate;
    const std::optional<QString> block = run.blockReason();
    action.hint = shootAllHint(run);
    action.disabled = block.has_value() || !state.agent() || !state.navigationState()->threadID();
    // Covers both halves of a press, the wait for the price and the wait for the start.
    action.busy = run.quoting() || run.starting();
    // The production view keeps this action, so a press could come after the state is gone; the
    // weak pointer turns it into nothing. The same holds when no StoryChatShootAll was installed.
    QPointer<StoryChatWorkspaceState> owner(&state);
    action.run = [owner] {
        if (StoryChatShootAll *shootAll = owner ? StoryChatShootAll::of(*owner) : nullptr)
            QCoro::connect(shootAll->requestShootAllQuote(), shootAll, [] {});
    };
    return action;
}

StoryChatStagePane::StoryChatStagePane(StoryChatWorkspaceState &state, QWidget *conversation, BoardFactory makeBoard,
    QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_makeBoard(std::move(makeBoard))
    , m_conversation(conversation)
{
    setObjectName(QStringLiteral("storyChatStagePane"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_ideaArea = new QWidget(this);
    m_ideaArea->setObjectName(QStringLiteral("storyChatStagePane.idea"));
    auto *ideaColumn = new QVBoxLayout(m_ideaArea);
    ideaColumn->setContentsMargins(0, 0, 0, 0);
    ideaColumn->setSpacing(0);
    m_ideaBar = new StepSummaryBar(m_ideaArea);
    m_ideaBar->setObjectName(QStringLiteral("storyChatStagePane.ideaBar"));
    auto *barFrame = new QWidget(m_ideaArea);
    auto *barPadding = new QVBoxLayout(barFrame);
    barPadding->setContentsMargins(26, 22, 26, 14);
    barPadding->addWidget(m_ideaBar);
    ideaColumn->addWidget(barFrame);
    auto *separator = new QWidget(m_ideaArea);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    // The colour is written into the palette and would not follow a theme change by itself, so the
    // same lambda runs now and at each change of scheme. With the separator as context, the
    // connection ends when the separator is destroyed.
    const auto paintSeparator = [separator] {
        QPalette palette = separator->palette();
        palette.setColor(QPalette::Window,
            withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.07));
        separator->setPalette(palette);
    };
    paintSeparator();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, separator, paintSeparator);
    ideaColumn->addWidget(separator);
    m_column->addWidget(m_ideaArea);
    // The conversation comes from outside and may be null. Adding it to the column makes this pane
    // its parent; the stretch of 1 gives it the height that the idea area above does not need.
    if (m_conversation)
        m_column->addWidget(m_conversation, 1);

    // The list deduces a single pointer type, so a signal can join this loop only if its signature
    // matches the others; the rest are connected one by one.
    for (auto signal : {&StoryChatWorkspaceState::filmChanged, &StoryChatWorkspaceState::openingChanged,
             &StoryChatWorkspaceState::newFilmChanged, &StoryChatWorkspaceState::messagesChanged})
        connect(&state, signal, this, &StoryChatStagePane::scheduleRefresh);
    connect(state.navigationState(), &StoryChatNavigationState::stageChanged, this, &StoryChatStagePane::scheduleRefresh);
    connect(state.idea(), &StoryChatIdeaState::projectChanged, this, &StoryChatStagePane::scheduleRefresh);
    connect(state.idea(), &StoryChatIdeaState::flagsChanged, this, &StoryChatStagePane::scheduleRefresh);
    connect(state.session(), &StoryChatSession::pendingChanged, this, &StoryChatStagePane::scheduleRefresh);
    connect(state.agentRun(), &AgentRunState::changed, this, &StoryChatStagePane::scheduleRefresh);
    connect(&state, &StoryChatWorkspaceState::directorChanged, this, &StoryChatStagePane::scheduleRefresh);
    if (StoryboardProjects *projects = StoryboardProjects::of(state.model())) {
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &StoryChatStagePane::scheduleRefresh);
        connect(projects, &StoryboardProjects::stateChanged, this, &StoryChatStagePane::scheduleRefresh);
    }
    // Called directly and not scheduled, so the pane already has its content when the constructor
    // returns.
    refresh();
}

StoryChatStagePane::~StoryChatStagePane() = default;

StoryboardProductionView *StoryChatStagePane::productionView() const
{
    // Null until a film's production steps are first shown. Not null does not mean visible,
    // because refresh hides the view on other contents.
    return m_production.data();
}

bool StoryChatStagePane::storyboardLoaded() const
{
    // Uses m_state without a test, so the caller must check it first, as refresh does.
    const StoryboardProjects *projects = StoryboardProjects::of(m_state->model());
    const std::optional<StoryChatConversation> &film = m_state->selected();
    return projects && film && projects->selectedStoryboardID() == film->project.id;
}

void StoryChatStagePane::scheduleRefresh()
{
    m_queuedRefresh.schedule();
}

void StoryChatStagePane::refresh()
{
    if (!m_state)
        return;
    StoryChatWorkspaceState &state = *m_state;
    const StoryChatStage stage = state.navigationState()->stage();
    const std::optional<StoryChatConversation> &film = state.selected();
    const bool loaded = storyboardLoaded();
    // The board stage without a way to draw the board shows the conversation.
    const StoryChatThreadOpening *opening = StoryChatThreadOpening::of(state);
    StoryChatPaneContent content =
        stagePaneContent(stage, film.has_value(), loaded, opening && opening->showsOpening());
    // The idea content also shows the conversation, so without a board factory the person keeps a
    // usable pane. It also guarantees that the board branch below never calls an empty factory.
    if (content == StoryChatPaneContent::filmBoard && !m_makeBoard)
        content = StoryChatPaneContent::idea;
    m_content = content;

    // The embedded production view of the film, made again for another film.
    if (content == StoryChatPaneContent::production && film) {
        // deleteLater lets a call still running inside the old view finish before it is destroyed.
        // Clearing the pointer at once is what makes the block below build the view for the new
        // film.
        if (m_production && m_productionThread != film->id) {
            m_production->deleteLater();
            m_production = nullptr;
        }
        const std::optional<QString> step = embeddedProductionStep(stage);
        if (!m_production) {
            StoryboardProductionView::Options options;
            options.embeddedStage = step;
            // A piece the steps show (the finished film) opens in the shell's viewer.
            options.openAsset = state.inputs().openAsset;
            QPointer<StoryChatWorkspaceState> owner(m_state);
            options.shootAll = shootAllAction(state);
            options.onNavigate = [owner](const QString &name) {
                // A name that is no known stage is ignored, and so is a request that comes after
                // the state is gone.
                if (const std::optional<StoryChatStage> to = storyChatStageFromRawValue(name); to && owner)
                    owner->saveStage(*to);
            };
            m_production = new StoryboardProductionView(&state.model(), film->project, std::move(options), this);
            m_production->setObjectName(QStringLiteral("storyChatStagePane.production"));
            m_productionThread = film->id;
            m_column->addWidget(m_production, 1);
        } else {
            // For the same film the view is kept and only told its step and a fresh Shoot all
            // action, whose label, price and disabled state may have changed since the last
            // refresh.
            m_production->setEmbeddedStage(step);
            m_production->setShootAll(shootAllAction(state));
        }
    }
    // Outside the branch above, so that leaving the production stages hides the view; returning to
    // the same film finds it as it was.
    if (m_production)
        m_production->setVisible(content == StoryChatPaneContent::production);

    if (content == StoryChatPaneContent::filmBoard && film) {
        if (m_board && m_boardStoryboard != film->project.id) {
            m_board->deleteLater();
            m_board = nullptr;
        }
        if (!m_board) {
            m_board = m_makeBoard(film->project.id, this);
            m_boardStoryboard = film->project.id;
            // The factory may return null. m_board then stays null, and the next refresh on this
            // stage asks the factory again.
            if (m_board)
                m_column->addWidget(m_board, 1);
        }
    }
    if (m_board)
        m_board->setVisible(content == StoryChatPaneContent::filmBoard);

    const bool idea = content == StoryChatPaneContent::idea;
    m_ideaArea->setVisible(idea);
    if (idea) {
        // The scenes: the idea's own list, else the loaded storyboard's, else none yet.
        const JSONValue::Object &project = state.idea()->project();
        qint64 count = 0;
        const auto scenes = project.find(QStringLiteral("scenes"));
        // An empty idea list counts as no list: with 0 entries there and 6 scenes in the loaded
        // storyboard the bar shows 6.
        if (scenes != project.end() && scenes->second.asArray() && !scenes->second.asArray()->empty())
            count = qint64(scenes->second.asArray()->size());
        else if (loaded)
            count = qint64(StoryboardProjects::of(state.model())->storyboardScenes().size());
        // A count above 0 is trusted from either source. Zero is shown as 0 only when the
        // storyboard is loaded and no script is loading; until then the bar shows the ellipsis.
        const bool known = (loaded && !state.idea()->scriptLoading()) || count != 0;
        bool everythingShot = false;
        if (loaded) {
            const FilmSceneCounts counts = filmSceneCounts(StoryboardProjects::of(state.model())->storyboardScenes());
            // Requiring at least one scene in the film keeps an empty one from passing as
            // finished, since 0 shot of 0 would satisfy the second test.
            everythingShot = counts.inFilm > 0 && counts.shot >= counts.inFilm;
        }
        QPointer<StoryChatWorkspaceState> owner(m_state);
        m_ideaBar->setModel(ideaSummaryBarModel(known ? std::optional(count) : std::nullopt,
            ideaTargetSeconds(project), state.busy() || state.session()->pending().has_value(), everythingShot,
            [owner] {
                if (owner)
                    owner->saveStage(StoryChatStage::scenes);
            }));
    }
    // The conversation area shows on the Idea stage, without a film and while a film is opened.
    if (m_conversation)
        m_conversation->setVisible(content == StoryChatPaneContent::idea || content == StoryChatPaneContent::conversation
            || content == StoryChatPaneContent::opening);
}

} // namespace tessary
