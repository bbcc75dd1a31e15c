// The running-work lists, texts and views.
#include "tests/generation/runs/RunsTestSupport.h"
#include "tests/support/TestSupport.h"

#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tessary;
using namespace tessary::test;

namespace {

// Builds a queue entry of a chosen age. The prompt may be empty, which makes the label fall back
// to the name of the kind.
PendingGeneration runningWork(CreationKind kind, const QString &prompt, const QDateTime &createdAt, bool forScene = false)
{
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.kind = kind;
    pending.prompt = prompt;
    pending.createdAt = createdAt;
    // The storyboard target is what marks work as belonging to a scene. Left empty, the entry
    // counts as work of its own and shows up on the button.
    if (forScene)
        pending.storyboardTarget = StoryboardAttachmentTarget{QStringLiteral("w"), QUuid::createUuid(), QStringLiteral("s")};
    return pending;
}

// The title differs from the prompt on purpose, so a check on the prompt cannot pass by reading
// the title. A status that is absent and one that is an empty string are different inputs here,
// and both are used below.
GeneratedAsset finishedWork(const QString &prompt, const QDateTime &createdAt, std::optional<QString> status = {},
    MediaKind kind = MediaKind::image)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.prompt = prompt;
    asset.title = QStringLiteral("Title of ") + prompt;
    asset.createdAt = createdAt;
    asset.status = std::move(status);
    asset.kind = kind;
    return asset;
}

} // namespace

TEST(RunningWork, ElapsedTimesAndUsualDurations)
{
    const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Fractions of a second are dropped, not rounded: 75,999 ms is still 1:15. Minutes run on past
    // the hour, so 4,500,000 ms is 4,500 s and reads 75:00. A start that lies in the future gives
    // 0:00 instead of a negative time.
    const struct {
        qint64 milliseconds;
        const char *text;
    } cases[] = {{0, "0:00"}, {999, "0:00"}, {75'000, "1:15"}, {75'999, "1:15"}, {4'500'000, "75:00"}, {-5'000, "0:00"}};
    for (const auto &item : cases)
        EXPECT_EQ(formatElapsed(start, start.addMSecs(item.milliseconds)), QString::fromLatin1(item.text)) << item.milliseconds;

    EXPECT_EQ(usualDurationText(CreationKind::image, QStringLiteral("en")), QStringLiteral("usually about 1 min"));
    EXPECT_EQ(usualDurationText(CreationKind::video, QStringLiteral("en")), QStringLiteral("usually about 3 min"));
    EXPECT_EQ(usualDurationText(CreationKind::music, QStringLiteral("en")), QStringLiteral("usually about 2 min"));
    EXPECT_EQ(usualDurationText(CreationKind::speech, QStringLiteral("en")), QStringLiteral("usually under a minute"));
    // Without a prompt the row is named after its kind; with one, the prompt itself is the name.
    EXPECT_EQ(runningLabel(runningWork(CreationKind::music, {}, start)), QStringLiteral("Music"));
    EXPECT_EQ(runningLabel(runningWork(CreationKind::video, QStringLiteral("waves"), start)), QStringLiteral("waves"));
}

TEST(RunningWork, RecentlyFinishedIsTheFirstFourOfTheLastQuarterHourNotProcessing)
{
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // The ages sit on both sides of the limit: 899 s is recent, while exactly 900 s and 901 s are
    // not. The entry named edge stands before d, so its absence from the result comes from its age
    // and not from the limit of four.
    const std::vector<GeneratedAsset> assets{
        finishedWork(QStringLiteral("old"), now.addSecs(-901)),
        finishedWork(QStringLiteral("processing"), now.addSecs(-1), QStringLiteral("processing")),
        finishedWork(QStringLiteral("a"), now.addSecs(-899), QStringLiteral("completed")),
        finishedWork(QStringLiteral("b"), now.addSecs(-10)),
        finishedWork(QStringLiteral("c"), now.addSecs(-20), QString()),
        finishedWork(QStringLiteral("edge"), now.addSecs(-900)),
        finishedWork(QStringLiteral("d"), now.addSecs(-30)),
        finishedWork(QStringLiteral("e"), now.addSecs(-40)),
    };
    QStringList prompts;
    for (const GeneratedAsset &asset : recentlyFinishedAssets(assets, now))
        prompts << asset.prompt;
    // The order is that of the list and not of the times: a, at 899 s, stays ahead of b, at 10 s.
    // A completed, an absent and an empty status all count as finished, and e is dropped as the
    // fifth.
    EXPECT_EQ(prompts, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST(RunningWork, BannerTitlesAndButtons)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct {
        MediaKind kind;
        const char *title;
        const char *button;
    } cases[] = {{MediaKind::video, "Video ready", "Watch"}, {MediaKind::audio, "Sound ready", "Open"},
        {MediaKind::image, "Image ready", "Open"}, {MediaKind::unknown, "Image ready", "Open"}};
    // An unknown kind gets the texts of an image, so a banner is never left without a title.
    for (const auto &item : cases) {
        ReadyBanner banner(finishedWork(QStringLiteral("p"), now, {}, item.kind), QStringLiteral("en"));
        EXPECT_EQ(banner.title(), QString::fromLatin1(item.title));
        EXPECT_EQ(banner.openButton()->text(), QString::fromLatin1(item.button));
        QSignalSpy opened(&banner, &ReadyBanner::openRequested);
        QSignalSpy closed(&banner, &ReadyBanner::closeRequested);
        banner.openButton()->click();
        banner.closeButton()->click();
        // Both buttons have been clicked by now, so a count of one for each signal also shows that
        // neither button sends the other's signal.
        EXPECT_EQ(opened.size(), 1);
        EXPECT_EQ(closed.size(), 1);
    }
}

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye finds it. The weights add up to 1, so black gives 0 and white gives 1.
double relativeLuminance(const QColor &color)
{
    // Very dark values lie on a straight segment of the sRGB curve and are divided; the rest
    // follow the power curve.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, and black against white gives 1.05 / 0.05 = 21. The added 0.05 also keeps the division
// away from zero.
double contrast(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

} // namespace

TEST(RunningWork, TheBannersPromptReadsInBothAppearancesAndASoundShowsItsNote)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ColorScheme before = Appearance::instance().colorScheme();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // The scheme is set before the banner is built, so the banner takes its colours from the
        // one being checked.
        Appearance::instance().setColorScheme(scheme);
        ReadyBanner banner(finishedWork(QStringLiteral("The lamp is lit."), now, {}, MediaKind::audio), QStringLiteral("en"));
        banner.ensurePolished();
        QLabel *prompt = nullptr;
        for (QLabel *label : banner.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("The lamp is lit."))
                prompt = label;
        }
        ASSERT_NE(prompt, nullptr);
        // Qt applies style sheets when a widget is polished. Reading the palette of this unshown
        // label earlier could return colours that are not the ones drawn.
        prompt->ensurePolished();
        // Once the prompt was drawn in the dark appearance's grey, white on white in the light one.
        EXPECT_GE(contrast(prompt->palette().color(prompt->foregroundRole()), namedColor(NamedColor::appPanel, scheme)), 3.0)
            << int(scheme);
        // A sound has no picture: its frame shows the note instead of an empty box.
        auto *frame = banner.findChild<CachedImageView *>();
        ASSERT_NE(frame, nullptr);
        const auto notes = frame->findChildren<QLabel *>();
        // Exactly one label inside the frame, holding a real pixmap, stands for the note.
        ASSERT_EQ(notes.size(), 1);
        EXPECT_FALSE(notes.front()->pixmap().isNull());
    }
    // Appearance is one instance for the whole process, so a scheme left set here would carry over
    // into the tests that run afterwards.
    Appearance::instance().setColorScheme(before);
}

TEST(RunningWork, TheButtonFollowsTheQueueAndTheLibrary)
{
    RunsFixture fixture;
    auto clock = std::dynamic_pointer_cast<TestClock>(fixture.environment.clock);
    ASSERT_TRUE(clock);
    AppModel &model = *fixture.model;
    // Times are counted from the model's own clock, not the system's, so the ages below stay exact
    // until the test moves the clock.
    const QDateTime now = model.now();

    RunningWorkButton button(model);
    EXPECT_TRUE(button.isHidden()) << "nothing running and nothing recent";

    // The first entry has no prompt and is 75 s old, which gives the row "Video" and the time 1:15
    // further down. The second differs by its scene target and must not be counted.
    model.savedWork().setPendingGenerations({runningWork(CreationKind::video, {}, now.addSecs(-75)),
        runningWork(CreationKind::image, QStringLiteral("scene still"), now, true)});
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(button.text(), QStringLiteral("Making · 1")) << "work for a storyboard scene is left out";

    model.library().setAssets({finishedWork(QStringLiteral("lighthouse"), now.addSecs(-60))});
    button.togglePopover();
    ASSERT_TRUE(button.isShowingPopover());
    QWidget *content = button.popover()->content();
    const auto running = content->findChildren<QLabel *>(QStringLiteral("runningLabel"));
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.front()->text(), QStringLiteral("Video"));
    const auto elapsed = content->findChildren<ElapsedLabel *>();
    ASSERT_EQ(elapsed.size(), 1);
    EXPECT_EQ(elapsed.front()->text(), QStringLiteral("1:15 · usually about 3 min"));
    // The divider belongs between running and finished rows, and both are present at this point.
    EXPECT_EQ(content->findChildren<QFrame *>(QStringLiteral("divider")).size(), 1);
    // The shared ticker redraws the time label.
    clock->advance(std::chrono::seconds(2));
    EXPECT_TRUE(ElapsedTicker::shared().isRunning());
    // The label changes through the event loop, hence the wait. 75 s plus the 2 s of the clock
    // make 1:17.
    EXPECT_TRUE(waitUntil([&] { return elapsed.front()->text() == QStringLiteral("1:17 · usually about 3 min"); }));

    QSignalSpy opened(&button, &RunningWorkButton::openAsset);
    // It starts as true so that the check fails if the slot never runs. The slot notes the
    // popover's state at the moment of the signal, which the spy could not tell afterwards.
    bool popoverOpenWhenAsked = true;
    QObject::connect(&button, &RunningWorkButton::openAsset, &button,
        [&] { popoverOpenWhenAsked = button.isShowingPopover(); });
    auto *open = content->findChild<QPushButton *>(QStringLiteral("openFinished"));
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().front().value<GeneratedAsset>().prompt, QStringLiteral("lighthouse"));
    EXPECT_FALSE(popoverOpenWhenAsked) << "the list closes before the asset opens";

    // Only finished work left: "Ready", without running rows or divider.
    model.savedWork().setPendingGenerations({});
    EXPECT_EQ(button.text(), QStringLiteral("Ready"));
    // The click above closed the list, so this toggle opens it again. The content is then fetched
    // anew from the popover, because the earlier pointer belongs to the list that was closed.
    button.togglePopover();
    ASSERT_TRUE(button.isShowingPopover());
    EXPECT_TRUE(button.popover()->content()->findChildren<QLabel *>(QStringLiteral("runningLabel")).isEmpty());
    EXPECT_TRUE(button.popover()->content()->findChildren<QFrame *>(QStringLiteral("divider")).isEmpty());
    button.popover()->dismiss();
}
