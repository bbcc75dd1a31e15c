#pragma once

#include "Tessary/chat/core/ChatStreamClient.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace tessary {
class AppModel;
class Clock;
class Sleeper;
} // namespace tessary

namespace tessary::GeneralChat {

// Makes the answer-stream clients of the general chat screens: each waits on the program's sleeper and clock and
// opens every socket through the connect operation that the program installs (the chat services' socket). A
// feature object; main thread only.
class ChatStreams final : public QObject {
    Q_OBJECT

public:
    static ChatStreams *attach(AppModel &model);
    [[nodiscard]] static ChatStreams *of(const AppModel &model);

    // Opens a new chat socket. While it is empty, or once this feature is gone, every attempt of a client fails
    // and the client backs off.
    std::function<QCoro::Task<std::shared_ptr<ChatStreamSocket>>()> connect;

    // A new client that follows nothing yet; its owner sets the read callback and follows a chat.
    [[nodiscard]] std::unique_ptr<ChatStreamClient> makeClient(ChatStreamTimings timings = {}, QObject *parent = nullptr);

private:
    explicit ChatStreams(AppModel &model);

    std::shared_ptr<Sleeper> m_sleeper;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tessary::GeneralChat
