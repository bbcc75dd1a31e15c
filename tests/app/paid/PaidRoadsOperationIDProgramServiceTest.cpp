// An operation id names one request, through the program as main() starts it on the seeded stand-in, whose quotes all
// name the same operation id (a service that hands out one already used). Two pictures asked for on the Image page,
// each with its own words, in one run and with a quit and a relaunch between them: where the tool declares op_id, the
// second goes under a new one of its own (two jobs, two charges, each picture its own); where it does not, the second
// is not sent (its price cannot be used) and the first's picture is never shown as the second's.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

TEST(PaidRoadsOperationIDProgramService, AQuoteNamingAnotherRequestsOperationIDNeverSendsThatIDForOtherWords)
{
    for (const auto &[declared, relaunched] : {std::pair{true, false}, std::pair{false, false}, std::pair{true, true},
             std::pair{false, true}}) {
        SCOPED_TRACE(declared ? "the tool declares op_id" : "the tool takes no op_id");
        SCOPED_TRACE(relaunched ? "quit and relaunched between the two" : "in one run");
        RoadProgram program;
        ASSERT_NO_FATAL_FAILURE(program.started.start([declared](QAService &qa) {
            qa.setScenario(QJsonObject{{QStringLiteral("generationPrice"), 12.4},
                {QStringLiteral("generationQuoteOpID"), QStringLiteral("op-named-twice")},
                {QStringLiteral("generateImageOpID"), declared}});
        }));
        CreateControls *controls = openCreatePage(program, AppTool::image);
        ASSERT_NE(controls, nullptr);
        const QLatin1String tool("generate_image");
        const auto create = [&](const QString &prompt) {
            controls->promptField()->setPlainText(prompt);
            ASSERT_TRUE(waitUntil([&] { return controls->createButton()->isEnabled()
                                           && creditsShown(controls->createButton()->text()) == 12.4; }, 20s));
            controls->createButton()->click();
            ASSERT_NO_FATAL_FAILURE(confirmShownQuote(program));
        };
        const auto pictures = [&] {
            QStringList prompts;
            for (const GeneratedAsset &asset : program.model().library().assets())
                prompts << asset.prompt;
            prompts.sort();
            return prompts;
        };

        ASSERT_NO_FATAL_FAILURE(create(QStringLiteral("A paper lantern on a lake")));
        ASSERT_TRUE(waitUntil([&] { return pictures().size() == 1; }, 40s));
        ASSERT_EQ(confirmedCallsOf(program, tool).size(), 1u);
        EXPECT_EQ(confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString(),
            QStringLiteral("op-named-twice"));

        if (relaunched) {
            ASSERT_NO_FATAL_FAILURE(relaunchSignedIn(program));
            ASSERT_TRUE(waitUntil([&] { return pictures().size() == 1; }, 20s)) << "the library read again";
            controls = openCreatePage(program, AppTool::image);
            ASSERT_NE(controls, nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(create(QStringLiteral("A fox in fresh snow")));
        const std::vector<Charge> charges = [&] {
            if (declared)
                EXPECT_TRUE(waitUntil([&] { return pictures().size() == 2; }, 40s)) << pictures().join(u'|').toStdString();
            else
                EXPECT_TRUE(waitUntil([&] { return program.model().generationState().which == GenerationState::Case::failed; }, 40s));
            return keyedCharges(program, "/__generation", "charges", "cost");
        }();
        const std::vector<QJsonObject> sent = confirmedCallsOf(program, tool);
        if (declared) {
            ASSERT_EQ(sent.size(), 2u);
            const QString second = sent.back().value(QStringLiteral("op_id")).toString();
            EXPECT_FALSE(second.isEmpty());
            EXPECT_NE(second, QStringLiteral("op-named-twice")) << "a new one of its own";
            EXPECT_EQ(sent.back().value(QStringLiteral("prompt")).toString(), QStringLiteral("A fox in fresh snow"));
            ASSERT_EQ(charges.size(), 2u);
            for (const Charge &charge : charges)
                EXPECT_EQ(charge.credits, 12.4);
            EXPECT_EQ(program.shown("/__generation").value(QStringLiteral("jobs")).toObject().size(), 2);
            EXPECT_EQ(pictures(), (QStringList{QStringLiteral("A fox in fresh snow"), QStringLiteral("A paper lantern on a lake")}));
            // Each piece shows its own media, never the other's.
            QSet<QString> media;
            for (const GeneratedAsset &asset : program.model().library().assets())
                media.insert(asset.serverFetchableURL().value_or(QUrl()).toString());
            EXPECT_EQ(media.size(), 2) << "two pieces with their own media";
        } else {
            EXPECT_EQ(sent.size(), 1u) << "refused before it was sent";
            ASSERT_EQ(charges.size(), 1u);
            EXPECT_EQ(program.model().generationState().text,
                QStringLiteral("The price Vemaris named belongs to another request, so it was not used: nothing was sent "
                               "or charged. Ask for a new price to go on."));
            EXPECT_EQ(pictures(), QStringList{QStringLiteral("A paper lantern on a lake")}) << "no lantern shown as the fox";
        }
        EXPECT_TRUE(program.model().savedWork().confirmedCallReceipts().empty());
    }
}
