/*
 * Lets tests drive StoryChatIdeaState against scripted answers. A tool call from the state goes
 * through caller() into the respond() coroutine, which logs it, waits at a held gate, fails if
 * told to, and otherwise has answer() compose the reply from the public fields. By default apply()
 * writes a saved setting back into those fields, so a later read returns it. The reply is composed
 * after the gate, so a test can change the film while a call waits. IdeaStateFixture joins the
 * service to a state whose stored record can be read or planted directly.
 */
#pragma once

// An in-process stand-in of the service as the idea state sees it: one film with its settings, model preference and
// scenes behind `storychat_read_production` and `read_scenes`, and the production actions of a settings save
// (schemas, starts by op_id, scripted turn statuses, results). Every call is logged; a tool can be held until the
// test lets it answer, or made to fail.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "tests/storychat/ideas/ProductionTestSupport.h"
#include "tests/support/TestSupport.h"

#include <map>
#include <memory>
#include <set>

namespace tessary::test {

struct FakeIdeaService {
    using Call = FakeProductionTools::Call;

    FakeIdeaService()
    {
        // No member is required in this schema, so a save may carry a subset of the settings,
        // while set_effort below demands its effort.
        schemas[QStringLiteral("update_project_settings")] = objectOf(R"({"available": true, "input_schema": {
            "type": "object", "properties": {"aspect_ratio": {"type": "string", "enum": ["9:16", "16:9", "1:1"]},
            "language": {"type": "string"}, "style": {"type": "string"}, "scenario_model": {"type": "string"}}}})");
        schemas[QStringLiteral("set_effort")] = objectOf(R"({"available": true, "input_schema": {"type": "object",
            "properties": {"effort": {"type": "string", "enum": ["low", "medium", "high", "max"]}},
            "required": ["effort"]}})");
    }

    // The film's settings as the service keeps them ("project_settings"); the project adds a title and scenes.
    JSONValue::Object settings = objectOf(R"({"storyboard_id": "f1", "aspect_ratio": "9:16", "language": "ru",
        "metadata": {"style": "", "scenario_model": "", "ai_effort": "low"}, "counts": {"scenes": 2}})");
    JSONValue modelPreference = JSONValue(QStringLiteral("director-fast"));
    JSONValue::Array scenes{JSONValue(objectOf(R"({"uid": "s1", "scene_text": "Rain on the harbour."})")),
        JSONValue(objectOf(R"({"uid": "s2", "scene_text": "A boat leaves."})"))};
    // Replaces a document as served (a value of another kind, say).
    std::map<QString, JSONValue> documents;

    // Keyed by action name. An action without an entry is answered with an empty object, which has
    // no "available" member.
    std::map<QString, JSONValue::Object> schemas;
    // The answer to a production action; by default a new turn "t<n>" whose action is applied to the film.
    std::function<JSONValue::Object(const Call &call)> productionAnswer;
    // Status answers in order of request, per turn; the last one repeats.
    std::vector<JSONValue::Object> statusScript{objectOf(R"({"status": "completed"})")};
    JSONValue::Object result = objectOf(R"({"success": true})");
    // False: the service accepts the actions but keeps its values.
    bool applySettings = true;
    // Tools (or "storychat_read_production:<resource>") whose calls fail.
    std::set<QString> failing;
    // Tools (or "storychat_read_production:<resource>") whose calls wait for release().
    std::map<QString, Completion<>> held;

    // Grows before the gate and the failure check, so held and failed calls are in it too.
    std::vector<Call> calls;
    std::map<QString, int> statusRequests;
    // Moves on only for the default answer; a productionAnswer has to supply its own turn ids.
    int nextTurn = 1;

    // The callable holds a plain pointer to this service, so the service must stay where it is and
    // outlive calls still under way.
    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) { return respond(this, name, arguments); };
    }

    // Holding a name again sets a new gate; calls already waiting at the earlier one are not woken
    // by the next release().
    void hold(const QString &name) { held[name] = Completion<>(); }
    void release(const QString &name)
    {
        // The entry is erased before complete(), so a call that resumes and looks up its second
        // gate name does not meet the same gate again. Releasing a name that is not held throws
        // std::out_of_range.
        Completion<> gate = held.at(name);
        held.erase(name);
        gate.complete();
    }

    [[nodiscard]] std::vector<Call> callsOf(const QString &name) const
    {
        std::vector<Call> found;
        for (const Call &call : calls) {
            if (call.name == name)
                found.push_back(call);
        }
        return found;
    }
    [[nodiscard]] int count(const QString &name) const { return int(callsOf(name).size()); }
    [[nodiscard]] std::vector<QString> names() const
    {
        std::vector<QString> list;
        for (const Call &call : calls)
            list.push_back(call.name);
        return list;
    }

    // Built from the current settings on each read, so a saved setting shows up in both "project"
    // and "project_settings".
    [[nodiscard]] JSONValue::Object project() const
    {
        JSONValue::Object project = settings;
        project.insert_or_assign(QStringLiteral("title"), JSONValue(QStringLiteral("Harbour")));
        project.insert_or_assign(QStringLiteral("scenes"), JSONValue(scenes));
        return project;
    }

    // Changes just the members it knows and ignores the rest. The names differ between request and
    // film: set_effort with {"effort": "high"} ends as metadata.ai_effort "high", while
    // aspect_ratio and language stay at the top level.
    void apply(const QString &action, const JSONValue::Object &parameters)
    {
        if (!applySettings)
            return;
        // Edits a copy of the nested object and puts it back at the end. The settings must
        // therefore keep "metadata" as an object, or this dereference has nothing to read.
        JSONValue::Object metadata = *JSONValue(settings)["metadata"].asObject();
        for (const auto &[name, value] : parameters) {
            if (name == QLatin1String("aspect_ratio") || name == QLatin1String("language"))
                settings.insert_or_assign(name, value);
            else if (name == QLatin1String("style") || name == QLatin1String("scenario_model"))
                metadata.insert_or_assign(name, value);
            else if (action == QLatin1String("set_effort") && name == QLatin1String("effort"))
                metadata.insert_or_assign(QStringLiteral("ai_effort"), value);
        }
        settings.insert_or_assign(QStringLiteral("metadata"), JSONValue(std::move(metadata)));
    }

    // Takes its arguments by value so that they live in the coroutine frame while the call waits
    // at a gate.
    static QCoro::Task<JSONValue::Object> respond(FakeIdeaService *service, QString name, JSONValue::Object arguments)
    {
        service->calls.push_back({name, arguments});
        // A copy, because other calls may be logged during the wait and a growing vector moves its
        // elements.
        const Call call = service->calls.back();
        QString route = name;
        if (name == QLatin1String("storychat_read_production"))
            route += u':' + call["resource"].asString().value_or(QString());
        // A production read passes two gates, first the tool's and then the resource's. For other
        // tools both names are equal, and the second look-up finds nothing once the gate was
        // released.
        for (const QString &gateName : {name, route}) {
            const auto gate = service->held.find(gateName);
            if (gate != service->held.end()) {
                // Copied because release() erases the map entry while this call still waits on it.
                const Completion<> waiting = gate->second;
                co_await waiting;
            }
        }
        // Checked after the wait, so a tool can be made to fail while its call is held.
        if (service->failing.contains(name) || service->failing.contains(route))
            throw MCPClientError::transport(0, QStringLiteral("The service failed."));
        co_return service->answer(call, route);
    }

    JSONValue::Object answer(const Call &call, const QString &route)
    {
        if (call.name == QLatin1String("storychat_read_production")) {
            const QString resource = call["resource"].asString().value_or(QString());
            JSONValue document;
            if (documents.contains(resource))
                document = documents.at(resource);
            else if (resource == QLatin1String("project"))
                document = JSONValue(project());
            else if (resource == QLatin1String("project_settings"))
                document = JSONValue(settings);
            else if (resource == QLatin1String("model_preference"))
                document = modelPreference;
            // The whole document goes out as one page without a next offset. A resource that
            // matches no branch is served as a null document.
            return productionPage(QString::fromUtf8(document.serialized()), QStringLiteral("v1"));
        }
        if (call.name == QLatin1String("read_scenes")) {
            JSONValue::Array page;
            for (const JSONValue &scene : scenes) {
                // Each brief carries the text as "text_preview" in place of "scene_text". The
                // value is copied out first, since erasing the member invalidates the iterator.
                JSONValue::Object brief = *scene.asObject();
                if (const auto text = brief.find(QStringLiteral("scene_text")); text != brief.end()) {
                    const JSONValue preview = text->second;
                    brief.erase(QStringLiteral("scene_text"));
                    brief.insert_or_assign(QStringLiteral("text_preview"), preview);
                }
                page.emplace_back(std::move(brief));
            }
            return JSONValue::Object{{QStringLiteral("scenes"), JSONValue(std::move(page))},
                {QStringLiteral("total"), JSONValue(double(scenes.size()))}};
        }
        if (call.name == QLatin1String("storychat_action_schema")) {
            const auto schema = schemas.find(call["action"].asString().value_or(QString()));
            return schema == schemas.end() ? JSONValue::Object() : schema->second;
        }
        if (call.name == QLatin1String("storychat_production_action")) {
            const QString action = call["action"].asString().value_or(QString());
            // A scripted answer takes over completely: nothing is applied to the film unless the
            // script does it.
            if (productionAnswer)
                return productionAnswer(call);
            apply(action, *call["parameters"].asObject());
            return JSONValue::Object{{QStringLiteral("turn_id"), JSONValue(QStringLiteral("t%1").arg(nextTurn++))}};
        }
        if (call.name == QLatin1String("storychat_turn_status")) {
            // Counts per turn and stops at the last entry: with two entries, three requests for
            // one turn get entries 0, 1 and 1. The script must hold at least one entry.
            const int index = statusRequests[call["turn_id"].plainText().value_or(QString())]++;
            return statusScript[std::min(size_t(index), statusScript.size() - 1)];
        }
        if (call.name == QLatin1String("storychat_action_result")) {
            // The result travels as serialised text inside "content", not as a nested object.
            return JSONValue::Object{{QStringLiteral("available"), JSONValue(true)},
                {QStringLiteral("content"), JSONValue(QString::fromUtf8(JSONValue(result).serialized()))}};
        }
        throw MCPClientError::transport(0, QStringLiteral("No tool ") + route);
    }
};

// A state over in-memory defaults, a test clock and an automatic test sleeper.
struct IdeaStateFixture {
    // The order of these members matters: the sleeper and the state are built from the ones above
    // them, and the state is destroyed first.
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    TestSleeper sleeper{*clock};
    MemoryDefaults defaults;
    FakeIdeaService service;
    std::unique_ptr<StoryChatIdeaState> state = std::make_unique<StoryChatIdeaState>(defaults, clock, sleeper);

    static QString scope() { return QStringLiteral("a1"); }
    static QString thread() { return QStringLiteral("t9"); }

    void load(std::optional<QString> projectID = std::nullopt, bool quiet = false)
    {
        run(state->load(scope(), thread(), std::move(projectID), quiet, service.caller()));
    }
    void save() { run(state->saveSettings(thread(), service.caller())); }

    [[nodiscard]] QString recordKey() const { return StoryChatIdeaState::settingsKey(scope(), thread()); }
    // Reads what is in the defaults rather than what the state holds in memory, and gives nullopt
    // when no record is stored under the key.
    [[nodiscard]] std::optional<StoryChatIdeaState::Save> storedRecord() const
    {
        if (!defaults.contains(recordKey()))
            return std::nullopt;
        return StoryChatIdeaState::Save::fromJSON(JSONValue::parse(defaults.data(recordKey())));
    }
    // Writes the same serialised JSON that storedRecord() parses, under the same key, so a test
    // can plant a record before load().
    void storeRecord(const StoryChatIdeaState::Save &record)
    {
        defaults.setValue(recordKey(), record.toJSON().serialized());
    }
};

} // namespace tessary::test
