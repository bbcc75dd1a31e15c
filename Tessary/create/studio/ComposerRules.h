#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/mcp/MCPTool.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class GenerationRuns;
struct TessaryRemoteConfiguration;

// The studio composer's decisions without a screen: its two forms' texts, where picked files go, the rail's
// controls, the input slots and their limits, the small controls' arithmetic and the model picker's rows. Nothing
// here changes the draft; the views bind to these results and change the draft through the runs' operations.

using ComposerTexts = std::function<QString(const QString &key)>;
// The model's texts in the interface language (the key itself once the model is gone).
[[nodiscard]] ComposerTexts modelTexts(const AppModel *model);

// --- The panel

// Ready: the draft passes its checks and a tool serves it.
[[nodiscard]] bool composerReady(const GenerationRuns &runs);
// The kind's word ("Image", "Video", "Music", "Speech"), a text key.
[[nodiscard]] QString composerKindWord(CreationKind kind);
// The engine's title on the collapsed bar and the model button: the selected tool's label of the draft's model (else
// the model made readable); else the draft's tool made readable; else the selected provider's name (a tool serves
// the draft); else "Choose model".
[[nodiscard]] QString composerModelTitle(const GenerationRuns &runs, const ComposerTexts &texts);
// "Video, 16:9, 8s": the kind's word, then what the kind is set to (a video's shape and length, a music length, a
// speech voice, a picture's shape and resolution label).
[[nodiscard]] QString composerSettingsSummary(const GenerationDraft &draft,
    const std::vector<StudioChoiceConfiguration> &imageResolutions, const ComposerTexts &texts);
// The collapsed bar's hint: the run's message while busy, else the trimmed prompt, else "Open to describe your next
// video.".
[[nodiscard]] QString composerCollapsedHint(const GenerationState &state, const GenerationDraft &draft,
    const ComposerTexts &texts);
// The running percentage ("42%"), truncated; none unless running with a finite progress.
[[nodiscard]] std::optional<QString> composerProgressText(const GenerationState &state);
// The Generate button's tooltip: "Generation is continuing in the gallery" while busy, else the draft's first
// problem, else "Generate video".
[[nodiscard]] QString composerGenerateHelp(bool busy, const std::optional<QString> &problem, CreationKind kind,
    const ComposerTexts &texts);

// Where the next picked files go.
struct ImportTarget {
    enum class Case { role, elementImages, newElementImages, newElementVideo, voices };
    Case which = Case::role;
    ReferenceRole role = ReferenceRole::reference; // role
    QUuid elementID;                               // elementImages

    static ImportTarget forRole(ReferenceRole role) { return {Case::role, role, {}}; }
    static ImportTarget forElement(const QUuid &id) { return {Case::elementImages, ReferenceRole::klingElementImage, id}; }
    static ImportTarget newElement(bool video)
    {
        return {video ? Case::newElementVideo : Case::newElementImages, ReferenceRole::klingElementImage, {}};
    }
    static ImportTarget voices() { return {Case::voices, ReferenceRole::klingVoice, {}}; }
    bool operator==(const ImportTarget &) const = default;
};

// Pictures, clips, sounds by target: plain references of a video draft take all three, of any other draft pictures;
// frames, a source clip and a new element from a clip take one file.
[[nodiscard]] ImportRule importRule(const ImportTarget &target, CreationKind kind);

// The line naming files a drop or a pick left out: "Not attached: a.pdf. Only pictures can be attached here." (the
// rule names what the target takes); empty for none.
[[nodiscard]] QString composerRefusedText(const QStringList &names, const QStringList &fileTypes, const ComposerTexts &texts);
// Where files dropped on the composer go: a video engine's first input role with room (plain references first),
// else the draft's plain references.
[[nodiscard]] ImportTarget dropTarget(CreationKind kind, const std::optional<VideoToolCapabilities> &caps,
    const GenerationDraft &draft);

// --- The settings rail

// The controls of the rail, left to right.
enum class RailControl {
    familyMenu,
    variantMenu,
    modelButton,
    divider,
    attachMenu,
    aspectRatio,
    quality,
    resolution,
    background,
    imageCount,
    duration,
    videoResolution,
    bitrate,
    sound,
    lengthButton, // music and speech: opens the generation settings
};
[[nodiscard]] std::vector<RailControl> railControls(const GenerationRuns &runs);
// Whether the rail offers the attach menu.
[[nodiscard]] bool railShowsAttach(const GenerationRuns &runs);

// The lists the configuration gives (even empty), else the built-in ones.
[[nodiscard]] std::vector<StudioChoiceConfiguration> imageQualityOptions(const StudioUIConfiguration &ui);
[[nodiscard]] std::vector<StudioChoiceConfiguration> imageBackgroundOptions(const StudioUIConfiguration &ui);
// The configured most pictures (at least 1), else 4.
[[nodiscard]] qint64 maximumImageCount(const StudioUIConfiguration &ui);

// A family menu item: the label alone with fewer than two providers, else "<provider> · <label>".
[[nodiscard]] QString familyItemText(const VideoModelFamilyOption &family, std::size_t providerCount);

// One item of the attach menu.
struct AttachItem {
    QString title; // a text key, or a role's title
    ImportTarget target;
    bool dividerBefore = false;
    bool operator==(const AttachItem &) const = default;
};
[[nodiscard]] std::vector<AttachItem> attachItems(CreationKind kind, const std::optional<VideoToolCapabilities> &caps);

// --- The small controls

// "label  ·  detail" (the detail only when not empty), both through `texts`.
[[nodiscard]] QString composerOptionTitle(const QString &label, const std::optional<QString> &detail,
    const ComposerTexts &texts);
// The label of the first option of the value, else the value, through `texts`.
[[nodiscard]] QString composerChoiceTitle(const QString &value, const std::vector<StudioChoiceConfiguration> &options,
    const ComposerTexts &texts);
// What the duration popover holds under its heading: the option buttons whenever there are options, else the slider
// of the range, else nothing.
enum class DurationContent { options, slider, nothing };
[[nodiscard]] DurationContent durationContent(const std::vector<qint64> &options,
    const std::optional<DurationRangeConfiguration> &range);
// A slider position as whole seconds, halves away from zero (2.5 → 3, −2.5 → −3), kept within the range.
[[nodiscard]] qint64 sliderSeconds(double value, const std::optional<DurationRangeConfiguration> &range = std::nullopt);
// The stepper's arithmetic: never below 1, never above the maximum.
[[nodiscard]] qint64 stepperLess(qint64 count);
[[nodiscard]] qint64 stepperMore(qint64 count, qint64 maximum);

// --- Inputs, elements and voices

[[nodiscard]] qint64 roleCount(const GenerationDraft &draft, ReferenceRole role);
[[nodiscard]] bool roleHasRoom(const VideoToolCapabilities &caps, const GenerationDraft &draft, ReferenceRole role);
// A slot's detail: "2/4", or the keys "Optional" (at most one plain reference), "Start", "End", "Required for edit".
[[nodiscard]] QString slotDetail(const VideoToolCapabilities &caps, ReferenceRole role, qint64 count);
// The same in the Create page's inputs panel: the group roles' titles are "Reference pictures", "Reference clips",
// "Reference sounds" (the others keep the role's own); the details are "The clip to change", "The clip starts
// here", "The clip ends here", and for a group "2/4" while it takes more than one file, else "Optional" (keys,
// except the plain count).
[[nodiscard]] QString inputsPanelTitle(ReferenceRole role);
[[nodiscard]] QString inputsPanelDetail(const VideoToolCapabilities &caps, ReferenceRole role, qint64 count);
[[nodiscard]] bool canAddElement(const VideoToolCapabilities &caps, const GenerationDraft &draft);
[[nodiscard]] bool canAddVoice(const VideoToolCapabilities &caps, const GenerationDraft &draft);
// The Add element menu: "2–4 image angles", and "One reference video" only with element videos.
[[nodiscard]] std::vector<AttachItem> addElementItems(const VideoToolCapabilities &caps);
// "@Element1" for the first element.
[[nodiscard]] QString elementPreviewTitle(std::size_t index);
// The draft without the entries of `id` (nothing changes when none is there).
[[nodiscard]] bool removeReferenceByID(GenerationDraft &draft, const QUuid &id);
[[nodiscard]] bool removeElementByID(GenerationDraft &draft, const QUuid &id);
[[nodiscard]] bool removeVoiceByID(GenerationDraft &draft, const QUuid &id);

// --- The model picker

struct ModelPickerRow {
    enum class Case { automatic, model, tool, empty };
    Case which = Case::tool;
    QString title;
    QString hint;
    QString toolName;
    QString model;
    bool selected = false;
    // The empty row's provider is connected (its dot is green).
    bool connected = false;
    bool operator==(const ModelPickerRow &) const = default;
};
struct ModelPickerGroup {
    QUuid providerID;
    QString providerName;
    std::vector<ModelPickerRow> rows;
    bool operator==(const ModelPickerGroup &) const = default;
};
// The groups for a search text (used as typed; only an empty one shows everything), in the providers' order.
[[nodiscard]] std::vector<ModelPickerGroup> modelPickerGroups(const GenerationRuns &runs, const QString &search,
    const ComposerTexts &texts);
// Whether a row is the draft's source: the provider selected, the tool the draft's (an empty one: the selected
// provider's first ranked tool), the model the draft's.
[[nodiscard]] bool modelPickerIsSelected(const GenerationRuns &runs, const QUuid &providerID, const QString &toolName,
    const QString &model);
[[nodiscard]] qint64 connectedProviderCount(const GenerationRuns &runs);

} // namespace tessary
