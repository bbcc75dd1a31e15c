#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/MusicValues.h"
#include "Tessary/tools/runs/CatalogEntries.h"

#include <QColor>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One price the Tools section shows: its key, and the standard draft of the kind (and music mode) it prices.
struct HomeQuoteKind {
    QString key;
    CreationKind kind;
    MusicMode musicMode;
};
// "image", "video", "music" and "sounds", in that order.
[[nodiscard]] const std::vector<HomeQuoteKind> &homeQuoteKinds();
// The price keys not priced yet, in table order (a key once priced is never asked again while the screen lives).
[[nodiscard]] std::vector<HomeQuoteKind> homeMissingQuotes(const std::map<QString, double> &quotes);
// The translated "≈ %@ cr" filled with the credits of a priced key, none otherwise.
[[nodiscard]] std::optional<QString> homePriceText(const std::map<QString, double> &quotes, const QString &key,
    const QString &language, const QString &format);

// One tile of the Tools section and what its click does.
struct HomeTileSpec {
    enum class Action {
        // The Create screen of `kind`, offering a reference file at once with `attach`.
        create,
        // The catalogue tool's run sheet.
        tool,
        // The trend picker.
        makeTheSame,
    };
    QString id;
    QString title; // a text key for the program's own tiles, the tool's title otherwise
    QString summary;
    QString symbol;
    std::optional<QString> price;
    Action action = Action::create;
    CreationKind kind = CreationKind::image;
    bool attach = false;
    std::optional<MusicMode> musicMode;
    std::optional<CatalogTool> tool;

    bool operator==(const HomeTileSpec &) const = default;
};

struct HomeTileGroup {
    QString title; // a text key
    QColor tint;
    std::vector<HomeTileSpec> tiles;
};

struct HomeTileInputs {
    std::vector<CatalogTool> tools;
    // The selected provider lists "generate_sound".
    bool soundToolListed = false;
    bool supportsTrends = false;
    std::map<QString, double> quotes;
    QString language;
    // The translated "≈ %@ cr".
    QString priceFormat = QStringLiteral("≈ %@ cr");
};

// The Tools section's groups (Image, Video, Audio, Effects), each with the tiles the catalogue and the service
// allow, in their fixed order; groups left without tiles are dropped.
[[nodiscard]] std::vector<HomeTileGroup> homeTileGroups(const HomeTileInputs &inputs);

} // namespace tessary
