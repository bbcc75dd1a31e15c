#pragma once

#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/recipe/EditLabLook.h"
#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editstudio/library/RailPanel.h"

#include <optional>

class QLabel;

namespace tessary::editstudio {

class StudioTile;

// The cut a transition tile goes on: the selected transition's or the selected clip's (the cut after it) while a clip
// follows it, else the cut nearest the playhead; none with fewer than two clips.
[[nodiscard]] std::optional<qsizetype> transitionTargetCut(const editlab::EditLabDocument &document);

// Lets the tile be dragged onto the timeline carrying `item` (a drag 6 points long starts it).
void makeStudioItemDraggable(StudioTile *tile, const editlab::EditStudioDragItem &item);

// The library's panels of effects, transitions, filters and adjustments.

// The library's Effects panel: a rail of the catalogue's groups ("Basic" first) and a grid of the group's effects,
// each tile showing its effect on the picture at the playhead (its symbol until there is one). A click puts the
// effect on a track of its own at the playhead for 3 s; a tile dragged onto the timeline goes where it is dropped.
// Main thread.
class EffectsPanel final : public RailPanel {
    Q_OBJECT

public:
    explicit EffectsPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);

private:
    [[nodiscard]] QWidget *makeGroup(const QString &group) override;
};

// The library's Transitions panel: the catalogue's groups on a rail and their transitions as tiles. A click sets the
// transition on the target cut (`transitionTargetCut`), which the help line names by its two clips; the tile of the
// transition already there is marked. A tile dragged onto the timeline goes to the cut nearest the drop. Main thread.
class TransitionsPanel final : public RailPanel {
    Q_OBJECT

public:
    explicit TransitionsPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);

private:
    [[nodiscard]] QWidget *makeGroup(const QString &group) override;
    void refresh();

    QLabel *m_help = nullptr;
    QList<std::pair<StudioTile *, QString>> m_tiles;
};

// The Filters panel's help line for the selection: what a click on a filter tile will do.
[[nodiscard]] QString filterHint(const EditLabSelection &selection);
// A filter tile's click: the preset's look replaces the selected clip's, layer's or filter item's look; with anything
// else selected a 3 s filter item of it goes at the playhead.
void applyFilterPreset(editlab::EditLabDocument &document, const editlab::EditLabLook::Preset &preset);

// The library's Filters panel: the look presets' groups on a rail ("Life" first) and their tiles, each showing its
// look on the frame at the playhead; the help line says what a click does (`applyFilterPreset`). A tile dragged onto
// the timeline goes where it is dropped. Main thread.
class FiltersPanel final : public RailPanel {
    Q_OBJECT

public:
    explicit FiltersPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);

private:
    [[nodiscard]] QWidget *makeGroup(const QString &group) override;

    QLabel *m_help = nullptr;
};

// The library's Adjustment panel: "Custom adjustment" (a neutral 3 s filter item at the playhead, also dragged),
// "Load LUT (.cube)" for the whole film, and the film looks, the one in use marked. Main thread.
class AdjustmentPanel final : public QWidget {
    Q_OBJECT

public:
    explicit AdjustmentPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);
};

// The sticker pages: the emoji (36, in their order) and the four symbol pages ("shapes", "arrows", "social", "signs",
// ten symbols each). A symbol the program's symbol map lacks is left out of its page.
[[nodiscard]] const QStringList &stickerEmoji();
[[nodiscard]] QStringList stickerSymbols(const QString &page);

// The library's Stickers panel: the rail of pages (Emoji first) and their tiles; a click puts the sticker over the film
// at the playhead for 3 s, popping in; a tile dragged onto the timeline goes where it is dropped. Main thread.
class StickersPanel final : public RailPanel {
    Q_OBJECT

public:
    explicit StickersPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);

    void showPage(const QString &page) { showGroup(page); }

private:
    [[nodiscard]] QWidget *makeGroup(const QString &page) override;
};

} // namespace tessary::editstudio
