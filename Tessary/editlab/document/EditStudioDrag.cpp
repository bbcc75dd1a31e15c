/*
 * Carries a Studio item through a drag as a bare identifier and turns the drop into document
 * changes. mimeData puts the item into the registry and its identifier into the drag; load reads
 * the identifier back and hands out the item only while it is still the registered one.
 * placeDroppedItem then chooses the document call by the item's type. Titles and stickers are
 * added first and moved afterwards by way of the selection, so that step relies on the new overlay
 * being the selected one.
 */
#include "Tessary/editlab/document/EditStudioDrag.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"

#include <QMimeData>
#include <QUrl>

#include <cmath>

namespace tessary::editlab {

namespace {

// The one entry of the registry: the identifier of the last drag started and its item.
struct Registry {
    std::optional<QUuid> identifier;
    std::optional<EditStudioDragItem> item;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QString identifierText(const QUuid &identifier)
{
    return identifier.toString(QUuid::WithoutBraces).toUpper();
}

// The identifier a drop names: the private type first, else the text token.
std::optional<QUuid> droppedIdentifier(const QMimeData *data)
{
    QString text;
    const QString type = QString::fromLatin1(EditStudioDrag::kMimeType);
    // When the private type is present it decides alone: if its text is malformed, the text token
    // is not tried.
    if (data->hasFormat(type)) {
        text = QString::fromUtf8(data->data(type)).trimmed();
    } else if (data->hasText()) {
        const QString token = data->text();
        const QString prefix = QString::fromLatin1(EditStudioDrag::kTokenPrefix);
        if (!token.startsWith(prefix))
            return std::nullopt;
        text = token.mid(prefix.size());
    } else {
        return std::nullopt;
    }
    const QUuid identifier = QUuid::fromString(text);
    // QUuid::fromString answers unreadable text with a null UUID, which is turned into no
    // identifier here.
    if (identifier.isNull())
        return std::nullopt;
    return identifier;
}

// NaN, infinities and negative times become 0, so the comparisons with clip spans work on an
// ordinary number.
double finiteTime(double time)
{
    return std::isfinite(time) && time >= 0 ? time : 0;
}

// A coordinate of a point on the player: at most 1, rounded to thousandths (halves away from zero); negative or not
// a number, 0.
double unitCoordinate(double value)
{
    // The negated comparison also catches NaN, for which every ordering test is false.
    if (!(value >= 0))
        return 0;
    // 0.1234 becomes 0.123, and 7 becomes 1.
    return std::round(std::min(value, 1.0) * 1000) / 1000;
}

// How long a layer counts for a look dropped on its lane.
double dropLayerLength(const EditRecipe::Layer &layer, const QHash<QString, double> &sourceDurations)
{
    if (isStillImagePath(layer.file))
        return layer.duration.value_or(5);
    const double source = sourceDurations.value(layer.file, 5);
    // A start of 2, an end of 8 and a speed of 2 in a source of 20 seconds give (8 - 2) / 2 = 3
    // seconds on the timeline. An end past the source is cut to it, and a source missing from the
    // table counts as 5 seconds.
    double length = std::min(source, layer.end.value_or(source)) - layer.start.value_or(0);
    if (layer.speed)
        length /= std::clamp(*layer.speed, 0.1, 8.0);
    // A start at or past the end would give zero or less; the minimum leaves a short span that a
    // drop can still hit.
    return std::max(length, 0.1);
}

qint64 layerTrack(const EditRecipe::Layer &layer)
{
    // A missing, zero or negative track counts as 1, so such a layer is found by a drop on track
    // 1.
    return layer.track && *layer.track > 0 ? *layer.track : 1;
}

// The track a title, effect or adjustment goes to: the lane's own when it fell on a lane of that kind, else the first
// free one counted from 0.
std::optional<qint64> askedTrack(const EditStudioDrop &drop, const char *kind)
{
    // A drop without a lane equals no name and so leaves the choice of track open.
    if (drop.lane == QString::fromLatin1(kind))
        return drop.track;
    return std::nullopt;
}

void placeTitle(EditLabDocument &document, const std::optional<EditRecipe::Overlay> &style,
                const EditStudioDrop &drop, double time)
{
    document.addText(style, QStringLiteral("Default text"), askedTrack(drop, "text"), time);
    // placeNewOverlay acts on the current selection, so nothing may change the selection between
    // adding the title and this call.
    if (drop.point)
        placeNewOverlay(document, *drop.point);
}

void placeFilter(EditLabDocument &document, const EditStudioDragItem::Filter &filter, const EditStudioDrop &drop,
                 double time)
{
    // With neither a lane nor a point, no clip or layer is looked for and the look becomes an
    // adjustment at once.
    if (!drop.lane && !drop.point) {
        document.addAdjustment(filter.name, filter.look, std::nullopt, time);
        return;
    }
    // A drop on the player names no lane and is treated like one on the main clips.
    const bool onMain = drop.lane == QStringLiteral("main") || (!drop.lane && drop.point);
    if (onMain) {
        const QList<EditRecipe::Placement> &placements = document.placements();
        for (qsizetype i = 0; i < placements.size(); ++i) {
            const EditRecipe::Placement &placement = placements[i];
            // The end is exclusive: with a cut at 4 seconds, a drop at exactly 4 goes to the clip
            // that starts there, not to the one that ends there.
            if (placement.start <= time && time < placement.start + placement.duration) {
                document.setSegmentLook(filter.look, i);
                document.setSelection(EditLabSelection::segment(i));
                return;
            }
        }
    } else {
        const QList<EditRecipe::Layer> layers = document.recipe().layers.value_or(QList<EditRecipe::Layer>());
        for (qsizetype i = 0; i < layers.size(); ++i) {
            const EditRecipe::Layer &layer = layers[i];
            if (layerTrack(layer) != drop.track)
                continue;
            // Where layers on one track overlap, the first in recipe order takes the look.
            if (layer.at <= time && time < layer.at + dropLayerLength(layer, document.sourceDurations())) {
                document.setLayerLook(filter.look, i);
                document.setSelection(EditLabSelection::layer(i));
                return;
            }
        }
    }
    // Reached when nothing lay under the time. Only a drop on a filter lane passes its track on.
    document.addAdjustment(filter.name, filter.look, askedTrack(drop, "filter"), time);
}

} // namespace

namespace EditStudioDrag {

QUuid registerItem(const EditStudioDragItem &item)
{
    // Each registration gets a new identifier, even for an equal item, and that is what makes an
    // earlier drag stop matching.
    const QUuid identifier = QUuid::createUuid();
    registry().identifier = identifier;
    registry().item = item;
    return identifier;
}

void clearRegistry()
{
    registry() = {};
}

QMimeData *mimeData(const EditStudioDragItem &item)
{
    const QString identifier = identifierText(registerItem(item));
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), identifier.toUtf8());
    data->setText(QString::fromLatin1(kTokenPrefix) + identifier);
    return data;
}

bool isPresent(const QMimeData *data)
{
    if (!data || data->hasUrls())
        return false;
    // Any text is enough here, so a drag of ordinary text is accepted too; load is what tells it
    // from a Studio item.
    return data->hasFormat(QString::fromLatin1(kMimeType)) || data->hasText();
}

std::optional<EditStudioDragItem> load(const QMimeData *data)
{
    if (!isPresent(data))
        return std::nullopt;
    const std::optional<QUuid> identifier = droppedIdentifier(data);
    // A cleared registry holds no identifier and therefore matches no drop.
    if (!identifier || registry().identifier != identifier)
        return std::nullopt;
    return registry().item;
}

QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace EditStudioDrag

EditRecipe::Overlay stickerOverlay(const std::optional<QString> &symbol, const std::optional<QString> &emoji,
                                   double time)
{
    EditRecipe::Overlay overlay;
    overlay.text = emoji;
    overlay.start = time;
    overlay.duration = 3;
    overlay.x = 0.5;
    overlay.y = 0.5;
    // The symbol decides the size, even when an emoji is given as well. The two numbers are on
    // different scales and cannot be swapped.
    overlay.size = symbol ? 0.22 : 160;
    overlay.color = QStringLiteral("#FFFFFF");
    overlay.fade = 0;
    overlay.kind = QStringLiteral("sticker");
    overlay.shadow = false;
    overlay.symbol = symbol;
    overlay.animIn = EditRecipe::Animation{QStringLiteral("pop"), 0.4};
    return overlay;
}

void placeDroppedItem(EditLabDocument &document, const EditStudioDragItem &item, const EditStudioDrop &drop)
{
    const double time = finiteTime(drop.time);
    std::visit(
        [&](const auto &value) {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, EditStudioDragItem::Title>) {
                placeTitle(document, value.style, drop, time);
            } else if constexpr (std::is_same_v<Kind, EditStudioDragItem::Sticker>) {
                placeTitle(document, stickerOverlay(value.symbol, value.emoji, time), drop, time);
            } else if constexpr (std::is_same_v<Kind, EditStudioDragItem::Effect>) {
                document.addEffect(value.kind, askedTrack(drop, "effect"), time);
            } else if constexpr (std::is_same_v<Kind, EditStudioDragItem::Transition>) {
                if (const std::optional<qsizetype> cut = nearestCut(document.placements(), time))
                    document.setTransition(*cut, value.kind, std::nullopt);
            } else {
                // This branch takes every type not named above, which is Filter alone; a type
                // added to the variant needs its own branch before it.
                placeFilter(document, value, drop, time);
            }
        },
        item.value);
}

void placeNewOverlay(EditLabDocument &document, QPointF point)
{
    const EditLabSelection selection = document.selection();
    if (selection.kind() != EditLabSelection::Kind::overlay)
        return;
    document.placeOverlay(selection.index(), unitCoordinate(point.x()), unitCoordinate(point.y()));
}

} // namespace tessary::editlab
