/*
 * Holds the state behind the recent strip and its rename and translate sheets, between the view
 * and the shared StoryboardProjects list. Reads are computed from that list and the stored hidden
 * ids on each call, and changed() tells the view to ask again. Service work runs in coroutines:
 * each sets its busy mark before the first wait, and checks through a QPointer that its object
 * still exists before touching members afterwards. Copying and translating both need the account
 * scope first, then the project's thread, then the action, whose receipt is found by action,
 * thread, scope and key.
 */
#include "Tessary/storyboard/ui/creation/StoryboardRecentState.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/data/FilmLanguage.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"
#include "Tessary/ui/ScrollGuard.h"

namespace tessary {

std::shared_ptr<Defaults> standardDefaultsOf(const AppModel &model)
{
    // The result is null when the environment holds neither store, so the state objects here test
    // it before use.
    const AppEnvironment &environment = model.environment();
    return environment.standardDefaults ? environment.standardDefaults : environment.defaults;
}

namespace {

// The project's story-chat thread: `thread_id` of the ensured thread, read as a string, a number or a bool.
QCoro::Task<QString> ensuredThread(QPointer<WorkspaceToolHub> hub, QString projectID, QString scope)
{
    // The parameters are values, not references: the coroutine's frame must own them, as the
    // caller's strings may be gone by the time it resumes.
    co_return co_await askFilmThread(hubToolCaller(hub, std::move(scope)), std::move(projectID));
}

} // namespace

// --- StoryboardRecentState ---

StoryboardRecentState::StoryboardRecentState(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_defaults(standardDefaultsOf(model))
    , m_sleeper(model.environment().sleeper)
{
    // Without both a store and a sleeper there is no runner, and duplicate() then returns at once.
    if (m_defaults && m_sleeper)
        m_duplicate = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    if (StoryboardProjects *projects = StoryboardProjects::of(model)) {
        connect(projects, &StoryboardProjects::projectsChanged, this, &StoryboardRecentState::changed);
        connect(projects, &StoryboardProjects::stateChanged, this, &StoryboardRecentState::changed);
    }
}

StoryboardRecentState::~StoryboardRecentState()
{
    // The action refers to the defaults and the sleeper held here: it goes first.
    delete m_duplicate;
}

QString StoryboardRecentState::text(const char *english) const
{
    // The English text is itself the lookup key, so it also serves as the fallback once the model
    // is gone.
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

QSet<QString> StoryboardRecentState::hiddenIDs() const
{
    // Read from the store on each call and not cached, so hide() adds to what is stored at that
    // moment.
    return m_defaults ? decodeHiddenStoryboards(m_defaults->value(QString::fromLatin1(kHiddenStoryboardsKey)).toString())
                      : QSet<QString>{};
}

std::vector<StoryboardProject> StoryboardRecentState::visibleProjects() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return {};
    // This can be empty while the list is not, when each listed project is hidden. The loading and
    // failure checks below look at the list itself, so such a strip does not count as unread.
    return visibleStoryboards(projects->storyboardProjects(ProjectOrigin::storyboard), hiddenIDs());
}

bool StoryboardRecentState::hasMore() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    return projects && projects->storyboardProjectsNextOffset().has_value();
}

bool StoryboardRecentState::loadingFirst() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    return projects && projects->storyboardProjects().empty()
        && projects->storyboardState().which == StoryboardWorkspaceState::Case::loading;
}

std::optional<QString> StoryboardRecentState::listFailure() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // Emptiness of the list splits a failed read in two: with nothing listed it is reported here,
    // otherwise by readFailure(). The two never give a text for the same state.
    if (!projects || !projects->storyboardProjects().empty()
        || projects->storyboardState().which != StoryboardWorkspaceState::Case::failed)
        return std::nullopt;
    return projects->storyboardState().text;
}

std::optional<QString> StoryboardRecentState::readFailure() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects || projects->storyboardProjects().empty()
        || projects->storyboardState().which != StoryboardWorkspaceState::Case::failed)
        return std::nullopt;
    return projects->storyboardState().text;
}

bool StoryboardRecentState::offersConnect() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // The model needs no test of its own here: projects is non-null only when m_model was.
    return projects && projects->storyboardState().which == StoryboardWorkspaceState::Case::failed
        && !m_model->hasClient(m_model->selectedProviderID());
}

void StoryboardRecentState::askToConnect()
{
    if (m_model)
        m_model->setShowingConnection(true);
}

void StoryboardRecentState::setRenaming(std::optional<StoryboardProject> project)
{
    m_renaming = std::move(project);
    Q_EMIT changed();
}

void StoryboardRecentState::setTranslating(std::optional<StoryboardProject> project)
{
    m_translating = std::move(project);
    Q_EMIT changed();
}

void StoryboardRecentState::hide(const StoryboardProject &project)
{
    if (!m_defaults)
        return;
    QSet<QString> hidden = hiddenIDs();
    hidden.insert(project.id);
    // The whole set is written back, as the store keeps one text for the key. Hiding a project
    // twice changes nothing, because a set holds an id once.
    m_defaults->setValue(QString::fromLatin1(kHiddenStoryboardsKey), encodeHiddenStoryboards(hidden));
    // Sent by hand, since the constructor forwards signals of the project list only and a write to
    // the store is not one of them.
    Q_EMIT changed();
}

void StoryboardRecentState::showHidden()
{
    if (!m_defaults)
        return;
    m_defaults->setValue(QString::fromLatin1(kHiddenStoryboardsKey), QString());
    Q_EMIT changed();
}

QCoro::Task<> StoryboardRecentState::refresh()
{
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
        co_await projects->loadStoryboardProjects();
}

QCoro::Task<> StoryboardRecentState::loadIfUnread()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // The second test also reads again a list that was read and came back empty, so a first
    // storyboard made elsewhere can turn up when the strip next appears.
    if (projects && (!projects->storyboardProjectsRead() || projects->storyboardProjects().empty()))
        co_await projects->loadStoryboardProjects();
}

QCoro::Task<> StoryboardRecentState::loadMore()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (m_loadingMore || !projects)
        co_return;
    const QPointer<StoryboardRecentState> self(this);
    // Set before the wait, so that a second call made while the page is on its way returns at the
    // guard above.
    m_loadingMore = true;
    Q_EMIT changed();
    co_await projects->loadMoreStoryboardProjects();
    if (!self)
        co_return;
    m_loadingMore = false;
    Q_EMIT changed();
}

QCoro::Task<> StoryboardRecentState::open(StoryboardProject project)
{
    // A click at the end of a scroll of the row is not a choice of the card under the pointer.
    if (!ScrollGuard::shared().allowsHover())
        co_return;
    // Reached only when the scroll guard lets the click through; the project was taken by value,
    // so it can be handed on whole.
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
        co_await projects->selectStoryboard(std::move(project));
}

void StoryboardRecentState::setDuplicating(std::optional<QString> id)
{
    // The id is also the lock of duplicate(): while it is set, a further copy of any project is
    // refused. Each path that set it must clear it again.
    m_duplicating = std::move(id);
    Q_EMIT changed();
}

void StoryboardRecentState::setFailure(std::optional<QString> text)
{
    m_failure = std::move(text);
    Q_EMIT changed();
}

QCoro::Task<> StoryboardRecentState::duplicate(StoryboardProject project)
{
    if (m_duplicating || !m_model || !m_duplicate)
        co_return;
    const QPointer<StoryboardRecentState> self(this);
    const QPointer<WorkspaceToolHub> hub(WorkspaceToolHub::of(*m_model));
    // The scope is fixed here and used for the thread, the run and the receipt alike, so one copy
    // stays with one account even if the account changes during a wait.
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    if (!scope) {
        setFailure(text("Connect Vemaris to copy a storyboard."));
        co_return;
    }
    // An earlier failure is cleared before the lock is taken, so the old sentence is not shown
    // beside the new copy in progress.
    setFailure(std::nullopt);
    setDuplicating(project.id);
    QString thread;
    try {
        thread = co_await ensuredThread(hub, project.id, *scope);
    } catch (...) {
        // The strip may have been destroyed during the wait; then there is no one to tell, and
        // touching a member would be undefined behaviour.
        if (self) {
            setFailure(actionFailureMessage(std::current_exception()));
            setDuplicating(std::nullopt);
        }
        co_return;
    }
    if (!self)
        co_return;
    const QString key = QStringLiteral("project");
    const QString action = QStringLiteral("duplicate_project");
    // The title is made from the project as it was when the copy was asked for, in the
    // application's current language.
    const JSONValue::Object parameters{
        {QStringLiteral("title"), JSONValue(storyboardCopyTitle(project.title, AppLanguage::current()))}};
    SceneFreeAction *runner = m_duplicate;
    co_await runner->run(action, parameters, thread, *scope, key, hubToolCaller(hub, *scope));
    if (!self)
        co_return;
    // The runner reports a failed run through error() rather than through this coroutine's result,
    // so it is read before the result is looked at.
    if (runner->error()) {
        setFailure(*runner->error());
        setDuplicating(std::nullopt);
        co_return;
    }
    // The copy's id as it goes back to the service (an id of another kind names no copy).
    const std::optional<QString> copyID
        = runner->lastResult() ? paidAnswerID(*runner->lastResult(), QStringLiteral("storyboard_id")) : std::nullopt;
    // A finished copy forgets its receipt, so that the next copy of this project is a new request.
    if (runner->complete())
        runner->acknowledge(action, thread, *scope, key);
    StoryboardProjects *projects = StoryboardProjects::of(*m_model);
    if (projects) {
        // The list object can go away during the read separately from this strip, so both are
        // checked before the copy is looked up.
        const QPointer<StoryboardProjects> heldProjects(projects);
        co_await projects->loadStoryboardProjects();
        if (self && heldProjects && copyID) {
            // The copy opens only if it is among the projects listed after the read. If it is not
            // there, or its id could not be read, the copy still counts as made and just does not
            // open.
            const std::vector<StoryboardProject> &listed = heldProjects->storyboardProjects();
            const auto copy = std::find_if(listed.begin(), listed.end(),
                [&copyID](const StoryboardProject &each) { return each.id == *copyID; });
            if (copy != listed.end())
                co_await heldProjects->selectStoryboard(*copy);
        }
    }
    // The lock is held until the copy has been opened, not just made, so a second copy cannot
    // start in between.
    if (self)
        setDuplicating(std::nullopt);
}

// --- StoryboardRenameState ---

StoryboardRenameState::StoryboardRenameState(AppModel &model, StoryboardProject project, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_project(std::move(project))
    , m_title(m_project.title)
{
}

void StoryboardRenameState::setTitle(QString title)
{
    // Equal text sends no signal, so a field that writes back the title it was just given does not
    // start another round of updates.
    if (title == m_title)
        return;
    m_title = std::move(title);
    Q_EMIT changed();
}

bool StoryboardRenameState::canSave() const
{
    // Uses the same rule as save(), so the button and the save agree on what is worth saving.
    return !m_busy && storyboardRenameTitle(m_title, m_project.title).has_value();
}

QCoro::Task<bool> StoryboardRenameState::save()
{
    // The trimmed title is copied out before the wait; typing during the save changes m_title but
    // not what is sent.
    const std::optional<QString> title = storyboardRenameTitle(m_title, m_project.title);
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (m_busy || !title || !projects)
        co_return false;
    const QPointer<StoryboardRenameState> self(this);
    m_busy = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        // The exception is kept as text and handled after the catch block, so success and failure
        // share the one path that clears m_busy.
        co_await projects->saveProjectTitle(m_project.id, *title);
    } catch (...) {
        failure = actionFailureMessage(std::current_exception());
    }
    // The outcome is in a local variable, so the caller still gets a true answer when the sheet
    // was closed during the save.
    if (!self)
        co_return !failure;
    m_busy = false;
    // A failure keeps the earlier text until the next one replaces it.
    if (failure)
        m_error = failure;
    Q_EMIT changed();
    co_return !failure;
}

// --- StoryboardTranslateState ---

StoryboardTranslateState::StoryboardTranslateState(AppModel &model, StoryboardProject project, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_project(std::move(project))
    , m_defaults(standardDefaultsOf(model))
    , m_sleeper(model.environment().sleeper)
{
    if (m_defaults && m_sleeper) {
        // The operation is also given the model's saved work, the same store findHeldLanguage()
        // searches for a translation sent earlier.
        m_operation = new ScenePaidAction(*m_defaults, *m_sleeper, &model.savedWork(), this);
        // These signals can alter what confirmableCredits() or the price lines give, so each is
        // passed on as changed().
        for (auto signal : {&ScenePaidAction::busyChanged, &ScenePaidAction::errorChanged,
                 &ScenePaidAction::completeChanged, &ScenePaidAction::currentPriceChanged,
                 &ScenePaidAction::usuallyUpToChanged})
            connect(m_operation, signal, this, &StoryboardTranslateState::changed);
        // A language chosen while the run was busy is quoted once it ends.
        connect(m_operation, &ScenePaidAction::busyChanged, this, [this] {
            // busyChanged comes at the start of a run as well as at its end; only the end, with a
            // language waiting, goes on.
            if (m_operation->busy() || !m_quoteAfterRun)
                return;
            // Cleared before quoting, so that one waiting change leads to one quote and not to
            // another after each later run.
            m_quoteAfterRun = false;
            QCoro::connect(quote(), this, [] {});
        });
    }
}

StoryboardTranslateState::~StoryboardTranslateState()
{
    // As a child it would otherwise be deleted by the QObject base destructor, which runs after
    // m_defaults and m_sleeper have been released, though it was built on references to both.
    delete m_operation;
}

QList<FilmLanguage> StoryboardTranslateState::languages() const
{
    // Without a hub there are no tools to read languages from, so the built-in list stands in and
    // the sheet still has choices.
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    if (!hub)
        return FilmLanguage::builtIn();
    const std::vector<MCPTool> tools = hub->workspaceTools();
    return FilmLanguage::options(QList<MCPTool>(tools.begin(), tools.end()));
}

void StoryboardTranslateState::setLanguage(QString code)
{
    // Picking the language already shown is no change: it asks for no quote and does not set
    // m_languageChosen.
    if (code == m_language)
        return;
    m_languageChosen = true;
    m_language = std::move(code);
    Q_EMIT changed();
    // A quote is not started during a run. If the language changes several times meanwhile, the
    // flag is simply set again and the one later quote reads the last choice.
    if (m_operation && m_operation->busy())
        m_quoteAfterRun = true;
    else
        QCoro::connect(quote(), this, [] {});
}

std::optional<double> StoryboardTranslateState::confirmableCredits() const
{
    // The last test hides a price that belongs to another language: after a switch from es-ES to
    // fr-FR, m_quotedLanguage is still es-ES and nothing can be confirmed until the new quote
    // ends. Before the first quote it is nullopt, which equals no language.
    if (!m_operation || m_operation->busy() || m_operation->complete() || m_quotedLanguage != m_language)
        return std::nullopt;
    return translateConfirmableCredits(m_operation->price());
}

QString StoryboardTranslateState::quoteKey() const
{
    // For es-ES this is "project.es-ES". quote() and findHeldLanguage() build the same form
    // themselves; if one of the three differed, a held translation would not be found under its
    // key.
    return QStringLiteral("project.") + m_language;
}

QCoro::Task<bool> StoryboardTranslateState::ensureThread(QString scope)
{
    // Once found, the thread is kept for the life of the sheet, so later quotes skip the service
    // call.
    if (m_thread)
        co_return true;
    const QPointer<StoryboardTranslateState> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    std::optional<QString> thread;
    try {
        thread = co_await ensuredThread(hub, m_project.id, scope);
    } catch (...) {
        // No thread: no price is shown and Translate stays off; the next change of language tries again.
    }
    // A failed request leaves thread empty and m_thread unset, which is why the next quote asks
    // afresh.
    if (!self || !thread)
        co_return false;
    m_thread = thread;
    Q_EMIT changed();
    co_return true;
}

std::optional<QString> StoryboardTranslateState::findHeldLanguage(const QString &scope) const
{
    if (!m_model || !m_thread)
        return std::nullopt;
    // The current language goes first, so it wins if several translations are held. With es-ES
    // chosen and fr-FR, es-ES offered, the order tried is es-ES, fr-FR.
    QStringList codes{m_language};
    for (const FilmLanguage &offered : languages()) {
        if (!codes.contains(offered.code))
            codes << offered.code;
    }
    for (const QString &code : codes) {
        if (ScenePaidAction::holdsRequest(&m_model->savedWork(), QStringLiteral("translate_project"), *m_thread, scope,
                QStringLiteral("project.") + code))
            return code;
    }
    return std::nullopt;
}

QCoro::Task<> StoryboardTranslateState::quote()
{
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    // The scope is tested before the counter moves, so a call that cannot quote does not make a
    // running quote out of date.
    if (!scope || !m_operation)
        co_return;
    const QPointer<StoryboardTranslateState> self(this);
    // Numbers this call. If quote 1 is waiting when a new language starts quote 2, m_quotes
    // becomes 2, and quote 1 sees on its return that it is no longer the latest.
    const quint64 serial = ++m_quotes;
    const bool threadReady = co_await ensureThread(*scope);
    if (!threadReady || !self)
        co_return;
    // A translation sent before whose answer was lost is this sheet's until settled: it opens on its language.
    if (!m_languageChosen && serial == m_quotes) {
        // Must come after ensureThread(), since held requests are looked up by thread. It is
        // skipped once a person has chosen, so their choice is not replaced.
        m_heldLanguage = findHeldLanguage(*scope);
        if (m_heldLanguage && *m_heldLanguage != m_language) {
            m_language = *m_heldLanguage;
            Q_EMIT changed();
        }
    }
    // Read after the thread is known, so a held language or a choice made meanwhile is the one
    // quoted. The copy then stays fixed while m_language may move on.
    const QString language = m_language;
    // (Texts made outside the awaited expression: GCC mishandles literals inside it.)
    const QString action = QStringLiteral("translate_project");
    JSONValue::Object parameters{{QStringLiteral("target_language"), JSONValue(language)}};
    const QString key = QStringLiteral("project.") + language;
    co_await m_operation->quote(action, std::move(parameters), *m_thread, *scope, key, hubToolCaller(hub, *scope));
    // Only the latest quote names the language of the price shown (an earlier one's answer changes nothing).
    if (!self || serial != m_quotes)
        co_return;
    // Set only now that the quote has ended; together with m_language it is what lets
    // confirmableCredits() give a price.
    m_quotedLanguage = language;
    Q_EMIT changed();
}

QCoro::Task<> StoryboardTranslateState::confirm(double credits)
{
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    // The credits the person saw must equal those on offer now. If the price was 12 and is now 15,
    // or there is none to confirm, the call does nothing. This also shuts out a second confirm
    // during a run.
    if (!scope || !m_thread || !m_operation || confirmableCredits() != credits)
        co_return;
    const QPointer<StoryboardTranslateState> self(this);
    // quoteKey() uses the language chosen now, which the check above has shown to be the quoted
    // one, so the run is tied to the request that was priced.
    co_await m_operation->run(QStringLiteral("translate_project"), credits, *m_thread, *scope, quoteKey(),
        hubToolCaller(hub, *scope));
    // A run that ended without completing leaves the list alone; its error reaches the view
    // through the signals connected in the constructor.
    if (!self || !m_operation->complete())
        co_return;
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
        co_await projects->loadStoryboardProjects();
}

} // namespace tessary
