// Opening a storyboard: the scene paging with its three side reads, publishing what changed, the scene choice and
// the one-scene reload, and the test of work still in progress.
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardToolResults.h"
#include "Tessary/storyboard/projects/StoryboardLoadRules.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"

#include <algorithm>

namespace tessary {

namespace sj = storyboardjson;

namespace {

// The "%@" is replaced by hand in runLoad after the translation, so a translated sentence has to
// keep it.
const QString kReferenceBoardUnreadableFormat = QStringLiteral("The reference board could not be read: %@");

// The server refuses to open the project in this workspace: its workflow is one the screens cannot edit.
struct UnsupportedModeError {
    // Travels from readScenePages through runLoad to failLoad, which catches it by its type.
    QString mode;
};

// Wraps a tool's own error text as a client error, so it is put into words through
// connectionErrorText like a failed connection.
MCPClientError failure(const QString &text)
{
    return MCPClientError::transport(0, text);
}

JSONValue::Object storyboardArguments(const QString &id)
{
    return JSONValue::Object{{QStringLiteral("storyboard_id"), JSONValue(id)}};
}

// Runs one side read to its end and hands its outcome (value or error) to whoever waits for it.
template<typename T>
QCoro::Task<> runSideRead(QCoro::Task<T> read, Completion<T> done)
{
    try {
        T value = co_await read;
        done.complete(std::move(value));
    } catch (...) {
        // Nobody awaits this task, so a thrown error would reach no one. It goes through the
        // Completion instead and is thrown again where wait() is awaited.
        done.fail(std::current_exception());
    }
}

// Waits for a side read that the load no longer needs; its outcome is dropped.
template<typename T>
QCoro::Task<> awaitQuietly(Completion<T> done)
{
    // Nothing may escape from here: loadStoryboard still has to wait for the remaining reads and
    // then report its own error.
    try {
        co_await done.wait();
    } catch (...) {
    }
}

} // namespace

// The three reads a load starts beside its paging, each with the load's client; cancelling `source` ends them.
struct StoryboardProjects::SideReads {
    CancellationSource source;
    // Set just before the three reads start. While it is false nothing will ever fill the
    // Completions, so waiting for them would not end.
    bool started = false;
    // In all three an empty optional is a successful outcome without data, for example when the
    // tool is not offered. The load then leaves the value published earlier in place.
    Completion<std::optional<JSONValue::Object>> status;
    Completion<std::optional<std::vector<StoryboardCharacter>>> cast;
    Completion<std::optional<StoryboardReferenceBoard>> board;
};

// Runs one load through runLoad, waits until its side reads have ended and passes a failure to
// failLoad. A set storyboardLoader takes over the whole job instead, and without a workspace
// nothing happens. With `quietly` the loading and failed states are not set, though a failure
// still shows as an activity.
QCoro::Task<> StoryboardProjects::loadStoryboard(QString id, std::optional<QString> selectingSceneID, bool quietly)
{
    if (storyboardLoader) {
        // The copy lives in this coroutine's frame until the awaited task ends, so replacing
        // storyboardLoader meanwhile cannot destroy the captures of the running function.
        auto loader = storyboardLoader;
        auto loading = loader(std::move(id), std::move(selectingSceneID), quietly);
        co_await loading;
        co_return;
    }
    // The object can be destroyed during any co_await below. This pointer is null then, so members
    // may be used only after testing it.
    QPointer<StoryboardProjects> self(this);
    const auto workspace = currentStoryboardWorkspace();
    if (!workspace)
        co_return;
    if (!quietly)
        setStoryboardState(StoryboardWorkspaceState::loading(QStringLiteral("Loading scenes")));

    // Shared with runLoad, so the reads can still be cancelled and awaited here after runLoad has
    // thrown.
    auto reads = std::make_shared<SideReads>();
    std::exception_ptr error;
    try {
        auto loading = runLoad(id, std::move(selectingSceneID), quietly, *workspace, reads);
        co_await loading;
    } catch (...) {
        // co_await is not allowed inside a catch block, so the error is kept and handled after the
        // side reads have ended.
        error = std::current_exception();
    }
    // However the load ended, no side read outlives it.
    if (reads->started) {
        // The cancel comes before the waits, so that a read still under way can end early. After a
        // full load all three have their outcome already and the waits return at once.
        reads->source.cancel();
        auto status = awaitQuietly(reads->status);
        co_await status;
        auto cast = awaitQuietly(reads->cast);
        co_await cast;
        auto board = awaitQuietly(reads->board);
        co_await board;
    }
    // When the object is gone the error, usually the CancellationError of runLoad, is dropped, as
    // there is no state left to report it in.
    if (!self || !error)
        co_return;
    failLoad(error, quietly);
}

// Opens the client, starts the side reads, reads all scene pages and publishes scenes, status,
// cast and board in that order, each only while `id` is still the selected storyboard. Then it
// chooses a scene, reads it in full and starts the polling. It returns without an error when
// another storyboard was opened meanwhile, and throws CancellationError when the object went away
// during the reads.
QCoro::Task<> StoryboardProjects::runLoad(QString id, std::optional<QString> selectingSceneID, bool quietly,
    WorkspaceConfiguration workspace, std::shared_ptr<SideReads> reads)
{
    QPointer<StoryboardProjects> self(this);
    const auto stillOpen = [&] { return self && selectedStoryboardID() == id; };

    auto connecting = storyboardClient(workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self)
        throw CancellationError();

    // The side reads start before the first scene page and run while the pages are read.
    reads->started = true;
    const CancellationToken token = reads->source.token();
    // A QCoro task starts running when it is created and goes on after its handle is dropped, so
    // these three need no co_await.
    runSideRead(loadProjectStatus(client, workspace, id, token), reads->status);
    runSideRead(loadStoryboardCharacters(client, workspace, id, token), reads->cast);
    runSideRead(loadReferenceBoard(client, workspace, id, token), reads->board);

    auto paging = readScenePages(client, workspace, id);
    std::vector<StoryboardScene> scenes = co_await paging;
    if (!self)
        throw CancellationError();
    // Leaves before anything is remembered or published, so the kept brief list is not replaced by
    // that of a storyboard no longer open.
    if (!stillOpen())
        co_return;

    // Only a quiet load can count as unchanged; it then skips the publishing, the prefetch and the
    // scene reload. The brief list is compared with the last brief list, not with m_scenes, where
    // reloadScene has put a full entry that could differ from its brief form.
    const bool unchanged = quietly && m_lastBriefStoryboardID == id && scenes == m_lastBriefScenes;
    if (!unchanged) // an unchanged list is the one kept already, and copying 3,000 scenes is not free
        m_lastBriefScenes = scenes;
    m_lastBriefStoryboardID = id;
    if (!unchanged) {
        // The local list is given away here, so the code below reads m_scenes.
        setStoryboardScenes(std::move(scenes));
        if (prefetchSceneReferences) {
            QStringList uids;
            for (const auto &scene : m_scenes)
                uids.append(scene.uid);
            prefetchSceneReferences(id, uids);
        }
    }

    // The side reads are awaited in a fixed order, whichever ends first. An error of the status or
    // the cast read leaves this function and fails the whole load, unlike one of the board.
    const std::optional<JSONValue::Object> status = co_await reads->status.wait();
    if (!self)
        throw CancellationError();
    if (status && stillOpen())
        setStoryboardSnapshot(StoryboardProjectSnapshot::fromJSON(*status));

    std::optional<std::vector<StoryboardCharacter>> cast = co_await reads->cast.wait();
    if (!self)
        throw CancellationError();
    if (cast && stillOpen())
        setStoryboardCharacters(std::move(*cast));

    std::optional<StoryboardReferenceBoard> board;
    std::exception_ptr boardError;
    // A board that cannot be read costs only the board: the error becomes an activity text and the
    // load goes on to the scene choice.
    try {
        board = co_await reads->board.wait();
    } catch (...) {
        boardError = std::current_exception();
    }
    if (!self)
        throw CancellationError();
    if (boardError) {
        // A cancellation is not a board failure to show; it ends the load, as it does in the other
        // reads.
        if (isCancellation(boardError))
            std::rethrow_exception(boardError);
        QString text = m_model->localized(kReferenceBoardUnreadableFormat);
        text.replace(QStringLiteral("%@"), connectionErrorText(boardError));
        showActivity(text);
    } else if (board && stillOpen()) {
        setStoryboardReferenceBoard(std::move(*board));
    }

    if (!stillOpen())
        co_return;
    // A wanted scene that the list does not hold falls back to the first one, and an empty list
    // leaves no scene selected.
    const StoryboardScene *chosen = nullptr;
    if (selectingSceneID) {
        const auto found = std::find_if(m_scenes.begin(), m_scenes.end(),
            [&](const StoryboardScene &scene) { return scene.id == *selectingSceneID; });
        if (found != m_scenes.end())
            chosen = &*found;
    }
    if (!chosen && !m_scenes.empty())
        chosen = &m_scenes.front();
    // `chosen` points into m_scenes, which reloadScene replaces through the setter, so the scene
    // is copied before anything else happens.
    const std::optional<StoryboardScene> selected = chosen ? std::optional(*chosen) : std::nullopt;
    setSelectedStoryboardSceneID(selected ? std::optional(selected->id) : std::nullopt);
    // This ends the loading state of a load that is not quiet, and it also lets a quiet load clear
    // an earlier failed state.
    if (m_state != StoryboardWorkspaceState::ready())
        setStoryboardState(StoryboardWorkspaceState::ready());

    // The paging asked for brief entries, so the selected scene is read again in full. After an
    // unchanged quiet load the list was not replaced, and this call is saved.
    if (selected && !unchanged) {
        auto reloading = reloadScene(*selected);
        co_await reloading;
        if (!self)
            co_return;
    }
    startStoryboardGenerationPolling(id);
    m_model->savedWork().resumeStoryboardBatch();
}

// Reads the scene list in brief form, page by page, until readsAnotherScenesPage says no. The
// first call is at offset 0 with a limit of 60; a filled page that names 60 as its next offset
// leads to a second call at 60. An error on any page throws, so a list cut short by an error is
// never returned.
QCoro::Task<std::vector<StoryboardScene>> StoryboardProjects::readScenePages(std::shared_ptr<MCPClient> client,
    WorkspaceConfiguration workspace, QString id)
{
    QPointer<StoryboardProjects> self(this);
    std::vector<StoryboardScene> scenes;
    // Called once before the first page, because the same m_sceneLinks is handed to the reading of
    // each page.
    m_sceneLinks.beginList();
    qint64 offset = 0;
    int furtherPages = 0;
    for (;;) {
        JSONValue::Object arguments = storyboardArguments(id);
        arguments[QStringLiteral("detail")] = JSONValue(QStringLiteral("brief"));
        arguments[QStringLiteral("limit")] = JSONValue(double(kStoryboardScenesPageSize));
        arguments[QStringLiteral("offset")] = JSONValue(double(offset));
        StoryboardToolCall request{storyboardToolName(workspace, QStringLiteral("readScenes"), QStringLiteral("read_scenes")),
            std::move(arguments), std::nullopt, false, true};
        auto calling = callTool(client, std::move(request), {});
        const MCPCallResult result = co_await calling;
        if (!self)
            throw CancellationError();
        if (result.isError) {
            const auto refusal = storyboardToolError(result);
            // The refusal code matches in any letter case. When the message names no mode, the
            // word "unsupported" takes its place, so the sentence shown later still has a word to
            // fill in.
            if (refusal && refusal->code.toUpper() == QLatin1String("UNSUPPORTED_MODE"))
                throw UnsupportedModeError{outputModeFromMessage(refusal->message).value_or(QStringLiteral("unsupported"))};
            throw failure(result.text());
        }
        const StoryboardScenePage page = StoryboardScenePage::read(result, scenes, &m_sceneLinks);
        const auto next = nextScenesOffset(page.otherMembers);
        // page.listedCount is the count of this page alone; the size of `scenes` would include
        // earlier pages and hide an empty one.
        if (!readsAnotherScenesPage(next, offset, furtherPages, page.listedCount))
            co_return scenes;
        ++furtherPages;
        // `next` holds a value here, since readsAnotherScenesPage gives false for an empty one.
        offset = *next;
    }
}

// Rethrows the kept error to sort it by type. An unsupported mode empties the workspace and sets
// its own state, for a quiet load too. Any other error leaves the published scenes alone, and a
// quiet load then keeps its state and only shows the activity text.
void StoryboardProjects::failLoad(const std::exception_ptr &error, bool quietly)
{
    try {
        std::rethrow_exception(error);
    } catch (const UnsupportedModeError &refusal) {
        m_model->setStoryboardRefreshTask(std::nullopt);
        if (m_watch) {
            m_watch->cancel();
            m_watch.reset();
        }
        setStoryboardScenes({});
        setStoryboardCharacters({});
        setStoryboardReferenceBoard(StoryboardReferenceBoard::empty());
        setStoryboardLibraryReferences({});
        setStoryboardSnapshot(std::nullopt);
        setSelectedStoryboardSceneID(std::nullopt);
        setStoryboardState(StoryboardWorkspaceState::unsupportedMode(refusal.mode));
        showActivity(unsupportedModeSentence(refusal.mode));
        return;
    } catch (...) {
    }
    const QString text = connectionErrorText(error);
    qCInfo(lcStoryboard).noquote() << "the storyboard load failed:" << text;
    if (!quietly)
        setStoryboardState(StoryboardWorkspaceState::failed(text));
    showActivity(text);
}

// Loads the open storyboard again with its present scene as the wanted one, and only then the
// project list. With no storyboard open it reads the list alone. A failure that failLoad has
// reported does not keep the list from being read.
QCoro::Task<> StoryboardProjects::refreshStoryboards()
{
    QPointer<StoryboardProjects> self(this);
    if (const auto id = selectedStoryboardID()) {
        const auto scene = m_selectedSceneID;
        auto loading = loadStoryboard(*id, scene, false);
        co_await loading;
        if (!self)
            co_return;
    }
    auto listing = loadStoryboardProjects();
    co_await listing;
}

// --- Side reads

QCoro::Task<std::optional<JSONValue::Object>> StoryboardProjects::loadProjectStatus(std::shared_ptr<MCPClient> client,
    WorkspaceConfiguration workspace, QString storyboardID, CancellationToken cancellation)
{
    const QString role = QStringLiteral("projectStatus");
    const QString defaultName = QStringLiteral("film_status");
    // A workspace without this tool gives none instead of an error, because a throw here would
    // fail the whole load.
    if (!storyboardHasTool(role, defaultName))
        co_return std::nullopt;
    JSONValue::Object arguments = storyboardArguments(storyboardID);
    // Asks for the settings object, which readers of a project-status reply such as
    // readProjectVideoSettings take apart.
    arguments[QStringLiteral("include")] = JSONValue(JSONValue::Array{JSONValue(QStringLiteral("settings"))});
    StoryboardToolCall request{storyboardToolName(workspace, role, defaultName), std::move(arguments), std::nullopt,
        false, true};
    auto calling = callTool(std::move(client), std::move(request), std::move(cancellation));
    const MCPCallResult result = co_await calling;
    // An error result counts as no status, while an exception from the call goes on through the
    // Completion and ends the load.
    if (result.isError)
        co_return std::nullopt;
    co_return storyboardObject(result);
}

QCoro::Task<std::optional<std::vector<StoryboardCharacter>>> StoryboardProjects::loadStoryboardCharacters(
    std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace, QString storyboardID,
    CancellationToken cancellation)
{
    const QString role = QStringLiteral("readCharacters");
    const QString defaultName = QStringLiteral("read_characters");
    if (!storyboardHasTool(role, defaultName))
        co_return std::nullopt;
    StoryboardToolCall request{storyboardToolName(workspace, role, defaultName), storyboardArguments(storyboardID),
        std::nullopt, false, true};
    auto calling = callTool(std::move(client), std::move(request), std::move(cancellation));
    const MCPCallResult result = co_await calling;
    if (result.isError)
        co_return std::nullopt;
    const JSONValue::Object object = storyboardObject(result);
    std::vector<StoryboardCharacter> characters;
    // A reply without a list of characters gives an empty cast, which replaces the published one;
    // the none returned above would leave it in place. Entries that cannot be read are left out
    // one by one.
    if (const auto *entries = sj::arrayMember(object, u"characters")) {
        for (const JSONValue &entry : *entries) {
            if (auto character = StoryboardCharacter::fromJSON(entry))
                characters.push_back(std::move(*character));
        }
    }
    co_return characters;
}

QCoro::Task<std::optional<StoryboardReferenceBoard>> StoryboardProjects::loadReferenceBoard(
    std::shared_ptr<MCPClient> client, WorkspaceConfiguration workspace, QString storyboardID,
    CancellationToken cancellation)
{
    QPointer<StoryboardProjects> self(this);
    const QString role = QStringLiteral("readReferenceBoard");
    const QString defaultName = QStringLiteral("read_reference_board");
    if (!storyboardHasTool(role, defaultName))
        co_return std::nullopt;
    const QString name = storyboardToolName(workspace, role, defaultName);
    JSONValue::Array cards;
    JSONValue::Array slotValues;
    qint64 offset = 0;
    int furtherPages = 0;
    for (;;) {
        JSONValue::Object arguments = storyboardArguments(storyboardID);
        arguments[QStringLiteral("limit")] = JSONValue(double(kReferenceBoardPageSize));
        arguments[QStringLiteral("offset")] = JSONValue(double(offset));
        // The client and the token are passed on without a move because the loop needs them again
        // for the next page; the reads with a single call move theirs.
        auto calling = callTool(client, StoryboardToolCall{name, std::move(arguments), std::nullopt, false, true},
            cancellation);
        const MCPCallResult result = co_await calling;
        if (!self)
            throw CancellationError();
        // Unlike the status and cast reads, this one throws on an error result, so that runLoad
        // can show why the board could not be read.
        if (result.isError)
            throw failure(result.text());
        JSONValue::Object page = storyboardObject(result);
        if (const auto *pageCards = sj::arrayMember(page, u"cards"))
            cards.insert(cards.end(), pageCards->begin(), pageCards->end());
        if (const auto *pageSlots = sj::arrayMember(page, u"slots"))
            slotValues.insert(slotValues.end(), pageSlots->begin(), pageSlots->end());
        // An offset that breaks the rules throws and drops the pages gathered so far, so a board
        // is published from all its pages or not at all.
        const auto next = nextReferenceBoardOffset(page, offset, furtherPages);
        if (!next) {
            // The last page becomes the frame of the result: its two lists are replaced by the
            // gathered ones, and its other members are those the board is built from. Pages of
            // 100, 100 and 20 cards give one board from 220 cards.
            page[QStringLiteral("cards")] = JSONValue(std::move(cards));
            page[QStringLiteral("slots")] = JSONValue(std::move(slotValues));
            co_return StoryboardReferenceBoard::fromJSON(page);
        }
        ++furtherPages;
        offset = *next;
    }
}

// --- One scene and the work in progress

QCoro::Task<> StoryboardProjects::reloadScene(StoryboardScene scene)
{
    QPointer<StoryboardProjects> self(this);
    const auto workspace = currentStoryboardWorkspace();
    const auto storyboardID = selectedStoryboardID();
    if (!workspace || !storyboardID)
        co_return;
    // Stays empty when the reply holds no scene or none that can be read. The reload then ends
    // without a message, while a thrown error shows one.
    std::optional<StoryboardScene> read;
    std::exception_ptr error;
    try {
        JSONValue::Object arguments = storyboardArguments(*storyboardID);
        arguments[QStringLiteral("detail")] = JSONValue(QStringLiteral("full"));
        // The scene is asked for by its uid, but its place in the list is found by its id further
        // down.
        arguments[QStringLiteral("scene")] = JSONValue::object({{"uid", scene.uid}});
        StoryboardToolCall request{
            storyboardToolName(*workspace, QStringLiteral("readScenes"), QStringLiteral("read_scenes")),
            std::move(arguments), std::nullopt, false, true};
        auto calling = callOnWorkspace(*workspace, std::move(request));
        const std::optional<MCPCallResult> result = co_await calling;
        if (!result)
            co_return;
        const JSONValue::Object object = storyboardObject(*result);
        if (const JSONValue *value = sj::member(object, u"scene"))
            read = StoryboardScene::fromJSON(*value);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        showActivity(u"Could not load scene details: " + connectionErrorText(error));
        co_return;
    }
    // A reply for a project that was closed meanwhile would put its scene into another project's list.
    if (!read || selectedStoryboardID() != storyboardID)
        co_return;
    // The copy is taken after the wait, so changes published during the read are kept. The new
    // list goes through the setter, as in a load, instead of being written into m_scenes directly.
    auto scenes = m_scenes;
    const auto found = std::find_if(scenes.begin(), scenes.end(),
        [&](const StoryboardScene &candidate) { return candidate.id == scene.id; });
    // The scene can have left the list during the read; it is not added again.
    if (found == scenes.end())
        co_return;
    *found = std::move(*read);
    setStoryboardScenes(std::move(scenes));
}

bool StoryboardProjects::isSceneBusy(const StoryboardScene &scene, StoryboardMediaType media) const
{
    const SavedWork &saved = m_model->savedWork();
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function, and a call with four arguments would not compile.
    return tessary::isSceneBusy(scene, media, saved.pendingGenerations(), saved.pendingStoryboardImports());
}

// Tells whether any work on the open storyboard is still under way, asking the single signs first
// and walking the scenes last. A scene counts through its image, its video or its last frame; the
// voice track is not asked about.
bool StoryboardProjects::hasActiveStoryboardWork() const
{
    // Any pending import counts here, whichever scene it targets and even when that scene is not
    // in the list.
    if (isStoryboardBeingWritten() || !m_model->savedWork().pendingStoryboardImports().empty())
        return true;
    if (m_snapshot && isStatusAssembling(m_snapshot->status))
        return true;
    return std::any_of(m_scenes.begin(), m_scenes.end(), [this](const StoryboardScene &scene) {
        return isSceneBusy(scene, StoryboardMediaType::image) || isSceneBusy(scene, StoryboardMediaType::video)
            || isLastFrameBusy(scene);
    });
}

} // namespace tessary
