/*
 * Scripts the replies a narration action meets on its way: a film's thread, that thread's settings
 * page, the action's schema, the started turn, its status and its result. The handlers read the
 * fixture's fields when a call arrives, so a test can change an answer after construction by
 * assigning a field, or replace a handler outright. What the code under test sent is read back
 * from the server's recorded calls.
 */
#pragma once

// A signed-in workspace of scripted replies for a film's narration: its threads, its settings and its actions,
// shared by the narration state's tests and the narration card's.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/TestSupport.h"

#include <map>
#include <optional>
#include <vector>

namespace tessary::test {

// A signed-in workspace whose threads are "th-<film>" (or `threadAnswer`), each film's settings metadata taken from
// `metadata`; calls of tools listed in `held` wait until released, in the order they came.
struct NarrationFixture : StoryboardFixture {
    NarrationFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , narrations(FilmNarrations::attach(*model))
    {
        signInWithWorkspaceHub();

        holdListedCalls();
        // The handlers capture this, so the fixture must stay where it was built: in a copy or a
        // moved one they would still read the first object's fields.
        server.handlers[QStringLiteral("storychat_ensure_thread")] = [this](const StoryboardToolCall &call) {
            if (threadAnswer)
                return textResult(*threadAnswer);
            const QString film = JSONValue(call.arguments)["storyboard_id"].plainText().value_or(QString());
            return textResult(QStringLiteral(R"({"thread_id": "th-%1"})").arg(film));
        };
        server.handlers[QStringLiteral("storychat_read_production")] = [this](const StoryboardToolCall &call) {
            const QString thread = JSONValue(call.arguments)["thread_id"].plainText().value_or(QString());
            // Looked up with find, since operator[] would add an empty entry for an unknown thread
            // and the page would then lack a metadata value.
            const auto found = metadata.find(thread);
            const QByteArray metadataText = found == metadata.end() ? QByteArray("{}") : found->second;
            // The conditional binds looser than +, so the metadata and closing brace join only the
            // default document. Metadata {"narration_mode": "tts"} gives {"storyboard_id": "x",
            // "metadata": {"narration_mode": "tts"}}.
            const QByteArray document = settingsDocument ? *settingsDocument
                                                         : QByteArray(R"({"storyboard_id": "x", "metadata": )")
                    + metadataText + '}';
            // The document travels as a string inside the page, so its quotes are escaped on
            // serializing and a reader has to parse twice.
            const JSONValue::Object page{{QStringLiteral("content"), JSONValue(QString::fromUtf8(document))},
                {QStringLiteral("version"), JSONValue(QStringLiteral("1"))}};
            return textResult(QString::fromUtf8(JSONValue(page).serialized()));
        };
        server.handlers[QStringLiteral("storychat_action_schema")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "input_schema": {"type": "object", "properties": {
                "action": {"type": "string"}, "enabled": {"type": "boolean"}, "narration_volume": {"type": "number"},
                "scene_index": {"type": "integer"}, "offset": {"type": "number"}, "duck_volume": {"type": "number"},
                "provider": {"type": "string"}, "density": {"type": "number"}, "length": {"type": "number"},
                "mix": {"type": "string"}, "voice_id": {"type": "string"}, "voice_name": {"type": "string"},
                "direction": {"type": "string"}, "language": {"type": "string"}, "only_missing": {"type": "boolean"},
                "delivery": {"type": "string"}},
                "required": ["action"]}})");
        };
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &) {
            // Counted up before use, so the first turn is "t-1" and no two actions share an id.
            return textResult(QStringLiteral(R"({"turn_id": "t-%1"})").arg(++turns));
        };
        server.handlers[QStringLiteral("storychat_turn_status")] = [this](const StoryboardToolCall &) {
            return textResult(turnStatus);
        };
        server.handlers[QStringLiteral("storychat_action_result")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"available": true, "content": "{\"ok\": true}"})");
        };
    }

    // Keeps the order of the recorded calls and includes price requests, so an index into the
    // result counts those too.
    std::vector<JSONValue> argumentsOf(const char *name) const
    {
        std::vector<JSONValue> found;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String(name))
                found.emplace_back(call.arguments);
        }
        return found;
    }

    [[nodiscard]] QStringList receiptKeys() const { return freeActionReceiptKeys(*environment.defaults); }
    // Asked of the hub each time; without an account scope it is empty, and so is that part of
    // receiptKey.
    [[nodiscard]] QString scope() const { return hub->accountScope().value_or(QString()); }
    // "scene.free.<scope>.<thread>.narration.<busy key>.narration"
    [[nodiscard]] QString receiptKey(const QString &thread, const QString &busyKey) const
    {
        // The thread is passed before the scope, although the finished key has the scope first.
        return SceneFreeAction::receiptKey(QStringLiteral("narration"), thread, scope(),
            NarrationState::receiptPart(busyKey));
    }

    WorkspaceToolHub *hub;
    FilmNarrations *narrations;
    int turns = 0;
    // The whole reply text, given for every film, not just a thread id.
    std::optional<QString> threadAnswer;
    // Keyed by thread id, such as "th-film-1", not by film id; the value is raw JSON inserted
    // unquoted.
    std::map<QString, QByteArray> metadata;
    // When set, it replaces the document for every thread and metadata is ignored.
    std::optional<QByteArray> settingsDocument;
    // Answers for every turn, whichever id is asked about.
    QString turnStatus = QStringLiteral(R"({"status": "completed"})");
};

} // namespace tessary::test
