// Opening another service's tool sheet for the large schemas a server may send: the time from the sheet's making to
// its first settled show, and the resident memory the process keeps once the sheet is closed again.
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/ui/ApplicationUi.h"
#include "bench/MedianTime.h"
#include "bench/ProcessMemory.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUuid>

#include <cstdio>
#include <memory>

using namespace tessary;
using namespace tessary::bench;

namespace {

// 20,000 text properties of about 270 bytes each (5.4 MB), the first needed.
QByteArray wideSchema()
{
    QByteArray schema = R"({"type":"object","required":["p00000"],"properties":{)";
    const QByteArray about(200, 'x');
    for (int index = 0; index < 20000; ++index) {
        schema += QStringLiteral(R"(%1"p%2":{"type":"string","title":"Parameter %2","description":")")
                      .arg(index ? QStringLiteral(",") : QString())
                      .arg(index, 5, 10, QLatin1Char('0'))
                      .toUtf8()
            + about + R"("})";
    }
    return schema + "}}";
}

// One argument that takes one of 250,000 values.
QByteArray longChoiceSchema()
{
    QByteArray schema = R"({"type":"object","properties":{"tone":{"type":"string","enum":[)";
    for (int index = 0; index < 250000; ++index)
        schema += (index ? "," : "") + QStringLiteral(R"("v%1")").arg(index).toUtf8();
    return schema + "]}}}";
}

// The tool as the client reads it from a listing, with the orders its schema was written in.
MCPTool listedTool(const QByteArray &schema)
{
    MCPTool tool{QStringLiteral("large_tool"), std::nullopt, JSONValue::parse(schema)};
    tool.schemaMemberOrders = memberOrdersAsWritten(schema);
    if (const auto properties = tool.schemaMemberOrders.find(QStringLiteral("/properties"));
        properties != tool.schemaMemberOrders.end())
        tool.propertyOrder = properties->second;
    return tool;
}

void settle()
{
    for (int turn = 0; turn < 8; ++turn)
        QApplication::processEvents();
}

// A value typed into the sheet: the whole arguments in the one box of a large tool, else the text of its first
// field.
void type(ThirdPartyToolSheet &sheet, const QString &arguments, const QString &text)
{
    if (QPlainTextEdit *box = sheet.argumentsBox())
        box->setPlainText(arguments);
    else if (auto *line = qobject_cast<QLineEdit *>(sheet.fieldControl(sheet.fields().front().name)))
        line->setText(text);
    settle();
}

void measure(const char *name, const QByteArray &schema, const QString &arguments, const QString &text)
{
    const MCPTool tool = listedTool(schema);
    const MCPProvider provider{QUuid::createUuid(), QStringLiteral("Large"), QUrl(QStringLiteral("https://large.example.com/mcp")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    settle();
    releaseFreedMemory();
    const qint64 before = restingResidentKilobytes();
    qint64 open = 0;
    qint64 afterFirst = 0;
    std::unique_ptr<ThirdPartyToolSheet> sheet;
    int round = 0;
    const double opening = medianMilliseconds(
        5,
        [&] {
            if (sheet) {
                sheet.reset();
                settle();
                if (round++ == 0)
                    afterFirst = restingResidentKilobytes();
            }
        },
        [&] {
            sheet = std::make_unique<ThirdPartyToolSheet>(provider, tool, ThirdPartyToolSheet::Services{});
            sheet->show();
            settle();
            open = std::max(open, restingResidentKilobytes());
        });
    // A typed value and its check, then the field emptied again.
    const double typing = medianMilliseconds(
        5, [&] { type(*sheet, QString(), QString()); }, [&] { type(*sheet, arguments, text); });
    sheet.reset();
    settle();
    const qint64 after = restingResidentKilobytes();
    std::printf("%s (%lld kB of schema): opened and shown in %.0f ms (median of 5), a typed value checked in %.0f ms; "
                "resident while open +%lld MB, kept after the first close %+lld MB, after the fifth %+lld MB\n",
        name, static_cast<long long>(schema.size() / 1024), opening, typing, static_cast<long long>((open - before) / 1024),
        static_cast<long long>((afterFirst - before) / 1024), static_cast<long long>((after - before) / 1024));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    keepFreedMemoryForReuse();
    QApplication application(argc, argv);
    installApplicationUi(false);
    measure("20,000 properties", wideSchema(), QStringLiteral(R"({"p00000":"a","p19999":3})"), QString());
    measure("a 250,000-value enum", longChoiceSchema(), QString(), QStringLiteral("v123456"));
    return 0;
}
