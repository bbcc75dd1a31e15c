/*
 * Answers the storyboard client's small questions from the arguments alone: which provider and
 * tool name apply, where the next page begins, and what a piece of server JSON means. The
 * functions make no calls and keep nothing between calls except one constant list of statuses. The
 * provider choice rests on the missing-tools check, which accepts an absent tool list. Input that
 * cannot be read leads to an empty result, a skipped entry or a fallback, so callers decide what
 * to tell the person.
 */
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

#include <algorithm>

namespace tessary {

namespace sj = storyboardjson;

namespace {

bool listsTool(const MCPServerInfo &info, const QString &name)
{
    return std::any_of(info.tools.begin(), info.tools.end(), [&](const MCPTool &tool) { return tool.name == name; });
}

} // namespace

std::optional<WorkspaceConfiguration> followSelectedProvider(std::optional<WorkspaceConfiguration> workspace,
    const QUuid &selectedProviderID, bool selectedHasClient, const MCPServerInfo *selectedServerInfo)
{
    if (!workspace || workspace->providerId == selectedProviderID)
        return workspace;
    if (!selectedHasClient || !selectedServerInfo || workspace->requiredTools.isEmpty())
        return workspace;
    // The move is all or nothing: with required tools "a" and "b", a selected server that lists
    // only "a" leaves the workspace where it was.
    if (!missingRequiredTools(*workspace, selectedServerInfo).isEmpty())
        return workspace;
    workspace->providerId = selectedProviderID;
    return workspace;
}

QString storyboardToolName(const WorkspaceConfiguration &workspace, const QString &role, const QString &defaultName)
{
    const auto found = workspace.tools.find(role);
    return found == workspace.tools.end() ? defaultName : found->second;
}

QStringList missingRequiredTools(const WorkspaceConfiguration &workspace, const MCPServerInfo *serverInfo)
{
    QStringList missing;
    for (const QString &name : workspace.requiredTools) {
        // The null test must come first, because listsTool takes a reference; without a server
        // every required name ends up in the list.
        if (!serverInfo || !listsTool(*serverInfo, name))
            missing.append(name);
    }
    return missing;
}

std::optional<qint64> nextProjectsOffset(const JSONValue::Object &page, qint64 rawEntryCount, qint64 requestedOffset)
{
    const JSONValue *value = sj::member(page, u"next_offset");
    if (!value) {
        // The raw count decides, not the number of projects that can be opened: 50 raw entries at
        // offset 0 lead to offset 50, while 49 end the list.
        if (rawEntryCount < kStoryboardProjectsPageSize)
            return std::nullopt;
        // An offset at the very end of the range has no page after it.
        if (requestedOffset > std::numeric_limits<qint64>::max() - kStoryboardProjectsPageSize)
            return std::nullopt;
        return requestedOffset + kStoryboardProjectsPageSize;
    }
    // A key that is present but unreadable ends the paging; the 50-entry rule applies only when
    // the key is absent.
    if (!value->isNumber() && !value->isString())
        return std::nullopt;
    const auto number = sj::number(*value);
    if (!number)
        return std::nullopt;
    return sj::truncatedInteger64(*number);
}

JSONValue::Object creationArguments(JSONValue::Object values, const QString &operationID)
{
    for (const char *reserved : {"op_id", "confirm", "expected_cost"})
        values.erase(QString::fromLatin1(reserved));
    for (auto it = values.begin(); it != values.end();) {
        // Only null and the empty string count as empty, so false and 0 are still sent.
        const bool empty = it->second.isNull() || (it->second.isString() && it->second.asString()->isEmpty());
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        it = empty ? values.erase(it) : std::next(it);
    }
    // Set after the sweep, so the caller's id is neither dropped nor replaced by a value from the
    // wizard.
    values[QStringLiteral("op_id")] = JSONValue(operationID);
    return values;
}

std::optional<StoryboardCreationOptionConfiguration> styleOption(const JSONValue &style)
{
    const auto *object = style.asObject();
    if (!object || object->empty())
        return std::nullopt;
    const auto name = sj::text(*object, u"name");
    if (!name || name->isEmpty())
        return std::nullopt;
    StoryboardCreationOptionConfiguration option;
    const auto label = sj::text(*object, u"label");
    option.label = label && !label->isEmpty() ? *label : *name;
    // The id comes from "slug", then "id", then the name: {"name": "Noir", "id": "7"} gives id
    // "7", with "Noir" as both label and value.
    if (auto slug = sj::text(*object, u"slug"))
        option.id = *slug;
    else
        option.id = sj::text(*object, u"id").value_or(*name);
    const auto link = [&](QStringView key) -> std::optional<ConfigurationURL> {
        const auto text = sj::text(*object, key);
        if (!text || !httpsURL(*text))
            return std::nullopt;
        // A link that fails the https test is left out on its own; the option itself stays usable.
        return ConfigurationURL::parse(*text);
    };
    option.thumbnailURL = link(u"thumbnail_url");
    option.videoURL = link(u"video_url");
    option.orientation = sj::text(*object, u"orientation");
    option.value = JSONValue(*name);
    return option;
}

std::map<QString, ScriptModelPrice> scriptModelPrices(const JSONValue::Object &answer)
{
    std::map<QString, ScriptModelPrice> prices;
    const auto *models = sj::arrayMember(answer, u"models");
    if (!models)
        return prices;
    for (const JSONValue &entry : *models) {
        const auto *model = entry.asObject();
        if (!model)
            continue;
        const auto id = sj::text(*model, u"id");
        if (!id)
            continue;
        prices[*id] = ScriptModelPrice{sj::number(*model, u"typical_credits"), sj::number(*model, u"high_credits")};
    }
    return prices;
}

bool isStatusBeingWritten(const QString &status)
{
    static const QStringList working{QStringLiteral("creating"), QStringLiteral("writing"),
        QStringLiteral("processing"), QStringLiteral("generating"), QStringLiteral("queued"), QStringLiteral("pending")};
    // Only the incoming status is lowered, so entries added to the list must be written in lower
    // case.
    return working.contains(status.toLower());
}

ProjectOrigin projectOrigin(const StoryboardProject &project)
{
    if (project.origin)
        return *project.origin;
    // Story-chat films are known only once the story chat exists; a thread id is enough to tell until then.
    return project.storychatThreadID ? ProjectOrigin::storychat : ProjectOrigin::storyboard;
}

QString webProjectKind(const QString &outputMode)
{
    if (outputMode == QLatin1String("music_clip"))
        return QStringLiteral("clipboard");
    if (outputMode == QLatin1String("yarnloom"))
        return QStringLiteral("yarnloom");
    return QStringLiteral("storyboard");
}

bool isHostOnDomains(const QString &host, const QStringList &domains)
{
    const QString lower = host.toLower();
    return std::any_of(domains.begin(), domains.end(), [&](const QString &domain) {
        const QString bare = domain.toLower();
        // The added dot keeps the match on label borders: for the domain "b.c", the host "a.b.c"
        // matches and "ab.c" does not. Empty domains are skipped, since an empty host would equal
        // one.
        return !bare.isEmpty() && (lower == bare || lower.endsWith(u'.' + bare));
    });
}

} // namespace tessary
