#pragma once

// A signed-in workspace of scripted replies for the voicing of a film's scenes, shared by the voice batch tests and
// the voicing views' tests.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/narration/NarrationVoiceBatch.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/support/TestSupport.h"

#include <QSet>

#include <map>
#include <optional>
#include <vector>

namespace tessary::test {

// A signed-in workspace whose film threads are "th-<film>". A price request names the credits of its scene index
// in `prices` (none there: no price; `estimated` holds the indices priced as an estimate); a confirmed request of
// an index in `failing` answers an error, one whose op_id is in `lost` (or the next one, with `loseNextConfirmed`)
// loses its answer once after it was taken;
// every turn completes. Calls of the tools in `held` wait until released.
struct VoiceFixture : StoryboardFixture {
    VoiceFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , credits(Credits::attach(*model))
        , narrations(FilmNarrations::attach(*model))
    {
        signInWithWorkspaceHub();
        credits->followAccountScope();
        projects->callTool = [this](std::shared_ptr<MCPClient>, StoryboardToolCall call,
                                 CancellationToken) -> QCoro::Task<MCPCallResult> {
            co_await waitWhileHeld(call.name);
            MCPCallResult answer = server.answer(call);
            if (dropAnswer) {
                dropAnswer = false;
                throw MCPClientError::connectionLost(QStringLiteral("the connection closed before the answer"));
            }
            co_return answer;
        };

        server.handlers[QStringLiteral("storychat_ensure_thread")] = [this](const StoryboardToolCall &call) {
            if (threadAnswer)
                return textResult(*threadAnswer);
            const QString film = JSONValue(call.arguments)["storyboard_id"].plainText().value_or(QString());
            return textResult(QStringLiteral(R"({"thread_id": "th-%1"})").arg(film));
        };
        server.handlers[QStringLiteral("storychat_read_production")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"content": "{\"metadata\": {\"narration_mode\": \"tts\"}}", "version": "1"})");
        };
        server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                "action": {"type": "string"}, "scene_index": {"type": "integer"}}, "required": ["action"]}})");
        };
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            const int index = int(arguments["parameters"]["scene_index"].doubleValue().value_or(-1));
            const QString opID = arguments["op_id"].plainText().value_or(QString());
            if (arguments["confirm"].asBool() != true) {
                quoted.push_back(index);
                const auto price = prices.find(index);
                if (price == prices.end())
                    return jsonResult(R"({"confirm_required": true})");
                const QString form = estimated.contains(index)
                    ? QStringLiteral(R"({"confirm_required": true, "variable_cost": true, )"
                                     R"("estimated_admission_credits": %1})")
                    : QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": %1})");
                return textResult(form.arg(price->second));
            }
            confirmed.push_back({index, opID});
            if (failing.contains(index))
                return textResult(QStringLiteral(R"({"error": "VOICE_FAILED", "detail": "No voice for this scene."})"),
                    true);
            const auto taken = charged.find(opID);
            if (taken != charged.end())
                return textResult(
                    QStringLiteral(R"({"error": "DUPLICATE", "turn_id": "%1"})").arg(taken->second), true);
            const QString turn = QStringLiteral("t-%1").arg(charged.size() + 1);
            charged[opID] = turn;
            // Taken and charged; its answer never arrives.
            if (lost.remove(opID) || loseNextConfirmed) {
                loseNextConfirmed = false;
                dropAnswer = true;
            }
            return textResult(QStringLiteral(R"({"turn_id": "%1"})").arg(turn));
        };
        server.handlers[QStringLiteral("storychat_turn_status")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"status": "completed"})");
        };
        server.handlers[QStringLiteral("storychat_action_result")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "content": "{\"ok\": true}"})");
        };
    }

    static std::vector<StoryboardScene> scenes(int count)
    {
        std::vector<StoryboardScene> made;
        for (int index = 0; index < count; ++index) {
            StoryboardScene scene;
            scene.uid = scene.id = QStringLiteral("s%1").arg(index);
            scene.position = index;
            made.push_back(scene);
        }
        return made;
    }

    [[nodiscard]] NarrationState &state()
    {
        NarrationState &film = narrations->state(QStringLiteral("f1"));
        if (film.storyboardID().isEmpty())
            run(film.reload(QStringLiteral("f1")));
        return film;
    }
    [[nodiscard]] NarrationVoiceBatch &batch() { return state().voiceBatch(); }

    struct Confirmed {
        int index;
        QString opID;
        bool operator==(const Confirmed &) const = default;
    };

    WorkspaceToolHub *hub;
    Credits *credits;
    FilmNarrations *narrations;
    // Calls of these tools wait until released.
    std::optional<QString> threadAnswer;
    std::map<int, double> prices;
    QSet<int> estimated;
    QSet<int> failing;
    QSet<QString> lost;
    bool loseNextConfirmed = false;
    bool dropAnswer = false;
    std::vector<int> quoted;
    std::vector<Confirmed> confirmed;
    std::map<QString, QString> charged;
};


} // namespace tessary::test
