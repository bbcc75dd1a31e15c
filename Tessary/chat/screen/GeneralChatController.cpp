/*
 * Runs the general chat screen: it loads models, the chat list and the open thread through the
 * callTool function, and keeps drafts, caches, renames, exports and deletions with undo. appear
 * starts prepare, which shows cached content first, then reads models, chats and a thread in that
 * order; disappear cancels the reads and empties the screen state. Stream reads, generation
 * polling and window activation all lead to loadThread, which merges the newest messages into
 * those held. Each coroutine can outlive the chat, the account or the controller it began with, so
 * after a wait it checks a guard, and the reads also compare the scope and chat id they copied
 * beforehand. Views learn of changes through listChanged, threadChanged and modelsChanged.
 */
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/screen/ChatCardRules.h"
#include "Tessary/chat/screen/ChatClientTools.h"
#include "Tessary/chat/screen/ChatComposerRules.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/ChatSidebarRules.h"
#include "Tessary/chat/screen/ChatThreadRules.h"
#include "Tessary/platform/FileChooser.h"

#include "Tessary/chat/core/ChatReading.h"
#include "Tessary/chat/core/ChatStreams.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/pictures/PictureReader.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/platform/ThrownText.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace tessary::GeneralChat {

namespace {

constexpr double kReadTimeout = ChatToolTimeouts::standard;

QString failureText(const std::exception_ptr &error)
{
    return thrownText<MCPClientError>(error, QStringLiteral("Unknown error"));
}

// The newest message's generation that is still being made.
const Generation *activeGeneration(const std::vector<Message> &messages)
{
    // The returned pointer reaches into the list that was passed, so it ends with the next change
    // of m_messages and must not be kept across a wait.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->generation && it->generation->state == QLatin1String("generating"))
            return &*it->generation;
    }
    return nullptr;
}

} // namespace

GeneralChatController::GeneralChatController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_stream(std::move(m_services.stream))
{
    // The initialiser above has moved the client out of m_services. Without one, a client is made
    // here from the same sleeper and clock, so m_stream is set from here on.
    if (!m_stream)
        m_stream = std::make_unique<ChatStreamClient>(m_services.sleeper, m_services.clock);
    m_stream->setOnRead([this](ChatStreamDraft::Action) { reloadAfterStreamRead(); });
}

GeneralChatController::~GeneralChatController()
{
    // What resumes from here on finds the controller gone: its guard expired and its tasks cancelled.
    m_alive.reset();
    cancelScreenReads();
    m_handoffTask.cancel();
    m_changes.cancelAll();
    // The send road and the tool calls go first, while everything they read is still here.
    for (QObject *child : children()) {
        if (qobject_cast<ChatSendController *>(child) || qobject_cast<ChatClientTools *>(child))
            delete child;
    }
    m_sending = nullptr;
    m_clientTools = nullptr;
    m_stream->stop();
    // The program ends (every quit, a stop signal among them, ends the model): what is typed, and the words the
    // service never took (put back by the send road as it went), are there at the next start.
    keepDrafts();
}

// Gives back the controller the model already has, so a second call neither builds another nor
// connects the signals twice. Without the chat services or the streams it throws before anything
// is registered.
GeneralChatController *GeneralChatController::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    ChatServices *services = ChatServices::of(model);
    ChatStreams *streams = ChatStreams::of(model);
    if (!services || !streams)
        throw std::logic_error("the general chat needs the chat services and the chat streams");
    const AppEnvironment &environment = model.environment();
    Services parts;
    parts.callTool = [services = QPointer<ChatServices>(services)](QString name, JSONValue::Object arguments,
                         double timeout) -> QCoro::Task<JSONValue::Object> {
        // Throws rather than returning an empty object, so that callers take their failure path
        // and do not read an empty list or thread as the service's answer.
        if (!services)
            throw MCPClientError::invalidResponse();
        co_return co_await services->callChatTool(std::move(name), std::move(arguments), timeout);
    };
    parts.accountScope = [owner = QPointer<AppModel>(&model)]() -> std::optional<QString> {
        // Asked anew at each call, so the scope follows the hub. No hub gives no scope, which
        // scopeKey turns into the empty string that stands for signed out.
        const WorkspaceToolHub *hub = owner ? WorkspaceToolHub::of(*owner) : nullptr;
        return hub ? hub->accountScope() : std::nullopt;
    };
    parts.defaults = environment.defaults;
    parts.sleeper = environment.sleeper;
    parts.clock = environment.clock;
    parts.stream = streams->makeClient();
    parts.pendingDeleteID = [owner = QPointer<AppModel>(&model)]() -> std::optional<QString> {
        return owner ? owner->pendingChatDeleteID() : std::nullopt;
    };
    parts.savedWork = &model.savedWork();
    parts.setPendingDeleteID = [owner = QPointer<AppModel>(&model)](std::optional<QString> id) {
        if (owner)
            owner->setPendingChatDeleteID(std::move(id));
    };
    // A picture goes inline to the workspace's media storage; its address is what the message carries.
    parts.uploadPicture = [owner = QPointer<AppModel>(&model)](QString path) -> QCoro::Task<QUrl> {
        StoryboardEditing *editing = owner ? StoryboardEditing::of(*owner) : nullptr;
        if (!editing)
            throw MCPClientError::transport(0, QStringLiteral("Pictures cannot be uploaded now."));
        const StoryboardEditing::UploadedPicture uploaded = co_await editing->uploadReferencePicture(std::move(path));
        const QUrl address(uploaded.imageURL.value_or(QString()));
        // A missing address becomes an empty string and thus an invalid QUrl, so it fails here as
        // well. Nothing but an https address gets into a message.
        if (!address.isValid() || address.scheme() != QLatin1String("https"))
            throw MCPClientError::transport(0, QStringLiteral("The service did not give the picture's address."));
        co_return address;
    };
    auto *controller = new GeneralChatController(std::move(parts));
    model.addFeature(controller);
    controller->setSending(ChatSendController::install(*controller, model));
    controller->setClientTools(ChatClientTools::install(*controller, model));
    // What the services' tools are told they share a message with, for the views that say which do not fit.
    if (ServiceTools *services = ServiceTools::of(model)) {
        services->otherClientTools = [owner = QPointer<AppModel>(&model), screen = QPointer<GeneralChatController>(controller)] {
            return owner && screen ? localClientTools(*owner, screen.data()) : std::vector<JSONValue>();
        };
    }

    // The account follows the providers and their connections while the screen is shown.
    connect(&model, &AppModel::providersChanged, controller, &GeneralChatController::accountScopeMayHaveChanged);
    connect(&model, &AppModel::connectionStatusChanged, controller,
        &GeneralChatController::accountScopeMayHaveChanged);
    connect(&model.library(), &LibraryState::changed, controller, &GeneralChatController::accountScopeMayHaveChanged);
    if (ProviderConnections *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::connectionsChanged, controller,
            &GeneralChatController::accountScopeMayHaveChanged);
        connect(connections, &ProviderConnections::serverInfoChanged, controller,
            &GeneralChatController::accountScopeMayHaveChanged);
    }
    if (ShellRequests *requests = ShellRequests::of(model)) {
        // The controller is the context object, so the connection ends with it, and the captured
        // requests object is the sender, which exists while its signal runs.
        connect(requests, &ShellRequests::menuCommandChanged, controller, [controller, requests] {
            if (controller->isShown())
                controller->handleMenuCommand(*requests);
        });
    }
    // Any window of the program coming to the front reads the open thread again.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::focusWindowChanged, controller, [controller](QWindow *window) {
            // The focus window is null when the program loses the focus, and then there is nothing
            // to read.
            if (window)
                controller->windowActivated();
        });
    }
    return controller;
}

GeneralChatController *GeneralChatController::of(const AppModel &model)
{
    return model.feature<GeneralChatController>();
}

// --- Presence ---

QString GeneralChatController::scopeKey() const
{
    const std::optional<QString> scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    return scope.value_or(QString());
}

// The flag and the scope are set before anything starts: prepare copies m_scope as its first step,
// and both follow calls return at once while m_shown is false. A second call while shown does
// nothing.
void GeneralChatController::appear()
{
    if (m_shown)
        return;
    m_shown = true;
    m_scope = scopeKey();
    restoreKeptDrafts(m_scope);
    m_prepare.start(m_scope, [this](CancellationToken token) { return prepare(std::move(token)); });
    followSelectedChat();
    followGeneration();
}

// Clearing m_shown first makes stillFor fail for whatever resumes later. Tasks in m_changes are
// not cancelled here, so a rename or a waiting deletion goes on after the screen is left.
void GeneralChatController::disappear()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_stream->stop();
    cancelScreenReads();
    resetScreenState();
}

void GeneralChatController::cancelScreenReads()
{
    m_prepare.cancel();
    m_list.cancel();
    m_open.cancel();
    m_earlier.cancel();
    m_streamRead.cancel();
    m_windowRead.cancel();
    m_poll.cancel();
}

// The members are cleared directly instead of through select and setMessages, because
// select(std::nullopt) would drop m_openCache, which prepare needs to show the same chat at the
// next appearance. The new draft id keeps an answer to a draft sent earlier from being adopted
// later.
void GeneralChatController::resetScreenState()
{
    m_chats.clear();
    m_nextOffset.reset();
    m_query.clear();
    m_listedQuery.clear();
    m_selected.reset();
    m_messages.clear();
    m_hasOlder = false;
    m_turn.reset();
    m_models.clear();
    m_modelID.reset();
    m_serverDefault.reset();
    m_freeChat.reset();
    m_loadingThread = false;
    m_openingFirst = false;
    m_isDraft = false;
    m_draftID = QUuid::createUuid();
    m_listFailed = false;
    m_loadedChats = false;
    m_error.reset();
    emit listChanged();
    emit modelsChanged();
    emit threadChanged();
}

void GeneralChatController::accountScopeMayHaveChanged()
{
    const QString scope = scopeKey();
    // Signed out: nothing of the account stays to be shown again.
    if (scope.isEmpty())
        clearCaches();
    if (!m_shown)
        return;
    // The signals also fire for changes that leave the account as it is; without this return each
    // of them would cancel the running reads.
    if (scope == m_scope)
        return;
    m_scope = scope;
    restoreKeptDrafts(m_scope);
    // The calls of an answer of the account before stop as leaving its chat stops them.
    if (m_clientTools)
        m_clientTools->leaveAccount();
    // The reads of the previous account are dropped with their slots.
    m_list.cancel();
    m_open.cancel();
    m_earlier.cancel();
    m_streamRead.cancel();
    m_windowRead.cancel();
    m_handoffTask.cancel();
    m_prepare.start(m_scope, [this](CancellationToken token) { return prepare(std::move(token)); });
}

void GeneralChatController::windowActivated()
{
    if (!m_shown || !m_selected)
        return;
    m_windowRead.start([this](CancellationToken token) -> QCoro::Task<> { co_await loadThread(std::move(token)); });
}

// Callers check their guard on the controller first (m_alive): once it expired the controller is gone.
bool GeneralChatController::stillFor(const QString &scope, const CancellationToken &token) const
{
    // The token alone is not enough: some reads run with one that nothing cancels, and for those
    // the scope and m_shown tell that the answer came too late.
    return !token.isCancelled() && m_shown && scope == m_scope;
}

bool GeneralChatController::stillSelected(const QString &chatID) const
{
    // Compares ids and not whole summaries, as a title or a pin may change while a read is under
    // way.
    return m_selected && m_selected->id == chatID;
}

// --- Loading ---

QCoro::Task<> GeneralChatController::prepare(CancellationToken token)
{
    const QString scope = m_scope;
    if (m_cacheScope != scope)
        clearCaches();
    // The cached list is shown at once, before the first wait, and loadChats replaces it when the
    // service answers.
    if (m_chats.empty() && !m_listCache.empty()) {
        m_chats = m_listCache;
        m_loadedChats = true;
        emit listChanged();
    }
    if (!m_selected && !m_handoff && m_openCache) {
        // A copy is needed, because setMessages assigns m_openCache while the cached values are
        // still in use.
        const OpenChatCache cache = *m_openCache;
        select(cache.chat);
        setMessages(cache.messages);
    }
    // Remembers the selection from before the waits. If the person opens another chat meanwhile,
    // that open reads its own thread, and the comparison further down keeps this one from reading
    // it again.
    const std::optional<QString> startSelection = m_selected ? std::optional(m_selected->id) : std::nullopt;
    m_openingFirst = !m_selected;
    emit threadChanged();

    const std::weak_ptr<bool> alive = m_alive;
    // Models come first: open chooses a chat's model from the loaded list, and a hand-off set
    // during the start waits for them.
    co_await loadModels(token);
    if (alive.expired() || !stillFor(scope, token))
        co_return;
    co_await loadChats(false, token);
    if (alive.expired() || !stillFor(scope, token))
        co_return;

    // A hand-off goes first. A draft begun during the waits is left alone, so the empty branch
    // keeps the first chat from opening over it, and a selected chat is likewise not replaced.
    if (m_handoff) {
        co_await takeHandoff(token);
    } else if (m_isDraft) {
    } else if (m_selected) {
        if (startSelection == m_selected->id)
            co_await loadThread(token);
    } else if (!m_chats.empty()) {
        // Pinned chats lead the visible list.
        auto first = std::find_if(m_chats.begin(), m_chats.end(), [](const Summary &chat) { return chat.pinned; });
        if (first == m_chats.end())
            first = m_chats.begin();
        co_await open(*first, token);
    }
    if (alive.expired() || !stillFor(scope, token))
        co_return;
    m_openingFirst = false;
    // Set even when the list read failed, so that pane leaves the placeholder and the failure can
    // be seen.
    m_loadedChats = true;
    emit listChanged();
    emit threadChanged();
}

QCoro::Task<> GeneralChatController::loadModels(CancellationToken token)
{
    const std::weak_ptr<bool> alive = m_alive;
    const QString scope = m_scope;
    JSONValue::Object result;
    try {
        result = co_await m_services.callTool(QStringLiteral("chat_models"), {}, kReadTimeout);
    } catch (...) {
        // Failure of a read that no longer concerns the screen stays silent; otherwise the list of
        // the present account would be marked failed for the one before.
        if (!alive.expired() && stillFor(scope, token)) {
            m_listFailed = true;
            emit listChanged();
        }
        co_return;
    }
    if (alive.expired() || !stillFor(scope, token))
        co_return;
    const ModelList list = ModelList::fromJSON(JSONValue(result));
    m_models = list.models;
    m_freeChat = list.freeChat;
    if (m_services.defaults)
        markFreeChatOffered(*m_services.defaults, m_freeChat);
    m_serverDefault = list.serverDefault;
    // A model already chosen in this appearance goes before the saved one, so reading the models
    // again does not undo a choice.
    std::optional<QString> requested = m_modelID;
    if (!requested && m_services.defaults)
        requested = savedModelID(*m_services.defaults, m_selected ? std::optional(m_selected->id) : std::nullopt);
    changeModelID(effectiveModelID(requested, m_models, m_serverDefault, m_freeChat));
    emit modelsChanged();
}

QCoro::Task<> GeneralChatController::loadChats(bool more, CancellationToken token)
{
    // Some callers pass a token nothing cancels: the controller may be gone when the page comes back.
    const std::weak_ptr<bool> alive = m_alive;
    const QString scope = m_scope;
    // Copied before the wait, since m_query changes with typing. m_listedQuery later records which
    // search the shown page really answers.
    const QString query = m_query;
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("limit"), JSONValue(double(kPageSize)));
    // A first page starts at 0; a following one starts where the last answer said. With a next
    // offset of 50, it asks from 50.
    arguments.emplace(QStringLiteral("offset"), JSONValue(double(more ? m_nextOffset.value_or(0) : 0)));
    if (!query.isEmpty())
        arguments.emplace(QStringLiteral("query"), JSONValue(query));
    JSONValue::Object result;
    try {
        result = co_await m_services.callTool(QStringLiteral("chat_list"), std::move(arguments), kReadTimeout);
    } catch (...) {
        if (!alive.expired() && stillFor(scope, token)) {
            m_listFailed = true;
            emit listChanged();
        }
        co_return;
    }
    if (alive.expired() || !stillFor(scope, token))
        co_return;
    m_listFailed = false;
    m_listedQuery = query;
    std::vector<Summary> page = Summary::listFromJSON(JSONValue(result));
    // The list can shift between two reads, so a page may bring chats already held. With A, B and
    // C held and a page of C and D, only D is added.
    if (more) {
        std::set<QString> held;
        for (const Summary &chat : m_chats)
            held.insert(chat.id);
        for (Summary &chat : page) {
            if (!held.contains(chat.id))
                m_chats.push_back(chat);
        }
    } else {
        m_chats = page;
        // Only an unfiltered first page is cached; a search result kept here would appear as the
        // whole list at the next appearance.
        if (query.isEmpty()) {
            m_listCache = page;
            m_cacheScope = scope;
        }
    }
    // An empty page ends the paging even if the answer names an offset, or asking for more could
    // go on without ever adding a chat.
    m_nextOffset = page.empty() ? std::nullopt : wholeNumber(result, u"next_offset");
    emit listChanged();
}

// Shows the chat at once with an empty thread, then fills it from the newest page. The selection
// changes before the messages are cleared, so the empty list is recorded for the new chat and not
// for the one being left.
QCoro::Task<> GeneralChatController::open(Summary chat, CancellationToken token)
{
    const std::weak_ptr<bool> alive = m_alive;
    const QString scope = m_scope;
    m_isDraft = false;
    select(chat);
    setMessages({});
    m_turn.reset();
    m_error.reset();
    m_hasOlder = false;
    // Needs the model list to choose from. When a chat is opened before the list is there,
    // loadModels settles the model once it arrives.
    if (!m_models.empty() && m_services.defaults)
        changeModelID(effectiveModelID(savedModelID(*m_services.defaults, chat.id), m_models, m_serverDefault,
            m_freeChat));
    m_loadingThread = true;
    emit threadChanged();

    // The newest page of the chat.
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chat.id));
    arguments.emplace(QStringLiteral("limit"), JSONValue(double(kFirstPageLimit)));
    // Success and failure are both held until the check below, so a late answer or a late error of
    // a chat left meanwhile changes nothing.
    std::optional<JSONValue::Object> result;
    std::optional<QString> failure;
    try {
        result = co_await m_services.callTool(QStringLiteral("chat_read"), std::move(arguments), kReadTimeout);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (alive.expired() || !stillFor(scope, token) || !stillSelected(chat.id))
        co_return;
    if (result) {
        ThreadPage page = ThreadPage::fromJSON(JSONValue(*result));
        m_hasOlder = page.hasOlder;
        m_turn = takenTurn(std::move(page.turn));
        setMessages(std::move(page.messages));
    } else {
        m_error = failure;
    }
    m_loadingThread = false;
    emit threadChanged();
    followGeneration();
}

// Reads the newest messages again and merges them by id. The result is true when the thread took
// the answer and false on a failed or outdated read; reloadAfterStreamRead relies on that
// difference before it lets streamed text go.
QCoro::Task<bool> GeneralChatController::loadThread(CancellationToken token)
{
    if (!m_selected)
        co_return false;
    const std::weak_ptr<bool> alive = m_alive;
    const QString scope = m_scope;
    const QString chatID = m_selected->id;
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chatID));
    arguments.emplace(QStringLiteral("limit"), JSONValue(double(kThreadReadLimit)));
    JSONValue::Object result;
    try {
        result = co_await m_services.callTool(QStringLiteral("chat_read"), std::move(arguments), kReadTimeout);
    } catch (...) {
        co_return false; // the thread keeps what it shows
    }
    if (alive.expired() || !stillFor(scope, token) || !stillSelected(chatID))
        co_return false;
    ThreadPage page = ThreadPage::fromJSON(JSONValue(result));
    // Copied after the wait, so messages that arrived meanwhile are kept. Holding 1, 2, 3 and
    // reading a changed 2 with 3 and 4 gives 1, the new 2, 3, 4; a message missing from the page
    // stays, as older pages may be loaded.
    std::vector<Message> merged = m_messages;
    for (Message &message : page.messages) {
        auto held = std::find_if(merged.begin(), merged.end(),
            [&](const Message &each) { return each.id == message.id; });
        if (held == merged.end())
            merged.push_back(std::move(message));
        else if (!(*held == message))
            *held = std::move(message);
    }
    m_turn = takenTurn(std::move(page.turn));
    // m_hasOlder is left as it is: this page covers the newest messages and says nothing about
    // what comes before the oldest one held.
    setMessages(std::move(merged));
    emit threadChanged();
    followGeneration();
    co_return true;
}

// Adjusts the turn the service reports by the tool calls stopped or running here. Without the
// client tools it passes through unchanged.
std::optional<Turn> GeneralChatController::takenTurn(std::optional<Turn> turn) const
{
    if (!m_clientTools)
        return turn;
    return turnAsTaken(std::move(turn), m_clientTools->stoppedCalls(), m_clientTools->runningCalls());
}

// Applies the same adjustment to the turn already held, for when the state of those calls changes
// without a new read. The comparison avoids a signal when the result is the same.
void GeneralChatController::takeTurnAgain()
{
    std::optional<Turn> taken = takenTurn(m_turn);
    if (taken == m_turn)
        return;
    m_turn = std::move(taken);
    emit threadChanged();
}

void GeneralChatController::requestEarlierMessages()
{
    m_earlier.start([this](CancellationToken token) { return loadEarlierMessages(std::move(token)); });
}

QCoro::Task<> GeneralChatController::loadEarlierMessages(CancellationToken token)
{
    if (!m_selected)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    const QString scope = m_scope;
    const QString chatID = m_selected->id;
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chatID));
    arguments.emplace(QStringLiteral("limit"), JSONValue(double(kFirstPageLimit)));
    // The oldest held message marks where the page ends. Without any message the field is left out
    // and the newest page is asked for.
    if (!m_messages.empty())
        arguments.emplace(QStringLiteral("before_id"), JSONValue(m_messages.front().id));
    JSONValue::Object result;
    try {
        result = co_await m_services.callTool(QStringLiteral("chat_read"), std::move(arguments), kReadTimeout);
    } catch (...) {
        // The error appears only while the same chat is open, because its retry loads earlier
        // messages of whichever chat is selected at that moment.
        if (!alive.expired() && stillFor(scope, token) && stillSelected(chatID))
            setError(std::current_exception(), [this] { requestEarlierMessages(); });
        co_return;
    }
    if (alive.expired() || !stillFor(scope, token) || !stillSelected(chatID))
        co_return;
    ThreadPage page = ThreadPage::fromJSON(JSONValue(result));
    // Older messages go in front to keep the list oldest first: with 4 and 5 held, a page of 2, 3
    // and 4 gives 2, 3, 4, 5. For an id on both sides the held copy stays, unlike in loadThread,
    // where the read one wins.
    std::vector<Message> merged;
    for (Message &message : page.messages) {
        const bool held = std::any_of(m_messages.begin(), m_messages.end(),
            [&](const Message &each) { return each.id == message.id; });
        if (!held)
            merged.push_back(std::move(message));
    }
    merged.insert(merged.end(), m_messages.begin(), m_messages.end());
    m_hasOlder = page.hasOlder;
    setMessages(std::move(merged));
    emit threadChanged();
}

QCoro::Task<JSONValue::Object> GeneralChatController::callTool(QString name, JSONValue::Object arguments, double timeout)
{
    if (!m_services.callTool)
        throw MCPClientError::invalidResponse();
    co_return co_await m_services.callTool(std::move(name), std::move(arguments), timeout);
}

void GeneralChatController::adoptCreatedChat(const Summary &chat, const QUuid &draftID)
{
    // The chat is taken only while the very draft that created it is still open. If the person has
    // opened a chat or begun another draft since, the ids differ or a selection exists, and the
    // screen stays where it is.
    if (!m_isDraft || m_selected || m_draftID != draftID)
        return;
    m_isDraft = false;
    select(chat);
    emit threadChanged();
    emit listChanged();
}

// Saves the choice under the given chat without touching the current model, which may belong to
// another chat by now.
void GeneralChatController::rememberModelFor(const QString &chatID, const std::optional<QString> &modelID)
{
    if (m_services.defaults && modelID)
        saveModelID(*m_services.defaults, modelID, chatID);
}

void GeneralChatController::setLastCost(std::optional<double> cost)
{
    m_lastCost = cost;
    emit threadChanged();
}

void GeneralChatController::clearError()
{
    // Returns early when there is neither a text nor a retry, so callers may clear freely without
    // causing signals.
    if (!m_error && !m_retryLast)
        return;
    m_error.reset();
    m_retryLast = {};
    emit threadChanged();
    emit listChanged();
}

void GeneralChatController::showFailure(const QString &text, std::function<void()> retry)
{
    m_error = text;
    m_retryLast = std::move(retry);
    emit threadChanged();
    emit listChanged();
}

bool GeneralChatController::freeChatOffered() const
{
    return m_services.defaults && m_services.defaults->boolean(QString::fromLatin1(kFreeChatOfferedKey));
}

void GeneralChatController::requestMoreChats()
{
    if (!m_nextOffset)
        return;
    // Shares its slot with the search, so a new search replaces a page load whose offset belonged
    // to the earlier list.
    m_list.start([this](CancellationToken token) { return loadChats(true, std::move(token)); });
}

void GeneralChatController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit listChanged(); // the local title filter applies at once
    // A new search starts the paging again, once the typing pauses; each key replaces the wait before it.
    m_list.start([this](CancellationToken token) { return searchAfterPause(std::move(token)); });
}

QCoro::Task<> GeneralChatController::searchAfterPause(CancellationToken token)
{
    // A cancelled sleep throws, so a search replaced by the next key ends here and sends no
    // request. Without a sleeper the search goes out at once.
    if (const std::shared_ptr<Sleeper> sleeper = m_services.sleeper)
        co_await sleeper->sleepFor(kSearchPause, token);
    co_await loadChats(false, std::move(token));
}

void GeneralChatController::retryLoading()
{
    // Cleared and announced before the reads, so the failure disappears while they run; either
    // read sets it again if it fails.
    m_listFailed = false;
    emit listChanged();
    m_list.start([this](CancellationToken token) -> QCoro::Task<> {
        const QPointer<GeneralChatController> self(this);
        co_await loadModels(token);
        // loadModels reports its failure through m_listFailed and returns normally, so the chats
        // are read even when the models could not be.
        if (self && !token.isCancelled())
            co_await loadChats(false, token);
    });
}

QDateTime GeneralChatController::now() const
{
    return m_services.clock ? m_services.clock->currentDateTime() : QDateTime::currentDateTimeUtc();
}

// --- The row menu ---

void GeneralChatController::setError(const std::exception_ptr &failure, std::function<void()> retry)
{
    m_error = classifyFailure(failure).message;
    m_retryLast = std::move(retry);
    emit threadChanged();
    emit listChanged();
}

void GeneralChatController::retryLast()
{
    // Taken out and emptied, with the error, before it runs: the retry may fail and store a new
    // error and a new retry, which clearing afterwards would wipe.
    std::function<void()> retry = std::exchange(m_retryLast, {});
    m_error.reset();
    emit threadChanged();
    emit listChanged();
    if (retry)
        retry();
}

// Brings the list up to date after a pin or a rename, and the thread's header with it when the
// changed chat is the open one. If the reload fails, m_chats is still the earlier list and is
// searched as it stands.
QCoro::Task<> GeneralChatController::reloadAfterChange(QString chatID)
{
    const QPointer<GeneralChatController> self(this);
    co_await loadChats(false, CancellationToken());
    if (!self || !m_selected || m_selected->id != chatID)
        co_return;
    // The open chat as the reloaded page has it, or closed when the page no longer holds it.
    const auto found = std::find_if(m_chats.begin(), m_chats.end(), [&](const Summary &chat) { return chat.id == chatID; });
    if (found == m_chats.end()) {
        select(std::nullopt);
        setMessages({});
        m_turn.reset();
    } else {
        select(*found);
    }
    emit threadChanged();
    emit listChanged();
}

void GeneralChatController::togglePin(const Summary &chat)
{
    // The target is fixed from the row that was clicked. Its retry sends the same value again,
    // where another toggle could reverse a change that had reached the service.
    m_changes.start(QStringLiteral("pin:") + chat.id,
        [this, chat](CancellationToken) { return setPinned(chat, !chat.pinned); });
}

QCoro::Task<> GeneralChatController::setPinned(Summary chat, bool pinned)
{
    const QPointer<GeneralChatController> self(this);
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chat.id));
    arguments.emplace(QStringLiteral("pinned"), JSONValue(pinned));
    // Kept in a variable so that the guard can be checked before the controller is touched; the
    // handler itself runs when the controller may already be gone.
    std::exception_ptr failure;
    try {
        (void)co_await m_services.callTool(QStringLiteral("chat_pin"), std::move(arguments), kReadTimeout);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !isCancellation(failure)) {
        setError(failure, [this, chat, pinned] {
            m_changes.start(QStringLiteral("pin:") + chat.id,
                [this, chat, pinned](CancellationToken) { return setPinned(chat, pinned); });
        });
    }
    // Runs after a failure too, so the row shows the pin the service really has.
    co_await reloadAfterChange(chat.id);
}

void GeneralChatController::beginRename(const Summary &chat)
{
    m_newTitle = chat.title;
    m_renaming = chat;
    emit renamingChanged();
}

void GeneralChatController::cancelRename()
{
    if (!m_renaming)
        return;
    m_renaming.reset();
    emit renamingChanged();
}

void GeneralChatController::requestSaveRename()
{
    // With a blank title nothing is sent and the field stays open for another try.
    if (!m_renaming || !renameTitle(m_newTitle))
        return;
    // A copy, because m_renaming may be reset or replaced while the request is on its way.
    const Summary chat = *m_renaming;
    m_changes.start(QStringLiteral("rename:") + chat.id, [this, chat](CancellationToken) { return saveRename(chat); });
}

QCoro::Task<> GeneralChatController::saveRename(Summary chat)
{
    const std::optional<QString> title = renameTitle(m_newTitle);
    if (!title)
        co_return; // a blank title sends nothing
    const QPointer<GeneralChatController> self(this);
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chat.id));
    arguments.emplace(QStringLiteral("title"), JSONValue(*title));
    std::exception_ptr failure;
    try {
        (void)co_await m_services.callTool(QStringLiteral("chat_rename"), std::move(arguments), kReadTimeout);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !isCancellation(failure)) {
        // The retry sends what the title field holds then.
        setError(failure, [this, chat] {
            m_changes.start(QStringLiteral("rename:") + chat.id, [this, chat](CancellationToken) { return saveRename(chat); });
        });
    }
    // Closes the field only if it still belongs to this chat; the person may have begun to rename
    // another one during the wait.
    if (m_renaming && m_renaming->id == chat.id) {
        m_renaming.reset();
        emit renamingChanged();
    }
    co_await reloadAfterChange(chat.id);
}

// --- Exporting ---

void GeneralChatController::requestExport(std::shared_ptr<FileChooser> chooser, QString downloadsFolder)
{
    m_changes.start(QStringLiteral("export"), [this, chooser, downloadsFolder](CancellationToken) {
        return exportChat(chooser, downloadsFolder);
    });
}

QCoro::Task<> GeneralChatController::exportChat(std::shared_ptr<FileChooser> chooser, QString downloadsFolder)
{
    if (!chooser)
        co_return;
    const QPointer<GeneralChatController> self(this);
    // The thread as it is now is what is written.
    const std::optional<QString> title = m_selected ? std::optional(m_selected->title) : std::nullopt;
    const QByteArray text = chatExportText(title, m_messages);
    FileChooserRequest request;
    request.startFolder = downloadsFolder;
    request.fileTypes = {QStringLiteral("md")};
    request.suggestedName = chatExportFileName(title);
    const std::optional<QString> path = co_await chooser->saveFile(std::move(request));
    // No path means the chooser was closed without a choice, which is not an error and writes
    // nothing.
    if (!self || !path)
        co_return;
    if (const std::optional<QString> failure = writeChatExport(*path, text)) {
        m_error = QStringLiteral("The chat could not be exported: ") + *failure;
        // Emptied so that the retry of an earlier failure does not stand beside this text and
        // repeat something else.
        m_retryLast = {};
        emit threadChanged();
        emit listChanged();
    }
}

// --- Deleting with undo ---

std::optional<QString> GeneralChatController::pendingDeleteID() const
{
    // The mark is kept outside the controller when the services offer a place for it, and in a
    // local member otherwise.
    return m_services.pendingDeleteID ? m_services.pendingDeleteID() : m_localPendingDeleteID;
}

std::optional<Summary> GeneralChatController::pendingDelete() const
{
    const std::optional<QString> id = pendingDeleteID();
    // The id decides and m_pendingDelete only supplies the rest of the summary. When the mark was
    // cleared or replaced from outside, the ids no longer match and nothing counts as waiting.
    if (!id || !m_pendingDelete || m_pendingDelete->id != *id)
        return std::nullopt;
    return m_pendingDelete;
}

void GeneralChatController::setPendingDeleteMark(std::optional<Summary> chat)
{
    // Taken before the summary is moved into the member on the next line.
    std::optional<QString> id = chat ? std::optional(chat->id) : std::nullopt;
    m_pendingDelete = std::move(chat);
    if (m_services.setPendingDeleteID)
        m_services.setPendingDeleteID(id);
    else
        m_localPendingDeleteID = std::move(id);
    emit listChanged();
}

void GeneralChatController::requestDelete(const Summary &chat)
{
    // The task's token is cancelled only with the controller, which then sends nothing (a quit sends the mark).
    m_changes.start(QStringLiteral("delete:") + chat.id,
        [this, chat](CancellationToken token) { return deleteChat(chat, std::move(token)); });
}

// Marks the chat, waits out the undo period and sends the deletion only if the mark is still its
// own. Delete A, then B within the period: the task of B sends A and sets the mark to B, and when
// the task of A wakes it finds B and does nothing.
QCoro::Task<> GeneralChatController::deleteChat(Summary chat, CancellationToken token)
{
    const QPointer<GeneralChatController> self(this);
    // At most one chat waits: an earlier deletion is sent first.
    if (const std::optional<Summary> earlier = pendingDelete()) {
        co_await deleteChatNow(*earlier);
        if (!self)
            co_return;
    }
    setPendingDeleteMark(chat);
    if (m_selected && m_selected->id == chat.id) {
        // The chat closes when the deletion is asked for, not when it is sent, so nothing can be
        // written into it during the undo period.
        select(std::nullopt);
        setMessages({});
        m_turn.reset();
        emit threadChanged();
    }
    emit deletionPending(chat);
    if (const std::shared_ptr<Sleeper> sleeper = m_services.sleeper) {
        try {
            co_await sleeper->sleepFor(kUndoPeriod, token);
        } catch (const CancellationError &) {
            // Ended early: goes on at once.
        }
    }
    // A cancelled sleep also arrives here. If the controller is gone, nothing is sent from this
    // task.
    if (!self)
        co_return;
    // Undone, or sent already by a later deletion or the quit: nothing to do.
    if (pendingDeleteID() == chat.id)
        co_await deleteChatNow(chat);
}

std::optional<Summary> GeneralChatController::undoPendingDelete()
{
    const std::optional<Summary> chat = pendingDelete();
    if (!chat)
        return std::nullopt;
    // Clearing the mark is the undo itself: the waiting task is not cancelled but finds no
    // matching id when it wakes. The service has not been told of the deletion yet, so the chat
    // can simply be opened again.
    setPendingDeleteMark(std::nullopt);
    requestOpen(*chat);
    return chat;
}

QCoro::Task<> GeneralChatController::deleteChatNow(Summary chat)
{
    const QPointer<GeneralChatController> self(this);
    // Cleared before the request goes out, so that neither the waiting task nor a later deletion
    // sends the same chat a second time.
    if (pendingDeleteID() == chat.id)
        setPendingDeleteMark(std::nullopt);
    // Emitted before the answer is known: it tells that undo has ended, not that the chat is
    // deleted.
    emit deletionSent(chat.id);
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chat.id));
    std::exception_ptr failure;
    try {
        (void)co_await m_services.callTool(QStringLiteral("chat_delete"), std::move(arguments), kReadTimeout);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (!isCancellation(failure)) {
            // The chat stays listed; "Retry" sends the deletion again.
            setError(failure, [this, chat] {
                m_changes.start(QStringLiteral("delete:") + chat.id,
                    [this, chat](CancellationToken) { return deleteChatNow(chat); });
            });
        }
        co_return;
    }
    // Removed at once and not left to the reload, which may fail and would then leave the deleted
    // chat listed.
    std::erase_if(m_chats, [&](const Summary &listed) { return listed.id == chat.id; });
    emit listChanged();
    co_await loadChats(false, CancellationToken());
}

void GeneralChatController::requestOpen(const Summary &chat)
{
    // One slot for all opens, so choosing a second chat replaces the read of the first.
    m_open.start([this, chat](CancellationToken token) { return open(chat, std::move(token)); });
}

// --- Selection, messages and the caches ---

void GeneralChatController::select(std::optional<Summary> chat)
{
    // Selecting the same chat with a newer summary, as after a rename, updates the title without
    // restarting the stream or the polling. No chat before and none after also counts as the same.
    const bool sameID = (chat && m_selected && chat->id == m_selected->id) || (!chat && !m_selected);
    m_selected = std::move(chat);
    // A closed chat must not come back from the cache at the next appearance.
    if (!m_selected)
        m_openCache.reset();
    if (!sameID) {
        // The refusal was about that chat's draft.
        setAttachProblem(std::nullopt);
        followSelectedChat();
        followGeneration();
    }
}

void GeneralChatController::setMessages(std::vector<Message> messages)
{
    m_messages = std::move(messages);
    // A proposal the thread shows settled was run by the service: a run of it whose answer was lost (also before a
    // quit) is settled by this read, and nothing is sent again.
    for (const Message &message : m_messages) {
        if (message.proposal && message.proposal->isSettled() && hasUnansweredRun(message.id)) {
            PaidCall &paid = paidRun(message.id);
            // An unanswered run that is not lost may still get its own answer, so only a lost one
            // is settled from the thread.
            if (paid.isLost()) {
                paid.settle();
                m_proposalFailures.erase(message.id);
            }
        }
    }
    // The messages of a draft have no chat to be cached under.
    if (!m_selected)
        return;
    // The smaller of the two numbers keeps the start of the range inside the list: with fewer
    // messages than the limit, all of them are cached.
    const auto keep = std::min<std::size_t>(m_messages.size(), kCachedMessages);
    // Both caches share one scope. A list from another account has to go before the scope is
    // rewritten, or it would pass as this account's list.
    if (m_cacheScope != m_scope)
        m_listCache.clear();
    m_cacheScope = m_scope;
    m_openCache = OpenChatCache{*m_selected,
        std::vector<Message>(m_messages.end() - static_cast<std::ptrdiff_t>(keep), m_messages.end())};
}

void GeneralChatController::setListCache(std::vector<Summary> chats)
{
    // Asks for the current scope instead of using m_scope, which does not follow the account while
    // the screen is hidden. As in setMessages, the other cache goes when it belongs to another
    // account.
    if (m_cacheScope != scopeKey())
        m_openCache.reset();
    m_cacheScope = scopeKey();
    m_listCache = std::move(chats);
}

void GeneralChatController::setOpenCache(std::optional<OpenChatCache> cache)
{
    if (m_cacheScope != scopeKey())
        m_listCache.clear();
    m_cacheScope = scopeKey();
    m_openCache = std::move(cache);
}

void GeneralChatController::clearCaches()
{
    m_listCache.clear();
    m_openCache.reset();
}

GeneralChatController::Pane GeneralChatController::pane() const
{
    // An open chat or draft wins even while the first load runs; the placeholder covers the time
    // before it is known whether there is a chat to open.
    if (m_selected || m_isDraft)
        return Pane::thread;
    if (!m_loadedChats || m_openingFirst)
        return Pane::placeholder;
    return Pane::noChat;
}

// --- Following ---

void GeneralChatController::followSelectedChat()
{
    if (!m_shown)
        return;
    // Without a selection the stream is told to follow nothing, which also covers drafts.
    m_stream->follow(m_selected ? std::optional(m_selected->id) : std::nullopt);
}

void GeneralChatController::reloadAfterStreamRead()
{
    m_streamRead.start([this](CancellationToken token) -> QCoro::Task<> {
        const bool read = co_await loadThread(token);
        // The streamed answer is let go only once the thread holds what was read; a failed read keeps it.
        if (!read || token.isCancelled())
            co_return;
        // Fetched after the read, since more of the answer may have arrived meanwhile. The text is
        // dropped only when the answer is finished; an unfinished one is still growing and would
        // lose its beginning.
        ChatStreamDraft draft = m_stream->draft();
        draft.held.clear();
        if (draft.finished)
            draft.text.clear();
        m_stream->setDraft(std::move(draft));
    });
}

std::optional<QString> GeneralChatController::generationPollID() const
{
    const Generation *generation = activeGeneration(m_messages);
    if (!m_selected || !generation)
        return std::nullopt;
    // For example "c1/image" for a picture made in chat c1. The key changes with the chat and with
    // the kind, so polling for one is not taken for the other.
    return m_selected->id + QLatin1Char('/') + generation->kind;
}

// Called after each selection change and each thread read, including the reads pollGeneration
// makes itself. When nothing is being made any more, the poll is cancelled here.
void GeneralChatController::followGeneration()
{
    if (!m_shown)
        return;
    const std::optional<QString> key = generationPollID();
    if (!key) {
        m_poll.cancel();
        return;
    }
    m_poll.start(*key, [this](CancellationToken token) { return pollGeneration(std::move(token)); });
}

QCoro::Task<> GeneralChatController::pollGeneration(CancellationToken token)
{
    if (!m_services.sleeper || !m_services.clock)
        co_return;
    const auto start = m_services.clock->now();
    for (;;) {
        // Looked up anew in each round, because the read at the end of the round may replace the
        // messages the pointer reached into.
        const Generation *generation = activeGeneration(m_messages);
        if (!generation)
            co_return;
        // Gives up after the limit even if the generation never finishes, so a stuck one does not
        // cause reads without end.
        if (m_services.clock->now() - start >= kPollLimit)
            co_return;
        const auto pause = generation->kind == QLatin1String("image") ? kImagePoll : kOtherPoll;
        try {
            co_await m_services.sleeper->sleepFor(pause, token);
        } catch (...) {
            co_return;
        }
        // Checked after each wait and before any member is used, as cancelling is how this loop
        // learns that the screen was left or the controller destroyed.
        if (token.isCancelled())
            co_return;
        // The result is ignored on purpose: after a failed read the loop waits and tries again
        // until the limit.
        co_await loadThread(token);
        if (token.isCancelled())
            co_return;
    }
}

// --- New chat, commands, hand-off, model ---

void GeneralChatController::startNewChat()
{
    // True when what is open is already an empty chat or draft with nothing pending, running or
    // loading. Then no further draft is made and only the composer gets the focus. With neither a
    // chat nor a draft open it is false, so a draft begins.
    const bool emptyConversation = m_messages.empty()
        && m_drafts.pendingShownIn(m_selected ? std::optional(m_selected->id) : std::nullopt, m_messages).empty()
        && !(m_turn && m_turn->isInProgress()) && !m_loadingThread && (m_selected || m_isDraft);
    if (!emptyConversation) {
        select(std::nullopt);
        m_messages.clear();
        m_turn.reset();
        m_error.reset();
        m_hasOlder = false;
        m_loadingThread = false;
        m_openingFirst = false;
        m_isDraft = true;
        m_draftID = QUuid::createUuid();
        if (!m_models.empty() && m_services.defaults) {
            // A new chat has no saved model of its own, so it starts from the last one used, if
            // the list still allows it.
            const QString saved = m_services.defaults->string(QString::fromLatin1(kLastModelKey));
            const std::optional<QString> last = saved.isEmpty() ? std::nullopt : std::optional(saved);
            changeModelID(effectiveModelID(last, m_models, m_serverDefault, m_freeChat));
        }
        emit threadChanged();
    }
    emit composerFocusRequested();
}

void GeneralChatController::handleMenuCommand(ShellRequests &requests)
{
    // At most one command is taken per signal, with find asked first.
    if (requests.take(AppCommand::find))
        emit searchFocusRequested();
    else if (requests.take(AppCommand::newChat))
        startNewChat();
}

void GeneralChatController::setHandoff(std::optional<ChatHandoff> handoff)
{
    if (handoff == m_handoff)
        return;
    m_handoff = std::move(handoff);
    emit handoffChanged();
    // Before the models are there, the start sequence takes it once they are.
    if (m_handoff && m_shown && !m_models.empty())
        m_handoffTask.start([this](CancellationToken token) { return takeHandoff(std::move(token)); });
}

QCoro::Task<> GeneralChatController::takeHandoff(CancellationToken token)
{
    if (!m_handoff)
        co_return;
    // Read and cleared in one step, so that it is never taken twice.
    const ChatHandoff handoff = *std::exchange(m_handoff, std::nullopt);
    emit handoffChanged();
    // Comes before the text and the pictures, because both are stored under draftKey, which
    // depends on the selection. It also chooses a model, so the model of the hand-off has to be
    // set after it.
    startNewChat();
    setDraftText(handoff.text);
    if (handoff.modelID)
        changeModelID(handoff.modelID);
    std::vector<ChatAttachment> attachments;
    for (const QString &file : handoff.pictureFiles)
        attachments.push_back(ChatAttachment{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()), std::nullopt});
    m_drafts.setAttachments(draftKey(), std::move(attachments));
    if (send && !token.isCancelled()) {
        // A copy, so that replacing the callback while it is awaited does not destroy the function
        // being run.
        const auto sending = send;
        co_await sending(*this);
    }
}

void GeneralChatController::setModelID(std::optional<QString> modelID)
{
    changeModelID(std::move(modelID));
}

void GeneralChatController::changeModelID(std::optional<QString> modelID)
{
    // Stops here when nothing changes, so reading the models again neither saves nor signals.
    if (modelID == m_modelID)
        return;
    m_modelID = std::move(modelID);
    if (m_modelID && m_services.defaults)
        saveModelID(*m_services.defaults, m_modelID, m_selected ? std::optional(m_selected->id) : std::nullopt);
    emit modelsChanged();
}

// --- Drafts ---

void GeneralChatController::restoreKeptDrafts(const QString &scope)
{
    // The insert stands last, so a scope counts as restored only when there was an account and a
    // place to read from. It succeeds once per account and run, which keeps a draft sent or
    // cleared since from coming back.
    if (scope.isEmpty() || !m_services.defaults || !m_draftsRestored.insert(scope).second)
        return;
    for (const auto &[key, text] : readKeptDrafts(m_services.defaults->string(keptDraftsKey(scope)))) {
        // Text typed in this run wins over the kept one.
        if (m_drafts.text(key).isEmpty())
            m_drafts.setText(key, text);
    }
}

void GeneralChatController::keepDrafts()
{
    // Only an account whose drafts were read in this run: otherwise those kept before stay as they are.
    if (m_scope.isEmpty() || !m_services.defaults || !m_draftsRestored.contains(m_scope))
        return;
    // With no drafts left the entry is removed, or the old texts would return at the next start.
    if (m_drafts.texts().empty())
        m_services.defaults->remove(keptDraftsKey(m_scope));
    else
        m_services.defaults->setValue(keptDraftsKey(m_scope), keptDraftsText(m_drafts.texts()));
}

QString GeneralChatController::draftKey() const
{
    // A chat that does not exist yet has no id, so its draft is kept under the empty key.
    return m_selected ? m_selected->id : QString();
}

QString GeneralChatController::draftText() const
{
    return m_drafts.text(draftKey());
}

void GeneralChatController::setDraftText(const QString &text)
{
    m_drafts.setText(draftKey(), text);
}

std::vector<ChatAttachment> GeneralChatController::draftAttachments() const
{
    return m_drafts.attachments(draftKey());
}

void GeneralChatController::attachPictures(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // A counter and not a flag, as a second choice of files may begin while the first is still
    // being judged.
    ++m_judgingPictures;
    emit uploadingPicturesChanged();
    // The lambda captures nothing and receives everything as parameters: the closure ends with
    // this statement, while parameters live on in the coroutine. The key is fixed now, so the
    // pictures go to the draft they were chosen for even if another chat is opened meanwhile.
    [](QPointer<GeneralChatController> self, QStringList paths, QString key, bool uploads) -> QCoro::Task<> {
        // A picture larger than the chat takes is refused by its size before anything of it is read.
        std::vector<ChosenFileJudgement> judgements
            = co_await checkChosenFiles(paths, ChosenFileKind::picture, kMaxAttachmentBytes);
        if (!self)
            co_return;
        --self->m_judgingPictures;
        // Read after the wait, so attachments added or removed during the check are respected.
        std::vector<ChatAttachment> list = self->m_drafts.attachments(key);
        for (ChosenFileJudgement &judgement : judgements) {
            if (judgement.file && !uploads)
                judgement = {std::nullopt, judgement.file->fileName + QStringLiteral(" is not a picture")};
            if (judgement.file)
                list.push_back(ChatAttachment{QUrl::fromLocalFile(QFileInfo(judgement.file->path).absoluteFilePath()), std::nullopt});
        }
        self->m_drafts.setAttachments(key, std::move(list));
        const QString refusals = chosenFileRefusals(judgements);
        self->setAttachProblem(refusals.isEmpty() ? std::nullopt : std::optional(refusals));
        emit self->uploadingPicturesChanged();
    }(QPointer<GeneralChatController>(this), paths, draftKey(), bool(m_services.uploadPicture));
}

void GeneralChatController::setAttachProblem(std::optional<QString> problem)
{
    if (problem == m_attachProblem)
        return;
    m_attachProblem = std::move(problem);
    emit attachProblemChanged();
}

// Uploads the waiting pictures of the open draft one by one. The result is true only if none is
// left without an address and the same draft is still open, so the caller may send it.
QCoro::Task<bool> GeneralChatController::uploadDraftPictures()
{
    const QPointer<GeneralChatController> self(this);
    const QString key = draftKey();
    const auto nextWaiting = [this, &key]() -> std::optional<QUrl> {
        for (const ChatAttachment &each : m_drafts.attachments(key)) {
            if (!each.url)
                return each.file;
        }
        return std::nullopt;
    };
    // The send goes on with what was attached: the last choice's refusals are behind it.
    setAttachProblem(std::nullopt);
    if (!nextWaiting())
        co_return true;
    // A second send during an upload is turned away, or the same picture would go up twice.
    if (m_uploadingPictures || !m_services.uploadPicture)
        co_return false;
    m_uploadingPictures = true;
    emit uploadingPicturesChanged();
    bool uploaded = true;
    // One after another until none waits: a picture attached while the others go up goes with them, one removed
    // meanwhile does not.
    for (std::optional<QUrl> file = nextWaiting(); file; file = nextWaiting()) {
        try {
            // A copy, so the function stays alive during the wait even if the controller and its
            // services are destroyed.
            const auto upload = m_services.uploadPicture;
            const QUrl address = co_await upload(file->toLocalFile());
            if (!self)
                co_return false;
            std::vector<ChatAttachment> entries = m_drafts.attachments(key);
            // Searched again after the upload, as the picture may have been removed or the list
            // reordered; the address of a removed one is dropped.
            const auto found = std::find_if(entries.begin(), entries.end(),
                [&](const ChatAttachment &each) { return each.file == *file && !each.url; });
            if (found != entries.end()) {
                found->url = address;
                m_drafts.setAttachments(key, std::move(entries));
            }
        } catch (...) {
            if (!self)
                co_return false;
            if (!isCancellation(std::current_exception()))
                showFailure(failureText(std::current_exception()));
            uploaded = false;
            // Pictures already uploaded keep their address, so the next attempt continues with the
            // one that failed.
            break;
        }
    }
    m_uploadingPictures = false;
    emit uploadingPicturesChanged();
    // If another chat was opened during the upload, sending now would take the wrong draft, so the
    // answer is false even though the pictures are up.
    co_return uploaded && draftKey() == key;
}

void GeneralChatController::removeAttachment(qsizetype index)
{
    std::vector<ChatAttachment> list = m_drafts.attachments(draftKey());
    // An index from a view that has not caught up with the list is ignored.
    if (index < 0 || index >= qsizetype(list.size()))
        return;
    list.erase(list.begin() + index);
    m_drafts.setAttachments(draftKey(), std::move(list));
}

} // namespace tessary::GeneralChat
