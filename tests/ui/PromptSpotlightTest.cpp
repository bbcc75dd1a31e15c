#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/PromptSpotlight.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace tessary;

namespace {

void drainSpotlightEvents()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// A window with a prompt field, a manual clock and its own defaults.
struct SpotlightStage {
    MemoryDefaults defaults;
    TestClock clock;
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    QWidget window;
    QLineEdit *field;

    SpotlightStage()
    {
        installApplicationUi(false);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(40, 40, 40, 120);
        field = new QLineEdit;
        field->setMinimumSize(360, 44);
        column->addWidget(field);
        window.resize(460, 240);
    }

    void advance(std::chrono::milliseconds by)
    {
        sleeper.advance(by);
        drainSpotlightEvents();
    }

    [[nodiscard]] QVariant stored(const QString &section) const
    {
        return defaults.value(spotlightDefaultsKey(section));
    }
};

} // namespace

TEST(SpotlightShowTest, CounterTable)
{
    struct Case {
        QVariant stored; // invalid: missing
        SpotlightShowing showing;
        QVariant after;
    };
    const Case cases[] = {
        {{}, {true, true}, 1},
        {0, {true, true}, 1},
        {1, {true, false}, 2},
        {2, {true, false}, 3},
        {3, {false, false}, 3},
        {7, {false, false}, 7},
        {-1, {true, false}, 0},
        {QStringLiteral("damaged"), {true, true}, 1},
    };
    for (const Case &c : cases) {
        MemoryDefaults defaults;
        if (c.stored.isValid())
            defaults.setValue(QStringLiteral("vemaris.spotlight.films"), c.stored);
        EXPECT_EQ(spotlightShowTest(defaults, QStringLiteral("films")), c.showing) << c.stored.toString().toStdString();
        EXPECT_EQ(defaults.value(QStringLiteral("vemaris.spotlight.films")).toInt(), c.after.toInt());
    }
    // From 3 on nothing is written at all.
    MemoryDefaults untouched;
    untouched.setValue(QStringLiteral("vemaris.spotlight.music"), QStringLiteral("3"));
    spotlightShowTest(untouched, QStringLiteral("music"));
    EXPECT_EQ(untouched.value(QStringLiteral("vemaris.spotlight.music")), QVariant(QStringLiteral("3")));
}

TEST(PromptSpotlight, FirstShowingGlowsWithBubbleThenFadesOnTime)
{
    SpotlightStage stage;
    PromptSpotlight spotlight(stage.field, QStringLiteral("home"), QStringLiteral("Describe your film"), stage.defaults,
        stage.sleeper);
    stage.window.show();
    drainSpotlightEvents();
    // Counted at once, shown after the delay.
    EXPECT_EQ(stage.stored(QStringLiteral("home")).toInt(), 1);
    EXPECT_FALSE(spotlight.isGlowing());
    stage.advance(349ms);
    EXPECT_FALSE(spotlight.isGlowing());
    stage.advance(1ms);
    EXPECT_TRUE(spotlight.isGlowing());
    EXPECT_TRUE(spotlight.isBubbleShown());
    EXPECT_TRUE(spotlight.isTurning());
    EXPECT_TRUE(spotlight.ring()->isVisible());
    EXPECT_TRUE(spotlight.bubble()->isVisible());
    // The bubble hangs 6 px under the field, 18 px in.
    const QRect field(stage.field->mapTo(&stage.window, QPoint(0, 0)), stage.field->size());
    const QRect body = spotlight.bubble()->bodyRect().translated(spotlight.bubble()->pos());
    EXPECT_EQ(body.top(), field.bottom() + 1 + PromptSpotlight::kBubbleGap);
    EXPECT_EQ(body.left(), field.left() + PromptSpotlight::kBubbleOffsetX);
    EXPECT_EQ(spotlight.ring()->fieldRect().translated(spotlight.ring()->pos()), field);

    stage.advance(2600ms);
    EXPECT_FALSE(spotlight.isGlowing());
    EXPECT_TRUE(spotlight.isBubbleShown());
    stage.advance(6999ms);
    EXPECT_TRUE(spotlight.isBubbleShown());
    stage.advance(1ms);
    EXPECT_FALSE(spotlight.isBubbleShown());
    EXPECT_EQ(stage.stored(QStringLiteral("home")).toInt(), 1);
}

TEST(PromptSpotlight, TypingHidesTheBubbleButNotTheRing)
{
    SpotlightStage stage;
    PromptSpotlight spotlight(stage.field, QStringLiteral("home"), QStringLiteral("Describe your film"), stage.defaults,
        stage.sleeper);
    stage.window.show();
    drainSpotlightEvents();
    stage.advance(350ms);
    ASSERT_TRUE(spotlight.isBubbleShown());
    stage.field->setText(QStringLiteral("A"));
    EXPECT_FALSE(spotlight.isBubbleShown());
    EXPECT_TRUE(spotlight.isGlowing());
    EXPECT_TRUE(spotlight.isTurning());
    stage.advance(2600ms);
    EXPECT_FALSE(spotlight.isGlowing());

    // The close button hides it as well (a later showing has no bubble, so a fresh section).
    spotlight.setSection(QStringLiteral("music"));
    stage.advance(350ms);
    ASSERT_TRUE(spotlight.isBubbleShown());
    spotlight.bubble()->closeButton()->click();
    EXPECT_FALSE(spotlight.isBubbleShown());
    EXPECT_EQ(spotlight.bubble()->closeButton()->accessibleName(), QStringLiteral("Close"));
}

TEST(PromptSpotlight, LeavingWithinTheDelayShowsNothingButCounts)
{
    SpotlightStage stage;
    PromptSpotlight spotlight(stage.field, QStringLiteral("idea"), QStringLiteral("Hint"), stage.defaults, stage.sleeper);
    stage.window.show();
    drainSpotlightEvents();
    stage.advance(200ms);
    stage.window.hide();
    drainSpotlightEvents();
    stage.advance(1000ms);
    EXPECT_FALSE(spotlight.isGlowing());
    EXPECT_FALSE(spotlight.isBubbleShown());
    EXPECT_EQ(stage.stored(QStringLiteral("idea")).toInt(), 1);

    // Coming back is a new showing: ring only.
    stage.window.show();
    drainSpotlightEvents();
    EXPECT_EQ(stage.stored(QStringLiteral("idea")).toInt(), 2);
    stage.advance(350ms);
    EXPECT_TRUE(spotlight.isGlowing());
    EXPECT_FALSE(spotlight.isBubbleShown());
}

TEST(PromptSpotlight, ReduceMotionKeepsTheRingStill)
{
    SpotlightStage stage;
    Appearance::instance().setReduceMotion(true);
    PromptSpotlight spotlight(stage.field, QStringLiteral("still"), QStringLiteral("Hint"), stage.defaults, stage.sleeper);
    stage.window.show();
    drainSpotlightEvents();
    stage.advance(350ms);
    EXPECT_TRUE(spotlight.isGlowing());
    EXPECT_FALSE(spotlight.isTurning());
    EXPECT_EQ(spotlight.ring()->turn(), 0);
    stage.advance(2600ms);
    EXPECT_FALSE(spotlight.isGlowing());
    Appearance::instance().setReduceMotion(false);
}

TEST(PromptSpotlight, ChangingTheSectionResetsAndRunsTheNewSectionsTest)
{
    SpotlightStage stage;
    stage.defaults.setValue(spotlightDefaultsKey(QStringLiteral("done")), 3);
    PromptSpotlight spotlight(stage.field, QStringLiteral("first"), QStringLiteral("Hint"), stage.defaults, stage.sleeper);
    stage.window.show();
    drainSpotlightEvents();
    stage.advance(350ms);
    ASSERT_TRUE(spotlight.isGlowing());

    spotlight.setSection(QStringLiteral("done"));
    drainSpotlightEvents();
    EXPECT_FALSE(spotlight.isGlowing());
    EXPECT_FALSE(spotlight.isBubbleShown());
    EXPECT_EQ(stage.stored(QStringLiteral("done")).toInt(), 3);
    // The first section's timing is gone with it.
    stage.advance(10000ms);
    EXPECT_FALSE(spotlight.isGlowing());
    EXPECT_EQ(stage.sleeper.pendingCount(), 0);

    // The same section again is the same showing: nothing more is counted.
    spotlight.setSection(QStringLiteral("done"));
    EXPECT_EQ(stage.stored(QStringLiteral("first")).toInt(), 1);
}

// The bubble stands on the side asked unless it would lie over a control there (a click meant for "+ Inspo" would
// land on it) and not on the other side; with controls on both sides it keeps the side asked.
TEST(PromptSpotlight, TheBubbleLiesOverNoControlWhereTheOtherSideIsClear)
{
    enum class Place { above, below, inside };
    struct Case {
        const char *name;
        bool controlAbove;
        bool controlBelow;
        int fieldHeight;
        Place expected;
    };
    const Case cases[] = {
        {"nothing around", false, false, 44, Place::above},
        {"buttons above", true, false, 44, Place::below},
        {"a button below", false, true, 44, Place::above},
        {"both sides, a tall field", true, true, 110, Place::inside},
        {"both sides, a short field", true, true, 44, Place::above},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaults defaults;
        TestClock clock;
        TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
        installApplicationUi(false);
        QWidget window;
        window.resize(460, 400);
        auto *field = new QLineEdit(&window);
        field->setGeometry(40, 150, 360, c.fieldHeight);
        std::vector<QPushButton *> controls;
        if (c.controlAbove) {
            for (int x : {40, 130}) {
                auto *button = new QPushButton(QStringLiteral("+ Inspo"), &window);
                button->setGeometry(x, 110, 80, 26);
                controls.push_back(button);
            }
        }
        if (c.controlBelow) {
            auto *button = new QPushButton(QStringLiteral("Instrumental"), &window);
            button->setGeometry(40, 150 + c.fieldHeight + 10, 120, 26);
            controls.push_back(button);
        }
        PromptSpotlight spotlight(field, QStringLiteral("music"), QStringLiteral("Describe the song here"), defaults, sleeper);
        spotlight.setBubbleBelow(false);
        window.show();
        drainSpotlightEvents();
        sleeper.advance(350ms);
        drainSpotlightEvents();
        ASSERT_TRUE(spotlight.isBubbleShown());
        const QRect body = spotlight.bubble()->bodyRect().translated(spotlight.bubble()->pos());
        EXPECT_EQ(spotlight.bubble()->pointsUp(), c.expected != Place::above);
        if (c.expected == Place::below)
            EXPECT_EQ(body.top(), field->geometry().bottom() + 1 + PromptSpotlight::kBubbleGap);
        else if (c.expected == Place::above)
            EXPECT_EQ(body.bottom(), field->geometry().top() - PromptSpotlight::kBubbleGap - 1);
        else
            EXPECT_TRUE(field->geometry().contains(body)) << body.y() << " " << body.height();
        if (c.expected != Place::above || !c.controlAbove) {
            for (QPushButton *control : controls)
                EXPECT_FALSE(control->geometry().intersects(body)) << control->text().toStdString();
        }
    }
}
