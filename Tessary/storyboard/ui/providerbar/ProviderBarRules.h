#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The provider bar's decisions, without a screen: its metadata as read from the service, the values it derives from
// the model (current engine, image model and format, the image models it offers, whether the film has media), the
// summary row of the closed bar, the price still to shoot and the error line. Pure; main thread or any.
namespace tessary::providerbar {

// --- Metadata

// The settings dictionary of a "project_settings" document: its "metadata" member when that is an object, else the
// whole document when it is an object; empty for a document that is not an object.
[[nodiscard]] JSONValue::Object projectSettingsMetadata(const JSONValue &document);

// Music is on when metadata "background_music" is a JSON bool (its value); otherwise the snapshot's flag; off without
// a snapshot. A string that spells true is no bool.
[[nodiscard]] bool musicOn(const JSONValue::Object &metadata, const std::optional<StoryboardProjectSnapshot> &snapshot);
// The lighting preset id of metadata "default_lighting": a string, a number in its plain form (2.0 is "2") or a bool
// as "true"/"false", trimmed; none when missing, of another kind or blank.
[[nodiscard]] std::optional<QString> defaultLighting(const JSONValue::Object &metadata);
// Whether metadata "seamless_frames" is the JSON bool true.
[[nodiscard]] bool seamlessFrames(const JSONValue::Object &metadata);

// --- Derived values

// The project's engine when the settings name one; else the snapshot's engine trimmed when not blank; none.
[[nodiscard]] std::optional<QString> currentEngine(const ProjectVideoSettings &video,
    const std::optional<StoryboardProjectSnapshot> &snapshot);
// The project's image provider when known; else the snapshot's trimmed when not blank; none.
[[nodiscard]] std::optional<QString> currentImageProvider(const std::optional<QString> &projectImageProvider,
    const std::optional<StoryboardProjectSnapshot> &snapshot);
// The snapshot's aspect ratio; the project's without a snapshot.
[[nodiscard]] QString currentAspect(const std::optional<StoryboardProjectSnapshot> &snapshot,
    const StoryboardProject &project);
// Whether any scene has a picture or a clip.
[[nodiscard]] bool hasGeneratedMedia(const std::vector<StoryboardScene> &scenes);
// The image models the project may use: its own list when not empty, else the scenes' list.
[[nodiscard]] std::vector<SceneImageEngine> availableImageEngines(const std::vector<SceneImageEngine> &projectEngines,
    const std::vector<SceneImageEngine> &sceneEngines);
// The image models the bar offers: `available`, with the current model appended when it is not among them (labelled
// `projectLabel` when that is given and differs from the id, else `labelOf(id)`).
[[nodiscard]] std::vector<SceneImageEngine> offeredImageEngines(std::vector<SceneImageEngine> available,
    const std::optional<QString> &current, const std::optional<QString> &projectLabel,
    const std::function<QString(const QString &)> &labelOf);

// --- Price and error line

// What the scenes still to shoot cost at the current settings: the sum of the video pricing pass's costs over its
// batch scenes, in list order. None without a video pass, without batch scenes, when any batch scene has no usable
// price (a price that cannot be read is unknown, never 0), or when the sum is not above 0.
[[nodiscard]] std::optional<double> priceStillToShoot(const std::optional<StoryboardPricingSnapshot> &pricing);
// The line under the bar: the engine switch's failure, else the writer's, else the pricing pass's; none without any.
[[nodiscard]] std::optional<QString> errorLine(const std::optional<QString> &switchError,
    const std::optional<QString> &writerError, const std::optional<QString> &pricingError);

// --- Summary row

// What the closed bar sums up, read from the bar and the model.
struct SummaryInputs {
    std::vector<VideoEngineChoice> engines;
    std::optional<QString> currentEngine;
    std::vector<SceneImageEngine> imageEngines;
    std::optional<QString> currentImageProvider;
    QString aspect;
    // The project settings' resolution (an empty text is a resolution too) and the snapshot's.
    std::optional<QString> projectResolution;
    std::optional<StoryboardProjectSnapshot> snapshot;
    JSONValue::Object metadata;
    QString outputMode;
};

// One item of the row, left to right.
struct SummaryItem {
    enum class Kind { engine, engineMore, separator, imageModel, imageModelMore, format, resolution, music, style,
        lighting, seamless };
    Kind kind = Kind::separator;
    // The chip's text; a marker's "+N ▾"; empty for a separator.
    QString text;
    QColor tint;
    bool active = false;
    bool operator==(const SummaryItem &) const = default;
};

// "+N ▾" of the count marker (not translated).
[[nodiscard]] QString moreMarkerText(qsizetype count);
// The row: engine chip (the current engine's entry, else the first listed one shown inactive; none without engines)
// and its marker (+N for N further engines), a separator, the same for the image model, a separator, then format,
// resolution (when either source gives one), music, style (when not blank), lighting and, for "first_last_frame"
// films only, seamless frames. `language` translates the fixed texts and the lighting label.
[[nodiscard]] std::vector<SummaryItem> summaryRow(const SummaryInputs &inputs, const QString &language);

} // namespace tessary::providerbar
