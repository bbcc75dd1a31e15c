// The single-generation studio: its rules (hero and grid, the marked tile, the state word, the status line, the
// banner, the composer's room, file kinds) and the screen offscreen over the runs fixture: the rendering tile while a
// run is under way with Stop waiting, the failure banner, the kinds and the service pill, and a tile opening its piece.
#include "Tessary/create/studio/StudioView.h"

#include "Tessary/create/studio/ComposerView.h"
#include "Tessary/create/studio/StudioFilmEngine.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/create/studio/ComposerTestSupport.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/ui/ItemGridChecks.h"

#include <QAbstractButton>
#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QEnterEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Hands each key back unchanged, so the status line checks compare against the wording of the keys
// themselves and need no translation table.
const StudioTexts kTexts = [](const QString &key) { return key; };

// Makes a picture with a fresh random id, so two pieces differ in identity even under the same
// title. It carries neither a local nor a source address. The provider name "Own" is what the
// status line checks later read back.
GeneratedAsset piece(const char *title)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = MediaKind::image;
    asset.title = QString::fromLatin1(title);
    asset.providerName = QStringLiteral("Own");
    asset.createdAt = QDateTime::currentDateTimeUtc();
    return asset;
}

// The titles are the positions "0" to count - 1, and position 0 stands for the newest piece, so a
// title read from a tile tells its place in the library. A count of 0 gives an empty library.
std::vector<GeneratedAsset> pieces(int count)
{
    std::vector<GeneratedAsset> made;
    // The byte array behind constData() lives until the end of the statement, and piece() copies
    // the text into a QString before then.
    for (int index = 0; index < count; ++index)
        made.push_back(piece(QByteArray::number(index).constData()));
    return made;
}

// Runs the event loop for several rounds because handling one event can post another, which a
// single pass might leave behind. It does not wait for time to pass, so a pending timer may still
// be outstanding afterwards.
void drain()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(StudioRules, HeroAndGridSplit)
{
    // heroPieces counts hero places that hold a piece, without the rendering tile. In each row
    // heroPieces and grid add up to count: no piece is dropped or shown twice.
    struct Row {
        int count;
        bool busy;
        int heroPieces;
        int grid;
    };
    // An idle hero takes up to three pieces, a busy one up to two, as the rendering tile uses a
    // place. With three pieces, starting a run therefore moves the third from the hero to the
    // grid; with ten, the grid grows from 7 to 8.
    for (const Row &row : std::initializer_list<Row>{{0, false, 0, 0}, {1, false, 1, 0}, {3, false, 3, 0}, {10, false, 3, 7},
             {0, true, 0, 0}, {2, true, 2, 0}, {3, true, 2, 1}, {10, true, 2, 8}}) {
        const std::vector<GeneratedAsset> assets = pieces(row.count);
        const StudioHero hero = studioHero(assets, row.busy);
        EXPECT_EQ(hero.rendering, row.busy);
        const int shown = int(hero.large.has_value()) + int(hero.side1.has_value()) + int(hero.side2.has_value());
        EXPECT_EQ(shown, row.heroPieces) << row.count << " busy " << row.busy;
        // Stops the test on a wrong size, because front() below would be undefined on an empty
        // grid.
        ASSERT_EQ(int(hero.grid.size()), row.grid) << row.count << " busy " << row.busy;
        // Newest first: the side column starts with the first piece while rendering, the grid after the hero.
        if (row.busy && row.count > 0)
            EXPECT_EQ(hero.side1->id, assets[0].id);
        if (!row.busy && row.count > 0)
            EXPECT_EQ(hero.large->id, assets[0].id);
        // The grid carries on where the hero stops: with ten pieces its first is assets[3] when
        // idle and assets[2] when busy.
        if (row.grid > 0)
            EXPECT_EQ(hero.grid.front().id, assets[std::size_t(row.heroPieces)].id);
    }

    const GeneratedAsset one = piece("One");
    // The arguments are the tile's piece, its position, the selected id and whether the library is
    // empty. A tile with a piece is marked by matching id. One without is marked just at position
    // 0 of an empty library with nothing selected, so a selected id is enough to unmark it.
    EXPECT_TRUE(studioIsSelected(one, 0, one.id, false));
    EXPECT_FALSE(studioIsSelected(one, 0, std::nullopt, false));
    EXPECT_TRUE(studioIsSelected(std::nullopt, 0, std::nullopt, true)) << "the first empty tile of an empty library";
    EXPECT_FALSE(studioIsSelected(std::nullopt, 1, std::nullopt, true));
    EXPECT_FALSE(studioIsSelected(std::nullopt, 0, one.id, true));
    EXPECT_FALSE(studioIsSelected(std::nullopt, 0, std::nullopt, false));
    EXPECT_EQ(studioSideWidth(1000), 360);
    EXPECT_EQ(studioSideWidth(400), 220) << "never narrower than 220";
    // When the first flag is set the room is 36. Without it the second flag decides, and makes a
    // difference of 54 (186 against 132).
    EXPECT_EQ(studioBottomPadding(true, true), 36);
    EXPECT_EQ(studioBottomPadding(false, true), 186);
    EXPECT_EQ(studioBottomPadding(false, false), 132);
    const QUuid id = QUuid::createUuid();
    // The id is random on each run, so repeatability is what can be checked here, not a particular
    // artwork.
    EXPECT_EQ(placeholderForID(id), placeholderForID(id)) << "stable for an id";
    EXPECT_EQ(placeholderTitle(PlaceholderArtwork::coral), QStringLiteral("Afterglow"));
}

TEST(StudioRules, StateWordStatusLineBannerAndFileKinds)
{
    struct Row {
        GenerationState state;
        const char *word;
        bool banner;
    };
    // A default quote is enough, since the expected words depend on which state it is and not on
    // the amounts in it.
    GenerationQuote quote;
    // Several states share a word: preparing and quoting both read "Preparing", idle and completed
    // both read "Saved". Of the states listed, failed alone raises the banner.
    for (const Row &row : std::initializer_list<Row>{{GenerationState::preparing(QStringLiteral("a")), "Preparing", false},
             {GenerationState::quoting(QStringLiteral("a")), "Preparing", false},
             {GenerationState::needsConfirmation(quote), "Ready", false},
             {GenerationState::running(QStringLiteral("a"), 0.5), "Creating", false},
             {GenerationState::failed(QStringLiteral("No")), "Needs attention", true}, {GenerationState::idle(), "Saved", false},
             {GenerationState::completed(), "Saved", false}}) {
        EXPECT_EQ(studioStateWord(row.state), QString::fromLatin1(row.word));
        EXPECT_EQ(studioShowsBanner(row.state), row.banner) << row.word;
    }
    // The second argument says whether the library is empty. A run takes precedence over it: true
    // is passed here and the line still reads "Creating with Own". A state waiting for
    // confirmation is not a run, so in the next two checks the flag chooses between the provider
    // line and the invitation.
    EXPECT_EQ(studioStatusLine(GenerationState::running(QString()), true, QStringLiteral("Own"), kTexts), QStringLiteral("Creating with Own"));
    EXPECT_EQ(studioStatusLine(GenerationState::needsConfirmation(quote), false, QStringLiteral("Own"), kTexts),
        QStringLiteral("Created with Own"));
    EXPECT_EQ(studioStatusLine(GenerationState::needsConfirmation(quote), true, QStringLiteral("Own"), kTexts),
        QStringLiteral("Your first directions will appear here"));

    // The ending is matched without regard to case, and the scheme makes no difference. A name
    // such as ".png" has nothing before its dot, so it counts as having no ending and falls to
    // other, as an unknown ending does.
    for (const auto &[address, kind] : std::initializer_list<std::pair<const char *, StudioFileKind>>{
             {"file:///a/b.PNG", StudioFileKind::picture}, {"https://x.example/c.mov", StudioFileKind::clip},
             {"file:///a/voice.Mp3", StudioFileKind::sound}, {"file:///a/noextension", StudioFileKind::other},
             {"file:///a/.png", StudioFileKind::other}, {"file:///a/b.xyz", StudioFileKind::other}}) {
        EXPECT_EQ(studioFileKind(QUrl(QString::fromLatin1(address))), kind) << address;
    }
}

TEST(StudioRules, TheFilmRowShowsForAClipOfAnOpenFilmWithTheEnginesName)
{
    // The settings' own engine, "kling", is deliberately absent from the engines list, and "swift"
    // is listed with an empty label. These two gaps exercise the fallbacks for the title.
    ProjectVideoSettings video;
    video.engine = QStringLiteral("kling");
    video.engineLabel = QStringLiteral("Kling (settings)");
    video.engines = {{QStringLiteral("cinema_v2"), QStringLiteral("Cinema 2"), std::nullopt, {}},
        {QStringLiteral("swift"), QString(), std::nullopt, {}}};
    const std::optional<QString> film = QStringLiteral("17");
    EXPECT_FALSE(studioFilmEngine(CreationKind::image, film, QStringLiteral("Rain"), video, video.engine)) << "pictures: no row";
    EXPECT_FALSE(studioFilmEngine(CreationKind::video, std::nullopt, QString(), video, video.engine)) << "no film open";
    // A film id that is present but empty counts as no film, the same as a missing one.
    EXPECT_FALSE(studioFilmEngine(CreationKind::video, QString(), QString(), video, video.engine));
    // The listed label first, then the settings' label of their own engine, then the id.
    const struct {
        std::optional<QString> current;
        QString title;
    } cases[] = {
        {QStringLiteral("cinema_v2"), QStringLiteral("Cinema 2")},
        {QStringLiteral("kling"), QStringLiteral("Kling (settings)")},
        {QStringLiteral("swift"), QStringLiteral("swift")},
        {QStringLiteral("veo"), QStringLiteral("veo")},
    };
    // "cinema_v2" has a listed label. "kling" is not listed but equals video.engine, so
    // engineLabel names it. "swift" is listed with an empty label and falls through to its id, and
    // "veo", known nowhere, does the same.
    for (const auto &each : cases) {
        const std::optional<StudioFilmEngine> shown = studioFilmEngine(CreationKind::video, film, QStringLiteral("Rain"), video, each.current);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->engineTitle, each.title) << each.current->toStdString();
        // The choices stay the two listed ones even when the current engine is not among them, as
        // with "kling" and "veo".
        EXPECT_EQ(shown->engines.size(), 2u);
    }
}

TEST(StudioViewWidget, TheRenderingTileTheBannerTheKindsAndATileOpeningItsPiece)
{
    ComposerFixture fixture;
    // Attached before the view is built; the end of the test reads the same object through
    // ShellRequests::of to see which sheets were asked for.
    ShellRequests::attach(*fixture.model);
    // Enabling two kinds fixes both the number and the order of the kind buttons: index 0 is image
    // and index 1 is video in the checks below.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        document.ui.enabledCreationKinds = {CreationKind::image, CreationKind::video};
    });
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::image; });
    // Declared before the view, whose callback holds a reference to it, so that it is destroyed
    // after the view.
    std::vector<GeneratedAsset> opened;
    StudioView studio(*fixture.model, [&opened](const GeneratedAsset &asset) { opened.push_back(asset); });
    studio.resize(1200, 900);
    studio.show();
    drain();
    ASSERT_NE(studio.composer(), nullptr) << "the composer is docked at the foot";
    EXPECT_EQ(studio.stateWordLabel()->text(), QStringLiteral("Saved"));
    EXPECT_EQ(studio.statusLabel()->text(), QStringLiteral("Your first directions will appear here"));
    // An empty library still fills the hero with three placeholder tiles, the first of them
    // marked. The size is asserted because the lines below index into the list.
    ASSERT_EQ(studio.heroFrames().size(), 3);
    EXPECT_EQ(studio.heroFrames()[0]->titleText(), QStringLiteral("Open sky"));
    EXPECT_TRUE(studio.heroFrames()[0]->isMarked());
    EXPECT_EQ(studio.heroFrames()[2]->subtitleText(), QStringLiteral("Visual direction"));
    EXPECT_TRUE(studio.gridFrames().isEmpty());
    ASSERT_EQ(studio.kindButtons().size(), 2);
    EXPECT_TRUE(studio.kindButtons()[0]->isChecked());
    EXPECT_FALSE(studio.banner()->isVisible());

    // Four pieces: three in the hero, the oldest in the grid; a click selects and opens it.
    fixture.model->library().setAssets(pieces(4));
    drain();
    ASSERT_EQ(studio.gridFrames().size(), 1);
    EXPECT_EQ(studio.statusLabel()->text(), QStringLiteral("Created with Own"));
    // The click has two effects: the callback receives the piece and the library records its id as
    // selected. The tile is fetched again after draining instead of being kept, so the mark is
    // checked on whichever tile is current.
    studio.gridFrames().front()->click();
    drain();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fixture.model->library().selectedAssetID(), std::optional(opened.front().id));
    EXPECT_TRUE(studio.gridFrames().front()->isMarked());
    // An empty tile clears the selection and opens nothing.
    fixture.model->library().setAssets(pieces(1));
    drain();
    studio.heroFrames()[1]->click();
    drain();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(fixture.model->library().selectedAssetID().has_value());

    // A run: the rendering tile with its message and progress; Stop waiting leaves the piece to the service.
    fixture.model->setGenerationState(GenerationState::running(QStringLiteral("Rendering the picture"), 0.5));
    drain();
    ASSERT_NE(studio.renderingFrame(), nullptr);
    EXPECT_EQ(studio.renderingFrame()->kindLabel()->text(), QStringLiteral("Creating image"));
    EXPECT_EQ(studio.renderingFrame()->messageLabel()->text(), QStringLiteral("Rendering the picture"));
    EXPECT_TRUE(studio.renderingFrame()->progressBar()->isVisible());
    EXPECT_EQ(studio.renderingFrame()->progressBar()->value(), 500);
    EXPECT_EQ(studio.stateWordLabel()->text(), QStringLiteral("Creating"));
    EXPECT_EQ(studio.statusLabel()->text(), QStringLiteral("Creating with Own"));
    EXPECT_EQ(studio.heroFrames().size(), 2) << "the side column holds the newest piece";
    // Stopping takes the model out of its busy state, and the view follows: renderingFrame()
    // becomes null and the third hero tile returns. The old frame must not be used after this
    // point.
    studio.renderingFrame()->stopButton()->click();
    drain();
    EXPECT_FALSE(fixture.model->generationState().isBusy());
    EXPECT_EQ(studio.renderingFrame(), nullptr);
    EXPECT_EQ(studio.heroFrames().size(), 3);

    // A failure: the banner with its words; the next state takes it down.
    fixture.model->setGenerationState(GenerationState::failed(QStringLiteral("The service is busy")));
    drain();
    EXPECT_TRUE(studio.banner()->isVisible());
    EXPECT_EQ(studio.bannerLabel()->text(), QStringLiteral("The service is busy"));
    EXPECT_EQ(studio.stateWordLabel()->text(), QStringLiteral("Needs attention"));
    fixture.model->setGenerationState(GenerationState::idle());
    drain();
    EXPECT_FALSE(studio.banner()->isVisible());

    // The kinds switch the draft; the pill and the settings raise the shell's sheets.
    studio.kindButtons()[1]->click();
    drain();
    EXPECT_EQ(fixture.model->draft().kind, CreationKind::video);
    EXPECT_TRUE(studio.kindButtons()[1]->isChecked());
    // No drain is needed here: click() runs its handlers before returning, and the request flags
    // are read from the shell object, not from a widget.
    studio.providerPill()->click();
    EXPECT_TRUE(ShellRequests::of(*fixture.model)->showingProviderManager());
    studio.settingsButton()->click();
    EXPECT_TRUE(ShellRequests::of(*fixture.model)->showingGenerationSettings());
}

TEST(StudioViewWidget, TheGridIsOneListAndOneStopOfTheKeyboardOverEveryPieceMadeOrNot)
{
    ComposerFixture fixture;
    ShellRequests::attach(*fixture.model);
    std::vector<GeneratedAsset> opened;
    StudioView studio(*fixture.model, [&opened](const GeneratedAsset &asset) { opened.push_back(asset); });
    studio.resize(1200, 900);
    studio.show();
    studio.activateWindow();
    // Keyboard focus goes to the active window, so the key checks would mean nothing before
    // activation. The test stops here if the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&studio));
    // Three pieces in the hero, eleven in the grid.
    const std::vector<GeneratedAsset> assets = pieces(14);
    fixture.model->library().setAssets(assets);
    drain();
    TileGrid *grid = studio.grid();
    ASSERT_EQ(grid->itemCount(), 11);
    for (GalleryFrame *tile : studio.gridFrames())
        EXPECT_EQ(tile->focusPolicy(), Qt::NoFocus) << "the grid takes the keyboard, not each tile";

    GridUnderTest under;
    under.grid = grid;
    under.before = studio.heroFrames().back();
    // The grid holds the older pieces, each named by its title and kind.
    for (int index = 0; index < grid->itemCount(); ++index) {
        // Pieces are looked up by the grid's own key, the id as text, so the list of names follows
        // the order the grid reports instead of assuming the library's. The first of them, for
        // example, is "3, Image".
        const auto found = std::find_if(assets.begin(), assets.end(),
            [&](const GeneratedAsset &asset) { return asset.id.toString() == grid->itemKey(index); });
        ASSERT_NE(found, assets.end());
        under.names << QStringLiteral("%1, Image").arg(found->title);
    }
    // Passed as a function so the shared check can ask at any moment what has been opened so far.
    // The ids are turned into text the same way as the grid's keys, which makes the two
    // comparable.
    under.opened = [&opened] {
        QStringList keys;
        for (const GeneratedAsset &asset : opened)
            keys << asset.id.toString();
        return keys;
    };
    under.hasMenus = false;
    // The check on the next line takes opened.back(), so it relies on at least one piece having
    // been opened through the grid here.
    expectKeyboardAndTreeOfGrid(under);
    EXPECT_EQ(fixture.model->library().selectedAssetID(), std::optional(opened.back().id)) << "opening selects as a click does";
}

TEST(StudioRules, TheGridMakesEveryTileBelowAFewHundredAndOnlyTheRowsInViewPastThem)
{
    // n columns need 240 n + 10 (n - 1) px: two need 490, and four need 990, which fits in 1000
    // where five would need 1240. A width of 0 still gives one column, so dividing by the column
    // count stays possible.
    EXPECT_EQ(studioGridColumns(0), 1);
    EXPECT_EQ(studioGridColumns(489), 1);
    EXPECT_EQ(studioGridColumns(490), 2) << "two columns of 240 and the gap between them";
    EXPECT_EQ(studioGridColumns(1000), 4);
    // Rows are 220 px tall with 10 px between them and none after the last. Five pieces in four
    // columns make two rows: 220 + 10 + 220 = 450.
    EXPECT_EQ(studioGridHeight(0, 4), 0);
    EXPECT_EQ(studioGridHeight(1, 4), 220);
    EXPECT_EQ(studioGridHeight(5, 4), 450);
    // Rows are 230 px apart; a view of rows 10 to 12 makes rows 9 to 13 (one more either side); past the end, none.
    const struct {
        // top and bottom are the visible span in px from the grid's top; window is a half-open
        // range of piece positions, its second number one past the last tile.
        std::size_t count;
        int top;
        int bottom;
        StudioGridWindow window;
    } cases[] = {
        {199, 100000, 100500, {0, 199}},
        {400, 0, 689, {0, 16}},
        {400, 0, 690, {0, 20}},
        {400, 2300, 2989, {36, 56}},
        {401, 22950, 23500, {392, 401}},
        {400, 999999, 1000500, {400, 400}},
        {400, -50, 10, {0, 8}},
    };
    // With 199 pieces all are made wherever the view is. With 400, a bottom of 689 lies in row 2,
    // so rows 0 to 3 make 16 tiles; at 690 row 3 comes into view and row 4 is added, giving 20.
    // The 401 case starts at row 98 (98 x 4 = 392) and is cut at the count, and a top above the
    // grid is held at row 0.
    for (const auto &each : cases)
        EXPECT_EQ(studioGridWindow(each.count, 4, each.top, each.bottom), each.window) << each.count << " at " << each.top;
}

TEST(StudioViewWidget, AClipsTilePlaysOnlyWhilePointedAtAndALargeLibraryMakesOnlyTheTilesInView)
{
    ComposerFixture fixture;
    ShellRequests::attach(*fixture.model);
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::image; });
    int players = 0;
    // Points at the latest engine without owning it; ownership goes to the caller of the factory.
    // It may be read just while that player exists, so its checks come before the Leave event.
    FakePlayerEngine *loop = nullptr;
    StudioView studio(*fixture.model, {});
    studio.setLoopEngine([&]() -> std::unique_ptr<PlayerEngine> {
        ++players;
        auto engine = std::make_unique<FakePlayerEngine>();
        loop = engine.get();
        return engine;
    });
    studio.resize(1200, 900);
    studio.show();
    std::vector<GeneratedAsset> library = pieces(3);
    // Position 0 is the newest piece and so lands in the first hero tile. It has both addresses,
    // which lets the test tell which one is preferred.
    library[0].kind = MediaKind::video;
    library[0].sourceURL = QUrl(QStringLiteral("https://media.example/harbour.mp4"));
    library[0].localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/harbour-local.mp4"));
    fixture.model->library().setAssets(library);
    drain();
    GalleryFrame *clip = studio.heroFrames().front();
    ASSERT_EQ(clip->clipURL(), library[0].localURL) << "the local copy plays before the source";
    EXPECT_EQ(studio.heroFrames()[1]->clipURL(), std::nullopt) << "a picture has no clip";
    EXPECT_EQ(clip->loopPlayer(), nullptr) << "no player before the pointer comes";
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    // sendEvent delivers the event before it returns, so the player can be checked straight away
    // without draining.
    QCoreApplication::sendEvent(clip, &enter);
    ASSERT_NE(clip->loopPlayer(), nullptr);
    EXPECT_TRUE(clip->showsBadge());
    EXPECT_EQ(players, 1);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->calls.contains(QStringLiteral("source file:///tmp/harbour-local.mp4"))) << loop->calls.join(u',').toStdString();
    EXPECT_TRUE(loop->calls.contains(QStringLiteral("play")));
    EXPECT_TRUE(loop->isMuted()) << "the loop plays without sound";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(clip, &leave);
    EXPECT_EQ(clip->loopPlayer(), nullptr) << "the player goes with the pointer";
    QEnterEvent picture(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    // Pointing at a picture must not even ask the factory for an engine, which is why players is
    // still 1.
    QCoreApplication::sendEvent(studio.heroFrames()[1], &picture);
    EXPECT_EQ(studio.heroFrames()[1]->loopPlayer(), nullptr);
    EXPECT_EQ(players, 1);

    // Six hundred pieces: the grid is as tall as all its rows, but only the rows in view have tiles; scrolled to
    // its end, the last piece's tile is made and the first ones are gone.
    fixture.model->library().setAssets(pieces(600));
    drain();
    // Lets real time pass, so short timers can fire and the layout can settle before tiles are
    // counted; draining alone returns once the queue is empty.
    QTest::qWait(20);
    drain();
    const QList<GalleryFrame *> first = studio.gridFrames();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.size(), 100) << "a screenful, not 597 tiles";
    // Titles are positions, and the hero holds "0" to "2", so the grid begins at "3" and ends at
    // "599".
    EXPECT_EQ(first.front()->asset()->title, QStringLiteral("3"));
    QScrollBar *bar = studio.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    drain();
    // Taken afresh after scrolling: the tiles in the first list may be gone by now, so titles are
    // compared and the old pointers are left alone.
    const QList<GalleryFrame *> last = studio.gridFrames();
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LT(last.size(), 100);
    EXPECT_EQ(last.back()->asset()->title, QStringLiteral("599"));
    EXPECT_NE(last.front()->asset()->title, QStringLiteral("3"));
    // A tile made on the way still opens its piece.
    last.back()->click();
    drain();
    EXPECT_EQ(fixture.model->library().selectedAssetID(), std::optional(last.back()->asset()->id));
}
