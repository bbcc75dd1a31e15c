#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QString>

namespace tessary::editlab {

// Ready-made looks: the filter tiles of the media library put them on clips, layers and adjustments.
struct EditLabLook {
    struct Preset {
        QString id;
        QString name;
        EditRecipe::Look look;

        bool operator==(const Preset &) const = default;
    };
};

} // namespace tessary::editlab
