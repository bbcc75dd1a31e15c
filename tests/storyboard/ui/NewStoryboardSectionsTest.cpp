// The wizard's own sections drawn offscreen over a model with a form: the minutes-and-seconds control as a person
// types into it and leaves it, the custom scene count beside the chips, the idea card's switch and placeholder, the
// advanced prompt's cut and badge, and the settings row stacking in a narrow window.
#include "Tessary/storyboard/ui/creation/NewStoryboardAnswerRules.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/storyboard/ui/creation/StoryboardDurationInput.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// A window holding the control and a field to move the focus to, shown and active.
struct DurationWindow {
    DurationWindow(double total, int minimum, int maximum)
    {
        auto *column = new QVBoxLayout(&window);
        input = new StoryboardDurationInput(total, minimum, maximum, &window);
        elsewhere = new QLineEdit(&window);
        column->addWidget(input);
        column->addWidget(elsewhere);
        QObject::connect(input, &StoryboardDurationInput::totalSecondsChanged, &window,
            [this](double seconds) { written.push_back(seconds); });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The window gives its first field the focus; the person starts elsewhere.
        elsewhere->setFocus();
    }

    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void leave() { elsewhere->setFocus(); }
    [[nodiscard]] std::pair<QString, QString> texts() const
    {
        return {input->minutesField()->text(), input->secondsField()->text()};
    }

    // Before the window: a window that goes takes the focus with it, and the control then writes once more.
    std::vector<double> written;
    QWidget window;
    StoryboardDurationInput *input;
    QLineEdit *elsewhere;
};

using Texts = std::pair<QString, QString>;

QByteArray wholeSettingsForm()
{
    return "[" + formField("idea", "longText", R"(, "placeholder": "A lighthouse", "defaultValue": "")") + ","
        + formField("long_prompts", "toggle", R"(, "defaultValue": null)") + ","
        + formField("extra_directives", "longText", R"(, "defaultValue": "")") + ","
        + formField("target_duration", "duration", R"(, "defaultValue": 60, "minimum": 15, "maximum": 600)") + ","
        + formField("aspect_ratio", "aspectRatio",
            R"(, "defaultValue": "16:9", "options": [{"id": "wide", "label": "Wide", "value": "16:9"},
            {"id": "odd", "label": "Odd", "value": "wide"}])")
        + ","
        + formField("scenes_count", "chips",
            R"(, "defaultValue": 8, "allowsCustom": true, "maximum": 40, "options": [{"id": "six", "label": "6",
            "value": 6}, {"id": "eight", "label": "8", "value": 8}])")
        + "]";
}

} // namespace

TEST(StoryboardDurationInput, TypingMovesTheTotalAtOnceAndLeavingRewritesTheFields)
{
    {
        SCOPED_TRACE("seconds past 59 count as 59 until the person leaves");
        DurationWindow w(60, 10, 3600);
        w.type(w.input->secondsField(), QStringLiteral("75"));
        EXPECT_EQ(w.input->totalSeconds(), 119);
        EXPECT_EQ(w.texts(), Texts(QStringLiteral("1"), QStringLiteral("75")));
        w.leave();
        EXPECT_EQ(w.texts(), Texts(QStringLiteral("1"), QStringLiteral("59")));
        EXPECT_EQ(w.input->totalSeconds(), 119);
    }
    {
        SCOPED_TRACE("letters and a third digit are dropped; 99 minutes count as 60, capped at the maximum");
        DurationWindow w(60, 10, 3600);
        w.type(w.input->minutesField(), QStringLiteral("9a9x9"));
        EXPECT_EQ(w.input->minutesField()->text(), QStringLiteral("99"));
        EXPECT_EQ(w.input->totalSeconds(), 3600);
        w.leave();
        EXPECT_EQ(w.texts(), Texts(QStringLiteral("60"), QStringLiteral("0")));
    }
    {
        SCOPED_TRACE("emptied fields give 0 while typing and the minimum on leaving; moving between fields rewrites nothing");
        DurationWindow w(60, 10, 3600);
        w.type(w.input->minutesField(), QString());
        QTest::keyClick(w.input->minutesField(), Qt::Key_Backspace);
        w.input->secondsField()->setFocus();
        EXPECT_EQ(w.texts(), Texts(QString(), QStringLiteral("0")));
        QTest::keyClick(w.input->secondsField(), Qt::Key_Backspace);
        EXPECT_EQ(w.input->totalSeconds(), 0);
        w.leave();
        EXPECT_EQ(w.input->totalSeconds(), 10);
        EXPECT_EQ(w.texts(), Texts(QStringLiteral("0"), QStringLiteral("10")));
    }
}

TEST(StoryboardDurationInput, TheOwnersTotalRewritesTheFieldsWhileIdle)
{
    {
        SCOPED_TRACE("made with a fraction: shown rounded, the total untouched");
        StoryboardDurationInput input(89.5, 10, 3600);
        int written = 0;
        QObject::connect(&input, &StoryboardDurationInput::totalSecondsChanged, [&written] { ++written; });
        EXPECT_EQ(input.minutesField()->text(), QStringLiteral("1"));
        EXPECT_EQ(input.secondsField()->text(), QStringLiteral("30"));
        EXPECT_EQ(input.totalSeconds(), 89.5);
        EXPECT_EQ(written, 0);
    }
    {
        SCOPED_TRACE("a fraction from the owner is read back as the whole number shown");
        DurationWindow w(30, 10, 3600);
        w.input->setTotalSeconds(89.5);
        EXPECT_EQ(w.texts(), Texts(QStringLiteral("1"), QStringLiteral("30")));
        EXPECT_EQ(w.input->totalSeconds(), 90);
        EXPECT_EQ(w.written, std::vector<double>{90});
    }
    {
        SCOPED_TRACE("a total beyond the maximum ends at the maximum");
        DurationWindow w(60, 10, 3600);
        w.input->setTotalSeconds(4000);
        EXPECT_EQ(w.input->totalSeconds(), 3600);
        EXPECT_EQ(w.texts(), Texts(QStringLiteral("60"), QStringLiteral("0")));
    }
    {
        SCOPED_TRACE("while the person edits, the fields stay as typed");
        DurationWindow w(60, 10, 3600);
        w.type(w.input->secondsField(), QStringLiteral("4"));
        w.input->setTotalSeconds(300);
        EXPECT_EQ(w.texts(), Texts(QStringLiteral("1"), QStringLiteral("4")));
    }
}

TEST(NewStoryboardSections, TheSettingsRowStoresCountsAndLengthsAsNumbers)
{
    NewStoryboardFixture fixture(creationForm(wholeSettingsForm()));
    const std::unique_ptr<NewStoryboardState> state = fixture.state();
    state->loadValues();
    NewStoryboardSettingsRow row(*fixture.model, *state);
    row.resize(1000, 600);
    row.show();
    row.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&row));
    ASSERT_EQ(row.sceneChips().size(), 2u);
    EXPECT_TRUE(row.sceneChips()[1]->isChosen());
    EXPECT_EQ(row.fieldIDs(), (QStringList{"target_duration", "aspect_ratio", "scenes_count"}));

    // Typed counts: numerals only, a number stored, the chips let go; a count equal to a chip's value still is the
    // person's own; clearing the entry keeps the count.
    QLineEdit *custom = row.customScenesField();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->toolTip(), QStringLiteral("Up to 40 scenes"));
    custom->setFocus();
    QTest::keyClicks(custom, QStringLiteral("1a2"));
    EXPECT_EQ(custom->text(), QStringLiteral("12"));
    EXPECT_EQ(state->answer(QStringLiteral("scenes_count")), JSONValue(12));
    EXPECT_TRUE(row.customScenes());
    EXPECT_FALSE(row.sceneChips()[0]->isChosen() || row.sceneChips()[1]->isChosen());
    custom->clear();
    QTest::keyClicks(custom, QStringLiteral("8"));
    EXPECT_FALSE(row.sceneChips()[1]->isChosen());
    custom->clear();
    EXPECT_EQ(state->answer(QStringLiteral("scenes_count")), JSONValue(8));
    EXPECT_TRUE(row.customScenes());
    QTest::keyClicks(custom, QStringLiteral("250"));
    EXPECT_EQ(custom->text(), QStringLiteral("40"));
    EXPECT_EQ(state->answer(QStringLiteral("scenes_count")), JSONValue(40));
    QTest::keyClicks(custom, QStringLiteral("0"));
    EXPECT_EQ(state->answer(QStringLiteral("scenes_count")), JSONValue(40));
    // A chip ends the custom count and empties the entry.
    QTest::mouseClick(row.sceneChips()[0], Qt::LeftButton);
    EXPECT_EQ(state->answer(QStringLiteral("scenes_count")), JSONValue(6));
    EXPECT_TRUE(custom->text().isEmpty());
    EXPECT_FALSE(row.customScenes());
    EXPECT_TRUE(row.sceneChips()[0]->isChosen());

    // The length: typed, then left: the plain number of seconds, raised to the form's minimum.
    StoryboardDurationInput *duration = row.durationInput();
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->minimum(), 15);
    EXPECT_EQ(duration->maximum(), 600);
    duration->minutesField()->setFocus();
    duration->minutesField()->selectAll();
    QTest::keyClicks(duration->minutesField(), QStringLiteral("0"));
    duration->secondsField()->setFocus();
    duration->secondsField()->selectAll();
    QTest::keyClicks(duration->secondsField(), QStringLiteral("5"));
    EXPECT_EQ(state->answer(QStringLiteral("target_duration")), JSONValue(5));
    custom->setFocus();
    EXPECT_EQ(state->answer(QStringLiteral("target_duration")), JSONValue(15));
    EXPECT_EQ(duration->secondsField()->text(), QStringLiteral("15"));

    // The aspect choices: the stored one chosen; one whose value is no ratio still shows and can be chosen.
    ASSERT_EQ(row.aspectTiles().size(), 2u);
    EXPECT_TRUE(row.aspectTiles()[0]->isChosen());
    QTest::mouseClick(row.aspectTiles()[1], Qt::LeftButton);
    EXPECT_EQ(state->answer(QStringLiteral("aspect_ratio")), JSONValue("wide"));
    EXPECT_FALSE(row.aspectTiles()[0]->isChosen());

    // Wide: side by side; narrow: stacked.
    EXPECT_FALSE(row.isStacked());
    row.resize(360, 900);
    QApplication::processEvents();
    EXPECT_TRUE(row.isStacked());
}

// A card none of whose fields the form has is left out rather than drawn as an empty box; a lone card never
// stacks.
TEST(NewStoryboardSections, TheRowLeavesOutACardWithoutItsFields)
{
    {
        SCOPED_TRACE("no field of either card");
        NewStoryboardFixture fixture(creationForm("[" + formField("idea", "longText", R"(, "defaultValue": null)") + "]"));
        const std::unique_ptr<NewStoryboardState> state = fixture.state();
        NewStoryboardSettingsRow row(*fixture.model, *state);
        row.resize(900, 300);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        EXPECT_FALSE(row.lengthCard()->isVisible());
        EXPECT_FALSE(row.scenesCard()->isVisible());
        EXPECT_TRUE(row.fieldIDs().isEmpty());
        EXPECT_EQ(row.languageMenu(), nullptr);
    }
    {
        SCOPED_TRACE("the length and the format only");
        NewStoryboardFixture fixture(creationForm("[" + formField("target_duration", "duration", R"(, "defaultValue": 60)")
            + "]"));
        const std::unique_ptr<NewStoryboardState> state = fixture.state();
        NewStoryboardSettingsRow row(*fixture.model, *state);
        row.resize(360, 600);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        QApplication::processEvents();
        EXPECT_TRUE(row.lengthCard()->isVisible());
        EXPECT_FALSE(row.scenesCard()->isVisible());
        EXPECT_EQ(row.sizeHint().height(), row.lengthCard()->sizeHint().height()) << "no room kept for the card left out";
    }
}

TEST(NewStoryboardSections, TheIdeaCardsSwitchAndPlaceholderAndTheDirectivesCut)
{
    NewStoryboardFixture fixture(creationForm(wholeSettingsForm()));
    const std::unique_ptr<NewStoryboardState> state = fixture.state();
    state->loadValues();
    const StoryboardCreationField *idea = state->field(u"idea");
    const StoryboardCreationField *longPrompts = state->field(u"long_prompts");
    ASSERT_TRUE(idea && longPrompts);
    NewStoryboardIdeaCard card(*fixture.model, *state, *idea, *longPrompts);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));

    // A null default counts as off; one click stores true, the next false.
    EXPECT_FALSE(card.longPromptsOn());
    QTest::mouseClick(card.longPromptsSwitch(), Qt::LeftButton);
    EXPECT_EQ(state->answer(QStringLiteral("long_prompts")), JSONValue(true));
    QTest::mouseClick(card.longPromptsSwitch(), Qt::LeftButton);
    EXPECT_EQ(state->answer(QStringLiteral("long_prompts")), JSONValue(false));
    // The placeholder: the form's, another wording while a video to clone is uploaded.
    EXPECT_EQ(card.editor()->placeholderText(), QStringLiteral("A lighthouse"));
    state->setUploadedVideo(true);
    EXPECT_EQ(card.editor()->placeholderText(), QStringLiteral("Optionally describe what to change…"));
    state->setUploadedVideo(false);
    EXPECT_EQ(card.editor()->placeholderText(), QStringLiteral("A lighthouse"));
    // The idea is stored exactly as typed: spaces stay.
    card.editor()->setFocus();
    QTest::keyClicks(card.editor(), QStringLiteral("  "));
    EXPECT_EQ(state->answer(QStringLiteral("idea")), JSONValue("  "));

    const StoryboardCreationField *field = state->field(u"extra_directives");
    ASSERT_NE(field, nullptr);
    NewStoryboardDirectivesCard directives(*fixture.model, *state, *field);
    directives.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&directives));
    EXPECT_TRUE(directives.isOpen());
    EXPECT_EQ(directives.counter()->text(), QStringLiteral("0/2000"));
    EXPECT_EQ(directives.note()->text(), QStringLiteral("Optional — leave blank to use defaults."));
    // Pasting 2500 characters keeps the first 2000, in the answer and in the editor.
    directives.editor()->setPlainText(QString(2500, QLatin1Char('x')));
    EXPECT_EQ(state->answer(QStringLiteral("extra_directives")), JSONValue(QString(2000, QLatin1Char('x'))));
    EXPECT_EQ(directives.editor()->toPlainText().size(), 2000);
    EXPECT_EQ(directives.counter()->text(), QStringLiteral("2000/2000"));
    EXPECT_EQ(directives.note()->text(), QStringLiteral("Appended to every scene-generation prompt."));
    // Closed with directives set: the badge shows; opening hides it. The keyboard opens and closes it too.
    EXPECT_FALSE(directives.customBadge()->isVisibleTo(&directives));
    directives.disclosure()->setFocus();
    QTest::keyClick(directives.disclosure(), Qt::Key_Space);
    EXPECT_FALSE(directives.isOpen());
    EXPECT_FALSE(directives.editor()->isVisibleTo(&directives));
    EXPECT_TRUE(directives.customBadge()->isVisibleTo(&directives));
    QTest::mouseClick(directives.disclosure(), Qt::LeftButton);
    EXPECT_TRUE(directives.isOpen());
    EXPECT_FALSE(directives.customBadge()->isVisibleTo(&directives));
    // A stored number shows as text and is counted; the first edit makes it a text.
    state->setAnswer(QStringLiteral("extra_directives"), JSONValue(42));
    EXPECT_EQ(directives.editor()->toPlainText(), QStringLiteral("42"));
    EXPECT_EQ(directives.counter()->text(), QStringLiteral("2/2000"));
    directives.editor()->moveCursor(QTextCursor::End);
    directives.editor()->setFocus();
    QTest::keyClicks(directives.editor(), QStringLiteral("!"));
    EXPECT_EQ(state->answer(QStringLiteral("extra_directives")), JSONValue("42!"));
}
