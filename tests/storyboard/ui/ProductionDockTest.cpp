// The production dock: its rules (rows per step, the price, when the batch button is disabled, what a press does),
// its source menu (provider sections, the check mark, the face), and the dock offscreen (collapse keeps the batch,
// the running batch's count and Cancel, the batch button).
#include "Tessary/storyboard/ui/production/ProductionDock.h"
#include "Tessary/storyboard/ui/production/ProductionDockRules.h"
#include "Tessary/storyboard/ui/production/GenerationSourceMenu.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QSignalSpy>

#include <limits>

using namespace tessary;

namespace {

// Returns the text as given, so the tests below can compare against the source strings instead of
// a translation.
QString english(const QString &text)
{
    return text;
}

// Builds an option whose label equals its tool name, which lets a test read a tool name back from
// the menu's text. Options made with the same provider name share a provider, so they land in one
// section.
GenerationSourceOption source(const char *tool, const char *provider = "Zeta")
{
    GenerationSourceOption option;
    option.toolName = QString::fromLatin1(tool);
    option.providerName = QString::fromLatin1(provider);
    // A version 5 UUID is computed from its input, so the same provider name gives the same ID on
    // each call. A random ID would split one provider into several and make two options for the
    // same tool differ.
    option.providerID = QUuid::createUuidV5(QUuid(), QByteArray(provider));
    option.label = QString::fromLatin1(tool);
    return option;
}

} // namespace

// Each known step is asserted to have rows before they are read, since dereferencing an empty
// optional is undefined behaviour.
TEST(ProductionDockRules, RowsPerStep)
{
    const std::optional<DockRows> characters = dockRows(QStringLiteral("characters"));
    ASSERT_TRUE(characters);
    EXPECT_EQ(characters->sources, DockRows::Sources::providerImages);
    EXPECT_FALSE(characters->priced);
    EXPECT_EQ(characters->batchTitle, QStringLiteral("Generate characters"));
    const std::optional<DockRows> frames = dockRows(QStringLiteral("frames"));
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->sources, DockRows::Sources::storyboardImages);
    EXPECT_FALSE(frames->videoSelection);
    EXPECT_TRUE(frames->priced);
    const std::optional<DockRows> videos = dockRows(QStringLiteral("videos"));
    ASSERT_TRUE(videos);
    EXPECT_EQ(videos->sources, DockRows::Sources::storyboardVideos);
    EXPECT_TRUE(videos->videoSelection);
    EXPECT_EQ(videos->batchTitle, QStringLiteral("Animate all"));
    EXPECT_EQ(videos->sourceTitle, QStringLiteral("Videos"));
    // Steps without a dock, an unknown step and an empty name all give no rows. "Frames" is in the
    // list because the match is case sensitive: "frames" has rows, the capitalised form has none.
    for (const char *stage : {"export", "voice", "", "Frames"})
        EXPECT_FALSE(dockRows(QString::fromLatin1(stage))) << stage;
}

TEST(ProductionDockRules, PriceSuffixIsTheDocksOwn)
{
    // The trailing underscore keeps this locale from hiding the function english, which the same
    // test passes as the text lookup.
    const QLocale english_(QLocale::English);
    const QLocale german(QLocale::German);
    // The fields stand in the order in which dockPriceSuffix takes them; the lookup function goes
    // between failed and locale.
    struct Case {
        std::optional<double> estimate;
        bool loading, snapshot, failed;
        QLocale locale;
        QString expected;
    };
    // A finite price is printed in the locale's own number format, and zero is a price like any
    // other. Without one, loading is looked at first: the row with loading, snapshot and failed
    // all true still says calculating. After that a failure, or a snapshot that brought no price,
    // makes it unavailable, while having neither means the answer is still to come. Infinity
    // counts as no price, so with loading true it reads calculating.
    const Case cases[] = {
        {12.0, false, true, false, english_, QStringLiteral("· 12 cr")},
        {12.5, false, true, false, english_, QStringLiteral("· 12.5 cr")},
        {12.5, false, true, false, german, QStringLiteral("· 12,5 cr")},
        {0.0, false, true, false, english_, QStringLiteral("· 0 cr")},
        {std::nullopt, true, true, true, english_, QStringLiteral("· calculating…")},
        {std::nullopt, false, false, false, english_, QStringLiteral("· calculating…")},
        {std::nullopt, false, true, false, english_, QStringLiteral("· price unavailable")},
        {std::nullopt, false, false, true, english_, QStringLiteral("· price unavailable")},
        // Never "nan cr" or "inf cr".
        {std::numeric_limits<double>::quiet_NaN(), false, true, false, english_, QStringLiteral("· price unavailable")},
        {std::numeric_limits<double>::infinity(), true, true, false, english_, QStringLiteral("· calculating…")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dockPriceSuffix(c.estimate, c.loading, c.snapshot, c.failed, english, c.locale), c.expected)
            << c.expected.toStdString();
}

// Goes through the rule that disables the batch button, then through the separate rule for what a
// press does. The two take different inputs: the first looks at sources and price, the second at
// the step and the number of scenes already queued.
TEST(ProductionDockRules, WhenTheBatchButtonIsDisabledAndWhatItDoes)
{
    // The engine's tool name is what sets this source apart from the next one; both are otherwise
    // built alike.
    const std::optional<GenerationSourceOption> engine = source(kProjectEngineToolName);
    const std::optional<GenerationSourceOption> provider = source("draw_picture");
    const std::optional<GenerationSourceOption> none;
    // Two sources are passed because steps read different ones: portraits go by image, frames and
    // videos by step. The expected result is the last field.
    struct Case {
        const char *stage;
        bool busy;
        std::optional<GenerationSourceOption> image, step;
        std::optional<double> estimate;
        bool loading;
        bool disabled;
    };
    // An estimate of 0.0 leaves the button enabled, so a free batch is not mistaken for a missing
    // price. An estimate of 84.0 with loading true disables it, because that price is being
    // replaced. The videos rows have no picture source and can still be enabled, whereas the
    // portrait row with an engine but no picture source is disabled.
    const Case cases[] = {
        {"frames", false, provider, engine, 84.0, false, false},
        {"frames", false, provider, engine, 0.0, false, false},
        // A provider's tool has no server estimate: disabled even though prices exist for the project engine.
        {"frames", false, provider, provider, std::nullopt, false, true},
        {"frames", false, provider, engine, 84.0, true, true},
        {"frames", false, provider, none, 84.0, false, true},
        {"frames", true, provider, engine, 84.0, false, true},
        {"videos", false, none, engine, 30.0, false, false},
        {"videos", false, none, engine, std::nullopt, false, true},
        // Portraits need only a picture source: no price.
        {"characters", false, provider, none, std::nullopt, true, false},
        {"characters", false, none, engine, 10.0, false, true},
        {"characters", true, provider, none, std::nullopt, false, true},
        {"export", false, provider, engine, 10.0, false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isBatchDisabled(QString::fromLatin1(c.stage), c.busy, c.image, c.step, c.estimate, c.loading),
            c.disabled)
            << c.stage;

    // With nothing queued, a press on a priced step asks about the estimate before anything
    // starts.
    EXPECT_EQ(runBatchAction(QStringLiteral("frames"), 0), BatchRun::askEstimate);
    EXPECT_EQ(runBatchAction(QStringLiteral("videos"), 0), BatchRun::askEstimate);
    // A queued batch continues without a new question; portraits are never asked about here.
    EXPECT_EQ(runBatchAction(QStringLiteral("frames"), 3), BatchRun::start);
    EXPECT_EQ(runBatchAction(QStringLiteral("characters"), 0), BatchRun::start);
}

// Drives one dock through a running batch, collapse, expansion and the end of the batch, changing
// the same model and handing it over again each time. The steps depend on each other: later checks
// use the expanded height and the signal counts recorded earlier.
TEST(ProductionDock, CollapseKeepsTheBatchAndTheButtonsReport)
{
    ProductionDock dock;
    ProductionDockModel model;
    model.stepTitle = QStringLiteral("Frames");
    model.sourceTitle = QStringLiteral("Frames");
    model.sourceSymbol = QStringLiteral("photo");
    model.sources = {source(kProjectEngineToolName), source("draw_picture")};
    // The second source is selected on purpose: a dock that ignored the key and fell back to the
    // first source would fail the checks on the menu below.
    model.selection = model.sources[1].identity();
    model.aspectRatio = QStringLiteral("16:9");
    model.remaining = 3;
    model.remainingText = QStringLiteral("3 remaining");
    model.batchSymbol = QStringLiteral("sparkles.rectangle.stack");
    model.batchLabel = QStringLiteral("Continue batch · 84 cr");
    model.batchDisabled = false;
    model.expandHint = QStringLiteral("Expand production settings");
    model.collapseHint = QStringLiteral("Collapse production settings");
    dock.setModel(model);
    dock.resize(640, 160);
    // A child widget reports isVisible as false until its window is shown, so the visibility
    // checks have to come after this.
    dock.show();

    EXPECT_TRUE(dock.settingsArea()->isVisible());
    // The model has no resolution yet, and a chip without text is hidden rather than shown empty.
    EXPECT_FALSE(dock.resolutionChip()->isVisible());
    EXPECT_EQ(dock.aspectChip()->text(), QStringLiteral("16:9"));
    EXPECT_TRUE(dock.remainingLabel()->isVisible());
    EXPECT_TRUE(dock.progress()->isVisible());
    EXPECT_EQ(dock.remainingLabel()->text(), QStringLiteral("3 remaining"));
    EXPECT_EQ(dock.toggleButton()->toolTip(), QStringLiteral("Collapse production settings"));
    ASSERT_NE(dock.sourceMenu(), nullptr);
    EXPECT_EQ(dock.sourceMenu()->selection(), model.sources[1].identity());
    EXPECT_EQ(dock.sourceMenu()->choiceLabel()->text(), QStringLiteral("draw_picture"));
    // Measured while expanded and at rest, to be compared after collapsing and again after
    // expanding.
    const int expandedHeight = dock.sizeHint().height();

    // The spies are attached after the first model is set, so they count just the presses made
    // below.
    QSignalSpy toggles(&dock, &ProductionDock::toggleRequested);
    QSignalSpy cancels(&dock, &ProductionDock::cancelRequested);
    QSignalSpy batches(&dock, &ProductionDock::batchRequested);
    // A press is reported through a signal. The collapse itself comes from the model, which is why
    // the test sets model.collapsed further down.
    dock.toggleButton()->click();
    dock.cancelButton()->click();
    dock.batchButton()->click();
    EXPECT_EQ(toggles.size(), 1);
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_EQ(batches.size(), 1);

    // Collapsed: only the header stays, with the step's title; the batch comes back unchanged on expanding.
    // The rows stay shown while their height moves away, and are hidden once it is gone.
    model.collapsed = true;
    dock.setModel(model);
    EXPECT_TRUE(dock.isAnimating());
    EXPECT_TRUE(dock.settingsArea()->isVisible());
    // The height changes over time, so the end state can't be checked straight after setModel.
    // Five seconds is the limit for the wait, not the expected duration.
    ASSERT_TRUE(test::waitUntil([&] { return !dock.isAnimating(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(dock.settingsArea()->isVisible());
    EXPECT_LT(dock.sizeHint().height(), expandedHeight);
    EXPECT_TRUE(dock.stepTitleLabel()->isVisible());
    EXPECT_EQ(dock.toggleButton()->toolTip(), QStringLiteral("Expand production settings"));
    // A new model while collapsed changes nothing of that.
    dock.setModel(model);
    // The collapsed value is the same as before, so no second movement starts and the hidden rows
    // don't flash into view.
    EXPECT_FALSE(dock.isAnimating());
    EXPECT_FALSE(dock.settingsArea()->isVisible());
    model.collapsed = false;
    dock.setModel(model);
    // Expanding works in the opposite order: the rows are shown at the start, so there is
    // something to see while the height grows.
    EXPECT_TRUE(dock.settingsArea()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !dock.isAnimating(); }, std::chrono::seconds(5)));
    // Exact equality shows that no leftover height limit from the animation remains.
    EXPECT_EQ(dock.sizeHint().height(), expandedHeight);
    EXPECT_TRUE(dock.remainingLabel()->isVisible());
    EXPECT_EQ(dock.batchButton()->text(), QStringLiteral("Continue batch · 84 cr"));

    // The batch is over: no count, no Cancel; a disabled button takes no press.
    model.remaining = 0;
    model.batchLabel = QStringLiteral("Generate first frames · price unavailable");
    model.batchDisabled = true;
    model.resolution = QStringLiteral("1080p");
    dock.setModel(model);
    EXPECT_FALSE(dock.remainingLabel()->isVisible());
    EXPECT_FALSE(dock.cancelButton()->isVisible());
    EXPECT_FALSE(dock.batchButton()->isEnabled());
    EXPECT_TRUE(dock.resolutionChip()->isVisible());
    // Qt's click() does nothing on a disabled button, so the count stays at the one press made
    // while the button was enabled.
    dock.batchButton()->click();
    EXPECT_EQ(batches.size(), 1);
}

TEST(GenerationSourceMenu, SectionsByProviderInCodePointOrderWithTheSourceInEffectChecked)
{
    // The two providers alternate, so the grouping is visible in the result: the rows can't simply
    // follow the order of this list.
    const std::vector<GenerationSourceOption> sources{source("draw_a", "alpha"), source("paint", "Zeta"),
        source("draw_b", "alpha"), source("sketch", "Zeta")};
    struct Case {
        const char *name;
        QString selection;
        const char *checked;
    };
    const Case cases[] = {
        {"a stored key", sources[2].identity(), "draw_b"},
        // A provider that went away: the first source is shown as chosen.
        {"a stale key", QStringLiteral("gone|tool|model"), "draw_a"},
        {"no key", QString(), "draw_a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList chosen;
        // The lookup puts a tilde before whatever passes through it, so the results show which
        // strings were looked up. The second function collects the keys that the rows report.
        const QList<PopoverMenuItem> items = generationSourceMenuItems(sources, c.selection,
            [](const QString &text) -> QString { return u'~' + text; }, [&](const QString &key) { chosen << key; });
        ASSERT_EQ(items.size(), 4);
        QStringList titles;
        QStringList sections;
        QStringList checked;
        for (const PopoverMenuItem &item : items) {
            titles << item.title;
            // A section name is carried by the first row of its group; the dash stands for a row
            // that has none.
            sections << item.section.value_or(QStringLiteral("-"));
            ASSERT_TRUE(item.checked.has_value());
            if (*item.checked)
                checked << item.title;
        }
        // Upper case comes first; inside a section the sources keep their order; labels are looked up, provider
        // names are not.
        EXPECT_EQ(titles, (QStringList{"~paint", "~sketch", "~draw_a", "~draw_b"}));
        // Z is code point 90 and a is 97, so Zeta goes before alpha. A comparison by locale would
        // usually put alpha first.
        EXPECT_EQ(sections, (QStringList{"Zeta", "-", "alpha", "-"}));
        // Comparing the whole list also proves that exactly one row is checked.
        EXPECT_EQ(checked, QStringList{u'~' + QString::fromLatin1(c.checked)});
        // The face shows the same source as the check mark, including the fallback to the first in
        // the list. That is draw_a, although paint is the top row of the menu.
        EXPECT_EQ(generationSourceMenuFace(sources, c.selection, english), QString::fromLatin1(c.checked));
        // Row 3 is draw_b, which is at index 2 in the sources. The action therefore has to carry
        // its source's key and can't rely on the row number.
        items[3].action();
        EXPECT_EQ(chosen, QStringList{sources[2].identity()});
    }
    // An empty list gives no rows, so the empty callback is never needed. The face then asks for a
    // choice even when a key is stored.
    EXPECT_TRUE(generationSourceMenuItems({}, QString(), english, {}).isEmpty());
    EXPECT_EQ(generationSourceMenuFace({}, QStringLiteral("x"), english), QStringLiteral("Choose model"));
}

// Follows a choice through the real widget, from a stale stored key to a click on a row, and ends
// with the sources taken away.
TEST(GenerationSourceMenu, AChoiceInTheOpenMenuBecomesTheSelection)
{
    GenerationSourceMenu menu(english);
    menu.setTitle(QStringLiteral("Frames"), QStringLiteral("photo"));
    const std::vector<GenerationSourceOption> sources{source("paint"), source("sketch")};
    const QString stale = QStringLiteral("gone|tool|model");
    menu.setSources(sources, stale);
    menu.show();
    EXPECT_EQ(menu.titleLabel()->text(), QStringLiteral("Frames"));
    EXPECT_EQ(menu.choiceLabel()->text(), QStringLiteral("paint"));
    EXPECT_GE(menu.width(), 150);
    EXPECT_LE(menu.width(), 205);
    EXPECT_GE(menu.height(), 45);
    // Showing the fallback never rewrites the stored key.
    EXPECT_EQ(menu.selection(), stale);

    QSignalSpy chosen(&menu, &GenerationSourceMenu::sourceChosen);
    menu.menu()->click();
    ASSERT_TRUE(menu.menu()->isOpen());
    const QList<PopoverMenuRow *> rows = menu.menu()->rows();
    ASSERT_EQ(rows.size(), 2);
    // The row's mark is an optional bool, so the comparison tells a checked row from an unchecked
    // one and from a row without any mark.
    EXPECT_EQ(rows[0]->checkMark(), std::optional<bool>(true));
    rows[1]->click();
    // Waits for the signal instead of expecting it as soon as click() returns.
    ASSERT_TRUE(test::waitUntil([&] { return chosen.size() == 1; }, std::chrono::seconds(5)));
    // The first front() is the first recorded signal, the second its first argument, the key of
    // the chosen source.
    EXPECT_EQ(chosen.front().front().toString(), sources[1].identity());
    // Unlike the fallback above, a real choice does replace the stale key.
    EXPECT_EQ(menu.selection(), sources[1].identity());
    EXPECT_EQ(menu.choiceLabel()->text(), QStringLiteral("sketch"));
    EXPECT_FALSE(menu.menu()->isOpen());

    // Emptying the list of an existing menu must also clear the old label, or sketch would still
    // be shown with nothing behind it.
    menu.setSources({}, QString());
    EXPECT_EQ(menu.choiceLabel()->text(), QStringLiteral("Choose model"));
}
