/*
 * Turns a recipe and its laid-out timeline into a snapshot of what frames draw, and lets a live
 * plan exchange that snapshot while other threads read it. EditRenderer::framePlan matches
 * timeline visuals to recipe segments and layers by index, drops what sits on hidden lanes, puts
 * layers, filters, effects and titles in order, and orients the pictures into the frame. Titles
 * come from titlesOf, which takes over pictures from the previous plan where they still serve. The
 * timeline may belong to an older recipe, so indices are checked before use and a mismatch is
 * reported through timelineLags.
 */
#include "Tessary/editlab/render/EditLabFramePlan.h"

#include "Tessary/editlab/recipe/EditLabLanes.h"
#include "Tessary/editlab/render/TitleRenderer.h"

#include <QRectF>

#include <algorithm>
#include <numeric>
#include <vector>

namespace tessary::editlab {

namespace {

constexpr double kDefaultEffectIntensity = 0.6;
constexpr double kDefaultTitleFade = 0.3;
constexpr qint64 kCaptionLane = 1000;

// Whether an item's lane is hidden; the key text is only made when some lane has flags (a gesture step builds a
// plan, and most projects hide nothing).
template<typename Item>
bool onHiddenLane(const EditRecipe &recipe, const Item &item)
{
    return recipe.tracks && !recipe.tracks->isEmpty() && recipe.isTrackHidden(lanes::laneKey(item));
}

// Indices of `items` in recipe order, stably sorted by `key`.
template<typename Item, typename Key>
QList<qsizetype> stableOrder(const QList<Item> &items, const QList<qsizetype> &kept, Key key)
{
    QList<qsizetype> order = kept;
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype first, qsizetype second) { return key(items[first]) < key(items[second]); });
    return order;
}

} // namespace

// A null `content` becomes an empty Content. As adopt only takes over what another plan's
// content() returns, m_content is never null and callers can dereference content() without a
// check.
EditLabFramePlan::EditLabFramePlan(RenderSize render, int frameRate, QString baseFolder,
                                   std::shared_ptr<const Content> content, bool timelineLags)
    : m_render(render),
      m_frameRate(frameRate),
      m_baseFolder(std::move(baseFolder)),
      m_timelineLags(timelineLags),
      m_content(content ? std::move(content) : std::make_shared<const Content>())
{
}

// Copies the shared pointer under the lock, so the caller reads the snapshot without holding the
// mutex and keeps it alive even when adopt replaces it meanwhile.
std::shared_ptr<const EditLabFramePlan::Content> EditLabFramePlan::content() const
{
    const std::lock_guard lock(m_mutex);
    return m_content;
}

void EditLabFramePlan::adopt(const EditLabFramePlan &fresh)
{
    // Read before this plan's mutex is taken, so the two plans' locks are never held together and
    // neither mutual adoption nor adopting from itself can deadlock. Being declared before the
    // lock guard, it is also destroyed after it; swapping the two lines would undo both.
    std::shared_ptr<const Content> content = fresh.content();
    const std::lock_guard lock(m_mutex);
    m_content.swap(content);
    // The old snapshot is released after the lock: a frame still drawing from it keeps its own reference.
}

QTransform orientation(QSize size, const QTransform &transform, RenderSize render, bool fit)
{
    // The bounding box of the picture after its stored transform. A quarter turn about the origin
    // can leave it at negative coordinates, which is why its left and top are subtracted below. A
    // 1920×1080 picture turned by 90° gives a box 1080 wide and 1920 high.
    const QRectF turned = transform.mapRect(QRectF(0, 0, size.width(), size.height()));
    if (turned.width() <= 0 || turned.height() <= 0)
        return transform;
    const double scaleX = render.width / turned.width();
    const double scaleY = render.height / turned.height();
    // For an unturned 1920×1080 picture in a 1080×1920 frame, scaleX is 0.5625 and scaleY about
    // 1.78. Fit takes 0.5625: the picture is 1080×607.5 and moves down by (1920 − 607.5) / 2 =
    // 656.25. Fill takes 1.78: it is about 3413 wide and moves left by about 1167, so both sides
    // are cut.
    const double scale = fit ? std::min(scaleX, scaleY) : std::max(scaleX, scaleY);
    // Qt composes left to right: each step applies after the one before it.
    return transform * QTransform::fromTranslate(-turned.left(), -turned.top()) * QTransform::fromScale(scale, scale)
        * QTransform::fromTranslate((render.width - turned.width() * scale) * 0.5,
                                    (render.height - turned.height() * scale) * 0.5);
}

namespace {

// The file a picture overlay shows; empty for stickers and text, which take precedence over a picture.
QString picturePathOf(const EditRenderer &renderer, const EditRecipe::Overlay &overlay)
{
    if (overlay.symbol || overlay.text || !overlay.image)
        return {};
    return renderer.resolve(*overlay.image);
}

} // namespace

std::optional<QImage> EditRenderer::titleImage(const EditRecipe::Overlay &overlay, RenderSize render) const
{
    return TitleRenderer::overlayImage(overlay, render, picturePathOf(*this, overlay));
}

QList<EditLabFramePlan::Title> titlesOf(const EditRenderer &renderer, RenderSize render,
                                        const EditLabFramePlan::Content *previous)
{
    const EditRecipe &recipe = renderer.recipe();
    QList<EditLabFramePlan::Title> titles;
    if (!recipe.overlays)
        return titles;
    const QList<EditRecipe::Overlay> &overlays = *recipe.overlays;
    // The previous plan's pictures by overlay index.
    std::vector<const std::shared_ptr<const TitlePicture> *> shared;
    if (previous) {
        // Entries point at shared pointers inside `previous`, so `previous` must stay alive and
        // unchanged until this function returns. Overlays without a title in the previous plan
        // keep a null entry.
        shared.assign(std::size_t(overlays.size()), nullptr);
        for (const EditLabFramePlan::Title &title : previous->titles) {
            if (title.picture && title.overlayIndex >= 0 && title.overlayIndex < overlays.size())
                shared[std::size_t(title.overlayIndex)] = &title.picture;
        }
    }
    // One pass in recipe order reads each overlay once; a project's overlays mostly come in lane order already, so
    // the titles rarely need sorting afterwards.
    std::vector<qint64> titleLanes;
    titleLanes.reserve(std::size_t(overlays.size()));
    titles.reserve(overlays.size());
    for (qsizetype index = 0; index < overlays.size(); ++index) {
        const EditRecipe::Overlay &overlay = overlays[index];
        if (!(overlay.symbol || overlay.text || overlay.image) || onHiddenLane(recipe, overlay))
            continue;
        // Pushed together with emplaceBack below, after the same filter, so titleLanes[i] is the
        // lane of titles[i]. The sort at the end relies on that.
        titleLanes.push_back(overlay.isCaption() ? kCaptionLane : lanes::laneNumber(overlay));
        const QString picturePath = picturePathOf(renderer, overlay);
        EditLabFramePlan::Title &title = titles.emplaceBack();
        const std::shared_ptr<const TitlePicture> *before = shared.empty() ? nullptr : shared[std::size_t(index)];
        // The index only proposes a candidate; serves() decides. After an overlay is inserted or
        // removed, the indices behind it name other overlays, and their pictures are made anew
        // unless the candidate happens to serve.
        if (before && (*before)->serves(overlay, render, picturePath))
            title.picture = *before;
        else
            title.picture = std::make_shared<const TitlePicture>(overlay, render, picturePath);
        title.start = overlay.start;
        title.duration = overlay.duration;
        // An intro or outro animation replaces the fade altogether. Otherwise the fade is at most
        // half the title, so fading in and fading out cannot overlap: a title of 0.4 s with the
        // default of 0.3 s fades for 0.2 s.
        title.fade = overlay.animIn || overlay.animOut
            ? 0.0
            : std::min(overlay.fade.value_or(kDefaultTitleFade), overlay.duration / 2);
        title.centre = QPointF(overlay.x.value_or(0.5) * render.width, overlay.y.value_or(0.5) * render.height);
        title.rotation = overlay.rotation.value_or(0);
        title.opacity = overlay.opacity.value_or(1);
        title.animIn = overlay.animIn;
        title.animOut = overlay.animOut;
        title.animLoop = overlay.animLoop;
        title.keyframes = overlay.keyframes;
        title.overlayIndex = index;
    }
    if (std::is_sorted(titleLanes.begin(), titleLanes.end()))
        return titles;
    // Sorts positions rather than titles, then moves each title once into its place. The order
    // holds each position exactly once, so no title is read after it was moved from; overlayIndex
    // still names the overlay's place in the recipe.
    std::vector<qsizetype> order(titleLanes.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype first, qsizetype second) { return titleLanes[std::size_t(first)] < titleLanes[std::size_t(second)]; });
    QList<EditLabFramePlan::Title> sorted;
    sorted.reserve(titles.size());
    for (const qsizetype position : order)
        sorted.append(std::move(titles[position]));
    return sorted;
}

std::shared_ptr<EditLabFramePlan> EditRenderer::framePlan(const Timeline &timeline, RenderSize render,
                                                          const EditLabFramePlan *previous) const
{
    const EditRecipe &recipe = m_recipe;
    auto content = std::make_shared<EditLabFramePlan::Content>();
    bool lags = false;
    // Most pictures share one source size and stored rotation: their orientation is worked out once.
    struct {
        QSize size;
        QTransform transform;
        bool fit = false;
        std::optional<QTransform> orient;
    } last;
    // Remembers only the last result, keyed by size, stored transform and fit; `render` is the
    // same for the whole call. Main pictures and layers share the entry, and pictures alternating
    // between two sizes are worked out each time.
    const auto orient = [&](const Visual &visual, bool fit) {
        if (!last.orient || last.size != visual.size || last.fit != fit || last.transform != visual.transform) {
            last.size = visual.size;
            last.transform = visual.transform;
            last.fit = fit;
            last.orient = orientation(visual.size, visual.transform, render, fit);
        }
        return *last.orient;
    };

    if (!recipe.isTrackHidden(QString::fromLatin1(lanes::kMain))) {
        content->main.reserve(std::min(timeline.segments.size(), recipe.segments.size()));
        for (qsizetype index = 0; index < timeline.segments.size(); ++index) {
            // A timeline built for an older recipe may name segments this one no longer has.
            if (index >= recipe.segments.size()) {
                // Segments are matched in order, so all later ones are missing as well and the
                // loop can stop; the pictures laid so far stay in the plan.
                lags = true;
                break;
            }
            const Visual &visual = timeline.segments[index];
            const EditRecipe::Segment &segment = recipe.segments[index];
            EditLabFramePlan::Picture &picture = content->main.emplaceBack();
            picture.range = visual.range;
            picture.visualId = visual.id;
            picture.still = visual.still;
            // Main pictures fill the frame unless "fit" is asked for; layers below do the opposite
            // and fit unless "fill" is asked for. Without a transform, a main picture therefore
            // fills and a layer fits.
            picture.fit = segment.transform && segment.transform->fit == QStringLiteral("fit");
            picture.orient = orient(visual, picture.fit);
            picture.look = segment.look;
            picture.transform = segment.transform;
            picture.animIn = segment.animIn;
            picture.animOut = segment.animOut;
            picture.animLoop = segment.animLoop;
            picture.keyframes = segment.keyframes;
            if (segment.transition)
                picture.transition = segment.transition->kind;
            picture.overlap = index < timeline.overlaps.size() ? timeline.overlaps[index] : 0.0;
        }
    }

    const QList<EditRecipe::Layer> layers = recipe.layers.value_or(QList<EditRecipe::Layer>{});
    QList<qsizetype> layerKeys;
    for (const auto &[key, visual] : timeline.layers) {
        if (key < 0 || key >= layers.size()) {
            lags = true;
            continue;
        }
        layerKeys.append(key);
    }
    // Lowest lane first, and within a lane the earlier start first. Layers with equal lane and
    // start keep the order in which the timeline listed them.
    std::stable_sort(layerKeys.begin(), layerKeys.end(), [&](qsizetype first, qsizetype second) {
        const qint64 firstLane = lanes::laneNumber(layers[first]);
        const qint64 secondLane = lanes::laneNumber(layers[second]);
        if (firstLane != secondLane)
            return firstLane < secondLane;
        return layers[first].at < layers[second].at;
    });
    content->layers.reserve(layerKeys.size());
    for (const qsizetype key : layerKeys) {
        const EditRecipe::Layer &layer = layers[key];
        if (onHiddenLane(recipe, layer))
            continue;
        const Visual &visual = timeline.layers.at(key);
        EditLabFramePlan::Picture &picture = content->layers.emplaceBack();
        picture.range = visual.range;
        picture.visualId = visual.id;
        picture.still = visual.still;
        picture.fit = !(layer.transform && layer.transform->fit == QStringLiteral("fill"));
        picture.orient = orient(visual, picture.fit);
        picture.look = layer.look;
        picture.transform = layer.transform;
        picture.animIn = layer.animIn;
        picture.animOut = layer.animOut;
        picture.animLoop = layer.animLoop;
        picture.keyframes = layer.keyframes;
    }

    if (recipe.adjustments) {
        const QList<EditRecipe::Adjustment> &adjustments = *recipe.adjustments;
        QList<qsizetype> kept;
        for (qsizetype index = 0; index < adjustments.size(); ++index) {
            if (!onHiddenLane(recipe, adjustments[index]))
                kept.append(index);
        }
        for (const qsizetype index : stableOrder(adjustments, kept, [](const EditRecipe::Adjustment &adjustment) {
                 return adjustment.track.value_or(0);
             })) {
            const EditRecipe::Adjustment &adjustment = adjustments[index];
            content->filters.append(EditLabFramePlan::Filter{adjustment.at, adjustment.duration, adjustment.look});
        }
    }
    if (recipe.effects) {
        const QList<EditRecipe::Effect> &effects = *recipe.effects;
        QList<qsizetype> kept;
        for (qsizetype index = 0; index < effects.size(); ++index) {
            if (!onHiddenLane(recipe, effects[index]))
                kept.append(index);
        }
        for (const qsizetype index :
             stableOrder(effects, kept, [](const EditRecipe::Effect &effect) { return effect.track.value_or(0); })) {
            const EditRecipe::Effect &effect = effects[index];
            content->effects.append(EditLabFramePlan::Effect{effect.kind, effect.at, effect.duration,
                                                             effect.intensity.value_or(kDefaultEffectIntensity)});
        }
    }

    // Held in a local until titlesOf is done: titlesOf gets a raw pointer and keeps addresses
    // inside it, and an adopt on another thread could otherwise release the snapshot in the
    // middle.
    const std::shared_ptr<const EditLabFramePlan::Content> previousContent
        = previous ? previous->content() : nullptr;
    content->titles = titlesOf(*this, render, previousContent.get());
    content->background = recipe.background;
    content->look = recipe.look;
    return std::make_shared<EditLabFramePlan>(render, renderFrameRateOf(recipe), m_baseFolder, std::move(content),
                                              lags);
}

} // namespace tessary::editlab
