#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/PromptSpotlight.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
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

// The bubble stands on the side asked, from the field's leading corner, unless it would lie over a control there (a
// click meant for "+ Inspo" would land on it): then from the trailing corner, then on the other side; it never lies
// over the field, nor outside the window. Where no place is free at its natural width it tries them narrower, its
// text on more lines (the Music form on a small screen: "+ Inspo" and "+ Voice" over the field, the window's foot under
// it). With no free place it stays hidden, over no control, the ring alone marking the field.
TEST(PromptSpotlight, TheBubbleStandsWhereItCoversNoControlAndNeverOverItsField)
{
    enum class Place { aboveLeading, aboveTrailing, aboveTrailingNarrower, aboveOutward, belowLeading, belowTrailing,
        hidden };
    // A check box laid out across the field takes clicks only on its mark and its text, at the leading corner; two
    // buttons side by side from the leading corner, as the Music form's "+ Inspo" and "+ Voice", and one beyond the
    // field's trailing edge (the track list's beside the form).
    // A counter: a label as wide as the field with its words ("0/500") at the trailing end, as the Music form's over
    // its song description.
    enum class Controls { none, leading, wideLeading, across, checkBoxAcross, twoLeading, counterTrailing };
    struct Case {
        const char *name;
        int fieldTop;
        Controls above;
        Controls below;
        Place expected;
        const char *hint = "Describe the song here";
        int fieldWidth = 360;
    };
    const Case cases[] = {
        {"nothing around", 150, Controls::none, Controls::none, Place::aboveLeading},
        {"a button above at the leading corner", 150, Controls::leading, Controls::none, Place::aboveTrailing},
        {"a wide control above from the leading corner", 150, Controls::wideLeading, Controls::none, Place::aboveOutward},
        {"buttons above across the field", 150, Controls::across, Controls::none, Place::belowLeading},
        {"a button below", 150, Controls::none, Controls::leading, Place::aboveLeading},
        {"buttons across both sides", 150, Controls::across, Controls::across, Place::hidden},
        {"buttons across above, a check box below", 150, Controls::across, Controls::checkBoxAcross, Place::belowTrailing},
        {"no room above inside the window", 8, Controls::none, Controls::none, Place::belowLeading},
        {"two buttons above from the leading corner, the window's foot below", 282, Controls::twoLeading, Controls::none,
            Place::aboveTrailingNarrower, "Describe the song here: the mood, the style, what it is about", 398},
        {"a counter's words above at the trailing end", 150, Controls::counterTrailing, Controls::none, Place::belowLeading,
            "Describe the song here: the mood, the style, what it is about", 398},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaults defaults;
        TestClock clock;
        TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
        installApplicationUi(false);
        QWidget window;
        window.resize(700, 400);
        auto *field = new QLineEdit(&window);
        field->setGeometry(40, c.fieldTop, c.fieldWidth, 110);
        std::vector<QPushButton *> controls;
        QRect checkBoxClicks;
        QRect counterWords;
        const auto place = [&](Controls which, int y) {
            if (which == Controls::none)
                return;
            if (which == Controls::counterTrailing) {
                auto *counter = new QLabel(QStringLiteral("0/500"), &window);
                counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                counter->setGeometry(40, y, c.fieldWidth, 26);
                const QSize words = counter->fontMetrics().size(0, counter->text());
                counterWords = QRect(QPoint(40 + c.fieldWidth - words.width(), y), QSize(words.width(), 26));
                return;
            }
            if (which == Controls::checkBoxAcross) {
                auto *box = new QCheckBox(QStringLiteral("Instrumental"), &window);
                box->setGeometry(40, y, 360, 26);
                QStyleOptionButton option;
                option.initFrom(box);
                option.text = box->text();
                checkBoxClicks = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).translated(box->pos());
                return;
            }
            const int width = which == Controls::wideLeading ? 180 : which == Controls::twoLeading ? 74 : 100;
            const std::vector<int> places = which == Controls::across ? std::vector<int>{40, 300}
                : which == Controls::twoLeading                      ? std::vector<int>{40, 120, 468}
                                                                     : std::vector<int>{40};
            for (int x : places) {
                auto *button = new QPushButton(QStringLiteral("+ Inspo"), &window);
                button->setGeometry(x, y, width, 26);
                controls.push_back(button);
            }
        };
        place(c.above, c.fieldTop - 36);
        place(c.below, c.fieldTop + 110 + 10);
        PromptSpotlight spotlight(field, QStringLiteral("music"), QString::fromUtf8(c.hint), defaults, sleeper);
        spotlight.setBubbleBelow(false);
        window.show();
        drainSpotlightEvents();
        sleeper.advance(350ms);
        drainSpotlightEvents();
        EXPECT_TRUE(spotlight.isGlowing());
        ASSERT_TRUE(spotlight.isBubbleShown());
        if (c.expected == Place::hidden) {
            EXPECT_FALSE(spotlight.bubble()->isVisible());
            // A click meant for a button reaches the button.
            EXPECT_EQ(window.childAt(controls.front()->geometry().center()), controls.front());
            continue;
        }
        ASSERT_TRUE(spotlight.bubble()->isVisible());
        const QRect body = spotlight.bubble()->bodyRect().translated(spotlight.bubble()->pos());
        const QRect fieldArea = field->geometry();
        EXPECT_FALSE(fieldArea.intersects(body));
        for (const QPushButton *control : controls)
            EXPECT_FALSE(control->geometry().intersects(body)) << control->geometry().x() << "," << control->geometry().y();
        const bool below = c.expected == Place::belowLeading || c.expected == Place::belowTrailing;
        EXPECT_EQ(spotlight.bubble()->pointsUp(), below);
        if (below)
            EXPECT_EQ(body.top(), fieldArea.bottom() + 1 + PromptSpotlight::kBubbleGap);
        else
            EXPECT_EQ(body.bottom(), fieldArea.top() - PromptSpotlight::kBubbleGap - 1);
        const int naturalBody = spotlight.bubble()->naturalWidth() - 2 * SpotlightBubble::kShadowMargin;
        EXPECT_EQ(body.width() < naturalBody, c.expected == Place::aboveTrailingNarrower) << body.width();
        if (c.expected == Place::aboveTrailingNarrower)
            EXPECT_GE(body.width(), SpotlightBubble::kMinimumWidth);
        if (c.expected == Place::aboveTrailing || c.expected == Place::belowTrailing
            || c.expected == Place::aboveTrailingNarrower)
            EXPECT_EQ(body.right(), fieldArea.right() - PromptSpotlight::kBubbleOffsetX);
        else if (c.expected == Place::aboveOutward)
            EXPECT_EQ(body.left(), fieldArea.right() + 1 - PromptSpotlight::kBubbleOffsetX - SpotlightBubble::kArrowInset
                    - SpotlightBubble::kArrowWidth);
        else
            EXPECT_EQ(body.left(), fieldArea.left() + PromptSpotlight::kBubbleOffsetX);
        EXPECT_TRUE(window.rect().contains(body));
        for (QPushButton *control : controls)
            EXPECT_FALSE(control->geometry().intersects(body)) << control->geometry().x();
        EXPECT_FALSE(checkBoxClicks.intersects(body));
        EXPECT_FALSE(counterWords.intersects(body)) << "the counter's words are read, not covered";
    }
}

// A field in a scroll area, below two buttons and scrolled out of view as a small window first shows the Music form:
// the bubble waits hidden rather than standing over the buttons, stands by the field once it is scrolled into view,
// follows it as the area scrolls on, and waits again once it is out of view.
TEST(PromptSpotlight, TheBubbleWaitsForItsFieldToBeInViewAndFollowsItsScrolling)
{
    MemoryDefaults defaults;
    TestClock clock;
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    installApplicationUi(false);
    QWidget window;
    window.resize(600, 300);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    column->addWidget(area);
    auto *content = new QWidget;
    auto *inside = new QVBoxLayout(content);
    inside->setContentsMargins(40, 20, 40, 20);
    inside->setSpacing(10);
    inside->addSpacing(400);
    auto *inspo = new QPushButton(QStringLiteral("+ Inspo"));
    inspo->setFixedWidth(400);
    inside->addWidget(inspo, 0, Qt::AlignLeft);
    auto *field = new QLineEdit;
    field->setFixedSize(400, 110);
    inside->addWidget(field);
    inside->addSpacing(600);
    area->setWidget(content);
    PromptSpotlight spotlight(field, QStringLiteral("music"), QStringLiteral("Describe the song here"), defaults, sleeper);
    spotlight.setBubbleBelow(false);
    window.show();
    drainSpotlightEvents();
    sleeper.advance(350ms);
    drainSpotlightEvents();
    ASSERT_TRUE(spotlight.isBubbleShown());
    const auto inWindow = [&](const QWidget *widget) { return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()); };
    const auto body = [&] { return spotlight.bubble()->bodyRect().translated(spotlight.bubble()->pos()); };
    EXPECT_FALSE(spotlight.bubble()->isVisible()) << "the field lies below the view";

    // Scrolled until the field lies 120 px down the view, the button above it 44 px down.
    area->verticalScrollBar()->setValue(field->y() - 120);
    drainSpotlightEvents();
    ASSERT_TRUE(spotlight.isBubbleShown());
    EXPECT_TRUE(spotlight.bubble()->isVisible());
    EXPECT_FALSE(body().intersects(inWindow(inspo))) << "the button above the field stays in view";
    EXPECT_FALSE(body().intersects(inWindow(field)));
    EXPECT_TRUE(window.rect().contains(body()));
    const QRect ringAt = spotlight.ring()->geometry();
    EXPECT_EQ(ringAt.adjusted(SpotlightRing::kGlowMargin, SpotlightRing::kGlowMargin, -SpotlightRing::kGlowMargin,
                  -SpotlightRing::kGlowMargin),
        inWindow(field));

    // Scrolled a little on, the field still in view: the bubble and the ring go with it.
    const int offset = body().top() - inWindow(field).top();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + 30);
    drainSpotlightEvents();
    EXPECT_TRUE(spotlight.bubble()->isVisible());
    EXPECT_EQ(body().top() - inWindow(field).top(), offset);
    EXPECT_EQ(spotlight.ring()->geometry().adjusted(SpotlightRing::kGlowMargin, SpotlightRing::kGlowMargin,
                  -SpotlightRing::kGlowMargin, -SpotlightRing::kGlowMargin),
        inWindow(field));

    area->verticalScrollBar()->setValue(0);
    drainSpotlightEvents();
    EXPECT_TRUE(spotlight.isBubbleShown());
    EXPECT_FALSE(spotlight.bubble()->isVisible()) << "the field is out of view again";
}

// A press on the bubble's body puts the keyboard in the field and leaves the bubble; only its close button closes it.
TEST(PromptSpotlight, APressOnTheBubblesBodyFocusesTheFieldAndOnlyItsCloseButtonClosesIt)
{
    SpotlightStage stage;
    auto *other = new QPushButton(QStringLiteral("Elsewhere"), &stage.window);
    other->setGeometry(40, 200, 100, 26);
    PromptSpotlight spotlight(stage.field, QStringLiteral("music"), QStringLiteral("Describe the song here"),
        stage.defaults, stage.sleeper);
    stage.window.show();
    stage.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.window));
    drainSpotlightEvents();
    stage.advance(350ms);
    ASSERT_TRUE(spotlight.isBubbleShown());
    other->setFocus();
    SpotlightBubble *bubble = spotlight.bubble();
    const QPoint body = bubble->bodyRect().center() - QPoint(bubble->bodyRect().width() / 4, 0);
    ASSERT_NE(bubble->childAt(body), bubble->closeButton());
    // Where the pointer is: the text over the body passes the press on to it.
    QWidget *under = bubble->childAt(body) ? bubble->childAt(body) : bubble;
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(bubble, body));
    EXPECT_TRUE(stage.field->hasFocus());
    EXPECT_TRUE(spotlight.isBubbleShown());
    QTest::mouseClick(bubble->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(spotlight.isBubbleShown());
}
