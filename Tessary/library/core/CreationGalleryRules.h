#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/tools/catalogue/WorkFeed.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class GenerationRuns;

// The rules of the Create screen's gallery of one kind (pictures or clips): which pieces it lists, which running
// generations stand first, the caption under a piece, the fresh mark of the newest result, the selection order,
// the loading placeholders and when "Show more" is offered; and of the tile of a running generation.
namespace creationgallery {

// How many feed items the gallery asks for at first, and how many more each "Show more" adds.
inline constexpr qsizetype kPageSize = 36;
// A result stays fresh (its coral border and glow) for this long after it was made.
inline constexpr qint64 kFreshMilliseconds = 30'000;
// While the kind's library loads, the grid holds at least this many tiles.
inline constexpr qsizetype kLoadingTiles = 9;
// The captions' prompts are clipped to this many characters.
inline constexpr qsizetype kCaptionLimit = 42;

// "video" for the clip gallery, "image" for every other kind: the key of its feed title, empty text and library load.
[[nodiscard]] QString kindKey(CreationKind kind);

// The feed of a kind: the local pieces of its media kind merged with the kind's own library (or, without one, the
// whole merged library of that media kind), pieces hidden on this computer left out, newest first, a film's clips as
// one item, at most `limit` items.
[[nodiscard]] std::vector<workfeed::Item> items(CreationKind kind, const std::vector<GeneratedAsset> &local,
    const std::vector<GeneratedAsset> &library, const std::optional<std::vector<GeneratedAsset>> &kindLibrary,
    const QSet<QString> &hidden, qsizetype limit);
// The same over the program's model (its local pieces, merged library, the kind's library and hidden marks).
[[nodiscard]] std::vector<workfeed::Item> items(CreationKind kind, const AppModel &model, qsizetype limit);
// The same for a feed kind key ("image", "video", "audio").
[[nodiscard]] std::vector<workfeed::Item> items(const QString &kindKey, const AppModel &model, qsizetype limit);

// The running generations of a kind, newest first; those started for a storyboard scene are not the gallery's.
[[nodiscard]] std::vector<PendingGeneration> pendingOfKind(const std::vector<PendingGeneration> &pending, CreationKind kind);

// The line under a piece: its prompt clipped to one line and "· how long ago"; a film item, or a piece without a
// prompt, reads the feed item's subtitle.
[[nodiscard]] QString caption(const workfeed::Item &item, const QDateTime &now);

// Whether the piece is the Create screen's latest result and was made less than 30 s before `now`.
[[nodiscard]] bool isFresh(const GeneratedAsset &asset, const std::optional<QUuid> &latestResult, const QDateTime &now);

// Removes the id when it is selected, else appends it: the selection keeps the order of the clicks.
void toggleSelection(std::vector<QUuid> &selection, const QUuid &id);

// The placeholders shown while the kind's library loads: enough for nine tiles while at most eight pieces are known.
[[nodiscard]] qsizetype placeholderCount(bool loading, qsizetype itemCount);
// "Show more" is offered when the feed was cut at the number asked for.
[[nodiscard]] bool showsMore(qsizetype itemCount, qsizetype shown);
// The empty state shows when there is nothing to list, nothing running and no load under way.
[[nodiscard]] bool showsEmptyState(qsizetype itemCount, qsizetype runningCount, bool loading);

// A tile's width over height: a known shape clamped to 0.4…2.5, else square.
[[nodiscard]] double tileAspect(const std::optional<double> &shape);

// What a click on a piece does: ignored right after a scroll, opens while nothing is selected and Ctrl is not held,
// otherwise toggles the piece's selection.
enum class ClickAction { ignore, open, toggle };
[[nodiscard]] ClickAction clickAction(bool justScrolled, bool controlHeld, bool anySelected);

// Whether the piece offers "Use as reference": only in the picture gallery, only for a picture.
[[nodiscard]] bool offersReference(CreationKind galleryKind, const GeneratedAsset &asset);

// --- The tile of a running generation

// The tile's width over height: the stored ratio when it reads (clamped to 0.4…2.5; an unreadable one is square);
// without one 16:9 for a clip and square for anything else.
[[nodiscard]] double pendingAspect(const PendingGeneration &pending);
// "Creating…", then " · " and the stored ratio as it is written when there is one. `creating` is the word in the
// interface language.
[[nodiscard]] QString statusLine(const PendingGeneration &pending, const QString &creating);
// The time since the start ("1:23") and the kind's usual duration, in `language`.
[[nodiscard]] QString timerLine(const PendingGeneration &pending, const QDateTime &now, const QString &language);

// The first non-empty line of `text`, trimmed of spaces and tabs; longer than `limit` characters, it is cut at the
// last space within the limit (or at the limit when no space is there, or when a space follows it), trimmed of
// trailing punctuation and dashes, and ends in "…".
[[nodiscard]] QString clippedPrompt(const QString &text, qsizetype limit);

} // namespace creationgallery

// Puts the pieces' web addresses into the Create draft as reference pictures, in order: each piece's first https
// address among its source, download and thumbnail (a piece without one is left out); with none at all nothing
// changes and 0 is returned. Otherwise the draft becomes a picture draft, as many as the engine still takes (all
// without a limit) are attached as references, the composer is asked to focus, and their number is returned.
int useAssetsAsReferences(AppModel &model, const std::vector<GeneratedAsset> &assets);

} // namespace tessary
