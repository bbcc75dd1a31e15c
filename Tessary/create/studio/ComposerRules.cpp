/*
 * Derives what the composer's views show from the draft, the run state and the capabilities of the
 * selected tool: titles, hints, rail controls, menu items, limits and the model picker's rows.
 * GenerationRuns is the way in for the functions that need more than the draft, since it gives the
 * app model, the ranked tools and a router for each provider. A menu item or a drop yields an
 * ImportTarget, importRule turns that into accepted file types, and composerRefusedText words
 * those types for the user. Functions that take ComposerTexts translate their words, while several
 * others hand back untranslated keys. Apart from the removal functions, which edit the draft they
 * are given, the code computes its results without changing its inputs.
 */
#include "Tessary/create/studio/ComposerRules.h"

#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

namespace {

QString kindWordText(CreationKind kind, const ComposerTexts &texts)
{
    return texts(composerKindWord(kind));
}

// An empty search is contained in every text, so it matches everything; modelPickerGroups still
// tests for an empty search itself before it filters.
bool matches(const QString &text, const QString &search)
{
    return text.contains(search, Qt::CaseInsensitive);
}

} // namespace

ComposerTexts modelTexts(const AppModel *model)
{
    // The returned function can outlive the model. QPointer turns null when the model is
    // destroyed, so a late call falls back to the key instead of reading a dead object. A null
    // model given at the start behaves the same way.
    const QPointer<const AppModel> held(model);
    return [held](const QString &key) { return held ? held->localized(key) : key; };
}

// --- The panel

bool composerReady(const GenerationRuns &runs)
{
    // The negation means that validation reported no problem. The tool is looked up only once the
    // draft has passed.
    return !runs.validateDraft() && runs.selectedTool().has_value();
}

QString composerKindWord(CreationKind kind)
{
    switch (kind) {
    case CreationKind::image:
        return QStringLiteral("Image");
    case CreationKind::video:
        return QStringLiteral("Video");
    case CreationKind::music:
        return QStringLiteral("Music");
    case CreationKind::speech:
        return QStringLiteral("Speech");
    }
    // The switch has no default and covers the four kinds; this line answers for a value outside
    // them with an empty key.
    return {};
}

QString composerModelTitle(const GenerationRuns &runs, const ComposerTexts &texts)
{
    const GenerationDraft &draft = runs.model().draft();
    const std::optional<MCPTool> tool = runs.selectedTool();
    // The label depends on both the model and the tool serving it, so both must be there. With a
    // model set but no tool, the title falls through to the draft's tool name.
    if (!draft.model.isEmpty() && tool) {
        const GenerationRouter router = runs.generationRouter(runs.model().selectedProviderID());
        return router.modelLabel(draft.model, *tool).value_or(readableModelValue(draft.model));
    }
    if (!draft.toolName.isEmpty())
        return readableModelValue(draft.toolName);
    // Reached with an empty tool name in the draft: a tool serves it without having been named
    // there, so the provider's name stands for the engine.
    if (tool) {
        if (const MCPProvider *provider = runs.selectedProvider())
            return provider->name;
    }
    return texts(QStringLiteral("Choose model"));
}

QString composerSettingsSummary(const GenerationDraft &draft,
    const std::vector<StudioChoiceConfiguration> &imageResolutions, const ComposerTexts &texts)
{
    QStringList parts{kindWordText(draft.kind, texts)};
    const QString seconds = QString::number(draft.durationSeconds) + QLatin1Char('s');
    switch (draft.kind) {
    case CreationKind::video:
        // Empty settings are left out rather than joined as blanks: a video of 8 seconds without a
        // shape reads "Video, 8s", not "Video, , 8s".
        if (!draft.aspectRatio.isEmpty())
            parts.append(draft.aspectRatio);
        parts.append(seconds);
        break;
    case CreationKind::music:
        parts.append(seconds);
        break;
    case CreationKind::speech:
        if (!draft.voiceID.isEmpty())
            parts.append(draft.voiceID);
        break;
    case CreationKind::image:
        if (!draft.aspectRatio.isEmpty())
            parts.append(draft.aspectRatio);
        // Only the resolution has a configured label to look up here; the shape and the voice id
        // are shown as stored.
        if (!draft.imageResolution.isEmpty())
            parts.append(composerChoiceTitle(draft.imageResolution, imageResolutions, texts));
        break;
    }
    return parts.join(QStringLiteral(", "));
}

QString composerCollapsedHint(const GenerationState &state, const GenerationDraft &draft, const ComposerTexts &texts)
{
    if (state.isBusy())
        return state.text;
    if (const QString prompt = draft.prompt.trimmed(); !prompt.isEmpty())
        return prompt;
    // The placeholder is filled after translation, so each language decides where the word stands.
    // The kind's word is translated first and then lowered: "Video" becomes "video".
    return texts(QStringLiteral("Open to describe your next %@."))
        .replace(QLatin1String("%@"), kindWordText(draft.kind, texts).toLower());
}

std::optional<QString> composerProgressText(const GenerationState &state)
{
    // The finite test has to come before the clamp and the cast: NaN passes through std::clamp
    // unchanged, and converting it to an integer is undefined.
    if (state.which != GenerationState::Case::running || !state.progress || !std::isfinite(*state.progress))
        return std::nullopt;
    const double fraction = std::clamp(*state.progress, 0.0, 1.0);
    // Cutting off instead of rounding keeps "100%" for a fraction of 1 or more: 0.999 gives 99.9
    // and shows "99%".
    return QString::number(qint64(std::trunc(fraction * 100))) + QLatin1Char('%');
}

QString composerGenerateHelp(bool busy, const std::optional<QString> &problem, CreationKind kind,
    const ComposerTexts &texts)
{
    // Busy is tested first, so a problem in the draft stays hidden while a run goes on.
    if (busy)
        return QStringLiteral("Generation is continuing in the gallery");
    if (problem)
        return *problem;
    return texts(QStringLiteral("Generate %@")).replace(QLatin1String("%@"), kindWordText(kind, texts).toLower());
}

// The second member of the rule says whether several files may be picked at once.
ImportRule importRule(const ImportTarget &target, CreationKind kind)
{
    switch (target.which) {
    case ImportTarget::Case::elementImages:
    case ImportTarget::Case::newElementImages:
        return {pictureFileTypes(), true};
    case ImportTarget::Case::newElementVideo:
        return {clipFileTypes(), false};
    case ImportTarget::Case::voices:
        return {soundFileTypes(), true};
    // A role's rule depends on the draft's kind as well, so this case leaves the switch for
    // roleImportRule. The other targets accept the same files for any kind.
    case ImportTarget::Case::role:
        break;
    }
    return roleImportRule(target.role, kind);
}

QString composerRefusedText(const QStringList &names, const QStringList &fileTypes, const ComposerTexts &texts)
{
    if (names.isEmpty())
        return {};
    // One type from a group is enough to set its flag. The flags describe what the target accepts,
    // not what kind of files were refused.
    const bool pictures = std::any_of(fileTypes.begin(), fileTypes.end(), [](const QString &type) { return pictureFileTypes().contains(type); });
    const bool clips = std::any_of(fileTypes.begin(), fileTypes.end(), [](const QString &type) { return clipFileTypes().contains(type); });
    const bool sounds = std::any_of(fileTypes.begin(), fileTypes.end(), [](const QString &type) { return soundFileTypes().contains(type); });
    // The order of the tests matters: the widest combination comes first, because a target taking
    // all three groups would also satisfy the narrower conditions below it.
    QString rule;
    if (pictures && clips && sounds)
        rule = QStringLiteral("Only pictures, clips and sounds can be attached here.");
    else if (pictures && clips)
        rule = QStringLiteral("Only pictures and clips can be attached here.");
    else if (clips)
        rule = QStringLiteral("Only clips can be attached here.");
    else if (sounds)
        rule = QStringLiteral("Only sounds can be attached here.");
    else
        rule = QStringLiteral("Only pictures can be attached here.");
    return texts(QStringLiteral("Not attached: %@.")).replace(QLatin1String("%@"), names.join(QStringLiteral(", ")))
        + QLatin1Char(' ') + texts(rule);
}

ImportTarget dropTarget(CreationKind kind, const std::optional<VideoToolCapabilities> &caps, const GenerationDraft &draft)
{
    // Roles are tried in the order referenceRoles gives them. With plain references full at 4 of 4
    // and a first frame at 0 of 1 next in line, the drop goes to the first frame.
    if (kind == CreationKind::video && caps) {
        for (const ReferenceRole role : referenceRoles(*caps)) {
            if (roleHasRoom(*caps, draft, role))
                return ImportTarget::forRole(role);
        }
    }
    // The fallback for other kinds, for a video without known capabilities and for an engine whose
    // roles are all full. It makes no promise of room, so a caller that cares must check the limit
    // itself.
    return ImportTarget::forRole(ReferenceRole::reference);
}

// --- The settings rail

bool railShowsAttach(const GenerationRuns &runs)
{
    // The feature switch comes first and hides the menu for every kind, videos included.
    if (!runs.model().configuration().features.referenceImages)
        return false;
    if (runs.model().draft().kind != CreationKind::video)
        return true;
    const std::optional<VideoToolCapabilities> caps = runs.selectedToolCapabilities();
    // These conditions mirror the ones under which attachItems adds entries for a video, so a menu
    // shown for a video is never empty. A new sort of input has to be added in both places.
    return caps && (!referenceRoles(*caps).empty() || caps->supportsElements || caps->supportsVoiceReferences);
}

// Blocks of controls bring their own dividers, so leaving one out leaves no doubled divider
// behind. A video with two variants, attachments, shape, duration and sound, but no resolution or
// bitrate choices, gives familyMenu, divider, variantMenu, divider, attachMenu, divider,
// aspectRatio, divider, duration, divider, sound.
std::vector<RailControl> railControls(const GenerationRuns &runs)
{
    using enum RailControl;
    const GenerationDraft &draft = runs.model().draft();
    std::vector<RailControl> controls;
    if (draft.kind == CreationKind::video) {
        controls.push_back(familyMenu);
        // A family with a single variant leaves nothing to choose, so the second menu appears from
        // two variants on.
        if (const auto family = runs.selectedVideoModelFamily(); family && family->variants.size() >= 2)
            controls.insert(controls.end(), {divider, variantMenu});
    } else {
        controls.push_back(modelButton);
    }
    controls.push_back(divider);
    if (railShowsAttach(runs))
        controls.insert(controls.end(), {attachMenu, divider});
    switch (draft.kind) {
    case CreationKind::image:
        controls.insert(controls.end(),
            {aspectRatio, divider, quality, divider, resolution, divider, background, divider, imageCount});
        break;
    case CreationKind::video: {
        const std::optional<VideoToolCapabilities> caps = runs.selectedToolCapabilities();
        const bool sound = caps && caps->supportsNativeAudio;
        if (caps && caps->supportsAspectRatio && !runs.aspectRatioChoices().isEmpty())
            controls.insert(controls.end(), {aspectRatio, divider});
        if (caps && caps->supportsDuration)
            controls.insert(controls.end(), {duration, divider});
        if (!runs.videoResolutionChoices().empty())
            controls.insert(controls.end(), {videoResolution, divider});
        // Unlike the blocks before it, the bitrate adds its divider only when the sound control
        // follows.
        if (!runs.videoBitrateChoices().empty()) {
            controls.push_back(bitrate);
            if (sound)
                controls.push_back(divider);
        }
        // The enumerator needs its full name here, because the local bool `sound` hides the one
        // brought in by `using enum`.
        if (sound)
            controls.push_back(RailControl::sound);
        break;
    }
    case CreationKind::music:
    case CreationKind::speech:
        controls.push_back(lengthButton);
        break;
    }
    return controls;
}

std::vector<StudioChoiceConfiguration> imageQualityOptions(const StudioUIConfiguration &ui)
{
    // The test is for presence, not content: a configured empty list is returned as it is and does
    // not bring back the built-in choices.
    if (ui.imageQualities)
        return *ui.imageQualities;
    return {{QStringLiteral("low"), QStringLiteral("Low"), QStringLiteral("Fastest and lightest")},
        {QStringLiteral("medium"), QStringLiteral("Medium"), QStringLiteral("Balanced detail")},
        {QStringLiteral("high"), QStringLiteral("High"), QStringLiteral("Best visual fidelity")}};
}

std::vector<StudioChoiceConfiguration> imageBackgroundOptions(const StudioUIConfiguration &ui)
{
    if (ui.imageBackgrounds)
        return *ui.imageBackgrounds;
    // The built-in backgrounds carry no detail, and composerOptionTitle then shows the label
    // alone.
    return {{QStringLiteral("auto"), QStringLiteral("Auto"), std::nullopt},
        {QStringLiteral("opaque"), QStringLiteral("Opaque"), std::nullopt},
        {QStringLiteral("transparent"), QStringLiteral("Transparent"), std::nullopt}};
}

qint64 maximumImageCount(const StudioUIConfiguration &ui)
{
    // Only a configured value is raised to 1: a configured 0 or -3 gives 1, and no value at all
    // gives 4.
    return ui.maximumImageCount ? std::max<qint64>(*ui.maximumImageCount, 1) : 4;
}

QString familyItemText(const VideoModelFamilyOption &family, std::size_t providerCount)
{
    if (providerCount < 2)
        return family.label;
    return family.providerName + QStringLiteral(" · ") + family.label;
}

std::vector<AttachItem> attachItems(CreationKind kind, const std::optional<VideoToolCapabilities> &caps)
{
    if (kind != CreationKind::video)
        return {{QStringLiteral("Reference image"), ImportTarget::forRole(ReferenceRole::reference), false}};
    std::vector<AttachItem> items;
    // A video without known capabilities offers nothing, while the other kinds return above
    // without looking at `caps`.
    if (!caps)
        return items;
    for (const ReferenceRole role : referenceRoles(*caps))
        items.push_back({rawValue(role), ImportTarget::forRole(role), false});
    if (caps->supportsElements) {
        // The divider flag sits on the first element entry only, so the two element entries stay
        // together as one group below the roles.
        items.push_back({QStringLiteral("Element · image angles"), ImportTarget::newElement(false), true});
        if (caps->supportsElementVideos)
            items.push_back({QStringLiteral("Element · reference video"), ImportTarget::newElement(true), false});
    }
    if (caps->supportsVoiceReferences)
        items.push_back({QStringLiteral("Voice sample"), ImportTarget::voices(), false});
    return items;
}

// --- The small controls

QString composerOptionTitle(const QString &label, const std::optional<QString> &detail, const ComposerTexts &texts)
{
    QString title = texts(label);
    // An empty detail counts as none, otherwise the title would end in a bare separator.
    if (detail && !detail->isEmpty())
        title += QStringLiteral("  ·  ") + texts(*detail);
    return title;
}

QString composerChoiceTitle(const QString &value, const std::vector<StudioChoiceConfiguration> &options,
    const ComposerTexts &texts)
{
    // Values are compared exactly, case included, and the first of several equal ones wins. A
    // value missing from the options still shows, as itself.
    const auto match = std::find_if(options.begin(), options.end(),
        [&value](const StudioChoiceConfiguration &option) { return option.value == value; });
    return texts(match != options.end() ? match->label : value);
}

DurationContent durationContent(const std::vector<qint64> &options, const std::optional<DurationRangeConfiguration> &range)
{
    if (!options.empty())
        return DurationContent::options;
    return range ? DurationContent::slider : DurationContent::nothing;
}

qint64 sliderSeconds(double value, const std::optional<DurationRangeConfiguration> &range)
{
    // NaN and both infinities end here, so even a positive infinity gives the range's minimum, or
    // 0 without a range.
    if (!std::isfinite(value))
        return range ? range->minimum : 0;
    // std::round takes halves away from zero.
    constexpr double limit = double(std::numeric_limits<qint32>::max());
    // The clamp comes before the cast because converting a double too large for qint64 is
    // undefined.
    qint64 seconds = qint64(std::round(std::clamp(value, -limit, limit)));
    // std::clamp requires its lower bound not to exceed the upper one, so a reversed range is
    // ignored. With a range of 5 to 10, 7.5 rounds to 8 and stays, while 12.2 rounds to 12 and
    // becomes 10.
    if (range && range->minimum <= range->maximum)
        seconds = std::clamp(seconds, range->minimum, range->maximum);
    return seconds;
}

qint64 stepperLess(qint64 count)
{
    return std::max<qint64>(count - 1, 1);
}

qint64 stepperMore(qint64 count, qint64 maximum)
{
    // A count already above the maximum comes down to it: 6 with a maximum of 4 gives 4.
    return std::min(count + 1, maximum);
}

// --- Inputs, elements and voices

qint64 roleCount(const GenerationDraft &draft, ReferenceRole role)
{
    // Counts the draft's plain list of references; elements and voices are kept in lists of their
    // own and have their own limits in canAddElement and canAddVoice.
    return std::count_if(draft.references.begin(), draft.references.end(),
        [role](const ReferenceAsset &reference) { return reference.role == role; });
}

bool roleHasRoom(const VideoToolCapabilities &caps, const GenerationDraft &draft, ReferenceRole role)
{
    // A draft that already holds more than the engine takes, say 5 of 4, has no room either;
    // nothing is trimmed here.
    return roleCount(draft, role) < maximumCount(caps, role);
}

QString slotDetail(const VideoToolCapabilities &caps, ReferenceRole role, qint64 count)
{
    const auto fraction = [count](qint64 maximum) -> QString { return QString::number(count) + QLatin1Char('/') + QString::number(maximum); };
    switch (role) {
    case ReferenceRole::reference:
        // With a limit below 2 a fraction would say little, so the slot shows the key "Optional".
        // From 2 on it counts: 1 of 4 gives "1/4".
        return caps.maximumReferences >= 2 ? fraction(caps.maximumReferences) : QStringLiteral("Optional");
    case ReferenceRole::sourceVideo:
        return QStringLiteral("Required for edit");
    case ReferenceRole::firstFrame:
        return QStringLiteral("Start");
    case ReferenceRole::lastFrame:
        return QStringLiteral("End");
    default:
        return fraction(maximumCount(caps, role));
    }
}

QString inputsPanelTitle(ReferenceRole role)
{
    switch (role) {
    case ReferenceRole::referenceImage:
        return QStringLiteral("Reference pictures");
    case ReferenceRole::referenceVideo:
        return QStringLiteral("Reference clips");
    case ReferenceRole::referenceAudio:
        return QStringLiteral("Reference sounds");
    default:
        return rawValue(role);
    }
}

QString inputsPanelDetail(const VideoToolCapabilities &caps, ReferenceRole role, qint64 count)
{
    switch (role) {
    case ReferenceRole::sourceVideo:
        return QStringLiteral("The clip to change");
    case ReferenceRole::firstFrame:
        return QStringLiteral("The clip starts here");
    case ReferenceRole::lastFrame:
        return QStringLiteral("The clip ends here");
    default: {
        // Plain references and the group roles share this branch, so a count of 2 under a limit of
        // 4 gives "2/4" and a limit of 1 gives "Optional" whatever the count.
        const qint64 limit = maximumCount(caps, role);
        return limit > 1 ? QString::number(count) + QLatin1Char('/') + QString::number(limit) : QStringLiteral("Optional");
    }
    }
}

bool canAddElement(const VideoToolCapabilities &caps, const GenerationDraft &draft)
{
    // The size is converted to a signed number so that it compares with the limit as such, and a
    // count equal to the limit leaves no room.
    return caps.supportsElements && qint64(draft.klingElements.size()) < caps.maximumElements;
}

bool canAddVoice(const VideoToolCapabilities &caps, const GenerationDraft &draft)
{
    return caps.supportsVoiceReferences && qint64(draft.klingVoices.size()) < caps.maximumVoiceReferences;
}

std::vector<AttachItem> addElementItems(const VideoToolCapabilities &caps)
{
    // The same targets as the element entries of attachItems under other titles, and without a
    // divider, since this menu holds nothing else.
    std::vector<AttachItem> items{{QStringLiteral("2–4 image angles"), ImportTarget::newElement(false), false}};
    if (caps.supportsElementVideos)
        items.push_back({QStringLiteral("One reference video"), ImportTarget::newElement(true), false});
    return items;
}

QString elementPreviewTitle(std::size_t index)
{
    // The index counts from 0 and the name from 1, so index 0 gives "@Element1".
    return QStringLiteral("@Element") + QString::number(index + 1);
}

namespace {

// Removes every entry with the id, keeps the order of the rest and tells whether anything went.
// `id` is read while entries move within the list, so it must not refer to the id field of an
// entry in that same list.
template<typename T>
bool eraseByID(std::vector<T> &list, const QUuid &id)
{
    return std::erase_if(list, [&id](const T &entry) { return entry.id == id; }) > 0;
}

} // namespace

bool removeReferenceByID(GenerationDraft &draft, const QUuid &id)
{
    return eraseByID(draft.references, id);
}

bool removeElementByID(GenerationDraft &draft, const QUuid &id)
{
    return eraseByID(draft.klingElements, id);
}

bool removeVoiceByID(GenerationDraft &draft, const QUuid &id)
{
    return eraseByID(draft.klingVoices, id);
}

// --- The model picker

bool modelPickerIsSelected(const GenerationRuns &runs, const QUuid &providerID, const QString &toolName,
    const QString &model)
{
    const AppModel &app = runs.model();
    if (providerID != app.selectedProviderID())
        return false;
    const GenerationDraft &draft = app.draft();
    QString current = draft.toolName;
    // An empty tool name means the draft leaves the choice open. The first ranked tool for its
    // kind then stands in for it, so the picker marks that tool's row.
    if (current.isEmpty()) {
        const std::vector<MCPTool> ranked = runs.rankedTools(draft.kind, app.selectedProviderID());
        if (ranked.empty())
            return false;
        current = ranked.front().name;
    }
    // Both parts must agree. The automatic and plain tool rows pass an empty model, so they are
    // selected only while the draft names no model.
    return current == toolName && draft.model == model;
}

qint64 connectedProviderCount(const GenerationRuns &runs)
{
    const AppModel &app = runs.model();
    return std::count_if(app.providers().begin(), app.providers().end(), [&app](const MCPProvider &provider) {
        // Counting goes through the providers rather than the status map: a provider without a
        // status entry counts as not connected, and a status without a provider is not counted.
        const auto status = app.connectionStatus().find(provider.id);
        return status != app.connectionStatus().end() && status->second.state == ConnectionStatus::State::connected;
    });
}

// For each provider the search first filters the tools, then the models within each tool that is
// left. Tools keep their ranking and models the router's order.
std::vector<ModelPickerGroup> modelPickerGroups(const GenerationRuns &runs, const QString &search,
    const ComposerTexts &texts)
{
    const AppModel &app = runs.model();
    const GenerationDraft &draft = app.draft();
    std::vector<ModelPickerGroup> groups;
    for (const MCPProvider &provider : app.providers()) {
        const GenerationRouter router = runs.generationRouter(provider.id);
        const auto labelOf = [&router](const QString &value, const MCPTool &tool) { return router.modelLabel(value, tool); };
        const auto toolMatches = [&search](const MCPTool &tool) {
            return matches(tool.name, search) || (tool.description && matches(*tool.description, search));
        };
        // A model is found by its raw value or by the label shown for it, so typing either works.
        const auto valueMatches = [&](const QString &value, const MCPTool &tool) {
            if (matches(value, search))
                return true;
            const std::optional<QString> label = labelOf(value, tool);
            return label && matches(*label, search);
        };
        std::vector<MCPTool> tools = runs.rankedTools(draft.kind, provider.id);
        if (!search.isEmpty()) {
            std::erase_if(tools, [&](const MCPTool &tool) {
                // A tool stays when its own name or description matches, or else when at least one
                // of its models does.
                if (toolMatches(tool))
                    return false;
                const QStringList values = router.modelOptions(tool);
                return std::none_of(values.begin(), values.end(), [&](const QString &value) { return valueMatches(value, tool); });
            });
        }
        const bool nameMatches = matches(provider.name, search);
        // The tools are already filtered here, so an empty list means that none matched. A
        // provider drops out only if its name does not match either.
        if (!search.isEmpty() && !nameMatches && tools.empty())
            continue;
        // Videos are described by the modes of this tool and model pair, so rows of one tool can
        // differ. Other kinds use the tool's description, or the provider's name when there is
        // none.
        const auto hintFor = [&](const MCPTool &tool, const QString &model) -> QString {
            if (draft.kind == CreationKind::video)
                return modeLabels(router.capabilities(tool, model));
            if (tool.description)
                return shownToolText(*tool.description);
            return texts(QStringLiteral("Available through ")) + provider.name;
        };
        ModelPickerGroup group{provider.id, provider.name, {}};
        for (const MCPTool &tool : tools) {
            QStringList values = router.modelOptions(tool);
            // A match on the tool or the provider keeps all its models; otherwise just the
            // matching ones stay. Such a tool survived the filter above through one of its models,
            // so the list cannot become empty here and turn the tool into a plain row.
            if (!search.isEmpty() && !toolMatches(tool) && !nameMatches)
                values.removeIf([&](const QString &value) { return !valueMatches(value, tool); });
            const QString name = readableModelValue(tool.name);
            if (values.isEmpty()) {
                group.rows.push_back({ModelPickerRow::Case::tool, name, hintFor(tool, {}), tool.name, {},
                    modelPickerIsSelected(runs, provider.id, tool.name, {}), false});
                continue;
            }
            // The automatic row leads the tool's models and stays during a search too. It carries
            // no model, so it is the selected one when the draft uses this tool without naming a
            // model.
            group.rows.push_back({ModelPickerRow::Case::automatic, texts(QStringLiteral("Automatic")) + QStringLiteral(" · ") + name,
                hintFor(tool, {}), tool.name, {}, modelPickerIsSelected(runs, provider.id, tool.name, {}), false});
            for (const QString &value : values) {
                group.rows.push_back({ModelPickerRow::Case::model, labelOf(value, tool).value_or(readableModelValue(value)),
                    hintFor(tool, value), tool.name, value, modelPickerIsSelected(runs, provider.id, tool.name, value), false});
            }
        }
        if (group.rows.empty()) {
            // As in connectedProviderCount, a missing status entry means not connected. The row
            // added here ensures that each returned group has at least one row.
            const auto status = app.connectionStatus().find(provider.id);
            const bool connected = status != app.connectionStatus().end()
                && status->second.state == ConnectionStatus::State::connected;
            group.rows.push_back({ModelPickerRow::Case::empty,
                texts(connected ? QStringLiteral("This service doesn’t make videos") : QStringLiteral("Connect to discover models")),
                {}, {}, {}, false, connected});
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace tessary
