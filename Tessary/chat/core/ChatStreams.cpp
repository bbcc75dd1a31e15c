/*
 * Ties the answer-stream clients to the app model: a model gets at most one such feature object
 * through attach, and that object passes the environment's sleeper and clock to the clients it
 * makes. The connect step given to a client reads the hook anew at each attempt, so a hook
 * installed or changed later also serves clients made before.
 */
#include "Tessary/chat/core/ChatStreams.h"

#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"

#include <QPointer>

#include <stdexcept>

namespace tessary::GeneralChat {

ChatStreams *ChatStreams::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *streams = new ChatStreams(model);
    model.addFeature(streams);
    return streams;
}

ChatStreams *ChatStreams::of(const AppModel &model)
{
    return model.feature<ChatStreams>();
}

ChatStreams::ChatStreams(AppModel &model)
    : m_sleeper(model.environment().sleeper), m_clock(model.environment().clock)
{
}

std::unique_ptr<ChatStreamClient> ChatStreams::makeClient(ChatStreamTimings timings, QObject *parent)
{
    auto client = std::make_unique<ChatStreamClient>(m_sleeper, m_clock, std::move(timings), parent);
    // Holds a weak pointer, so a client that outlives this feature gets the exception below
    // instead of a dangling one.
    client->setConnect([streams = QPointer<ChatStreams>(this)]() -> QCoro::Task<std::shared_ptr<ChatStreamSocket>> {
        if (!streams || !streams->connect)
            throw std::runtime_error("no chat socket can be opened");
        // A copy, so that the operation outlives a change of the hook while it runs.
        const auto connect = streams->connect;
        auto opening = connect();
        co_return co_await opening;
    });
    return client;
}

} // namespace tessary::GeneralChat
