// An answer's prompt block in the program as main() puts it together, signed in to the stand-in: its create button,
// titled with the price the program's generation runs read for a standard picture, takes the program's window to the
// start screen making a picture, with the prompt in the draft; nothing is started.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

TEST(MarkdownProgramService, APromptBlockTakesItsPromptToTheCreateScreenOfItsKind)
{
    // The stand-in's generation routing and its raw generation tools, which quote 40 credits. Real time: the price
    // is read from the stand-in within the block's 10 s.
    TessaryRemoteConfiguration document = storyboardConfiguration();
    const JSONValue served = JSONValue::parse(
        QAService().controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
    document.routing = RoutingConfiguration::fromJSON(served[QStringLiteral("routing")]);
    ProgramOnStandIn standIn(ProgramOnStandIn::Setup{
        QJsonObject{{"rawGenerationTools", true}, {"generationPrice", 40}}, [&document](AppEnvironment &environment) {
            environment.configurationSource = std::make_shared<FakeConfigurationSource>(document);
            environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
        },
        {}});
    Program &program = *standIn.program;
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    AppModel &model = *program.model();
    model.setRequiresWelcome(false);
    RootView &root = program.window().root();

    MarkdownView view(promptBlockServices(model));
    view.setSource(QStringLiteral("Try this:\n\n```image\nA lighthouse in a storm, long exposure\n```\n"));
    view.resize(520, 300);
    view.show();
    ASSERT_EQ(view.promptBlocks().size(), 1u);
    PromptBlock *prompt = view.promptBlocks().front();
    ASSERT_TRUE(waitUntil([&] { return prompt->price().has_value(); }, 15s));
    EXPECT_EQ(prompt->createButton()->text(), QStringLiteral("Create in Vemaris · 40 cr"));
    const int startedBefore = standIn.service.toolCalls(QLatin1String("generate_image"));

    // The window shows another destination; the click brings it to the start screen making a picture.
    root.navigator().open(AppTool::library);
    ASSERT_EQ(root.navigator().screen(), RootScreen::destination(AppTool::library));
    QTest::mouseClick(prompt->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return root.navigator().screen() == RootScreen::start()
            && root.navigator().homeMode() == HomeMode::making(CreationKind::image);
    }));
    EXPECT_EQ(model.draft().kind, CreationKind::image);
    EXPECT_EQ(model.draft().prompt, QStringLiteral("A lighthouse in a storm, long exposure"));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("generate_image")), startedBefore);
}
