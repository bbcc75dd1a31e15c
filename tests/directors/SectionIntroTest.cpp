// The section introduction and its tiles: purpose text, the strip of the section's examples, hover loops, what a
// tile's activation does, and a picture for the gallery; the style shelf's choice of styles and its tiles' loops.
#include "Tessary/directors/SectionIntro.h"
#include "Tessary/directors/ShowcaseListening.h"
#include "Tessary/directors/ShowcasePlayerSheet.h"
#include "Tessary/directors/StyleShelf.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// Feeds the introduction, its tiles, the style shelf and the player sheet with fixed examples,
// drawn posters and fake engines, so that nothing is fetched or really played. This document
// enters the model through the configuration source; the section introduction then reads its
// examples from the model and builds tiles from them. Tiles and sheets are also built alone from a
// single item. Engine factories have to be replaced before a hover or a sheet needs one. Results
// are read from recorded callbacks, the child widgets present and their sizes, and one test saves
// pictures instead of comparing them.
constexpr char kShowcase[] = R"({"sections": {
    "image": [
        {"id": "harbour", "kind": "image", "title": "Harbour at dusk", "model_label": "Studio v3", "aspect": "16:9",
         "prompt": "A harbour at dusk", "poster": "https://cdn.example/harbour.jpg"},
        {"id": "portrait", "kind": "image", "title": "Fisherman", "aspect": "1:1", "poster": "https://cdn.example/p.jpg"},
        {"id": "ferry", "kind": "video", "title": "Night ferry", "aspect": "16:9", "poster": "https://cdn.example/f.jpg",
         "loop": "https://cdn.example/f.mp4"},
        {"id": "song", "kind": "audio", "title": "Harbour lights", "model_label": "Songs v4",
         "audio": "https://cdn.example/song.mp3"},
        {"id": "russian", "kind": "image", "poster": "https://cdn.example/ru.jpg", "languages": ["ru"]}]}})";

// Posters drawn here: a gradient per address, no network.
QCoro::Task<std::optional<QImage>> drawnPoster(QUrl url, double)
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 180);
    // The hue comes from the address, so different posters can be told apart. The second colour
    // lies 60 degrees on and wraps round: hue 330 goes with 30.
    const int hue = int(qHash(url.toString()) % 360);
    gradient.setColorAt(0, QColor::fromHsv(hue, 160, 200));
    gradient.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    co_return image;
}

// The configuration source has to be in the environment before makeModel runs, since the model is
// built from that environment.
struct IntroFixture : ModelFixture {
    IntroFixture()
    {
        TessaryRemoteConfiguration document = configuration("1");
        document.ui.showcase = JSONValue::parse(QByteArray(kShowcase));
        source = std::make_shared<FakeConfigurationSource>(document);
        environment.configurationSource = source;
        model = makeModel();
    }
    // A member of the derived fixture, so it is destroyed before the environment in the base that
    // it was built from.
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST(SectionIntro, ShowsItsPurposeAndTheSectionsExamplesForTheLanguage)
{
    IntroFixture fixture;
    std::vector<QString> tried;
    SectionIntro intro(*fixture.model, QStringLiteral("image"), false, std::nullopt, true,
        [&](const ShowcaseItem &item) { tried.push_back(item.id); }, nullptr, drawnPoster);
    EXPECT_TRUE(intro.purposeLabel()->text().startsWith(QStringLiteral("Make a picture from one sentence")));
    // Five examples are configured, but "russian" is meant for "ru" alone and gets no tile here.
    ASSERT_EQ(intro.tiles().size(), 4u);
    EXPECT_EQ(intro.tiles()[0]->item().id, QStringLiteral("harbour"));
    // The picture tiles differ in width with their shape, 313 for 16:9 and 180 for 1:1; the sound
    // has no shape and is 220 wide.
    EXPECT_EQ(intro.tiles()[0]->width(), 313);
    EXPECT_EQ(intro.tiles()[1]->width(), 180);
    EXPECT_EQ(intro.tiles()[3]->width(), 220);

    // An image tries itself; a clip without a full video too.
    intro.tiles()[0]->activate();
    intro.tiles()[2]->activate();
    EXPECT_EQ(tried, (std::vector<QString>{QStringLiteral("harbour"), QStringLiteral("ferry")}));

    // A key outside the table has no purpose; a section without examples shows no strip.
    SectionIntro home(*fixture.model, QStringLiteral("home"), false, std::nullopt, true, {}, nullptr, drawnPoster);
    EXPECT_TRUE(home.purposeLabel()->isHidden());
    EXPECT_TRUE(home.tiles().empty());
    // The same section as above with the fifth argument false: the purpose stays hidden although
    // "image" has one.
    SectionIntro quiet(*fixture.model, QStringLiteral("image"), false, std::nullopt, false, {}, nullptr, drawnPoster);
    EXPECT_TRUE(quiet.purposeLabel()->isHidden());
}

TEST(ShowcaseTile, HoverStartsOneLoopLeavingStopsItAndASoundPlaysThroughTheOneListening)
{
    const auto clip = ShowcaseItem::fromJSON(JSONValue::parse(R"({"id": "ferry", "kind": "video",
        "poster": "https://cdn.example/f.jpg", "loop": "https://cdn.example/f.mp4"})"));
    ASSERT_TRUE(clip);
    ShowcaseListening listening([] { return std::make_unique<FakePlayerEngine>(); });
    ShowcaseTile tile(*clip, {}, false, listening, drawnPoster);
    // Replaced before the first hover, because hovering is what creates the loop and its engine.
    tile.makeLoopEngine = [] { return std::make_unique<FakePlayerEngine>(); };
    tile.show();
    EXPECT_EQ(tile.loop(), nullptr);
    tile.setHovered(true);
    ASSERT_NE(tile.loop(), nullptr);
    EXPECT_EQ(tile.loop()->url(), QUrl(QStringLiteral("https://cdn.example/f.mp4")));
    EXPECT_EQ(tile.findChildren<StyleLoopPlayer *>().size(), 1);
    // The loop plays beneath the card's shade, caption and badges: it is not the topmost layer.
    const QList<QWidget *> layers = tile.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Child widgets are listed in stacking order, bottom first, so last() is the topmost layer.
    EXPECT_EQ(qobject_cast<StyleLoopPlayer *>(layers.last()), nullptr);
    // A repeated hover must keep the running loop and not lay a second one over it.
    tile.setHovered(true);
    EXPECT_EQ(tile.findChildren<StyleLoopPlayer *>().size(), 1);
    tile.setHovered(false);
    EXPECT_EQ(tile.loop(), nullptr);
    // Looked up without running the event loop in between: a player that was merely hidden, or
    // still a child waiting for deletion, would be found here.
    EXPECT_TRUE(tile.findChildren<StyleLoopPlayer *>().isEmpty());

    const auto song = ShowcaseItem::fromJSON(JSONValue::parse(R"({"id": "song", "kind": "audio",
        "audio": "https://cdn.example/song.mp3"})"));
    ShowcaseTile sound(*song, {}, true, listening, drawnPoster);
    EXPECT_TRUE(sound.isRow());
    sound.activate();
    EXPECT_TRUE(sound.isPlaying());
    // The second activation of the same tile toggles the sound off again.
    sound.activate();
    EXPECT_FALSE(sound.isPlaying());
}

TEST(SectionIntro, PictureOfTheImageSectionWithItsPostersAndASoundRow)
{
    // Comes before any widget is built, so the text is drawn in the bundled fonts and not in
    // whatever the machine has.
    registerBundledFonts();
    IntroFixture fixture;
    const ColorScheme before = Appearance::instance().colorScheme();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Set before the host and the introduction are built, so each turn starts with its own
        // scheme. The palette below gives the host the matching background.
        Appearance::instance().setColorScheme(scheme);
        QWidget host;
        host.setPalette(paletteFor(scheme));
        host.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *intro = new SectionIntro(*fixture.model, QStringLiteral("image"), true,
            SectionIntro::Alternative{QStringLiteral("Or make a whole film"), {}}, true, [](const ShowcaseItem &) {},
            &host, drawnPoster);
        layout->addWidget(intro);
        // Takes the height that is left, so the introduction keeps its own height at the top of
        // the 340 pixels.
        layout->addStretch(1);
        host.resize(1260, 340);
        host.show();
        // Guards the index 3 on the next line.
        ASSERT_EQ(intro->tiles().size(), 4u);
        EXPECT_TRUE(intro->tiles()[3]->isRow());
        // Lets pending layout and drawing happen before the picture is taken.
        QCoreApplication::processEvents();
        saveUiScreenshot(host, QStringLiteral("SectionIntro-image-") + (scheme == ColorScheme::dark ? u"dark" : u"light"));
    }
    Appearance::instance().setColorScheme(before);
}

TEST(StyleShelf, TheServersStylesWinWhenMoreOnlyStylesWithAPictureOrClipAndATileLoopsWhileHovered)
{
    // A null thumbnail or video leaves that address unset, which is how a style with nothing to
    // show is made.
    const auto option = [](const char *id, const char *thumbnail, const char *video) {
        StoryboardCreationOptionConfiguration style;
        style.id = QString::fromLatin1(id);
        style.label = QString::fromLatin1(id);
        if (thumbnail)
            style.thumbnailURL = ConfigurationURL::parse(QString::fromLatin1(thumbnail));
        if (video)
            style.videoURL = ConfigurationURL::parse(QString::fromLatin1(video));
        return style;
    };
    WorkspaceConfiguration workspace;
    StoryboardCreationConfiguration creation;
    StoryboardCreationStepConfiguration step;
    StoryboardCreationFieldConfiguration gallery;
    gallery.type = StoryboardCreationFieldType::styleGallery;
    gallery.options = std::vector{option("noir", "https://cdn.example/noir.jpg", nullptr), option("bare", nullptr, nullptr)};
    step.fields = {gallery};
    creation.steps = {step};
    workspace.creation = creation;
    const std::vector<StoryboardCreationOptionConfiguration> server{option("anime", nullptr, "https://cdn.example/a.mp4")};
    auto ids = [](const std::vector<StoryboardCreationOptionConfiguration> &styles) {
        QStringList found;
        for (const auto &style : styles)
            found.append(style.id);
        return found;
    };
    // Two configured against one from the service: the configured ones, without the one that has nothing to show.
    EXPECT_EQ(ids(shelfStyles(workspace, server)), QStringList({QStringLiteral("noir")}));
    const std::vector<StoryboardCreationOptionConfiguration> more{option("anime", nullptr, "https://cdn.example/a.mp4"),
        option("clay", "https://cdn.example/c.jpg", nullptr), option("ink", "https://cdn.example/i.jpg", nullptr)};
    // Three styles from the server outnumber the two configured ones, so the server's list is
    // taken whole and in its own order. A clip without a thumbnail is enough to be kept.
    EXPECT_EQ(ids(shelfStyles(workspace, more)),
        QStringList({QStringLiteral("anime"), QStringLiteral("clay"), QStringLiteral("ink")}));
    // Without a workspace and without server styles the shelf is empty.
    EXPECT_TRUE(shelfStyles(std::nullopt, {}).empty());

    StyleTile tile(option("anime", nullptr, "https://cdn.example/a.mp4"));
    tile.makeLoopEngine = [] { return std::make_unique<FakePlayerEngine>(); };
    tile.resize(200, StyleTile::kHeight);
    tile.show();
    EXPECT_EQ(tile.loop(), nullptr);
    tile.setHovered(true);
    ASSERT_NE(tile.loop(), nullptr);
    // The loop is asked to play as soon as it exists, with no further call from the tile's user.
    EXPECT_TRUE(tile.loop()->engine()->isPlayRequested());
    tile.setHovered(false);
    EXPECT_EQ(tile.loop(), nullptr);
    EXPECT_TRUE(tile.findChildren<StyleLoopPlayer *>().isEmpty());
}

TEST(ShowcasePlayerSheet, PlaysTheClipOnceShownAndTryThisClosesTheSheetFirst)
{
    const auto clip = ShowcaseItem::fromJSON(JSONValue::parse(R"({"id": "ferry", "kind": "video", "title": "Ferry",
        "prompt": "A ferry", "poster": "https://cdn.example/f.jpg", "video": "https://cdn.example/f.mp4"})"));
    ASSERT_TRUE(clip);
    TessaryVideoPlayer::Services services = TessaryVideoPlayer::Services::program();
    // The other services stay as the program has them; only the engine is replaced, before the
    // sheet copies or uses them.
    services.makeEngine = [] { return std::make_unique<FakePlayerEngine>(); };
    std::vector<QString> events;
    ShowcasePlayerSheet sheet(*clip, [&](const ShowcaseItem &item) { events.push_back(QStringLiteral("try ") + item.id); },
        services);
    QObject::connect(&sheet, &ShowcasePlayerSheet::closeRequested, [&] { events.push_back(QStringLiteral("close")); });
    sheet.show();
    ASSERT_NE(sheet.player(), nullptr);
    ASSERT_NE(sheet.tryButton(), nullptr);
    sheet.tryButton()->click();
    // The order matters: the sheet asks to be closed before the example is handed over, so
    // whatever the example opens does not come up behind it.
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("close"), QStringLiteral("try ferry")}));

    ShowcasePlayerSheet untried(*clip, {}, services);
    // Without a callback there is nothing to try, so the button is not created at all.
    EXPECT_EQ(untried.tryButton(), nullptr);
}

TEST(ShowcasePlayerSheet, ThePaneFollowsTheClipsShape)
{
    // From a ratio of 1.3 upwards the height is 360 and the width follows: 4:3 gives 480, while
    // 21:9 would give 840 and is held at 640. Below 1.3 the height is 520: 9:16 gives 292.5,
    // rounded to 293.
    const struct {
        const char *aspect;
        QSize pane;
    } cases[] = {
        {"16:9", {640, 360}}, // wide: 360 high, as wide as the shape makes it
        {"21:9", {640, 360}}, // wider still: no more than 640
        {"4:3", {480, 360}},
        {"1:1", {520, 520}}, // narrower than 1.3: 520 high
        {"9:16", {293, 520}},
        {"", {520, 520}}, // no shape counts as square
    };
    for (const auto &entry : cases) {
        ShowcaseItem item;
        // An empty string in the table leaves the aspect unset, so that row tests a missing shape
        // and not an empty text.
        if (*entry.aspect)
            item.aspect = QString::fromLatin1(entry.aspect);
        EXPECT_EQ(ShowcasePlayerSheet::paneSize(item), entry.pane) << entry.aspect;
    }
}
