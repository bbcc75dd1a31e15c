// The step summary bar's rules without a screen: which chips open a list, what a press on a chip or a choice does,
// which list survives an update, and what the buttons and menu entries allow.
#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using Field = StepSummaryBarModel::Field;
using Choice = StepSummaryBarModel::Choice;
using Action = StepSummaryBarModel::Action;

// Each position has a part in the tests: choices[0] is the one in effect, choices[1] is free to
// pick, and choices[2] is locked. The fourth member, set on the last choice alone, is what locks
// it; the text in the third, on "pro", locks nothing.
std::vector<Choice> engineChoices()
{
    return {{QStringLiteral("fast"), QStringLiteral("Fast"), std::nullopt, std::nullopt},
        {QStringLiteral("pro"), QStringLiteral("Pro"), QStringLiteral("Sharper frames"), std::nullopt},
        {QStringLiteral("ultra"), QStringLiteral("Ultra"), std::nullopt, QStringLiteral("Needs a plan")}};
}

// This is a field that can be opened: it has a change callback, choices and no change under way.
// The callback does nothing, because the rules ask only whether one is set. Each test takes a
// fresh copy and removes one part.
Field engineField()
{
    Field field;
    field.id = QStringLiteral("engine");
    field.label = QStringLiteral("Engine");
    field.value = QStringLiteral("Fast");
    field.choices = engineChoices();
    field.selected = QStringLiteral("fast");
    field.select = [](const QString &) {};
    return field;
}

} // namespace

TEST(StepSummaryBarRules, AChipOpensOnlyWithAChangeAndChoicesAndNotWhileBusy)
{
    struct Case {
        const char *name;
        bool select;
        bool choices;
        bool busy;
        bool interactive;
        bool opens;
    };
    // Busy is the row where the two answers part: the chip still counts as interactive but does
    // not open. Without a callback or without choices both answers are no.
    const Case cases[] = {
        {"select and choices", true, true, false, true, true},
        {"choices without select", false, true, false, false, false},
        {"select without choices", true, false, false, false, false},
        {"neither", false, false, false, false, false},
        {"busy", true, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Field field = engineField();
        // An empty std::function is how a field says that it cannot be changed.
        if (!c.select)
            field.select = nullptr;
        if (!c.choices)
            field.choices.clear();
        field.busy = c.busy;
        EXPECT_EQ(isInteractive(field), c.interactive);
        EXPECT_EQ(canOpen(field), c.opens);
    }
}

TEST(StepSummaryBarRules, TheOpenChipClosesAndAnyOtherOpensItsOwnList)
{
    const QString engine = QStringLiteral("engine");
    const QString size = QStringLiteral("size");
    // The result holds the field that is open afterwards and whether this press opened a list.
    // Pressing the open chip gives no field and false.
    EXPECT_EQ(chipPress(std::nullopt, engine), (ChipPress{engine, true}));
    EXPECT_EQ(chipPress(engine, engine), (ChipPress{std::nullopt, false}));
    // A press on another chip moves straight to its list: one press is enough, with no separate
    // close first.
    EXPECT_EQ(chipPress(size, engine), (ChipPress{engine, true}));
}

TEST(StepSummaryBarRules, PickingAChoice)
{
    const std::vector<Choice> choices = engineChoices();
    const std::optional<QString> fast = QStringLiteral("fast");
    // Picking what is already in effect closes the list without a select, so no change is started
    // for the same value.
    EXPECT_EQ(choicePress(choices[0], fast), ChoicePress::close);
    EXPECT_EQ(choicePress(choices[1], fast), ChoicePress::closeAndSelect);
    EXPECT_EQ(choicePress(choices[2], fast), ChoicePress::stayOpen);
    // With nothing in effect even the first choice is a real change.
    EXPECT_EQ(choicePress(choices[0], std::nullopt), ChoicePress::closeAndSelect);
    // A locked choice stays locked even when it is the one in effect.
    EXPECT_EQ(choicePress(choices[2], QStringLiteral("ultra")), ChoicePress::stayOpen);
}

TEST(StepSummaryBarRules, TheOpenListSurvivesAnUpdateOnlyWhileItsFieldCanStillChange)
{
    StepSummaryBarModel model;
    model.fields = {engineField()};
    const std::optional<QString> engine = QStringLiteral("engine");
    EXPECT_EQ(keptOpenField(std::nullopt, model), std::nullopt);
    EXPECT_EQ(keptOpenField(engine, model), engine);
    // The open id is looked up among the model's fields, so a list whose field has left the model
    // closes.
    EXPECT_EQ(keptOpenField(QStringLiteral("size"), model), std::nullopt);

    // This differs from opening: a busy field cannot be opened, but a list that is already open
    // stays. The rule to keep a list follows isInteractive and not canOpen.
    model.fields[0].busy = true; // a change under way keeps the list
    EXPECT_EQ(keptOpenField(engine, model), engine);
    model.fields[0].select = nullptr;
    EXPECT_EQ(keptOpenField(engine, model), std::nullopt);
    // A fresh field brings the callback back and clears busy, so the missing choices are the one
    // reason left for the list to close.
    model.fields[0] = engineField();
    model.fields[0].choices.clear();
    EXPECT_EQ(keptOpenField(engine, model), std::nullopt);
}

TEST(StepSummaryBarRules, EqualityIgnoresTheCallbacksButNotWhetherAFieldCanChange)
{
    // Each callback that could run adds to this counter, and the check at the end shows that
    // comparing and copying models called none of them.
    int runs = 0;
    StepSummaryBarModel first;
    first.title = QStringLiteral("Frames");
    first.fields = {engineField()};
    first.primary = Action{QStringLiteral("shoot"), QStringLiteral("Shoot"), QStringLiteral("96 cr"), {}, false, false,
        [&runs] { ++runs; }};
    StepSummaryBarModel second = first;
    // std::function objects cannot be compared with each other, so equality looks only at whether
    // a field's callback is set. Exchanging one callback for another leaves the models equal;
    // removing it, further down, does not.
    second.fields[0].select = [&runs](const QString &) { ++runs; };
    second.primary->run = [] {};
    EXPECT_EQ(first, second);

    second.fields[0].select = nullptr;
    EXPECT_NE(first, second);
    // The copy undoes the change before, so each inequality below has exactly one cause.
    second = first;
    second.fields[0].choices[1].note = QStringLiteral("Other note");
    EXPECT_NE(first, second);
    second = first;
    second.primary->price = QStringLiteral("97 cr");
    EXPECT_NE(first, second);
    EXPECT_EQ(runs, 0);
}

TEST(StepSummaryBarRules, ButtonsNeedNeitherDisabledNorBusyMenuEntriesOnlyNotDisabled)
{
    struct Case {
        bool disabled;
        bool busy;
        bool pressable;
        bool entryEnabled;
    };
    // Busy is where the two differ: it blocks the button but leaves the menu entry enabled.
    // Disabled blocks both, whatever busy says.
    const Case cases[] = {
        {false, false, true, true},
        {false, true, false, true},
        {true, false, false, false},
        {true, true, false, false},
    };
    for (const Case &c : cases) {
        Action action{QStringLiteral("export"), QStringLiteral("Export"), std::nullopt, {}, c.disabled, c.busy, {}};
        EXPECT_EQ(isActionPressable(action), c.pressable) << c.disabled << c.busy;
        EXPECT_EQ(isMoreEntryEnabled(action), c.entryEnabled) << c.disabled << c.busy;
    }

    Action priced{QStringLiteral("export"), QStringLiteral("Export"), QStringLiteral("12 cr"), {}, false, false, {}};
    // The title and the price are joined by two spaces. Without a price the text is the bare
    // title, with no spaces left at its end.
    EXPECT_EQ(moreEntryText(priced), QStringLiteral("Export  12 cr"));
    priced.price.reset();
    EXPECT_EQ(moreEntryText(priced), QStringLiteral("Export"));
}

TEST(StepSummaryBarRules, TheNoteShowsOnlyWithText)
{
    StepSummaryBarModel model;
    EXPECT_FALSE(showsNote(model));
    // A note that is set but empty is a different state from no note, and both must hide it; a
    // test for a set value alone would show an empty line.
    model.note = QString();
    EXPECT_FALSE(showsNote(model));
    model.note = QStringLiteral("Two scenes have no frame yet.");
    EXPECT_TRUE(showsNote(model));
}
