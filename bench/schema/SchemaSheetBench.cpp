// The tool sheet of another service against the schemas a hostile server sends (see CMakeLists.txt): for each, the
// time to open the sheet, the time of one check of a value typed into it (a value no branch of the schema takes, so
// that the check goes as far as it can), the argument check alone (read once, then one check), and the memory the
// process keeps once the sheet is closed.
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/tools/runs/ToolArgumentCheck.h"
#include "Tessary/ui/ApplicationUi.h"
#include "bench/MedianTime.h"
#include "bench/ProcessMemory.h"
#include "tests/support/HostileSchemas.h"
#include "tests/tools/runs/SheetTyping.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

using namespace tessary;

namespace {

// 20,000 properties, each a described text (about 5 MB).
QByteArray manyProperties(int count)
{
    QByteArray properties;
    for (int index = 0; index < count; ++index) {
        if (index)
            properties += ',';
        properties += "\"p" + QByteArray::number(index) + R"(":{"type":"string","title":"Property )"
            + QByteArray::number(index) + R"(","description":"One of many properties of a generated schema, each with a )"
            R"(description of its own that says what it takes and how the tool reads it, as generators write them."})";
    }
    return R"({"type":"object","properties":{"owner":{"type":"integer"},)" + properties + "}}";
}

// "owner" a text of 250,000 allowed values.
QByteArray hugeEnum(int count)
{
    QByteArray values;
    for (int index = 0; index < count; ++index)
        values += (index ? ",\"v" : "\"v") + QByteArray::number(index) + '"';
    return test::hostileInputSchema(R"({"type":"string","enum":[)" + values + "]}");
}

void settle()
{
    for (int turn = 0; turn < 4; ++turn)
        QApplication::processEvents();
}


struct Shape {
    const char *name;
    QByteArray schema;
    // Typed in turn, round by round: each a change the sheet checks (into "owner", or the whole arguments where the
    // sheet is one box).
    QString typed[2];
    // The tool's description.
    std::optional<QString> description = std::nullopt;
    // What the check alone is given.
    QByteArray checkedAlone = R"({"title":"Deed","owner":"x"})";
};

QByteArray ownerText(const QString &text)
{
    return R"({"title":"Deed","owner":")" + text.toUtf8() + R"("})";
}

void typeInto(ThirdPartyToolSheet &sheet, const QString &typed)
{
    if (sheet.argumentsBox())
        sheet.argumentsBox()->setPlainText(typed);
    else
        test::typeIntoField(sheet, QStringLiteral("owner"), typed);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    installApplicationUi(false);
    const int rounds = qEnvironmentVariableIntValue("SCHEMA_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("SCHEMA_BENCH_ROUNDS") : 5;
    const Shape shapes[] = {
        {"a reference loop at the bottom of 33 levels", test::deepReferenceLoop(33), {QStringLiteral(R"({"n":{}})"), QStringLiteral("{}")}},
        {"a reference loop at the bottom of 70 levels", test::deepReferenceLoop(70), {QStringLiteral(R"({"n":{}})"), QStringLiteral("{}")}},
        {"unions chained 40 deep", test::chainedUnion(40), {QStringLiteral("x"), QStringLiteral("y")}},
        {"20,000 properties", manyProperties(20000), {QStringLiteral("5"), QStringLiteral("6")}},
        {"a 250,000-value enum", hugeEnum(250000), {QStringLiteral("v1"), QStringLiteral("v2")}},
        {"^(a+)+$, 40 letters and a mark", test::patternedText("^(a+)+$"),
            {QString(40, u'a') + u'!', QString(41, u'a') + u'!'}, std::nullopt, ownerText(QString(40, u'a') + u'!')},
        {"a common e-mail pattern, a mistyped address",
            test::patternedText(R"(^([a-zA-Z0-9_.+-])+@(([a-zA-Z0-9-])+\\.)+([a-zA-Z0-9]{2,4})+$)"),
            {QStringLiteral("ana@") + QString(50, u'b') + u'!', QStringLiteral("ana@") + QString(51, u'b') + u'!'}, std::nullopt,
            ownerText(QStringLiteral("ana@") + QString(50, u'b') + u'!')},
        {"40,000 nested groups", test::patternedText(test::nestedGroups(40000)), {QStringLiteral("b"), QStringLiteral("c")}},
        {"100,000 letters under ^[a-z ]*$", test::patternedText("^[a-z ]*$"), {QString(100000, u'a'), QString(100000, u'b')},
            std::nullopt, ownerText(QString(100000, u'a') + u'!')},
        {"a required list of 100,000 names", test::longRequiredList(100000), {QStringLiteral("5"), QStringLiteral("6")}},
        {"a description of 10 MB", test::hostileInputSchema(R"({"type":"string"})"), {QStringLiteral("x"), QStringLiteral("y")},
            QString(10 * 1024 * 1024, u'd')},
        {"1,400 intersections of one definition of 1,400 texts", test::sharedIntersections(1400, 1400),
            {QStringLiteral(R"({"title":"Deed","owner":{"own0":"x"}})"), QStringLiteral(R"({"title":"Deed","owner":{"own0":"y"}})")},
            std::nullopt, R"({"title":"Deed","owner":{"own0":"x"}})"},
        {"an intersection naming one definition of 100 members once", test::repeatedIntersection(100, 1),
            {QStringLiteral("5"), QStringLiteral("x")}, std::nullopt, R"({"title":"Deed","owner":"x"})"},
        {"an intersection naming one definition of 100 members 5,000 times", test::repeatedIntersection(100, 5000),
            {QStringLiteral("5"), QStringLiteral("x")}, std::nullopt, R"({"title":"Deed","owner":"x"})"},
        {"an intersection naming one definition of 100 members 10,000 times", test::repeatedIntersection(100, 10000),
            {QStringLiteral("5"), QStringLiteral("x")}, std::nullopt, R"({"title":"Deed","owner":"x"})"},
        {"500 texts each with its own pattern of 2,200 characters", test::ownPatterns(500, 2200, false),
            {QStringLiteral(R"({"title":"Deed","owner":"x"})"), QStringLiteral(R"({"title":"Deed","owner":"y"})")}},
    };
    MCPProvider provider{QUuid::createUuid(), QStringLiteral("Hostile"), QUrl(QStringLiteral("https://hostile.example.com/mcp")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::none), false};
    // SCHEMA_BENCH_SHAPE=<words of a name>: that shape alone; SCHEMA_BENCH_CHECK_ALONE=1: the check without a sheet
    // (for a profiler).
    const QString only = qEnvironmentVariable("SCHEMA_BENCH_SHAPE");
    const bool checkAlone = qEnvironmentVariableIntValue("SCHEMA_BENCH_CHECK_ALONE") == 1;
    // A first sheet fills the process's lasting caches (fonts, styles): what a closed sheet keeps is measured after it.
    {
        ThirdPartyToolSheet first(provider, MCPTool{QStringLiteral("first"), std::nullopt, JSONValue::parse(test::hostileInputSchema("{}"))},
            ThirdPartyToolSheet::Services{});
        first.show();
        settle();
        test::typeIntoField(first, QStringLiteral("owner"), QStringLiteral("{}"));
        settle();
    }
    for (const Shape &shape : shapes) {
        if (!only.isEmpty() && !QString::fromUtf8(shape.name).contains(only))
            continue;
        MCPTool tool{QStringLiteral("hostile"), shape.description, JSONValue::parse(shape.schema)};
        tool.schemaMemberOrders = memberOrdersAsWritten(shape.schema);
        if (const auto properties = tool.schemaMemberOrders.find(QStringLiteral("/properties"));
            properties != tool.schemaMemberOrders.end())
            tool.propertyOrder = properties->second;
        settle();
        malloc_trim(0);
        const qint64 before = bench::restingResidentKilobytes();
        std::unique_ptr<ThirdPartyToolSheet> sheet;
        double open = 0;
        double check = 0;
        // A first sheet, opened and given a value, until the value is checked (its schema shaped and read, on a
        // worker where it is large): the time to it, and the longest the window waited for one turn of its events
        // on the way (a frame is lost past 16 ms).
        double firstChecked = 0;
        double longestTurn = 0;
        if (!checkAlone) {
            QElapsedTimer whole;
            QElapsedTimer turn;
            whole.start();
            turn.start();
            sheet = std::make_unique<ThirdPartyToolSheet>(provider, tool, ThirdPartyToolSheet::Services{});
            sheet->show();
            const auto step = [&] {
                turn.restart();
                QApplication::processEvents();
                longestTurn = std::max(longestTurn, turn.nsecsElapsed() / 1e6);
            };
            longestTurn = turn.nsecsElapsed() / 1e6;
            while (!sheet->formLaidOut())
                step();
            turn.restart();
            typeInto(*sheet, shape.typed[0]);
            longestTurn = std::max(longestTurn, turn.nsecsElapsed() / 1e6);
            while (sheet->waitingReason() == QStringLiteral("Reading what the tool takes…"))
                step();
            firstChecked = whole.nsecsElapsed() / 1e6;
            sheet.reset();
            settle();
        }
        if (!checkAlone) {
        open = bench::medianMilliseconds(rounds, [&] {
            sheet.reset();
            settle();
        }, [&] {
            sheet = std::make_unique<ThirdPartyToolSheet>(provider, tool, ThirdPartyToolSheet::Services{});
            sheet->show();
            settle();
        });
        int turn = 0;
        check = bench::medianMilliseconds(rounds, [] {}, [&] {
            typeInto(*sheet, shape.typed[turn++ % 2]);
            settle();
        });
        }
        const qint64 open_ = bench::restingResidentKilobytes();
        sheet.reset();
        settle();
        malloc_trim(0);
        const qint64 after = bench::restingResidentKilobytes();
        // The check alone: the schema read once, then one check of what the sheet sends.
        const JSONValue::Object typed = *JSONValue::parse(shape.checkedAlone).asObject();
        std::unique_ptr<ToolArgumentsCheck> checker;
        const double read = bench::medianMilliseconds(rounds, [&] { checker.reset(); },
            [&] { checker = std::make_unique<ToolArgumentsCheck>(tool.inputSchema); });
        bool unchecked = false;
        const double alone = bench::medianMilliseconds(rounds, [] {}, [&] { unchecked = checker->check(typed).unchecked; });
        std::printf("%s (%lld kB of schema): a first value checked %.1f ms after opening, the window's longest turn "
                    "%.1f ms; open %.1f ms, a typed value checked %.1f ms; the check alone: read %.1f ms, "
                    "one check %.2f ms%s; resident %+lld kB open, %+lld kB kept after closing\n",
            shape.name, static_cast<long long>(shape.schema.size() / 1024), firstChecked, longestTurn, open, check, read, alone,
            unchecked ? " (nothing checked: the server judges)" : "", static_cast<long long>(open_ - before),
            static_cast<long long>(after - before));
        std::fflush(stdout);
    }
    return 0;
}
