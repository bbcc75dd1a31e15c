#pragma once

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <QColor>
#include <QString>

// The storyboard workspace's small decisions, without a screen. Pure functions of their arguments (the texts in the
// interface language in force); any thread.
namespace tessary {

// The badge of the chat model that writes a storyboard's script.
struct ChatModelBadge {
    QColor color;
    // The maker's name, shown as written; empty for a model the table does not know.
    QString vendor;
    // A short word in the interface language; empty for a model the table does not know.
    QString tag;
    bool operator==(const ChatModelBadge &) const = default;
};

// The badge of a chat model id, matched exactly (case included); an unknown id gives coral with no vendor and no tag.
[[nodiscard]] ChatModelBadge chatModelBadge(const QString &modelID);

// The colour of a storyboard's output mode, matched exactly; coral for a mode the table does not know.
[[nodiscard]] QColor voiceModeColor(const QString &outputMode);

// The flag of a language tag, as emoji text: the magnifying glass for exactly "auto"; for a bare language (in any
// case) the flag of its usual country from a table of 30; for language-region the region's flag (any case). The
// globe for everything else: an unknown language, a region that is not two characters ("zh-Hans", "es-419"), a
// tag of hyphens only or the empty tag. Empty pieces between hyphens are dropped, so "-fr" is French.
[[nodiscard]] QString languageFlag(const QString &tag);

inline constexpr char32_t kMagnifyingGlass = 0x1F50D;
inline constexpr char32_t kGlobe = 0x1F310;

// What the status pill shows for a project status the service reports: the label in the interface language and
// the palette colour. The status is lower-cased and matched exactly (no trimming): Exported (coral), Ready (green),
// Exporting and Processing (blue), Failed (red); anything else, the empty status included, is Draft (grey).
struct StoryboardStatusLabel {
    QString label;
    StoryboardColor color = StoryboardColor::grey;
    bool operator==(const StoryboardStatusLabel &) const = default;
};
[[nodiscard]] StoryboardStatusLabel storyboardStatusLabel(const QString &status);

// The icon tile of a section header of side `size`: its corner radius (0.3 × size) and the symbol's size
// (0.44 × size).
struct SectionHeaderTile {
    qreal side = 0;
    qreal cornerRadius = 0;
    qreal symbolSize = 0;
    bool operator==(const SectionHeaderTile &) const = default;
};
[[nodiscard]] SectionHeaderTile sectionHeaderTile(qreal size);

} // namespace tessary
