// Another service's tool sheet over a real server from npm: fastmcp with zod (qaservice/src/realservers/), whose
// tool takes one zod object registered with an id for two of its arguments, published once under "definitions" and
// named by "$ref". The sheet is built from the tool as the client lists it and calls it through the client.
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "tests/qaservice/RealMCPServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tessary;
using tessary::test::RealMCPServer;

namespace {

std::shared_ptr<MCPClient> clientOf(const MCPProvider &provider)
{
    MCPCredentialServices services;
    services.credentialHeaders = [](const MCPProvider::Authentication &, const std::optional<MCPStoredCredential> &) {
        return QList<std::pair<QString, QString>>();
    };
    return std::make_shared<MCPClient>(provider, std::nullopt, services);
}

void settle()
{
    for (int turn = 0; turn < 8; ++turn)
        QCoreApplication::processEvents();
}

// A tool of the fastmcp server, as the client lists it, with the sheet that calls it through the client (counted).
struct FastMCPTool {
    explicit FastMCPTool(const char *serviceName, const char *toolName) : server(RealMCPServer::Kind::fastmcp)
    {
        provider.id = QUuid::createUuid();
        provider.name = QString::fromUtf8(serviceName);
        provider.endpoint = server.endpoint();
        provider.authentication = MCPProvider::Authentication(MCPProvider::Authentication::Kind::none);
        client = clientOf(provider);
        info = test::run(client->initializeSession());
        const auto found = std::find_if(info.tools.begin(), info.tools.end(),
            [&](const MCPTool &each) { return each.name == QString::fromUtf8(toolName); });
        tool = found == info.tools.end() ? nullptr : &*found;
    }
    // The sheet of the tool, shown.
    ThirdPartyToolSheet &open()
    {
        ThirdPartyToolSheet::Services services;
        services.callTool = [this](QUuid, QString name, JSONValue::Object arguments, MCPClient::ProgressHandler progress,
                                CancellationToken cancellation) -> QCoro::Task<MCPCallResult> {
            ++calls;
            co_return co_await client->callToolReportingProgress(name, std::move(arguments), 30, std::move(progress), cancellation);
        };
        sheet = std::make_unique<ThirdPartyToolSheet>(provider, *tool, services);
        sheet->show();
        settle();
        return *sheet;
    }
    // Run, the question's Run, and the call's end.
    void run()
    {
        sheet->runButton()->click();
        sheet->confirmButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->running() && (sheet->output() || sheet->failure()); }, std::chrono::seconds(30)));
        ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    }

    RealMCPServer server;
    MCPProvider provider;
    std::shared_ptr<MCPClient> client;
    MCPServerInfo info;
    const MCPTool *tool = nullptr;
    int calls = 0;
    std::unique_ptr<ThirdPartyToolSheet> sheet;
};

} // namespace

// Both sides of fastmcp's deal are JSON boxes with the members the registered object names, in the order it wrote
// them; a member out of bounds is said in the program's words and keeps Run waiting; filled, the deal runs and the
// server reads back each side as the object typed.
TEST(ThirdPartyToolSheetRealServer, ARegisteredZodObjectUsedTwiceIsFilledAndRunFromTheSheet)
{
    FastMCPTool served("Deals", "deal");
    ASSERT_NE(served.tool, nullptr);
    ASSERT_EQ(served.tool->inputSchema[u"properties"][u"buyer"][u"$ref"].asString(), QStringLiteral("#/definitions/Party"))
        << "fastmcp publishes the shared object by reference";
    ThirdPartyToolSheet &sheet = served.open();

    for (const char *side : {"buyer", "seller"}) {
        SCOPED_TRACE(side);
        const auto *box = qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QString::fromLatin1(side)));
        ASSERT_NE(box, nullptr) << "a JSON box, not a line of text";
        const auto *members = sheet.findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.members.") + QLatin1String(side));
        ASSERT_NE(members, nullptr);
        EXPECT_EQ(members->text(), QStringLiteral("Members: name (needed), account (needed)"));
    }
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    EXPECT_EQ(sheet.waitingReason(), QStringLiteral("Buyer is needed"));

    qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QStringLiteral("buyer")))->setPlainText(QStringLiteral(R"({"name":"Ana","account":1})"));
    qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QStringLiteral("seller")))->setPlainText(QStringLiteral(R"({"name":"Bo","account":0})"));
    settle();
    EXPECT_EQ(sheet.fieldNote(QStringLiteral("seller"))->text(), QStringLiteral("account must be at least 1."));
    EXPECT_EQ(sheet.waitingReason(), QStringLiteral("Seller: account must be at least 1."));
    test::saveUiScreenshot(sheet, QStringLiteral("ThirdPartyToolSheet-referencedObjects"));
    EXPECT_FALSE(sheet.runButton()->isEnabled());

    qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QStringLiteral("seller")))->setPlainText(QStringLiteral(R"({"name":"Bo","account":2})"));
    settle();
    ASSERT_TRUE(sheet.runButton()->isEnabled()) << sheet.waitingReason().toStdString();
    ASSERT_NO_FATAL_FAILURE(served.run());
    EXPECT_EQ(served.calls, 1);
    EXPECT_EQ(JSONValue::parse(sheet.output()->toUtf8()),
        JSONValue::parse(R"({"buyer":{"name":"Ana","account":1},"seller":{"name":"Bo","account":2}})"));
}

// The shapes zod writes as fastmcp publishes them: an intersection of two objects is one JSON box with the members
// of both, a union holding a registered union a JSON box with the members of every object it may be, and a tuple one
// row a place, its number sent as a number. Filled, the call runs and the server reads back what was typed.
TEST(ThirdPartyToolSheetRealServer, AnIntersectionAUnionOfUnionsAndATupleAreFilledAndRunFromTheSheet)
{
    FastMCPTool served("Keepers", "adopt");
    ASSERT_NE(served.tool, nullptr);
    const std::string written = served.tool->inputSchema.serialized().toStdString();
    ThirdPartyToolSheet &sheet = served.open();

    const struct {
        const char *name;
        const char *members;
    } boxes[] = {
        {"keeper", "Members: name (needed), age (needed)"},
        {"ward", "Members: whiskers (needed); or: bark (needed); or: leaves (needed)"},
    };
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.name);
        ASSERT_NE(qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QString::fromLatin1(box.name))), nullptr) << written;
        const auto *members = sheet.findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.members.") + QLatin1String(box.name));
        ASSERT_NE(members, nullptr) << written;
        EXPECT_EQ(members->text(), QString::fromUtf8(box.members)) << written;
    }
    auto *spot = qobject_cast<ProviderListField *>(sheet.fieldControl(QStringLiteral("spot")));
    ASSERT_NE(spot, nullptr) << written;
    ASSERT_EQ(spot->lines().size(), 2u) << "a row for each place of the tuple";

    qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QStringLiteral("keeper")))->setPlainText(QStringLiteral(R"({"name":"Ana","age":-1})"));
    qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QStringLiteral("ward")))->setPlainText(QStringLiteral(R"({"leaves":3})"));
    spot->lines()[0]->setText(QStringLiteral("porch"));
    spot->lines()[1]->setText(QStringLiteral("7"));
    settle();
    EXPECT_EQ(sheet.waitingReason(), QStringLiteral("Keeper: age must be at least 0.")) << written;
    EXPECT_FALSE(sheet.runButton()->isEnabled());
    qobject_cast<QPlainTextEdit *>(sheet.fieldControl(QStringLiteral("keeper")))->setPlainText(QStringLiteral(R"({"name":"Ana","age":4})"));
    settle();
    ASSERT_TRUE(sheet.runButton()->isEnabled()) << sheet.waitingReason().toStdString();
    ASSERT_NO_FATAL_FAILURE(served.run());
    EXPECT_EQ(served.calls, 1);
    EXPECT_EQ(JSONValue::parse(sheet.output()->toUtf8()),
        JSONValue::parse(R"({"keeper":{"name":"Ana","age":4},"ward":{"leaves":3},"spot":["porch",7]})"));
}
