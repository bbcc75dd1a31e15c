#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QList>

#include <optional>

// Reaching one item of a recipe's lists by index, for code that must ignore an index that names nothing: an index
// outside its list and an absent list give no item.
namespace tessary::editlab::items {

template<typename Item>
[[nodiscard]] bool names(const QList<Item> &list, qsizetype index)
{
    return index >= 0 && index < list.size();
}

template<typename Item>
[[nodiscard]] bool names(const std::optional<QList<Item>> &list, qsizetype index)
{
    return list && names(*list, index);
}

template<typename Item>
[[nodiscard]] Item *itemAt(std::optional<QList<Item>> &list, qsizetype index)
{
    return names(list, index) ? &(*list)[index] : nullptr;
}

template<typename Item>
[[nodiscard]] const Item *itemAt(const std::optional<QList<Item>> &list, qsizetype index)
{
    return names(list, index) ? &list->at(index) : nullptr;
}

[[nodiscard]] inline EditRecipe::Segment *segmentAt(EditRecipe &recipe, qsizetype index)
{
    return names(recipe.segments, index) ? &recipe.segments[index] : nullptr;
}

[[nodiscard]] inline const EditRecipe::Segment *segmentAt(const EditRecipe &recipe, qsizetype index)
{
    return names(recipe.segments, index) ? &recipe.segments.at(index) : nullptr;
}

template<typename Item>
void removeFrom(std::optional<QList<Item>> &list, qsizetype index)
{
    if (names(list, index))
        list->removeAt(index);
}

// The index of a list's last item; -1 for an absent or empty list.
template<typename Item>
[[nodiscard]] qsizetype lastIndex(const std::optional<QList<Item>> &list)
{
    return list ? list->size() - 1 : -1;
}

// An absent list becomes a list of the one item.
template<typename Item>
void appendTo(std::optional<QList<Item>> &list, const Item &item)
{
    if (!list)
        list.emplace();
    list->append(item);
}

// The keyframe list of the segment, layer or title that `item` names; none for other kinds and for an index that
// names nothing.
[[nodiscard]] inline std::optional<QList<EditRecipe::Keyframe>> *keyframesOf(EditRecipe &recipe,
                                                                             const EditLabSelection &item)
{
    switch (item.kind()) {
    case EditLabSelection::Kind::segment:
        if (auto *segment = segmentAt(recipe, item.index()))
            return &segment->keyframes;
        return nullptr;
    case EditLabSelection::Kind::layer:
        if (auto *layer = itemAt(recipe.layers, item.index()))
            return &layer->keyframes;
        return nullptr;
    case EditLabSelection::Kind::overlay:
        if (auto *overlay = itemAt(recipe.overlays, item.index()))
            return &overlay->keyframes;
        return nullptr;
    default:
        return nullptr;
    }
}

[[nodiscard]] inline const std::optional<QList<EditRecipe::Keyframe>> *keyframesOf(const EditRecipe &recipe,
                                                                                   const EditLabSelection &item)
{
    return keyframesOf(const_cast<EditRecipe &>(recipe), item);
}

} // namespace tessary::editlab::items
