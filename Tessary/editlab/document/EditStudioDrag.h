#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

class QMimeData;

namespace tessary::editlab {

class EditLabDocument;

// What a drag inside the Studio carries: a text style (none: the plain default text), a sticker (a symbol name or
// an emoji), an effect or transition kind, or a named look.
struct EditStudioDragItem {
    struct Title {
        std::optional<EditRecipe::Overlay> style;
        bool operator==(const Title &) const = default;
    };
    struct Sticker {
        std::optional<QString> symbol;
        std::optional<QString> emoji;
        bool operator==(const Sticker &) const = default;
    };
    struct Effect {
        QString kind;
        bool operator==(const Effect &) const = default;
    };
    struct Transition {
        QString kind;
        bool operator==(const Transition &) const = default;
    };
    struct Filter {
        QString name;
        EditRecipe::Look look;
        bool operator==(const Filter &) const = default;
    };

    std::variant<Title, Sticker, Effect, Transition, Filter> value;

    bool operator==(const EditStudioDragItem &) const = default;
};

// How Studio items travel in a drag. The drag carries only the item's identifier, both under a private MIME type
// and as the text token "vemaris-studio-item:<UUID>"; the item itself waits in a one-entry registry of the process,
// so only the most recently started drag can be placed (as often as it is dropped). Main thread only.
namespace EditStudioDrag {

inline constexpr char kMimeType[] = "application/x-tessary-studio-item";
inline constexpr char kTokenPrefix[] = "vemaris-studio-item:";

// Starts a drag of `item`: the registry then holds this item alone. The caller (a QDrag) takes the data.
[[nodiscard]] QMimeData *mimeData(const EditStudioDragItem &item);
// Replaces the registry with `item` under a new identifier and returns that identifier.
QUuid registerItem(const EditStudioDragItem &item);
// Forgets the registered item (tests start from an empty registry).
void clearRegistry();

// Whether a drop carries a Studio item rather than files: a drag that offers file addresses counts as files even when
// it also offers text.
[[nodiscard]] bool isPresent(const QMimeData *data);
// The Studio item of a drop: none for files, other text, or an identifier that is not (or no longer) registered.
[[nodiscard]] std::optional<EditStudioDragItem> load(const QMimeData *data);
// The local files of a drop, in the order the drag lists them; addresses that are not local files are left out.
[[nodiscard]] QStringList droppedFiles(const QMimeData *data);

} // namespace EditStudioDrag

// Where a dropped Studio item lands: the lane kind ("text", "effect", "filter", "layer", "main") and its track when it
// fell on the timeline, or the point in the picture (unit coordinates from the top left) when it fell on the player.
struct EditStudioDrop {
    std::optional<QString> lane;
    qint64 track = 0;
    std::optional<QPointF> point;
    double time = 0;
};

// The sticker overlay an item of that kind becomes at `time`.
[[nodiscard]] EditRecipe::Overlay stickerOverlay(const std::optional<QString> &symbol,
                                                 const std::optional<QString> &emoji, double time);
// Turns a dropped item into undoable changes of the document: titles and stickers on a text track (moved to the
// point when dropped on the player), effects on an effect track, a transition at the cut nearest the time (the
// earlier on a tie; nothing without a cut), a look on the clip or layer under the time or else as an adjustment.
void placeDroppedItem(EditLabDocument &document, const EditStudioDragItem &item, const EditStudioDrop &drop);
// Moves the selected overlay (none selected: nothing) to the point, each coordinate limited to 0...1 and rounded to
// thousandths, as one undoable change.
void placeNewOverlay(EditLabDocument &document, QPointF point);

} // namespace tessary::editlab
