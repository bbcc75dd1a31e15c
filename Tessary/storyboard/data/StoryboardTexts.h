#pragma once

#include <QLocale>
#include <QString>

// The storyboard data model's own user-facing texts and the words it reads and writes. One home for each.
namespace tessary::storyboardtext {

inline constexpr char incompleteRenderPacket[] = "Vemaris returned an incomplete scene render packet.";
inline constexpr char unverifiedContinuity[] = "Vemaris could not verify the scene continuity packet.";
inline constexpr char untitledStoryboard[] = "Untitled storyboard";
inline constexpr char scene[] = "Scene";
inline constexpr char characterPrefix[] = "Character ";
inline constexpr char referencePrefix[] = "Reference ";

inline constexpr char purposeWhereSceneTakesPlace[] = "Where the scene takes place";
inline constexpr char purposeKeepsThingsConsistent[] = "Keeps things consistent, not the setting";
inline constexpr char purposeSetDetail[] = "A detail of the set";
inline constexpr char purposeLookOnly[] = "The look only";

inline constexpr char priceCalculating[] = " · calculating…";
inline constexpr char priceUnavailable[] = " · price unavailable";
inline constexpr char creditsUnit[] = "cr.";

} // namespace tessary::storyboardtext

namespace tessary {

// A fixed display text of the data model in the interface language, from the application's own string tables
// (keyed by the English text; the English text itself when a table has no translation).
[[nodiscard]] QString storyboardLocalized(const char *english);

// The locale of the interface language, for numbers in display texts.
[[nodiscard]] QLocale interfaceLocale();

} // namespace tessary
