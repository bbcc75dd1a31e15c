#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/ShellRequests.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tessary {

class AppModel;

// One row of the command palette: a film, a storyboard, a scene of the open storyboard, a destination or a piece of
// work, with what it opens.
struct PaletteRow {
    enum class Kind { film, storyboard, scene, tool, asset };
    QString id;
    QString title;
    QString detail;
    QString symbol;
    Kind kind = Kind::tool;
    std::variant<StoryChatConversation, StoryboardProject, StoryboardScene, AppTool, GeneratedAsset> item;
};

// The values the palette lists, as the model holds them.
struct PaletteSources {
    std::vector<StoryChatConversation> films;
    // The storyboards that did not come from story chat.
    std::vector<StoryboardProject> storyboards;
    std::vector<StoryboardScene> scenes;
    // What the scenes belong to: the title of the open storyboard's film, or of the storyboard itself; without an
    // open storyboard the film open in the film workspace; none without either.
    std::optional<QString> currentFilmTitle;
    std::vector<CreationKind> enabledCreationKinds;
    std::vector<GeneratedAsset> assets;
    // A fixed text in the interface language (the key itself when empty).
    std::function<QString(const QString &key)> localized;

    // What the model holds now.
    [[nodiscard]] static PaletteSources from(const AppModel &model);
};

inline constexpr qsizetype kPaletteRowsWithoutQuery = 24;
// Work from the library is added until the list holds more than this.
inline constexpr qsizetype kPaletteAssetScanLimit = 80;

// The rows for `query` (trimmed): without a search text the first 24 of films, storyboards, scenes and destinations;
// with one, those whose title contains it and every piece of work whose title or prompt does (the scan stops once
// the list exceeds 80 rows). Containment folds letter case by Unicode case folding (diacritics count); the rows
// keep their order, with no ranking.
[[nodiscard]] std::vector<PaletteRow> paletteRows(const QString &query, const PaletteSources &sources);

} // namespace tessary
