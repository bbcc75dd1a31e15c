// The new-storyboard wizard's state over a model: the answers start from the defaults, are mirrored whole into the
// draft on every change and restored from it by a new wizard; a preset handed over is applied once: at once while
// the wizard is on screen, else when it comes on screen; a showcase example sets what it names; another form keeps
// the answers.
#include "tests/storyboard/ui/NewStoryboardFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryboardCreationConfiguration threeWizardFields()
{
    return creationForm("[" + formField("idea", "longText", R"(, "defaultValue": "")") + ","
        + formField("target_duration", "duration", R"(, "defaultValue": 60, "minimum": 15, "maximum": 600)") + ","
        + formField("language", "choice", R"(, "defaultValue": "en-US", "options": [
              {"id": "auto", "label": "Auto", "value": "auto"}, {"id": "en", "label": "English", "value": "en-US"},
              {"id": "de", "label": "German", "value": "de-DE"}])")
        + "]");
}

} // namespace

TEST(NewStoryboardState, AnswersStartFromTheDefaultsAndANewWizardRestoresThemFromTheDraft)
{
    NewStoryboardFixture fixture(threeWizardFields());
    const JSONValue::Object defaults{{QStringLiteral("idea"), JSONValue("")},
        {QStringLiteral("language"), JSONValue("de-DE")}, {QStringLiteral("target_duration"), JSONValue(60)}};
    {
        auto state = fixture.state({QStringLiteral("de-DE")});
        ASSERT_EQ(state->fields().size(), 3u);
        state->loadValues();
        EXPECT_EQ(state->answers(), defaults);
        // The first filling is mirrored too.
        EXPECT_EQ(fixture.draft->answers(), defaults);
        state->setAnswer(QStringLiteral("idea"), JSONValue(QStringLiteral("  A ferry at night ")));
        state->setAnswer(QStringLiteral("target_duration"), JSONValue(90));
        // A wizard that keeps its answers keeps them on coming back.
        state->loadValues();
        EXPECT_EQ(state->answer(QStringLiteral("idea")), JSONValue("  A ferry at night "));
    }
    const JSONValue::Object answered{{QStringLiteral("idea"), JSONValue("  A ferry at night ")},
        {QStringLiteral("language"), JSONValue("de-DE")}, {QStringLiteral("target_duration"), JSONValue(90)}};
    EXPECT_EQ(fixture.draft->answers(), answered);

    // A new wizard, with other preferred languages: the draft, not the defaults.
    auto again = fixture.state({QStringLiteral("en-US")});
    again->loadValues();
    EXPECT_EQ(again->answers(), answered);

    // A draft that lacks a field added later is restored as it is; that field has no answer.
    fixture.draft->setAnswers({{QStringLiteral("idea"), JSONValue("kept")}});
    auto third = fixture.state();
    third->loadValues();
    EXPECT_EQ(third->answers(), (JSONValue::Object{{QStringLiteral("idea"), JSONValue("kept")}}));
    EXPECT_TRUE(third->answer(QStringLiteral("target_duration")).isNull());
}

TEST(NewStoryboardState, APresetIsAppliedOnceAtOnceOnScreenElseOnComingOnScreen)
{
    NewStoryboardFixture fixture(threeWizardFields());
    fixture.home->setStoryboardPreset(StoryboardPreset{QUuid::createUuid(), "noir", QStringLiteral("A ferry")});
    auto state = fixture.state();
    QSignalSpy revealed(state.get(), &NewStoryboardState::styleRevealed);
    state->loadValues();
    state->applyPreset();
    EXPECT_FALSE(fixture.home->storyboardPreset());
    EXPECT_EQ(state->answer(QStringLiteral("style")), JSONValue("noir"));
    EXPECT_EQ(state->answer(QStringLiteral("idea")), JSONValue("A ferry"));
    EXPECT_EQ(state->revealStyle(), 1);
    // Once: coming on screen again applies nothing more.
    state->setAnswer(QStringLiteral("idea"), JSONValue("mine"));
    state->applyPreset();
    EXPECT_EQ(state->answer(QStringLiteral("idea")), JSONValue("mine"));
    EXPECT_EQ(state->revealStyle(), 1);

    // Handed over while the wizard is away: it waits for the next coming on screen.
    fixture.home->setStoryboardPreset(StoryboardPreset{QUuid::createUuid(), "documentary", QString()});
    EXPECT_TRUE(fixture.home->storyboardPreset());
    EXPECT_EQ(state->answer(QStringLiteral("style")), JSONValue("noir"));
    state->applyPreset();
    EXPECT_EQ(state->answer(QStringLiteral("style")), JSONValue("documentary"));
    EXPECT_EQ(state->revealStyle(), 2);

    // Handed over while the wizard is on screen, with no idea: the style alone, at once.
    state->setOnScreen(true);
    fixture.home->setStoryboardPreset(StoryboardPreset{QUuid::createUuid(), "watercolour", QString()});
    EXPECT_FALSE(fixture.home->storyboardPreset());
    EXPECT_EQ(state->answer(QStringLiteral("style")), JSONValue("watercolour"));
    EXPECT_EQ(state->answer(QStringLiteral("idea")), JSONValue("mine"));
    EXPECT_EQ(state->revealStyle(), 3);
    EXPECT_EQ(revealed.count(), 3);
    EXPECT_EQ(fixture.draft->answers().at(QStringLiteral("style")), JSONValue("watercolour"));

    // A showcase example without a style or a prompt changes nothing.
    const JSONValue::Object before = state->answers();
    state->tryShowcaseItem(ShowcaseItem{});
    EXPECT_EQ(state->answers(), before);
    EXPECT_EQ(state->revealStyle(), 3);
}

TEST(NewStoryboardState, AnotherFormKeepsTheAnswersAndNoFormLeavesNoFields)
{
    NewStoryboardFixture fixture(threeWizardFields());
    auto state = fixture.state();
    state->loadValues();
    state->setAnswer(QStringLiteral("idea"), JSONValue("kept"));
    QSignalSpy changed(state.get(), &NewStoryboardState::configurationChanged);

    fixture.setForm(creationForm("[" + formField("story", "text", R"(, "defaultValue": null)") + "]"));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(state->fields().size(), 1u);
    EXPECT_EQ(state->fields().front().id, QStringLiteral("story"));
    EXPECT_EQ(state->answer(QStringLiteral("idea")), JSONValue("kept"));
    EXPECT_TRUE(state->answer(QStringLiteral("story")).isNull());

    fixture.setForm(std::nullopt);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(state->configuration());
    EXPECT_TRUE(state->fields().empty());

    // Without a form and without a draft a new wizard starts with no answers at all.
    fixture.draft->clear();
    auto empty = fixture.state();
    empty->loadValues();
    EXPECT_TRUE(empty->answers().empty());
}
