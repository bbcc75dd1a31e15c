// The showcase catalogue: which items a document holds, which source a section takes, the language filter, the
// shape, and the built-in document.
#include "ConfigurationFixtures.h"

#include "Tessary/config/StudioUIConfiguration.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Keeps the order of the items, so comparing the result with a list checks order as well as
// membership.
QStringList ids(const std::vector<ShowcaseItem> &items)
{
    QStringList found;
    for (const ShowcaseItem &item : items)
        found.append(item.id);
    return found;
}

} // namespace

TEST(Showcase, ItemsNeedAnIdAKindAndTheirKindsMediaOverHttps)
{
    // Each refused row breaks one requirement: a non-empty id, a known lowercase kind, or that
    // kind's media over https. A video needs both its file and its loop, and an audio item needs
    // its sound; a poster does not stand in for it.
    struct Case {
        const char *item;
        bool kept;
    } const cases[] = {
        {R"({"id": "a", "kind": "image", "poster": "https://cdn.example/a.jpg"})", true},
        {R"({"id": 12345, "kind": "image", "poster": "HTTPS://cdn.example/a.jpg"})", true},
        {R"({"id": "", "kind": "image", "poster": "https://cdn.example/a.jpg"})", false},
        {R"({"kind": "image", "poster": "https://cdn.example/a.jpg"})", false},
        {R"({"id": "a", "kind": "Video", "poster": "https://cdn.example/a.jpg"})", false},
        {R"({"id": "a", "poster": "https://cdn.example/a.jpg"})", false},
        {R"({"id": "a", "kind": "image", "poster": "http://cdn.example/a.jpg"})", false},
        {R"({"id": "a", "kind": "image", "poster": "/a.jpg"})", false},
        {R"({"id": "a", "kind": "video", "video": "https://cdn.example/a.mp4", "loop": "https://cdn.example/l.mp4"})", true},
        {R"({"id": "a", "kind": "video", "video": "https://cdn.example/a.mp4"})", false},
        {R"({"id": "a", "kind": "audio", "poster": "https://cdn.example/a.jpg"})", false},
        {R"({"id": "a", "kind": "audio", "audio": "https://cdn.example/a.mp3"})", true},
        {R"([1])", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShowcaseItem::fromJSON(json(c.item)).has_value(), c.kept) << c.item;

    // One valid item with several odd fields. A bad optional field is dropped or converted and
    // does not cost the whole item.
    const auto item = ShowcaseItem::fromJSON(json(R"({"id": 12345, "kind": "audio", "title": "Harbour",
        "prompt": "piano", "model": "", "model_label": "Studio", "aspect": "1:1", "audio": "https://cdn.example/a.mp3",
        "reference": "http://cdn.example/r.jpg", "languages": ["EN-us", 5, null], "settings": {"instrumental": true},
        "voice_name": "Ada", "director": "mirel", "tool": "songs", "other": 1})"));
    // Stops the test here on failure, because the lines below dereference the optional.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, QStringLiteral("12345"));
    EXPECT_EQ(item->kind, ShowcaseItem::Kind::audio);
    // QString compares null and empty as equal, so either form passes here.
    EXPECT_EQ(item->model, QString());
    EXPECT_EQ(item->modelLabel, QStringLiteral("Studio"));
    // A reference over plain http is left out, while a required poster over http refuses the whole
    // item.
    EXPECT_FALSE(item->reference);
    // Codes are lowercased, the number 5 becomes text and null is skipped, so three entries give
    // two.
    EXPECT_EQ(item->languages, QStringList({QStringLiteral("en-us"), QStringLiteral("5")}));
    EXPECT_EQ(item->settings.at(QStringLiteral("instrumental")).asBool(), true);
    EXPECT_EQ(item->voiceName, QStringLiteral("Ada"));
    EXPECT_EQ(item->tool, QStringLiteral("songs"));
}

TEST(Showcase, AConfiguredSectionReplacesTheBuiltInOneWholeAndLanguagesFilterByTheirStart)
{
    // Only "image" survives: the video item has no media, "empty" holds nothing and "bad" is not a
    // list. Hence the size of 1 below.
    const auto configured = ShowcaseItem::sections(json(R"({
        "image": [
            {"id": "en", "kind": "image", "poster": "https://cdn.example/1.jpg", "languages": ["en"]},
            {"id": "en-us", "kind": "image", "poster": "https://cdn.example/2.jpg", "languages": ["en-us"]},
            {"id": "all", "kind": "image", "poster": "https://cdn.example/3.jpg"},
            {"id": "ru", "kind": "image", "poster": "https://cdn.example/4.jpg", "languages": ["ru", "e"]}],
        "video": [{"id": "dropped", "kind": "video"}],
        "empty": [],
        "bad": 3})"));
    EXPECT_EQ(configured.size(), 1u);

    // An entry matches when it starts with the language part of the request: "en-GB" is reduced to
    // "en", which "en" and "en-us" start with. The entry "e" is too short to match, and an item
    // without languages is shown to everyone.
    EXPECT_EQ(ids(ShowcaseItem::items(QStringLiteral("image"), &configured, QStringLiteral("en-GB"))),
        QStringList({QStringLiteral("en"), QStringLiteral("en-us"), QStringLiteral("all")}));
    EXPECT_EQ(ids(ShowcaseItem::items(QStringLiteral("image"), &configured, QStringLiteral("ru"))),
        QStringList({QStringLiteral("all"), QStringLiteral("ru")}));
    // An empty language turns the filter off, so all four items return.
    EXPECT_EQ(ShowcaseItem::items(QStringLiteral("image"), &configured, QString()).size(), 4u);

    // A section the configuration lacks (or whose items were all dropped) shows the built-in one; never a mix.
    const auto builtIn = ShowcaseItem::builtInSections();
    // Asserted because at() throws for a missing key.
    ASSERT_TRUE(builtIn.count(QStringLiteral("video")));
    EXPECT_EQ(ShowcaseItem::items(QStringLiteral("video"), &configured, QStringLiteral("en")),
        builtIn.at(QStringLiteral("video")));
    EXPECT_EQ(ShowcaseItem::items(QStringLiteral("music"), nullptr, QStringLiteral("en")),
        builtIn.at(QStringLiteral("music")));
    // A section found in neither source gives an empty list, not an error.
    EXPECT_TRUE(ShowcaseItem::items(QStringLiteral("nowhere"), &configured, QStringLiteral("en")).empty());
    // The id prefix "image-" serves here as the mark of a built-in item.
    for (const ShowcaseItem &item : ShowcaseItem::items(QStringLiteral("image"), &configured, QString()))
        EXPECT_FALSE(item.id.startsWith(QLatin1String("image-")));

    // The configuration's lookup reads its sections again only for another revision or showcase.
    StudioUIConfiguration ui;
    ui.showcase = json(R"({"sections": {"image": [{"id": "one", "kind": "image", "poster": "https://cdn.example/1.jpg"}]}})");
    EXPECT_EQ(ids(showcaseItems(QStringLiteral("7"), ui, QStringLiteral("image"), QStringLiteral("en"))),
        QStringList({QStringLiteral("one")}));
    // The revision stays "7" and only the showcase changes. A lookup keyed on the revision alone
    // would still answer "one".
    ui.showcase = json(R"({"sections": {"image": [{"id": "two", "kind": "image", "poster": "https://cdn.example/2.jpg"}]}})");
    EXPECT_EQ(ids(showcaseItems(QStringLiteral("7"), ui, QStringLiteral("image"), QStringLiteral("en"))),
        QStringList({QStringLiteral("two")}));
    ui.showcase.reset();
    EXPECT_EQ(showcaseItems(QStringLiteral("8"), ui, QStringLiteral("image"), QStringLiteral("en")),
        builtIn.at(QStringLiteral("image")));
}

TEST(Showcase, RatioIsTwoPositiveNumbersElseOne)
{
    // Takes an optional so that a missing aspect can be tested like a written one.
    const auto ratioOf = [](std::optional<QString> aspect) {
        ShowcaseItem item;
        item.aspect = std::move(aspect);
        return item.ratio();
    };
    // 16/9 has no exact binary form, so a tolerance is used; 9/16 is exactly 0.5625.
    EXPECT_NEAR(ratioOf(QStringLiteral("16:9")), 16.0 / 9.0, 1e-9);
    EXPECT_DOUBLE_EQ(ratioOf(QStringLiteral("9:16")), 0.5625);
    // Empty parts between colons are skipped, which leaves 4 and 3.
    EXPECT_DOUBLE_EQ(ratioOf(QStringLiteral("::4::3")), 4.0 / 3.0);
    // A zero, a single number, three numbers and plain letters each fall back to 1, so callers get
    // a usable shape without checking.
    for (const char *other : {"0:1", "2", "1:2:3", "a:b"})
        EXPECT_DOUBLE_EQ(ratioOf(QString::fromLatin1(other)), 1) << other;
    EXPECT_DOUBLE_EQ(ratioOf(std::nullopt), 1);
}
