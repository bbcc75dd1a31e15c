// The asset viewer offscreen with scripted services: keys step and close, the strip loads only the thumbnails in
// view, the price task asks the standard prices once and the upscale quote only for the piece kept 400 ms, the rail
// offers what the piece allows and removal moves on.
#include "Tessary/library/ui/AssetViewer.h"

#include "Tessary/media/ImagePipeline.h"
#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Lets queued events and resumed coroutines run while the test clock stands still, so a wait on
// the sleeper stays open until a test advances it.
void turns(int count = 20)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

// The same number gives the same piece, id included, so a test can name a piece of its list by
// making it again: piece(1) equals the first of pieces(3).
GeneratedAsset piece(int number, MediaKind kind = MediaKind::image, bool saved = true)
{
    GeneratedAsset asset;
    // The number is padded with zeros to the 12 digits of the id's last group: 7 gives
    // 000000000007.
    asset.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(number, 12, 10, QLatin1Char('0')));
    asset.kind = kind;
    asset.title = QStringLiteral("Piece %1").arg(number);
    asset.prompt = QStringLiteral("A harbour at dusk, take %1").arg(number);
    asset.createdAt = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
    asset.sourceURL = QUrl(QStringLiteral("https://media.example/%1.png").arg(number));
    asset.thumbnailURL = QUrl(QStringLiteral("https://media.example/%1-thumb.jpg").arg(number));
    // What makes a piece saved here is its remoteID, "m1" for number 1; without it the tests
    // expect "hide" in the rail in place of "delete" and "report".
    if (saved)
        asset.remoteID = QStringLiteral("m%1").arg(number);
    return asset;
}

// Scripted services and a record of what the viewer asked of them. The callbacks capture this, and
// the sleeper is built from clock, so the fixture is declared before the viewer and clock before
// sleeper.
struct ViewerFixture {
    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual);
    std::map<CreationKind, int> previewCalls;
    std::vector<UpscaleRequest> quotes;
    bool quoteFails = false;
    QStringList images;
    std::vector<std::pair<QString, QString>> removed; // title, piece
    QStringList actions;
    std::vector<ReportTarget> reports;
    // Stands for the favourite state of whichever piece is shown; the services do not keep one for
    // each piece.
    bool favorite = false;
    // The strip's loads wait for the test sleeper while set.
    bool holdImages = false;
    std::function<void()> changed;
    // The previews' pictures; their loads stop with it.
    std::unique_ptr<ImagePipeline> pipeline = std::make_unique<ImagePipeline>(ImagePipeline::programSettings());

    ViewerFixture() { installApplicationUi(false); }

    AssetViewerServices services()
    {
        AssetViewerServices made;
        // Counts the questions by kind. The two prices differ so that the rail's texts tell which
        // went where: 12 to Variations, 40 to Animate.
        made.previewPrice = [this](CreationKind kind) -> QCoro::Task<std::optional<double>> {
            ++previewCalls[kind];
            co_return kind == CreationKind::image ? 12.0 : 40.0;
        };
        // A sound has no upscale, hence nullopt. For other pieces the request carries the piece's
        // source address, by which a test can tell whose price was asked.
        made.upscaleRequest = [](const GeneratedAsset &asset) -> std::optional<UpscaleRequest> {
            if (asset.kind == MediaKind::audio)
                return std::nullopt;
            return UpscaleRequest{QStringLiteral("image_upscale"),
                {{QStringLiteral("image_url"), JSONValue(asset.sourceURL->toString())}}};
        };
        // The request is recorded before the failure is thrown, so a failed quote counts as asked.
        // It is taken by value, which gives the coroutine's frame a copy of its own.
        made.quoteUpscale = [this](UpscaleRequest request) -> QCoro::Task<std::optional<double>> {
            quotes.push_back(request);
            if (quoteFails)
                throw std::runtime_error("no price");
            co_return 25.0;
        };
        made.openUpscale = [this](const UpscaleRequest &request) { actions << QStringLiteral("upscale ") + request.toolID; };
        made.moreLikeThis = [this](const GeneratedAsset &asset) { actions << QStringLiteral("variations ") + asset.title; };
        made.supportsDeleteMedia = [] { return true; };
        made.isFavorite = [this](const GeneratedAsset &) { return favorite; };
        // Tells the viewer through changed, which is empty until the viewer has registered by
        // watchChanges, hence the check before the call.
        made.toggleFavorite = [this](const GeneratedAsset &) {
            favorite = !favorite;
            if (changed)
                changed();
        };
        // Only records the removal; moving on to another piece is left to the viewer, and that is
        // what the removal test looks at.
        made.remove = [this](const GeneratedAsset &asset, const QString &title, QWidget *) { removed.emplace_back(title, asset.title); };
        made.canReportContent = [] { return true; };
        made.report = [this](const ReportTarget &target) { reports.push_back(target); };
        made.quickLook = [this](const GeneratedAsset &asset, QWidget *) { actions << QStringLiteral("quick look ") + asset.title; };
        made.watchChanges = [this](QObject *, std::function<void()> run) { changed = std::move(run); };
        made.sleeper = sleeper;
        made.pipeline = pipeline.get();
        made.loadImage = [this](QUrl url, double maxPixel) -> QCoro::Task<std::optional<QImage>> {
            EXPECT_EQ(maxPixel, 160);
            // Recorded before the wait, so the tests see that a load was asked for even while it
            // is held.
            images << url.toString();
            if (holdImages) {
                // The coroutine's frame keeps its own share of the sleeper during the wait, and
                // what follows the wait uses local values, not the captured fixture.
                const std::shared_ptr<TestSleeper> waits = sleeper;
                co_await waits->sleepFor(1s);
            }
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            co_return image;
        };
        made.language = [] { return QStringLiteral("en"); };
        return made;
    }
};

// Numbers start at 1, so index i holds piece i + 1: many[2500] is "Piece 2501", shown by the
// counter as "2501 / 5000".
std::vector<GeneratedAsset> pieces(int count)
{
    std::vector<GeneratedAsset> made;
    for (int number = 1; number <= count; ++number)
        made.push_back(piece(number));
    return made;
}

// The viewer shown on the middle of 5,000 pieces; the pieces.
std::vector<GeneratedAsset> showMiddleOfFiveThousand(AssetViewer &viewer)
{
    std::vector<GeneratedAsset> many = pieces(5000);
    viewer.setAssets(many);
    viewer.setCurrent(many[2500]);
    viewer.resize(1180, 780);
    viewer.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    return many;
}

} // namespace

TEST(AssetViewer, KeysStepAtBothEndsAndEscapeCloses)
{
    ViewerFixture fixture;
    AssetViewer viewer(fixture.services(), {});
    viewer.setAssets(pieces(3));
    viewer.setCurrent(piece(1));
    viewer.resize(1180, 780);
    viewer.show();
    // Keyboard focus and shortcuts need an active window, so the keys are sent only after the
    // window system has made it so.
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    EXPECT_EQ(viewer.counterLabel()->text(), QStringLiteral("1 / 3"));
    EXPECT_FALSE(viewer.previousButton()->isEnabled());
    EXPECT_TRUE(viewer.nextButton()->isEnabled());

    QTest::keyClick(&viewer, Qt::Key_Left); // nothing before the first
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 1"));
    QTest::keyClick(&viewer, Qt::Key_Right);
    QTest::keyClick(&viewer, Qt::Key_Right);
    QTest::keyClick(&viewer, Qt::Key_Right); // nothing after the last
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 3"));
    EXPECT_EQ(viewer.counterLabel()->text(), QStringLiteral("3 / 3"));
    EXPECT_FALSE(viewer.nextButton()->isEnabled());
    QTest::keyClick(&viewer, Qt::Key_Space);
    EXPECT_EQ(fixture.actions, QStringList{QStringLiteral("quick look Piece 3")});
    viewer.previousButton()->click();
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 2"));

    // A piece outside the list: no counter, no stepping, until a thumbnail is chosen.
    viewer.setCurrent(piece(9));
    // The viewer is on screen here, so isVisible speaks of the label itself.
    EXPECT_FALSE(viewer.counterLabel()->isVisible());
    EXPECT_FALSE(viewer.previousButton()->isEnabled());
    EXPECT_FALSE(viewer.nextButton()->isEnabled());
    // Lets the strip lay out its thumbnails before the place of the first one is read.
    turns();
    const QRect first = viewer.strip()->visualRect(viewer.strip()->model()->index(0, 0));
    // visualRect is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list view around it.
    QTest::mouseClick(viewer.strip()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 1"));

    int closes = 0;
    QObject::connect(&viewer, &AssetViewer::closed, [&] { ++closes; });
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    // Closing also empties the current piece, so the closed viewer no longer holds on to one.
    EXPECT_FALSE(viewer.current().has_value());
    // Moves the clock beyond the 400 ms wait before an upscale quote, so that wait does not stay
    // open as the test ends.
    fixture.sleeper->advance(1s);
}

TEST(AssetViewer, TabReachesTheStripWhoseArrowsMoveAmongTheThumbnailsAndReturnShowsThePiece)
{
    ViewerFixture fixture;
    AssetViewer viewer(fixture.services(), {});
    viewer.setAssets(pieces(5));
    viewer.setCurrent(piece(2));
    viewer.resize(1180, 780);
    viewer.show();
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    turns();
    QListView *strip = viewer.strip();
    // The key goes to whichever widget has the focus at the time, since each Tab moves it. The
    // limit of 30 ends the search if the strip cannot be reached, and the ASSERT then reports it.
    for (int presses = 0; presses < 30 && !strip->hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(strip->hasFocus());
    EXPECT_EQ(strip->currentIndex().row(), 1) << "the keyboard starts on the shown piece";

    // The arrows move the strip's keyboard, not the piece shown; Return shows the one reached.
    const struct {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2}, {Qt::Key_End, 4}, {Qt::Key_Home, 0},
        {Qt::Key_Right, 1}, {Qt::Key_Right, 2}};
    // From row 1 the keys lead to 2, 3, 2, 4 (the last of five), 0, 1 and 2. The walk ends away
    // from the shown piece in row 1, so the Return below has a visible effect.
    for (const auto &each : steps) {
        QTest::keyClick(strip, each.key);
        EXPECT_EQ(strip->currentIndex().row(), each.row) << each.key;
        EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 2")) << each.key;
    }
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(strip);
    ASSERT_NE(list, nullptr);
    // What a screen reader is told has the focus must be the thumbnail reached by the arrows,
    // under the same name as the model gives it.
    EXPECT_EQ(list->focusChild()->text(QAccessible::Name), strip->model()->index(2, 0).data(Qt::AccessibleTextRole).toString());
    // Row 2 holds the third piece, so the shown piece changes here and not during the arrow keys
    // above.
    QTest::keyClick(strip, Qt::Key_Return);
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 3"));
    EXPECT_EQ(viewer.counterLabel()->text(), QStringLiteral("3 / 5"));

    // A thumbnail clicked leaves the keyboard where it was: elsewhere the arrows step the pieces again.
    viewer.setFocus();
    const QRect first = strip->visualRect(strip->model()->index(0, 0));
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 1"));
    // The click chose the piece without taking the focus; had the strip taken it, the arrows would
    // move among thumbnails and not step the pieces.
    EXPECT_FALSE(strip->hasFocus());
    QTest::keyClick(&viewer, Qt::Key_Right);
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 2"));
    fixture.sleeper->advance(1s);
}

TEST(AssetViewer, AStripOfFiveThousandLoadsOnlyTheThumbnailsInView)
{
    ViewerFixture fixture;
    AssetViewer viewer(fixture.services(), {});
    const std::vector<GeneratedAsset> many = showMiddleOfFiveThousand(viewer);
    // The first request shows that the strip has begun to load; the turns after it let further
    // requests come in before they are counted.
    ASSERT_TRUE(waitUntil([&] { return !fixture.images.isEmpty(); }));
    turns();
    // About 1180 / 70 thumbnails fit; a few more may be asked for while the strip scrolls to the piece.
    EXPECT_LE(viewer.thumbnailRequests(), 60);
    // Index 2500 is number 2501: the thumbnail of the shown piece itself must be among those
    // loaded, or the low count could come from the wrong part of the strip.
    EXPECT_TRUE(fixture.images.contains(QStringLiteral("https://media.example/2501-thumb.jpg")))
        << fixture.images.join(u' ').toStdString();
    EXPECT_EQ(viewer.counterLabel()->text(), QStringLiteral("2501 / 5000"));
    saveUiScreenshot(viewer, QStringLiteral("AssetViewer-picture"));
    fixture.sleeper->advance(1s);
}

TEST(AssetViewer, ThumbnailsScrolledAwayAreLetGoAndTheirLateAnswersDropped)
{
    ViewerFixture fixture;
    // Set before the viewer is shown, so the first loads already wait one second on the test
    // clock.
    fixture.holdImages = true;
    AssetViewer viewer(fixture.services(), {});
    const std::vector<GeneratedAsset> many = showMiddleOfFiveThousand(viewer);
    const QString middle = QStringLiteral("https://media.example/2501-thumb.jpg");
    ASSERT_TRUE(waitUntil([&] { return fixture.images.contains(middle); }));

    // The strip leaves the middle while its loads are still on the way: their answers land nowhere.
    viewer.setCurrent(many[0]);
    // Time for the strip to scroll to the start and ask for the thumbnails there; the clock has
    // not moved, so the loads of the middle are still open.
    turns();
    ASSERT_TRUE(fixture.images.contains(QStringLiteral("https://media.example/1-thumb.jpg")));
    // One second ends the waits of both places together, so the late answers of the middle arrive
    // along with those of the start.
    fixture.sleeper->advance(1s);
    turns();
    // If the answers for the middle were kept as well, they would add to this number; the limit of
    // 30 leaves room for about one stretch of the strip.
    const int held = viewer.thumbnailsHeld();
    EXPECT_GT(held, 0);
    EXPECT_LE(held, 30) << "only the thumbnails near the start";

    // Back in the middle, its thumbnails are asked for again, and those of the start let go.
    viewer.setCurrent(many[2500]);
    turns();
    // Two requests for the same thumbnail: it was given up when the strip left, so coming back has
    // to ask anew.
    EXPECT_EQ(fixture.images.count(middle), 2);
    fixture.sleeper->advance(1s);
    turns();
    EXPECT_LE(viewer.thumbnailsHeld(), 30);
    EXPECT_GT(viewer.thumbnailsHeld(), 0);
    fixture.sleeper->advance(1s);
}

TEST(AssetViewer, QuickStepsAskTheStandardPricesOnceAndTheUpscaleQuoteOnlyForThePieceKept)
{
    ViewerFixture fixture;
    AssetViewer viewer(fixture.services(), {});
    viewer.setAssets(pieces(5));
    viewer.setCurrent(piece(1));
    // The event loop runs but the clock stands still, so the 400 ms for piece 1 do not pass before
    // the next step. The same holds after the steps that follow.
    turns();
    viewer.step(1);
    turns();
    viewer.step(1);
    turns();
    viewer.step(1);
    turns();
    // Four pieces were shown by now, yet each standard price was asked for once, and without
    // waiting for the clock.
    EXPECT_EQ(fixture.previewCalls[CreationKind::image], 1);
    EXPECT_EQ(fixture.previewCalls[CreationKind::video], 1);
    EXPECT_TRUE(fixture.quotes.empty());
    EXPECT_EQ(viewer.prices().count(QStringLiteral("upscale")), 0u);
    // Three steps from piece 1 lead to piece 4; its 400 ms are the ones that run out, so the one
    // quote below is for 4.png.
    fixture.sleeper->advance(400ms);
    turns();
    ASSERT_EQ(fixture.quotes.size(), 1u);
    EXPECT_EQ(fixture.quotes.front().arguments.at(QStringLiteral("image_url")).asString(),
        std::optional(QStringLiteral("https://media.example/4.png")));
    EXPECT_EQ(viewer.prices().at(QStringLiteral("upscale")), 25.0);
    EXPECT_EQ(viewer.railButton(QStringLiteral("upscale"))->text(), QStringLiteral("Upscale  ·  25 cr"));
    EXPECT_EQ(viewer.railButton(QStringLiteral("variations"))->text(), QStringLiteral("Variations  ·  12 cr"));
    EXPECT_EQ(viewer.railButton(QStringLiteral("animate"))->text(), QStringLiteral("Animate  ·  40 cr"));

    // The next piece starts without an upscale price; a quote that fails leaves the action without one.
    fixture.quoteFails = true;
    // On to piece 5, the last: the price of 25 belonged to piece 4 and must be gone before the new
    // quote is even asked for.
    viewer.step(1);
    turns();
    EXPECT_EQ(viewer.railButton(QStringLiteral("upscale"))->text(), QStringLiteral("Upscale"));
    fixture.sleeper->advance(400ms);
    turns();
    // The second quote was asked for and then threw; its failure leaves the map without an upscale
    // entry and the button with its plain text.
    EXPECT_EQ(fixture.quotes.size(), 2u);
    EXPECT_EQ(viewer.prices().count(QStringLiteral("upscale")), 0u);
    EXPECT_EQ(viewer.railButton(QStringLiteral("upscale"))->text(), QStringLiteral("Upscale"));
    EXPECT_EQ(fixture.previewCalls[CreationKind::image], 1);
}

TEST(AssetViewer, TheRailActsOnTheShownPieceAndRemovalMovesOn)
{
    ViewerFixture fixture;
    AssetViewer viewer(fixture.services(), {});
    // A saved picture, a picture without a remoteID and a saved sound: the three shapes of the
    // rail that the removals below pass through.
    std::vector<GeneratedAsset> list{piece(1), piece(2, MediaKind::image, false), piece(3, MediaKind::audio)};
    viewer.setAssets(list);
    viewer.setCurrent(list[0]);
    turns();
    viewer.railButton(QStringLiteral("variations"))->click();
    viewer.railButton(QStringLiteral("upscale"))->click();
    EXPECT_EQ(fixture.actions, (QStringList{QStringLiteral("variations Piece 1"), QStringLiteral("upscale image_upscale")}));
    viewer.railButton(QStringLiteral("report"))->click();
    ASSERT_EQ(fixture.reports.size(), 1u);
    // The report names the piece by its remoteID, "m1", not by the local id.
    EXPECT_EQ(fixture.reports.front(), (ReportTarget{ReportTarget::Kind::media, QStringLiteral("m1")}));
    TessaryButton *favorite = viewer.railButton(QStringLiteral("favorite"));
    EXPECT_EQ(favorite->toolTip(), QStringLiteral("Favorite"));
    favorite->click();
    // The button is looked up again and not read through the earlier pointer, so the check also
    // holds if the rail makes new buttons after a change.
    EXPECT_EQ(viewer.railButton(QStringLiteral("favorite"))->toolTip(), QStringLiteral("Favorite ★"));
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("asset.viewer.rail.prompt"))->text(),
        QStringLiteral("A harbour at dusk, take 1"));
    // Its creation date with the month's short name and the year, as the pages write dates ("Mar 10, 2026, …").
    const QString date = viewer.findChild<QLabel *>(QStringLiteral("asset.viewer.rail.date"))->text();
    // Comparing with the formatter covers the time of day; the fixed beginning checked next makes
    // sure that the formatter's own date has the expected form.
    EXPECT_EQ(date, localeformat::abbreviatedDateShortTime(list[0].createdAt, QStringLiteral("en")));
    EXPECT_TRUE(date.startsWith(QStringLiteral("Mar 10, 2026, "))) << date.toStdString();

    // Delete (a saved piece where the service deletes): the next piece is shown.
    ASSERT_TRUE(viewer.railButton(QStringLiteral("delete")));
    viewer.railButton(QStringLiteral("delete"))->click();
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 2"));
    // The list shrank from three to two and the next piece moved up into the first place, so the
    // counter still begins with 1.
    EXPECT_EQ(viewer.counterLabel()->text(), QStringLiteral("1 / 2"));
    // A piece of this computer is hidden; its undo is still named after what the service offers.
    EXPECT_EQ(viewer.railButton(QStringLiteral("report")), nullptr);
    ASSERT_TRUE(viewer.railButton(QStringLiteral("hide")));
    // Hiding moves on just as deleting does, here to the sound, which is now the last piece left.
    viewer.railButton(QStringLiteral("hide"))->click();
    EXPECT_EQ(viewer.current()->title, QStringLiteral("Piece 3"));
    // A sound: no creation actions.
    EXPECT_EQ(viewer.railButton(QStringLiteral("variations")), nullptr);
    EXPECT_EQ(viewer.railButton(QStringLiteral("upscale")), nullptr);
    int closes = 0;
    QObject::connect(&viewer, &AssetViewer::closed, [&] { ++closes; });
    // No piece is left to move on to, so this removal closes the viewer and empties the current
    // piece.
    viewer.railButton(QStringLiteral("delete"))->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(viewer.current().has_value());
    const std::vector<std::pair<QString, QString>> expected{{QStringLiteral("Delete"), QStringLiteral("Piece 1")},
        {QStringLiteral("Delete"), QStringLiteral("Piece 2")}, {QStringLiteral("Delete"), QStringLiteral("Piece 3")}};
    // The removals in the order they were made; three entries also show that one click asks for
    // one removal.
    EXPECT_EQ(fixture.removed, expected);
    fixture.sleeper->advance(1s);
}

TEST(AssetViewer, FromAChatAPieceNotSavedCannotBeDeletedOrFavoured)
{
    ViewerFixture fixture;
    AssetViewer viewer(fixture.services(), AssetViewer::Options{QStringLiteral("Chat"), true});
    viewer.setAssets({piece(1, MediaKind::image, false)});
    viewer.setCurrent(piece(1, MediaKind::image, false));
    turns();
    ASSERT_TRUE(viewer.railButton(QStringLiteral("delete")));
    // With these options the piece without a remoteID keeps its "delete" button, disabled, where
    // the test above found "hide" for such a piece.
    EXPECT_FALSE(viewer.railButton(QStringLiteral("delete"))->isEnabled());
    EXPECT_FALSE(viewer.railButton(QStringLiteral("favorite"))->isEnabled());
    EXPECT_EQ(viewer.counterLabel()->text(), QStringLiteral("1 / 1"));
    // The single piece is both first and last, so there is no step in either direction.
    EXPECT_FALSE(viewer.previousButton()->isEnabled());
    EXPECT_FALSE(viewer.nextButton()->isEnabled());
    fixture.sleeper->advance(1s);
}
