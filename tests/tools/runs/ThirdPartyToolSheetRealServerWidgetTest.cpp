// Another service's tool sheet over a real server from npm: fastmcp with zod (qaservice/src/realservers/), whose
// tool takes one zod object registered with an id for two of its arguments, published once under "definitions" and
// named by "$ref". The sheet is built from the tool as the client lists it and calls it through the client.
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "tests/qaservice/RealMCPServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"
#include "tests/tools/runs/SheetTyping.h"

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
        tool = toolNamed(toolName);
    }
    // Another tool of the same listing (null when it lists none of that name).
    const MCPTool *toolNamed(const char *toolName) const
    {
        const auto found = std::find_if(info.tools.begin(), info.tools.end(),
            [&](const MCPTool &each) { return each.name == QString::fromUtf8(toolName); });
        return found == info.tools.end() ? nullptr : &*found;
    }
    // The sheet of the tool (or of another of the listing), shown.
    ThirdPartyToolSheet &open(const MCPTool *other = nullptr)
    {
        ThirdPartyToolSheet::Services services;
        services.callTool = [this](QUuid, QString name, JSONValue::Object arguments, MCPClient::ProgressHandler progress,
                                CancellationToken cancellation) -> QCoro::Task<MCPCallResult> {
            ++calls;
            co_return co_await client->callToolReportingProgress(name, std::move(arguments), 30, std::move(progress), cancellation);
        };
        sheet = std::make_unique<ThirdPartyToolSheet>(provider, other ? *other : *tool, services);
        sheet->show();
        EXPECT_TRUE(test::waitUntil([&] { return sheet->formLaidOut(); }, std::chrono::seconds(30)));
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

namespace {

// What a sheet of the fastmcp server shows and sends: its fields (name, kind, shape, needed), for each probe (values
// typed into the named fields) why Run waits, and what the server read back when it could run.
struct ServedReading {
    QStringList fields;
    std::vector<QString> waiting;
    std::vector<std::optional<JSONValue>> answers;
    bool operator==(const ServedReading &) const = default;
};

void PrintTo(const ServedReading &reading, std::ostream *out)
{
    *out << "fields " << reading.fields.join(u',').toStdString();
    for (std::size_t index = 0; index < reading.waiting.size(); ++index)
        *out << "\n  waiting «" << reading.waiting[index].toStdString() << "» answer "
             << (reading.answers[index] ? reading.answers[index]->serialized().toStdString() : std::string("none"));
}

ServedReading readServed(FastMCPTool &served, const char *toolName,
    const std::vector<std::vector<std::pair<const char *, const char *>>> &probes)
{
    ServedReading reading;
    const MCPTool *tool = served.toolNamed(toolName);
    EXPECT_NE(tool, nullptr) << toolName;
    if (!tool)
        return reading;
    ThirdPartyToolSheet &sheet = served.open(tool);
    for (const ToolFormField &field : sheet.fields())
        reading.fields << QStringLiteral("%1 %2/%3%4").arg(field.name).arg(int(field.kind)).arg(int(field.shape))
                              .arg(field.required ? QStringLiteral(" needed") : QString());
    for (const auto &probe : probes) {
        for (const auto &[name, typed] : probe)
            test::typeIntoField(sheet, QString::fromUtf8(name), QString::fromUtf8(typed));
        settle();
        reading.waiting.push_back(sheet.waitingReason());
        if (!sheet.runButton()->isEnabled()) {
            reading.answers.emplace_back();
            continue;
        }
        served.run();
        reading.answers.push_back(JSONValue::parse(sheet.output()->toUtf8()));
    }
    return reading;
}

} // namespace

// What zod writes for a model made of two (the tool's whole parameters `A & B`, an "allOf" of two closed objects
// beside "additionalProperties": false) is laid out as its twin written as one object: the same fields, the same
// refusal in the program's words, and, filled alike, the same arguments read back by the server.
TEST(ThirdPartyToolSheetRealServer, AToolWhoseParametersAreAnIntersectionRunsAsItsTwinWrittenAsOneObject)
{
    FastMCPTool served("Members", "enrol");
    ASSERT_NE(served.tool, nullptr);
    ASSERT_NE(served.tool->inputSchema.find(u"allOf"), nullptr) << served.tool->inputSchema.serialized().toStdString();
    const std::vector<std::vector<std::pair<const char *, const char *>>> probes{
        {},
        {{"name", "Ana"}, {"age", "-1"}},
        {{"age", "4"}},
    };
    const ServedReading intersection = readServed(served, "enrol", probes);
    EXPECT_EQ(intersection, readServed(served, "enrol_plain", probes));
    EXPECT_EQ(intersection.fields.size(), 2u);
    ASSERT_EQ(intersection.waiting.size(), 3u);
    EXPECT_EQ(intersection.waiting[0], QStringLiteral("Name is needed"));
    EXPECT_FALSE(intersection.answers[1]);
    EXPECT_EQ(intersection.answers[2], JSONValue::parse(R"({"name":"Ana","age":4})"));
    EXPECT_EQ(served.calls, 2);
}

// zod's z.union([z.object(…), z.literal(…)]) and z.union([z.object(…), z.string()]) are JSON boxes: an object typed
// is read back by the server as the object, as the twin that takes the object alone sends it, and a text as the
// text; an object the union does not take keeps Run waiting.
TEST(ThirdPartyToolSheetRealServer, AUnionOfAnObjectAndATextSendsEachAsItsOwnType)
{
    FastMCPTool served("Figures", "draw");
    ASSERT_NE(served.tool, nullptr);
    const ServedReading plain = readServed(served, "draw_plain", {{{"figure", R"({"circle":2})"}, {"label", R"({"a":"x"})"}}});
    ASSERT_EQ(plain.answers.size(), 1u);
    EXPECT_EQ(plain.answers[0], JSONValue::parse(R"({"figure":{"circle":2},"label":{"a":"x"}})"));
    const ServedReading unions = readServed(served, "draw",
        {{{"figure", R"({"circle":2})"}, {"label", R"({"a":"x"})"}}, {{"figure", "dot"}, {"label", "hello"}},
            {{"figure", R"({"circle":"big"})"}}});
    for (const char *name : {"figure", "label"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(qobject_cast<QPlainTextEdit *>(served.sheet->fieldControl(QString::fromLatin1(name))), nullptr)
            << "a JSON box, not a line of text";
    }
    ASSERT_EQ(unions.answers.size(), 3u);
    EXPECT_EQ(unions.answers[0], plain.answers[0]);
    EXPECT_EQ(unions.answers[1], JSONValue::parse(R"({"figure":"dot","label":"hello"})"));
    EXPECT_FALSE(unions.answers[2]);
    EXPECT_FALSE(unions.waiting[2].isEmpty());
    EXPECT_EQ(served.calls, 3);
}

// What zod writes, as fastmcp publishes it, for whole parameters that are a union (`A & (B | C)`, a discriminated
// union: "anyOf" with "additionalProperties": false beside it), a map (its names' rule beside "additionalProperties":
// false), a pattern written with the two halves of one character, and a text the tool leaves unbounded. Each value the
// server takes runs from the sheet, and the server reads back exactly what the question showed would be sent; a value
// the server refuses keeps Run waiting, in the program's words.
TEST(ThirdPartyToolSheetRealServer, WholeParametersAsGeneratorsWriteThemRunAsShownAndTheServerReadsThemBack)
{
    FastMCPTool served("Generators", "book");
    ASSERT_NE(served.tool, nullptr);
    const QString longWords(10001, u'w');
    const struct {
        const char *tool;
        // The field typed into; none for the one box of the whole arguments.
        const char *field;
        QString typed;
        // Why Run waits; empty where the call runs.
        QString waiting;
    } cases[] = {
        {"book", nullptr, QStringLiteral(R"({"guest":"Ana","room":2})"), {}},
        {"book", nullptr, QStringLiteral(R"({"guest":"Ana","suite":"Sea view"})"), {}},
        {"book", nullptr, QStringLiteral(R"({"guest":"Ana","room":2,"pet":"cat"})"), QStringLiteral("Holds a member the tool does not take.")},
        {"book", nullptr, QStringLiteral(R"({"guest":"Ana","room":0})"), QStringLiteral("room: must be at least 1.")},
        {"ship", nullptr, QStringLiteral(R"({"kind":"parcel","weight":2.5})"), {}},
        {"ship", nullptr, QStringLiteral(R"({"kind":"letter","pages":3})"), {}},
        {"ship", nullptr, QStringLiteral(R"({"kind":"letter","weight":2})"), QStringLiteral("kind: must be the value the tool names.")},
        {"label", nullptr, QStringLiteral(R"({"front":"Hello","back":"World"})"), {}},
        {"headers", nullptr, QStringLiteral(R"({"x-count":3})"), {}},
        {"headers", nullptr, QStringLiteral(R"({"count":3})"), QStringLiteral("Does not fit what the tool takes.")},
        {"react", "face", QStringLiteral("😀"), {}},
        {"react", "face", QStringLiteral("😁"), QStringLiteral("Face: must match the pattern ^\\ud83d\\ude00$.")},
        {"react", "words", longWords, QStringLiteral("Words: must be at most 10,000 characters long, the longest text Tessary sends.")},
    };
    int runs = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.typed.left(60).toStdString());
        const MCPTool *tool = served.toolNamed(c.tool);
        ASSERT_NE(tool, nullptr);
        ThirdPartyToolSheet &sheet = served.open(tool);
        const QList<QLabel *> labels = sheet.findChildren<QLabel *>();
        const bool noParameters = std::any_of(labels.begin(), labels.end(),
            [](const QLabel *label) { return label->text() == QLatin1String("This tool takes no parameters."); });
        EXPECT_FALSE(noParameters) << tool->inputSchema.serialized().toStdString();
        if (c.field) {
            test::typeIntoField(sheet, QString::fromUtf8(c.field), c.typed);
            if (QString::fromUtf8(c.field) != u"face")
                test::typeIntoField(sheet, QStringLiteral("face"), QStringLiteral("😀"));
        } else {
            ASSERT_NE(sheet.argumentsBox(), nullptr) << tool->inputSchema.serialized().toStdString();
            sheet.argumentsBox()->setPlainText(c.typed);
        }
        settle();
        ASSERT_TRUE(test::waitUntil([&] { return sheet.waitingReason() != QStringLiteral("Reading what the tool takes…"); },
            std::chrono::seconds(30)));
        settle();
        EXPECT_EQ(sheet.waitingReason().toStdString(), c.waiting.toStdString()) << tool->inputSchema.serialized().toStdString();
        if (!c.waiting.isEmpty()) {
            EXPECT_FALSE(sheet.runButton()->isEnabled());
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(served.run());
        ++runs;
        // The question shows the tool's name, then what is sent.
        const QString shown = sheet.questionArguments()->toPlainText();
        ASSERT_TRUE(shown.startsWith(QString::fromUtf8(c.tool) + u'\n')) << shown.toStdString();
        EXPECT_EQ(JSONValue::parse(sheet.output()->toUtf8()), JSONValue::parse(shown.mid(shown.indexOf(u'\n') + 1).toUtf8()));
    }
    EXPECT_EQ(served.calls, runs);
}
