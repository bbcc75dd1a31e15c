#pragma once

#include "Tessary/billing/AccountDeletion.h"
#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The asset viewer's list and the piece it shows (no widgets). The shown piece may lie outside the list (the opener
// chose it so): it is kept, with no position, until a piece of the list is chosen. A list that changes under a
// piece that was in it and has left moves to its neighbour (the piece that took its place, else the new last one),
// or closes the viewer when the list is empty; a removed piece is never shown on.
class AssetViewerState {
public:
    [[nodiscard]] const std::vector<GeneratedAsset> &assets() const { return m_assets; }
    [[nodiscard]] const std::optional<GeneratedAsset> &current() const { return m_current; }
    [[nodiscard]] bool isOpen() const { return m_current.has_value(); }

    // The position of the shown piece in the list by id; none when closed or not in it.
    [[nodiscard]] std::optional<int> currentIndex() const;
    [[nodiscard]] bool canStep(int by) const;

    // Each returns whether the shown piece changed (another id, or closed).
    bool setAssets(std::vector<GeneratedAsset> assets);
    bool setCurrent(std::optional<GeneratedAsset> asset);
    // Moves by `by` places; nothing when closed, not in the list, or past either end (no wrap-around).
    bool step(int by);
    bool close() { return setCurrent(std::nullopt); }
    // Takes every piece with the piece's id off the list, then shows the one that followed it (else the new last
    // one), or closes when none is left or the piece was not in the list.
    bool remove(const GeneratedAsset &asset);

private:
    std::vector<GeneratedAsset> m_assets;
    std::optional<GeneratedAsset> m_current;
    // The last position the shown piece had in the list; none while it was not in it.
    std::optional<int> m_lastIndex;
};

// The report sheet's value: "m" and the media id, or "c" and the message id.
struct ReportItem {
    ReportTarget target;
    [[nodiscard]] QString id() const;
};

// The children of the viewer's action rail, top to bottom.
enum class RailChild {
    primaryActions,
    divider,
    variations,
    animate,
    edit,
    upscale,
    soundtrack,
    useAsReference,
    iconRow,
    removal,
    report,
    prompt,
    date,
};

// The one removal button: a disabled Delete, Delete (the service deletes it after the undo time), or Hide from My
// work (this computer only).
enum class RailRemoval { deleteDisabled, remove, hide };

// What decides the rail for one piece.
struct RailInputs {
    MediaKind kind = MediaKind::image;
    // Saved in My work: it has a remote id.
    bool saved = false;
    bool hasUpscaleRequest = false;
    bool offersSoundtrack = false;
    bool fromChat = false;
    bool supportsDeleteMedia = false;
    bool canReportContent = false;
    bool hasPrompt = false;
};

[[nodiscard]] std::vector<RailChild> railChildren(const RailInputs &inputs);
[[nodiscard]] RailRemoval railRemoval(bool fromChat, bool saved, bool supportsDeleteMedia);
// The favourite can be changed unless the piece came from a chat and is not saved.
[[nodiscard]] bool railFavoriteEnabled(bool fromChat, bool saved);
// The strip's picture of a piece: its thumbnail, else a picture's preview address; none for a clip or sound
// without a thumbnail (they show their kind's symbol).
[[nodiscard]] std::optional<QUrl> stripPictureURL(const GeneratedAsset &asset);

} // namespace tessary
