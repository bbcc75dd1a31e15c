/*
 * Loads the film worlds belonging to one storyboard through workspace tool calls, and runs the
 * actions that link or create a world. start, and after it a change of storyboard or account,
 * leads to refresh, which replaces a running load. A load asks for the film's thread first, then
 * reads settings, worlds and the linked world's board, emitting changed as results arrive. Actions
 * share one operation, need the thread a load has found, and reload when they succeed. The board
 * can be deleted while a coroutine is suspended, so members are touched after an await only once
 * it is known to exist.
 */
#include "Tessary/films/FilmBoard.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatEnvironment.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

namespace tessary {

namespace {

// One tool call of the board for the account scope its operation began with. Once the board is gone the remaining
// calls are not sent (an action's receipt stays for a later board to resume).
QCoro::Task<JSONValue::Object> callForBoard(QPointer<WorkspaceToolHub> hub, QPointer<QObject> board, QString scope,
    QString name, JSONValue::Object arguments)
{
    // The board pointer serves only as a sign of life. Throwing the cancellation error lets load
    // end quietly instead of showing a failure.
    if (!board || !hub)
        throw CancellationError();
    JSONValue::Object answer = co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

WorkspaceToolCaller boardCaller(QPointer<WorkspaceToolHub> hub, QPointer<QObject> board, QString scope)
{
    // The scope is fixed when the caller is made, so all calls of one operation carry the same
    // account scope even if the account changes halfway.
    return [hub, board, scope](QString name, JSONValue::Object arguments) {
        return callForBoard(hub, board, scope, std::move(name), std::move(arguments));
    };
}

} // namespace

FilmBoard::FilmBoard(AppModel &model, QString storyboardID, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_hub(WorkspaceToolHub::of(model))
    , m_scopeWatch(new AccountScopeWatch(model, this))
    , m_storyboardID(std::move(storyboardID))
{
    const AppEnvironment &environment = model.environment();
    // The boot clock is preferred, then the environment's ordinary clock, then a system clock, so
    // m_bootClock is set from here on.
    m_bootClock = environment.bootClock ? environment.bootClock : environment.clock;
    if (!m_bootClock)
        m_bootClock = std::make_shared<SystemClock>();
    m_defaults = environmentStandardDefaults(environment);
    m_sleeper = environmentSleeper(environment);
    m_operation = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    for (const auto signal : {&SceneFreeAction::busyChanged, &SceneFreeAction::errorChanged})
        connect(m_operation, signal, this, &FilmBoard::changed);
    // Another account is another board: the running load is replaced.
    connect(m_scopeWatch, &AccountScopeWatch::scopeChanged, this, [this] {
        if (m_started)
            refresh();
    });
}

FilmBoard::~FilmBoard()
{
    // Loads are cancelled before any member goes away.
    m_loads.cancel();
    // The action refers to the defaults and the sleeper held here: it goes first.
    delete m_operation;
}

void FilmBoard::setStoryboardID(QString storyboardID)
{
    if (storyboardID == m_storyboardID)
        return;
    // Before start the new ID is only stored; the first load then picks it up.
    m_storyboardID = std::move(storyboardID);
    if (m_started)
        refresh();
}

std::vector<FilmWorld> FilmBoard::shownWorlds() const
{
    return worldsLinkedFirst(m_worlds, m_linkedWorldID);
}

const FilmWorld *FilmBoard::linkedWorld() const
{
    return linkedFilmWorld(m_worlds, m_linkedWorldID);
}

bool FilmBoard::busy() const
{
    return m_operation->busy();
}

std::optional<QString> FilmBoard::shownFailure() const
{
    // A failed load hides an action's error until the next load clears m_failure.
    return m_failure ? m_failure : m_operation->error();
}

bool FilmBoard::canCreateWorld(const QString &typed) const
{
    return !busy() && !trimmedWorldName(typed).isEmpty();
}

std::optional<QString> FilmBoard::accountScope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

void FilmBoard::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit changed();
}

void FilmBoard::start()
{
    m_started = true;
    refresh();
}

void FilmBoard::refresh()
{
    // Nobody awaits this load. The guarded pointer covers the case that the board is gone by the
    // time the body runs.
    m_loads.start([board = QPointer<FilmBoard>(this)](CancellationToken token) -> QCoro::Task<> {
        if (board)
            co_await board->load(token);
    });
}

QCoro::Task<> FilmBoard::reload()
{
    // Being replaced by a newer load counts as a normal end here, so runAction can still report
    // success. Other failures are caught inside load and end up in m_failure.
    try {
        auto loading = m_loads.run([board = QPointer<FilmBoard>(this)](CancellationToken token) -> QCoro::Task<> {
            if (board)
                co_await board->load(token);
        });
        co_await std::move(loading);
    } catch (const CancellationError &) {
        // A newer load took its place.
    }
}

QCoro::Task<> FilmBoard::load(CancellationToken token)
{
    const std::optional<QString> scope = accountScope();
    if (!scope)
        co_return;
    QPointer<FilmBoard> self(this);
    // Taken only after the scope check: a load that leaves early for want of an account does not
    // become the newest, so the load it replaced still lowers the loading flag.
    const quint64 number = ++m_loadNumber;
    m_failure.reset();
    m_loading = true;
    emit changed();
    // A cancelled load touches nothing more; the newest load alone lowers `loading`.
    const auto stopped = [&]() -> bool {
        // Tested first, because the lines below read members. It has to be called after each
        // await, before anything is stored.
        if (!self)
            return true;
        if (!token.isCancelled())
            return false;
        if (number == m_loadNumber)
            setLoading(false);
        return true;
    };
    const WorkspaceToolCaller call = boardCaller(m_hub, QPointer<QObject>(this), *scope);
    const ProductionReader reader(call, m_bootClock);
    // (Texts made outside the awaited expressions: GCC mishandles literals inside them.)
    const QString settingsResource = QStringLiteral("project_settings");
    const QString worldsResource = QStringLiteral("film_worlds");
    const QString boardResource = QStringLiteral("film_board");
    try {
        const QString thread = co_await askFilmThread(call, m_storyboardID);
        if (stopped())
            co_return;
        // Stored before the other reads, so actions have their thread even if one of those reads
        // fails.
        if (m_thread != thread) {
            m_thread = thread;
            emit changed();
        }
        const JSONValue settings = co_await reader.read(settingsResource, thread, {}, token);
        if (stopped())
            co_return;
        const JSONValue worlds = co_await reader.read(worldsResource, thread, {}, token);
        if (stopped())
            co_return;
        m_worlds = filmWorldsFrom(worlds);
        m_linkedWorldID = linkedFilmWorldID(settings);
        // Cleared together with the new worlds, so entities of a previously linked world are not
        // shown while the board is being read. Without a linked world the list stays empty.
        m_entities.clear();
        emit changed();
        if (const std::optional<QString> linked = m_linkedWorldID) {
            const JSONValue::Object parameters{{QStringLiteral("id"), JSONValue(*linked)}};
            const JSONValue board = co_await reader.read(boardResource, thread, parameters, token);
            if (stopped())
                co_return;
            m_entities = filmWorldEntitiesFrom(board);
        }
        m_loaded = true;
        // Set directly rather than through setLoading, so the results and the lowered flag reach
        // listeners in a single changed signal.
        if (number == m_loadNumber)
            m_loading = false;
        emit changed();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // stopped covers a cancelled token and a deleted board; isCancellation adds a cancellation
        // thrown by the call itself. Neither is shown as a failure.
        if (stopped() || isCancellation(error)) {
            if (self && number == m_loadNumber)
                setLoading(false);
            co_return;
        }
        m_failure = actionFailureMessage(error);
        if (number == m_loadNumber)
            m_loading = false;
        emit changed();
    }
}

QCoro::Task<bool> FilmBoard::runAction(QString action, JSONValue::Object parameters, bool creation)
{
    const std::optional<QString> scope = accountScope();
    // One action at a time, and none before a load has found the thread.
    if (!scope || !m_thread || busy())
        co_return false;
    QPointer<FilmBoard> self(this);
    // Copied before the await, because a load running meanwhile may change m_thread; acknowledge
    // must name the same thread and scope as run did.
    const QString thread = *m_thread;
    const QString part = QString::fromLatin1(kReceiptPart);
    co_await m_operation->run(action, std::move(parameters), thread, *scope, part, boardCaller(m_hub, QPointer<QObject>(this), *scope));
    // self is tested before m_operation, which the board's destructor deletes.
    if (!self || !m_operation->complete())
        co_return false;
    // Taken: the receipt goes, and the next link or creation starts a request of its own.
    m_operation->acknowledge(action, thread, *scope, part);
    if (creation)
        emit worldCreated();
    co_await reload();
    // True means the action went through, whatever became of the reload after it.
    co_return true;
}

QCoro::Task<bool> FilmBoard::link(FilmWorld world)
{
    JSONValue::Object parameters{{QStringLiteral("film_world_id"), JSONValue(world.id)}};
    const bool linked = co_await runAction(QString::fromLatin1(kLinkAction), std::move(parameters), false);
    co_return linked;
}

QCoro::Task<bool> FilmBoard::createWorld(QString typed)
{
    const QString name = trimmedWorldName(typed);
    if (name.isEmpty())
        co_return false;
    JSONValue::Object parameters{{QStringLiteral("name"), JSONValue(name)}};
    const bool created = co_await runAction(QString::fromLatin1(kCreateAction), std::move(parameters), true);
    co_return created;
}

void FilmBoard::startLink(const FilmWorld &world)
{
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine's frame
    // and outlive the temporary lambda, while captures would be gone after the first suspension.
    [](QPointer<FilmBoard> board, FilmWorld world) -> QCoro::Task<> {
        if (board)
            co_await board->link(std::move(world));
    }(this, world);
}

void FilmBoard::startCreateWorld(const QString &typed)
{
    [](QPointer<FilmBoard> board, QString typed) -> QCoro::Task<> {
        if (board)
            co_await board->createWorld(std::move(typed));
    }(this, typed);
}

} // namespace tessary
