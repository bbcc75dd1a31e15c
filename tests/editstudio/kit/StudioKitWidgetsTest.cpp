// The kit's widgets offscreen: what they draw where it is the behaviour (the tool's fill, the tabs' marks), what
// clicks, keys and typing write, and the open card's guard on a test clock.

#include "Tessary/config/AppLanguage.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/kit/StudioTabs.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Fonts.h"

#include "tests/support/UiScreenshot.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;
using namespace tessary::editstudio;
using namespace std::chrono_literals;

namespace {

// A black stage for widgets whose pixels a test reads.
struct Stage {
    // Tests create their widgets with this one as parent, so it owns them and they go with the
    // Stage; pointers to them must not be used after it.
    QWidget widget;

    // The ground has to be opaque and known: the fills under test are translucent, and their
    // expected colours are worked out as a blend over this black.
    Stage()
    {
        installApplicationUi(false);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Qt::black);
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
    }

    // Takes a point in the child's own coordinates and maps it into the stage. The stage is
    // grabbed rather than the child, so the black below a translucent fill is part of what is
    // read. A new grab is made at each call, so a read after a click shows the state after that
    // click.
    QColor pixel(QWidget *child, QPoint at) { return test::grabbed(widget).pixelColor(child->mapTo(&widget, at)); }
};

// The interface language pinned to English (number texts use its locale) for the life of a test.
struct EnglishInterface {
    // The destructor clears the choice instead of putting an earlier one back, so two of these
    // must not be nested: the inner one's end would unpin the language for the outer.
    EnglishInterface() { AppLanguage::setChosen(QStringLiteral("en")); }
    ~EnglishInterface() { AppLanguage::setChosen(std::nullopt); }
};

// The accent the drawn pixels are compared with. Tints pass their opacity and are then blended
// over black by the caller; the tabs' underline is opaque and takes the default.
QColor coral(qreal opacity = 1)
{
    return withOpacity(namedColor(StudioColor::accentCoral, ColorScheme::dark), opacity);
}

} // namespace

// Each case gets a new Stage and tool, so no on or enabled state carries over from the case
// before.
TEST(StudioTool, OnDrawsTheCoralFillAndDisabledDimsAndIgnoresClicks)
{
    const QColor black(Qt::black);
    struct Case {
        bool on;
        bool enabled;
        // The colour as it ends up on the stage, already blended, not the translucent one the tool
        // paints with.
        QColor fill;
    };
    // Dimming multiplies the fill's own opacity: on and disabled is 0.14 × 0.35 = 0.049 of coral
    // over black. An off tool has no fill to dim, so it stays black whether enabled or not.
    const Case cases[] = {
        {false, true, black},
        {true, true, test::over(coral(0.14), black)},
        {false, false, black},
        {true, false, test::over(coral(0.14 * 0.35), black)},
    };
    for (const Case &c : cases) {
        Stage stage;
        auto *tool = new StudioTool(QStringLiteral("scissors"), QStringLiteral("Split"), &stage.widget);
        stage.widget.resize(40, 40);
        // Placed away from the corner, so the mapping in pixel() matters: the tool's (3, 13) is
        // the stage's (7, 17). 13 is half of the tool's height of 26.
        tool->move(4, 4);
        tool->setOn(c.on);
        tool->setEnabled(c.enabled);
        EXPECT_EQ(tool->size(), QSize(28, 26));
        // Beside the symbol, inside the rounded fill.
        EXPECT_TRUE(test::closeColors(stage.pixel(tool, QPoint(3, 13)), c.fill))
            << c.on << c.enabled << " " << stage.pixel(tool, QPoint(3, 13)).name().toStdString();
        // Attached after the setters, so the count holds what the click caused and nothing from
        // setOn() or setEnabled().
        QSignalSpy clicks(tool, &QAbstractButton::clicked);
        QTest::mouseClick(tool, Qt::LeftButton);
        // Whether the tool is on plays no part: an enabled tool reports one click in either state.
        // The tooltip checked next stays on a disabled tool too.
        EXPECT_EQ(clicks.count(), c.enabled ? 1 : 0);
        EXPECT_EQ(tool->toolTip(), QStringLiteral("Split"));
    }
}

TEST(StudioTabs, NarrowingDropsNamesOfSymbolTabsThenScrolls)
{
    installApplicationUi(false);
    // Captions has no symbol on purpose: it is the tab that must keep its name in the symbols
    // variant, while its three neighbours drop theirs.
    StudioTabs tabs({{1, QStringLiteral("Video"), QStringLiteral("film")}, {2, QStringLiteral("Audio"), QStringLiteral("waveform")},
        {3, QStringLiteral("Captions"), QString()}, {4, QStringLiteral("Effects"), QStringLiteral("sparkles")}});
    // Shown before the loop because Qt holds back the resize event of a hidden widget; on a
    // visible one resize() delivers it at once, and the variant can be read on the next line
    // without running the event loop.
    tabs.show();
    // A variant is added just when it differs from the last one, so the list holds the changes in
    // order. A row that flickered back, names, symbols, names, would give three entries and fail
    // the comparison below.
    std::vector<StudioTabs::Variant> seen;
    std::map<StudioTabs::Variant, int> widest;
    // Goes down 2 px at a time, so a variant has to hold over at least two neighbouring widths to
    // be certain of being noticed.
    for (int width = 600; width >= 60; width -= 2) {
        tabs.resize(width, tabs.sizeHint().height());
        const StudioTabs::Variant variant = tabs.currentVariant();
        if (seen.empty() || seen.back() != variant)
            seen.push_back(variant);
        // try_emplace leaves an existing entry alone. As the widths only shrink, the first one
        // stored for a variant is its widest.
        widest.try_emplace(variant, width);
        if (variant == StudioTabs::Variant::symbols) {
            for (StudioTabButton *tab : tabs.visibleTabs()) {
                // Tabs with a symbol show it alone with 9 px at each side; the one without keeps its name.
                EXPECT_EQ(tab->showsName(), tab->item().symbol.isEmpty());
                // For a tab showing its symbol alone the expected width is 16 + 2 × 9 = 34 px,
                // whatever the length of the hidden name.
                if (!tab->showsName())
                    EXPECT_EQ(tab->sizeHint().width(), 16 + 2 * 9);
            }
        }
    }
    EXPECT_EQ(seen, (std::vector<StudioTabs::Variant>{StudioTabs::Variant::names, StudioTabs::Variant::symbols,
                        StudioTabs::Variant::scrolling}));
    // operator[] would add a 0 for a variant that never came up, which could let this pass; the
    // sequence check above is what proves that both entries are real.
    EXPECT_GT(widest[StudioTabs::Variant::names], widest[StudioTabs::Variant::symbols]);

    // Without symbols the names never go: straight from the full row to the scrolling one.
    StudioTabs plain({{1, QStringLiteral("Media"), QString()}, {2, QStringLiteral("Audio"), QString()},
        {3, QStringLiteral("Titles"), QString()}});
    plain.show();
    std::vector<StudioTabs::Variant> plainSeen;
    // Ends at 40 px, narrower than the first row's 60, as this row has three tabs and must still
    // be seen to reach scrolling.
    for (int width = 400; width >= 40; width -= 2) {
        plain.resize(width, plain.sizeHint().height());
        if (plainSeen.empty() || plainSeen.back() != plain.currentVariant())
            plainSeen.push_back(plain.currentVariant());
    }
    EXPECT_EQ(plainSeen, (std::vector<StudioTabs::Variant>{StudioTabs::Variant::names, StudioTabs::Variant::scrolling}));
}

TEST(StudioTabs, ClickSelectsAndTheMarkDependsOnTheSymbol)
{
    Stage stage;
    auto *tabs = new StudioTabs({{QStringLiteral("video"), QStringLiteral("Video"), QStringLiteral("film")},
                                    {QStringLiteral("captions"), QStringLiteral("Captions"), QString()}},
        &stage.widget);
    stage.widget.resize(400, 80);
    tabs->setGeometry(0, 0, 400, tabs->sizeHint().height());
    stage.widget.show();
    // Counts picks over the whole test: one after the click on Video, two after the click on
    // Captions.
    QSignalSpy picks(tabs, &StudioTabs::selectedChanged);
    std::vector<StudioTabButton *> shown = tabs->visibleTabs();
    // Stops the test here on a wrong count, since the two lines below index into the vector.
    ASSERT_EQ(shown.size(), 2u);
    StudioTabButton *video = shown[0];
    StudioTabButton *captions = shown[1];

    QTest::mouseClick(video, Qt::LeftButton);
    ASSERT_EQ(picks.count(), 1);
    // The signal carries the tab's own value from its item, not its position in the row;
    // selected() must agree with it.
    EXPECT_EQ(picks.at(0).at(0), QVariant(QStringLiteral("video")));
    EXPECT_EQ(tabs->selected(), QVariant(QStringLiteral("video")));
    // A tab with a symbol: the tinted rounded ground, no underline.
    const int videoBottom = video->height() - 1;
    EXPECT_TRUE(test::closeColors(stage.pixel(video, QPoint(3, video->height() / 2)), test::over(coral(0.10), Qt::black)));
    // The middle of the bottom row is where an underline would lie. Finding the same 10 % tint
    // there as at the side shows that none is drawn.
    EXPECT_TRUE(test::closeColors(stage.pixel(video, QPoint(video->width() / 2, videoBottom)), test::over(coral(0.10), Qt::black)));
    // The tab that was not clicked has neither mark, which also makes the coral found at this same
    // point after the next click a real change.
    EXPECT_TRUE(test::closeColors(stage.pixel(captions, QPoint(captions->width() / 2, captions->height() - 1)), Qt::black));

    QTest::mouseClick(captions, Qt::LeftButton);
    EXPECT_EQ(picks.count(), 2);
    EXPECT_TRUE(captions->isSelectedTab());
    EXPECT_FALSE(video->isSelectedTab());
    // A tab without one: the 2 px underline inset 8 from its sides, no ground.
    EXPECT_TRUE(test::closeColors(stage.pixel(captions, QPoint(captions->width() / 2, captions->height() - 1)), coral()));
    // x = 4 lies inside the 8 px inset, so the underline must not have reached it yet.
    EXPECT_TRUE(test::closeColors(stage.pixel(captions, QPoint(4, captions->height() - 1)), Qt::black));
    EXPECT_TRUE(test::closeColors(stage.pixel(captions, QPoint(3, captions->height() / 2)), Qt::black));
    // The ground of the tab selected before has to go as well, not just its isSelectedTab() flag.
    EXPECT_TRUE(test::closeColors(stage.pixel(video, QPoint(3, video->height() / 2)), Qt::black));
    test::saveUiScreenshot(stage.widget, QStringLiteral("studio-kit-tabs.dark"));
}

TEST(StudioChoices, SegmentsAndRailsSetTheClickedValueAndMarkEqualOnes)
{
    installApplicationUi(false);
    // Fit and Fit again share one value on purpose, since selection goes by value and not by
    // position.
    StudioSegments segments({{QStringLiteral("fit"), QStringLiteral("Fit")}, {QStringLiteral("fill"), QStringLiteral("Fill")},
        {QStringLiteral("fit"), QStringLiteral("Fit again")}});
    segments.resize(300, segments.sizeHint().height());
    segments.show();
    QSignalSpy segmentPicks(&segments, &StudioSegments::selectedChanged);
    QTest::mouseClick(segments.segments()[1], Qt::LeftButton);
    ASSERT_EQ(segmentPicks.count(), 1);
    EXPECT_EQ(segmentPicks.at(0).at(0), QVariant(QStringLiteral("fill")));
    EXPECT_EQ(segments.selected(), QVariant(QStringLiteral("fill")));
    EXPECT_TRUE(segments.segments()[1]->isSelectedChoice());
    // Equal parts.
    EXPECT_EQ(segments.segments()[0]->width(), segments.segments()[2]->width());
    // Two segments of one value: clicking either sets it, and both show selected.
    QTest::mouseClick(segments.segments()[2], Qt::LeftButton);
    // The second pick of this spy. The value is that of both outer segments, so the one at index 0
    // lights up without having been clicked.
    EXPECT_EQ(segmentPicks.at(1).at(0), QVariant(QStringLiteral("fit")));
    EXPECT_TRUE(segments.segments()[0]->isSelectedChoice());
    EXPECT_TRUE(segments.segments()[2]->isSelectedChoice());
    EXPECT_FALSE(segments.segments()[1]->isSelectedChoice());

    // Items 1 and 2 share the value 1. Clicking index 2 must therefore report 1, which tells a
    // value apart from an index.
    StudioRail rail({{0, QStringLiteral("All")}, {1, QStringLiteral("Fades")}, {1, QStringLiteral("Dissolves")}});
    rail.resize(StudioRail::kWidth, 200);
    rail.show();
    EXPECT_EQ(rail.width(), 112);
    QSignalSpy railPicks(&rail, &StudioRail::selectedChanged);
    QTest::mouseClick(rail.items()[2], Qt::LeftButton);
    ASSERT_EQ(railPicks.count(), 1);
    EXPECT_EQ(railPicks.at(0).at(0), QVariant(1));
    EXPECT_FALSE(rail.items()[0]->isSelectedChoice());
    EXPECT_TRUE(rail.items()[1]->isSelectedChoice());
    EXPECT_TRUE(rail.items()[2]->isSelectedChoice());
    // Set by the owner: marked, announced to nobody.
    rail.setSelected(0);
    EXPECT_TRUE(rail.items()[0]->isSelectedChoice());
    EXPECT_EQ(railPicks.count(), 1);
}

TEST(StudioOpenCard, OpensOnceForADoubleClickAndAgainAfterTheGuard)
{
    installApplicationUi(false);
    // Time moves only through advance(), so the guard's 0.6 s is tested without waiting and does
    // not depend on the speed of the machine.
    auto clock = std::make_shared<TestClock>();
    StudioOpenCard card(clock, QStringLiteral("Harbour Lights"), new QWidget);
    card.resize(160, 120);
    card.show();
    QSignalSpy opens(&card, &StudioOpenCard::opened);
    QTest::mouseClick(&card, Qt::LeftButton);
    clock->advance(300ms);
    QTest::mouseClick(&card, Qt::LeftButton);
    // The second click came 0.3 s after the accepted one, inside the guard, so it adds nothing.
    EXPECT_EQ(opens.count(), 1);
    clock->advance(400ms); // 0.7 s after the accepted click
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(opens.count(), 2);
    // Return and Space open too, through the same guard.
    clock->advance(700ms);
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(opens.count(), 3);
    // No time has passed since Return opened the card, so Space is swallowed. That shows the keys
    // share one guard instead of having one apiece.
    QTest::keyClick(&card, Qt::Key_Space);
    EXPECT_EQ(opens.count(), 3);
    clock->advance(700ms);
    QTest::keyClick(&card, Qt::Key_Space);
    EXPECT_EQ(opens.count(), 4);
    // Tab reaches the card but a click does not move the focus to it.
    EXPECT_EQ(card.focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(card.accessibleName(), QStringLiteral("Open Harbour Lights"));
}

TEST(StudioOpenCard, ADisabledCardIgnoresClicksAndKeysAndTakesNoFocusOrHoverLook)
{
    installApplicationUi(false);
    auto clock = std::make_shared<TestClock>();
    StudioOpenCard card(clock, QStringLiteral("Missing film"), new QWidget);
    card.setDisabled(true);
    card.resize(160, 120);
    card.show();
    QSignalSpy opens(&card, &StudioOpenCard::opened);
    QTest::mouseClick(&card, Qt::LeftButton);
    QTest::keyClick(&card, Qt::Key_Return);
    QTest::keyClick(&card, Qt::Key_Space);
    // Called directly, past the mouse and key handling, so the disabled check has to hold in
    // openOnce() itself and not just in the event handlers.
    card.openOnce();
    EXPECT_EQ(opens.count(), 0);
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(card.cursor().shape(), Qt::ArrowCursor);
    // The hover is remembered while the card is disabled, merely not shown: looksHovered() turns
    // true below on enabling alone, with no second call.
    card.setHoverForSnapshot(true);
    EXPECT_FALSE(card.looksHovered());
    // Enabled again, the first open goes through: nothing swallowed while it was disabled.
    card.setDisabled(false);
    EXPECT_TRUE(card.looksHovered());
    // The clock was never advanced in this test. Had one of the attempts above been recorded as
    // accepted, this click would come 0 s after it and be swallowed.
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(opens.count(), 1);
}

TEST(StudioNumber, StepperAddsTheStepAndTypingCommitsOrReverts)
{
    installApplicationUi(false);
    // Declared before the number field, so the language is pinned when the field first formats its
    // text and is released only after the field is gone.
    const EnglishInterface english;
    StudioNumber number(QStringLiteral("X"), 1, 0.5);
    number.show();
    QSignalSpy writes(&number, &StudioNumber::valueChanged);
    QTest::mouseClick(number.stepUpButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(number.value(), 1.5);
    ASSERT_EQ(writes.count(), 1);
    EXPECT_DOUBLE_EQ(writes.at(0).at(0).toDouble(), 1.5);
    // A value set by the owner writes nothing. The count of 4 below is thus the one step up plus
    // the three steps down: 1, 0.5, 0, -0.5.
    number.setValue(1);
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(number.stepDownButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(number.value(), -0.5); // no lower bound
    EXPECT_EQ(number.field()->text(), QStringLiteral("-0.5"));
    EXPECT_EQ(writes.count(), 4);

    // Shown with two digits, kept whole until the person types.
    number.setValue(0.3333);
    EXPECT_EQ(number.field()->text(), QStringLiteral("0.33"));
    // Leaving the field with no typing must not read its text back: 0.33 would replace 0.3333 and
    // the hidden digits would be lost.
    emit number.field()->editingFinished();
    EXPECT_DOUBLE_EQ(number.value(), 0.3333);
    EXPECT_EQ(writes.count(), 4);

    // Garbage reverts, writing nothing.
    number.field()->selectAll();
    // None of a, ab and abc reads as a number, so no write happens on the way; Return then puts
    // the last good value's text back.
    QTest::keyClicks(number.field(), QStringLiteral("abc"));
    QTest::keyClick(number.field(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(number.value(), 0.3333);
    EXPECT_EQ(number.field()->text(), QStringLiteral("0.33"));
    EXPECT_EQ(writes.count(), 4);

    // Typed, each number on the way counts (2, 2.7, 2.75; "2." says 2 again and writes nothing).
    number.field()->selectAll();
    QTest::keyClicks(number.field(), QStringLiteral("2.75"));
    EXPECT_DOUBLE_EQ(number.value(), 2.75);
    // Four writes before plus three now, at indexes 4 to 6. The one at 5, between the two checked
    // below, is 2.7.
    ASSERT_EQ(writes.count(), 7);
    EXPECT_DOUBLE_EQ(writes.at(4).at(0).toDouble(), 2);
    EXPECT_DOUBLE_EQ(writes.at(6).at(0).toDouble(), 2.75);
    // The value was already written while typing, so the commit finds nothing new to report.
    QTest::keyClick(number.field(), Qt::Key_Return);
    EXPECT_EQ(writes.count(), 7);

    // Set through the text interface, no key and no focus: the number counts as set, and the owner's write-back of
    // the same number leaves the field's text alone.
    number.field()->clearFocus();
    number.field()->setText(QStringLiteral("4.0"));
    ASSERT_EQ(writes.count(), 8);
    EXPECT_DOUBLE_EQ(writes.at(7).at(0).toDouble(), 4);
    number.setValue(4);
    // Formatting the value afresh would give "4". Keeping "4.0" means a write-back cannot change
    // the text under someone who is still typing.
    EXPECT_EQ(number.field()->text(), QStringLiteral("4.0"));
}

TEST(StudioSlider, StepsSnapAndEveryStepIsWrittenButNotTheCodesOwn)
{
    installApplicationUi(false);
    // The int conversion cuts off fractions. That is exact for the texts checked here, as 0.75 and
    // 1 have exact binary forms and give 75 and 100.
    StudioSlider slider(QStringLiteral("Opacity"), 0, 1, 0.25,
        [](double value) -> QString { return QString::number(int(value * 100)) + QStringLiteral(" %"); });
    slider.resize(300, slider.sizeHint().height());
    slider.show();
    QSignalSpy writes(&slider, &StudioSlider::valueChanged);
    // Off the steps on purpose. The value stays 0.6, while the handle takes the nearest position:
    // 0.6 / 0.25 = 2.4, so 2. Snapping applies to what the person does, not to what the owner
    // sets.
    slider.setValue(0.6);
    EXPECT_DOUBLE_EQ(slider.value(), 0.6);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(slider.slider()->value(), 2);

    // Dragging across the track stops only at multiples of the step, each one written.
    QSlider *track = slider.slider();
    const int y = track->height() / 2;
    // The handle stands at position 2 and the first write expected is 0, so a press has to jump to
    // the pointer; moving there by a step at a time would write 0.25 first.
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(7, y));
    for (int x = 7; x <= track->width() - 7; x += 5)
        QTest::mouseMove(track, QPoint(x, y));
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(track->width() - 7, y));
    std::vector<double> written;
    for (const QList<QVariant> &write : writes)
        written.push_back(write.at(0).toDouble());
    // Several moves can fall on one position, yet each appears once, so unchanged positions are
    // not written again. Comparing doubles exactly works because multiples of 0.25 are exact in
    // binary.
    EXPECT_EQ(written, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(slider.valueText(), QStringLiteral("100 %"));

    QTest::keyClick(track, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(slider.value(), 0.75);
    EXPECT_EQ(slider.valueText(), QStringLiteral("75 %"));
}

// In a scrolling pane (the inspector), a wheel turned over a slider that has no focus is left to the pane (the event
// comes back ignored, and Qt hands it on to the scroll area) and the value stays; once the slider has the focus (a
// click gives it), the wheel moves it.
TEST(StudioSlider, TakesTheWheelOnlyWithTheFocus)
{
    installApplicationUi(false);
    QScrollArea pane;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *slider = new StudioSlider(QStringLiteral("Rotate"), -180, 180, 1.0,
        [](double value) -> QString { return QString::number(value) + QStringLiteral("°"); });
    column->addWidget(slider);
    // Makes the content far taller than the 300 px pane, so the pane really has something to
    // scroll.
    column->addSpacing(2000);
    pane.setWidget(content);
    pane.setWidgetResizable(true);
    pane.resize(300, 300);
    pane.show();
    // A widget has the keyboard focus only while its window is the active one, and the hasFocus()
    // check after the click relies on that.
    QApplication::setActiveWindow(&pane);
    slider->setValue(0);
    QSignalSpy writes(slider, &StudioSlider::valueChanged);
    QSlider *track = slider->slider();
    // StrongFocus takes the focus by Tab and by click. Under Qt::WheelFocus the first turn of the
    // wheel would itself give the focus and defeat the rule tested here.
    EXPECT_EQ(track->focusPolicy(), Qt::StrongFocus);

    // Whether the slider kept the wheel turned over it.
    const auto turnWheel = [&] {
        const QPoint at(track->width() / 2, track->height() / 2);
        // An angle of -120 is one notch of an ordinary wheel, turned towards the person.
        QWheelEvent wheel(at, track->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(track, &wheel);
        return wheel.isAccepted();
    };
    // The window gave its first control the focus: the person has not chosen the slider yet.
    track->clearFocus();
    ASSERT_FALSE(track->hasFocus());
    EXPECT_FALSE(turnWheel());
    // Turned a second time in case the first turn had quietly given the slider the focus.
    EXPECT_FALSE(turnWheel());
    EXPECT_DOUBLE_EQ(slider->value(), 0);
    EXPECT_EQ(writes.count(), 0);

    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(track->width() / 2, track->height() / 2));
    ASSERT_TRUE(track->hasFocus());
    // The click may itself move the handle, so the value is read and the writes are cleared after
    // it. Clicking the middle also leaves room below for the downward turn.
    const double clicked = slider->value();
    writes.clear();
    EXPECT_TRUE(turnWheel());
    // Only a change is asked for, not its size: how far a notch moves a slider depends on the
    // platform's scroll-lines setting.
    EXPECT_NE(slider->value(), clicked);
    EXPECT_EQ(writes.count(), 1);
}

TEST(StudioBlock, KeyframeLookFollowsItsStateAndFoldingHidesOnlyTheContent)
{
    installApplicationUi(false);
    auto *content = new QWidget;
    // Gives the unfolded content a known height for the last check of the test to wait for.
    content->setMinimumHeight(40);
    StudioBlock block(QStringLiteral("Transform"), content);
    block.setEnabledSwitch(true);
    block.setKeyframe(false);
    block.setResettable(true);
    block.resize(300, block.sizeHint().height());
    block.show();
    EXPECT_EQ(block.keyframeButton()->toolTip(), QStringLiteral("Add a keyframe at the playhead"));
    block.setKeyframe(true);
    EXPECT_EQ(block.keyframeButton()->toolTip(), QStringLiteral("Remove the keyframe at the playhead"));
    EXPECT_EQ(block.resetButton()->toolTip(), QStringLiteral("Reset"));
    EXPECT_TRUE(block.isOpen());
    EXPECT_TRUE(content->isVisible());

    QTest::mouseClick(block.headingButton(), Qt::LeftButton);
    EXPECT_FALSE(block.isOpen());
    // The content eases away, then goes.
    EXPECT_TRUE(QTest::qWaitFor([content] { return !content->isVisible(); }));
    // Any height limit used for the folding must be lifted at its end, or the content would come
    // back clamped when the block opens again.
    EXPECT_EQ(content->maximumHeight(), QWIDGETSIZE_MAX);
    // The header's controls work while folded.
    QSignalSpy keyframes(&block, &StudioBlock::keyframeToggled);
    QSignalSpy resets(&block, &StudioBlock::resetRequested);
    QSignalSpy switches(&block, &StudioBlock::enabledToggled);
    QTest::mouseClick(block.keyframeButton(), Qt::LeftButton);
    QTest::mouseClick(block.resetButton(), Qt::LeftButton);
    block.enabledSwitch()->click();
    EXPECT_EQ(keyframes.count(), 1);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(switches.count(), 1);
    // The switch started on, so its first click reports false.
    EXPECT_FALSE(switches.at(0).at(0).toBool());
    QTest::mouseClick(block.headingButton(), Qt::LeftButton);
    EXPECT_TRUE(block.isOpen());
    EXPECT_TRUE(content->isVisible());
    // The content is visible at once on opening but grows to its height, so the 40 px have to be
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([content] { return content->height() >= 40; }));
}

TEST(LabControls, ChipsMarkEqualValuesAndPickAgainAndTheToggleStacksItsLines)
{
    installApplicationUi(false);
    LabChips chips({{QStringLiteral("Normal"), 0}, {QStringLiteral("Multiply"), 1}, {QStringLiteral("Also one"), 1}});
    chips.resize(280, chips.heightForWidth(280));
    chips.show();
    // An invalid QVariant means no selection. It must not count as equal to 0, the value of the
    // first chip.
    chips.setSelected(QVariant());
    for (LabChip *chip : chips.chips())
        EXPECT_FALSE(chip->isSelectedChip());
    chips.setSelected(1);
    EXPECT_FALSE(chips.chips()[0]->isSelectedChip());
    EXPECT_TRUE(chips.chips()[1]->isSelectedChip());
    EXPECT_TRUE(chips.chips()[2]->isSelectedChip());
    QSignalSpy picks(&chips, &LabChips::picked);
    QTest::mouseClick(chips.chips()[1], Qt::LeftButton);
    // The chip is already selected by now and picked is still emitted, so a receiver must expect
    // the same value again.
    QTest::mouseClick(chips.chips()[1], Qt::LeftButton);
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks.at(1).at(0), QVariant(1));

    LabToggle single(QStringLiteral("Invert"), QString(), false);
    // An empty detail text creates no second label at all, so callers have to check detailLabel()
    // for null.
    EXPECT_EQ(single.detailLabel(), nullptr);
    LabToggle twoLines(QStringLiteral("Invert"), QStringLiteral("Keep what lies outside the mask"), true);
    twoLines.resize(280, twoLines.sizeHint().height());
    twoLines.show();
    ASSERT_NE(twoLines.detailLabel(), nullptr);
    // The detail starts 1 px below the bottom of the name: y + height + 1.
    EXPECT_EQ(twoLines.detailLabel()->y(), twoLines.nameLabel()->y() + twoLines.nameLabel()->height() + 1);
    QSignalSpy flips(&twoLines, &LabToggle::toggled);
    QTest::mouseClick(&twoLines, Qt::LeftButton, {}, QPoint(10, 5));
    ASSERT_EQ(flips.count(), 1);
    EXPECT_FALSE(twoLines.isOn());
    // A change made by the owner is not announced; the count stays at the one flip from the click.
    twoLines.setOn(true);
    EXPECT_EQ(flips.count(), 1);
}

TEST(StudioTile, AClickActivatesAndTheWellIsSeventyTwoHigh)
{
    installApplicationUi(false);
    StudioTile tile(QStringLiteral("Cross fade"), new QWidget);
    tile.resize(110, tile.sizeHint().height());
    tile.show();
    EXPECT_EQ(tile.wellRect().height(), 72);
    QSignalSpy activations(&tile, &StudioTile::activated);
    // The position is given in the tile's own coordinates; the tile has to answer there itself,
    // although it holds a child widget.
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(activations.count(), 1);
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Cross fade"));
}

namespace tessary::editstudio {
namespace {

TEST(StudioLabel, AtItsSizeHintItsTextIsDrawnWhole)
{
    // Mixes digit and text fonts, a bold weight and the fractional size 11.5, where a text's width
    // need not be a whole number of pixels and a hint rounded down would be too narrow.
    const struct {
        const char *text;
        QFont font;
    } cases[] = {
        {"Nothing to export.", studioDigitsFont(12)},
        {"1:05.3 · -14.0 LUFS", studioDigitsFont(12)},
        {"Rainy Street", uiFont(13, QFont::DemiBold)},
        {"The film's trims were changed elsewhere.", uiFont(12)},
        {"Downloading 12 of 40", uiFont(11.5)},
    };
    for (const auto &each : cases) {
        StudioLabel label(QString::fromUtf8(each.text), each.font, StudioColor::dimText);
        const int width = label.sizeHint().width();
        // elidedText() returns the text unchanged when it fits the width and otherwise ends it
        // with an ellipsis, so equality means that the hint is wide enough.
        EXPECT_EQ(QFontMetrics(each.font).elidedText(label.text(), Qt::ElideRight, width).toStdString(),
                  label.text().toStdString());
    }
}

} // namespace
} // namespace tessary::editstudio
