// The command palette: its rows as a pure function of what the model holds, and the widget over them.
#include "Tessary/app/CommandPalette.h"
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// The project's id gets a "p-" prefix so that it differs from the conversation's. The expected row
// id "film.f1" therefore proves that the row is keyed by the conversation and not by its project.
StoryChatConversation paletteFilm(const QString &id, const QString &title, qint64 videos = 3, qint64 scenes = 8)
{
    StoryChatConversation film;
    film.id = id;
    film.project.id = QStringLiteral("p-") + id;
    film.project.title = title;
    film.project.videoCount = videos;
    film.project.sceneCount = scenes;
    return film;
}

StoryboardProject paletteStoryboard(const QString &id, const QString &title)
{
    StoryboardProject project;
    project.id = id;
    project.title = title;
    project.sceneCount = 4;
    return project;
}

// Positions count from zero while titles count from one, so position 0 is shown as "Scene 1". The
// uid is derived from the position, so two scenes made with the same position would also share
// their uid and their row id.
StoryboardScene paletteScene(qint64 position, const QString &preview)
{
    StoryboardScene scene;
    scene.uid = QStringLiteral("uid-%1").arg(position);
    scene.id = scene.uid;
    scene.position = position;
    scene.promptPreview = preview;
    return scene;
}

// The id is random on each call, so a test that expects a certain asset row has to keep the asset
// and build the row id from it.
GeneratedAsset paletteAsset(const QString &title, const QString &prompt, MediaKind kind = MediaKind::image)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.title = title;
    asset.prompt = prompt;
    asset.kind = kind;
    return asset;
}

// With all four kinds enabled the palette lists 11 destinations: these four and seven that depend
// on no kind here. The row counts in the tests below are built on that 11.
PaletteSources allKinds()
{
    PaletteSources sources;
    sources.enabledCreationKinds = {CreationKind::image, CreationKind::video, CreationKind::music, CreationKind::speech};
    return sources;
}

// Keeps the order of the rows, so comparing the result with a list checks order, absence and
// duplicates at once.
QStringList rowIDs(const std::vector<PaletteRow> &rows)
{
    QStringList ids;
    for (const PaletteRow &row : rows)
        ids << row.id;
    return ids;
}

} // namespace

TEST(CommandPaletteRows, WithoutQueryTheFirst24InTheirOrder)
{
    PaletteSources sources = allKinds();
    sources.films = {paletteFilm(QStringLiteral("f1"), QStringLiteral("Harbour"))};
    sources.storyboards = {paletteStoryboard(QStringLiteral("s1"), QStringLiteral("Night train"))};
    sources.scenes = {paletteScene(0, QStringLiteral("A rainy street")), paletteScene(1, QString())};
    sources.assets = {paletteAsset(QStringLiteral("Harbour"), QString())};

    // A query of nothing but spaces and a line break counts as no query. The result is 15 rows:
    // one film, one storyboard, two scenes and 11 destinations. The asset in the sources is
    // absent, since work is listed only for a search.
    const std::vector<PaletteRow> rows = paletteRows(QStringLiteral(" \n "), sources);
    EXPECT_EQ(rowIDs(rows), (QStringList{QStringLiteral("film.f1"), QStringLiteral("storyboard.s1"),
                                QStringLiteral("scene.uid-0"), QStringLiteral("scene.uid-1"), QStringLiteral("tool.home"),
                                QStringLiteral("tool.image"), QStringLiteral("tool.video"), QStringLiteral("tool.music"),
                                QStringLiteral("tool.speech"), QStringLiteral("tool.library"), QStringLiteral("tool.films"),
                                QStringLiteral("tool.chat"), QStringLiteral("tool.tools"),
                                QStringLiteral("tool.storyboards"), QStringLiteral("tool.activity")}));
    EXPECT_EQ(rows[0].detail, QStringLiteral("Film · 3 of 8 scenes shot"));
    EXPECT_EQ(rows[0].symbol, QStringLiteral("film"));
    EXPECT_EQ(rows[1].detail, QStringLiteral("Storyboard · 4 scenes"));
    EXPECT_EQ(rows[1].symbol, QStringLiteral("rectangle.split.3x1"));
    {
        PaletteSources single = allKinds();
        single.storyboards = {paletteStoryboard(QStringLiteral("s2"), QStringLiteral("Harbour song"))};
        single.storyboards.front().sceneCount = 1;
        // A count of one takes the singular.
        EXPECT_EQ(paletteRows({}, single).front().detail, QStringLiteral("Storyboard · 1 scene"));
    }
    EXPECT_EQ(rows[2].title, QStringLiteral("Scene 1 · A rainy street"));
    // Without a preview the separator goes too, not just the text after it.
    EXPECT_EQ(rows[3].title, QStringLiteral("Scene 2"));
    // Without a current film the scenes have no detail.
    EXPECT_EQ(rows[3].detail, QString());
    // A destination with a key shows it as the desktop writes it; the others their subtitle.
    EXPECT_EQ(rows[4].detail, QStringLiteral("Ctrl+1"));
    EXPECT_EQ(rows[4].title, QStringLiteral("Home"));
    EXPECT_EQ(rows[13].detail, QStringLiteral("Ctrl+3"));
    EXPECT_EQ(rows[12].detail, QStringLiteral("Everything this service can make"));

    // The current film's title becomes the detail of the scene rows; the film rows keep their own.
    sources.currentFilmTitle = QStringLiteral("Harbour");
    EXPECT_EQ(paletteRows({}, sources)[2].detail, QStringLiteral("Harbour"));

    // 24 films or more: films only.
    sources.films.clear();
    // Films come first, so 30 of them use up the whole limit: indexes 0 to 23 stay, and the
    // storyboard, the scenes and the destinations still in the sources are cut off.
    for (int index = 0; index < 30; ++index)
        sources.films.push_back(paletteFilm(QString::number(index), QStringLiteral("Film %1").arg(index)));
    const std::vector<PaletteRow> capped = paletteRows({}, sources);
    ASSERT_EQ(capped.size(), 24U);
    EXPECT_EQ(capped.back().id, QStringLiteral("film.23"));
}

TEST(CommandPaletteRows, ScenePlacesAtTheEdgeOfTheirRangeAreNumberedWithoutOverflow)
{
    PaletteSources sources;
    // As the scene reader keeps them (beyond 2^31 - 1, as text or number, is the first place), and as a caller
    // may hold them.
    for (const char *json : {R"({"uid": "text", "pos": "9223372036854775807"})", R"({"uid": "number", "pos": 9223372036854775807})",
             R"({"uid": "last", "pos": "2147483647"})"})
        sources.scenes.push_back(*StoryboardScene::fromJSON(JSONValue::parse(QByteArray(json))));
    // These two bypass the reader, so the palette itself has to cope with them. Adding one to the
    // largest 64-bit value would overflow, which is undefined for signed integers.
    sources.scenes.push_back(paletteScene(std::numeric_limits<qint64>::max(), QString()));
    sources.scenes.push_back(paletteScene(std::numeric_limits<qint64>::min(), QString()));

    const std::vector<PaletteRow> rows = paletteRows(QString(), sources);
    QStringList titles;
    // The destinations are listed even for these bare sources, so the scene rows are picked out by
    // kind.
    for (const PaletteRow &row : rows) {
        if (row.kind == PaletteRow::Kind::scene)
            titles << row.title;
    }
    // The first two were read as position 0. The third keeps 2147483647, and its number,
    // 2147483648, no longer fits in a signed 32-bit integer. The largest 64-bit position is shown
    // like that last place and the smallest like the first.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Scene 1"), QStringLiteral("Scene 1"), QStringLiteral("Scene 2147483648"),
                          QStringLiteral("Scene 2147483648"), QStringLiteral("Scene 1")}));
}

TEST(CommandPaletteRows, SearchFoldsCaseAndListsMatchingWork)
{
    PaletteSources sources = allKinds();
    sources.enabledCreationKinds = {CreationKind::image, CreationKind::video};
    // The title is in capitals and the query in lower case, so this film is found only if case is
    // ignored.
    sources.films = {paletteFilm(QStringLiteral("f1"), QStringLiteral("VIDEO diary")),
        paletteFilm(QStringLiteral("f2"), QStringLiteral("Harbour"))};
    // "Vivid" holds "vid" at its end, not its start: a match may begin anywhere in the title.
    sources.storyboards = {paletteStoryboard(QStringLiteral("s1"), QStringLiteral("Vivid"))};
    // The four assets cover a match in the title alone, in the prompt alone, in the title with no
    // prompt to show, and no match at all.
    const GeneratedAsset byTitle = paletteAsset(QStringLiteral("Vid clip"), QStringLiteral("waves at night"), MediaKind::video);
    const GeneratedAsset byPrompt = paletteAsset(QStringLiteral("Clip"), QStringLiteral("a ViD of the sea"), MediaKind::audio);
    const GeneratedAsset untitled = paletteAsset(QStringLiteral("vid"), QString());
    const GeneratedAsset other = paletteAsset(QStringLiteral("Harbour"), QStringLiteral("boats"));
    sources.assets = {byTitle, byPrompt, other, untitled};

    // The spaces and the line break around the query are dropped before matching; otherwise
    // nothing here would match.
    const std::vector<PaletteRow> rows = paletteRows(QStringLiteral("  vid \n"), sources);
    // QUuid writes its digits in lower case and, by default, within braces, while the row ids
    // carry them in upper case and without braces.
    const QString upper = byTitle.id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(rowIDs(rows), (QStringList{QStringLiteral("film.f1"), QStringLiteral("storyboard.s1"), QStringLiteral("tool.video"),
                                QStringLiteral("asset.") + upper,
                                QStringLiteral("asset.") + byPrompt.id.toString(QUuid::WithoutBraces).toUpper(),
                                QStringLiteral("asset.") + untitled.id.toString(QUuid::WithoutBraces).toUpper()}));
    // Matched by its title, shown by its prompt; without a prompt by its title.
    EXPECT_EQ(rows[3].title, QStringLiteral("waves at night"));
    EXPECT_EQ(rows[3].detail, QStringLiteral("My work"));
    EXPECT_EQ(rows[3].symbol, QStringLiteral("play.rectangle.fill"));
    // The symbol follows the media kind: this asset is audio, the one before it a video and the
    // next an image.
    EXPECT_EQ(rows[4].symbol, QStringLiteral("waveform"));
    EXPECT_EQ(rows[5].title, QStringLiteral("vid"));
    EXPECT_EQ(rows[5].symbol, QStringLiteral("photo"));

    // A disabled kind has no destination row, with a query or without.
    EXPECT_FALSE(rowIDs(paletteRows(QStringLiteral("music"), sources)).contains(QStringLiteral("tool.music")));
    EXPECT_FALSE(rowIDs(paletteRows({}, sources)).contains(QStringLiteral("tool.music")));
    // Diacritics count.
    sources.films = {paletteFilm(QStringLiteral("f3"), QStringLiteral("Café"))};
    // Folding case covers the accented letter as well, so "É" finds "é"; a plain "e" in the next
    // check does not.
    EXPECT_TRUE(rowIDs(paletteRows(QStringLiteral("CAFÉ"), sources)).contains(QStringLiteral("film.f3")));
    EXPECT_FALSE(rowIDs(paletteRows(QStringLiteral("cafe"), sources)).contains(QStringLiteral("film.f3")));
}

TEST(CommandPaletteRows, TheWorkScanStopsAfter81RowsAndOtherRowsAreFilteredAfterwards)
{
    PaletteSources sources = allKinds();
    // Five films before the work, two of them matching.
    for (int index = 0; index < 5; ++index)
        sources.films.push_back(paletteFilm(QString::number(index), index < 2 ? QStringLiteral("sea %1").arg(index)
                                                                             : QStringLiteral("land %1").arg(index)));
    // All 200 match, so the number listed is set by the limit of the scan and not by the search.
    for (int index = 0; index < 200; ++index)
        sources.assets.push_back(paletteAsset(QStringLiteral("sea %1").arg(index), QString()));
    const std::vector<PaletteRow> rows = paletteRows(QStringLiteral("sea"), sources);
    // 5 films + 11 destinations = 16 rows before the work; work is added until 81: 65 assets. Then the three films
    // and every destination that do not match go.
    const auto assets = std::count_if(rows.begin(), rows.end(), [](const PaletteRow &row) { return row.kind == PaletteRow::Kind::asset; });
    EXPECT_EQ(assets, 65);
    // The two matching films and the 65 assets. The 14 rows filtered out had already taken up room
    // in the scan, and no further assets are added to make up for them.
    EXPECT_EQ(rows.size(), 67U);
    // Assets are taken in the order given, so the 65 are "sea 0" to "sea 64".
    EXPECT_EQ(rows.back().title, QStringLiteral("sea 64"));
}

TEST(CommandPaletteView, TypingNarrowsReturnOpensTheFirstRowAndStoryboardsGoThroughTheRequest)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ShellRequests *requests = ShellRequests::attach(*model);
    // The actions all write to one list, so the checks see their order as well as their number.
    std::vector<QString> calls;
    RootActions actions;
    actions.closePalette = [&calls] { calls.push_back(QStringLiteral("close")); };
    actions.openTool = [&calls](AppTool tool) { calls.push_back(QStringLiteral("tool ") + rawValue(tool)); };
    actions.openFilm = [&calls](const StoryChatConversation &film) { calls.push_back(QStringLiteral("film ") + film.id); };

    PaletteSources sources = allKinds();
    sources.storyboards = {paletteStoryboard(QStringLiteral("s1"), QStringLiteral("Night train"))};
    CommandPaletteView palette(sources, requests, actions);
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    EXPECT_EQ(palette.width(), 520);
    EXPECT_EQ(palette.searchField()->placeholderText(), QStringLiteral("Find a film, a piece of work or a tool"));
    // One storyboard and the 11 destinations.
    EXPECT_EQ(palette.rowWidgets().size(), 12);

    // The rows are read straight after the typing with no wait, so the search has to be applied as
    // the text changes.
    QTest::keyClicks(palette.searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(palette.rowWidgets().isEmpty());
    EXPECT_TRUE(palette.showsNothingFound());
    // Return with nothing listed does nothing.
    QTest::keyClick(palette.searchField(), Qt::Key_Return);
    EXPECT_TRUE(calls.empty());

    // Replaces the whole text; typed keys would have been added after "zzz".
    palette.searchField()->setText(QStringLiteral("vid"));
    ASSERT_EQ(palette.rowWidgets().size(), 1);
    EXPECT_FALSE(palette.showsNothingFound());
    QTest::keyClick(palette.searchField(), Qt::Key_Return);
    // The palette closes first and the tool opens after it.
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("close"), QStringLiteral("tool video")}));

    // A storyboard row asks the root through the project request and calls no action but the close.
    calls.clear();
    palette.searchField()->setText(QStringLiteral("night"));
    ASSERT_EQ(palette.rowWidgets().size(), 1);
    // The cast is unchecked and relies on the row widgets being buttons. Clicking covers the way
    // to a row that does not go through the search field.
    static_cast<QAbstractButton *>(palette.rowWidgets().front())->click();
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("close")});
    ASSERT_TRUE(requests->projectViewRequest().has_value());
    EXPECT_EQ(requests->projectViewRequest()->view, ProjectView::storyboard);
    EXPECT_EQ(requests->projectViewRequest()->project.id, QStringLiteral("s1"));
}

// Every row is reached from the keyboard: Down and Up move the highlight, stopping at either end, Return opens the
// highlighted row, and a new search starts again at its first row.
TEST(CommandPaletteView, ArrowKeysMoveTheHighlightThatReturnOpens)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ShellRequests *requests = ShellRequests::attach(*model);
    std::vector<QString> opened;
    RootActions actions;
    // Both actions record the bare id, which is what follows the dot in a row's id: "film.f2"
    // records "f2". One check on the ending then serves films and tools alike. The close action is
    // left unset, so the list holds nothing but what was opened.
    actions.openTool = [&opened](AppTool tool) { opened.push_back(rawValue(tool)); };
    actions.openFilm = [&opened](const StoryChatConversation &film) { opened.push_back(film.id); };
    PaletteSources sources = allKinds();
    sources.films = {paletteFilm(QStringLiteral("f1"), QStringLiteral("Harbour")),
        paletteFilm(QStringLiteral("f2"), QStringLiteral("Orchard"))};
    // Each case gets a new palette, so its keys start from the first row whatever the case before
    // did.
    const auto shown = [&] {
        auto palette = std::make_unique<CommandPaletteView>(sources, requests, actions);
        palette->show();
        // An ASSERT returns without a value, which a function that returns the palette cannot do;
        // hence EXPECT here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(palette.get()));
        return palette;
    };
    // Two films and the 11 destinations, so the last index is 12.
    const qsizetype count = 13;

    struct Case {
        std::vector<Qt::Key> keys;
        qsizetype highlighted;
    };
    // The last case presses Down 16 times over 13 rows: the highlight has to stay at index 12
    // instead of wrapping round or running past the end.
    const Case cases[] = {
        {{}, 0},
        {{Qt::Key_Up}, 0},
        {{Qt::Key_Down}, 1},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 1},
        {std::vector<Qt::Key>(std::size_t(count + 3), Qt::Key_Down), count - 1},
    };
    // Declared outside the loop because the checks after it go on with the last case's palette,
    // whose highlight is at the end of the list.
    std::unique_ptr<CommandPaletteView> palette;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.highlighted);
        palette = shown();
        ASSERT_EQ(qsizetype(palette->rows().size()), count);
        for (const Qt::Key key : test.keys)
            QTest::keyClick(palette->searchField(), key);
        ASSERT_EQ(palette->highlighted(), test.highlighted);
        opened.clear();
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        const PaletteRow &row = palette->rows()[std::size_t(test.highlighted)];
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(row.id.endsWith(QLatin1Char('.') + opened.front())) << row.id.toStdString();
    }
    // The last row, far down the list, was scrolled into view.
    QWidget *last = palette->rowWidgets().back();
    EXPECT_FALSE(last->visibleRegion().isEmpty());
    // The first row being out of sight shows that the list is longer than its viewport. If all the
    // rows fitted, the check on the last one would pass without any scrolling.
    EXPECT_TRUE(palette->rowWidgets().front()->visibleRegion().isEmpty());

    // Typing starts the highlight again at the first of the rows it leaves.
    QLineEdit *field = palette->searchField();
    // The highlight was on the last row, so finding it at 0 shows that the search moved it.
    QTest::keyClicks(field, QStringLiteral("o"));
    EXPECT_EQ(palette->highlighted(), 0);
    // The keys are added to the "o" already there, so the search is now "ozzz". It leaves no rows,
    // and the highlight is then empty, not 0.
    QTest::keyClicks(field, QStringLiteral("zzz"));
    EXPECT_EQ(palette->highlighted(), std::nullopt);
    QTest::keyClick(field, Qt::Key_Down);
    opened.clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(opened.empty());
}

TEST(CommandPaletteView, FollowsTheModelWhileOpen)
{
    ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    ProviderConnections::attach(*model);
    StoryboardProjects *projects = StoryboardProjects::attach(*model);
    ShellRequests *requests = ShellRequests::attach(*model);
    // The palette starts with empty sources, so a scene can reach it only through the model it
    // follows.
    CommandPaletteView palette({}, requests, RootActions{});
    palette.followModel(model.get());
    // The search is entered before there is any scene, and no destination matches it. The row that
    // turns up later shows that a change in the model is filtered by the search already in the
    // field.
    palette.searchField()->setText(QStringLiteral("scene"));
    EXPECT_TRUE(palette.rows().empty());

    projects->setStoryboardScenes({paletteScene(0, QStringLiteral("A rainy street"))});
    // The rows may follow in a later turn of the event loop, so the test waits up to a second for
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette.rows().size() == 1; }, 1000));
    EXPECT_EQ(palette.rows().front().title, QStringLiteral("Scene 1 · A rainy street"));
}
