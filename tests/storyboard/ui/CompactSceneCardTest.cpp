// The compact scene card: its rules (status header, wide or narrow, kept seconds, poster content, where "Open scene"
// goes, the continuation offer) and the card itself offscreen (layout of poster and sidebar, the mint header, its
// buttons, the cut strip reporting the clip's length).
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/CompactSceneCardRules.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include "tests/storyboard/ui/SceneMediaFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

// Shortens the fixture call. The flags choose whether the scene has a frame and a clip; the clip's
// file is named after the uid, so scene "a" has "a.mp4".
StoryboardScene scene(const char *uid, bool frame = false, bool clip = false)
{
    return test::sceneWithMedia(uid, frame, clip);
}

// One pass may post work that only a later pass handles, such as a layout after a resize or a
// coroutine that resumes, so ten are made. It waits for no condition: what a test needs must be
// finished within these passes.
void spin()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(CompactSceneCardRules, TheStatusHeaderReadsTheStepsMedium)
{
    // One row: the step, both status words, which media exist, and the header expected from them.
    struct Case {
        const char *stage;
        const char *imageStatus;
        const char *videoStatus;
        bool frame;
        bool clip;
        SceneStatusHeader header;
    };
    using Tint = SceneStatusTint;
    // The Frames step reads `imageStatus`, the Video and Export steps `videoStatus`. Letter case
    // does not count, as "Queued", "RUNNING" and "Error" show. The first two rows differ only in
    // the frame: a queued scene is mint when its frame is there and secondary when it isn't.
    const Case cases[] = {
        {"frames", "Queued", "", true, false, {"Queued", Tint::mint}},
        {"frames", "queued", "", false, false, {"Queued", Tint::secondary}},
        // The same scene on the Video step is judged by its clip.
        {"videos", "Queued", "", true, false, {"Pending", Tint::secondary}},
        {"videos", "", "generating", true, true, {"Filming", Tint::salmon}},
        {"export", "", "RUNNING", true, false, {"Filming", Tint::salmon}},
        {"frames", "processing", "", false, false, {"Filming", Tint::salmon}},
        {"frames", "failed", "", false, false, {"Error", Tint::red}},
        {"videos", "", "Error", true, true, {"Error", Tint::red}},
        {"videos", "", "ready", true, true, {"Ready", Tint::mint}},
        {"frames", "pending", "", false, false, {"Pending", Tint::secondary}},
        // "preparing" is work in progress elsewhere, but the header names only these words.
        {"videos", "", "preparing", true, false, {"Pending", Tint::secondary}},
    };
    for (const Case &each : cases) {
        StoryboardScene shown = scene("a", each.frame, each.clip);
        shown.imageStatus = QString::fromLatin1(each.imageStatus);
        shown.videoStatus = QString::fromLatin1(each.videoStatus);
        // The step and the status words are added to the message, since a failure inside the loop
        // would not show which row it came from.
        EXPECT_EQ(sceneStatusHeader(shown, QString::fromLatin1(each.stage)), each.header)
            << each.stage << " " << each.imageStatus << each.videoStatus;
    }
}

TEST(CompactSceneCardRules, WidthKeptSecondsPosterAndRoutes)
{
    // The inspector takes 348 only beside the steps in a wide window.
    EXPECT_FALSE(cardIsWide(867, true, false));
    // 868 less 348 leaves 520, the least width that counts as wide; 867 leaves 519 and is narrow.
    // In the next line nothing is taken off, so 520 is enough by itself.
    EXPECT_TRUE(cardIsWide(868, true, false));
    EXPECT_TRUE(cardIsWide(520, true, true));
    EXPECT_FALSE(cardIsWide(519, false, false));

    // The locale is passed in explicitly, so the decimal mark does not depend on the machine
    // running the test.
    const QLocale english(QLocale::English);
    StoryboardScene clip = scene("a", true, true);
    // Known clip lengths are looked up by the clip's address as text.
    const QString url = clip.videoURL->toString();
    EXPECT_EQ(keptSecondsText(clip, {}, english), std::nullopt) << "the length is not known yet";
    // A clip without cuts is kept whole, so both numbers are the full length.
    EXPECT_EQ(keptSecondsText(clip, {{url, 6}}, english), QStringLiteral("In film: 6.0s of 6.0s"));
    clip.cuts = {{0, 2.5}, {4, 5.7}};
    // The cuts are the pieces that stay, not the ones taken out: 2.5 s from the first and 1.7 s
    // from the second make 4.2 s.
    EXPECT_EQ(keptSecondsText(clip, {{url, 6}}, english), QStringLiteral("In film: 4.2s of 6.0s"));
    EXPECT_EQ(keptSecondsText(clip, {{url, 6}}, QLocale(QLocale::German)), QStringLiteral("In film: 4,2s of 6,0s"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // `seconds` is the length expected to remain of a 6 s clip.
    struct Kept {
        std::vector<StoryboardCut> cuts;
        double seconds;
    };
    // Pieces are limited to the clip before they are added: 5 to 9 counts 1 s, -1 to 1 counts 1 s,
    // and 7 to 8 lies outside and counts nothing. A reversed piece adds 0 instead of taking time
    // away, so {3, 1} with {0, 2} gives 2. Pieces with an end that is not finite are left out.
    for (const Kept &each : std::vector<Kept>{{{{3, 1}}, 0}, {{{3, 1}, {0, 2}}, 2}, {{{nan, 2}, {1, infinity}}, 0},
             {{{5, 9}}, 1}, {{{7, 8}}, 0}, {{{-1, 1}}, 1}}) {
        EXPECT_DOUBLE_EQ(keptSeconds(each.cuts, 6), each.seconds) << each.cuts.size();
    }
    // A length that is zero, negative or not finite is treated like an unknown one, so no text is
    // shown.
    for (const double unusable : {0.0, -2.0, nan, infinity})
        EXPECT_EQ(keptSecondsText(clip, {{url, unusable}}, english), std::nullopt) << unusable;
    EXPECT_EQ(keptSecondsText(scene("b", true), {{url, 6}}, english), std::nullopt) << "no clip";

    using Kind = PosterContent::Kind;
    const StoryboardScene both = scene("b", true, true);
    EXPECT_EQ(posterContent(QStringLiteral("frames"), both), (PosterContent{Kind::picture, *both.imageURL, {}}));
    // Both media exist here, so the step alone decides: Frames shows the picture, Video and Export
    // the clip.
    EXPECT_EQ(posterContent(QStringLiteral("videos"), both), (PosterContent{Kind::clipPoster, *both.videoURL, {}}));
    EXPECT_EQ(posterContent(QStringLiteral("export"), both), (PosterContent{Kind::clipPoster, *both.videoURL, {}}));
    const StoryboardScene none = scene("c");
    EXPECT_EQ(posterContent(QStringLiteral("videos"), none).symbol, QStringLiteral("play.rectangle"));
    EXPECT_EQ(posterContent(QStringLiteral("frames"), none).symbol, QStringLiteral("viewfinder"));
    // Export shares the clip poster with the Video step, but without media it has the same symbol
    // as Frames.
    EXPECT_EQ(posterContent(QStringLiteral("export"), none).symbol, QStringLiteral("viewfinder"));

    EXPECT_EQ(openSceneRoute(false), OpenSceneRoute::sheet);
    EXPECT_EQ(openSceneRoute(true), OpenSceneRoute::inspector);

    const std::vector<StoryboardScene> scenes{scene("a", true, true), scene("b", true, true), scene("c", true)};
    // The offer is the index of the scene itself, given only when the scene after it has a clip:
    // "a" is at 0 and "b" follows with one.
    EXPECT_EQ(continuationOffer(scenes, QStringLiteral("a")), 0);
    EXPECT_EQ(continuationOffer(scenes, QStringLiteral("b")), std::nullopt) << "the next scene has no clip";
    EXPECT_EQ(continuationOffer(scenes, QStringLiteral("c")), std::nullopt) << "the last scene";
    EXPECT_EQ(continuationOffer(scenes, QStringLiteral("gone")), std::nullopt);
    // Turns the offered index into the scene after it, here 0 into "b". The index may be out of
    // date by the time it is used, so one without a following scene, or below zero, gives nothing.
    EXPECT_EQ(continuationTarget(scenes, 0)->uid, QStringLiteral("b"));
    EXPECT_EQ(continuationTarget({scenes[0]}, 0), std::nullopt) << "the list shrank before the tap";
    EXPECT_EQ(continuationTarget(scenes, -1), std::nullopt);
}

// Wide, the sidebar stands beside the poster; narrow, under it. The header's capsule is painted mint for a queued
// frame that is there; the buttons go out with their scene and the offer's index; the cut strip reports the clip's
// length once its filmstrip is read.
TEST(CompactSceneCard, LaysOutPaintsAndActs)
{
    // All actions write into this one list, so the final comparison checks their order as well as
    // their arguments. It is declared before the card, whose callbacks hold a reference to it.
    QStringList asked;
    CompactSceneCard::Actions actions;
    actions.open = [&](const StoryboardScene &each) { asked << QStringLiteral("open ") + each.uid; };
    actions.makeContinuation = [&](qsizetype index) { asked << QStringLiteral("continue %1").arg(index); };
    actions.preview = [&](const StoryboardScene &each) { asked << QStringLiteral("preview ") + each.uid; };
    actions.recordDuration = [&](const StoryboardScene &each, double seconds) {
        asked << QStringLiteral("length %1 %2").arg(each.uid).arg(seconds);
    };
    actions.cutHooks = [](const StoryboardScene &) {
        SceneInlineCuts::Hooks hooks;
        // Answers at once with as many plain frames as were asked for. The length of 6 set here is
        // what the card later reports as "length a 6".
        hooks.loadStrip = [](QUrl, int count) -> QCoro::Task<std::optional<FilmstripCache::Strip>> {
            FilmstripCache::Strip strip;
            strip.duration = 6;
            for (int index = 0; index < count; ++index) {
                QImage frame(16, 9, QImage::Format_RGB32);
                frame.fill(Qt::darkGray);
                strip.frames.push_back(frame);
            }
            co_return strip;
        };
        return hooks;
    };
    StoryboardScene queued = scene("a", true, true);
    queued.imageStatus = QStringLiteral("queued");
    CompactSceneCard::Data data{queued, QStringLiteral("frames")};
    data.wide = true;
    CompactSceneCard card(nullptr, data, actions);
    card.resize(900, 700);
    card.show();
    // The layout must have settled before the geometry is read.
    spin();
    EXPECT_EQ(card.statusCapsule()->text(), QStringLiteral("Queued"));
    EXPECT_FALSE(card.keptCapsule()->isVisible());
    EXPECT_EQ(card.cutStrip(), nullptr) << "no strip on the Frames step";
    EXPECT_FALSE(card.continuationRow()->isVisible());
    const QRect poster = card.poster()->geometry();
    const QRect sidebar = card.sidebar()->geometry();
    EXPECT_GE(sidebar.left(), poster.right()) << "beside the poster";
    EXPECT_EQ(sidebar.width(), kCardSidebarWidth);
    EXPECT_LE(poster.height(), ScenePoster::kMaximumHeight);
    // The capsule's ground is mint at 12 % over the card; its text is mint itself.
    const QImage picture = card.grab().toImage();
    // Three points in from the left edge at half height is the capsule's ground, clear of its
    // text. The point is mapped to the card because the picture is of the whole card.
    const QPoint capsule = card.statusCapsule()->mapTo(&card, QPoint(3, card.statusCapsule()->height() / 2));
    const QColor ground = picture.pixelColor(capsule);
    const QColor mint = namedColor(NamedColor::appMint);
    // A thin tint over the card is hard to name as one exact colour, so only green above red is
    // asked for.
    EXPECT_GT(ground.green(), ground.red()) << ground.name().toStdString();
    bool mintText = false;
    const QRect label = card.statusCapsule()->geometry();
    for (int x = label.left(); x <= label.right() && !mintText; ++x) {
        for (int y = label.top(); y <= label.bottom() && !mintText; ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            // Smoothed letter edges blend with the ground, so each channel may be off by up to 29.
            // One matching pixel is enough and ends both loops.
            mintText = std::abs(pixel.red() - mint.red()) < 30 && std::abs(pixel.green() - mint.green()) < 30
                && std::abs(pixel.blue() - mint.blue()) < 30;
        }
    }
    EXPECT_TRUE(mintText) << "the status text is drawn in mint";

    // Narrow, on the Video step with a clip, trimming and an offer.
    data.wide = false;
    data.stage = QStringLiteral("videos");
    data.showsCutStrip = true;
    data.continuationIndex = 3;
    data.canMakeContinuation = true;
    data.keptText = QStringLiteral("In film: 4.2s of 6.0s");
    // `setData` returns whether the data differed from what the card already had.
    EXPECT_TRUE(card.setData(data));
    EXPECT_FALSE(card.setData(data)) << "equal data changes nothing";
    card.resize(480, 1000);
    spin();
    EXPECT_GE(card.sidebar()->geometry().top(), card.poster()->geometry().bottom()) << "under the poster";
    EXPECT_EQ(card.poster()->content().kind, PosterContent::Kind::clipPoster);
    EXPECT_TRUE(card.keptCapsule()->isVisible());
    EXPECT_EQ(card.keptCapsule()->text(), QStringLiteral("In film: 4.2s of 6.0s"));
    ASSERT_NE(card.cutStrip(), nullptr);
    SceneInlineCuts *strip = card.cutStrip();
    // Lets the filmstrip load finish before the clicks, which is what puts the length first in the
    // list compared below.
    spin();
    EXPECT_TRUE(card.continuationRow()->isVisible());
    ASSERT_TRUE(card.continuationButton()->isEnabled());
    card.continuationButton()->click();
    // Real mouse events at a position, not `click()`, so this also checks which widget receives
    // the press.
    QTest::mouseClick(card.openButton(), Qt::LeftButton, {}, QPoint(card.openButton()->width() / 2, card.openButton()->height() / 2));
    QTest::mouseClick(card.poster(), Qt::LeftButton, {}, QPoint(card.poster()->width() / 2, card.poster()->height() / 2));
    // The 3 is `continuationIndex`, passed through unchanged.
    EXPECT_EQ(asked, (QStringList{"length a 6", "continue 3", "open a", "preview a"}))
        << "the poster's corner button opens, the rest of it previews";

    // New cuts from the server give a fresh strip; without a clip of its own the offer's button waits.
    data.scene.cuts = {{0, 2}};
    card.setData(data);
    EXPECT_NE(card.cutStrip(), strip);
    data.scene.hasVideo = false;
    data.showsCutStrip = false;
    card.setData(data);
    EXPECT_EQ(card.cutStrip(), nullptr);
    // `canMakeContinuation` is still true in the data; the missing clip alone is enough to disable
    // the button.
    EXPECT_FALSE(card.continuationButton()->isEnabled());
}

// The tools are built only when a section is opened, and a section belongs to one clip. `made`
// notes the clip's file name at each build, so it shows when the tools were made and for which
// clip.
TEST(CompactSceneCard, AShotSceneHasAClosedClipToolsSectionAndAnotherClipAFreshOne)
{
    QStringList made;
    CompactSceneCard::Actions actions;
    // The label is given the parent it was handed, so Qt deletes it together with that parent.
    actions.clipTools = [&made](const StoryboardScene &each, QWidget *parent) -> QWidget * {
        made << each.videoURL->fileName();
        return new QLabel(QStringLiteral("tools"), parent);
    };
    CompactSceneCard::Data data{scene("a", true, false), QStringLiteral("videos"), false, true};
    CompactSceneCard card(nullptr, data, actions);
    card.show();
    EXPECT_EQ(card.clipToolsSection(), nullptr) << "no clip, no section";

    data.scene = scene("a", true, true);
    card.setData(data);
    LazyClipTools *section = card.clipToolsSection();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(card.sidebar()->isAncestorOf(section));
    EXPECT_FALSE(section->isOpen());
    // Showing the closed section has not built the tools yet.
    EXPECT_TRUE(made.isEmpty());
    section->setOpen(true);
    EXPECT_EQ(made, QStringList{"a.mp4"});

    // A new take: a fresh, closed section for it.
    const QPointer<LazyClipTools> old(section);
    data.scene.videoURL = QUrl(QStringLiteral("https://media.example.test/a-take-2.mp4"));
    card.setData(data);
    // No events are processed after `setData`, so the old section must be deleted within that
    // call; one left to `deleteLater()` would still be there.
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(card.clipToolsSection(), nullptr);
    EXPECT_FALSE(card.clipToolsSection()->isOpen());
    card.clipToolsSection()->setOpen(true);
    // One entry for each opened section: the first clip's tools were not built again when the take
    // changed.
    EXPECT_EQ(made, (QStringList{"a.mp4", "a-take-2.mp4"}));
}
