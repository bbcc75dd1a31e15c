#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tessary {
class AppModel;
class Defaults;
class Sleeper;
} // namespace tessary

namespace tessary::GeneralChat {

class GeneralChatController;

// Which of this computer's runners answers a tool call of the chat model: the folder tools by their names, a
// connected service's tool by its route, the built-in browser by the names it offers; anything else none.
enum class ClientToolRunner { files, service, browser, unknown };
[[nodiscard]] ClientToolRunner clientToolRunner(const QString &name, const std::function<bool(const QString &)> &isServiceTool,
    const QSet<QString> &browserTools);
// The answer to a tool name no runner serves: "This app has no tool named <name>.".
[[nodiscard]] LocalToolResult unknownClientTool(const QString &name);
// The arguments of chat_tool_result: chat_id, call_id, result {text, image_base64 and mime only when present}, and
// is_error true only for a failed run (absent otherwise).
[[nodiscard]] JSONValue::Object clientToolResultArguments(const QString &chatID, const QString &callID,
    const LocalToolResult &output);
// Whether a call of the thread was left without an answer: the service names it neither answered nor timed out, yet
// nothing of this run of the program holds it: it was not taken up since the program started and the turn does not
// wait for it now (the program was closed while it ran, or before it was taken up).
[[nodiscard]] bool clientToolCallUnanswered(const ClientToolCall &call, const std::optional<Turn> &turn, bool takenUp);
// Whether the person stopped the call: the service says so ("cancelled"), or the program holds its id as stopped.
[[nodiscard]] bool clientToolCallStopped(const ClientToolCall &call, const QSet<QString> &stoppedCalls);
// The turn as the program takes it: one that waits only for a call the person stopped, with nothing of the program's
// own still running for it, is over ("cancelled"), whatever the service says (it may not have heard of the stop
// yet, or keep such a turn waiting); any other turn as it is.
[[nodiscard]] std::optional<Turn> turnAsTaken(std::optional<Turn> turn, const QSet<QString> &stoppedCalls,
    const QSet<QString> &runningCalls);

// Where the ids of the calls the person stopped are kept across launches (the newest kStoppedCallsKept), and among
// them those stopped as the program closed and those stopped as the person left their chat.
inline constexpr char kStoppedClientToolCallsKey[] = "chat.stoppedToolCalls";
inline constexpr char kClosingStoppedClientToolCallsKey[] = "chat.toolCallsStoppedAtClose";
inline constexpr char kLeftStoppedClientToolCallsKey[] = "chat.toolCallsStoppedOnLeaving";
inline constexpr qsizetype kStoppedCallsKept = 200;

// What stopped the calls of an answer: the chat's Stop, the program closing (a quit, or told to stop) while they
// ran, or the person leaving their chat (another chat opened, a new one started, the chat screen left, the chat
// deleted, another account signed in).
enum class ClientToolStop { person, closing, leaving };

// The chat model's calls of tools on this computer in the general chat: after every read of the thread a call the
// turn waits for ("waiting_client") is taken up once per call id while the program runs, run by its runner (whose
// consent rules are the only gate), and its outcome sent with chat_tool_result in at most three attempts (1, 2 and
// 3 s apart on the sleeper; then the failure shows without Retry); the thread is read again in every case. When the
// turn ends or another chat opens, running searches stop, a waiting folder question is refused and the browser's
// calls of that answer end (the browsing stays on for the next answer). The chat's Stop does the same at once and
// marks the answer's calls stopped: none of them sends a result, and a call id stopped is never taken up again,
// in this run or a later one; a quit while calls run stops them the same way (ChatSendController::stopAnswerForQuit),
// and so does leaving the chat whose answer's calls run (the service told through `tellStopped`).
// Owned by the controller; its tasks end with it. Main thread only.
class ChatClientTools final : public QObject {
    Q_OBJECT

public:
    static constexpr double kResultTimeout = 60;
    static constexpr int kAttempts = 3;

    struct Services {
        std::function<QCoro::Task<LocalToolResult>(ClientToolCall call)> runFiles;
        std::function<bool(const QString &name)> isServiceTool;
        // A connected service's tool: cancelling `stop` (the chat's Stop, or the end of the turn) cancels the call
        // at the server at once. Its progress notices go to `progress` (the call's thread row shows them).
        std::function<QCoro::Task<LocalToolResult>(ClientToolCall call, CancellationToken stop,
            std::function<void(const QString &progress)> progress)>
            runService;
        // Names the connected services' tools again, as a message offers them to the model.
        std::function<void()> nameServiceTools;
        // The answer to a name no runner serves: a connected service's tool the message did not offer is named
        // with why; none: "This app has no tool named <name>.".
        std::function<LocalToolResult(const QString &name)> unknownTool;
        // The browser's tool names now, and its run of one call.
        std::function<QSet<QString>()> browserTools;
        std::function<QCoro::Task<LocalToolResult>(ClientToolCall call)> runBrowser;
        // The model's answer ended or moved elsewhere: searches stop, questions are refused, the browser's calls
        // still running end.
        std::function<void()> stop;
        // The service is told that the answer of the chat `chatID` (its turn `turnID`, empty when unknown) was
        // stopped, as the chat's Stop tells it: the person left that chat while its calls ran.
        std::function<void(const QString &chatID, const QString &turnID)> tellStopped;
        std::shared_ptr<Sleeper> sleeper;
        // Keeps the stopped call ids across launches; none: this run only.
        std::shared_ptr<Defaults> defaults;
    };

    ChatClientTools(GeneralChatController &chat, Services services, QObject *parent = nullptr);
    ~ChatClientTools() override;

    // The program's runners: LocalFileTools, the service tools and the screen's browser.
    static ChatClientTools *install(GeneralChatController &chat, AppModel &model);

    // Takes up the call the open chat's turn waits for, once per call id (after each read of the thread).
    void answerPendingClientTool();
    // The call ids this run has taken up, finished or not.
    [[nodiscard]] const QSet<QString> &takenUpCalls() const { return m_answered; }
    // The call ids whose run has finished, and the failure texts of those that failed (for the thread's rows).
    [[nodiscard]] const QSet<QString> &doneCalls() const { return m_done; }
    [[nodiscard]] const std::map<QString, QString> &failedCalls() const { return m_failed; }
    // What the server last said of the progress of a service call still running, by call id.
    [[nodiscard]] const std::map<QString, QString> &callProgress() const { return m_progress; }
    // Every service call under way ends at once and its server is told (notifications/cancelled); their rows say
    // they were stopped, and no result is sent for them.
    void stopServiceCalls();
    // The chat's Stop: the calls of the open chat's answer (those under way, and the one its turn waits for) are
    // stopped for good, the service calls ended as above and what else works for the answer stops. A quit stops
    // them the same way (`closing`), and their rows say so.
    void stopAnswer(ClientToolStop by = ClientToolStop::person);
    // Another account signed in: the calls still under way are stopped as leaving their chat stops them, but the
    // service is not told (it would hear it from the account signed in now, which the chat is not of).
    void leaveAccount();
    // The call ids stopped (by the person, as the program closed or as the person left their chat), kept across
    // launches.
    [[nodiscard]] const QSet<QString> &stoppedCalls() const { return m_stopped; }
    // What the row of a stopped call says: kServiceToolClosedText for a call stopped as the program closed,
    // kServiceToolLeftText for one stopped as the person left its chat, kServiceToolStoppedText otherwise.
    [[nodiscard]] QString stoppedText(const QString &callID) const;
    // The calls taken up whose run has not finished.
    [[nodiscard]] QSet<QString> runningCalls() const { return m_answered - m_done; }
    // Whether a quit finds calls of the answer under way (it stops them, as the chat's Stop does).
    [[nodiscard]] bool runsCalls() const { return !runningCalls().isEmpty(); }
    // Returns once the service calls under way ended (stopped before) and their servers were told by then, or the
    // notices' own failure is known: `settled` awaits that for every client.
    QCoro::Task<> serviceCallsEnded(std::function<QCoro::Task<>()> settled);

signals:
    void callsChanged();

private:
    QCoro::Task<> answer(ClientToolCall call, QString chatID);
    void followTurn();
    // Stops the calls as the chat's Stop does (kept as stopped `by`), and what else works for the answer.
    void stopCalls(const QSet<QString> &callIDs, ClientToolStop by);
    // The chat `chatID` (none: every chat) was left: the calls of its answer still under way, and not stopped yet,
    // stop as leaving; the service is told when `tellService`. Whether there were any.
    bool leaveAnswer(const std::optional<QString> &chatID, bool tellService);
    void keepStopped(const QString &callID, ClientToolStop by);
    void nameToolsOfThread();

    GeneralChatController &m_chat;
    Services m_services;
    QSet<QString> m_answered;
    QSet<QString> m_done;
    std::map<QString, QString> m_failed;
    std::map<QString, QString> m_progress;
    QSet<QString> m_stopped;
    QSet<QString> m_stoppedAtClose;
    QSet<QString> m_stoppedOnLeaving;
    // The chat and turn of each call taken up whose run has not finished.
    std::map<QString, std::pair<QString, QString>> m_callAnswers;
    QSet<QString> m_serviceRunning;
    // Told when the last service call under way ended.
    std::vector<std::function<void()>> m_serviceCallsEnded;
    // Whether a read thread had the services' tools named (once a run).
    bool m_servicesNamed = false;
    // Ends the service calls under way (replaced after each stop, for the calls that come later).
    CancellationSource m_serviceCalls;
    std::optional<QString> m_chatShown;
    bool m_turnWasActive = false;
    KeyedTaskSlots<QString> m_tasks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    CancellationSource m_cancel;
};

} // namespace tessary::GeneralChat
