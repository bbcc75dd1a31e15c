// The first-film introduction: its typing pace, its timeline on the test sleeper, Skip, reduced motion and the
// invitation's two ways out.
#include "Tessary/directors/FirstFilmIntro.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VemarisWordmark.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>

using namespace tessary;
using namespace std::chrono_literals;

namespace {

// Drives the introduction without real time or network: the fixture builds an intro on a manual
// sleeper, and time passes only when a test calls advance. Each test sets the appearance it needs
// before building the intro, shows it where time matters, then reads the phase, the typed count
// and the recorded events. The two ways out write "film" and "close" into events, so their order
// can be compared as well as their presence. Appearance is one object for the whole process, so
// the tests that change it save the old value and put it back at the end.
struct FilmIntroFixture {
    FilmIntroFixture()
        : sleeper(std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual))
    {
    }

    // The callbacks hold this fixture's address, so the fixture must outlive the intro. Tests
    // declare the fixture first, and locals are destroyed in reverse order. The sleeper is shared
    // between the two.
    std::unique_ptr<FirstFilmIntro> make(FirstFilmIntro::Phase start = FirstFilmIntro::Phase::typing)
    {
        auto intro = std::make_unique<FirstFilmIntro>(std::nullopt, [this] { events.push_back(QStringLiteral("film")); },
            [this] { events.push_back(QStringLiteral("close")); }, start, sleeper);
        intro->resize(1000, 700);
        // Nothing from the network: the reel and its poster never arrive.
        intro->backdropServices.loadPoster = [](QUrl) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; };
        intro->backdropServices.fetchClip = [](QUrl) -> QCoro::Task<std::optional<QUrl>> { co_return std::nullopt; };
        return intro;
    }

    // Moves the clock, then runs the event loop once, so that work the wake-ups queued is done
    // before the test reads the intro.
    void advance(std::chrono::milliseconds by)
    {
        sleeper->advance(by);
        QCoreApplication::processEvents();
    }

    // Stands before sleeper because members are built in this order and sleeper is built from it.
    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper;
    std::vector<QString> events;
};

} // namespace

TEST(FirstFilmIntro, TypingPaceFollowsTheIdeasLength)
{
    // The rows fit 2400 divided by the length, rounded down and kept within 25 to 70: 2400 / 47
    // gives 51, 2400 / 34 gives 70, and 2400 / 100 would give 24 but is held at 25. Length 0 takes
    // the upper bound.
    const std::pair<qsizetype, int> cases[] = {{0, 70}, {34, 70}, {35, 68}, {47, 51}, {60, 40}, {96, 25}, {97, 25},
        {100, 25}};
    for (const auto &[length, delay] : cases)
        EXPECT_EQ(FirstFilmIntro::typingDelayMs(length), delay) << length;
}

TEST(FirstFilmIntro, TheTimelineTypesThenShowsTheFilmThenTheInvitation)
{
    Appearance &appearance = Appearance::instance();
    const bool before = appearance.reduceMotion();
    // With reduced motion on, the invitation would come at once and there would be no timeline to
    // step through.
    appearance.setReduceMotion(false);
    FilmIntroFixture fixture;
    auto intro = fixture.make();
    intro->show();
    const qsizetype length = graphemeCount(FirstFilmIntro::idea());
    const std::chrono::milliseconds delay(FirstFilmIntro::typingDelayMs(length));
    EXPECT_EQ(intro->typed(), 0) << "the first character comes after the first wait";
    fixture.advance(delay);
    EXPECT_EQ(intro->typed(), 1);
    // Starts at 1 because the first character was typed above. The text takes as many waits as it
    // has characters.
    for (qsizetype index = 1; index < length; ++index)
        fixture.advance(delay);
    EXPECT_EQ(intro->typed(), length);
    EXPECT_EQ(intro->phase(), FirstFilmIntro::Phase::typing);
    fixture.advance(350ms);
    EXPECT_EQ(intro->phase(), FirstFilmIntro::Phase::film);
    // 2299 ms and then 1 ms pin the film phase to exactly 2300 ms.
    fixture.advance(2299ms);
    EXPECT_EQ(intro->phase(), FirstFilmIntro::Phase::film);
    fixture.advance(1ms);
    EXPECT_EQ(intro->phase(), FirstFilmIntro::Phase::invite);

    // "Make your first film" closes, then goes to the films.
    intro->makeFilmButton()->click();
    EXPECT_EQ(fixture.events, (std::vector<QString>{QStringLiteral("close"), QStringLiteral("film")}));
    appearance.setReduceMotion(before);
}

TEST(FirstFilmIntro, SkipJumpsToTheInvitationAndStopsTheTimelineNotNowCloses)
{
    Appearance &appearance = Appearance::instance();
    const bool before = appearance.reduceMotion();
    appearance.setReduceMotion(false);
    FilmIntroFixture fixture;
    auto intro = fixture.make();
    intro->show();
    fixture.advance(200ms);
    intro->skipButton()->click();
    EXPECT_EQ(intro->phase(), FirstFilmIntro::Phase::invite);
    // Skip also completes the text, however far the typing had come.
    EXPECT_EQ(intro->typed(), graphemeCount(FirstFilmIntro::idea()));
    EXPECT_EQ(fixture.sleeper->pendingCount(), 0) << "the timeline's wait was cancelled";
    fixture.advance(10s);
    EXPECT_EQ(intro->phase(), FirstFilmIntro::Phase::invite);
    intro->notNowButton()->click();
    EXPECT_EQ(fixture.events, (std::vector<QString>{QStringLiteral("close")}));

    // Reduced motion: the invitation at once, nothing waits. A start in the film phase stays there.
    appearance.setReduceMotion(true);
    auto still = fixture.make();
    still->show();
    EXPECT_EQ(still->phase(), FirstFilmIntro::Phase::invite);
    appearance.setReduceMotion(false);
    auto film = fixture.make(FirstFilmIntro::Phase::film);
    film->show();
    // 10 s is far beyond the 2300 ms after which the timeline leaves the film, so staying shows
    // that this start is not moved on by time.
    fixture.advance(10s);
    EXPECT_EQ(film->phase(), FirstFilmIntro::Phase::film);
    appearance.setReduceMotion(before);
}

TEST(FirstFilmIntro, TheCardsWordmarkIsLightInTheLightAppearanceToo)
{
    Appearance &appearance = Appearance::instance();
    const ColorScheme before = appearance.colorScheme();
    appearance.setColorScheme(ColorScheme::light);
    FilmIntroFixture fixture;
    auto intro = fixture.make();
    auto *wordmark = intro->findChild<VemarisWordmark *>();
    ASSERT_NE(wordmark, nullptr);
    // The card is always dark; the product's name on it was once drawn black on black in the light appearance.
    EXPECT_EQ(colorSchemeOf(wordmark), ColorScheme::dark);
    // The card is never shown here, so the wordmark gets its natural size by hand before it is
    // drawn and measured.
    wordmark->resize(wordmark->sizeHint());
    const QImage picture = wordmark->grab().toImage();
    // toAlignedRect rounds outwards to whole pixels; the intersection keeps pixel() inside the
    // picture. The bottom and right of a QRect are inclusive, hence <= in the loops.
    const QRect name = wordmark->textRect().toAlignedRect() & picture.rect();
    int brightest = 0;
    for (int y = name.top(); y <= name.bottom(); ++y) {
        for (int x = name.left(); x <= name.right(); ++x)
            brightest = std::max(brightest, qGray(picture.pixel(x, y)));
    }
    // qGray runs from 0 to 255. Black lettering on the dark card would stay near 0.
    EXPECT_GT(brightest, 200);
    appearance.setColorScheme(before);
}
