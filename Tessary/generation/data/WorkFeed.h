#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary::WorkFeed {

// One entry of the person's work feed: a piece, or the newest clip of a film standing for the whole film.
struct Item {
    GeneratedAsset asset;
    // The film's title (never empty, no surrounding spaces) when the entry stands for a film.
    std::optional<QString> filmTitle;
    // The film's clip count as its newest clip's prompt gives it.
    std::optional<qint64> clipCount;

    bool operator==(const Item &) const = default;
};

// The feed of a list of pieces, newest first (equal times keep their order), at most `limit` items: the clips of
// one film (titles "Storyboard: <film>") collapse into their newest one, a clip whose film title is blank is left
// out, and a piece whose media address (thumbnail, else local, else source) was already seen is left out.
[[nodiscard]] std::vector<Item> items(const std::vector<GeneratedAsset> &assets, qsizetype limit);

} // namespace tessary::WorkFeed
