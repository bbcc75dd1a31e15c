#pragma once

#include <QColor>
#include <QString>

#include <vector>

// The provider bar's small lookups: the tint of a video engine and of an image model, the labels and the offered
// lists of lighting presets and image-animation moves, and the short form of a credit amount. Pure; any thread.
namespace tessary::providerbar {

// The bar's own colours, beside the storyboard palette (which holds indigo, purple, orange, green, coral, amber,
// violet and pink).
enum class ProviderBarColor {
    yellow, // sRGB 234, 179, 8
    mint,   // sRGB 52, 211, 153
    rose,   // sRGB 244, 114, 182
    sky,    // sRGB 56, 189, 248
    cyan,   // sRGB 34, 211, 238
    gold,   // sRGB 251, 191, 36: the format chip
};
[[nodiscard]] QColor providerBarColor(ProviderBarColor color);

// The tint of a video engine id (exact match): the grok family indigo, the seedance family purple, ltx yellow, veo31
// mint, minimax_h3 rose, any other id (the empty one included) orange.
[[nodiscard]] QColor engineTint(const QString &engineID);
// The tint of an image model id: nano_banana_2 green, nano_banana_pro coral, seedream amber, minimax indigo,
// gpt_image_2 sky, gpt_image_2_5 cyan, any other id violet.
[[nodiscard]] QColor imageModelTint(const QString &modelID);

// One choice of a picker of the settings panel: its id and its English label (the key of the language tables).
struct ProviderBarOption {
    QString id;
    QString label;
    bool operator==(const ProviderBarOption &) const = default;
};
// The lighting presets offered, in order: natural, studio, cinematic, golden-hour, neon.
[[nodiscard]] const std::vector<ProviderBarOption> &lightingPresets();
// The image-animation moves offered, in order: none, zoom_in, zoom_out, pan_left, pan_right, pan_up, pan_down,
// ken_burns.
[[nodiscard]] const std::vector<ProviderBarOption> &animationMoves();

// A lighting preset's label in `language`; any other id (one an older build or the service stored) is shown as
// itself, untranslated.
[[nodiscard]] QString lightingLabel(const QString &id, const QString &language);
// A move's label in `language`; every id that is not one of the first seven moves is labelled "Ken Burns".
[[nodiscard]] QString animationLabel(const QString &id, const QString &language);

// A price for the bar's tight capsule: formatCompactCredits of a price (in full below 10,000, compact names from
// there, "12K", "15.3K", never below the price).
[[nodiscard]] QString compactCredits(double amount, const QString &language);

} // namespace tessary::providerbar
