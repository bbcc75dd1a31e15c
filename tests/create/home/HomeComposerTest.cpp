// The home screen's rules below its views: the chat composer's pictures, models and hand-off, the Tools section's
// groups and prices, and the shelves' sizes, captions and director requests.
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/HomeTiles.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// The literal must hold a JSON object, because the result of asObject() is dereferenced without a
// check. The object is returned by value, so it outlives the parsed value, which is gone once the
// return statement ends.
JSONValue::Object object(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// The entry must be one that CatalogTool::fromJSON accepts, as its result is dereferenced
// unchecked. An entry meant to be rejected cannot be tested through this helper.
CatalogTool tool(const char *json)
{
    return *CatalogTool::fromJSON(JSONValue::parse(QByteArray(json)));
}

// Stands in for a translator: it hands each text back unchanged, so the caption tests can compare
// against the English source text.
QString same(const QString &text)
{
    return text;
}

// Keeps the tiles' order, so comparing the result checks which tiles a group has and also how they
// are sorted.
std::vector<QString> ids(const HomeTileGroup &group)
{
    std::vector<QString> found;
    for (const HomeTileSpec &tile : group.tiles)
        found.push_back(tile.id);
    return found;
}

} // namespace

// A text or a number under "default" names the model by its id; with a Boolean or nothing there,
// the entry marked as default is taken. For the free model, the one named under "free_chat" goes
// before the entry marked free. Nothing marked means no model at all, not the first in the list.
TEST(HomeComposer, ModelsTheirDefaultAndTheFreeModel)
{
    // Only a fragment of an object, without its braces: each case adds them and, where needed, one
    // more key. The last entry has no id, so the list counts three models, not four.
    const char *models = R"("models":[{"id":"fast","label":"Fast"},{"id":"best","label":"Best","default":true},
        {"id":"gift","label":"Gift","free":true},{"label":"no id"}])";
    struct Case {
        const char *name;
        QByteArray document;
        std::optional<QString> model;
        std::optional<QString> free;
    };
    const Case cases[] = {
        {"a text default", "{" + QByteArray(models) + R"(,"default":"fast"})", QStringLiteral("fast"), QStringLiteral("gift")},
        // A flag names no model: the one the list marks.
        {"a Boolean default", "{" + QByteArray(models) + R"(,"default":true})", QStringLiteral("best"), QStringLiteral("gift")},
        {"a number default", "{" + QByteArray(models) + R"(,"default":7})", QStringLiteral("7"), QStringLiteral("gift")},
        {"no default: the marked one", "{" + QByteArray(models) + "}", QStringLiteral("best"), QStringLiteral("gift")},
        {"the free chat's model first", "{" + QByteArray(models) + R"(,"free_chat":{"model":"fast"}})", QStringLiteral("best"),
            QStringLiteral("fast")},
        {"nothing marked", R"({"models":[{"id":"a","label":"A"}]})", std::nullopt, std::nullopt},
        {"models not a list", R"({"models":{"id":"a"}})", std::nullopt, std::nullopt},
    };
    for (const Case &each : cases) {
        HomeComposerState state;
        // Each case reads into a fresh state, because a model chosen earlier survives a later read
        // and would hide what this document gives.
        state.readModels(object(each.document.constData()));
        EXPECT_EQ(state.modelID, each.model) << each.name;
        EXPECT_EQ(state.freeModelID, each.free) << each.name;
    }

    HomeComposerState state;
    // The joined QByteArray is a temporary that lives until the end of this statement, long enough
    // for object() to parse its characters and return a copy.
    state.readModels(object(QByteArray("{" + QByteArray(models) + "}").constData()));
    EXPECT_EQ(state.models.size(), 3u) << "the entry without an id is skipped";
    // Stands for a choice already made. It differs from the "best" that the list had marked, so
    // the next read shows whether a choice is kept or set back to a default.
    state.modelID = QStringLiteral("fast");
    // Another account's list without that model: the choice stays, the free model is replaced.
    state.readModels(object(R"({"models":[{"id":"other","label":"Other","default":true}]})"));
    EXPECT_EQ(state.modelID, QStringLiteral("fast"));
    // The free model is worked out anew on each read: "other" is not marked free, so the earlier
    // "gift" must not linger.
    EXPECT_FALSE(state.freeModelID);
    // A read replaces the models and does not add to them, so an empty list leaves none.
    state.readModels(object(R"({"models":[]})"));
    EXPECT_TRUE(state.models.empty());
}

// Follows one composer state through a whole sequence. Each step builds on the pictures and the
// failure text left by the steps before it, so the order of the calls matters.
TEST(HomeComposer, PicturesJudgedRefusedAndRemovedOnTheWay)
{
    HomeComposerState state;
    // The blanks and the line break around the words are there for the hand-off below, which must
    // carry the text trimmed.
    const QString text = QStringLiteral("  a poster for my band \n");
    EXPECT_TRUE(state.canSend(text)) << "no pictures block nothing";

    // The same file twice gives two pictures; each judgement fills the first one still being judged.
    state.choiceStarted();
    state.attachStarted(QStringLiteral("/p/cat.png"));
    state.attachStarted(QStringLiteral("/p/cat.png"));
    state.attachStarted(QStringLiteral("/p/dog.png"));
    // One picture still being judged is enough to block sending, whatever the text.
    EXPECT_FALSE(state.canSend(text));
    // The list is cat, cat, dog. This one judgement marks index 0 only; index 1 has the same path
    // but waits for its own.
    state.attachFinished(QStringLiteral("/p/cat.png"));
    ASSERT_EQ(state.attachments.size(), 3u);
    EXPECT_TRUE(state.attachments[0].judged);
    EXPECT_FALSE(state.attachments[1].judged);
    EXPECT_FALSE(state.canSend(text));

    // A picture removed while it is judged does not come back.
    state.removeAttachment(1);
    // The only cat left is already judged, so this late answer finds no picture to fill. It must
    // not add one either: the list stays at cat and dog.
    state.attachFinished(QStringLiteral("/p/cat.png"));
    ASSERT_EQ(state.attachments.size(), 2u);

    // A refusal takes the picture being judged and shows, after the other refusals of its choice, until the next
    // choice or send; a later picture of the same choice leaves it.
    state.attachFailed(QStringLiteral("/p/dog.png"), QStringLiteral("dog.png is not a picture"));
    // The refused dog is taken out, and the judged cat stays.
    ASSERT_EQ(state.attachments.size(), 1u);
    EXPECT_EQ(state.failure, QStringLiteral("dog.png is not a picture"));
    state.attachStarted(QStringLiteral("/p/empty.png"));
    state.attachFailed(QStringLiteral("/p/empty.png"), QStringLiteral("empty.png could not be read: the file is empty"));
    // Refusals of one choice are joined with a full stop and a blank, in the order they came in.
    EXPECT_EQ(state.failure, QStringLiteral("dog.png is not a picture. empty.png could not be read: the file is empty"));
    // An accepted picture after two refusals: it joins the list, yet the text about the refused
    // ones has to stay readable.
    state.attachStarted(QStringLiteral("/p/owl.png"));
    state.attachFinished(QStringLiteral("/p/owl.png"));
    EXPECT_TRUE(state.failure);
    state.choiceStarted();
    EXPECT_FALSE(state.failure) << "a new choice: the old refusals no longer hold";
    // Cat and owl are both judged by now, and the refused pictures no longer count.
    EXPECT_TRUE(state.canSend(text));

    // Text of nothing but blanks gives no hand-off. The attempt must also leave the pictures
    // alone, since the next call still has to hand both of them over.
    EXPECT_FALSE(state.takeHandoff(QStringLiteral(" \n ")));
    state.modelID = QStringLiteral("best");
    // Taking the hand-off moves the pictures out of the state, so they cannot be sent a second
    // time; the chosen model is the part that remains for the next message.
    const std::optional<GeneralChat::ChatHandoff> handoff = state.takeHandoff(text);
    ASSERT_TRUE(handoff);
    EXPECT_EQ(handoff->text, QStringLiteral("a poster for my band"));
    EXPECT_EQ(handoff->modelID, QStringLiteral("best"));
    // The files go over in the order they were attached: the first cat, then the owl. The removed
    // cat and the refused dog and empty picture are absent.
    EXPECT_EQ(handoff->pictureFiles, (std::vector<QString>{QStringLiteral("/p/cat.png"), QStringLiteral("/p/owl.png")}));
    EXPECT_TRUE(state.attachments.empty());
    EXPECT_FALSE(state.failure);
    EXPECT_EQ(state.modelID, QStringLiteral("best")) << "the model stays";
    // The state is empty of pictures here, and text alone is enough for another hand-off.
    const std::optional<GeneralChat::ChatHandoff> again = state.takeHandoff(text);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *handoff) << "two sends of one text are two hand-offs";
}

// The chip needs a free model. A missing second value does not hide it, and neither does 99.5; the
// limit is 100 itself. Without a free model even 0 shows nothing.
TEST(HomeComposer, TheFreeChipAndTheModelRows)
{
    const std::optional<QString> free = QStringLiteral("gift");
    EXPECT_TRUE(homeShowsFreeChip(free, std::nullopt));
    EXPECT_TRUE(homeShowsFreeChip(free, 99.5));
    EXPECT_FALSE(homeShowsFreeChip(free, 100));
    EXPECT_FALSE(homeShowsFreeChip(std::nullopt, 0));

    GeneralChat::Model model;
    model.id = QStringLiteral("m");
    model.label = QStringLiteral("Sonnet");
    // With no price set and no free mark, the row is the bare label, without a trailing separator.
    EXPECT_EQ(homeModelRowText(model, QStringLiteral("Free")), QStringLiteral("Sonnet"));
    model.creditsPerMessage = 2;
    // Only the start of the row and the digit are checked, so the wording around the number can
    // change without breaking the test.
    EXPECT_TRUE(homeModelRowText(model, QStringLiteral("Free")).startsWith(QStringLiteral("Sonnet · ")));
    EXPECT_TRUE(homeModelRowText(model, QStringLiteral("Free")).contains(QLatin1Char('2')));
    // The price of 2 is still set here: the free mark wins over it.
    model.isFree = true;
    EXPECT_EQ(homeModelRowText(model, QStringLiteral("Free")), QStringLiteral("Sonnet · Free"));
}

// Tiles follow a fixed order of their own, not the catalogue's. A group without tiles is left out,
// and a price comes from the quotes, where a missing quote and a quote of 0 are different things.
TEST(HomeTiles, GroupsFromTheCatalogue)
{
    HomeTileInputs inputs;
    inputs.language = QStringLiteral("en");
    // Listed on purpose in another order than the tiles expected below: background_remove stands
    // first here but last in its group. The tool in the Text group gets no tile.
    inputs.tools = {
        tool(R"({"id":"background_remove","group":"Image","title":"Cut out"})"),
        tool(R"({"id":"image_upscale","group":"Image","title":"Upscale"})"),
        tool(R"({"id":"text_to_image","group":"Image","title":"Picture"})"),
        tool(R"({"id":"generate_video","group":"Video","run":"mcp_tool","mcp_tool":"generate_video"})"),
        tool(R"({"id":"video_upscale","group":"Video"})"),
        tool(R"({"id":"lip_sync","group":"Video"})"),
        tool(R"({"id":"image_to_video","group":"Video"})"),
        tool(R"({"id":"music_stems","group":"Audio"})"),
        tool(R"({"id":"text_to_speech","group":"Audio"})"),
        tool(R"({"id":"transcribe","group":"Text"})"),
    };
    // Quotes are stored by kind, not by tool, so one "video" entry prices a tile such as
    // image_to_video. Nothing is quoted for music or sounds.
    inputs.quotes = {{QStringLiteral("image"), 0}, {QStringLiteral("video"), 1234}};
    std::vector<HomeTileGroup> groups = homeTileGroups(inputs);
    ASSERT_EQ(groups.size(), 3u) << "no trends: the Effects group is hidden";
    EXPECT_EQ(groups[0].title, QStringLiteral("Image"));
    // edit_image is expected although the catalogue above does not list it; the other three are.
    EXPECT_EQ(ids(groups[0]), (std::vector<QString>{QStringLiteral("text_to_image"), QStringLiteral("edit_image"),
                                  QStringLiteral("image_upscale"), QStringLiteral("background_remove")}));
    EXPECT_EQ(groups[0].tiles[0].price, QStringLiteral("≈ 0 cr")) << "a price of 0 is shown";
    // Making a picture from text starts without an attachment, while editing needs one; the two
    // neighbouring tiles differ in just this flag.
    EXPECT_FALSE(groups[0].tiles[0].attach);
    EXPECT_TRUE(groups[0].tiles[1].attach);
    EXPECT_EQ(groups[0].tiles[2].action, HomeTileSpec::Action::tool);
    EXPECT_EQ(ids(groups[1]), (std::vector<QString>{QStringLiteral("image_to_video"), QStringLiteral("lip_sync"),
                                  QStringLiteral("video_upscale")}))
        << "named tools in their order; a tool run as a screen is no tile";
    // The thousands separator follows the language set in the inputs, here English: 1234 becomes
    // 1,234.
    EXPECT_EQ(groups[1].tiles[0].price, QStringLiteral("≈ 1,234 cr"));
    EXPECT_TRUE(groups[1].tiles[0].attach);
    // The two tools come out in the reverse of their catalogue order, and there is no sounds tile
    // because soundToolListed was not set.
    EXPECT_EQ(ids(groups[2]), (std::vector<QString>{QStringLiteral("text_to_speech"), QStringLiteral("music_stems")}));

    // Without a catalogue: at most the sounds tile and the trend picker.
    HomeTileInputs bare;
    bare.soundToolListed = true;
    bare.supportsTrends = true;
    groups = homeTileGroups(bare);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(ids(groups[0]), std::vector<QString>{QStringLiteral("sounds")});
    EXPECT_EQ(groups[0].tiles[0].musicMode, MusicMode::sounds);
    // No price at all, as opposed to the quote of 0 above, which does give a text.
    EXPECT_FALSE(groups[0].tiles[0].price) << "not priced yet";
    EXPECT_EQ(groups[1].tiles[0].action, HomeTileSpec::Action::makeTheSame);
    // Default inputs have no tools, no sounds and no trends, so no empty group may be left
    // standing.
    EXPECT_TRUE(homeTileGroups({}).empty());
}

// A key already in the quotes is not asked for again, and the remaining ones keep their order.
TEST(HomeTiles, OnlyUnpricedKeysAreAsked)
{
    auto keys = [](const std::vector<HomeQuoteKind> &kinds) {
        QStringList found;
        for (const HomeQuoteKind &kind : kinds)
            found.append(kind.key);
        return found;
    };
    // Without any quotes all four keys are missing, which also fixes their full order.
    EXPECT_EQ(keys(homeMissingQuotes({})), (QStringList{QStringLiteral("image"), QStringLiteral("video"),
                                               QStringLiteral("music"), QStringLiteral("sounds")}));
    EXPECT_EQ(keys(homeMissingQuotes({{QStringLiteral("video"), 8}, {QStringLiteral("sounds"), 2}})),
        (QStringList{QStringLiteral("image"), QStringLiteral("music")}));
    // The fourth kind, with the key "sounds", has to carry the matching music mode.
    EXPECT_EQ(homeQuoteKinds()[3].musicMode, MusicMode::sounds);
}

TEST(HomeShelves, SizesCaptionsAndDirectorRequests)
{
    // The height stays 220 and the width is the aspect times 220, rounded and held between 88 and
    // 528. So 9:16 gives 123.75, hence 124, and 16:9 gives 391.1, hence 391. An aspect of 0.3
    // would give 66 and is raised to 88; 3.0 would give 660 and is cut to 528. A NaN aspect falls
    // to the smallest width.
    const std::pair<double, QSize> sizes[] = {{0.3, {88, 220}}, {0.4, {88, 220}}, {9.0 / 16.0, {124, 220}},
        {1.0, {220, 220}}, {16.0 / 9.0, {391, 220}}, {3.0, {528, 220}}, {std::nan(""), {88, 220}}};
    for (const auto &[aspect, size] : sizes)
        EXPECT_EQ(shelfNaturalSize(aspect), size) << aspect;

    AppTrend trend;
    trend.photoLabels = {QStringLiteral("You"), QStringLiteral("Friend")};
    // Two different prices, with the dearer one as the default: 60 in the caption shows that the
    // default resolution decides, not the lowest price.
    trend.prices = {{QStringLiteral("720p"), 30}, {QStringLiteral("1080p"), 60}};
    trend.defaultResolution = QStringLiteral("1080p");
    EXPECT_EQ(trendCardCaption(trend, QStringLiteral("en"), same), QStringLiteral("from 60 cr\n2 photos"));
    // 480p has no price here, so the caption falls back to the lower of 30 and 60.
    trend.defaultResolution = QStringLiteral("480p");
    EXPECT_EQ(trendCardCaption(trend, QStringLiteral("en"), same), QStringLiteral("from 30 cr\n2 photos"))
        << "a default missing from the prices: the smallest";
    // Without prices the whole first line goes, line break included, and a single label switches
    // the count to the singular.
    trend.prices.clear();
    trend.photoLabels = {QStringLiteral("You")};
    EXPECT_EQ(trendCardCaption(trend, QStringLiteral("en"), same), QStringLiteral("1 photo"));
    EXPECT_EQ(photoCountText(0, same), QStringLiteral("0 photos"));

    // A task is asked for by its own name whether the director is locked or not. Without one, a
    // locked director asks for "default" and an unlocked director for nothing.
    AccountDirector director;
    director.locked = true;
    EXPECT_EQ(directorShelfRequest(director), QStringLiteral("default"));
    director.task = QStringLiteral("ad");
    EXPECT_EQ(directorShelfRequest(director), QStringLiteral("ad"));
    director.locked = false;
    EXPECT_EQ(directorShelfRequest(director), QStringLiteral("ad"));
    director.task.reset();
    EXPECT_FALSE(directorShelfRequest(director)) << "the request is cleared";
}
