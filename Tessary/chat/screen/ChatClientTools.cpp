#include "Tessary/chat/screen/ChatClientTools.h"

#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ServiceTools.h"

#include <QLoggingCategory>

namespace tessary::GeneralChat {

Q_LOGGING_CATEGORY(lcChatTools, "vemaris.chat-tools")

namespace {

using namespace std::chrono_literals;

QSet<QString> keptIDs(const std::shared_ptr<Defaults> &defaults, const char *key)
{
    if (!defaults)
        return {};
    const QStringList kept = defaults->value(QString::fromLatin1(key)).toStringList();
    return QSet<QString>(kept.begin(), kept.end());
}

// The newest kStoppedCallsKept ids under `key`, `callID` the newest.
void keepID(Defaults &defaults, const char *key, const QString &callID)
{
    const QString name = QString::fromLatin1(key);
    QStringList kept = defaults.value(name).toStringList();
    kept.removeAll(callID);
    kept.append(callID);
    if (kept.size() > kStoppedCallsKept)
        kept = kept.mid(kept.size() - kStoppedCallsKept);
    defaults.setValue(name, kept);
}

} // namespace

ClientToolRunner clientToolRunner(const QString &name, const std::function<bool(const QString &)> &isServiceTool,
    const QSet<QString> &browserTools)
{
    if (localFileToolNames().contains(name))
        return ClientToolRunner::files;
    if (isServiceTool && isServiceTool(name))
        return ClientToolRunner::service;
    if (browserTools.contains(name))
        return ClientToolRunner::browser;
    return ClientToolRunner::unknown;
}

LocalToolResult unknownClientTool(const QString &name)
{
    return LocalToolResult::failure(QStringLiteral("This app has no tool named %1.").arg(name));
}

JSONValue::Object clientToolResultArguments(const QString &chatID, const QString &callID, const LocalToolResult &output)
{
    JSONValue::Object result;
    result.emplace(QStringLiteral("text"), JSONValue(output.text));
    if (output.image) {
        result.emplace(QStringLiteral("image_base64"), JSONValue(output.image->base64));
        result.emplace(QStringLiteral("mime"), JSONValue(output.image->mime));
    }
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("chat_id"), JSONValue(chatID));
    arguments.emplace(QStringLiteral("call_id"), JSONValue(callID));
    arguments.emplace(QStringLiteral("result"), JSONValue(std::move(result)));
    if (output.isError)
        arguments.emplace(QStringLiteral("is_error"), JSONValue(true));
    return arguments;
}

bool clientToolCallUnanswered(const ClientToolCall &call, const std::optional<Turn> &turn, bool takenUp)
{
    if (takenUp || call.failure)
        return false;
    if (call.status == QStringLiteral("answered") || call.status == QStringLiteral("timed_out")
        || call.status == QStringLiteral("cancelled"))
        return false;
    // The call the turn waits for is taken up as soon as the thread is read.
    const bool awaited = turn && turn->status == QLatin1String("waiting_client") && turn->pendingClientTool
        && turn->pendingClientTool->callID == call.callID;
    return !awaited;
}

bool clientToolCallStopped(const ClientToolCall &call, const QSet<QString> &stoppedCalls)
{
    return call.status == QStringLiteral("cancelled") || stoppedCalls.contains(call.callID);
}

std::optional<Turn> turnAsTaken(std::optional<Turn> turn, const QSet<QString> &stoppedCalls,
    const QSet<QString> &runningCalls)
{
    if (!turn || turn->status != QLatin1String("waiting_client") || !turn->pendingClientTool)
        return turn;
    const QString &callID = turn->pendingClientTool->callID;
    if (!stoppedCalls.contains(callID) || runningCalls.contains(callID))
        return turn;
    turn->status = QStringLiteral("cancelled");
    turn->pendingClientTool.reset();
    return turn;
}

ChatClientTools::ChatClientTools(GeneralChatController &chat, Services services, QObject *parent)
    : QObject(parent), m_chat(chat), m_services(std::move(services))
{
    // The controller takes its turns by the calls stopped here.
    m_chat.setClientTools(this);
    m_stopped = keptIDs(m_services.defaults, kStoppedClientToolCallsKey);
    m_stoppedAtClose = keptIDs(m_services.defaults, kClosingStoppedClientToolCallsKey);
    m_stoppedOnLeaving = keptIDs(m_services.defaults, kLeftStoppedClientToolCallsKey);
    connect(&m_chat, &GeneralChatController::threadChanged, this, [this] {
        followTurn();
        nameToolsOfThread();
        answerPendingClientTool();
    });
}

ChatClientTools::~ChatClientTools()
{
    // Waits end at once and find nothing left to touch; a quit waiting for the service calls goes on.
    m_alive.reset();
    m_cancel.cancel();
    m_tasks.cancelAll();
    for (const std::function<void()> &ended : std::exchange(m_serviceCallsEnded, {}))
        ended();
}

ChatClientTools *ChatClientTools::install(GeneralChatController &chat, AppModel &model)
{
    Services services;
    const QPointer<AppModel> owner(&model);
    const QPointer<GeneralChatController> screen(&chat);
    const auto browsing = [owner, screen]() -> ModelBrowsing * {
        ModelBrowsers *browsers = owner ? ModelBrowsers::of(*owner) : nullptr;
        return browsers && screen ? browsers->browsingFor(screen.data()) : nullptr;
    };
    services.runFiles = [owner](ClientToolCall call) -> QCoro::Task<LocalToolResult> {
        LocalFileTools *files = owner ? LocalFileTools::of(*owner) : nullptr;
        if (!files)
            co_return unknownClientTool(call.name);
        co_return co_await files->runTool(std::move(call));
    };
    services.isServiceTool = [owner](const QString &name) {
        const ServiceTools *tools = owner ? ServiceTools::of(*owner) : nullptr;
        return tools && tools->serviceToolRoutes().contains(name);
    };
    services.runService = [owner](ClientToolCall call, CancellationToken stop,
                              std::function<void(const QString &)> progress) -> QCoro::Task<LocalToolResult> {
        ServiceTools *tools = owner ? ServiceTools::of(*owner) : nullptr;
        const auto route = tools ? tools->serviceToolRoutes().find(call.name)
                                 : std::map<QString, ServiceToolRoute>::const_iterator();
        if (!tools || route == tools->serviceToolRoutes().end())
            co_return unknownClientTool(call.name);
        // The same words as the tool sheet's footer.
        MCPClient::ProgressHandler notices = [progress](const MCPClient::Progress &notice) {
            if (progress && !notice.refusedRequest)
                progress(notice.text());
        };
        auto running = tools->runServiceTool(route->second, call.arguments, std::move(stop), std::move(notices));
        const ServiceToolAnswer answer = co_await running;
        std::optional<LocalToolResult::Picture> picture;
        if (answer.picture)
            picture = LocalToolResult::Picture{answer.picture->base64, answer.picture->mime};
        co_return LocalToolResult{answer.text, std::move(picture), answer.isError};
    };
    services.nameServiceTools = [owner, screen] {
        if (owner && screen)
            (void)offeredClientTools(*owner, screen.data());
    };
    services.unknownTool = [owner](const QString &name) {
        const ServiceTools *tools = owner ? ServiceTools::of(*owner) : nullptr;
        if (const std::optional<QString> notOffered = tools ? tools->notOfferedToolText(name) : std::nullopt)
            return LocalToolResult::failure(*notOffered);
        return unknownClientTool(name);
    };
    services.browserTools = [browsing] {
        QSet<QString> names;
        if (ModelBrowsing *browser = browsing()) {
            for (const JSONValue &definition : browser->toolDefinitions()) {
                if (const JSONValue::Object *object = definition.asObject()) {
                    const auto name = object->find(QStringLiteral("name"));
                    if (name != object->end() && name->second.asString())
                        names.insert(*name->second.asString());
                }
            }
        }
        return names;
    };
    services.runBrowser = [browsing](ClientToolCall call) -> QCoro::Task<LocalToolResult> {
        ModelBrowsing *browser = browsing();
        if (!browser)
            co_return unknownClientTool(call.name);
        co_return co_await browser->runToolCall(call.callID, call.name, call.arguments);
    };
    services.stop = [owner, browsing] {
        if (!owner)
            return;
        if (LocalFileTools *files = LocalFileTools::of(*owner))
            files->stopSearches();
        if (ChatFileAccess *access = ChatFileAccess::of(*owner))
            access->denyWaitingQuestion();
        // Only the ended answer's calls end: the browsing itself is stopped by the person alone, so a call
        // of a later answer (or of another chat opened next) still runs.
        if (ModelBrowsing *browser = browsing())
            browser->endAnswer();
    };
    services.tellStopped = [screen](const QString &chatID, const QString &turnID) {
        if (ChatSendController *sending = screen ? screen->sending() : nullptr)
            sending->tellLeftAnswerStopped(chatID, turnID);
    };
    services.sleeper = model.environment().sleeper;
    services.defaults = model.environment().defaults;
    auto *tools = new ChatClientTools(chat, std::move(services), &chat);
    // A quit stops the answer's calls under way as the chat's Stop does (the service told), and waits for their
    // servers to be told.
    const QPointer<ChatClientTools> held(tools);
    model.addQuitWork({[held] { return held && held->runsCalls(); },
        [held, screen, owner]() -> QCoro::Task<> {
            ChatSendController *sending = held && screen ? screen->sending() : nullptr;
            if (!sending)
                co_return;
            co_await sending->stopAnswerForQuit([owner]() -> QCoro::Task<> {
                std::vector<std::shared_ptr<MCPClient>> clients;
                if (owner) {
                    for (const auto &[id, client] : owner->clients()) {
                        if (client)
                            clients.push_back(client);
                    }
                }
                for (const std::shared_ptr<MCPClient> &client : clients)
                    co_await client->unawaitedSendsSettled();
            });
        }});
    return tools;
}

void ChatClientTools::followTurn()
{
    const std::optional<QString> chat = m_chat.selected() ? std::optional(m_chat.selected()->id) : std::nullopt;
    const bool active = m_chat.turn() && m_chat.turn()->isInProgress();
    const std::optional<QString> left = m_chatShown && chat != m_chatShown ? m_chatShown : std::nullopt;
    const bool wasActive = m_turnWasActive;
    // Taken before anything stops: a stop may announce the thread again.
    m_chatShown = chat;
    m_turnWasActive = active;
    // The person left a chat (another chat opened, a new one started, the screen left, the chat deleted) while calls
    // of its answer ran: that answer stops as the chat's Stop stops it, the service told.
    if (left && leaveAnswer(left, true))
        return;
    // The model's answer ended, or another chat is open: what still works for it stops.
    if ((left && wasActive) || (wasActive && !active && !left)) {
        stopServiceCalls();
        if (m_services.stop)
            m_services.stop();
    }
}

bool ChatClientTools::leaveAnswer(const std::optional<QString> &chatID, bool tellService)
{
    QSet<QString> leaving;
    QString turnID;
    const QSet<QString> running = runningCalls();
    for (const QString &callID : running) {
        const auto answer = m_callAnswers.find(callID);
        if (m_stopped.contains(callID) || answer == m_callAnswers.end() || (chatID && answer->second.first != *chatID))
            continue;
        leaving.insert(callID);
        turnID = answer->second.second;
    }
    if (leaving.isEmpty())
        return false;
    stopCalls(leaving, ClientToolStop::leaving);
    if (tellService && chatID && m_services.tellStopped)
        m_services.tellStopped(*chatID, turnID);
    return true;
}

void ChatClientTools::leaveAccount()
{
    (void)leaveAnswer(std::nullopt, false);
}

void ChatClientTools::nameToolsOfThread()
{
    // A thread read before any message of this run offered the services' tools (after a launch): their calls' rows
    // name the service and tool, as a message would offer them now.
    if (m_servicesNamed || !m_services.nameServiceTools)
        return;
    const QSet<QString> browserTools = m_services.browserTools ? m_services.browserTools() : QSet<QString>();
    for (const Message &message : m_chat.messages()) {
        if (message.clientTool
            && clientToolRunner(message.clientTool->name, m_services.isServiceTool, browserTools) == ClientToolRunner::unknown) {
            m_servicesNamed = true;
            m_services.nameServiceTools();
            return;
        }
    }
}

QCoro::Task<> ChatClientTools::serviceCallsEnded(std::function<QCoro::Task<>()> settled)
{
    const QPointer<ChatClientTools> self(this);
    if (!m_serviceRunning.isEmpty()) {
        Completion<> ended;
        m_serviceCallsEnded.push_back([ended]() mutable { ended.complete(); });
        co_await ended.wait();
    }
    if (!self || !settled)
        co_return;
    co_await settled();
}

void ChatClientTools::stopServiceCalls()
{
    // The source is replaced first: what the cancellation sets off may start a call of its own.
    CancellationSource stopping = std::exchange(m_serviceCalls, CancellationSource());
    stopping.cancel();
}

void ChatClientTools::stopAnswer(ClientToolStop by)
{
    // Every call of this answer still under way, and the one its turn waits for, even when not taken up yet.
    QSet<QString> stopping = runningCalls();
    const std::optional<Turn> &turn = m_chat.turn();
    if (m_chat.selected() && turn && turn->status == QLatin1String("waiting_client") && turn->pendingClientTool)
        stopping.insert(turn->pendingClientTool->callID);
    stopCalls(stopping, by);
}

void ChatClientTools::stopCalls(const QSet<QString> &callIDs, ClientToolStop by)
{
    for (const QString &callID : callIDs)
        keepStopped(callID, by);
    stopServiceCalls();
    if (m_services.stop)
        m_services.stop();
    emit callsChanged();
    // A turn that waited only for a stopped call nothing runs for any more is over now.
    m_chat.takeTurnAgain();
}

void ChatClientTools::keepStopped(const QString &callID, ClientToolStop by)
{
    if (callID.isEmpty() || m_stopped.contains(callID))
        return;
    m_stopped.insert(callID);
    if (by == ClientToolStop::closing)
        m_stoppedAtClose.insert(callID);
    if (by == ClientToolStop::leaving)
        m_stoppedOnLeaving.insert(callID);
    if (!m_services.defaults)
        return;
    keepID(*m_services.defaults, kStoppedClientToolCallsKey, callID);
    if (by == ClientToolStop::closing)
        keepID(*m_services.defaults, kClosingStoppedClientToolCallsKey, callID);
    if (by == ClientToolStop::leaving)
        keepID(*m_services.defaults, kLeftStoppedClientToolCallsKey, callID);
}

QString ChatClientTools::stoppedText(const QString &callID) const
{
    if (m_stoppedAtClose.contains(callID))
        return QString::fromLatin1(kServiceToolClosedText);
    if (m_stoppedOnLeaving.contains(callID))
        return QString::fromLatin1(kServiceToolLeftText);
    return QString::fromLatin1(kServiceToolStoppedText);
}

void ChatClientTools::answerPendingClientTool()
{
    if (!m_chat.selected())
        return;
    const std::optional<Turn> &turn = m_chat.turn();
    if (!turn || turn->status != QLatin1String("waiting_client") || !turn->pendingClientTool)
        return;
    const ClientToolCall call = *turn->pendingClientTool;
    // A call the person stopped is never run again, in this run or a later one.
    if (m_answered.contains(call.callID) || m_stopped.contains(call.callID))
        return;
    // Taken up before anything waits, so that two reads in a row cannot both start it.
    m_answered.insert(call.callID);
    for (const Message &message : m_chat.messages()) {
        if (message.clientTool && message.clientTool->callID == call.callID && message.createdAt) {
            qCInfo(lcChatTools, "client tool %s seen %.1fs after the server made it", qUtf8Printable(call.name),
                double(message.createdAt->msecsTo(m_chat.now())) / 1000.0);
            break;
        }
    }
    const QString chatID = m_chat.selected()->id;
    m_callAnswers[call.callID] = {chatID, turn->id};
    m_tasks.start(call.callID, [this, call, chatID](CancellationToken) { return answer(call, chatID); });
}

QCoro::Task<> ChatClientTools::answer(ClientToolCall call, QString chatID)
{
    const std::weak_ptr<bool> alive = m_alive;
    LocalToolResult output;
    const QSet<QString> browserTools = m_services.browserTools ? m_services.browserTools() : QSet<QString>();
    ClientToolRunner runner = clientToolRunner(call.name, m_services.isServiceTool, browserTools);
    if (runner == ClientToolRunner::unknown && m_services.nameServiceTools) {
        // The tools of the services are named when a message offers them: a call that waited while the program
        // was closed comes before any message of this run, under the names the last one gave.
        m_services.nameServiceTools();
        runner = clientToolRunner(call.name, m_services.isServiceTool, browserTools);
    }
    // The awaited result is assigned in a statement of its own: GCC 12 destroys the result of a co_await inside a
    // conditional operator twice.
    const std::function<QCoro::Task<LocalToolResult>(ClientToolCall)> *run = nullptr;
    std::function<QCoro::Task<LocalToolResult>(ClientToolCall)> serviceRun;
    const CancellationToken stop = m_serviceCalls.token();
    if (runner == ClientToolRunner::service && m_services.runService) {
        const auto runService = m_services.runService;
        const QPointer<ChatClientTools> self(this);
        const QString callID = call.callID;
        serviceRun = [runService, stop, self, callID](ClientToolCall each) {
            return runService(std::move(each), stop, [self, callID](const QString &progress) {
                if (!self)
                    return;
                self->m_progress[callID] = progress;
                emit self->callsChanged();
            });
        };
    }
    switch (runner) {
    case ClientToolRunner::files:
        run = &m_services.runFiles;
        break;
    case ClientToolRunner::service:
        run = &serviceRun;
        break;
    case ClientToolRunner::browser:
        run = &m_services.runBrowser;
        break;
    case ClientToolRunner::unknown:
        break;
    }
    if (run && *run) {
        // The runner and its task are named locals of this frame: a coroutine lambda's captures live as long as
        // its task, and no temporary sits inside the awaited expression.
        const std::function<QCoro::Task<LocalToolResult>(ClientToolCall)> runWith = *run;
        if (runner == ClientToolRunner::service)
            m_serviceRunning.insert(call.callID);
        QCoro::Task<LocalToolResult> running = runWith(call);
        output = co_await running;
        if (!alive.expired() && m_serviceRunning.remove(call.callID) && m_serviceRunning.isEmpty()) {
            for (const std::function<void()> &ended : std::exchange(m_serviceCallsEnded, {}))
                ended();
        }
    } else {
        output = m_services.unknownTool ? m_services.unknownTool(call.name) : unknownClientTool(call.name);
    }
    if (alive.expired())
        co_return;
    m_progress.erase(call.callID);
    m_callAnswers.erase(call.callID);
    const bool stopped = m_stopped.contains(call.callID);
    if (stopped)
        m_failed[call.callID] = stoppedText(call.callID);
    else if (output.isError)
        m_failed[call.callID] = output.text;
    m_done.insert(call.callID);
    emit callsChanged();
    // A call the person stopped sends no result: the answer it belonged to was stopped with it.
    if (stopped || (runner == ClientToolRunner::service && output.isError && isServiceToolStop(output.text))) {
        m_chat.takeTurnAgain();
        co_await m_chat.loadThread({});
        co_return;
    }

    const JSONValue::Object arguments = clientToolResultArguments(chatID, call.callID, output);
    std::exception_ptr lastFailure;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            (void)co_await m_chat.callTool(QStringLiteral("chat_tool_result"), arguments, kResultTimeout);
            lastFailure = nullptr;
            break;
        } catch (...) {
            lastFailure = std::current_exception();
        }
        if (alive.expired())
            co_return;
        // 1 s, 2 s, then 3 s before giving up.
        if (m_services.sleeper) {
            const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
            try {
                co_await sleeper->sleepFor(std::chrono::seconds(attempt), m_cancel.token());
            } catch (const CancellationError &) {
                co_return;
            }
        }
        if (alive.expired())
            co_return;
    }
    if (lastFailure)
        m_chat.showFailure(classifyFailure(lastFailure).message);
    co_await m_chat.loadThread({});
}

} // namespace tessary::GeneralChat
