/*
 * Fetches the first page of the account's films and swaps it into the model's story-chat lists,
 * riding out short connection losses. Installing hangs one list object on the workspace state and
 * wires it in as the reloadThreads step, so callers reach it through the state. A reload is a
 * coroutine loop: send, then store the reply, wait and reconnect, or report the failure. The
 * object, the state or the newest request may change at a suspension, so the loop looks at them
 * again when it resumes.
 */
#include "Tessary/storychat/workspace/StoryChatFilmList.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

namespace tessary {

StoryChatFilmList::StoryChatFilmList(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
    , m_sleeper(state.sleeper())
{
    setObjectName(QStringLiteral("storyChatFilmList"));
    readTool = [model = QPointer<AppModel>(&state.model())](QString name, JSONValue::Object arguments)
        -> QCoro::Task<JSONValue::Object> {
        StoryChatLists *lists = model ? StoryChatLists::of(*model) : nullptr;
        if (!lists)
            throw MCPClientError::invalidResponse();
        co_return co_await lists->callStoryChatReadTool(std::move(name), std::move(arguments));
    };
}

StoryChatFilmList *StoryChatFilmList::install(StoryChatWorkspaceState &state)
{
    // A second call returns the first object and leaves the reloadThreads step as it is.
    if (StoryChatFilmList *existing = of(state))
        return existing;
    auto *list = new StoryChatFilmList(state);
    state.steps().reloadThreads = [list = QPointer<StoryChatFilmList>(list)]() -> QCoro::Task<> {
        if (list)
            co_await list->reloadThreads();
    };
    return list;
}

StoryChatFilmList *StoryChatFilmList::of(const StoryChatWorkspaceState &state)
{
    // The constructor parents the list to the state, so a search of direct children finds it
    // without a separate pointer.
    return state.findChild<StoryChatFilmList *>(QString(), Qt::FindDirectChildrenOnly);
}

void StoryChatFilmList::setLoading(bool loading)
{
    if (loading == m_listLoading)
        return;
    m_listLoading = loading;
    emit progressChanged();
}

void StoryChatFilmList::setReconnecting(bool reconnecting)
{
    if (reconnecting == m_listReconnecting)
        return;
    m_listReconnecting = reconnecting;
    emit progressChanged();
}

QCoro::Task<> StoryChatFilmList::reloadThreads(CancellationToken token)
{
    QPointer<StoryChatFilmList> self(this);
    // Kept with the reload: a wait may still be under way when the screen has gone.
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    const QUuid requestID = QUuid::createUuid();
    m_listRequestID = requestID;
    setLoading(true);
    if (m_state)
        m_state->setError(std::nullopt);
    // self is tested first because the other two are members, which must not be read once the
    // object is gone.
    const auto current = [&] { return self && m_state && m_listRequestID == requestID; };
    // Every way out: only the newest reload puts its flags down.
    const auto finish = [&] {
        if (!current())
            return;
        setLoading(false);
        setReconnecting(false);
    };

    const JSONValue::Object arguments{{QStringLiteral("limit"), kPageSize}, {QStringLiteral("offset"), 0}};
    for (std::size_t attempts = 0;; ++attempts) {
        std::optional<JSONValue::Object> reply;
        // Kept for later, since co_await is not allowed inside a catch handler and the retry below
        // has to await.
        std::exception_ptr failure;
        // Noted before sending, so that a loss reported later carries the round the call went out
        // in, even if the round has moved on since.
        const quint64 sentInRound = m_state ? m_state->retryRound() : 0;
        try {
            // A local copy keeps the callable and its captures alive while the call is suspended,
            // even if the member is replaced or destroyed.
            const ReadTool read = readTool;
            reply = co_await read(QStringLiteral("storychat_list_threads"), arguments);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;

        if (reply) {
            setReconnecting(false);
            if (!token.isCancelled() && current()) {
                if (StoryChatLists *lists = StoryChatLists::of(m_state->model()))
                    lists->replaceStoryChatFilms(StoryChatFilmPage::fromReply(*reply));
            }
            finish();
            co_return;
        }

        // attempts counts from 0: losses at 0, 1 and 2 wait 2, 5 and 10 seconds, and a loss at 3
        // falls through to the reporting below.
        if (MCPClientError::isConnectionLost(failure) && attempts < kReconnectWaits.size()) {
            if (!current())
                co_return;
            setReconnecting(true);
            try {
                co_await sleeper->sleepFor(kReconnectWaits[attempts], token);
            } catch (...) {
                if (self)
                    finish();
                co_return;
            }
            if (!self)
                co_return;
            if (!current()) {
                finish();
                co_return;
            }
            const auto reconnect = m_state->steps().reconnectWorkspace;
            if (reconnect) {
                try {
                    co_await reconnect();
                } catch (...) {
                    // The next call tells how the service stands.
                }
                if (!self)
                    co_return;
            }
            continue;
        }

        // Tested before an error is shown, so a cancelled or overtaken reload ends without a
        // message.
        if (isCancellation(failure) || token.isCancelled() || !current()) {
            finish();
            co_return;
        }
        if (MCPClientError::isConnectionLost(failure))
            m_state->reportLostConnection(sentInRound);
        else
            m_state->setError(actionFailureMessage(failure));
        finish();
        co_return;
    }
}

} // namespace tessary
