// The program ends while its work runs: generations resumed from the saved queue, polling the stand-in, are
// cancelled with the model and unwind with the program's teardown; nothing is left to resume afterwards, round after
// round in one process (LeakSanitizer reports any frame left at exit).
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Resumptions.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(ProgramTeardownService, ResumedGenerationsEndWithTheProgramRoundAfterRound)
{
    for (int round = 0; round < 20; ++round) {
        ProgramOnStandIn::Setup setup;
        setup.scenario = QJsonObject{{"rawGenerationTools", true}, {"generationStatus", "running"}};
        auto fixture = std::make_unique<ProgramOnStandIn>(setup);
        AppModel &model = *fixture->program->model();
        const QUuid provider = model.selectedProviderID();
        ASSERT_TRUE(model.hasClient(provider)) << round;
        const std::shared_ptr<MCPClient> client = model.clients().at(provider);
        GenerationRuns &runs = *GenerationRuns::of(model);
        // Polls without end (each wait of the test sleeper lasts one turn of the event loop): the jobs never finish.
        TessaryRemoteConfiguration document = model.configuration();
        document.routing.polling = PollingConfiguration{1000000, 1, 1, 3, 0};
        model.setConfiguration(document);

        // Two jobs on the stand-in, in the saved queue as their start answers left them, resumed as at a launch.
        for (int job = 0; job < 2; ++job) {
            const MCPCallResult started = run(client->callTool(QStringLiteral("generate_video"),
                JSONValue::Object{{QStringLiteral("text_prompt"), JSONValue(QStringLiteral("a clip"))},
                    {QStringLiteral("model"), JSONValue(QStringLiteral("veo-3"))}}));
            PendingGeneration pending = pendingGeneration(provider, QStringLiteral("Stand-in"), CreationKind::video);
            pending.jobID = JSONValue::parse(started.text().toUtf8())[QStringLiteral("job_id")].plainText().value_or(QString());
            ASSERT_FALSE(pending.jobID.isEmpty()) << started.text().toStdString();
            pending.statusToolName = QStringLiteral("get_generation_status");
            pending.statusArguments = {{QStringLiteral("job_id"), JSONValue(pending.jobID)}};
            runs.addPendingGeneration(pending);
        }
        const int pollsBefore = fixture->service.toolCalls(QLatin1String("get_generation_status"));
        model.savedWork().resumeSavedGenerations(provider);
        ASSERT_TRUE(waitUntil([&] {
            return fixture->service.toolCalls(QLatin1String("get_generation_status")) >= pollsBefore + 2;
        }, std::chrono::seconds(20))) << round;
        ASSERT_EQ(model.savedWork().activeTrackingIDs().size(), 2) << round;

        // Torn down at once, the stand-in still answering "running".
        fixture->program.reset();
        EXPECT_EQ(finishPendingResumptions(), 0) << "round " << round << ": work left to resume after the program";
        fixture.reset();
    }
}
