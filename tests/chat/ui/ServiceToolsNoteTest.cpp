// The note beside the chat's composer: hidden while a message offers every tool of the person's services, else how
// many it does not offer with their names and why in its tooltip, following the person's choice at once; pressed, it
// opens where the choice is made.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/chat/ui/ServiceToolsNote.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/ui/ApplicationUi.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace tessary::test;

namespace {

const QUuid kNotes = QUuid::fromString(QStringLiteral("{77777777-7777-7777-7777-777777777777}"));

std::vector<MCPTool> toolsNamed(int count)
{
    std::vector<MCPTool> list;
    for (int index = 0; index < count; ++index)
        list.push_back(MCPTool{QStringLiteral("tool_%1").arg(index), std::nullopt, JSONValue::parse(R"({"type":"object"})")});
    return list;
}

} // namespace

TEST(ServiceToolsNote, SaysHowManyToolsAreNotOfferedAndOpensTheChoice)
{
    installApplicationUi(false);
    StoryboardFixture fixture;
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    int count = 3;
    tools->candidates = [&count] { return std::vector<ServiceToolCandidate>{{kNotes, QStringLiteral("Notes"), toolsNamed(count)}}; };
    tools->otherClientTools = [] { return std::vector<JSONValue>(9, JSONValue::object({{"name", "browser"}})); };
    int opened = 0;
    QWidget row;
    auto *note = new ServiceToolsNote(tools, [&opened] { ++opened; }, {}, &row);
    row.show();
    EXPECT_FALSE(note->isVisible()) << "every tool is offered";

    count = 33;
    emit tools->offerChanged();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("2 service tools not offered"));
    EXPECT_EQ(note->toolTip(),
        QStringLiteral("No room among the 40 tools a message may offer (the services listed first go first): Notes · tool_31, "
                       "Notes · tool_32\nChoose the chat's tools in Settings › Connections."));
    tools->setServiceToolChosen(kNotes, QStringLiteral("tool_0"), false);
    EXPECT_EQ(note->text(), QStringLiteral("2 service tools not offered"));
    EXPECT_TRUE(note->toolTip().contains(QStringLiteral("Left out by you: Notes · tool_0")));
    // Two left out by the person: every other tool fits.
    tools->setServiceToolChosen(kNotes, QStringLiteral("tool_1"), false);
    EXPECT_EQ(note->text(), QStringLiteral("2 service tools not offered"));
    EXPECT_EQ(note->toolTip(), QStringLiteral("Left out by you: Notes · tool_0, Notes · tool_1\nChoose the chat's tools in "
                                             "Settings › Connections."));
    note->click();
    EXPECT_EQ(opened, 1);

    fixture.environment.defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("off"));
    note->refresh();
    EXPECT_FALSE(note->isVisible()) << "with the services off the access chip says so";
}
