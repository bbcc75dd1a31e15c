/*
 * Turns the JSON values attached to a general chat message into typed records that the rest of the
 * program can use. The readers share one pattern: refuse a value that is no object or lacks what
 * identifies it, then fill a record whose defaults stand in for unusable optional fields. They
 * build on the small field readers of ChatReading.h and keep no state between calls, so they can
 * run in any order. Nested values go through readers of their own: a proposal reads its providers,
 * and a script its scenes and their dialogue lines. Failure is reported through an empty optional.
 */
#include "Tessary/chat/core/ChatAttachments.h"

#include "Tessary/chat/core/ChatReading.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/TextForms.h"

#include <cmath>

namespace tessary::GeneralChat {

namespace {

// A film hand-off's title when it has none: this many characters of its idea, as a person counts them.
constexpr qsizetype kHandoffTitleLength = 80;

// A missing key and a value that is no array both give null, so callers skip the list with one
// test and leave their own list empty.
const JSONValue::Array *arrayMember(const JSONValue::Object &object, QStringView key)
{
    const JSONValue *value = member(object, key);
    return value ? value->asArray() : nullptr;
}

// The text form trimmed at both ends, none when nothing is left.
std::optional<QString> trimmedText(const JSONValue::Object &object, QStringView key)
{
    const auto read = text(object, key);
    if (!read)
        return std::nullopt;
    QString trimmed = read->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// MARK: generation

std::optional<Generation> Generation::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    Generation generation;
    // Kind and state are overwritten only by a non-empty text. Otherwise the struct's initial
    // values "image" and "generating" stay, so neither is left blank.
    if (auto kind = nonEmptyText(u"kind", *object))
        generation.kind = *kind;
    if (auto state = nonEmptyText(u"state", *object))
        generation.state = *state;
    generation.aspectRatio = nonEmptyText(u"aspect_ratio", *object);
    generation.resolution = nonEmptyText(u"resolution", *object);
    generation.provider = nonEmptyText(u"provider", *object);
    generation.error = nonEmptyText(u"error", *object);
    return generation;
}

// Derives the same record from plain message text, for a message that announces a generation in
// words. Provider, resolution, aspect ratio and error stay unset, because the text is only matched
// by its beginning.
std::optional<Generation> Generation::fromContent(const QString &content, const std::vector<QUrl> &images,
    const std::vector<QUrl> &videos)
{
    Generation generation;
    bool hasMedia = false;
    if (content.startsWith(QLatin1String("Image generation started"))) {
        generation.kind = QStringLiteral("image");
        // Only media of the announced kind counts: an image announcement with an empty picture
        // list and one clip is still "generating".
        hasMedia = !images.empty();
    } else if (content.startsWith(QLatin1String("Video generation started"))) {
        generation.kind = QStringLiteral("video");
        hasMedia = !videos.empty();
    } else {
        return std::nullopt;
    }
    generation.state = hasMedia ? QStringLiteral("completed") : QStringLiteral("generating");
    return generation;
}

// MARK: client tool call

std::optional<ClientToolCall> ClientToolCall::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto callID = idText(*object, u"call_id");
    const auto name = text(*object, u"name");
    // Only a missing id or name refuses the call; an empty one passes. jobFromJSON is stricter and
    // refuses an empty id too.
    if (!callID || !name)
        return std::nullopt;
    ClientToolCall call;
    call.callID = *callID;
    call.name = *name;
    if (const JSONValue::Object *arguments = objectMember(*object, u"arguments"))
        call.arguments = *arguments;
    // Empty covers a missing member, one that is no object and an object without entries; in each
    // case the text form gets a try. The text {"path":"a"} gives one argument, path. Text that
    // does not parse to an object leaves the arguments empty, and the call is still returned.
    if (call.arguments.empty()) {
        // Some services send the arguments as the JSON text of an object.
        if (const auto written = text(*object, u"arguments")) {
            const auto parsed = JSONValue::tryParse(written->toUtf8());
            if (parsed && parsed->asObject())
                call.arguments = *parsed->asObject();
        }
    }
    call.status = text(*object, u"status");
    const JSONValue::Object *result = objectMember(*object, u"result");
    // The error flag may sit on the call or inside its result, and either one marks a failure. An
    // "error" text without a flag sets nothing, so a filled failure field means that a flag was
    // raised.
    const bool failed = (result && flag(*result, u"is_error")) || flag(*object, u"is_error");
    if (failed) {
        // The reason is looked for from the most specific to the most general: the call's own
        // error, the result's text, then a fixed localized sentence. A failed call thus always has
        // its failure set, which is how it is told from one that succeeded.
        if (auto error = text(*object, u"error"))
            call.failure = *error;
        else if (auto said = result ? text(*result, u"text") : std::nullopt)
            call.failure = *said;
        else
            call.failure = applicationText(QStringLiteral("It did not work."));
    }
    return call;
}

// MARK: job

std::optional<Job> jobFromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto jobID = idText(*object, u"job_id");
    const JSONValue::Object *statusTool = objectMember(*object, u"status_tool");
    // The job needs both its own id and a tool to ask for its status; with either missing it could
    // not be followed, so no record is made.
    if (!jobID || jobID->isEmpty() || !statusTool)
        return std::nullopt;
    const auto tool = nonEmptyText(u"tool", *statusTool);
    if (!tool)
        return std::nullopt;
    Job job;
    job.jobID = *jobID;
    job.kind = text(*object, u"kind").value_or(QStringLiteral("image"));
    job.tool = *tool;
    // Arguments are optional here: without an object under "arguments" the status tool is kept
    // with an empty set.
    if (const JSONValue::Object *arguments = objectMember(*statusTool, u"arguments"))
        job.arguments = *arguments;
    return job;
}

// MARK: proposal

std::optional<ProposalProvider> ProposalProvider::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto id = idText(*object, u"id");
    if (!id || id->isEmpty())
        return std::nullopt;
    ProposalProvider provider;
    provider.id = *id;
    // The id was checked above, so it can stand in for a name that has no text form.
    provider.name = text(*object, u"name").value_or(*id);
    provider.hint = text(*object, u"hint");
    provider.resolution = text(*object, u"resolution");
    provider.recommendedAspect = text(*object, u"recommended_aspect_ratio");
    provider.aspectRatios = textList(member(*object, u"aspect_ratios"));
    provider.resolutions = textList(member(*object, u"resolutions"));
    if (const JSONValue::Object *byAspect = objectMember(*object, u"resolutions_by_aspect")) {
        for (const auto &[aspect, resolutions] : *byAspect)
            provider.resolutionsByAspect.emplace(aspect, textList(&resolutions));
    }
    if (const JSONValue::Object *quotes = objectMember(*object, u"quotes_by_resolution")) {
        // The outer key is the resolution and the inner one the aspect ratio: {"1080p": {"16:9":
        // 12}} becomes quotes["1080p"]["16:9"] = 12. A price that does not read as a number is
        // left out rather than stored as 0, so an unknown price is not mistaken for a free one.
        for (const auto &[resolution, byAspect] : *quotes) {
            // A resolution whose value is not an object stays, with no prices.
            std::map<QString, double> &prices = provider.quotes[resolution];
            if (const JSONValue::Object *aspects = byAspect.asObject()) {
                for (const auto &[aspect, price] : *aspects) {
                    if (const auto credits = number(&price))
                        prices.emplace(aspect, *credits);
                }
            }
        }
    }
    provider.duration = number(*object, u"duration");
    return provider;
}

// With "selected_provider" set to "a" and the selection's "provider" set to "b", a settled
// proposal gives "a" and a pending one gives "b". A settled proposal whose top-level text is
// missing or empty also falls through to "b".
std::optional<QString> Proposal::selectedText(QStringView key, QStringView selectionKey, bool settled,
    const JSONValue::Object &proposal, const JSONValue *selection)
{
    if (settled) {
        if (auto chosen = nonEmptyText(key, proposal))
            return chosen;
    }
    if (const JSONValue::Object *open = selection ? selection->asObject() : nullptr)
        return text(*open, selectionKey);
    return std::nullopt;
}

bool Proposal::isSettled() const
{
    // The comparison is exact and case-sensitive, so any other non-empty status, even an
    // unfamiliar one or "Pending", counts as settled.
    return !status.isEmpty() && status != QLatin1String("pending");
}

std::optional<Proposal> Proposal::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    Proposal proposal;
    // The status has to be read first: whether the proposal is settled decides below where the
    // three choices come from and whether a charge is read. A missing status becomes "pending",
    // hence open.
    proposal.status = text(*object, u"status").value_or(QStringLiteral("pending"));
    const bool settled = proposal.isSettled();
    proposal.kind = text(*object, u"kind").value_or(QStringLiteral("image"));
    proposal.mode = text(*object, u"mode");
    proposal.prompt = text(*object, u"prompt").value_or(QString());
    const JSONValue *selection = member(*object, u"selection");
    proposal.selectedProvider = selectedText(u"selected_provider", u"provider", settled, *object, selection);
    proposal.selectedAspect = selectedText(u"selected_aspect_ratio", u"aspect_ratio", settled, *object, selection);
    proposal.selectedResolution = selectedText(u"selected_resolution", u"resolution", settled, *object, selection);
    if (const JSONValue::Array *providers = arrayMember(*object, u"providers")) {
        // An entry without a usable id is dropped by itself; the others keep their order.
        for (const JSONValue &entry : *providers) {
            if (auto provider = ProposalProvider::fromJSON(entry))
                proposal.providers.push_back(std::move(*provider));
        }
    }
    proposal.recommendedProvider = text(*object, u"recommended_provider");
    if (settled) {
        // A charge of 0 or less is left absent, so a present value can be shown as a real cost
        // without another test.
        if (const auto charged = number(*object, u"charged_credits"); charged && *charged > 0)
            proposal.chargedCredits = charged;
    }
    return proposal;
}

// MARK: script

std::optional<QString> Script::dialogueLine(const JSONValue &value)
{
    std::optional<QString> line;
    // Numbers and booleans are taken in their text form, like strings. Null and arrays match
    // neither branch and leave the line unset.
    if (value.isString() || value.isNumber() || value.isBool()) {
        line = text(&value);
    } else if (const JSONValue::Object *object = value.asObject()) {
        // The spoken text is required and the speaker is not: speaker "Ana" with text "Hi" gives
        // "Ana: Hi", no speaker gives "Hi", and a speaker alone gives no line.
        const auto said = text(*object, u"text");
        if (!said || said->isEmpty())
            return std::nullopt;
        const auto speaker = nonEmptyText(u"speaker", *object);
        line = speaker ? *speaker + QStringLiteral(": ") + *said : *said;
    }
    if (!line || line->isEmpty())
        return std::nullopt;
    return line;
}

Script::Scene Script::Scene::fromJSON(qsizetype position, const JSONValue &value)
{
    Scene scene;
    // The number is set before the object check, so even an element that is no object keeps its
    // place: position 2 gives index 3.
    scene.index = qint64(position) + 1;
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return scene;
    const JSONValue *dialogue = member(*object, u"dialogue");
    if (const JSONValue::Array *lines = dialogue ? dialogue->asArray() : nullptr) {
        // Entries that give no line are left out before joining, so they leave no blank lines:
        // "Hi", null and {"speaker":"Ana","text":"Yes"} become "Hi" and "Ana: Yes" on two lines.
        QStringList read;
        for (const JSONValue &entry : *lines) {
            if (auto line = dialogueLine(entry))
                read << *line;
        }
        scene.dialogue = read.join(u'\n');
    } else {
        scene.dialogue = text(dialogue).value_or(QString());
    }
    scene.duration = number(*object, u"duration");
    scene.imagePrompt = text(*object, u"image_prompt").value_or(QString());
    return scene;
}

std::optional<Script> Script::fromJSON(const JSONValue &value, const std::optional<QString> &storyboardID)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    Script script;
    if (const JSONValue::Array *scenes = arrayMember(*object, u"scenes")) {
        // One scene is added per element, defective ones included, so scenes[i].index is always i
        // + 1. Skipping an element here would break that numbering.
        for (qsizetype position = 0; position < qsizetype(scenes->size()); ++position)
            script.scenes.push_back(Scene::fromJSON(position, (*scenes)[size_t(position)]));
    }
    if (const JSONValue::Array *characters = arrayMember(*object, u"characters")) {
        for (const JSONValue &entry : *characters) {
            const JSONValue::Object *character = entry.asObject();
            // A character is only kept with a name; a missing description becomes an empty text
            // instead of dropping the character.
            const auto name = character ? text(*character, u"name") : std::nullopt;
            if (!name)
                continue;
            script.characters.push_back({*name, text(*character, u"description").value_or(QString())});
        }
    }
    // The message's id is used only when the script has none of its own. An own id that is present
    // but empty is not replaced, and storyboardID then stays unset.
    std::optional<QString> ownID = idText(*object, u"storyboard_id");
    if (!ownID)
        ownID = storyboardID;
    if (ownID && !ownID->isEmpty())
        script.storyboardID = ownID;
    script.title = text(*object, u"title").value_or(QString());
    script.aspectRatio = text(*object, u"aspect_ratio");
    script.style = text(*object, u"style");
    script.status = text(*object, u"status");
    return script;
}

// MARK: hand-offs

std::optional<FilmHandoff> FilmHandoff::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    // A script can stand in for the idea. It is still stored as the script below, so such a
    // hand-off carries the same text in both fields.
    auto idea = nonBlankText(u"idea", *object);
    if (!idea)
        idea = nonBlankText(u"script", *object);
    if (!idea)
        return std::nullopt;
    FilmHandoff handoff;
    handoff.idea = *idea;
    static const QStringList kAspects{QStringLiteral("9:16"), QStringLiteral("16:9"), QStringLiteral("1:1")};
    // Only an exact match replaces the default: "4:3" leaves the hand-off at "9:16".
    if (const auto aspect = nonBlankText(u"aspect_ratio", *object); aspect && kAspects.contains(*aspect))
        handoff.aspectRatio = *aspect;
    handoff.title = nonBlankText(u"title", *object).value_or(graphemePrefix(*idea, kHandoffTitleLength));
    handoff.script = nonBlankText(u"script", *object);
    handoff.agentTask = nonBlankText(u"agent_task", *object);
    handoff.style = nonBlankText(u"style", *object);
    handoff.speechLanguage = nonBlankText(u"speech_language", *object);
    handoff.recommendedEngine = nonBlankText(u"recommended_engine", *object);
    handoff.mode = nonBlankText(u"mode", *object);
    // Trimming only tests for a blank id; the id itself is stored as it was read.
    if (const auto storyboardID = idText(*object, u"storyboard_id"); storyboardID && !storyboardID->trimmed().isEmpty())
        handoff.storyboardID = storyboardID;
    // A length that is no number, not finite or beyond what an integer holds counts as missing.
    handoff.seconds = wholeNumber(*object, u"duration_seconds").value_or(60);
    handoff.status = nonBlankText(u"status", *object).value_or(QStringLiteral("pending"));
    return handoff;
}

std::optional<ConnectionHandoff> ConnectionHandoff::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto name = trimmedText(*object, u"name");
    if (!name)
        return std::nullopt;
    ConnectionHandoff handoff;
    handoff.name = *name;
    // Only the exact word "disconnect" selects that action; a missing or unknown action means
    // connect.
    const bool disconnects = trimmedText(*object, u"action") == QStringLiteral("disconnect");
    handoff.action = disconnects ? Action::disconnect : Action::connect;
    // The source falls back according to the action, which must therefore be set first: without a
    // known source, a disconnect is taken as remote and a connect as url.
    const auto source = trimmedText(*object, u"source");
    if (source == QStringLiteral("catalog"))
        handoff.source = Source::catalog;
    else if (source == QStringLiteral("url"))
        handoff.source = Source::url;
    else if (source == QStringLiteral("local"))
        handoff.source = Source::local;
    else if (source == QStringLiteral("remote"))
        handoff.source = Source::remote;
    else
        handoff.source = handoff.action == Action::disconnect ? Source::remote : Source::url;
    // A missing or unusable address does not refuse the hand-off; only the name is required.
    handoff.url = mediaURL(trimmedText(*object, u"url"));
    handoff.catalogID = trimmedText(*object, u"catalog_id");
    handoff.by = trimmedText(*object, u"by");
    handoff.blurb = trimmedText(*object, u"blurb");
    handoff.whatFor = trimmedText(*object, u"what_for");
    handoff.connectionID = trimmedText(*object, u"connection_id");
    handoff.providerName = trimmedText(*object, u"provider_name");
    handoff.status = trimmedText(*object, u"status").value_or(QStringLiteral("pending"));
    return handoff;
}

// MARK: aspect ratio

std::optional<double> aspectRatioValue(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    std::vector<double> numbers;
    for (const QString &piece : text->split(u':', Qt::SkipEmptyParts)) {
        // Wrapping the piece as a JSON text lets the same number reader judge it as judges the
        // fields above.
        const JSONValue written(piece);
        if (const auto read = number(&written))
            numbers.push_back(*read);
    }
    // The negated comparisons turn away zero, negative values and NaN alike, so the division below
    // never has a zero divisor. "16:9" gives about 1.78, "16:9:x" the same because x is dropped,
    // and "16:9:1" gives none.
    if (numbers.size() != 2 || !(numbers[0] > 0) || !(numbers[1] > 0))
        return std::nullopt;
    return numbers[0] / numbers[1];
}

} // namespace tessary::GeneralChat
