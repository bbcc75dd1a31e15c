/*
 * Answers what the storyboard screens need to know before acting: which options a tool's input
 * schema allows, which voices a catalogue offers and what starting a scene would cost. Options
 * come from the tool lists already held by ProviderConnections, without any traffic. Voice pages
 * and prices are tool calls: workspace first, then a client, then the call, then the reply. After
 * each wait these two check that the object still exists and otherwise end with CancellationError,
 * so a caller can tell an abandoned request from a failed one.
 */
#include "Tessary/storyboard/editing/StoryboardEditing.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <algorithm>
#include <stdexcept>

namespace tessary {


StoryboardEditing::StoryboardEditing(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub)
    : QObject(nullptr)
    , m_model(&model)
    , m_projects(&projects)
    , m_hub(&hub)
{
}

StoryboardEditing *StoryboardEditing::attach(AppModel &model)
{
    // A repeated call returns the object attached first, before the hub is asked for.
    if (auto *existing = of(model))
        return existing;
    auto *hub = WorkspaceToolHub::of(model);
    if (!hub)
        throw std::logic_error("StoryboardEditing needs WorkspaceToolHub attached first");
    auto *editing = new StoryboardEditing(model, *StoryboardProjects::of(model), *hub);
    model.addFeature(editing);
    return editing;
}

StoryboardEditing *StoryboardEditing::of(const AppModel &model)
{
    return model.feature<StoryboardEditing>();
}

// Null means that no server information is held for the provider or that its tool list lacks the
// name; callers treat both alike. The pointer leads to an element of that list, so it is good only
// while the list is unchanged and should not be kept across a wait.
const MCPTool *StoryboardEditing::listedTool(const QUuid &providerID, const QString &name) const
{
    const auto &info = ProviderConnections::of(*m_model)->serverInfo();
    const auto found = info.find(providerID);
    if (found == info.end())
        return nullptr;
    const auto &tools = found->second.tools;
    const auto tool = std::find_if(tools.begin(), tools.end(), [&](const MCPTool &each) { return each.name == name; });
    return tool == tools.end() ? nullptr : &*tool;
}

// --- Tool input options

QStringList schemaOptionTexts(const JSONValue &schema, const QStringList &path)
{
    // Goes down one object key per path entry, pointing into the schema without copying it. The
    // path "properties", "tone", "enum" in {"properties": {"tone": {"enum": ["calm", "loud"]}}}
    // ends at the array and gives "calm" and "loud". A missing key, a step into something that is
    // no object, or an end that is no array gives an empty list.
    const JSONValue *current = &schema;
    for (const QString &key : path) {
        const JSONValue::Object *object = current->asObject();
        if (!object)
            return {};
        const auto found = object->find(key);
        if (found == object->end())
            return {};
        current = &found->second;
    }
    QStringList texts;
    if (const JSONValue::Array *values = current->asArray()) {
        // These values go back to the server, so numbers take the plain form, never the locale's.
        for (const JSONValue &value : *values) {
            // Values without a plain text are skipped, so the list can be shorter than the array.
            if (auto text = value.plainText())
                texts.append(*text);
        }
    }
    return texts;
}

QStringList StoryboardEditing::storyboardToolOptions(const QString &role, const QString &defaultName,
    const QStringList &path, const QStringList &fallback) const
{
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return fallback;
    const MCPTool *tool = listedTool(workspace->providerId, storyboardToolName(*workspace, role, defaultName));
    if (!tool)
        return fallback;
    QStringList texts = schemaOptionTexts(tool->inputSchema, path);
    // An empty result covers both a path that leads nowhere and an empty list of options; as with
    // a missing workspace or tool, the caller's fallback is used.
    return texts.isEmpty() ? fallback : texts;
}

// --- Voice catalogue

JSONValue::Object voicePageArguments(const QString &provider, const std::optional<QString> &language,
    const std::optional<QString> &gender, const QString &query, bool mineOnly, qint64 offset, qint64 limit)
{
    // Offset and limit are brought into range instead of being refused: an offset of -5 becomes 0,
    // a limit of 0 becomes 1 and a limit of 200 becomes 50. A caller counting pages by its own
    // limit has to stay within 1 to 50.
    JSONValue::Object arguments{
        {QStringLiteral("provider"), provider},
        {QStringLiteral("mine_only"), mineOnly},
        {QStringLiteral("offset"), std::max<qint64>(offset, 0)},
        {QStringLiteral("limit"), std::clamp<qint64>(limit, 1, 50)},
    };
    // An empty filter is left out, so it is not sent as a value to match. Only the query is
    // trimmed; language and gender go as given.
    if (language && !language->isEmpty())
        arguments.emplace(QStringLiteral("language"), *language);
    if (gender && !gender->isEmpty())
        arguments.emplace(QStringLiteral("gender"), *gender);
    if (const QString trimmed = query.trimmed(); !trimmed.isEmpty())
        arguments.emplace(QStringLiteral("q"), trimmed);
    return arguments;
}

QCoro::Task<StoryboardVoicePage> StoryboardEditing::storyboardVoicePage(QString provider,
    std::optional<QString> language, std::optional<QString> gender, QString query, bool mineOnly, qint64 offset,
    qint64 limit)
{
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        throw MCPClientError::invalidResponse();
    const StoryboardVoiceConfiguration &voices =
        workspace->voice ? *workspace->voice : StoryboardVoiceConfiguration::builtIn();
    const StoryboardVoiceProviderConfiguration *found = voices.provider(provider);
    // Only a provider of kind "catalog" that names a tool role can be paged. An unknown provider
    // or another kind ends here, before a connection is made.
    if (!found || found->kind != QLatin1String("catalog") || !found->catalogToolRole)
        throw MCPClientError::invalidResponse();
    const QString toolName = storyboardToolName(*workspace, *found->catalogToolRole, QStringLiteral("list_voices"));
    // Asked before connecting, so a service without the tool gets this sentence and no call is
    // sent.
    if (!listedTool(workspace->providerId, toolName))
        throw MCPClientError::transport(0, QStringLiteral("This service does not offer its voice library yet."));
    StoryboardToolCall call{toolName, voicePageArguments(provider, language, gender, query, mineOnly, offset, limit),
        std::nullopt, false, false};

    auto connecting = m_projects->storyboardClient(*workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    // The next step uses m_projects, a member, so it must not be reached once this object is gone.
    if (!self)
        throw CancellationError();
    auto calling = m_projects->callTool(client, std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    if (!self)
        throw CancellationError();
    // A tool can report its failure inside an ordinary reply. This has to be tested before the
    // reply is read, or the error would be taken for a page.
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    co_return StoryboardVoicePage::fromJSON(storyboardObject(result));
}

// --- Scene start quote

QCoro::Task<double> StoryboardEditing::quoteSceneStart(StoryboardScene scene, StoryboardMediaType kind)
{
    // The price is asked of the start tool itself: its reply counts as a quote when it wants a
    // confirmation and names a cost. Project and account are noted before the first wait, to be
    // compared once the answer is there.
    QPointer<StoryboardEditing> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const auto scope = m_hub->accountScope();
    if (!workspace || !storyboardID || !scope)
        throw MCPClientError::transport(0, m_model->localized(QStringLiteral("Connect your Vemaris account")));

    auto connecting = m_projects->storyboardClient(*workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self)
        throw CancellationError();
    StoryboardToolCall call{
        storyboardToolName(*workspace, QStringLiteral("startSceneGeneration"), QStringLiteral("start_scene_generation")),
        sceneGenerationArguments(*storyboardID, scene.uid, kind), std::nullopt, false, false};
    auto calling = m_projects->callTool(client, std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    if (!self)
        throw CancellationError();
    // A late answer for another account or another project is never a price of the one on screen.
    if (m_hub->accountScope() != scope || m_projects->selectedStoryboardID() != storyboardID)
        throw CancellationError();
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    const JSONValue::Object object = storyboardObject(result);
    const auto confirm = object.find(QStringLiteral("confirm_required"));
    const auto cost = object.find(QStringLiteral("cost_credits"));
    // Both fields are needed: {"confirm_required": true, "cost_credits": 12} passes its cost on to
    // priceCredits, while a cost without the confirmation is not taken as a quote. A cost that
    // priceCredits cannot read ends in the same error as a missing one.
    if (confirm != object.end() && confirm->second == JSONValue(true) && cost != object.end()) {
        if (const auto credits = priceCredits(cost->second))
            co_return *credits;
    }
    throw MCPClientError::transport(0, m_model->localized(QStringLiteral("The server did not return a price")));
}

// The quote function is taken by value, so it and its captures stay alive in this coroutine while
// its task is awaited.
QCoro::Task<std::optional<double>> shownSceneStartPrice(SceneStartQuote quote, StoryboardScene scene,
    StoryboardMediaType kind)
{
    try {
        co_return co_await quote(std::move(scene), kind);
    } catch (...) {
        // Cancellation is passed on, so the caller can tell an answer that no longer matters from
        // a scene without a price.
        if (isCancellation(std::current_exception()))
            throw;
        co_return std::nullopt; // a price that cannot be had shows none
    }
}

} // namespace tessary
