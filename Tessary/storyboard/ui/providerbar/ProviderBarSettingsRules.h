#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"

#include <QString>
#include <QStringList>

#include <optional>

// The rules of the open bar's IMAGE MODEL and FORMAT columns, without a screen: how a stored setting reads as text,
// which rows show, which choices are offered and which is in effect. Pure; any thread.
namespace tessary::providerbar {

// The text of metadata `key`: a string as it is, a number in its plain form (1 is "1"), a bool as "true"/"false";
// none for a missing key, an object, an array or null.
[[nodiscard]] std::optional<QString> settingText(const JSONValue::Object &metadata, const QString &key);

// --- Image model column

// The Seedream tier row shows for a current image model whose id holds "seedream" (case-sensitive).
[[nodiscard]] bool showsSeedreamTier(const std::optional<QString> &imageProvider);
// The picture resolution row shows with the tier row while the stored tier is exactly "pro".
[[nodiscard]] bool showsSeedreamResolution(const std::optional<QString> &imageProvider,
    const JSONValue::Object &metadata);
// The variant row shows for the model "gpt_image_2_5" exactly.
[[nodiscard]] bool showsImageVariant(const std::optional<QString> &imageProvider);
// The variant in effect: the stored one's text, else "flare".
[[nodiscard]] QString currentImageVariant(const JSONValue::Object &metadata);
// The style to save from the field's text: trimmed, cut to its first 200 characters (as a person counts them); none
// when blank or when it equals the film's style (none without a film) already, compared before the cut.
[[nodiscard]] std::optional<QString> styleToSave(const QString &fieldText, const std::optional<QString> &filmStyle);

// --- Format column

// The aspect ratios offered: the snapshot's list when not empty, else "16:9", "9:16", "1:1".
[[nodiscard]] QStringList aspectOptions(const std::optional<StoryboardProjectSnapshot> &snapshot);
// The resolutions offered: the project's own list when not empty; else a video pricing pass's list; else none.
[[nodiscard]] QStringList resolutionOptions(const ProjectVideoSettings &video,
    const std::optional<StoryboardPricingSnapshot> &pricing);
// The resolution in effect: the project's, else the snapshot's; none without either.
[[nodiscard]] std::optional<QString> currentResolution(const ProjectVideoSettings &video,
    const std::optional<StoryboardProjectSnapshot> &snapshot);
// The MUSIC group hides only for "seedance15" while its own audio is not the JSON bool true.
[[nodiscard]] bool showsMusic(const std::optional<QString> &currentEngine, const JSONValue::Object &engineSettings);
// SEAMLESS FRAMES shows for films shot from first and last frames; IMAGE ANIMATION for voice-over films.
[[nodiscard]] bool showsSeamless(const QString &outputMode);
[[nodiscard]] bool showsImageAnimation(const QString &outputMode);
// The frames a film of `scenes` scenes needs: one more than its scenes when seamless, two a scene otherwise.
[[nodiscard]] qsizetype frameCount(qsizetype scenes, bool seamless);
// The move in effect: the stored one's text, else "ken_burns".
[[nodiscard]] QString currentAnimation(const JSONValue::Object &metadata);
// A speed rounded to one decimal, half away from zero.
[[nodiscard]] double roundedAnimationSpeed(double speed);
// The stored speed: a number, or a string that reads as one, rounded; 0.3 otherwise.
[[nodiscard]] double animationSpeed(const JSONValue::Object &metadata);

} // namespace tessary::providerbar
