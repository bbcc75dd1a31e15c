// Connections says which tools of the person's services the chat does not get and why, and its sheet lets the person
// choose them: a tool left out gives its slot to the next one, and both the line and the sheet follow at once.
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/connections/ChatToolChoiceView.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "tests/model/connections/ConnectionsTestSupport.h"
#include "tests/support/UiScreenshot.h"
#include "tests/tools/connections/ConnectionsTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Names count from 0, so toolsNamed(3) gives tool_0 to tool_2. The schema is the bare object type,
// as no test here looks at arguments.
std::vector<MCPTool> toolsNamed(int count)
{
    std::vector<MCPTool> list;
    for (int index = 0; index < count; ++index)
        list.push_back(MCPTool{QStringLiteral("tool_%1").arg(index), std::nullopt, JSONValue::parse(R"({"type":"object"})")});
    return list;
}

// Handling one event can post another, such as a layout or a queued update, so a single pass may
// not be enough. processEvents() returns when nothing is pending, so the extra turns cost little.
void settle()
{
    for (int turn = 0; turn < 8; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(ChatToolChoice, ConnectionsNamesTheToolsTheChatDoesNotGetAndTheSheetChoosesThem)
{
    ConnectionsCardFixture fixture;
    ServiceTools *tools = ServiceTools::attach(*fixture.model);
    auto providers = fixture.model->providers();
    const MCPProvider notes = ownProvider("Notes", "https://notes.example.com/mcp");
    const MCPProvider workbench = ownProvider("Workbench", "https://workbench.example.com/mcp");
    providers.push_back(notes);
    providers.push_back(workbench);
    fixture.model->setProviders(providers);
    // Notes is listed first and so takes its slots first. The lambda holds both providers by
    // reference, and they stay alive to the end of the test.
    tools->candidates = [&] {
        return std::vector<ServiceToolCandidate>{{notes.id, notes.name, toolsNamed(3)}, {workbench.id, workbench.name, toolsNamed(40)}};
    };
    // The chat's browser and file tools come first: 31 of the 40 slots are left.
    tools->otherClientTools = [] { return std::vector<JSONValue>(9, JSONValue::object({{"name", "browser"}})); };
    // Assigning to the two function members sends no signal, so the change of the offer is
    // announced by hand.
    emit tools->offerChanged();

    ConnectionsView view(*fixture.model);
    view.resize(660, 640);
    view.show();
    settle();
    ASSERT_EQ(view.tab(), ConnectionsView::Tab::yours);
    EXPECT_TRUE(view.leftOutLine()->isVisible());
    // Of the 31 free slots Notes takes 3, which leaves 28 for Workbench, tool_0 to tool_27. The
    // other 12, tool_28 to tool_39, are left out: three by name and 9 as a number.
    EXPECT_EQ(view.leftOutLine()->text(),
        QStringLiteral("The chat does not get 12 tools of your services:\n"
                       "• No room among the 40 tools a message may offer (the services listed first go first): "
                       "Workbench · tool_28, Workbench · tool_29, Workbench · tool_30 and 9 more"));
    ASSERT_TRUE(view.chooseToolsLink()->isVisible());
    saveUiScreenshot(view, QStringLiteral("connections-chat-tools-left-out"));

    view.chooseToolsLink()->click();
    settle();
    auto *choice = view.findChild<ChatToolChoiceView *>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->summary()->text(), QStringLiteral("12 service tools not offered"));
    QCheckBox *first = choice->toolBox(notes.id, QStringLiteral("tool_0"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isChecked());
    // The last tool with a slot has its plain name, and the first one without a slot says why.
    EXPECT_EQ(choice->toolBox(workbench.id, QStringLiteral("tool_27"))->text(), QStringLiteral("tool_27"));
    EXPECT_EQ(choice->toolBox(workbench.id, QStringLiteral("tool_28"))->text(), QStringLiteral("tool_28 — no room"));
    saveUiScreenshot(*choice, QStringLiteral("chat-tool-choice"));

    // Leaving out one of Notes' tools gives its slot to Workbench's next one, in the sheet and in Connections.
    first->click();
    settle();
    // The click has to reach the shared choice in ServiceTools, not just the box, because the
    // offer and the line in Connections are worked out from there.
    EXPECT_FALSE(tools->isServiceToolChosen(notes.id, QStringLiteral("tool_0")));
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(choice->toolBox(workbench.id, QStringLiteral("tool_28"))->text(), QStringLiteral("tool_28"));
    EXPECT_EQ(choice->toolBox(workbench.id, QStringLiteral("tool_29"))->text(), QStringLiteral("tool_29 — no room"));
    // The total stays 12, but made up differently: 11 without room, tool_29 to tool_39, shown as
    // three names and 8 more, plus the one the person left out, which has a line of its own.
    EXPECT_EQ(view.leftOutLine()->text(),
        QStringLiteral("The chat does not get 12 tools of your services:\n"
                       "• No room among the 40 tools a message may offer (the services listed first go first): "
                       "Workbench · tool_29, Workbench · tool_30, Workbench · tool_31 and 8 more\n"
                       "• Left out by you: Notes · tool_0"));
    // The nine other tools are passed in because they count towards the 40. The 31 left are now 2
    // of Notes and 29 of Workbench, tool_0 to tool_28.
    const std::vector<JSONValue> offered = tools->serviceToolDefinitions(tools->otherClientTools());
    EXPECT_EQ(offered.size(), 31u);
    EXPECT_FALSE(tools->serviceToolRoutes().contains(QStringLiteral("local_notes_tool_0")));
    EXPECT_TRUE(tools->serviceToolRoutes().contains(QStringLiteral("local_workbench_tool_28")));

    // Done closes the sheet; ticking it again brings the tool back.
    const QPointer<QDialog> sheet = qobject_cast<QDialog *>(choice->window());
    // Closing may delete the dialog as well as hide it. The QPointer turns null in that case, so
    // the check below can accept either. The pointers choice and first are not used after the
    // sheet is closed.
    ASSERT_NE(sheet, nullptr);
    choice->findChild<QPushButton *>(QStringLiteral("ChatToolChoiceView.done"))->click();
    settle();
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    // Set through ServiceTools this time, as the sheet with its boxes is closed; Connections has
    // to follow this way too.
    tools->setServiceToolChosen(notes.id, QStringLiteral("tool_0"), true);
    settle();
    // Tested at the end of the text, so it also shows that no "Left out by you" line follows any
    // more.
    EXPECT_TRUE(view.leftOutLine()->text().endsWith(QStringLiteral("Workbench · tool_28, Workbench · tool_29, Workbench · tool_30 and 9 more")));

    // Every tool offered: no line.
    tools->candidates = [&] { return std::vector<ServiceToolCandidate>{{notes.id, notes.name, toolsNamed(3)}}; };
    emit tools->offerChanged();
    settle();
    // 3 tools and the nine others make 12 of 40, so nothing is left out and the line goes. The
    // link stays, because the person may still want to choose.
    EXPECT_FALSE(view.leftOutLine()->isVisible());
    EXPECT_TRUE(view.chooseToolsLink()->isVisible());
}
