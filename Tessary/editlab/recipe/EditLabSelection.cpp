/*
 * Checks and hashes selections, copies the item a selection names, and puts overlays, layers and
 * keyframes in order. A selection is just a kind and an index, so isValid and itemCopy look it up
 * in the recipe they are given and cope with an index that has gone stale. The two top-down orders
 * return indices into the untouched recipe lists and share one stable sort, differing only in
 * their key.
 */
#include "Tessary/editlab/recipe/EditLabSelection.h"

#include "Tessary/editlab/recipe/EditRecipeItems.h"

#include <algorithm>
#include <numeric>

namespace tessary {

namespace {

template<typename T>
qsizetype countOf(const std::optional<QList<T>> &list)
{
    return list ? list->size() : 0;
}

// The sign is tested as well as the upper end, because a selection accepts any index, negative
// ones included.
bool within(qint64 index, qsizetype count)
{
    return index >= 0 && index < count;
}

// Indices of `count` items sorted by `key` descending, equal keys in list order.
template<typename Key>
QList<qsizetype> indicesByKeyDescending(qsizetype count, Key key)
{
    // Sorts positions rather than items. Keys 1, 3, 1 give the order 1, 0, 2: the two equal keys
    // stay in list order.
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(a) > key(b); });
    return order;
}

} // namespace

bool EditLabSelection::isValid(const EditRecipe &recipe) const
{
    switch (m_kind) {
    case Kind::project:
        return true;
    case Kind::segment:
        return within(m_index, recipe.segments.size());
    case Kind::layer:
        return within(m_index, countOf(recipe.layers));
    case Kind::overlay:
        return within(m_index, countOf(recipe.overlays));
    case Kind::cue:
        return within(m_index, countOf(recipe.audio));
    case Kind::music:
        return recipe.music.has_value();
    case Kind::effect:
        return within(m_index, countOf(recipe.effects));
    case Kind::adjustment:
        return within(m_index, countOf(recipe.adjustments));
    case Kind::transition:
        // A transition needs a segment on both sides: three segments have transitions 0 and 1, and
        // the last segment has none.
        return m_index >= 0 && m_index + 1 < recipe.segments.size();
    }
    return false;
}

size_t qHash(const EditLabSelection &selection, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, static_cast<int>(selection.kind()));
    // Project and music are always built with index 0, so leaving it out keeps equal selections at
    // equal hashes.
    if (selection.hasIndex())
        seed = combine(seed, selection.index());
    return seed;
}

QList<qsizetype> overlaysFromTop(const EditRecipe &recipe)
{
    if (!recipe.overlays)
        return {};
    const QList<EditRecipe::Overlay> &overlays = *recipe.overlays;
    return indicesByKeyDescending(overlays.size(), [&](qsizetype i) -> qint64 {
        const EditRecipe::Overlay &overlay = overlays.at(i);
        // Captions share one key whatever their track, so they keep recipe order among themselves
        // and come before a title on track 3.
        if (overlay.isCaption())
            return 1000;
        return std::max<qint64>(overlay.track.value_or(0), 0);
    });
}

QList<qsizetype> layersFromTop(const EditRecipe &recipe)
{
    if (!recipe.layers)
        return {};
    const QList<EditRecipe::Layer> &layers = *recipe.layers;
    return indicesByKeyDescending(
        layers.size(), [&](qsizetype i) -> qint64 { return std::max<qint64>(layers.at(i).track.value_or(1), 1); });
}

QList<EditRecipe::Keyframe> keyframesInTimeOrder(QList<EditRecipe::Keyframe> keyframes)
{
    // The list was taken by value, so the caller's keyframes keep their order.
    std::stable_sort(keyframes.begin(), keyframes.end(),
        [](const EditRecipe::Keyframe &a, const EditRecipe::Keyframe &b) { return a.t < b.t; });
    return keyframes;
}

std::optional<EditLabClipboard> itemCopy(const EditRecipe &recipe, const EditLabSelection &selection)
{
    using Kind = EditLabSelection::Kind;
    const qsizetype index = selection.index();
    // Takes a pointer to any of the copyable item types; the type picks the alternative of the
    // clipboard variant. A null pointer means that nothing lies at the index.
    const auto copyOf = [](const auto *item) -> std::optional<EditLabClipboard> {
        if (!item)
            return std::nullopt;
        return EditLabClipboard(*item);
    };
    switch (selection.kind()) {
    case Kind::segment:
        return copyOf(editlab::items::segmentAt(recipe, index));
    case Kind::layer:
        return copyOf(editlab::items::itemAt(recipe.layers, index));
    case Kind::overlay:
        return copyOf(editlab::items::itemAt(recipe.overlays, index));
    case Kind::cue:
        return copyOf(editlab::items::itemAt(recipe.audio, index));
    case Kind::effect:
        return copyOf(editlab::items::itemAt(recipe.effects, index));
    case Kind::adjustment:
        return copyOf(editlab::items::itemAt(recipe.adjustments, index));
    default:
        return std::nullopt;
    }
}

} // namespace tessary
