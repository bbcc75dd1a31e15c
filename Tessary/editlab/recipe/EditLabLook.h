#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tessary::editlab {

// Ready-made looks: the filter tiles of the media library put them on clips, layers and adjustments.
struct EditLabLook {
    struct Preset {
        QString id;
        QString name;
        EditRecipe::Look look;

        bool operator==(const Preset &) const = default;
    };

    // A 3D colour lookup table: `size`³ entries of red, green and blue, red varying fastest.
    struct Cube {
        qsizetype size = 0;
        QList<std::array<float, 3>> data;

        bool operator==(const Cube &) const = default;
    };

    // The table of a .cube file's text when it declares a 3D table of size 2...64 ("LUT_3D_SIZE") and holds exactly
    // that many entries; none otherwise. Never fails.
    [[nodiscard]] static std::optional<Cube> parseCube(const QString &text);
};

} // namespace tessary::editlab
