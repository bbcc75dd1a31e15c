// All tools and the service tool question in the program as main() puts it together, signed in to the stand-in:
// the destination shows the service's grid, and a chat model's call of the second provider's tool asks over the main
// window; allowed once, it runs there and its answer comes back to the chat.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

ProgramOnStandIn::Setup allToolsRealTime()
{
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    return ProgramOnStandIn::Setup{{}, [tls](AppEnvironment &environment) {
                                       environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
                                       environment.makeNetworkAccess = [tls](QObject *parent) {
                                           return new TestCATrustingNetwork(tls, parent);
                                       };
                                   },
        {}};
}

} // namespace

TEST(AllToolsProgramService, TheDestinationShowsTheGridAndAServiceToolAsksOverTheWindow)
{
    ProgramOnStandIn standIn(allToolsRealTime());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    RootView &root = program.window().root();

    root.navigator().open(AppTool::tools);
    auto *view = qobject_cast<AllToolsView *>(root.detail());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("allTools"));
    ASSERT_TRUE(waitUntil([&] { return !view->catalogueTiles().empty(); }, std::chrono::seconds(20)));
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("allTools.grid")), nullptr);
    // "All" and the service's four groups.
    EXPECT_EQ(view->groupChips().size(), 5u);

    // The second provider, connected by the person.
    QUrl notesEndpoint = standIn.service.httpEndpoint();
    notesEndpoint.setPath(QStringLiteral("/notes-mcp"));
    const MCPProvider notes{QUuid::createUuid(), QStringLiteral("Notes"), notesEndpoint,
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    auto providers = model.providers();
    providers.push_back(notes);
    model.setProviders(providers);
    MCPStoredCredential key;
    key.secret = standIn.service.key();
    run(ProviderConnections::of(model)->connect(notes.id, key, true));
    // Its tools have a section of their own on the screen.
    ASSERT_TRUE(waitUntil([&] { return !view->serviceTiles().empty(); }, std::chrono::seconds(20)));

    ServiceTools *tools = ServiceTools::of(model);
    (void)tools->serviceToolDefinitions({});
    std::optional<ServiceToolRoute> addNote;
    for (const auto &[name, route] : tools->serviceToolRoutes()) {
        if (route.providerID == notes.id && route.tool == QLatin1String("add_note"))
            addNote = route;
    }
    ASSERT_TRUE(addNote);
    std::optional<ServiceToolAnswer> answer;
    const auto calling = [](ServiceTools *serviceTools, ServiceToolRoute route, JSONValue::Object arguments,
                             std::optional<ServiceToolAnswer> &out) -> QCoro::Task<> {
        out = co_await serviceTools->runServiceTool(std::move(route), std::move(arguments));
    };
    auto call = calling(tools, *addNote, {{QStringLiteral("text"), JSONValue(QStringLiteral("buy milk"))}}, answer);

    ServiceToolConsentSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *shown = binding->sheet() ? qobject_cast<ServiceToolConsentSheet *>(binding->sheet()->view()) : nullptr)
                sheet = shown;
        }
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    EXPECT_FALSE(answer);
    sheet->onceButton()->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(answer->isError) << answer->text.toStdString();
    EXPECT_TRUE(answer->text.contains(QStringLiteral("\"added\":true"))) << answer->text.toStdString();
    EXPECT_EQ(standIn.shown("/__notes")["items"].toArray().size(), 1);
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (binding->sheet() && qobject_cast<ServiceToolConsentSheet *>(binding->sheet()->view()))
                return false;
        }
        return true;
    }));
}
