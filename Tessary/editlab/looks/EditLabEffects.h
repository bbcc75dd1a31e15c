#pragma once

#include <QList>
#include <QString>

#include <array>
#include <string_view>

namespace tessary::editlab {

// The Studio's timed effects and its transitions between main-track clips: the id the recipe stores, the English
// name key the views localise, the symbol drawn beside it and the category it is listed under, in the order of the
// library's sections and tiles (which is also the order a look-up searches). Symbol names are resolved by the views
// through the interface's symbol map.
struct EditLabEffects {
    struct Entry {
        QString id;
        QString name;
        QString symbol;

        bool operator==(const Entry &) const = default;
    };

    struct Category {
        QString title;
        QList<Entry> entries;

        bool operator==(const Category &) const = default;
    };

    // One row of a table below: category, id, name, symbol.
    struct Row {
        std::string_view category;
        std::string_view id;
        std::string_view name;
        std::string_view symbol;
    };

    static constexpr std::array<Row, 25> effectRows{{
        {"Basic", "blur", "Blur", "drop"},
        {"Basic", "vignette", "Vignette", "circle.dashed"},
        {"Basic", "grain", "Film grain", "circle.grid.3x3"},
        {"Basic", "sharpen", "Sharpen", "triangle"},
        {"Basic", "letterbox", "Cinema bars", "rectangle.split.1x2"},
        {"Basic", "black-white", "Black & white", "circle.lefthalf.filled"},
        {"Basic", "sepia", "Sepia", "sun.dust"},
        {"Motion", "shake", "Shake", "waveform.path"},
        {"Motion", "zoom-pulse", "Zoom pulse", "plus.magnifyingglass"},
        {"Motion", "flash", "Flash", "bolt"},
        {"Motion", "strobe", "Strobe", "light.max"},
        {"Motion", "slow-zoom", "Ken Burns", "arrow.up.left.and.arrow.down.right"},
        {"Retro", "rgb-split", "Glitch", "square.stack.3d.forward.dottedline"},
        {"Retro", "vhs", "VHS", "tv"},
        {"Retro", "light-leak", "Light leak", "sun.max"},
        {"Retro", "scanlines", "Scanlines", "line.3.horizontal"},
        {"Retro", "posterize", "Posterize", "square.3.layers.3d"},
        {"Stylize", "bloom", "Bloom", "sparkles"},
        {"Stylize", "dreamy", "Dreamy", "cloud"},
        {"Stylize", "pixelate", "Pixelate", "square.grid.4x3.fill"},
        {"Stylize", "mirror", "Mirror", "arrow.left.and.right.righttriangle.left.righttriangle.right"},
        {"Stylize", "kaleidoscope", "Kaleidoscope", "hexagon"},
        {"Stylize", "comic", "Comic", "pencil.and.scribble"},
        {"Stylize", "edges", "Neon edges", "scribble"},
        {"Stylize", "invert", "Invert", "circle.righthalf.filled"},
    }};

    static constexpr std::array<Row, 20> transitionRows{{
        {"Basic", "dissolve", "Dissolve", "circle.lefthalf.striped.horizontal"},
        {"Basic", "dip-black", "Dip to black", "moon.fill"},
        {"Basic", "dip-white", "Dip to white", "sun.max.fill"},
        {"Basic", "blur", "Blur", "drop.fill"},
        {"Basic", "flash", "Flash", "bolt.fill"},
        {"Slide", "push-left", "Push left", "arrow.left.square"},
        {"Slide", "push-right", "Push right", "arrow.right.square"},
        {"Slide", "push-up", "Push up", "arrow.up.square"},
        {"Slide", "slide-left", "Slide left", "rectangle.lefthalf.inset.filled.arrow.left"},
        {"Slide", "slide-up", "Slide up", "rectangle.tophalf.inset.filled"},
        {"Wipe", "wipe-left", "Wipe left", "rectangle.righthalf.filled"},
        {"Wipe", "wipe-right", "Wipe right", "rectangle.lefthalf.filled"},
        {"Wipe", "wipe-down", "Wipe down", "rectangle.tophalf.filled"},
        {"Wipe", "circle", "Circle", "circle.circle"},
        {"Wipe", "split", "Split", "rectangle.split.2x1"},
        {"Camera", "zoom-in", "Zoom in", "plus.magnifyingglass"},
        {"Camera", "zoom-out", "Zoom out", "minus.magnifyingglass"},
        {"Camera", "spin", "Spin", "arrow.triangle.2.circlepath"},
        {"Camera", "glitch", "Glitch", "square.stack.3d.forward.dottedline"},
        {"Camera", "whip", "Whip pan", "wind"},
    }};

    // The two catalogues grouped by category, built once on first use (safe from several threads at once).
    [[nodiscard]] static const QList<Category> &effects();
    [[nodiscard]] static const QList<Category> &transitions();

    // The display name key of an effect or a transition id. The two catalogues are separate name spaces: an id
    // compared exactly (case and all) with no entry in the asked catalogue comes back unchanged.
    [[nodiscard]] static QString effectName(const QString &id);
    [[nodiscard]] static QString transitionName(const QString &id);
    // The name of the first entry with the id, walking the categories in order; the id itself when none has it.
    [[nodiscard]] static QString name(const QString &id, const QList<Category> &catalogue);
};

} // namespace tessary::editlab
