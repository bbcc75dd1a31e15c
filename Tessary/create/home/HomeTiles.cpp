/*
 * Decides what the Tools section offers and which prices it still lacks, as plain values without
 * widgets. The quote table ties a price key to a kind of creation and a music mode; the prices at
 * hand are compared with it, and a found price becomes the text on a tile. The groups are built in
 * a fixed order, first from known tool ids, then from further form tools of the catalogue, and
 * those left empty are removed at the end.
 */
#include "Tessary/create/home/HomeTiles.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"

#include <QStringList>

#include <algorithm>

namespace tessary {

const std::vector<HomeQuoteKind> &homeQuoteKinds()
{
    // Music and sounds share a creation kind and differ in the mode, so a price is told apart by
    // its key and not by its kind.
    static const std::vector<HomeQuoteKind> kinds = {
        {QStringLiteral("image"), CreationKind::image, MusicMode::simple},
        {QStringLiteral("video"), CreationKind::video, MusicMode::simple},
        {QStringLiteral("music"), CreationKind::music, MusicMode::simple},
        {QStringLiteral("sounds"), CreationKind::music, MusicMode::sounds},
    };
    return kinds;
}

std::vector<HomeQuoteKind> homeMissingQuotes(const std::map<QString, double> &quotes)
{
    std::vector<HomeQuoteKind> missing;
    for (const HomeQuoteKind &kind : homeQuoteKinds()) {
        // The test is for the key and not the amount, so a price of 0 counts as known and is not
        // asked for again.
        if (!quotes.contains(kind.key))
            missing.push_back(kind);
    }
    return missing;
}

std::optional<QString> homePriceText(const std::map<QString, double> &quotes, const QString &key, const QString &language,
    const QString &format)
{
    const auto found = quotes.find(key);
    // An unknown price gives no text at all, which leaves the tile without a price line instead of
    // showing a zero.
    if (found == quotes.end())
        return std::nullopt;
    return mcp::fillFormat(format, {formatCredits(found->second, language)});
}

namespace {

const CatalogTool *findTool(const std::vector<CatalogTool> &tools, QStringView id)
{
    // The result points into the passed list, so it holds only while that list is unchanged; the
    // tile makers copy what they need from it.
    const auto found = std::find_if(tools.begin(), tools.end(), [&](const CatalogTool &tool) { return tool.id == id; });
    return found == tools.end() ? nullptr : &*found;
}

HomeTileSpec toolTile(const CatalogTool &tool)
{
    HomeTileSpec tile;
    tile.id = tool.id;
    tile.title = tool.title;
    tile.summary = tool.summary;
    tile.symbol = tool.icon;
    tile.price = tool.priceNote;
    tile.action = HomeTileSpec::Action::tool;
    // The tile carries a copy of the whole tool, so a click can launch it even after the
    // catalogue's list has been replaced.
    tile.tool = tool;
    return tile;
}

// The action keeps its default, create, and no tool is stored, so a click opens the Create screen
// with this kind and attach flag. The price comes from the quotes and not from the tool's own
// note.
HomeTileSpec createTile(const CatalogTool &tool, QString symbol, std::optional<QString> price, CreationKind kind, bool attach)
{
    HomeTileSpec tile;
    tile.id = tool.id;
    tile.title = tool.title;
    tile.summary = tool.summary;
    tile.symbol = std::move(symbol);
    tile.price = std::move(price);
    tile.kind = kind;
    tile.attach = attach;
    return tile;
}

// The named tools found, in the order given, as tool tiles.
void addNamed(std::vector<HomeTileSpec> &tiles, const std::vector<CatalogTool> &tools, const QStringList &ids)
{
    for (const QString &id : ids) {
        // An id the catalogue lacks is passed over, and the tiles after it move up.
        if (const CatalogTool *tool = findTool(tools, id))
            tiles.push_back(toolTile(*tool));
    }
}

// Every other tool of the group that runs through its form, in catalogue order.
void addFurther(std::vector<HomeTileSpec> &tiles, const std::vector<CatalogTool> &tools, const QString &group,
    const QStringList &excluded)
{
    for (const CatalogTool &tool : tools) {
        // The excluded ids have already been given their place by the caller; without the test
        // such a form tool would show up a second time.
        if (tool.group.compare(group, Qt::CaseInsensitive) == 0 && !excluded.contains(tool.id)
            && tool.run.kind == CatalogTool::Run::Kind::form)
            tiles.push_back(toolTile(tool));
    }
}

} // namespace

std::vector<HomeTileGroup> homeTileGroups(const HomeTileInputs &in)
{
    const auto price = [&](const char *key) { return homePriceText(in.quotes, QString::fromLatin1(key), in.language, in.priceFormat); };
    std::vector<HomeTileGroup> groups;

    HomeTileGroup image{QStringLiteral("Image"), QColor::fromRgbF(0.96f, 0.66f, 0.30f), {}};
    if (const CatalogTool *tool = findTool(in.tools, u"text_to_image")) {
        HomeTileSpec text = createTile(*tool, QStringLiteral("photo"), price("image"), CreationKind::image, false);
        text.summary = QStringLiteral("Describe a picture and get it in seconds");
        image.tiles.push_back(text);
        // One catalogue entry feeds two tiles. The copy keeps the price and the kind, then gets
        // its own id, wording and symbol and asks for a reference file. Without text_to_image both
        // tiles are absent.
        HomeTileSpec edit = text;
        edit.id = QStringLiteral("edit_image");
        edit.title = QStringLiteral("Edit image");
        edit.summary = QStringLiteral("A picture and what to change in it");
        edit.symbol = QStringLiteral("wand.and.stars");
        edit.attach = true;
        image.tiles.push_back(edit);
    }
    addNamed(image.tiles, in.tools, {QStringLiteral("image_upscale")});
    addFurther(image.tiles, in.tools, QStringLiteral("image"), {QStringLiteral("text_to_image"), QStringLiteral("image_upscale")});
    groups.push_back(std::move(image));

    HomeTileGroup video{QStringLiteral("Video"), QColor::fromRgbF(1.0f, 0.435f, 0.38f), {}};
    if (const CatalogTool *tool = findTool(in.tools, u"text_to_video"))
        video.tiles.push_back(createTile(*tool, QStringLiteral("film"), price("video"), CreationKind::video, false));
    if (const CatalogTool *tool = findTool(in.tools, u"image_to_video"))
        video.tiles.push_back(createTile(*tool, QStringLiteral("photo.on.rectangle"), price("video"), CreationKind::video, true));
    // The list is used twice: it sets the order of the named tiles and then keeps the same tools
    // out of the further ones.
    const QStringList videoTools = {QStringLiteral("edit_video"), QStringLiteral("lip_sync"), QStringLiteral("video_upscale"),
        QStringLiteral("motion_control")};
    addNamed(video.tiles, in.tools, videoTools);
    addFurther(video.tiles, in.tools, QStringLiteral("video"),
        QStringList{QStringLiteral("text_to_video"), QStringLiteral("image_to_video")} + videoTools);
    groups.push_back(std::move(video));

    HomeTileGroup audio{QStringLiteral("Audio"), QColor::fromRgbF(0.66f, 0.40f, 0.97f), {}};
    if (const CatalogTool *tool = findTool(in.tools, u"music"))
        audio.tiles.push_back(createTile(*tool, QStringLiteral("music.note"), price("music"), CreationKind::music, false));
    // This tile is built without a catalogue entry and sets the music mode itself; the music tile
    // above leaves the mode unset.
    if (in.soundToolListed) {
        HomeTileSpec sounds;
        sounds.id = QStringLiteral("sounds");
        sounds.title = QStringLiteral("Sounds");
        sounds.summary = QStringLiteral("A one-shot or a loop with tempo and key");
        sounds.symbol = QStringLiteral("speaker.wave.2");
        sounds.price = price("sounds");
        sounds.kind = CreationKind::music;
        sounds.musicMode = MusicMode::sounds;
        audio.tiles.push_back(sounds);
    }
    const QStringList audioTools = {QStringLiteral("text_to_speech"), QStringLiteral("dubbing")};
    addNamed(audio.tiles, in.tools, audioTools);
    addFurther(audio.tiles, in.tools, QStringLiteral("audio"), audioTools);
    groups.push_back(std::move(audio));

    HomeTileGroup effects{QStringLiteral("Effects"), QColor::fromRgbF(0.36f, 0.72f, 0.86f), {}};
    if (in.supportsTrends) {
        HomeTileSpec same;
        same.id = QStringLiteral("effects");
        same.title = QStringLiteral("Make the same");
        same.summary = QStringLiteral("Trends: a photo in, the same clip out");
        same.symbol = QStringLiteral("sparkles");
        same.action = HomeTileSpec::Action::makeTheSame;
        effects.tiles.push_back(same);
    }
    groups.push_back(std::move(effects));

    // Done last, so the groups that stay keep their order. With an empty catalogue, no sound tool
    // and trends supported, the result is the Effects group alone.
    std::erase_if(groups, [](const HomeTileGroup &group) { return group.tiles.empty(); });
    return groups;
}

} // namespace tessary
