// The step summary bar offscreen: display and busy chips, opening and closing choice lists, picking choices, the
// parts that take no space, the buttons and the "more" menu, the three arrangements as the bar narrows, and updates
// in place. Pictures of a Frames bar (three widths, one open list) when TESSARY_UI_SCREENSHOTS is set.
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"

#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;

namespace {

using Field = StepSummaryBarModel::Field;
using Choice = StepSummaryBarModel::Choice;
using Action = StepSummaryBarModel::Action;

// Turns the event loop a fixed five times, because handling one posted event (a layout request,
// say) can post another that is handled in the next turn. It waits for no condition and no time,
// so nothing checked after it may depend on a timer. Widgets removed with deleteLater() are still
// there afterwards; the test that counts chips relies on that.
void settleBar()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// What the callbacks of a bar were asked to do.
struct BarCalls {
    // Raised by the engine field's onOpen; the resolution field has no such callback, so opening
    // its list leaves this count alone.
    int opens = 0;
    QStringList selected;
    // Ids of the actions that ran, oldest first. Secondary buttons, the primary button and "more"
    // entries share this list, so its order shows the order of the presses across them.
    QStringList runs;
};

// The Frames step's bar: an engine chip with a choice list, a resolution chip with a price and a short list, two
// secondary buttons, the primary button with a price and two "more" entries.
StepSummaryBarModel framesModel(BarCalls &calls)
{
    // The callbacks below hold `calls` by reference and are copied along with the model into the
    // bar. A test therefore declares its BarCalls before the BarStage, so that the bar is
    // destroyed first.
    StepSummaryBarModel model;
    model.title = QStringLiteral("Frames");
    model.subtitle = QStringLiteral("8 scenes · 3 drawn · 5 to go");
    model.subtitleHelp = QStringLiteral("Scenes with a frame, out of all scenes in the film");

    Field engine;
    engine.id = QStringLiteral("engine");
    engine.label = QStringLiteral("Engine");
    engine.value = QStringLiteral("Fine Detail");
    engine.hint = QStringLiteral("The model that draws the frames");
    // A choice is an id, a name, an optional note and an optional reason why it is locked. "fine"
    // is the choice in effect, "quick" can be picked, and "ultra", with a reason in the last
    // place, is the locked one that PickingChoices presses.
    engine.choices = {
        {QStringLiteral("fine"), QStringLiteral("Fine Detail"), QStringLiteral("Balanced detail and speed"), std::nullopt},
        {QStringLiteral("quick"), QStringLiteral("Quick Draft"), QStringLiteral("Quick drafts at a lower price"),
            std::nullopt},
        {QStringLiteral("ultra"), QStringLiteral("Ultra Detail"), std::nullopt,
            QStringLiteral("Available on the Studio plan")},
    };
    engine.selected = QStringLiteral("fine");
    engine.select = [&calls](const QString &id) { calls.selected << id; };
    engine.onOpen = [&calls] { ++calls.opens; };

    Field resolution;
    resolution.id = QStringLiteral("resolution");
    resolution.label = QStringLiteral("Resolution");
    resolution.value = QStringLiteral("1080p");
    resolution.price = QStringLiteral("12 cr");
    resolution.hint = QStringLiteral("Size of each frame");
    resolution.choices = {{QStringLiteral("720p"), QStringLiteral("720p"), std::nullopt, std::nullopt},
        {QStringLiteral("1080p"), QStringLiteral("1080p"), std::nullopt, std::nullopt}};
    resolution.selected = QStringLiteral("1080p");
    resolution.select = [&calls](const QString &id) { calls.selected << id; };
    // The order matters to the tests, which change fields by position: fields[0] is the engine,
    // fields[1] the resolution. Both are copied here, so later changes to the local variables
    // would not reach the model.
    model.fields = {engine, resolution};

    // The values of an action are its id, label, optional price, tooltip, disabled flag, busy flag
    // and callback. The two flags are neighbouring bools, so swapping them compiles without a word
    // and changes what the tests cover.
    model.secondary = {
        {QStringLiteral("refresh"), QStringLiteral("Refresh prices"), std::nullopt, QStringLiteral("Ask the server again"),
            false, false, [&calls] { calls.runs << QStringLiteral("refresh"); }},
        {QStringLiteral("stop"), QStringLiteral("Stop the rest"), std::nullopt, {}, false, false,
            [&calls] { calls.runs << QStringLiteral("stop"); }},
    };
    model.primary = Action{QStringLiteral("shoot"), QStringLiteral("Draw 5 frames"), QStringLiteral("60 cr"),
        QStringLiteral("Draws every scene without a frame"), false, false, [&calls] { calls.runs << QStringLiteral("shoot"); }};
    // "redraw" is busy and "clear" is disabled, one entry for each flag, so that the menu test can
    // tell apart how the two are treated.
    model.more = {
        {QStringLiteral("redraw"), QStringLiteral("Redraw all"), QStringLiteral("96 cr"), QStringLiteral("Draws every scene again"),
            false, true, [&calls] { calls.runs << QStringLiteral("redraw"); }},
        {QStringLiteral("clear"), QStringLiteral("Clear frames"), std::nullopt, {}, true, false,
            [&calls] { calls.runs << QStringLiteral("clear"); }},
    };
    return model;
}

// A bar on a window of the appearance's ground, laid out at `width`.
struct BarStage {
    QWidget window;
    // Owned by `window`: adding it to the layout makes it a child, so the stage never deletes it
    // and it goes when the window does.
    StepSummaryBar *bar;

    explicit BarStage(StepSummaryBarModel model, int width = 1200)
    {
        // The look is set before the bar is built, and Appearance is one shared instance, so each
        // stage states the scheme it needs instead of taking over what an earlier test left.
        // Motion is reduced because settleBar() gives an animation no time to run.
        installApplicationUi(false);
        Appearance::instance().setColorScheme(ColorScheme::dark);
        Appearance::instance().setReduceMotion(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new StepSummaryBar(std::move(model));
        layout->addWidget(bar);
        // The stretch takes the height the window has to spare, so the bar keeps the height it
        // asks for and the tests can compare it with heightForWidth().
        layout->addStretch(1);
        resize(width);
        window.show();
        settleBar();
    }

    void resize(int width)
    {
        // The bar's height follows from its width, so the window height is worked out again for
        // every width. The 40 px on top leave a strip of bare ground below the bar.
        window.resize(width, bar->heightForWidth(width) + 40);
        settleBar();
    }
};

// Gives the child's rectangle in the ancestor's coordinates, so that widgets with different
// parents can be compared. mapTo() requires `ancestor` to be a direct or indirect parent of
// `child`.
QRect rectIn(const QWidget *child, const QWidget *ancestor)
{
    return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

// Works out the colour seen when a translucent colour is painted over an opaque ground: each
// channel is color × alpha + ground × (1 − alpha). White at 0.085 over black gives 0.085 per
// channel, about 22 of 255. The result is opaque, as a pixel read from a grabbed window is.
QColor composite(const QColor &color, const QColor &ground)
{
    const qreal alpha = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * alpha + ground.redF() * (1 - alpha)),
        float(color.greenF() * alpha + ground.greenF() * (1 - alpha)),
        float(color.blueF() * alpha + ground.blueF() * (1 - alpha)));
}

// Compares channel by channel and ignores alpha. The tolerance absorbs rounding to 8 bits but
// still separates the two chip fills: between opacities 0.045 and 0.085 of white on black lie
// about 10 steps, well above 2.
bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour of the capsule left of a chip's text, as drawn on the window.
QColor chipFill(BarStage &stage, const StepSummaryChip *chip)
{
    // The whole window is grabbed, not the chip alone, because the fill is translucent and its
    // final colour exists only where it lies on the window's ground.
    const QImage image = stage.window.grab().toImage();
    const QRect where = rectIn(chip, &stage.window);
    const qreal ratio = image.devicePixelRatio();
    // Layout positions are in logical pixels and the image is in device pixels, hence the ratio:
    // with a ratio of 2, a chip starting at x = 10 is sampled at x = 32. Six pixels in from the
    // left, at half height, is inside the capsule but before the text.
    return image.pixelColor(QPoint(int((where.left() + 6) * ratio), int(where.center().y() * ratio)));
}

} // namespace

// A chip can open only when its field has both a `select` callback and choices. The test removes
// one and then the other, and checks the looks (fill, disclosure mark, width) as well as the
// presses.
TEST(StepSummaryBar, AFieldWithoutSelectIsADisplayChip)
{
    BarCalls calls;
    StepSummaryBarModel model = framesModel(calls);
    model.fields[1].select = nullptr; // resolution: choices but nothing applies them
    BarStage stage(model);
    StepSummaryChip *display = stage.bar->chip(QStringLiteral("resolution"));
    StepSummaryChip *interactive = stage.bar->chip(QStringLiteral("engine"));
    ASSERT_TRUE(display && interactive);
    EXPECT_FALSE(display->showsDisclosure());
    EXPECT_TRUE(interactive->showsDisclosure());

    // The expected fills are computed from the palette and the primary colour, so a changed theme
    // colour does not break the test, while a changed opacity does.
    const QColor ground = stage.window.palette().color(QPalette::Window);
    const QColor primary = primaryColor(ColorScheme::dark);
    EXPECT_TRUE(near(chipFill(stage, display), composite(withOpacity(primary, 0.045), ground)))
        << chipFill(stage, display).name().toStdString();
    EXPECT_TRUE(near(chipFill(stage, interactive), composite(withOpacity(primary, 0.085), ground)))
        << chipFill(stage, interactive).name().toStdString();
    // The display chip without "▾" is narrower than it would be with one.
    Field withSelect = display->field();
    // An empty callback is enough: whether `select` is set decides about the disclosure mark, not
    // what it does. Everything else in the copied field stays equal, so the width can differ only
    // because of the mark.
    withSelect.select = [](const QString &) {};
    StepSummaryChip measure;
    measure.setField(withSelect);
    EXPECT_LT(display->sizeHint().width(), measure.sizeHint().width());

    // A press, by mouse or by keyboard, does nothing.
    QTest::mouseClick(display, Qt::LeftButton, {}, display->rect().center());
    // click() reaches the button without a mouse event, the way a key press or an accessibility
    // tool would, so both paths have to respect the missing callback.
    display->click();
    settleBar();
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
    EXPECT_EQ(stage.bar->choiceList(), nullptr);
    EXPECT_TRUE(calls.selected.isEmpty());

    // Choices without any: the same.
    model = framesModel(calls);
    // Here the engine keeps its `select` and its onOpen and loses the choices, the opposite case
    // to the resolution field above.
    model.fields[0].choices.clear();
    stage.bar->setModel(model);
    EXPECT_FALSE(stage.bar->chip(QStringLiteral("engine"))->showsDisclosure());
    stage.bar->chip(QStringLiteral("engine"))->click();
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
    // Nothing in this test may open a list, so the engine's onOpen must not have been called even
    // once.
    EXPECT_EQ(calls.opens, 0);
}

// Busy is a passing state: the field still has its choices and callback, yet the chip shows a
// spinner in place of the disclosure mark and ignores presses until a model without the flag
// arrives.
TEST(StepSummaryBar, ABusyChipSpinsAndCannotOpen)
{
    BarCalls calls;
    StepSummaryBarModel model = framesModel(calls);
    model.fields[0].busy = true;
    BarStage stage(model);
    StepSummaryChip *chip = stage.bar->chip(QStringLiteral("engine"));
    EXPECT_TRUE(chip->showsSpinner());
    EXPECT_FALSE(chip->showsDisclosure());
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    chip->click();
    settleBar();
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
    EXPECT_EQ(calls.opens, 0);

    // When the change is done the chip opens again.
    model.fields[0].busy = false;
    // `chip` is used again after the update without a new lookup. That works because a field whose
    // id stays keeps its widget.
    stage.bar->setModel(model);
    EXPECT_FALSE(chip->showsSpinner());
    chip->click();
    // Read straight after click() with no event turn between, so the bar has to record the open
    // field at once and not in a later event.
    EXPECT_EQ(stage.bar->openField(), QStringLiteral("engine"));
    EXPECT_EQ(calls.opens, 1);
}

// Walks one bar through open, close, reopen, switch and Escape. The state carries over from step
// to step, so the expected `opens` counts are running totals.
TEST(StepSummaryBar, PressingChipsOpensAndClosesTheirLists)
{
    BarCalls calls;
    BarStage stage(framesModel(calls));
    StepSummaryChip *engine = stage.bar->chip(QStringLiteral("engine"));
    StepSummaryChip *resolution = stage.bar->chip(QStringLiteral("resolution"));

    QTest::mouseClick(engine, Qt::LeftButton, {}, engine->rect().center());
    settleBar();
    EXPECT_EQ(stage.bar->openField(), QStringLiteral("engine"));
    ASSERT_NE(stage.bar->choiceList(), nullptr);
    EXPECT_TRUE(stage.bar->choiceList()->isVisible());
    // The list hangs from the chip that opened it; after a switch the same check further down must
    // name the other chip.
    EXPECT_EQ(stage.bar->choiceList()->anchor(), engine);
    EXPECT_EQ(calls.opens, 1);

    // The open chip again: closed, onOpen not called.
    engine->click();
    settleBar();
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
    EXPECT_EQ(stage.bar->choiceList(), nullptr);
    EXPECT_EQ(calls.opens, 1);

    // Every opening calls onOpen.
    engine->click();
    EXPECT_EQ(calls.opens, 2);
    // Another chip takes over: one list at a time (the resolution field has no onOpen).
    resolution->click();
    // The engine list is still open when the resolution chip is pressed, so this one press has to
    // close the first list and open the second.
    settleBar();
    EXPECT_EQ(stage.bar->openField(), QStringLiteral("resolution"));
    EXPECT_EQ(stage.bar->choiceList()->anchor(), resolution);
    EXPECT_EQ(calls.opens, 2);

    // Escape in the list closes it and the bar knows.
    QTest::keyClick(stage.bar->choiceList(), Qt::Key_Escape);
    // The key goes to the list, which closes itself. The bar must notice this, or openField()
    // would still name a field whose list is gone and the next press on its chip would count as a
    // closing one.
    settleBar();
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
    EXPECT_TRUE(calls.selected.isEmpty());
}

// Covers the three outcomes of pressing a row: the choice in effect closes the list, a locked one
// leaves it open, and another one closes the list and is applied. The drawing of the list is
// checked first, while it is open.
TEST(StepSummaryBar, PickingChoices)
{
    BarCalls calls;
    BarStage stage(framesModel(calls));
    StepSummaryChip *engine = stage.bar->chip(QStringLiteral("engine"));

    engine->click();
    ASSERT_NE(stage.bar->choiceRow(QStringLiteral("fine")), nullptr);
    EXPECT_TRUE(stage.bar->choiceRow(QStringLiteral("fine"))->isSelectedChoice());
    EXPECT_FALSE(stage.bar->choiceRow(QStringLiteral("quick"))->isSelectedChoice());
    // The mark of the choice in effect is drawn in mint, the locked name in the secondary colour.
    const QImage row = stage.bar->choiceRow(QStringLiteral("fine"))->grab().toImage();
    // Looks for the mark by colour, so its exact shape and place may change. Both loops test
    // `mint` and stop at the first hit.
    bool mint = false;
    for (int y = 0; y < row.height() && !mint; ++y) {
        // Only the leading 20 logical pixels are searched, since the mark stands there; the width
        // is scaled because the image is in device pixels.
        for (int x = 0; x < int(20 * row.devicePixelRatio()) && !mint; ++x) {
            const QColor pixel = row.pixelColor(x, y);
            // Green must lead red by more than 40, which rules out grey and white text, and be
            // above 120, which rules out dark tints. A pixel of (200, 200, 200) fails the first
            // test; red 20 with green 70 passes it and fails the second.
            mint = pixel.green() > pixel.red() + 40 && pixel.green() > 120;
        }
    }
    EXPECT_TRUE(mint);
    // The rows lie on the list's own ground, not on a fill of the window's colour.
    const QImage list = stage.bar->choiceList()->grab().toImage();
    // Samples the middle of the list three logical pixels above its lower edge, below the rows,
    // where the list's own ground shows.
    const QColor ground = list.pixelColor(list.width() / 2, list.height() - int(3 * list.devicePixelRatio()));
    EXPECT_TRUE(near(ground, namedColor(NamedColor::studioLevel2, ColorScheme::dark), 3)) << ground.name().toStdString();
    // The list is 288 px wide.
    EXPECT_EQ(stage.bar->choiceList()->content()->width(), StepSummaryBar::kChoiceListWidth);

    // The choice in effect: closes, nothing applied.
    stage.bar->choiceRow(QStringLiteral("fine"))->click();
    settleBar();
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
    EXPECT_TRUE(calls.selected.isEmpty());

    // A locked choice: the list stays, nothing applied, the reason is its tooltip.
    engine->click();
    // Rows are looked up by id after each opening and not kept, since the rows belong to a list
    // that has been closed in between.
    StepSummaryChoiceRow *locked = stage.bar->choiceRow(QStringLiteral("ultra"));
    EXPECT_EQ(locked->toolTip(), QStringLiteral("Available on the Studio plan"));
    EXPECT_EQ(stage.bar->choiceRow(QStringLiteral("quick"))->toolTip(), QString());
    locked->click();
    settleBar();
    EXPECT_EQ(stage.bar->openField(), QStringLiteral("engine"));
    EXPECT_TRUE(stage.bar->choiceList()->isVisible());
    EXPECT_TRUE(calls.selected.isEmpty());

    // Another choice: closes first, then applies it once.
    QString openWhenSelected = QStringLiteral("unset");
    StepSummaryBarModel model = framesModel(calls);
    model.fields[0].select = [&](const QString &id) {
        openWhenSelected = stage.bar->openField().value_or(QStringLiteral("none"));
        calls.selected << id;
    };
    // The list is still open from the press on the locked row. The pick below must therefore reach
    // the callback of this new model, not the one that was current when the list opened.
    stage.bar->setModel(model);
    stage.bar->choiceRow(QStringLiteral("quick"))->click();
    settleBar();
    // Comparing the whole list, not just its last entry, also proves that the choice was applied
    // once and that none of the earlier presses applied anything.
    EXPECT_EQ(calls.selected, QStringList{QStringLiteral("quick")});
    EXPECT_EQ(openWhenSelected, QStringLiteral("none"));
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
}

// Thirty rows with wrapping notes need far more height than the list may take, so the height must
// equal the limit exactly and the rest must be reachable by scrolling.
TEST(StepSummaryBar, ALongListScrollsWithinItsHeight)
{
    BarCalls calls;
    StepSummaryBarModel model = framesModel(calls);
    model.fields[0].choices.clear();
    for (int index = 0; index < 30; ++index)
        model.fields[0].choices.push_back({QString::number(index), QStringLiteral("Engine %1").arg(index),
            QStringLiteral("A note long enough to wrap onto a second line inside the list"), std::nullopt});
    BarStage stage(model);
    stage.bar->chip(QStringLiteral("engine"))->click();
    settleBar();
    const auto *scroll = qobject_cast<QScrollArea *>(stage.bar->choiceList()->content());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->height(), StepSummaryBar::kChoiceListMaxHeight);
    // A maximum above 0 means that the content is taller than the visible part. Without this
    // check, rows squeezed or cut off at the limit would pass.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST(StepSummaryBar, EmptyPartsTakeNoSpace)
{
    BarCalls calls;
    StepSummaryBarModel full = framesModel(calls);
    full.note = QStringLiteral("Two scenes have no frame yet.");
    // Copied from `full` before anything is cleared, so the two models differ in just the four
    // parts emptied below and the change in height comes from them.
    StepSummaryBarModel bare = full;
    bare.subtitle.clear();
    bare.note = QString();
    bare.more.clear();
    bare.primary.reset();

    BarStage stage(full);
    EXPECT_TRUE(stage.bar->subtitleView()->isVisible());
    EXPECT_TRUE(stage.bar->noteLabel()->isVisible());
    EXPECT_TRUE(stage.bar->moreButton()->isVisible());
    EXPECT_TRUE(stage.bar->primaryButton()->isVisible());
    EXPECT_EQ(stage.bar->moreMenu()->actions().size(), 2);
    EXPECT_EQ(stage.bar->subtitleView()->toolTip(), full.subtitleHelp);
    EXPECT_TRUE(stage.bar->noteLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    const int fullHeight = stage.bar->heightForWidth(1200);

    // The same bar is updated instead of a new one being built, so the parts that were visible
    // have to be hidden again and the old menu entries removed.
    stage.bar->setModel(bare);
    settleBar();
    EXPECT_FALSE(stage.bar->subtitleView()->isVisible());
    EXPECT_FALSE(stage.bar->noteLabel()->isVisible());
    EXPECT_FALSE(stage.bar->moreButton()->isVisible());
    EXPECT_FALSE(stage.bar->primaryButton()->isVisible());
    EXPECT_TRUE(stage.bar->moreMenu()->actions().isEmpty());
    // Title, 14 px, one row of controls: nothing else.
    EXPECT_EQ(stage.bar->heightForWidth(1200),
        stage.bar->titleView()->sizeHint().height() + 14 + StepSummaryActionButton::kHeight);
    EXPECT_LT(stage.bar->heightForWidth(1200), fullHeight);

    // No fields and no actions: the controls take no space either.
    StepSummaryBarModel titleOnly;
    titleOnly.title = QStringLiteral("Script");
    stage.bar->setModel(titleOnly);
    settleBar();
    // Title alone: the 14 px gap has to go together with the controls, otherwise the bar would be
    // taller than its title.
    EXPECT_EQ(stage.bar->sizeHint().height(), stage.bar->titleView()->sizeHint().height());
}

TEST(StepSummaryBar, ButtonsAndMoreEntriesRunTheirActions)
{
    BarCalls calls;
    StepSummaryBarModel model = framesModel(calls);
    // "stop" is made busy and "refresh" stays ready, so one round of mouse presses shows both a
    // button that runs and one that does not.
    model.secondary[1].busy = true;
    BarStage stage(model);
    StepSummaryActionButton *refresh = stage.bar->secondaryButton(QStringLiteral("refresh"));
    StepSummaryActionButton *stop = stage.bar->secondaryButton(QStringLiteral("stop"));
    ASSERT_TRUE(refresh && stop);
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Ask the server again"));
    QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    QTest::mouseClick(stage.bar->primaryButton(), Qt::LeftButton, {}, stage.bar->primaryButton()->rect().center());
    // A busy button cannot be pressed.
    EXPECT_FALSE(stop->isEnabled());
    // Three buttons were pressed and two ids are recorded, in the order of the presses; the
    // missing "stop" is the busy one.
    EXPECT_EQ(calls.runs, (QStringList{QStringLiteral("refresh"), QStringLiteral("shoot")}));

    // The buttons stand in order: secondary, primary, more.
    EXPECT_LT(refresh->x(), stop->x());
    EXPECT_LT(stop->x(), stage.bar->primaryButton()->x());
    EXPECT_LT(stage.bar->primaryButton()->x(), stage.bar->moreButton()->x());

    // The menu: label and price, the busy entry can still be chosen, the disabled one cannot.
    const QList<QAction *> entries = stage.bar->moreMenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Redraw all  96 cr"));
    EXPECT_EQ(entries[0]->toolTip(), QStringLiteral("Draws every scene again"));
    // Unlike a busy button, a busy menu entry stays enabled and runs its action when triggered;
    // only the disabled flag switches an entry off.
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[1]->isEnabled());
    entries[0]->trigger();
    EXPECT_EQ(calls.runs.last(), QStringLiteral("redraw"));
    EXPECT_EQ(stage.bar->moreButton()->toolTip(), QStringLiteral("More actions for this step"));

    // A disabled primary button neither runs nor casts its shadow.
    model.primary->disabled = true;
    stage.bar->setModel(model);
    EXPECT_FALSE(stage.bar->primaryButton()->isEnabled());
    // Checked right after setModel(), with no event turn, so the shadow has to be taken off during
    // the update itself.
    EXPECT_EQ(stage.bar->primaryButton()->graphicsEffect(), nullptr);
    stage.bar->primaryButton()->click();
    // The single "shoot" is the mouse press made earlier in the test; the click on the disabled
    // button must not add a second.
    EXPECT_EQ(calls.runs.count(QStringLiteral("shoot")), 1);
}

// Each narrower width must give the expected arrangement and a taller bar, with the nine controls
// inside the bar and clear of each other.
TEST(StepSummaryBar, NarrowingMovesThroughTheThreeArrangementsWithoutOverlaps)
{
    BarCalls calls;
    StepSummaryBarModel model = framesModel(calls);
    model.note = QStringLiteral("Two scenes have no frame yet.");
    BarStage stage(model);
    int previousHeight = 0;
    // Pairs of bar width and expected arrangementIndex(). The order from wide to narrow is needed
    // by the height check, which compares each step with the one before.
    const std::pair<int, int> steps[] = {{1200, 0}, {700, 1}, {360, 2}};
    for (const auto &[width, arrangement] : steps) {
        SCOPED_TRACE(width);
        stage.resize(width);
        EXPECT_EQ(stage.bar->width(), width);
        EXPECT_EQ(stage.bar->arrangementIndex(), arrangement);
        EXPECT_GT(stage.bar->height(), previousHeight);
        previousHeight = stage.bar->height();

        std::vector<std::pair<QString, QRect>> controls;
        for (const Field &field : model.fields)
            controls.emplace_back(field.id, rectIn(stage.bar->chip(field.id), stage.bar));
        for (const Action &action : model.secondary)
            controls.emplace_back(action.id, rectIn(stage.bar->secondaryButton(action.id), stage.bar));
        controls.emplace_back(QStringLiteral("primary"), rectIn(stage.bar->primaryButton(), stage.bar));
        controls.emplace_back(QStringLiteral("more"), rectIn(stage.bar->moreButton(), stage.bar));
        controls.emplace_back(QStringLiteral("title"), rectIn(stage.bar->titleView(), stage.bar));
        controls.emplace_back(QStringLiteral("subtitle"), rectIn(stage.bar->subtitleView(), stage.bar));
        controls.emplace_back(QStringLiteral("note"), rectIn(stage.bar->noteLabel(), stage.bar));
        // Takes each pair once by starting the inner loop after the outer one: nine controls make
        // 36 pairs.
        for (std::size_t first = 0; first < controls.size(); ++first) {
            const auto &[name, rect] = controls[first];
            EXPECT_TRUE(stage.bar->rect().contains(rect)) << name.toStdString();
            // An empty rectangle intersects nothing, so a collapsed control would slip through the
            // overlap check if its size were not tested here.
            EXPECT_FALSE(rect.isEmpty()) << name.toStdString();
            for (std::size_t second = first + 1; second < controls.size(); ++second)
                EXPECT_FALSE(rect.intersects(controls[second].second))
                    << name.toStdString() << " and " << controls[second].first.toStdString();
        }
    }
    // In the second arrangement the buttons stand at the trailing edge, in the third at the leading edge.
    stage.resize(700);
    // QRect::right() is left + width − 1, so in a bar 700 px wide a control flush with the
    // trailing edge has its right at 699.
    EXPECT_EQ(rectIn(stage.bar->moreButton(), stage.bar).right(), stage.bar->width() - 1);
    stage.resize(360);
    EXPECT_EQ(rectIn(stage.bar->secondaryButton(QStringLiteral("refresh")), stage.bar).left(), 0);
    // Widening again goes back to one row.
    stage.resize(1200);
    EXPECT_EQ(stage.bar->arrangementIndex(), 0);
    const QRect chip = rectIn(stage.bar->chip(QStringLiteral("engine")), stage.bar);
    const QRect more = rectIn(stage.bar->moreButton(), stage.bar);
    // Centres are compared, not top edges, since chips and buttons may differ in height and still
    // stand on one row.
    EXPECT_EQ(chip.center().y(), more.center().y());
}

TEST(StepSummaryBar, UpdatesKeepTheOpenListWhileItsFieldStays)
{
    BarCalls calls;
    BarStage stage(framesModel(calls));
    StepSummaryChip *engine = stage.bar->chip(QStringLiteral("engine"));
    engine->click();
    // Kept as a pointer so that the checks below can show that the very same list survives an
    // update, rather than one closed and opened anew.
    Popover *list = stage.bar->choiceList();
    ASSERT_NE(list, nullptr);

    // An equal model with new callbacks: the same chip, the same open list.
    stage.bar->setModel(framesModel(calls));
    settleBar();
    EXPECT_EQ(stage.bar->chip(QStringLiteral("engine")), engine);
    EXPECT_EQ(stage.bar->openField(), QStringLiteral("engine"));
    EXPECT_EQ(stage.bar->choiceList(), list);
    EXPECT_TRUE(list->isVisible());

    // Another choice in effect: the list stays open and shows it.
    StepSummaryBarModel changed = framesModel(calls);
    changed.fields[0].selected = QStringLiteral("quick");
    changed.fields[0].value = QStringLiteral("Quick Draft");
    stage.bar->setModel(changed);
    settleBar();
    EXPECT_EQ(stage.bar->choiceList(), list);
    EXPECT_TRUE(stage.bar->choiceRow(QStringLiteral("quick"))->isSelectedChoice());
    EXPECT_FALSE(stage.bar->choiceRow(QStringLiteral("fine"))->isSelectedChoice());

    // The open field gone: the list closes.
    StepSummaryBarModel without = framesModel(calls);
    // Erases the engine, which is fields[0] and the owner of the open list. The resolution field
    // stays, so one chip should be left in the end.
    without.fields.erase(without.fields.begin());
    stage.bar->setModel(without);
    settleBar();
    EXPECT_EQ(stage.bar->openField(), std::nullopt);
    EXPECT_EQ(stage.bar->choiceList(), nullptr);
    EXPECT_EQ(stage.bar->chip(QStringLiteral("engine")), nullptr);
    EXPECT_EQ(stage.bar->chipsArea()->findChildren<StepSummaryChip *>().size(), 2); // the old one goes later
    // The event turns in settleBar() do not deliver this kind of event here, so it is sent by
    // hand. From this line on `engine` points to a deleted chip and must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stage.bar->chipsArea()->findChildren<StepSummaryChip *>().size(), 1);
    // Still the one press at the start: none of the updates counted as a new opening.
    EXPECT_EQ(calls.opens, 1);
}

TEST(StepSummaryBar, PicturesOfTheFramesBar)
{
    if (qEnvironmentVariableIsEmpty("TESSARY_UI_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only when TESSARY_UI_SCREENSHOTS names a folder";
    // This test builds its bars without a BarStage, so it has to install the interface and choose
    // the scheme itself.
    installApplicationUi(false);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        BarCalls calls;
        StepSummaryBarModel model = framesModel(calls);
        model.note = QStringLiteral("Two scenes have no frame yet: drawing them costs 24 cr more than the estimate.");
        // Makes the light picture show the resolution chip with its spinner, while the dark one
        // shows it ready.
        model.fields[1].busy = scheme == ColorScheme::light;

        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&sheet);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(36);
        std::vector<StepSummaryBar *> bars;
        for (const int width : {1200, 700, 360}) {
            auto *bar = new StepSummaryBar(model);
            // Both sizes are fixed, so the column cannot stretch a bar to the sheet's width; each
            // keeps the arrangement that belongs to its own width.
            bar->setFixedWidth(width);
            bar->setFixedHeight(bar->heightForWidth(width));
            column->addWidget(bar, 0, Qt::AlignLeft);
            bars.push_back(bar);
        }
        // 1248 is the widest bar, 1200, plus the margin of 24 on both sides. The extra 160 px
        // leave room below the last bar for its open list.
        sheet.resize(1248, sheet.sizeHint().height() + 160);
        sheet.show();
        settleBar();
        bars.back()->chip(QStringLiteral("engine"))->click();
        settleBar();

        // The open list is a window of its own: draw it where it stands over the sheet.
        QImage picture = sheet.grab().toImage();
        if (Popover *list = bars.back()->choiceList()) {
            QPainter painter(&picture);
            // The list's position is global and is mapped into the sheet. The grabbed image
            // carries its device pixel ratio, so the painter takes logical coordinates and no
            // scaling is needed.
            painter.drawImage(sheet.mapFromGlobal(list->pos()), list->grab().toImage());
        }
        QLabel shown;
        shown.setPixmap(QPixmap::fromImage(picture));
        // The image size is in device pixels, the label's in logical ones: 2496 px at a ratio of 2
        // become 1248.
        shown.resize(picture.size() / picture.devicePixelRatio());
        const QString name = QStringLiteral("StepSummaryBar-frames.") + (scheme == ColorScheme::dark ? "dark" : "light");
        EXPECT_FALSE(test::saveUiScreenshot(shown, name).isEmpty());
    }
    // Appearance is shared by the whole process, and the loop ends with the light scheme, so dark
    // is put back for whatever runs next.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
