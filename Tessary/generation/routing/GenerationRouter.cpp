/*
 * Turns a provider's tool list into choices: which tool serves a draft, what that tool accepts and
 * which models it offers. Two values fixed at construction feed every answer, the routing
 * configuration and the tool policies, and nothing here changes them afterwards. Control runs from
 * `score` through `rankTools` to `chooseTool`, which makes a trial call to `arguments` to pass
 * over tools the draft cannot fill. Schema lookups go through `aliases`, which joins a policy's
 * property names with the configured ones, so one setting can be found under different names in
 * different tools.
 */
#include "Tessary/generation/routing/GenerationRouter.h"

#include "Tessary/generation/routing/MusicEngineWording.h"
#include "Tessary/generation/routing/SchemaReading.h"
#include "Tessary/model/ModelInputs.h"

#include <algorithm>

namespace tessary {

namespace {

// Compared as a whole, case-sensitive name in `chooseTool`.
const QString kSoundToolName = QStringLiteral("generate_sound");

// Names the configuration may leave out, where the capability reading and the argument building share a default.
QStringList orBuiltIn(const std::optional<QStringList> &configured, const char *builtIn)
{
    // A list that is configured but empty still counts as configured: it yields no names and so
    // switches the built-in one off. Only an absent list falls back.
    if (configured)
        return *configured;
    // A null `builtIn` marks a setting with no default name, which then depends on the
    // configuration or a tool policy to name it.
    return builtIn ? QStringList{QString::fromLatin1(builtIn)} : QStringList();
}

// Keeps the first occurrence of each name and the order of the rest, so names placed earlier keep
// their precedence: {"a", "b", "a"} becomes {"a", "b"}.
QStringList uniquedNames(QStringList names)
{
    QStringList result;
    for (QString &name : names) {
        if (!result.contains(name))
            result.append(std::move(name));
    }
    return result;
}

// Exact names, when a rule has some, decide alone and its terms are ignored. Otherwise every one
// of `allTerms` and at least one of `anyTerms` must occur in the text, and an empty `anyTerms`
// asks for nothing. `searchText` must already be lower case, since only the terms are lowered
// here. With allTerms {"video"} and anyTerms {"create", "make"}, "make_video" matches and
// "video_status" does not.
bool ruleMatches(const ToolMatchRule &rule, const QString &toolName, const QString &searchText)
{
    if (!rule.exactNames.isEmpty())
        return rule.exactNames.contains(toolName);
    // An empty term counts as not found, because `contains` would accept it in any text. In
    // `allTerms` it therefore keeps the rule from matching; in `anyTerms` it merely adds nothing.
    const auto found = [&searchText](const QString &term) { return !term.isEmpty() && searchText.contains(term.toLower()); };
    return std::all_of(rule.allTerms.begin(), rule.allTerms.end(), found)
        && (rule.anyTerms.isEmpty() || std::any_of(rule.anyTerms.begin(), rule.anyTerms.end(), found));
}

} // namespace

bool matchesGenerationRules(const RoutingConfiguration &routing, const QString &toolName,
    const std::optional<QString> &description)
{
    // The space keeps the end of the name and the start of the description from running together
    // into a term that neither contains.
    const QString searchText = (toolName + QLatin1Char(' ') + description.value_or(QString())).toLower();
    for (const auto &[kind, rules] : routing.matchRules) {
        for (const ToolMatchRule &rule : rules) {
            if (ruleMatches(rule, toolName, searchText))
                return true;
        }
    }
    return false;
}

GenerationRouter::GenerationRouter(RoutingConfiguration configuration, std::vector<MCPToolPolicy> toolPolicies)
    : m_configuration(std::move(configuration)), m_toolPolicies(std::move(toolPolicies))
{
}

// --- Tool choice

std::optional<qint64> GenerationRouter::score(const MCPTool &tool, CreationKind kind) const
{
    const MCPToolPolicy *toolPolicy = policy(tool.name);
    // A provider with policies offers only the tools its policies name.
    if (!m_toolPolicies.empty() && !toolPolicy)
        return std::nullopt;
    // A policy is consulted before the schema and the match rules. One that names a kind settles
    // the matter: the tool scores its priority for that kind and nothing for the others, with no
    // check of prompt or wording. One without a kind only admits the tool, and the rules below
    // still have to match.
    if (toolPolicy) {
        if (!toolPolicy->enabled)
            return std::nullopt;
        if (toolPolicy->kind) {
            if (*toolPolicy->kind != kind)
                return std::nullopt;
            return toolPolicy->priority.value_or(MCPToolPolicy::kDefaultPriority);
        }
    }
    // Matching words are not enough for video: the schema must also declare a prompt property
    // under one of the known names, or the tool is not offered.
    if (kind == CreationKind::video) {
        const auto *properties = tool.inputSchema["properties"].asObject();
        const QStringList promptNames = aliases(QStringLiteral("prompt"), m_configuration.aliases.prompt, tool.name);
        if (!properties || !firstPresentKey(promptNames, *properties))
            return std::nullopt;
    }
    const QString searchText = (tool.name + QLatin1Char(' ') + tool.description.value_or(QString())).toLower();
    const auto rules = m_configuration.matchRules.find(rawValue(kind));
    if (rules == m_configuration.matchRules.end())
        return std::nullopt;
    std::optional<qint64> best;
    for (const ToolMatchRule &rule : rules->second) {
        // Takes the highest score among the matching rules. Seeding with the rule's own score
        // rather than 0 keeps negative scores intact: matches of -20 and -5 give -5, not 0. With
        // no match the result stays empty, which differs from a score of 0.
        if (ruleMatches(rule, tool.name, searchText))
            best = std::max(best.value_or(rule.score), rule.score);
    }
    return best;
}

std::vector<MCPTool> GenerationRouter::rankTools(CreationKind kind, const std::vector<MCPTool> &tools) const
{
    // Holds pointers into `tools`, so sorting moves no tool objects; the copies are made once the
    // order is known.
    std::vector<std::pair<qint64, const MCPTool *>> scored;
    for (const MCPTool &tool : tools) {
        if (const auto toolScore = score(tool, kind))
            scored.emplace_back(*toolScore, &tool);
    }
    // Higher scores come first and names break ties, so the result does not hinge on the server's
    // order: "b" at 10, "a" at 10 and "c" at 30 become c, a, b.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second->name < b.second->name;
    });
    std::vector<MCPTool> ranked;
    ranked.reserve(scored.size());
    for (const auto &entry : scored)
        ranked.push_back(*entry.second);
    return ranked;
}

MCPTool GenerationRouter::chooseTool(const GenerationDraft &draft, const std::vector<MCPTool> &tools) const
{
    // Sound effects bypass the ranking: the tool is looked up directly in the list, so policies,
    // match rules and the draft's own tool name play no part.
    if (draft.kind == CreationKind::music && draft.musicMode == MusicMode::sounds) {
        const auto sound = std::find_if(tools.begin(), tools.end(), [](const MCPTool &tool) { return tool.name == kSoundToolName; });
        if (sound == tools.end())
            throw RouterError::noCompatibleTool(CreationKind::music);
        return *sound;
    }
    const std::vector<MCPTool> ranked = rankTools(draft.kind, tools);
    if (ranked.empty())
        throw RouterError::noCompatibleTool(draft.kind);
    // The draft's tool is honoured only if it is among the ranked ones. An empty name, or one the
    // provider no longer lists, falls through to the automatic choice.
    const auto chosen = std::find_if(ranked.begin(), ranked.end(), [&draft](const MCPTool &tool) { return tool.name == draft.toolName; });
    if (chosen != ranked.end())
        return *chosen;
    // A tool that needs inputs the draft never gives (an operation on an existing track, which wants its id) does
    // not make new work: the best tool that takes the draft comes first. With none, the best one still answers,
    // and its call says what it lacks.
    const auto takesDraft = [&](const MCPTool &tool) {
        // A dry run whose result is discarded. No files are uploaded yet, so the list of uploads
        // is empty, and only missing required fields rule a tool out. Any other error counts as a
        // fit and is left for the real call to report; nothing escapes into `find_if`.
        try {
            (void)arguments(draft, tool, {});
            return true;
        } catch (const RouterError &error) {
            return error.errorCase() != RouterError::Case::missingRequiredFields;
        } catch (...) {
            return true;
        }
    };
    const auto fitting = std::find_if(ranked.begin(), ranked.end(), takesDraft);
    return fitting != ranked.end() ? *fitting : ranked.front();
}

std::optional<MCPTool> GenerationRouter::statusTool(CreationKind kind, const std::vector<MCPTool> &tools) const
{
    const auto names = m_configuration.results.statusToolNames.find(rawValue(kind));
    if (names == m_configuration.results.statusToolNames.end())
        return std::nullopt;
    // The order of the configured names decides, not the server's: with {"a", "b"} configured and
    // b listed before a, the result is a.
    for (const QString &name : names->second) {
        const auto found = std::find_if(tools.begin(), tools.end(), [&name](const MCPTool &tool) { return tool.name == name; });
        if (found != tools.end())
            return *found;
    }
    return std::nullopt;
}

// --- Aliases

const MCPToolPolicy *GenerationRouter::policy(const QString &toolName) const
{
    return policyForTool(m_toolPolicies, toolName);
}

QStringList GenerationRouter::aliases(const QString &key, const QStringList &defaults, const QString &toolName) const
{
    return argumentNames(policy(toolName), key, defaults);
}

QStringList GenerationRouter::referenceArrayNames(const MCPTool &tool) const
{
    // Aliases come before the fields found in the schema, so a name in both keeps its alias
    // position.
    return uniquedNames(aliases(QStringLiteral("referenceArrays"), m_configuration.aliases.referenceArrays, tool.name)
        + referenceFields(tool.inputSchema, QStringLiteral("array")));
}

QStringList GenerationRouter::singleReferenceNames(const MCPTool &tool) const
{
    return uniquedNames(aliases(QStringLiteral("referenceSingle"), m_configuration.aliases.referenceSingle, tool.name)
        + referenceFields(tool.inputSchema, QStringLiteral("string")));
}

// --- Capabilities

VideoToolCapabilities GenerationRouter::capabilities(const MCPTool &tool, const QString &model) const
{
    const JSONValue::Object &properties = propertiesObject(tool.inputSchema);
    const ArgumentAliasConfiguration &configured = m_configuration.aliases;
    const auto names = [&](const char *key, const QStringList &defaults) {
        return aliases(QString::fromLatin1(key), defaults, tool.name);
    };
    const auto present = [&properties](const QStringList &candidates) { return firstPresentKey(candidates, properties).has_value(); };

    VideoToolCapabilities result;
    // Starting limits of one. The reference limits are replaced from the schema below; those for
    // elements, their images and voices stay at one unless the policy or the model rules change
    // them.
    result.maximumReferences = result.maximumReferenceImages = result.maximumReferenceVideos = 1;
    result.maximumReferenceAudios = result.maximumElements = result.maximumElementImages = 1;
    result.maximumVoiceReferences = 1;

    const QStringList arrayNames = referenceArrayNames(tool);
    const QStringList imageNames = names("referenceImages", orBuiltIn(configured.referenceImages, "reference_image_urls"));
    const QStringList videoNames = names("referenceVideos", orBuiltIn(configured.referenceVideos, "reference_video_urls"));
    const QStringList audioNames = names("referenceAudios", orBuiltIn(configured.referenceAudios, "reference_audio_urls"));

    result.supportsReferences = present(arrayNames) || present(singleReferenceNames(tool));
    result.maximumReferences = maxItemsLimit(arrayNames, properties, 8);
    result.supportsReferenceImages = present(imageNames);
    result.supportsReferenceVideos = present(videoNames);
    result.supportsReferenceAudios = present(audioNames);
    result.maximumReferenceImages = maxItemsLimit(imageNames, properties, 8);
    result.maximumReferenceVideos = maxItemsLimit(videoNames, properties, 3);
    result.maximumReferenceAudios = maxItemsLimit(audioNames, properties, 3);
    // There is no built-in name here, so without one from the configuration or the policy source
    // video counts as unsupported.
    result.supportsSourceVideo = present(names("sourceVideo", orBuiltIn(configured.sourceVideo, nullptr)));
    result.supportsFirstFrame = present(names("firstFrame", configured.firstFrame));
    result.supportsLastFrame = present(names("lastFrame", configured.lastFrame));
    result.supportsNativeAudio = present(nativeAudioPropertyNames());

    // The property's presence alone means support. Without an enum the list of ratios stays empty,
    // which means that no choices are listed, not that the setting is missing.
    if (const auto aspect = firstPresentProperty(names("aspectRatio", configured.aspectRatio), properties)) {
        result.supportsAspectRatio = true;
        if (const auto *entries = aspect->second["enum"].asArray()) {
            for (const auto &entry : *entries) {
                if (auto text = entry.plainText())
                    result.aspectRatios.append(*text);
            }
        }
    }
    if (const auto duration = firstPresentProperty(names("duration", configured.duration), properties)) {
        result.supportsDuration = true;
        if (const auto *entries = duration->second["enum"].asArray()) {
            for (const auto &entry : *entries) {
                if (const auto seconds = schemaWholeNumber(entry))
                    result.durations.push_back(*seconds);
            }
        }
        // The bounds are read independently of the enum and of each other, so a tool may give a
        // list, a range, one bound or none.
        if (const auto *minimum = duration->second.find("minimum"))
            result.minimumDuration = schemaWholeNumber(*minimum);
        if (const auto *maximum = duration->second.find("maximum"))
            result.maximumDuration = schemaWholeNumber(*maximum);
    }
    if (const auto resolution = firstPresentProperty(names("resolution", orBuiltIn(configured.resolution, nullptr)), properties)) {
        result.supportsResolution = true;
        result.resolutions = schemaChoices(resolution->second);
    }
    if (const auto bitrate = firstPresentProperty(names("bitrate", orBuiltIn(configured.bitrate, nullptr)), properties)) {
        result.supportsBitrate = true;
        result.bitrates = schemaChoices(bitrate->second);
    }

    // The order matters, as each layer may overwrite the one before: the policy's general entry
    // must precede its entry for the model, or the general values would win.
    if (const MCPToolPolicy *toolPolicy = policy(tool.name)) {
        if (toolPolicy->videoCapabilities)
            toolPolicy->videoCapabilities->applyTo(result);
        // Without a model no per-model entry applies, and the result describes the tool as a
        // whole.
        if (!model.isEmpty()) {
            if (const auto *perModel = toolPolicy->modelCapabilities(model))
                perModel->applyTo(result);
        }
    }
    if (const auto rules = ModelInputs::parse(tool.inputSchema, model))
        rules->apply(result);
    return result;
}

// --- Models

QStringList GenerationRouter::modelCandidates(const MCPTool &tool) const
{
    return aliases(QStringLiteral("model"), m_configuration.aliases.model, tool.name);
}

QStringList GenerationRouter::modelOptions(const MCPTool &tool) const
{
    QStringList values;
    // Gathers the values of every candidate property, not just the first one present, so
    // duplicates have to be dropped afterwards.
    for (const QString &candidate : modelCandidates(tool))
        values.append(enumValues(tool.inputSchema, candidate));
    values = uniquedNames(std::move(values));
    if (tool.name.contains(QLatin1String("music")))
        return orderMusicModels(values);
    return values;
}

VideoModelPresentation GenerationRouter::videoModelPresentation(const QString &toolName, const QString &model) const
{
    const MCPToolPolicy *toolPolicy = policy(toolName);
    const VideoCapabilityConfiguration *entry = toolPolicy ? toolPolicy->modelCapabilities(model) : nullptr;
    // A tool without a policy, or a model without an entry, gives an empty presentation rather
    // than an error.
    if (!entry)
        return {};
    return {entry->label, entry->family, entry->familyLabel, entry->variantLabel};
}

std::optional<QString> GenerationRouter::defaultModel(const MCPTool &tool) const
{
    const JSONValue::Object &properties = propertiesObject(tool.inputSchema);
    // Each candidate is tried fully before the next, so a default named in the description of an
    // earlier property beats a declared default of a later one.
    for (const QString &candidate : modelCandidates(tool)) {
        const auto found = properties.find(candidate);
        if (found == properties.end() || !found->second.isObject())
            continue;
        const JSONValue &property = found->second;
        if (const auto value = property["default"].plainText(); value && !value->isEmpty())
            return value;
        if (const auto description = property["description"].plainText()) {
            const auto named = defaultValue(*description);
            // A default read out of prose is accepted only if the property's enum lists it. If the
            // text names "v3" and the enum holds "v1" and "v2", the search goes on.
            if (named && enumValues(tool.inputSchema, candidate).contains(*named))
                return named;
        }
    }
    return std::nullopt;
}

// Looks up the model's text in a schema extension, an object on the model property that maps model
// values to texts. A candidate without the object, the entry or a non-empty text is passed over
// for the next. The text found goes through `musicEngineWording` whatever the tool.
std::optional<QString> GenerationRouter::modelExtension(const QString &model, const MCPTool &tool, const char *extension) const
{
    const JSONValue::Object &properties = propertiesObject(tool.inputSchema);
    for (const QString &candidate : modelCandidates(tool)) {
        const auto found = properties.find(candidate);
        if (found == properties.end())
            continue;
        const auto *entries = found->second[extension].asObject();
        if (!entries)
            continue;
        const auto entry = entries->find(model);
        if (entry == entries->end())
            continue;
        if (const auto text = entry->second.plainText(); text && !text->isEmpty())
            return musicEngineWording(*text);
    }
    return std::nullopt;
}

std::optional<QString> GenerationRouter::modelLabel(const QString &model, const MCPTool &tool) const
{
    if (model.isEmpty())
        return std::nullopt;
    // The schema's own label wins, then a name derived from the model value for music and sound
    // tools, and the policy's label comes last.
    if (auto label = modelExtension(model, tool, "x-enum-labels"))
        return label;
    if (tool.name.contains(QLatin1String("music")) || tool.name.contains(QLatin1String("sound"))) {
        if (auto name = humanizedModelName(model))
            return name;
    }
    const MCPToolPolicy *toolPolicy = policy(tool.name);
    if (!toolPolicy || !toolPolicy->modelVideoCapabilities)
        return std::nullopt;
    const auto &entries = *toolPolicy->modelVideoCapabilities;
    // An exact entry counts here only if it has a label; otherwise the search below may still find
    // a key that differs in case.
    if (const auto exact = entries.find(model); exact != entries.end() && exact->second.label)
        return exact->second.label;
    for (const auto &[key, entry] : entries) {
        // The first key equal apart from case ends the search even when its entry has no label, so
        // the result may be empty.
        if (key.compare(model, Qt::CaseInsensitive) == 0)
            return entry.label;
    }
    return std::nullopt;
}

std::optional<QString> GenerationRouter::modelHint(const QString &model, const MCPTool &tool) const
{
    if (model.isEmpty())
        return std::nullopt;
    return modelExtension(model, tool, "x-enum-hints");
}

std::vector<ToolFormField> GenerationRouter::extraOptionFields(const MCPTool &tool, const QString &model,
    const std::map<QString, QString> &modelOptions) const
{
    // Fields refer to the model by the property name this schema uses, so that name is found
    // first. A tool without a model property has no model-dependent options.
    const auto modelProperty = firstPresentKey(modelCandidates(tool), propertiesObject(tool.inputSchema));
    if (!modelProperty)
        return {};
    std::map<QString, JSONValue> values;
    for (const auto &[name, value] : modelOptions)
        values[name] = JSONValue(value);
    // Written after the options so that the chosen model replaces an option stored under the same
    // name. An empty model leaves such an option in place.
    if (!model.isEmpty())
        values[*modelProperty] = JSONValue(model);
    std::vector<ToolFormField> fields;
    for (ToolFormField &field : visibleToolFormFields(parseToolFormFields(tool.inputSchema), values)) {
        // Visibility has already been judged against the current values; this keeps only choices
        // whose condition involves the model. A choice shown when the model is "v2" is returned
        // for "v2", while one that is visible without any condition on the model is left out.
        if (field.kind == ToolFormField::Kind::choice && field.showWhen.count(*modelProperty))
            fields.push_back(std::move(field));
    }
    return fields;
}

} // namespace tessary
