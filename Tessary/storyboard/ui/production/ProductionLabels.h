#pragma once

#include "Tessary/storyboard/data/StoryboardTexts.h"

#include <QLocale>
#include <QString>

#include <optional>

// The texts that every production step words alike: the priced action label, the price as a share of the balance,
// the unsupported-project titles and the project's status chip. Pure; any thread (the model reader excepted).
namespace tessary {

class AppModel;

namespace productiontext {

inline constexpr char balanceShare[] = "%@% of balance";
inline constexpr char unsupportedMusicClip[] = "Continue this Music Clip on the web";
inline constexpr char unsupportedYarnloom[] = "Continue this Yarnloom project on the web";
inline constexpr char unsupportedLegacyLayout[] = "This project uses a legacy scene layout";
inline constexpr char unsupportedOther[] = "This project type is not available here yet";
inline constexpr char unsupportedNote[] = "This project is safe. It uses a separate Vemaris workflow that the native "
                                          "Storyboard workspace does not support yet.";
inline constexpr char backToProjects[] = "Back to projects";
inline constexpr char openInVemaris[] = "Open in Vemaris";
inline constexpr char openFilm[] = "Open film";

} // namespace productiontext

// Where the storyboard pricing pass stands, as the priced labels read it.
struct PricingProgress {
    // A pass has finished and left its prices.
    bool hasSnapshot = false;
    bool loading = false;
    // The last pass failed (its message is shown elsewhere).
    bool failed = false;

    bool operator==(const PricingProgress &) const = default;
};

// The open storyboard's pricing as the model publishes it; nothing priced without the rendering feature.
[[nodiscard]] PricingProgress pricingProgress(const AppModel &model);

// Whether a missing price still reads "calculating…": no failure, and a pass running or none finished yet. A failure
// always wins over loading.
[[nodiscard]] bool isPriceCalculating(const PricingProgress &progress);

// The label of a priced storyboard action: `title` (already in the interface language) followed directly by the
// price suffix (storyboardPriceSuffix) when the price is shown, else the title alone.
[[nodiscard]] QString pricedActionLabel(const QString &title, bool showsPrice, std::optional<double> credits,
    const PricingProgress &progress, const QLocale &locale = interfaceLocale());

// "12.5% of balance": the share in `locale` with at most one fraction digit (no trailing zero, the locale's grouping
// kept), in the application's own text of the interface language. None for a share that is not a finite number of
// at least 0.
[[nodiscard]] std::optional<QString> balanceShareText(double share, const QLocale &locale = QLocale());

// The English title of the unsupported-project state for an output mode, matched exactly ("Music_Clip" is another
// mode); it goes through the configuration-aware lookup when shown.
[[nodiscard]] const char *unsupportedTitle(const QString &mode);
// The symbol of that state's tile: "music.note.tv" for exactly "music_clip", else "rectangle.stack.badge.play".
[[nodiscard]] QString unsupportedSymbol(const QString &mode);

// A project status as the chip words it (before translation): every "_" a blank, each word's first letter upper
// case and the rest lower case ("in_review" → "In Review").
[[nodiscard]] QString statusChipText(const QString &status);
// Whether the chip's dot is the finished colour: the status is "ready", "completed" or "exported" (any letter case).
[[nodiscard]] bool isFinishedStatus(const QString &status);

} // namespace tessary
