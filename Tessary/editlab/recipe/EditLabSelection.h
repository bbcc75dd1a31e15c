#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QHashFunctions>
#include <QList>

#include <optional>
#include <variant>

namespace tessary {

// One item of a recipe by kind and position. A selection holds an index, not the item, so it goes stale when its
// list changes; the document repairs a stale primary selection after every commit.
class EditLabSelection {
public:
    // In this order: the numbers feed the hash.
    enum class Kind { project = 0, segment, layer, overlay, cue, music, effect, adjustment, transition };

    EditLabSelection() = default;

    [[nodiscard]] static EditLabSelection project() { return {Kind::project, 0}; }
    [[nodiscard]] static EditLabSelection segment(qint64 index) { return {Kind::segment, index}; }
    [[nodiscard]] static EditLabSelection layer(qint64 index) { return {Kind::layer, index}; }
    [[nodiscard]] static EditLabSelection overlay(qint64 index) { return {Kind::overlay, index}; }
    [[nodiscard]] static EditLabSelection cue(qint64 index) { return {Kind::cue, index}; }
    [[nodiscard]] static EditLabSelection music() { return {Kind::music, 0}; }
    [[nodiscard]] static EditLabSelection effect(qint64 index) { return {Kind::effect, index}; }
    [[nodiscard]] static EditLabSelection adjustment(qint64 index) { return {Kind::adjustment, index}; }
    // The transition after segment `index` (into segment index + 1).
    [[nodiscard]] static EditLabSelection transition(qint64 index) { return {Kind::transition, index}; }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool hasIndex() const { return m_kind != Kind::project && m_kind != Kind::music; }
    // The position in its list; 0 for the project and the music.
    [[nodiscard]] qint64 index() const { return m_index; }

    // Whether it names an existing item of `recipe` (an absent list counts as empty).
    [[nodiscard]] bool isValid(const EditRecipe &recipe) const;

    bool operator==(const EditLabSelection &other) const = default;

private:
    EditLabSelection(Kind kind, qint64 index) : m_kind(kind), m_index(index) {}

    Kind m_kind = Kind::project;
    qint64 m_index = 0;
};

// The case number, then the index for the cases that have one.
size_t qHash(const EditLabSelection &selection, size_t seed = 0) noexcept;

// The one copied item, held by value. Music, transitions and the project cannot be copied.
using EditLabClipboard = std::variant<EditRecipe::Segment, EditRecipe::Layer, EditRecipe::Overlay,
    EditRecipe::AudioCue, EditRecipe::Effect, EditRecipe::Adjustment>;

// A copy of the segment, layer, title, sound, effect or adjustment that `selection` names; none for the other
// kinds and for an index that names nothing.
[[nodiscard]] std::optional<EditLabClipboard> itemCopy(const EditRecipe &recipe, const EditLabSelection &selection);

// The orders in which competing items are taken (stable: equal keys keep their recipe order), as indices into
// the recipe's lists.
// Overlays from the top: captions first, then by track descending (absent or negative counts as 0).
[[nodiscard]] QList<qsizetype> overlaysFromTop(const EditRecipe &recipe);
// Layers from the top: by track descending (absent or below 1 counts as 1).
[[nodiscard]] QList<qsizetype> layersFromTop(const EditRecipe &recipe);
// Keyframes by `t` ascending.
[[nodiscard]] QList<EditRecipe::Keyframe> keyframesInTimeOrder(QList<EditRecipe::Keyframe> keyframes);

} // namespace tessary
