/*
 * Keeps an account's story-chat lists for the screens: chat threads, archived threads, films, chat
 * models and snapshots of opened threads. Loads call a tool of the service, turn its reply into
 * records, replace or extend the member list and then emit a change signal. Changes to a thread go
 * through the hub under the account scope read at the start, and afterwards reload the lists they
 * affect. The loads are coroutines that can outlive this object, so they hold a QPointer to it and
 * test that after a wait before touching members. StoryboardProjects and WorkspaceToolHub must be
 * attached to the model first.
 */
#include "Tessary/storychat/StoryChatLists.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QUuid>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace tessary {

namespace sj = storyboardjson;

namespace {

constexpr char kListThreads[] = "storychat_list_threads";

// One sentence with the tool name as its only placeholder, so that a translation may place it anywhere.
QString missingReadToolText(const QString &name)
{
    // The translation is looked up with the placeholder still in it and the name is put in
    // afterwards; a sentence that already held the name would not match its translation key.
    return applicationText(QStringLiteral("The service does not provide %@ yet: it needs an update."))
        .replace(QLatin1String("%@"), name);
}

// Adds the entries of a further page whose id is not in the list yet. Pages are cut by offset, so
// an entry can come twice when the list shifts between two reads: with a and b held, a page of b,
// c, c adds c once. Entries already held keep their place and their old content.
template<typename Entry>
void appendNew(std::vector<Entry> &list, std::vector<Entry> page)
{
    std::unordered_set<QString> known;
    for (const Entry &entry : list)
        known.insert(entry.id);
    for (Entry &entry : page) {
        if (known.insert(entry.id).second)
            list.push_back(std::move(entry));
    }
}

JSONValue::Object pageArguments(qint64 offset)
{
    return {{QStringLiteral("limit"), StoryChatLists::kPageSize}, {QStringLiteral("offset"), offset}};
}

} // namespace

// Entries that do not read as a thread are skipped one by one, so a single bad entry does not cost
// the rest of the page. A null array gives an empty list.
std::vector<ChatThread> listedChatThreads(const JSONValue::Array *entries)
{
    std::vector<ChatThread> threads;
    if (!entries)
        return threads;
    for (const JSONValue &entry : *entries) {
        auto thread = ChatThread::decodeList(entry);
        if (thread && !thread->isAgentTraining)
            threads.push_back(std::move(*thread));
    }
    return threads;
}

// Finds where the next page starts, or none at the end. An empty page ends the list whatever the
// reply says, which keeps a caller from asking forever. After that the service's own next_offset
// wins. Without one, a full page suggests there is more: with a page size of n, a full page read
// at offset n leads to 2n, while a page of n - 1 entries is the last.
std::optional<qint64> nextChatThreadsOffset(const JSONValue::Object &reply, size_t pageCount, qint64 offset)
{
    if (pageCount == 0)
        return std::nullopt;
    if (const auto next = storyChatOffset(sj::member(reply, u"next_offset")))
        return next;
    // The offset is bounded before the addition, because overflow of a signed integer is
    // undefined.
    if (pageCount == size_t(StoryChatLists::kPageSize) && offset <= std::numeric_limits<qint64>::max() - 40)
        return offset + StoryChatLists::kPageSize;
    return std::nullopt;
}

StoryChatFilmPage StoryChatFilmPage::fromReply(const JSONValue::Object &reply)
{
    StoryChatFilmPage page;
    if (const JSONValue::Array *entries = sj::arrayMember(reply, u"threads")) {
        for (const JSONValue &entry : *entries) {
            // A director's training conversation is no film.
            if (entry["kind"].asString() == QLatin1String("agent_training"))
                continue;
            if (auto film = StoryChatConversation::fromJSON(entry))
                page.films.push_back(std::move(*film));
        }
    }
    // Read from the reply and not counted from films, since skipped entries also take up places in
    // the service's list.
    page.nextOffset = storyChatOffset(sj::member(reply, u"next_offset"));
    return page;
}

StoryChatLists::StoryChatLists(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub)
    : QObject(nullptr)
    , m_model(&model)
    , m_projects(&projects)
    , m_hub(&hub)
{
    // With this object as the receiver, Qt drops the connection when it is destroyed.
    connect(&projects, &StoryboardProjects::openStoryboardChanged, this, &StoryChatLists::followOpenFilmScenes);
}

// Copies the scene count of the open storyboard into the film that shows it, so the film list
// follows edits without another read from the service. It acts only in the ready state and ignores
// a count of zero, so the listed count then stays as it was.
void StoryChatLists::followOpenFilmScenes()
{
    if (!m_projects || m_projects->storyboardState() != StoryboardWorkspaceState::ready())
        return;
    const std::optional<QString> open = m_projects->selectedStoryboardID();
    const auto scenes = qint64(m_projects->storyboardScenes().size());
    if (!open || scenes == 0)
        return;
    bool changed = false;
    for (StoryChatConversation &film : m_storyChatFilms) {
        // The count is compared too, so that the signal goes out only when a number really
        // changed: 5 scenes against a listed 5 emit nothing, 6 against 5 emit once.
        if (film.project.id == *open && film.project.sceneCount != scenes) {
            film.project.sceneCount = scenes;
            changed = true;
        }
    }
    if (changed)
        emit storyChatFilmsChanged();
}

// Can be called repeatedly: a model that already has its lists gets the same object back. The two
// features it depends on are looked up before anything is built, so a wrong attach order throws
// and leaves the model as it was.
StoryChatLists *StoryChatLists::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    auto *hub = WorkspaceToolHub::of(model);
    if (!projects || !hub)
        throw std::logic_error("StoryChatLists needs StoryboardProjects and WorkspaceToolHub attached first");
    auto *lists = new StoryChatLists(model, *projects, *hub);
    model.addFeature(lists);
    return lists;
}

StoryChatLists *StoryChatLists::of(const AppModel &model)
{
    return model.feature<StoryChatLists>();
}

// Also the list of names callStoryChatReadTool accepts, so a new read tool has to be added here
// before it can be called. The list is built once and the reference stays valid.
const QStringList &StoryChatLists::readToolNames()
{
    static const QStringList names{QString::fromLatin1(kListThreads), QStringLiteral("storychat_read_thread"),
        QStringLiteral("storychat_read_message")};
    return names;
}

// None stands both for a provider that is not connected and for a connected account without an id.
std::optional<QString> StoryChatLists::connectedAccountID(const QUuid &providerID) const
{
    const auto &accounts = m_model->library().connectedAccounts();
    const auto account = accounts.find(providerID);
    return account == accounts.end() ? std::nullopt : account->second.accountID;
}

void StoryChatLists::setChatThreadsLoading(bool loading)
{
    if (m_chatThreadsLoading == loading)
        return;
    m_chatThreadsLoading = loading;
    emit chatThreadsChanged();
}

void StoryChatLists::setStoryChatFilmsLoading(bool loading)
{
    if (m_storyChatFilmsLoading == loading)
        return;
    m_storyChatFilmsLoading = loading;
    emit storyChatFilmsChanged();
}

// Runs one of the read tools on the current workspace and gives its reply as an object. The name
// is checked before connecting, and the server's tool list after it, so that an outdated service
// gives a readable message instead of a failed call. A vanished object or a changed account ends
// in CancellationError, which callers can tell from a real failure. Name and arguments are taken
// by value because the coroutine still needs them after its first wait.
QCoro::Task<JSONValue::Object> StoryChatLists::callStoryChatReadTool(QString name, JSONValue::Object arguments)
{
    QPointer<StoryChatLists> self(this);
    if (!readToolNames().contains(name))
        throw MCPClientError::invalidResponse();
    auto connecting = m_projects->currentWorkspaceClient();
    auto [providerID, client] = co_await connecting;
    if (!self || !m_model || !m_projects)
        throw CancellationError();

    const std::vector<MCPTool> *tools = m_projects->serverTools(providerID);
    // A null tool list counts as not offered. The pointer is used up before the next wait, during
    // which the list could change.
    const bool offered = tools
        && std::any_of(tools->begin(), tools->end(), [&name](const MCPTool &tool) { return tool.name == name; });
    if (!offered)
        throw MCPClientError::transport(0, missingReadToolText(name));

    // Taken just before the call, to be compared with the account connected when the answer
    // arrives.
    const std::optional<QString> account = connectedAccountID(providerID);
    StoryboardToolCall call{name, std::move(arguments)};
    call.timeout = kReadTimeout;
    call.shared = true;
    auto calling = m_projects->callTool(std::move(client), std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    if (!self || !m_model || !m_projects)
        throw CancellationError();
    // The answer belongs to an account that is no longer connected: it is dropped, never shown.
    if (connectedAccountID(providerID) != account)
        throw CancellationError();
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    co_return storyboardObject(result);
}

// Reads the first page, or with more the page after the last one read. Without an account the list
// is emptied. A second call during a load returns at once without waiting for it. Failures are
// swallowed: the old list and offset stay, and only the loading state ends.
QCoro::Task<> StoryChatLists::loadChatThreads(bool more)
{
    QPointer<StoryChatLists> self(this);
    if (!m_hub->accountScope()) {
        m_chatThreads.clear();
        m_chatThreadsNextOffset.reset();
        emit chatThreadsChanged();
        co_return;
    }
    if (m_chatThreadsLoading)
        co_return;
    setChatThreadsLoading(true);
    // With no next offset known, asking for more reads from 0 again, and appendNew then drops the
    // threads already held.
    const qint64 offset = more ? m_chatThreadsNextOffset.value_or(0) : 0;

    std::optional<JSONValue::Object> reply;
    try {
        auto reading = callStoryChatReadTool(QString::fromLatin1(kListThreads), pageArguments(offset));
        reply = co_await reading;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!reply) {
        setChatThreadsLoading(false);
        co_return;
    }
    const JSONValue::Array *entries = sj::arrayMember(*reply, u"threads");
    // The entries may come under either key; items is used only when there is no threads array.
    if (!entries)
        entries = sj::arrayMember(*reply, u"items");
    std::vector<ChatThread> page = listedChatThreads(entries);
    m_chatThreadsNextOffset = nextChatThreadsOffset(*reply, page.size(), offset);
    if (more)
        appendNew(m_chatThreads, std::move(page));
    else
        m_chatThreads = std::move(page);
    // Set directly and not through setChatThreadsLoading, so that the new list and the end of
    // loading reach listeners in one signal.
    m_chatThreadsLoading = false;
    emit chatThreadsChanged();
}

// Unlike loadChatThreads, this reads a single page and keeps nothing on failure: no account, a
// failed call and a reply without threads all leave an empty list. The signal is emitted in each
// of these cases.
QCoro::Task<> StoryChatLists::loadArchivedChatThreads()
{
    QPointer<StoryChatLists> self(this);
    const auto scope = m_hub->accountScope();
    std::optional<JSONValue::Object> reply;
    if (scope) {
        try {
            auto calling = m_hub->callWorkspaceTool(QString::fromLatin1(kListThreads),
                JSONValue::Object{{QStringLiteral("archived"), true}, {QStringLiteral("limit"), kPageSize}}, *scope);
            reply = co_await calling;
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    m_archivedChatThreads = reply ? listedChatThreads(sj::arrayMember(*reply, u"threads")) : std::vector<ChatThread>{};
    emit archivedChatThreadsChanged();
}

// Snapshots are held for one scope at a time, so a question about another scope, or an empty one,
// gives none even if the thread id is known. The caller gets a copy that later changes to the map
// do not touch.
std::optional<StoryChatThreadSnapshot> StoryChatLists::storyChatThreadSnapshot(const QString &scope,
    const QString &threadID) const
{
    if (scope.isEmpty() || scope != m_threadSnapshotScope)
        return std::nullopt;
    const auto found = m_threadSnapshots.find(threadID);
    return found == m_threadSnapshots.end() ? std::nullopt : std::optional(found->second);
}

void StoryChatLists::keepStoryChatThreadSnapshot(const QString &scope, const QString &threadID,
    StoryChatThreadSnapshot snapshot)
{
    if (scope.isEmpty())
        return;
    // The first snapshot of another scope throws out all earlier ones: after threads of A, keeping
    // one of B leaves only that one, and going back to A starts from nothing.
    if (scope != m_threadSnapshotScope) {
        m_threadSnapshots.clear();
        m_threadSnapshotScope = scope;
    }
    m_threadSnapshots.insert_or_assign(threadID, std::move(snapshot));
}

std::optional<StoryChatConversation> StoryChatLists::storyChatFilm(const QString &threadID) const
{
    for (const StoryChatConversation &each : m_storyChatFilms) {
        if (each.id == threadID)
            return each;
    }
    return std::nullopt;
}

// Snapshots are dropped on every call and without a signal. The film list emits only if there was
// something to reset, so repeated calls stay quiet. The loading state is left alone, as a running
// load ends it itself.
void StoryChatLists::clearStoryChatFilms()
{
    m_threadSnapshots.clear();
    m_threadSnapshotScope.clear();
    if (m_storyChatFilms.empty() && !m_storyChatFilmsNextOffset && !m_storyChatFilmsRead && !m_storyChatFilmsFailed
        && !m_storyChatFilmsMoreFailed)
        return;
    m_storyChatFilms.clear();
    m_storyChatFilmsNextOffset.reset();
    m_storyChatFilmsRead = false;
    m_storyChatFilmsFailed = false;
    m_storyChatFilmsMoreFailed = false;
    emit storyChatFilmsChanged();
}

// Reads a page of films and, unlike loadChatThreads, passes failures on to the caller after
// recording them. The films already held stay in place when a page fails.
QCoro::Task<> StoryChatLists::loadStoryChatFilms(bool more)
{
    QPointer<StoryChatLists> self(this);
    setStoryChatFilmsLoading(true);
    const qint64 offset = more ? m_storyChatFilmsNextOffset.value_or(0) : 0;
    JSONValue::Object reply;
    try {
        auto reading = callStoryChatReadTool(QString::fromLatin1(kListThreads), pageArguments(offset));
        reply = co_await reading;
    } catch (...) {
        if (self) {
            // A failed first page is no empty list: the blocks say it failed and offer another try.
            if (!more)
                m_storyChatFilmsFailed = true;
            else if (!isCancellation(std::current_exception()))
                m_storyChatFilmsMoreFailed = true;
            // Comes after the failure flags, because the signal it emits is what tells listeners
            // to look at them.
            setStoryChatFilmsLoading(false);
        }
        throw;
    }
    if (!self)
        co_return;
    StoryChatFilmPage page = StoryChatFilmPage::fromReply(reply);
    if (more)
        appendNew(m_storyChatFilms, std::move(page.films));
    else
        m_storyChatFilms = std::move(page.films);
    m_storyChatFilmsNextOffset = page.nextOffset;
    // Set directly, so that films, offset and flags are all in place before the single signal at
    // the end.
    m_storyChatFilmsLoading = false;
    m_storyChatFilmsMoreFailed = false;
    if (!more) {
        m_storyChatFilmsRead = true;
        m_storyChatFilmsFailed = false;
    }
    emit storyChatFilmsChanged();
}

// Takes a first page that was read elsewhere and leaves the same state as a successful first load,
// except that the loading state is not touched.
void StoryChatLists::replaceStoryChatFilms(StoryChatFilmPage page)
{
    m_storyChatFilms = std::move(page.films);
    m_storyChatFilmsNextOffset = page.nextOffset;
    m_storyChatFilmsRead = true;
    m_storyChatFilmsFailed = false;
    m_storyChatFilmsMoreFailed = false;
    emit storyChatFilmsChanged();
}

// Runs a tool that changes a thread, then reloads the threads. A failure of the tool is thrown and
// skips the reload; a failed reload is swallowed by loadChatThreads. The result says only whether
// this object still exists, so callers must stop on false before using a member.
QCoro::Task<bool> StoryChatLists::changeThread(QString tool, JSONValue::Object arguments, QString scope)
{
    QPointer<StoryChatLists> self(this);
    auto calling = m_hub->callWorkspaceTool(tool, std::move(arguments), scope);
    co_await calling;
    if (!self)
        co_return false;
    auto threads = loadChatThreads(false);
    co_await threads;
    co_return bool(self);
}

QCoro::Task<> StoryChatLists::renameThread(QString threadID, QString title)
{
    const auto scope = m_hub->accountScope();
    if (!scope)
        throw MCPClientError::invalidResponse();
    // Trimmed before it is cut, so leading spaces do not use up the limit. A title of spaces only
    // becomes empty and nothing is sent.
    const QString cut = title.trimmed().left(kTitleLimit);
    if (cut.isEmpty())
        co_return;
    auto changing = changeThread(QStringLiteral("storychat_rename_thread"),
        JSONValue::Object{{QStringLiteral("thread_id"), threadID}, {QStringLiteral("title"), cut}}, *scope);
    if (!co_await changing)
        co_return;
    // The rename has already gone through here, so a failed reload of the films must not be
    // reported as a failed rename.
    try {
        auto films = loadStoryChatFilms(false);
        co_await films;
    } catch (...) {
    }
}

QCoro::Task<> StoryChatLists::setThreadArchived(QString threadID, bool archived)
{
    const auto scope = m_hub->accountScope();
    if (!scope)
        throw MCPClientError::invalidResponse();
    auto changing = changeThread(QStringLiteral("storychat_archive_thread"),
        JSONValue::Object{{QStringLiteral("thread_id"), threadID}, {QStringLiteral("archived"), archived}}, *scope);
    if (!co_await changing)
        co_return;
    // changeThread has reloaded only the open threads; the archived list is read as well because
    // the thread moves between the two.
    auto archivedThreads = loadArchivedChatThreads();
    co_await archivedThreads;
}

// Creates a thread and gives its id once the thread list has been reloaded. A reply without a
// usable thread_id throws, although the service may have created the thread by then. Each call
// makes a new op_id, so calling again is a new request and not a repeat of the last.
QCoro::Task<QString> StoryChatLists::createFilmThread()
{
    QPointer<StoryChatLists> self(this);
    const auto scope = m_hub->accountScope();
    if (!scope)
        throw MCPClientError::invalidResponse();
    JSONValue::Object arguments{
        {QStringLiteral("op_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("title"), applicationText(QStringLiteral("New video"))},
    };
    auto calling = m_hub->callWorkspaceTool(QStringLiteral("storychat_create_thread"), std::move(arguments), *scope);
    const JSONValue::Object reply = co_await calling;
    if (!self)
        throw CancellationError();
    const JSONValue *thread = sj::member(reply, u"thread_id");
    const std::optional<QString> threadID = thread ? thread->plainText() : std::nullopt;
    if (!threadID)
        throw MCPClientError::invalidResponse();
    auto threads = loadChatThreads(false);
    co_await threads;
    co_return *threadID;
}

QCoro::Task<MessageEstimate> StoryChatLists::estimateMessageAdmission(QString threadID, QString content,
    std::optional<QString> model, std::optional<QString> creativity, QStringList imageIDs, QString opID)
{
    const auto scope = m_hub->accountScope();
    if (!scope)
        throw MCPClientError::invalidResponse();
    // The tool is the one named for sending, so it is the arguments from messageEstimateArguments
    // that make this an estimate. Nothing of this object is used after the wait, which is why no
    // QPointer is held.
    auto calling = m_hub->callWorkspaceTool(QStringLiteral("storychat_send_message"),
        messageEstimateArguments(threadID, content, model, creativity, imageIDs, opID), *scope);
    const JSONValue::Object reply = co_await calling;
    co_return messageEstimate(reply);
}

// Reads the models on offer and the chosen one. The outcomes differ: a call that throws empties
// the list, a reply marked as an error keeps the old one, and an answer for another account is
// dropped. Without a workspace or an account nothing changes.
QCoro::Task<> StoryChatLists::loadChatModels()
{
    QPointer<StoryChatLists> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        co_return;
    const auto scope = m_hub->accountScope();
    if (!scope)
        co_return;

    std::optional<MCPCallResult> result;
    try {
        auto connecting = m_projects->storyboardClient(*workspace);
        std::shared_ptr<MCPClient> client = co_await connecting;
        if (!self)
            co_return;
        StoryboardToolCall call{QStringLiteral("list_chat_models"), JSONValue::Object{}};
        call.timeout = kReadTimeout;
        auto calling = m_projects->callTool(std::move(client), std::move(call), CancellationToken());
        result = co_await calling;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!result) {
        m_chatModels.clear();
        emit chatModelsChanged();
        co_return;
    }
    if (result->isError)
        co_return;
    // The account may have changed during the calls, and its models must not be replaced by those
    // of the earlier one.
    const auto current = m_hub->accountScope();
    if (!current || *current != *scope)
        co_return;

    std::optional<JSONValue::Object> reply;
    try {
        reply = storyboardObject(*result);
    } catch (...) {
    }
    // A reply that is no object, or has no models array, leaves this empty and so clears the list.
    // The selected model is changed only when an object was read.
    std::vector<ChatModelOption> models;
    if (reply) {
        if (const JSONValue::Array *entries = sj::arrayMember(*reply, u"models")) {
            for (const JSONValue &entry : *entries) {
                if (auto model = ChatModelOption::decodeList(entry))
                    models.push_back(std::move(*model));
            }
        }
        m_selectedChatModel = chosenChatModel(*reply, models);
    }
    m_chatModels = std::move(models);
    emit chatModelsChanged();
}

// Shows the choice at once and then records it with the service; the result is a message for the
// person, or none when there is nothing to report. With A selected, choosing B shows B
// immediately, and a failure brings A back; if C was chosen during the call, C stays. Without an
// account the choice is kept here and not sent.
QCoro::Task<std::optional<QString>> StoryChatLists::setChatModelPreference(QString modelID,
    std::optional<QString> threadID)
{
    QPointer<StoryChatLists> self(this);
    const std::optional<QString> previous = m_selectedChatModel;
    m_selectedChatModel = modelID;
    emit chatModelsChanged();
    const auto scope = m_hub->accountScope();
    if (!scope)
        co_return std::nullopt;
    JSONValue::Object arguments{
        {QStringLiteral("action"), QStringLiteral("set_model_preference")},
        {QStringLiteral("parameters"), JSONValue::Object{{QStringLiteral("model"), modelID}}},
    };
    if (threadID)
        arguments.emplace(QStringLiteral("thread_id"), *threadID);
    std::exception_ptr failure;
    try {
        auto calling = m_hub->callWorkspaceTool(QStringLiteral("storychat_production_action"), std::move(arguments),
            *scope);
        co_await calling;
    } catch (...) {
        // Kept for use after the handler, where the cancellation test, the rollback and the
        // message all need it.
        failure = std::current_exception();
    }
    // A cancelled call does not show whether the service recorded the choice, so the selection
    // stays and no message is given.
    if (!failure || isCancellation(failure))
        co_return std::nullopt;
    // Not recorded: the menu shows what the service still has, unless the person chose again meanwhile.
    if (self && m_selectedChatModel == modelID) {
        m_selectedChatModel = previous;
        emit chatModelsChanged();
    }
    co_return actionFailureMessage(failure);
}

} // namespace tessary
