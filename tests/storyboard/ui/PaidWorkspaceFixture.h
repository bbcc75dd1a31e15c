#pragma once

// What the batch button and the export sheet stand on: the storyboard fixture with the workspace tool hub, a
// signed-in account with a stored key and the film "film-1" open, and a scripted service for the story-chat action
// protocol: the thread, each action's schema, a price answer per action, the confirmed request's answer, the turn
// and its result. Tools listed in `held` wait until released.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QStringList>

#include <map>
#include <vector>

namespace tessary::test {

struct PaidWorkspaceFixture : StoryboardFixture {
    PaidWorkspaceFixture()
        : hub(WorkspaceToolHub::attach(*model))
    {
        signInWithWorkspaceHub();
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));

        holdListedCalls();
        server.handlers[QStringLiteral("storychat_ensure_thread")] = [this](const StoryboardToolCall &) {
            return textResult(QStringLiteral(R"({"thread_id": %1})").arg(threadID));
        };
        server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &call) {
            const QString action = call.arguments.at(QStringLiteral("action")).plainText().value_or(QString());
            if (action == u"generate_all")
                return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                    "generate_type": {"type": "string"}, "force": {"type": "boolean"}}, "required": ["generate_type"]}})");
            if (action == u"export_film")
                return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                    "without_narration": {"type": "boolean"}}}})");
            return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                "normalize_audio": {"type": "boolean"}}}})");
        };
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            const QString action = arguments["action"].plainText().value_or(QString());
            // A free action goes out once, unconfirmed, and starts its turn.
            if (action == u"update_project_settings")
                return loudnessReply.isEmpty() ? jsonResult(R"({"turn_id": "t-free"})") : textResult(loudnessReply, true);
            if (arguments["confirm"] != JSONValue(true))
                return textResult(quotes.at(action));
            if (!runReplies.empty()) {
                const QString reply = runReplies.front();
                runReplies.erase(runReplies.begin());
                return textResult(reply);
            }
            return jsonResult(R"({"turn_id": "t-paid"})");
        };
        server.handlers[QStringLiteral("storychat_turn_status")] = [this](const StoryboardToolCall &call) {
            const QString turn = JSONValue(call.arguments)["turn_id"].plainText().value_or(QString());
            const auto own = turnStatuses.find(turn);
            return textResult(own == turnStatuses.end() ? turnStatus : own->second);
        };
        server.handlers[QStringLiteral("storychat_action_result")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "content": "{\"success\": true}"})");
        };
    }

    [[nodiscard]] std::vector<JSONValue> callsOf(const char *name) const
    {
        std::vector<JSONValue> found;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String(name))
                found.push_back(JSONValue(call.arguments));
        }
        return found;
    }

    // The story-chat production requests of an action: its price requests (confirm false) or its confirmed ones. A
    // free action's request is unconfirmed.
    [[nodiscard]] std::vector<JSONValue> requests(const char *action, bool confirmed) const
    {
        std::vector<JSONValue> found;
        for (const JSONValue &arguments : callsOf("storychat_production_action")) {
            if (arguments["action"] == JSONValue(QString::fromLatin1(action))
                && (arguments["confirm"] == JSONValue(true)) == confirmed)
                found.push_back(arguments);
        }
        return found;
    }

    [[nodiscard]] QString scope() const { return hub->accountScope().value_or(QString()); }

    WorkspaceToolHub *hub;
    // The JSON text of the ensured thread's id.
    QString threadID = QStringLiteral(R"("th-9")");
    // Each action's price answer (JSON text).
    std::map<QString, QString> quotes{
        {QStringLiteral("generate_all"),
            QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12.6})")},
        {QStringLiteral("export_film"), QStringLiteral(R"({"confirm_required": true})")},
    };
    // The answers of the next confirmed paid requests, in order (JSON text); then a turn.
    std::vector<QString> runReplies;
    // The loudness write's refusal (an error answer's text); empty: it starts a turn.
    QString loudnessReply;
    // The last status of every turn, unless the turn ("t-free" for the loudness write, "t-paid") has its own.
    QString turnStatus = QStringLiteral(R"({"status": "completed"})");
    std::map<QString, QString> turnStatuses;
};

} // namespace tessary::test
