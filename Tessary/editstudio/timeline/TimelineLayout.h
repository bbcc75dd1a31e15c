#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/projects/ClipTitles.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessary::editlab {
class EditLabDocument;
} // namespace tessary::editlab

namespace tessary::editstudio {

// One drawable block on a lane. `selection` names the recipe element by its index in its recipe list, whatever its
// position in the lane. Items without media keep the neutral values (no file, in-point 0, speed 1, no fades).
struct TimelineItem {
    EditLabSelection selection;
    double start = 0;
    double length = 0;
    QString label;
    // The media path of clips and sounds (segments, layers, cues, music), as the recipe stores it.
    std::optional<QString> file;
    double sourceStart = 0;
    // The playback speed after clamping to the kind's bounds.
    double speed = 1;
    double fadeIn = 0;
    double fadeOut = 0;
    bool muted = false;
    // The speed shown on the block ("2x").
    std::optional<QString> badge;

    bool operator==(const TimelineItem &) const = default;
};

// What the Studio timeline draws of a recipe: its lanes in order from the top and each lane's items, in the order of
// their recipe list. Pure computation over the recipe and the document's placements and media facts; the lane ids
// are the keys of the recipe's lock, hide and mute flags.
struct TimelineLayout {
    // In the order lanes are listed from the top.
    enum class Kind { caption, text, effect, filter, layer, main, audio, music };

    struct Lane {
        Kind kind = Kind::main;
        // The track number of text, effect, filter, layer and audio lanes; 0 for the others.
        qint64 index = 0;

        // "caption", "main", "music", or the family and the number ("text.0", "effect.-1", "layer.2").
        [[nodiscard]] QString id() const;
        // "Captions", "Main", "Music", or the numbered title in the interface language ("Text 1", "Overlay 2").
        [[nodiscard]] QString title() const;
        bool operator==(const Lane &) const = default;
    };

    // A clip's and a layer's speed bounds, a sound's.
    static constexpr double kClipSpeedMin = 0.1;
    static constexpr double kClipSpeedMax = 8;
    static constexpr double kSoundSpeedMin = 0.25;
    static constexpr double kSoundSpeedMax = 4;
    // The music bed's fades when the recipe stores none.
    static constexpr double kMusicFadeIn = 1.0;
    static constexpr double kMusicFadeOut = 3.0;

    // Every lane and the items of each, laid out in one pass over the recipe.
    struct Layout {
        QList<Lane> lanes;
        // The items of `lanes[i]` at i.
        QList<QList<TimelineItem>> items;
    };

    // Captions (one lane), text tracks from the highest, effect tracks, filter tracks and layer tracks from the
    // highest, the main lane (always), sound tracks from the lowest, the music lane.
    [[nodiscard]] static QList<Lane> lanes(const EditRecipe &recipe);
    // The items of `lane` in their recipe order. The main lane is empty while the document's placements do not
    // match its clips one to one; the music lane is empty while the film has no length.
    [[nodiscard]] static QList<TimelineItem> items(const Lane &lane, const editlab::EditLabDocument &document);
    // `lanes` of the document's recipe and `items` of each.
    [[nodiscard]] static Layout layout(const editlab::EditLabDocument &document);
    // The same, naming clips through `titles` (made for this document and still serving it).
    [[nodiscard]] static Layout layout(const editlab::EditLabDocument &document, ClipTitles &titles);
    // The item of main-track clip `index`, placed by `placement`.
    [[nodiscard]] static TimelineItem segmentItem(qsizetype index, const EditRecipe::Segment &segment,
                                                  const EditRecipe::Placement &placement,
                                                  const editlab::EditLabDocument &document);
    // A stored speed clamped to the bounds (1 when none is stored; NaN counts as the lower bound).
    [[nodiscard]] static double clampedSpeed(std::optional<double> speed, double lower, double upper);
    // The badge of a stored speed: none without one or at exactly 1, else the clamped value's text.
    [[nodiscard]] static std::optional<QString> badge(std::optional<double> speed, double lower, double upper);
    // "2x", "1.5x", "0.33x": two decimals, trailing zeros and a trailing point dropped.
    [[nodiscard]] static QString speedBadge(double speed);
    // The symbol's name after a black diamond, else the text up to its first line break, else "Text".
    [[nodiscard]] static QString overlayLabel(const EditRecipe::Overlay &overlay);
};

} // namespace tessary::editstudio
