// The style sheet's two ways hand the style and the idea over through the directors home's fields and move the main
// window on; nothing else happens.
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/directors/StyleWaySheet.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryboardCreationOptionConfiguration styleWithValue(JSONValue value)
{
    StoryboardCreationOptionConfiguration style;
    style.id = QStringLiteral("noir");
    style.label = QStringLiteral("Noir");
    style.value = std::move(value);
    return style;
}

} // namespace

TEST(StyleWaySheet, EachWayHandsTheStyleAndTheTrimmedIdeaOverAndMovesTheWindowOn)
{
    ModelFixture fixture;
    auto model = fixture.makeModel();
    DirectorsHome &home = *DirectorsHome::attach(*model);
    ShellRequests &shell = *ShellRequests::attach(*model);

    StyleWaySheet sheet(*model, styleWithValue(JSONValue(QStringLiteral("film-noir"))));
    QSignalSpy closes(&sheet, &StyleWaySheet::closeRequested);
    sheet.ideaField()->setText(QStringLiteral("  a detective in the rain \n"));
    sheet.directorWay()->click();
    EXPECT_EQ(closes.size(), 1);
    EXPECT_EQ(home.directorRequest(), QStringLiteral("default"));
    EXPECT_EQ(home.directorIdea(), QStringLiteral("a detective in the rain"));
    EXPECT_EQ(home.directorStyle(), QStringLiteral("film-noir"));
    EXPECT_FALSE(home.directorSeconds());
    EXPECT_FALSE(home.storyboardPreset());
    EXPECT_EQ(shell.toolRequest(), AppTool::films);

    // The text form of other values; an empty idea is an empty text, never none.
    home.clearDirectorRequest();
    makeStyleWithDirector(home, &shell, styleWithValue(JSONValue(7)), QString());
    EXPECT_EQ(home.directorStyle(), QStringLiteral("7"));
    EXPECT_EQ(home.directorIdea(), QString());
    makeStyleWithDirector(home, &shell, styleWithValue(JSONValue(true)), QStringLiteral("x"));
    EXPECT_EQ(home.directorStyle(), QStringLiteral("true"));
    makeStyleWithDirector(home, &shell, styleWithValue(JSONValue::object({{"look", "noir"}})), QStringLiteral("x"));
    EXPECT_FALSE(home.directorStyle());

    // Scene by scene: a preset with a fresh id each time and the value unchanged; the storyboards come next.
    const JSONValue value = JSONValue::object({{"look", "noir"}, {"grain", 2}});
    StyleWaySheet scenes(*model, styleWithValue(value));
    scenes.ideaField()->setText(QStringLiteral(" rooftops "));
    scenes.sceneByScene()->click();
    ASSERT_TRUE(home.storyboardPreset());
    const StoryboardPreset first = *home.storyboardPreset();
    EXPECT_EQ(first.style, value);
    EXPECT_EQ(first.idea, QStringLiteral("rooftops"));
    EXPECT_EQ(shell.toolRequest(), AppTool::storyboards);
    scenes.sceneByScene()->click();
    EXPECT_NE(home.storyboardPreset()->id, first.id);
    EXPECT_EQ(home.storyboardPreset()->style, value);
}
