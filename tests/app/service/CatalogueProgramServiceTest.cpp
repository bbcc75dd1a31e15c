// The catalogue of the program as main() puts it together, signed in to the stand-in: its tools and paged effects,
// a paid tool quoted, run (twice, with one operation id) and polled to its result with one charge, the trends, and a
// local file uploaded for a tool. Real time, so every call runs against its real limit.
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>

using namespace tessary;
using namespace tessary::test;


TEST(CatalogueProgramService, ListsQuotesRunsAndPollsAPaidToolWithOneCharge)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    CatalogueService *catalogue = CatalogueService::of(*standIn.program->model());
    ASSERT_NE(catalogue, nullptr);

    run(catalogue->loadCatalogTools());
    EXPECT_TRUE(catalogue->catalogLoaded());
    EXPECT_EQ(catalogue->catalogGroups(), (QStringList{"Image", "Video", "Audio", "Text"}));
    ASSERT_FALSE(catalogue->catalogTools().empty());
    EXPECT_EQ(catalogue->catalogTools().front().id, QStringLiteral("image_upscale"));

    // What the service's tools take, from their schemas.
    EXPECT_TRUE(catalogue->serviceToolAccepts(QStringLiteral("run_tool"), std::nullopt));
    EXPECT_TRUE(catalogue->serviceToolAccepts(QStringLiteral("run_tool"), QStringLiteral("op_id")));
    EXPECT_FALSE(catalogue->serviceToolAccepts(QStringLiteral("run_tool"), QStringLiteral("no_such_field")));
    EXPECT_FALSE(catalogue->serviceToolAccepts(QStringLiteral("no_such_tool"), std::nullopt));

    run(catalogue->loadEffects(std::nullopt, 20, false));
    run(catalogue->loadEffects(std::nullopt, 20, true));
    run(catalogue->loadEffects(std::nullopt, 20, true));
    EXPECT_EQ(catalogue->effects().size(), 45u);
    EXPECT_EQ(catalogue->effectsTotal(), 45);
    EXPECT_FALSE(catalogue->effectsNextOffset().has_value());

    const double balance = standIn.shown("/__catalogue")["balance"].toDouble();
    const std::shared_ptr<ToolRunCalls> calls = catalogue->toolRunCalls();
    const JSONValue::Object params{{QStringLiteral("image_url"), JSONValue(QStringLiteral("https://media.vemaris.com/image.png"))}};
    const ToolQuote quote = run(calls->quote(CatalogEntryKind::tool, QStringLiteral("image_upscale"), params, {}));
    EXPECT_EQ(quote.credits, 4);
    ASSERT_TRUE(quote.opID.has_value());
    EXPECT_TRUE(standIn.shown("/__catalogue")["charges"].toObject().isEmpty()); // a quote charges nothing

    const ToolRunRequest request{ToolRunRequest::Kind::tool, QStringLiteral("image_upscale"), params, quote.opID,
        quote.credits, false};
    // Confirmed as the paid road builds the call, at the quote's price and operation id.
    PaidCallRequest paid;
    paid.toolName = QStringLiteral("run_tool");
    paid.arguments = toolRunArguments(request, calls->takesRightsConfirmation());
    const ConfirmedCallReceipt receipt = confirmedCallReceipt(std::move(paid), {quote.credits, quote.opID},
        *PaidWork::of(QStringLiteral("local"), QStringLiteral("tool")), QDateTime::currentDateTimeUtc());
    const ToolOutcome started = run(calls->runConfirmed(receipt, {}));
    ASSERT_EQ(started.which, ToolOutcome::Case::running);
    // The same run sent again (an answer lost on the way) is the same run, not a second charge.
    EXPECT_EQ(run(calls->runConfirmed(receipt, {})), started);

    ToolOutcome outcome = started;
    for (int poll = 0; poll < 5 && outcome.which == ToolOutcome::Case::running; ++poll)
        outcome = run(calls->poll(started.runID, started.kind, {}));
    ASSERT_EQ(outcome.which, ToolOutcome::Case::ready);
    EXPECT_EQ(outcome.url, QUrl(QStringLiteral("https://media.vemaris.com/image.png")));

    const QJsonObject ledger = standIn.shown("/__catalogue");
    const QJsonObject charges = ledger["charges"].toObject();
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.keys().front(), *quote.opID);
    EXPECT_EQ(ledger["balance"].toDouble(), balance - 4);
}

TEST(CatalogueProgramService, TrendsAndAnUploadedFile)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime());
    CatalogueService *catalogue = CatalogueService::of(*standIn.program->model());
    ASSERT_NE(catalogue, nullptr);
    ASSERT_TRUE(catalogue->supportsTrends());
    run(catalogue->loadTrends());
    ASSERT_EQ(catalogue->trends().size(), 2u);
    EXPECT_EQ(catalogue->trends().front().slug, QStringLiteral("dance"));

    // A picture sent under a kind name that is none of the three goes as a picture, by its extension.
    const QString path = standIn.folder.filePath(QStringLiteral("me.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));
    const QUrl media = run(catalogue->uploadFile(path, QStringLiteral("file")));
    EXPECT_EQ(media.scheme(), QStringLiteral("https"));
    const QJsonArray received = standIn.shown("/__uploads")["received"].toArray();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().toObject()["bytes"].toInt(), int(QFile(path).size()));
}
