/*
 * Works out what the Create screen offers and says: engines, price keys, button titles, setting
 * rows, shots, attachments, failures and the run line. A few readers (effectiveModel,
 * engineOptions, priceKeyInputs, settingControls) take their facts from GenerationRuns and its
 * AppModel; the other functions mostly compute from plain values handed to them. No state is kept
 * here, and the shot edits take a list by value and return the new one. Some functions return
 * finished text passed through the caller's lookup, others return the text key and leave the
 * lookup to the caller.
 */
#include "Tessary/create/screen/CreateRules.h"

#include "Tessary/generation/routing/VideoModelValues.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelInputs.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/TextForms.h"


#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The text is taken by value because QString::replace edits in place, and it replaces each
// occurrence of the placeholder.
QString withValue(QString text, const QString &placeholder, const QString &value)
{
    return text.replace(placeholder, value);
}

QString withSeconds(QString text, qint64 seconds)
{
    return withValue(std::move(text), QStringLiteral("%lld"), QString::number(seconds));
}

QString withCredits(QString text, const QString &credits)
{
    return withValue(std::move(text), QStringLiteral("%@"), credits);
}

qint64 sumOf(const std::vector<qint64> &values)
{
    qint64 sum = 0;
    for (qint64 value : values)
        sum += value;
    return sum;
}

// Null when the schema is no object or has no "properties" object. The pointer borrows from the
// schema, so it must not be kept longer than the schema lives.
const JSONValue::Object *schemaProperties(const JSONValue &schema)
{
    return schema.isObject() ? schema[QStringLiteral("properties")].asObject() : nullptr;
}

// An "x-enum-requires" entry as texts: strings as they are, numbers in plain form, Bools as "true"/"false".
QStringList requiredInputs(const JSONValue &entry)
{
    QStringList names;
    // An entry that is not an array names no inputs, which reads as "nothing required".
    const auto *items = entry.asArray();
    if (!items)
        return names;
    for (const JSONValue &item : *items) {
        if (item.asString() || item.asNumber() || item.asBool()) {
            if (const auto text = item.plainText())
                names.append(*text);
        }
    }
    return names;
}

} // namespace

// --- Engine choice

QString ModelOption::id() const
{
    // All three parts are needed: the same model may be listed by two tools or two providers, and
    // the model name alone would merge them. ModelGrouping::sections hands out these ids, so rows
    // are matched by exactly this form.
    return uuidText(providerID) + u'/' + toolName + u'/' + model;
}

// An empty confirmField means no such field is configured, so no tool takes it. engineOptions
// stores the answer as each option's `quotable`.
bool toolTakesConfirmation(const MCPTool &tool, const QString &confirmField)
{
    const auto *properties = schemaProperties(tool.inputSchema);
    return !confirmField.isEmpty() && properties && properties->count(confirmField) > 0;
}

// The model a run would use, found in order: the draft's own when the tool lists it, the router's
// default when listed, then the first listed. With a draft of "a", a list of b and c and a default
// of c, the answer is c; with an unlisted default it is b. Without a tool the draft's model is
// returned unchecked.
QString effectiveModel(const GenerationRuns &runs)
{
    const GenerationDraft &draft = runs.model().draft();
    const std::optional<MCPTool> tool = runs.selectedTool();
    if (!tool)
        return draft.model;
    const MCPProvider *provider = runs.selectedProvider();
    // When no provider is resolved, the router is still made for the id the model has selected.
    const GenerationRouter router = runs.generationRouter(provider ? provider->id : runs.model().selectedProviderID());
    const QStringList values = router.modelOptions(*tool);
    // An empty list says nothing against the draft's model, so the model is kept; only a list that
    // lacks it overrules it.
    if (!draft.model.isEmpty() && (values.isEmpty() || values.contains(draft.model)))
        return draft.model;
    // The default is checked against the list too, so a default the tool does not offer is not
    // returned.
    if (const auto fallback = router.defaultModel(*tool); fallback && values.contains(*fallback))
        return *fallback;
    return values.isEmpty() ? QString() : values.front();
}

// Two places can state the need, and either is enough: the rules parsed for this model, then the
// "x-enum-requires" table on the schema's model property. A parsed rule that is absent or not
// `required` does not settle the matter; the table is still read.
bool needsFirstFrame(const JSONValue &schema, const QString &model)
{
    if (const auto inputs = ModelInputs::parse(schema, model)) {
        const auto rule = inputs->rules.find(QStringLiteral("first_frame_url"));
        if (rule != inputs->rules.end() && rule->second.which == ModelInputs::Rule::Case::required)
            return true;
    }
    const auto *properties = schemaProperties(schema);
    if (!properties)
        return false;
    const auto modelProperty = properties->find(QStringLiteral("model"));
    if (modelProperty == properties->end())
        return false;
    // The trailing underscore is needed because `requires` is a keyword since C++20.
    const auto *requires_ = modelProperty->second[QStringLiteral("x-enum-requires")].asObject();
    if (!requires_)
        return false;
    const auto entry = requires_->find(model);
    // A table such as {"m1": ["first_frame_url"]} makes m1 need a first frame; a model without an
    // entry does not.
    return entry != requires_->end() && requiredInputs(entry->second).contains(QStringLiteral("first_frame_url"));
}

// One option per provider, tool and model value, in the order of the providers, then the tools'
// ranking, then the router's list. ModelGrouping::sections keeps that order inside each section,
// so a change of order here shows in the menu.
std::vector<ModelOption> engineOptions(const GenerationRuns &runs)
{
    const AppModel &model = runs.model();
    const QString confirmField = model.configuration().routing.confirmation.confirmField;
    // Worked out once before the loops, since it depends on the selected provider and the draft
    // and not on the row being built.
    const QString current = effectiveModel(runs);
    std::vector<ModelOption> options;
    for (const MCPProvider &provider : model.providers()) {
        const GenerationRouter router = runs.generationRouter(provider.id);
        for (const MCPTool &tool : runs.rankedTools(model.draft().kind, provider.id)) {
            const bool quotable = toolTakesConfirmation(tool, confirmField);
            const std::optional<QString> recommended = router.defaultModel(tool);
            for (const QString &value : router.modelOptions(tool)) {
                ModelOption option;
                option.providerID = provider.id;
                option.toolName = tool.name;
                option.model = value;
                // A model without a label of its own shows its raw value.
                option.label = router.modelLabel(value, tool).value_or(value);
                // The provider is compared as well, so the same model offered by another provider
                // is not marked.
                option.selected = provider.id == model.selectedProviderID() && value == current;
                option.quotable = quotable;
                option.hint = router.modelHint(value, tool);
                // Compared as an optional: a router without a default recommends nothing.
                option.recommended = recommended == value;
                option.photoOnly = needsFirstFrame(tool.inputSchema, value);
                options.push_back(std::move(option));
            }
        }
    }
    return options;
}

// None when no option is marked selected, as with an empty list or when the effective model is not
// among the options.
std::optional<QString> engineTitle(const std::vector<ModelOption> &options)
{
    const auto selected = std::find_if(options.begin(), options.end(), [](const ModelOption &option) { return option.selected; });
    return selected == options.end() ? std::nullopt : std::optional(selected->label);
}

namespace ModelGrouping {

// Splits a long video menu by model family. Up to six options, or any list that is not for video,
// come back as one untitled section, and an empty list still gives that one section with no ids.
std::vector<Section> sections(const std::vector<ModelOption> &options, bool isVideo)
{
    constexpr std::size_t kUngroupedMost = 6;
    if (!isVideo || options.size() <= kUngroupedMost) {
        Section single;
        for (const ModelOption &option : options)
            single.ids.append(option.id());
        return {single};
    }
    struct Family {
        const char *prefix;
        const char *title;
    };
    static constexpr Family kFamilies[] = {{"kling", "Kling"}, {"seedance", "Seedance"}, {"grok", "Grok"}, {"veo", "Veo"}};
    std::vector<Section> grouped;
    // Each section is made up front, so their order follows the table and not the options: the
    // four families at 0 to 3, Other at 4, photo-only at 5. The places worked out below depend on
    // these positions.
    for (const Family &family : kFamilies)
        grouped.push_back(Section{QString::fromLatin1(family.title), {}});
    grouped.push_back(Section{QStringLiteral("Other"), {}});
    grouped.push_back(Section{QString::fromUtf8(kPhotoOnlyTitle), {}});
    for (const ModelOption &option : options) {
        std::size_t place = std::size(kFamilies); // Other
        // Tested before the family, so a Kling model that needs a first frame goes to the
        // photo-only section and not to Kling.
        if (option.photoOnly) {
            place = grouped.size() - 1;
        } else {
            // Prefixes are in lower case, so "Kling-X" is matched as "kling-x". The first family
            // that fits wins; with none, the place stays at Other.
            const QString value = option.model.toLower();
            for (std::size_t index = 0; index < std::size(kFamilies); ++index) {
                if (value.startsWith(QLatin1String(kFamilies[index].prefix))) {
                    place = index;
                    break;
                }
            }
        }
        grouped[place].ids.append(option.id());
    }
    // Empty sections go only after the options are placed; dropping them sooner would shift the
    // indexes.
    std::erase_if(grouped, [](const Section &section) { return section.ids.isEmpty(); });
    return grouped;
}

} // namespace ModelGrouping

// --- Price key and the Create button

PriceKeyInputs priceKeyInputs(const GenerationRuns &runs, std::optional<CreationKind> pageKind)
{
    // A snapshot: the draft is copied, so settingsKey can work on it without touching the runs
    // again.
    PriceKeyInputs inputs;
    inputs.pageKind = pageKind;
    inputs.connected = runs.isSelectedProviderConnected();
    if (const MCPServerInfo *info = runs.selectedServerInfo())
        inputs.toolCount = qint64(info->tools.size());
    inputs.effectiveModel = effectiveModel(runs);
    inputs.providerID = runs.model().selectedProviderID();
    inputs.draft = runs.model().draft();
    return inputs;
}

// Builds the key under which CreateQuotes files a price, so equal keys share one price. The prompt
// is not part of it, so typing does not ask for a new quote through a changed key.
QString settingsKey(const PriceKeyInputs &inputs)
{
    // Without a page kind the key is one fixed word, whatever the settings are.
    if (!inputs.pageKind)
        return QStringLiteral("film");
    const GenerationDraft &draft = inputs.draft;
    // Each shot's length is kept in order, so shots of 5 and 3 seconds give "5+3", a different key
    // from "4+4" though both total 8.
    QStringList shots;
    for (const VideoShot &shot : draft.videoShots)
        shots.append(QString::number(shot.seconds));
    QStringList options;
    // std::map keeps its keys in ascending order.
    for (const auto &[key, value] : draft.modelOptions)
        options.append(key + u'=' + value);
    // A setting that changes the price must have a part here: with two values under one key,
    // CreateQuotes would answer the second with the price cached for the first. Empty values keep
    // their place, so a part does not slide into its neighbour's position.
    const QStringList parts{
        rawValue(*inputs.pageKind),
        inputs.connected ? QStringLiteral("on") : QStringLiteral("off"),
        QString::number(inputs.toolCount),
        inputs.effectiveModel,
        draft.toolName,
        uuidText(inputs.providerID),
        draft.musicMode == MusicMode::sounds ? QStringLiteral("sound") : QStringLiteral("song"),
        draft.videoResolution,
        draft.imageResolution,
        draft.imageQuality,
        draft.aspectRatio,
        QString::number(draft.durationSeconds),
        QString::number(draft.imageCount),
        draft.videoGenerateAudio ? QStringLiteral("sound") : QStringLiteral("silent"),
        draft.videoIsPublic ? QStringLiteral("public") : QStringLiteral("private"),
        shots.join(u'+'),
        options.join(u','),
    };
    return parts.join(u'|');
}

// The relaxed flag counts for video only; left on while another kind is shown, it changes nothing.
// The button rules below ask this before they look at the price.
bool relaxedFree(const CreateButtonInputs &inputs)
{
    return inputs.kind == CreationKind::video && inputs.videoRelaxed;
}

// How many credits are missing: a price of 12 with a balance of 10 gives 2, while 10 against 10
// gives none. An unknown price or balance also gives none, so nothing is called short on a guess.
std::optional<double> shortfall(const CreateButtonInputs &inputs)
{
    const auto price = inputs.status.price();
    if (relaxedFree(inputs) || !price || !inputs.balance || !(*price > *inputs.balance))
        return std::nullopt;
    return *price - *inputs.balance;
}

// A shortfall does not disable the button, because submitDecision can turn the press into buying
// credits. A price still being asked or a failed one does disable it.
bool canSubmit(const CreateButtonInputs &inputs)
{
    if (inputs.busy || inputs.busyElsewhere || inputs.invalid || !inputs.hasTool)
        return false;
    // Must come before the price test: a relaxed video needs no price to start.
    if (relaxedFree(inputs))
        return true;
    // notApplicable passes as well, for a run that has no price to wait for.
    return inputs.status.which == PriceStatus::Case::price || inputs.status.which == PriceStatus::Case::notApplicable;
}

// The first case that fits gives the title: busy, free, short of credits, priced, then the bare
// verb. Placeholders are filled after the lookup, so a translation may put the seconds and the
// credits in either order.
QString createButtonTitle(const CreateButtonInputs &inputs, const CreateTexts &texts, const QString &language,
    ButtonVerb verb)
{
    const bool generate = verb == ButtonVerb::generate;
    if (inputs.busy)
        return texts(QStringLiteral("Creating"));
    if (relaxedFree(inputs))
        return texts(generate ? QStringLiteral("Generate · free, relaxed") : QStringLiteral("Create · free, relaxed"));
    // Without a pricing page there is nowhere to send the person, so the title falls through to
    // the normal price.
    if (const auto missing = shortfall(inputs); missing && inputs.hasPricingPage)
        return withCredits(texts(QStringLiteral("Buy credits · %@ cr short")), formatCredits(*missing, language));
    if (const auto price = inputs.status.price()) {
        const QString credits = formatCredits(*price, language);
        if (inputs.kind == CreationKind::video) {
            // Shots replace the single duration: with shots of 5 and 3 seconds the title says 8 s,
            // whatever durationSeconds holds.
            const qint64 seconds = inputs.shotSeconds.empty() ? inputs.durationSeconds : sumOf(inputs.shotSeconds);
            return withCredits(withSeconds(texts(generate ? QStringLiteral("Generate · %lld s · %@ cr")
                                                          : QStringLiteral("Create · %lld s · %@ cr")), seconds), credits);
        }
        return withCredits(texts(generate ? QStringLiteral("Generate · %@ cr") : QStringLiteral("Create · %@ cr")), credits);
    }
    // Reached while a price is being asked, after it failed, or when none applies.
    return texts(generate ? QStringLiteral("Generate") : QStringLiteral("Create"));
}

// Returns a text key; createProgressLineText does the lookup for its own use.
std::optional<QString> createBusyElsewhereText(const CreateButtonInputs &inputs)
{
    if (!inputs.busyElsewhere)
        return std::nullopt;
    return inputs.busyWithFilm ? QStringLiteral("A scene of a film is being made: Create can start once it is done.")
                               : QStringLiteral("Another page’s work is being made: Create can start once it is done.");
}

// Empty when nothing runs, and the run's own message on the page that started it. Elsewhere it
// borrows the wording of createBusyElsewhereText, so the button's reason and this line agree.
QString createProgressLineText(const GenerationState &state, bool ofThisPage, bool storyboardWork, const CreateTexts &texts)
{
    if (!state.isBusy())
        return {};
    if (ofThisPage)
        return state.text;
    // Filled only with the two fields that createBusyElsewhereText reads.
    CreateButtonInputs waiting;
    waiting.busyElsewhere = true;
    waiting.busyWithFilm = storyboardWork;
    const QString key = createBusyElsewhereText(waiting).value_or(QString());
    // An empty lookup function is allowed here and yields the key itself; calling an empty
    // std::function would throw.
    return texts ? texts(key) : key;
}

// Unlike createButtonTitle, this has no wording for a shortfall: the price is shown even when it
// is above the balance.
QString anotherVariantTitle(const CreateButtonInputs &inputs, const CreateTexts &texts, const QString &language)
{
    if (relaxedFree(inputs))
        return texts(QStringLiteral("Another variant · free, relaxed"));
    if (const auto price = inputs.status.price())
        return withCredits(texts(QStringLiteral("Another variant · %@ cr")), formatCredits(*price, language));
    return texts(QStringLiteral("Another variant"));
}

// What a press does; whether a press is allowed is left to canSubmit. The price goes along in both
// cases and may be empty on `start`, as for a relaxed video that was never priced.
SubmitDecision submitDecision(const CreateButtonInputs &inputs)
{
    const auto price = inputs.status.price();
    if (shortfall(inputs) && inputs.hasPricingPage && price)
        return SubmitDecision{SubmitDecision::Case::buyCredits, price};
    return SubmitDecision{SubmitDecision::Case::start, price};
}

// --- Setting controls

SettingControls settingControls(const GenerationRuns &runs)
{
    const GenerationDraft &draft = runs.model().draft();
    SettingControls controls;
    const bool video = draft.kind == CreationKind::video;
    controls.aspectRatios = runs.aspectRatioChoices();
    controls.sizes = video ? runs.videoResolutionChoices() : runs.imageResolutionChoices();
    // Only fields with a fixed set of choices become rows; extra fields of other kinds are left
    // out of the controls.
    for (const ToolFormField &field : runs.extraOptionFields()) {
        if (field.kind == ToolFormField::Kind::choice)
            controls.optionFields.push_back(field);
    }
    // Durations, shots and visibility keep their defaults for the other kinds.
    if (video) {
        if (const auto capabilities = runs.selectedToolCapabilities())
            controls.durations = capabilities->durations;
        controls.shotLimit = runs.multiShotLimit();
        // Shot mode begins with two shots (see multiShotStart), so a limit of 1 does not offer it.
        controls.shotMode = controls.shotLimit && *controls.shotLimit >= 2;
        controls.visibility = runs.supportsPublicSharing();
    }
    controls.relaxed = runs.relaxedQueueStatus().has_value();
    return controls;
}

// Looks in order at the draft's stored value, the field's default and the first option. A stored
// value wins even when it is empty, and a field with none of the three gives an empty text.
QString modelOptionValue(const ToolFormField &field, const GenerationDraft &draft)
{
    if (const auto stored = draft.modelOptions.find(field.name); stored != draft.modelOptions.end())
        return stored->second;
    if (field.defaultValue) {
        const JSONValue &fallback = *field.defaultValue;
        // A default that is a list, an object or null cannot be shown as a choice, so the first
        // option is used instead.
        if (fallback.asString() || fallback.asNumber() || fallback.asBool()) {
            if (const auto text = fallback.plainText())
                return *text;
        }
    }
    return field.options.empty() ? QString() : field.options.front().value;
}

// Matches "auto" in any letter case; a ratio such as "16:9" is its own title.
QString aspectRatioTitle(const QString &ratio)
{
    return ratio.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Auto") : ratio;
}

// --- Music options

MusicRows musicRows(const std::optional<MCPTool> &tool, bool instrumental)
{
    // Rows follow the tool's schema: no tool or no properties means no rows at all.
    MusicRows rows;
    const auto *properties = tool ? schemaProperties(tool->inputSchema) : nullptr;
    if (!properties)
        return rows;
    const bool style = properties->count(QStringLiteral("style")) > 0;
    const bool lyrics = properties->count(QStringLiteral("lyrics")) > 0;
    // A tool with neither style nor lyrics shows nothing here, so a vocal_gender property alone
    // does not bring up the voice row.
    if (!style && !lyrics)
        return rows;
    rows.style = style;
    // An instrumental piece has no words or singer: lyrics and voice go, while style stays.
    rows.lyrics = lyrics && !instrumental;
    if (const auto voice = properties->find(QStringLiteral("vocal_gender")); voice != properties->end() && !instrumental) {
        rows.voice = true;
        if (voice->second.isObject())
            rows.voiceLabels = voice->second[QStringLiteral("x-enum-labels")];
    }
    return rows;
}

// The engine's own label wins over the raw value, which is put in capitals when no usable label
// exists: "m" becomes "M". The empty value stands for no preference.
QString vocalGenderTitle(const QString &value, const JSONValue &labels, const CreateTexts &texts)
{
    if (value.isEmpty())
        return texts(QStringLiteral("Any"));
    if (const auto *table = labels.asObject()) {
        if (const auto entry = table->find(value); entry != table->end()) {
            const JSONValue &label = entry->second;
            if (label.asString() || label.asNumber() || label.asBool()) {
                if (const auto text = label.stringValue())
                    return *text;
            }
        }
    }
    return value.toUpper();
}

// --- Shots

qint64 shotsTotal(const std::vector<VideoShot> &shots)
{
    qint64 total = 0;
    for (const VideoShot &shot : shots)
        total += shot.seconds;
    return total;
}

// Moves from one prompt to two shots: the prompt, trimmed, becomes the first shot's text and the
// second starts empty. Each shot gets a new id, because the edits below find shots by id and not
// by position.
std::vector<VideoShot> multiShotStart(const QString &prompt)
{
    return {VideoShot{QUuid::createUuid(), prompt.trimmed(), kNewShotSeconds},
        VideoShot{QUuid::createUuid(), QString(), kNewShotSeconds}};
}

// Looks at the count alone; canAddShot adds the time rule, so the button can be shown and yet be
// disabled.
bool showsAddShot(const std::vector<VideoShot> &shots, qint64 maximum)
{
    return qint64(shots.size()) < maximum;
}

// There must be time left for at least the shortest shot, since addShot shortens a new shot down
// to that length but no further.
bool canAddShot(const std::vector<VideoShot> &shots, qint64 maximum)
{
    return showsAddShot(shots, maximum) && shotsTotal(shots) + kShotMinimumSeconds <= kShotsTotalLimit;
}

std::vector<VideoShot> addShot(std::vector<VideoShot> shots, qint64 maximum)
{
    if (!canAddShot(shots, maximum))
        return shots;
    // The new shot takes the time that is left, up to the usual length. canAddShot has already
    // made sure that the rest is at least the minimum, so raising it to the lower bound cannot
    // push the total past the limit.
    const qint64 seconds = std::clamp(kShotsTotalLimit - shotsTotal(shots), kShotMinimumSeconds, kNewShotSeconds);
    shots.push_back(VideoShot{QUuid::createUuid(), QString(), seconds});
    return shots;
}

// A list of one or two is returned unchanged, so a multi-shot clip does not shrink below two
// shots. An unknown id removes nothing.
std::vector<VideoShot> removeShot(std::vector<VideoShot> shots, const QUuid &id)
{
    if (shots.size() < 3)
        return shots;
    std::erase_if(shots, [&id](const VideoShot &shot) { return shot.id == id; });
    return shots;
}

// Seconds outside the range move to the nearest bound instead of being refused; an unknown id
// leaves the list as it was.
std::vector<VideoShot> setShotSeconds(std::vector<VideoShot> shots, const QUuid &id, qint64 seconds)
{
    for (VideoShot &shot : shots) {
        if (shot.id == id)
            shot.seconds = std::clamp(seconds, kShotMinimumSeconds, kShotMaximumSeconds);
    }
    return shots;
}

// The text is stored as typed, without trimming, so a space at the end survives while the person
// is still writing.
std::vector<VideoShot> setShotPrompt(std::vector<VideoShot> shots, const QUuid &id, const QString &prompt)
{
    for (VideoShot &shot : shots) {
        if (shot.id == id)
            shot.prompt = prompt;
    }
    return shots;
}

std::optional<QString> promptCountText(qsizetype length, const QString &language)
{
    return SentTextLimit{length}.countText(language);
}

// A missing tool is reported before a missing price, since without a tool there is nothing to
// price. Each case has a second wording for when another engine can be picked.
QString priceNoticeText(bool hasTool, bool engineChoice)
{
    // The service the person chose makes none of this, while another connected one does: its engine is theirs to pick.
    if (!hasTool)
        return engineChoice ? QStringLiteral("The chosen service makes none of this — pick an engine")
                            : QStringLiteral("No engine of the connected services makes this");
    return engineChoice ? QStringLiteral("Price unknown for this engine — pick another")
                        : QStringLiteral("Price unknown for this engine");
}

// The next step offered after a failure. Out of credits without a pricing page has none, and so
// does each kind not named here, including one added later.
std::optional<FailureAction> failureAction(GenerationFailure::Kind kind, bool hasPricingPage)
{
    switch (kind) {
    case GenerationFailure::Kind::credits:
        return hasPricingPage ? std::optional(FailureAction::buyCredits) : std::nullopt;
    case GenerationFailure::Kind::budget:
        return FailureAction::openSpendingLimit;
    case GenerationFailure::Kind::timeout:
        return FailureAction::openActivity;
    case GenerationFailure::Kind::disconnected:
        return FailureAction::reconnect;
    default:
        return std::nullopt;
    }
}

QString failureActionTitle(FailureAction action)
{
    switch (action) {
    case FailureAction::buyCredits:
        return QStringLiteral("Buy credits");
    case FailureAction::openSpendingLimit:
        return QStringLiteral("Open Spending limit");
    case FailureAction::openActivity:
        return QStringLiteral("Open Activity");
    case FailureAction::reconnect:
        return QStringLiteral("Reconnect");
    }
    // Reached only by a value outside the enum.
    return {};
}

bool isPrimaryFailureAction(FailureAction action)
{
    return action == FailureAction::buyCredits || action == FailureAction::openSpendingLimit;
}

// Some of these texts end in an ellipsis that is not ASCII, so reading them as Latin-1 would
// garble it.
const char *promptPlaceholder(CreationKind kind)
{
    switch (kind) {
    case CreationKind::image:
        return "Describe an image, e.g. a figure above the Atlantic, morning haze…";
    case CreationKind::video:
        return "Describe a clip, e.g. a coat flying over the waves at dawn…";
    case CreationKind::music:
        return "Describe the music you want";
    case CreationKind::speech:
        return "Type the words to say";
    }
    return "Describe what to make";
}

// The comparison with false matters: while it is unknown whether notices are allowed,
// noticesAllowed is empty and the note stays away.
bool showsNotificationsOffNote(bool pendingOfKind, bool announcesReady, std::optional<bool> noticesAllowed,
    bool readySettingOn, bool closed)
{
    return pendingOfKind && !announcesReady && noticesAllowed == false && readySettingOn && !closed;
}

QStringList pictureFileTypes()
{
    return chosenFileTypes(ChosenFileKind::picture);
}

QStringList clipFileTypes()
{
    return chosenFileTypes(ChosenFileKind::video);
}

QStringList soundFileTypes()
{
    return chosenFileTypes(ChosenFileKind::sound);
}

// The way back from a list of types to kinds: a kind is set as soon as one of its types is in the
// list, so a partial list still counts, and an empty list gives no kinds.
ChosenFileKinds fileKindsOf(const QStringList &fileTypes)
{
    const auto names = [&fileTypes](const QStringList &types) {
        return std::any_of(fileTypes.begin(), fileTypes.end(), [&types](const QString &type) { return types.contains(type); });
    };
    ChosenFileKinds kinds;
    kinds.setFlag(ChosenFileKind::picture, names(pictureFileTypes()));
    kinds.setFlag(ChosenFileKind::video, names(clipFileTypes()));
    kinds.setFlag(ChosenFileKind::sound, names(soundFileTypes()));
    return kinds;
}

// Which files a role accepts. Only the general reference role depends on the kind: a video draft
// takes pictures, clips and sounds there, the other kinds take pictures alone.
ImportRule roleImportRule(ReferenceRole role, CreationKind kind)
{
    switch (role) {
    case ReferenceRole::reference:
        return {kind == CreationKind::video ? pictureFileTypes() + clipFileTypes() + soundFileTypes() : pictureFileTypes(), true};
    case ReferenceRole::referenceImage:
    case ReferenceRole::klingElementImage:
        return {pictureFileTypes(), true};
    case ReferenceRole::firstFrame:
    case ReferenceRole::lastFrame:
        return {pictureFileTypes(), false};
    case ReferenceRole::referenceVideo:
    case ReferenceRole::klingElementVideo:
        return {clipFileTypes(), true};
    case ReferenceRole::sourceVideo:
        return {clipFileTypes(), false};
    case ReferenceRole::referenceAudio:
    case ReferenceRole::klingVoice:
        return {soundFileTypes(), true};
    }
    return {pictureFileTypes(), true};
}

// Narrower than roleImportRule's general reference for video: sounds are not among the kinds
// attached here.
ChosenFileKinds createAttachKinds(CreationKind kind)
{
    return kind == CreationKind::video ? ChosenFileKind::picture | ChosenFileKind::video : ChosenFileKinds(ChosenFileKind::picture);
}

QStringList createAttachFileTypes(CreationKind kind)
{
    return chosenFileTypes(createAttachKinds(kind));
}

// Asks what the engine can take: at least one reference role, elements or voices.
bool showsInputsStrip(CreationKind kind, const std::optional<VideoToolCapabilities> &caps)
{
    return kind == CreationKind::video && caps
        && (!referenceRoles(*caps).empty() || caps->supportsElements || caps->supportsVoiceReferences);
}

// Also true when the draft already holds references or elements that the engine does not take, so
// they stay in view after a change of engine instead of disappearing with the strip.
bool showsInputsStrip(const GenerationDraft &draft, const std::optional<VideoToolCapabilities> &caps)
{
    return showsInputsStrip(draft.kind, caps)
        || (draft.kind == CreationKind::video && caps && (!draft.allReferences().empty() || !draft.klingElements.empty()));
}

// Only local files can be read from disk, so other addresses are refused by name: the file name,
// or the whole address when it has none, so that the message has something to show.
AttachSplit splitFiles(const QList<QUrl> &urls)
{
    AttachSplit split;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            split.accepted.append(url);
        else
            split.refused.append(url.fileName().isEmpty() ? url.toDisplayString() : url.fileName());
    }
    return split;
}

// The parameters are taken by value because the coroutine outlives the call: references to the
// caller's list could dangle once the check suspends.
QCoro::Task<AttachJudgement> judgeAttachments(QList<QUrl> urls, ChosenFileKinds kinds, qint64 largestBytes)
{
    const AttachSplit split = splitFiles(urls);
    QStringList paths;
    for (const QUrl &url : split.accepted)
        paths.append(url.toLocalFile());
    const std::vector<ChosenFileJudgement> judgements = co_await checkChosenFiles(paths, kinds, largestBytes);
    AttachJudgement judged;
    judged.refusedNames = split.refused;
    // Judgements are matched to files by position: paths was built from split.accepted in the same
    // order, so skipping or sorting an entry there would pair a verdict with the wrong file.
    for (std::size_t index = 0; index < judgements.size(); ++index) {
        if (judgements[index].file)
            judged.accepted.append(split.accepted[qsizetype(index)]);
    }
    // Files refused by the check are reported here, apart from refusedNames, which holds the
    // addresses that were not local.
    judged.refusals = chosenFileRefusals(judgements);
    co_return judged;
}

// Empty without names. For an image draft and two files it reads "Not attached: a.txt, b.txt. Only
// pictures can be attached here."; the names go in after the lookup, so the translation decides
// where they stand.
QString refusedAttachmentsText(const QStringList &names, CreationKind kind,
    const std::function<QString(const QString &key)> &localized)
{
    if (names.isEmpty())
        return {};
    const QString rule = kind == CreationKind::video ? localized(QStringLiteral("Only pictures and clips can be attached here."))
                                                     : localized(QStringLiteral("Only pictures can be attached here."));
    return localized(QStringLiteral("Not attached: %@.")).replace(QLatin1String("%@"), names.join(QStringLiteral(", ")))
        + QLatin1Char(' ') + rule;
}

// Full only for image drafts with a known limit: with a limit of 4, three attached pictures leave
// room and four do not.
AttachButtonState attachButtonState(CreationKind kind, std::optional<qint64> limit, std::size_t attached)
{
    AttachButtonState state;
    state.full = kind == CreationKind::image && limit && qint64(attached) >= *limit;
    // The %lld is still in the text; the caller has to put the limit in.
    if (state.full)
        state.help = QStringLiteral("This engine takes up to %lld reference pictures.");
    else if (kind == CreationKind::video)
        state.help = QStringLiteral("Attach a picture to make a video out of it");
    else
        state.help = QStringLiteral("Attach a picture to edit it");
    return state;
}

bool offersImprove(CreationKind kind)
{
    return kind == CreationKind::image || kind == CreationKind::video;
}

// A video draft with shots is excluded because each shot has a text of its own; a prompt of spaces
// alone counts as empty.
bool canImprove(const GenerationDraft &draft, bool improving)
{
    if (improving || draft.prompt.trimmed().isEmpty())
        return false;
    return !(draft.kind == CreationKind::video && !draft.videoShots.empty());
}

// A picture draft with references is an edit of them, so the mode follows the references and not
// the kind alone. Kinds other than image and video are kept out by offersImprove, not here.
QString improveMode(const GenerationDraft &draft)
{
    if (draft.kind == CreationKind::video)
        return QStringLiteral("video");
    return draft.references.empty() ? QStringLiteral("image") : QStringLiteral("edit");
}

// The improved text may replace the prompt only if the prompt is still exactly the one sent;
// otherwise words typed during the wait would be lost. Even an added space counts as a change.
bool takesImprovement(const QString &sent, const QString &now)
{
    return sent == now;
}

// A missing, infinite or NaN price gives the note without a figure.
QString improvedNote(std::optional<double> credits, const QString &language,
    const std::function<QString(const QString &key)> &localized)
{
    if (!credits || !std::isfinite(*credits))
        return localized(QStringLiteral("Prompt improved"));
    return localized(QStringLiteral("Prompt improved · %@ cr")).replace(QLatin1String("%@"), formatCredits(*credits, language));
}

// Builds the line in two steps. The offers (check again, look in my work) are set first and do not
// depend on the text shown. Then the first case that fits gives the text: busy, failed and not
// dismissed, a kept call, a failed library write, work being made; with none of them the line
// keeps its defaults.
RunLine runLine(const RunLineInputs &inputs)
{
    RunLine line;
    const GenerationState &state = inputs.state;
    line.offersCheckAgain = (inputs.keptCallText.has_value() && inputs.keptCallRepeatable) || inputs.stalledWork;
    // Still offered but disabled while a check or another run is going, so a second press cannot
    // start a parallel one.
    line.checkAgainEnabled = line.offersCheckAgain && !inputs.checkingAgain && !state.isBusy();
    // A kept call that may not be repeated is pointed to the person's work instead; the two offers
    // can still stand together when stalled work is present too.
    line.offersLookInMyWork = inputs.keptCallText.has_value() && !inputs.keptCallRepeatable;
    if (line.offersLookInMyWork)
        line.keptCallID = inputs.keptCallID;
    // Set for a repeatable kept call only: when stalled work alone brings the offer, there is no
    // call id.
    if (inputs.keptCallText && inputs.keptCallRepeatable)
        line.checkAgainCallID = inputs.keptCallID;
    if (state.isBusy()) {
        line.which = RunLine::Case::working;
        line.text = state.text;
        line.progress = state.progress;
    } else if (state.which == GenerationState::Case::failed && !inputs.failureDismissed) {
        // A dismissed failure does not end the chain: a kept call or a failed library write
        // beneath it can then come up.
        line.which = RunLine::Case::failed;
        const GenerationFailure failure = classifyFailureMessage(state.text);
        // A message of nothing but spaces would leave an empty red line, so a general sentence
        // takes its place.
        line.text = failure.message.trimmed().isEmpty() ? QStringLiteral("The service could not finish this") : failure.message;
        // The detail is added only for a recognised kind, and only when it says something that the
        // line does not.
        if (failure.kind != GenerationFailure::Kind::other && failure.detail && *failure.detail != line.text)
            line.detail = failure.detail;
        line.action = failureAction(failure.kind, inputs.hasPricingPage);
    } else if (inputs.keptCallText) {
        // The state itself has not failed here; the line is shown as failed so that the kept call
        // is not overlooked.
        line.which = RunLine::Case::failed;
        line.text = *inputs.keptCallText;
    } else if (inputs.libraryWriteFailure) {
        line.which = RunLine::Case::failed;
        line.text = QStringLiteral("Not kept on this computer yet: the library could not be written. Vemaris writes it "
                                   "again when there is room.");
        // The cause goes in the detail, while the line itself explains what it means for the
        // person.
        line.detail = inputs.libraryWriteFailure;
    } else if (inputs.makingText) {
        // Comes last, so work under way hides none of the problems above.
        line.which = RunLine::Case::working;
        line.text = *inputs.makingText;
    }
    return line;
}

// Suggests the "1K" size for a first picture: the library is empty, the draft is an image, no size
// was picked and no prompt was handed over. If one of these does not hold, the size in place is
// left alone.
std::optional<QString> firstAppearanceImageResolution(const FirstAppearance &first)
{
    if (first.promptHandedOver || first.sizePicked || !first.libraryEmpty || first.kind != CreationKind::image)
        return std::nullopt;
    const QString smallest = QStringLiteral("1K");
    const bool offered = std::any_of(first.imageResolutions.begin(), first.imageResolutions.end(),
        [&smallest](const StudioChoiceConfiguration &choice) { return choice.value == smallest; });
    // An engine without that size gets no suggestion, as setting it would leave the draft with a
    // value the engine does not list.
    if (!offered)
        return std::nullopt;
    return smallest;
}

// Returns a remembered size only when it would change something and can still be chosen; none
// means that the current size stays.
std::optional<QString> restoredPickedSize(const QVariant &stored, const QString &current,
    const std::vector<StudioChoiceConfiguration> &choices)
{
    // The exact type is tested because QVariant::toString also converts numbers: a stored 1024
    // would otherwise pass as the text "1024".
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString size = stored.toString();
    if (size.isEmpty() || size == current)
        return std::nullopt;
    // The choices may differ from those at the time of storing, so a size no longer listed is
    // dropped.
    const bool offered = std::any_of(
        choices.begin(), choices.end(), [&size](const StudioChoiceConfiguration &choice) { return choice.value == size; });
    if (!offered)
        return std::nullopt;
    return size;
}

} // namespace tessary
