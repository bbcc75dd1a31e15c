/*
 * Reads the reference cards of storyboard scenes from the server, keeps them in a cache by scene
 * uid, and changes which references or characters a scene has. A storyboard load starts a prefetch
 * that empties the cache for a new project and fills it chunk by chunk; a single scene is answered
 * from that cache or fetched and then stored. The cache belongs to one project at a time, so late
 * prefetch answers are checked against the open one. Writes go to the server first, then refresh
 * the cards and reload the scene. StoryboardProjects has to be attached beforehand.
 */
#include "Tessary/storyboard/editing/SceneReferences.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/WhenAll.h"
#include "Tessary/storyboard/editing/StoryboardToolRoad.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>

namespace tessary {

namespace {

const QString kReadRole = QStringLiteral("readSceneReferences");
const QString kReadTool = QStringLiteral("read_scene_references");
// Limits the card reads, both the prefetch and the single fetch; the plain id read and the writes
// pass no timeout of their own.
constexpr double kReadTimeout = 20.0;

JSONValue sceneReference(const QString &uid)
{
    return JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue(uid)}});
}

// The chunks still to be asked for by a prefetch, shared by its workers.
struct PrefetchQueue {
    std::deque<QStringList> chunks;
};

// Asks for one chunk of scenes, then again for those the answer names as remaining, until nothing is left, an
// answer makes no progress or the calls run out. Never fails: it returns what it collected.
QCoro::Task<SceneReferences::Cache> prefetchChunk(QPointer<StoryboardProjects> projects,
    std::shared_ptr<MCPClient> client, QString toolName, QString storyboardID, QStringList pending)
{
    SceneReferences::Cache partial;
    // The bound keeps a server that always names something as remaining from holding a worker for
    // ever.
    for (int calls = 0; calls < SceneReferences::kCallsPerChunk; ++calls) {
        JSONValue::Array scenes;
        for (const QString &uid : pending)
            scenes.push_back(sceneReference(uid));
        JSONValue answer;
        bool failed = false;
        try {
            // The projects object may have gone during the previous round's await, so it is tested
            // in each round; leaving the loop here still returns the cards collected so far.
            if (!projects)
                break;
            auto calling = projects->callTool(client,
                StoryboardToolCall{toolName,
                    {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("scenes"), JSONValue(scenes)}},
                    kReadTimeout, true, false},
                CancellationToken());
            const MCPCallResult result = co_await calling;
            if (result.isError)
                failed = true;
            else
                answer = JSONValue(storyboardObject(result));
        } catch (...) {
            failed = true;
        }
        // After a failure the answer is still the default value, and the test below ends the loop.
        // Cards from earlier rounds are kept.
        const JSONValue::Array *answered = answer["scenes"].asArray();
        if (failed || !answered)
            break;
        for (const JSONValue &scene : *answered) {
            if (!scene.isObject())
                continue;
            if (const std::optional<QString> uid = scene["uid"].plainText())
                partial.insert_or_assign(*uid, sceneReferenceCards(scene["references"]));
        }
        QStringList next;
        if (const JSONValue::Array *remaining = answer["remaining"].asArray()) {
            for (const JSONValue &scene : *remaining) {
                const std::optional<QString> uid = scene["uid"].plainText();
                // A scene the server names as remaining although its cards have already come is
                // not asked for again.
                if (uid && !partial.count(*uid))
                    next.append(*uid);
            }
        }
        // Progress means a strictly shorter list. With 6 scenes pending and 4 remaining, the next
        // call asks for those 4; if 4 remain again, the loop stops, since another round would
        // probably bring nothing new.
        if (next.isEmpty() || next.size() >= pending.size())
            break;
        pending = std::move(next);
    }
    co_return partial;
}

} // namespace

// Converts the array entry by entry and leaves out what cannot be read as a card; anything but an
// array gives an empty list.
std::vector<StoryboardReferenceCard> sceneReferenceCards(const JSONValue &references)
{
    std::vector<StoryboardReferenceCard> cards;
    if (const JSONValue::Array *entries = references.asArray()) {
        for (size_t index = 0; index < entries->size(); ++index) {
            // The index is the place in the server's array, not in the result: if the second of
            // three entries is unreadable, the two cards are built with 0 and 2.
            if (auto card = StoryboardReferenceCard::fromJSON((*entries)[index], qint64(index)))
                cards.push_back(std::move(*card));
        }
    }
    return cards;
}

SceneReferences::SceneReferences(AppModel &model, StoryboardProjects &projects)
    : QObject(nullptr)
    , m_model(&model)
    , m_projects(&projects)
{
}

// Creates the feature once per model and returns the existing one on later calls, so the prefetch
// hook is installed a single time.
SceneReferences *SceneReferences::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    if (!projects)
        throw std::logic_error("SceneReferences needs StoryboardProjects attached first");
    auto *references = new SceneReferences(model, *projects);
    model.addFeature(references);
    // A storyboard load hands every scene of the project it read to the prefetch, without waiting for it.
    projects->prefetchSceneReferences = [feature = QPointer<SceneReferences>(references)](QString id, QStringList uids) {
        if (feature) {
            auto prefetching = feature->prefetchSceneReferences(std::move(id), std::move(uids));
            Q_UNUSED(prefetching);
        }
    };
    return references;
}

SceneReferences *SceneReferences::of(const AppModel &model)
{
    return model.feature<SceneReferences>();
}

// Replaces the cards of one scene and signals even when they are equal to the old ones, unlike the
// merge of a prefetch.
void SceneReferences::storeCards(const QString &sceneUID, std::vector<StoryboardReferenceCard> cards)
{
    m_cache.insert_or_assign(sceneUID, std::move(cards));
    Q_EMIT sceneReferencesChanged();
}

void SceneReferences::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

// Reads the ids attached to a scene directly from the server, past the cache. An empty set can
// mean no references, no open project, no such tool or a failed read; only the failed read also
// shows a message.
QCoro::Task<QSet<QString>> SceneReferences::readSceneReferences(StoryboardScene scene)
{
    QPointer<SceneReferences> self(this);
    if (!m_projects)
        co_return {};
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const std::optional<QString> storyboardID = m_projects->selectedStoryboardID();
    if (!workspace || !storyboardID || !m_projects->storyboardHasTool(kReadRole, kReadTool))
        co_return {};
    QSet<QString> ids;
    std::exception_ptr failure;
    try {
        StoryboardToolCall call{storyboardToolName(*workspace, kReadRole, kReadTool),
            {{QStringLiteral("storyboard_id"), JSONValue(*storyboardID)}, {QStringLiteral("scene"), sceneReference(scene.uid)}},
            std::nullopt, false, false};
        auto calling = callStoryboardTool(m_projects, *workspace, std::move(call));
        const MCPCallResult result = co_await calling;
        const JSONValue answer(storyboardObject(result));
        if (const JSONValue::Array *references = answer["references"].asArray()) {
            for (const JSONValue &reference : *references) {
                if (!reference.isObject())
                    continue;
                // Ids go back to the server: a numeric id 7 is "7" whatever the locale.
                std::optional<QString> id = reference["id"].plainText();
                // An entry may carry its id under either name; "id" wins, and an entry with
                // neither is passed over. The set drops repeated ids.
                if (!id)
                    id = reference["reference_id"].plainText();
                if (id)
                    ids.insert(*id);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return {};
    if (failure) {
        showStoryboardFailure(*m_model, "Could not read scene references: ", failure);
        co_return {};
    }
    co_return ids;
}

// Gives the workspace and storyboard id as copies, so a caller keeps writing to the same project
// across its awaits. Throws when either is missing; inside a coroutine that error reaches whoever
// awaits it.
std::pair<WorkspaceConfiguration, QString> SceneReferences::openProject() const
{
    if (!m_projects)
        throw MCPClientError::invalidResponse();
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const std::optional<QString> storyboardID = m_projects->selectedStoryboardID();
    if (!workspace || !storyboardID)
        throw MCPClientError::invalidResponse();
    return {*workspace, *storyboardID};
}

QCoro::Task<std::vector<StoryboardReferenceCard>> SceneReferences::fetchSceneReferenceCards(StoryboardScene scene)
{
    const auto [workspace, storyboardID] = openProject();
    StoryboardToolCall call{storyboardToolName(workspace, kReadRole, kReadTool),
        {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("scene"), sceneReference(scene.uid)}},
        kReadTimeout, true, false};
    auto calling = callStoryboardTool(m_projects, workspace, std::move(call));
    const MCPCallResult result = co_await calling;
    const JSONValue answer(storyboardObject(result));
    const JSONValue &references = answer["references"];
    // A missing array is an error and not an empty list; otherwise a malformed answer would be
    // cached as a scene without references.
    if (!references.isArray())
        throw MCPClientError::invalidResponse();
    co_return sceneReferenceCards(references);
}

// Answers from the cache when it belongs to the open project, and otherwise fetches the one scene.
// Errors of the fetch go to the caller, and nothing is stored then.
QCoro::Task<std::vector<StoryboardReferenceCard>> SceneReferences::loadSceneReferences(StoryboardScene scene)
{
    QPointer<SceneReferences> self(this);
    const std::optional<QString> open = m_projects ? m_projects->selectedStoryboardID() : std::nullopt;
    if (m_cacheProject == open) {
        const auto cached = m_cache.find(scene.uid);
        if (cached != m_cache.end()) {
            // A copy: QCoro's co_return moves from any non-const lvalue, which would empty the cache entry.
            const std::vector<StoryboardReferenceCard> cards = cached->second;
            co_return cards;
        }
    }
    // The uid is copied first, because the scene is moved into the fetch on the next line.
    const QString uid = scene.uid;
    auto fetching = fetchSceneReferenceCards(std::move(scene));
    std::vector<StoryboardReferenceCard> cards = co_await fetching;
    if (self)
        self->storeCards(uid, cards);
    co_return cards;
}

void SceneReferences::merge(const QString &storyboardID, Cache partial)
{
    // A late answer for a project that is no longer open (or whose cache was taken over) is dropped.
    if (!m_projects || m_projects->selectedStoryboardID() != storyboardID || m_cacheProject != storyboardID)
        return;
    // Works on a copy so that the result can be compared with the present cache: a chunk that
    // brings the same cards again causes no signal and no redraw. Where both have a scene, the
    // newly fetched cards win.
    Cache merged = m_cache;
    for (auto &[uid, cards] : partial)
        merged.insert_or_assign(uid, std::move(cards));
    if (merged == m_cache)
        return;
    m_cache = std::move(merged);
    Q_EMIT sceneReferencesChanged();
}

// Fills the cache for a whole storyboard. Without scenes, a workspace or a client it returns early
// and leaves the cache as it was.
QCoro::Task<> SceneReferences::prefetchSceneReferences(QString storyboardID, QStringList sceneUIDs)
{
    QPointer<SceneReferences> self(this);
    if (!m_projects || sceneUIDs.isEmpty())
        co_return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        co_return;
    auto connecting = m_projects->storyboardClientOrNone(*workspace);
    const std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self || !m_projects || !client)
        co_return;
    // The cache changes hands here, before any chunk is requested, because the merge drops cards
    // whose project is not the cache's. Loading the same project again keeps the old cards until
    // new ones replace them.
    if (m_cacheProject != storyboardID) {
        m_cache.clear();
        m_cacheProject = storyboardID;
        Q_EMIT sceneReferencesChanged();
    }
    setLoading(true);

    auto queue = std::make_shared<PrefetchQueue>();
    // Cuts the list into runs of at most kChunkSize. If that were 10, 23 scenes would give chunks
    // of 10, 10 and 3, as mid() shortens the last one.
    for (qsizetype start = 0; start < sceneUIDs.size(); start += kChunkSize)
        queue->chunks.push_back(sceneUIDs.mid(start, kChunkSize));
    const QString toolName = storyboardToolName(*workspace, kReadRole, kReadTool);
    QPointer<StoryboardProjects> projects = m_projects;

    // A few workers take the chunks in turn, so a long film never has more than kChunksInFlight chunks under way;
    // each merges its chunk as soon as it has it, in the order the chunks finish.
    const auto worker = [](QPointer<SceneReferences> feature, QPointer<StoryboardProjects> projects,
                            std::shared_ptr<MCPClient> client, QString toolName, QString storyboardID,
                            std::shared_ptr<PrefetchQueue> queue) -> QCoro::Task<> {
        while (!queue->chunks.empty()) {
            // Taking the chunk and removing it happen with no await in between, so another worker
            // resumed on the same thread cannot pick the same one.
            QStringList chunk = std::move(queue->chunks.front());
            queue->chunks.pop_front();
            auto asking = prefetchChunk(projects, client, toolName, storyboardID, std::move(chunk));
            Cache partial = co_await asking;
            if (!feature)
                co_return;
            feature->merge(storyboardID, std::move(partial));
        }
    };
    std::vector<QCoro::Task<>> workers;
    // No more workers than chunks, so a short storyboard with one chunk starts one worker.
    const int workerCount = std::min<int>(kChunksInFlight, int(queue->chunks.size()));
    for (int index = 0; index < workerCount; ++index)
        workers.push_back(worker(self, projects, client, toolName, storyboardID, queue));
    auto finishing = whenAll(std::move(workers));
    co_await finishing;
    if (self)
        setLoading(false);
}

// Fetches the cards past the cache and stores them. A failure is swallowed because the write
// before it has already succeeded; the cards cached earlier then stay in place.
QCoro::Task<> SceneReferences::refreshCards(StoryboardScene scene)
{
    QPointer<SceneReferences> self(this);
    const QString uid = scene.uid;
    std::optional<std::vector<StoryboardReferenceCard>> cards;
    try {
        auto fetching = fetchSceneReferenceCards(std::move(scene));
        cards = co_await fetching;
    } catch (...) {
    }
    if (self && cards)
        storeCards(uid, std::move(*cards));
}

// Adds or removes a single reference or character. A character goes by name to the cast tool, a
// reference by id to the attach tool: value "7" with character and add both false sends
// reference_ids ["7"] with mode "remove". Failures are thrown to the caller, and then nothing is
// refreshed.
QCoro::Task<> SceneReferences::assignSceneReferences(StoryboardScene scene, QString value, bool character, bool add)
{
    QPointer<SceneReferences> self(this);
    const auto [workspace, storyboardID] = openProject();
    JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
        {QStringLiteral("scene"), sceneReference(scene.uid)},
        {QStringLiteral("mode"), JSONValue(add ? "add" : "remove")},
        {QStringLiteral("op_id"), JSONValue(newStoryboardOperationID())}};
    QString toolName;
    if (character) {
        arguments.emplace(QStringLiteral("characters"),
            JSONValue(JSONValue::Array{JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue(value)}})}));
        toolName = storyboardToolName(workspace, QStringLiteral("setSceneCast"), QStringLiteral("set_scene_cast"));
    } else {
        arguments.emplace(QStringLiteral("reference_ids"), JSONValue(JSONValue::Array{JSONValue(value)}));
        toolName = storyboardToolName(workspace, QStringLiteral("attachSceneReferences"),
            QStringLiteral("attach_scene_references"));
    }
    auto calling = callStoryboardTool(m_projects, workspace,
        StoryboardToolCall{toolName, std::move(arguments), std::nullopt, false, false});
    co_await calling;
    // The scene is refreshed only while the project it was written to is still open.
    if (!self || !m_projects || m_projects->selectedStoryboardID() != storyboardID)
        co_return;
    // The scene is passed as a copy here, since the reload below still needs it.
    auto refreshing = refreshCards(scene);
    co_await refreshing;
    if (!self || !m_projects)
        co_return;
    auto reloading = m_projects->reloadScene(std::move(scene));
    co_await reloading;
}

// Replaces all references of a scene with the given set; an empty set sends an empty list. True
// means the server accepted the change, and it stays true if the feature disappears during the
// refresh that follows.
QCoro::Task<bool> SceneReferences::setSceneReferences(StoryboardScene scene, QSet<QString> referenceIDs)
{
    QPointer<SceneReferences> self(this);
    if (!m_projects)
        co_return false;
    const auto target
        = m_projects->toolDestination(QStringLiteral("attachSceneReferences"), QStringLiteral("attach_scene_references"));
    if (!target)
        co_return false;
    // A QSet has no fixed iteration order, so the ids are sorted to make equal sets produce equal
    // requests.
    QStringList sorted(referenceIDs.begin(), referenceIDs.end());
    std::sort(sorted.begin(), sorted.end());
    JSONValue::Array ids;
    for (const QString &id : sorted)
        ids.push_back(JSONValue(id));
    auto calling = callStoryboardTool(m_projects, target->workspace,
        StoryboardToolCall{target->toolName,
            {{QStringLiteral("storyboard_id"), JSONValue(target->storyboardID)},
                {QStringLiteral("scene"), sceneReference(scene.uid)}, {QStringLiteral("reference_ids"), JSONValue(ids)},
                {QStringLiteral("mode"), JSONValue("replace")},
                {QStringLiteral("op_id"), JSONValue(newStoryboardOperationID())}},
            std::nullopt, false, false});
    // The wrapper awaits the call and shows a failure under this prefix, so all that is left here
    // is to answer false.
    auto waiting = wentThroughShowingFailure(std::move(calling), this, *m_model, "Could not update scene references: ");
    if (!co_await waiting)
        co_return false;
    auto refreshing = refreshCards(scene);
    co_await refreshing;
    if (!self || !m_projects)
        co_return true;
    // Read before the scene is moved into the reload, because the message needs it afterwards.
    const qint64 position = scene.position;
    auto reloading = m_projects->reloadScene(std::move(scene));
    co_await reloading;
    if (!self)
        co_return true;
    const qsizetype count = sorted.size();
    // The plural follows the count: 1 gives "1 reference", while 0 and 2 give "0 references" and
    // "2 references".
    m_model->setActivityText(QStringLiteral("Scene %1 now has %2 reference%3.")
                                 .arg(sceneNumber(position))
                                 .arg(count)
                                 .arg(count == 1 ? QString() : QStringLiteral("s")));
    co_return true;
}

} // namespace tessary
