#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace tessary {

class Sleeper;
class StoryChatWorkspaceState;

// The film screen's reload of the account's film list: the first page (40 films) read afresh and put in the
// model's list, replacing it. Reloads may overlap; each carries an identity and only the newest changes the list,
// its next offset, the error line, the outage flags or `listLoading`. A lost connection is met with three quiet
// reconnects after waits of 2, 5 and 10 seconds (`listReconnecting` meanwhile); when the fourth call is lost as
// well, the screen's outage begins. Any other failure goes to the error line and keeps the list. A child of the
// screen's state; main thread only.
class StoryChatFilmList final : public QObject {
    Q_OBJECT

public:
    using ReadTool = std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments)>;

    static constexpr int kPageSize = 40;
    static constexpr std::array<std::chrono::milliseconds, 3> kReconnectWaits{
        std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10)};

    // Makes the film list of `state` and makes it the state's reloadThreads step.
    static StoryChatFilmList *install(StoryChatWorkspaceState &state);
    // The film list of `state`; none before install.
    [[nodiscard]] static StoryChatFilmList *of(const StoryChatWorkspaceState &state);

    // Never fails. Ends quietly when `token` is cancelled (the list stays as it was).
    QCoro::Task<> reloadThreads(CancellationToken token = {});

    [[nodiscard]] const QUuid &listRequestID() const { return m_listRequestID; }
    [[nodiscard]] bool listLoading() const { return m_listLoading; }
    [[nodiscard]] bool listReconnecting() const { return m_listReconnecting; }

    // How the page is read: the model's read-only story-chat tool unless set.
    ReadTool readTool;

signals:
    void progressChanged();

private:
    explicit StoryChatFilmList(StoryChatWorkspaceState &state);

    void setLoading(bool loading);
    void setReconnecting(bool reconnecting);

    QPointer<StoryChatWorkspaceState> m_state;
    std::shared_ptr<Sleeper> m_sleeper;
    QUuid m_listRequestID;
    bool m_listLoading = false;
    bool m_listReconnecting = false;
};

} // namespace tessary
