#pragma once

#include "Tessary/editlab/recipe/EditLabLook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary::editlab {

// The photo styles a look's `style` names: colour-only grades of our own, each meant to look like its name.
enum class LookStyle {
    chrome,
    fade,
    instant,
    mono,
    noir,
    process,
    tonal,
    transfer,
    sepia,
};

// The ready-made looks of the library's filter and look tabs, and the style keys the inspector offers. Built once
// on first use (safe from several threads at once) and never changed.
struct LookCatalogue {
    struct Group {
        QString name;
        QList<EditLabLook::Preset> presets;

        bool operator==(const Group &) const = default;
    };

    // The five groups in the library's order, each preset's look carrying the preset's id.
    [[nodiscard]] static const QList<Group> &presets();
    // The preset with the id, in any group; none when no preset has it.
    [[nodiscard]] static std::optional<EditLabLook::Preset> preset(const QString &id);
    // The style of a key, compared exactly (case and all); none for any other text.
    [[nodiscard]] static std::optional<LookStyle> style(const QString &key);
    // The film looks of the project tab, in its order: "natural" (as shot, only its id), "dusk", "night",
    // "cold-morning", "warm-sunset", "soft-film", "punchy"; each look carries its id as `preset`.
    [[nodiscard]] static const QList<EditLabLook::Preset> &filmLooks();
    // Every style key, sorted.
    [[nodiscard]] static const QStringList &styleKeys();
};

} // namespace tessary::editlab
