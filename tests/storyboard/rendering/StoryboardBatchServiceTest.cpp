// Storyboard batches against the local stand-in, wired as the program wires them: a frame batch's first item
// reaches the generation run only after the batch file holds the new queue; a portrait batch runs whole under an
// approved amount (each price taken without asking), one paid start per character, to "The storyboard batch is
// complete." with an empty file; a price above the amount is shown to the person; a frame batch on another service
// renders each scene through its render packet, one price and one paid start per frame, each attached under its packet.
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/rendering/StoryboardBatches.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "tests/generation/runs/RunsServiceSupport.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// The workspace configuration with the stand-in's generation routing.
TessaryRemoteConfiguration batchServiceConfiguration()
{
    QAService probe;
    TessaryRemoteConfiguration document = storyboardConfiguration();
    document.routing = standInRouting(probe).routing;
    return document;
}

struct BatchServiceFixture : ServiceFixture {
    explicit BatchServiceFixture(QJsonObject scenario)
        : ServiceFixture(batchServiceConfiguration())
    {
        QJsonArray scenes;
        for (int index = 0; index < 3; ++index) {
            scenes.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("s%1").arg(index + 1)},
                {QStringLiteral("pos"), index}, {QStringLiteral("image_prompt"), QStringLiteral("Shot %1.").arg(index + 1)}});
        }
        QJsonArray cast;
        for (const char *name : {"Mara", "Jon", "Ada"}) {
            cast.append(QJsonObject{{QStringLiteral("uid"), QString(QStringLiteral("c-") + QString::fromLatin1(name).toLower())},
                {QStringLiteral("index"), int(cast.size())}, {QStringLiteral("name"), QString::fromLatin1(name)},
                {QStringLiteral("appearance"), QString(QString::fromLatin1(name) + QStringLiteral(" in a grey coat"))}});
        }
        const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-7")},
            {QStringLiteral("title"), QStringLiteral("Harbour")}, {QStringLiteral("scenes"), scenes},
            {QStringLiteral("characters"), cast}};
        (void)service.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("films"), QJsonArray{film}}}).toJson(QJsonDocument::Compact));
        scenario.insert(QStringLiteral("rawGenerationTools"), true);
        service.setScenario(scenario);
        start();
        projects = StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        rendering = StoryboardRendering::attach(*model);
        batches = StoryboardBatches::attach(*model);
        runs = GenerationRuns::attach(*model);
        // As the program wires them: the renders run as the Create screen's runs, their quotes confirmed there.
        // Each start only notes the batch file as it found it before going on (or, when held back, stopping).
        runs->serveStoryboardRendering(*rendering);
        servedRun = rendering->runGeneration;
        rendering->runGeneration = [this](GenerationDraft draft, QUuid providerID, StoryboardAttachmentTarget target,
                                       CancellationToken token) -> QCoro::Task<> {
            fileAtStart.push_back(batchFile());
            if (!generates)
                co_return;
            auto generating = servedRun(std::move(draft), providerID, std::move(target), std::move(token));
            co_await generating;
        };
        // The stand-in is the person's provider: the workspace and the image service at once.
        standInID = addOwn().id;
        connections->selectProvider(standInID);
        run(connections->connect(standInID, key(), true));
        auto profile = connections->callTool(standInID, QStringLiteral("account_profile"), {});
        const JSONValue answer(storyboardObject(MCPCallResult::fromPayload(run(std::move(profile)))));
        ConnectedAccountProfile account;
        account.providerID = standInID;
        account.accountID = answer["account"]["id"].plainText();
        model->library().setConnectedAccount(standInID, account);
        run(projects->loadStoryboardProjects());
        run(projects->selectStoryboard(projects->storyboardProjects().at(0)));
    }

    [[nodiscard]] GenerationSourceOption imageSource() const
    {
        return GenerationSourceOption{standInID, QStringLiteral("Stand-in"), QStringLiteral("generate_image"),
            QStringLiteral("flux-pro"), QStringLiteral("Flux Pro")};
    }

    [[nodiscard]] QByteArray batchFile() const
    {
        QFile file(model->savedWork().storyboardBatchStore().fileURL());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    [[nodiscard]] QJsonObject generationLedger() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__generation"))).object();
    }

    // Waits until the whole batch has run, every price taken within the approved amount, and checks that the queue
    // is empty in memory and on disk.
    void expectBatchRunOut() const
    {
        ASSERT_TRUE(waitUntil([&] { return model->activityText() == QStringLiteral("The storyboard batch is complete."); },
            std::chrono::seconds(30)))
            << model->activityText().toStdString();
        EXPECT_FALSE(model->showingQuote()) << "every price was within the approved amount";
        EXPECT_TRUE(model->savedWork().storyboardBatchItems().empty());
        EXPECT_EQ(model->savedWork().storyboardBatchStore().load(), std::vector<StoryboardBatchItem>{});
    }

    // One paid start per batch item, none of them sent twice.
    static void expectPaidStartsEachOnce(const QJsonObject &ledger, int items)
    {
        EXPECT_EQ(ledger.value(QStringLiteral("totalCharges")).toInt(), items);
        for (const auto &entry : ledger.value(QStringLiteral("charges")).toObject())
            EXPECT_EQ(entry.toObject().value(QStringLiteral("calls")).toInt(), 1);
    }

    QUuid standInID;
    StoryboardProjects *projects = nullptr;
    StoryboardRendering *rendering = nullptr;
    StoryboardBatches *batches = nullptr;
    GenerationRuns *runs = nullptr;
    bool generates = true;
    std::optional<TessaryRemoteConfiguration> savedConfiguration;
    std::vector<QByteArray> fileAtStart;
    decltype(StoryboardRendering::runGeneration) servedRun;
};

} // namespace

TEST(StoryboardBatchService, TheFirstFrameReachesTheRunAfterTheQueueWasWritten)
{
    BatchServiceFixture fixture(QJsonObject{});
    fixture.generates = false;
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 3u);
    fixture.batches->startSceneBatch(StoryboardMediaType::image, fixture.imageSource());
    ASSERT_TRUE(waitUntil([&] { return !fixture.fileAtStart.empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(fixture.fileAtStart.size(), 1u);
    const JSONValue written = JSONValue::parse(fixture.fileAtStart[0]);
    ASSERT_TRUE(written.asArray());
    ASSERT_EQ(written.asArray()->size(), 3u);
    const auto first = StoryboardBatchItem::fromJSON(written.asArray()->front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->targetUID, QStringLiteral("s1"));
    EXPECT_EQ(first->prompt, QStringLiteral("Shot 1."));
    EXPECT_EQ(first->sourceToolName, QStringLiteral("generate_image"));
    EXPECT_EQ(fixture.model->savedWork().activeStoryboardBatchItemID(), first->id);
    // Nothing was asked of the image tool yet: the run was held back here.
    EXPECT_EQ(fixture.generationLedger().value(QStringLiteral("totalCharges")).toInt(), 0);
}

TEST(StoryboardBatchService, AWholePortraitBatchRunsUnderTheApprovedAmount)
{
    BatchServiceFixture fixture(QJsonObject{{QStringLiteral("generationPrice"), 4}, {QStringLiteral("generationReply"), QStringLiteral("media")}});
    ASSERT_EQ(fixture.projects->storyboardCharacters().size(), 3u);
    fixture.batches->startPortraitBatch(fixture.imageSource(), false, 12);
    fixture.expectBatchRunOut();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), std::nullopt) << "cleared when the batch completes";
    ASSERT_EQ(fixture.fileAtStart.size(), 3u);
    // Each start found the queue on disk as it was then: three items, then two, then one.
    for (size_t index = 0; index < 3; ++index)
        EXPECT_EQ(JSONValue::parse(fixture.fileAtStart[index]).asArray()->size(), 3 - index);
    const QJsonObject ledger = fixture.generationLedger();
    fixture.expectPaidStartsEachOnce(ledger, 3);
    // Each picture went to its character as a portrait.
    int portraits = 0;
    for (const auto &write : ledger.value(QStringLiteral("writes")).toObject())
        portraits += write.toObject().value(QStringLiteral("tool")).toString() == QStringLiteral("edit_character") ? 1 : 0;
    EXPECT_EQ(portraits, 3);
}

TEST(StoryboardBatchService, APriceAboveTheApprovedAmountIsShownToThePerson)
{
    BatchServiceFixture fixture(QJsonObject{{QStringLiteral("generationPrice"), 4}, {QStringLiteral("generationReply"), QStringLiteral("media")}});
    fixture.batches->startPortraitBatch(fixture.imageSource(), false, 3);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->showingQuote(); }, std::chrono::seconds(20)));
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), 3);
    EXPECT_EQ(fixture.model->savedWork().storyboardBatchItems().size(), 3u);
    EXPECT_EQ(fixture.generationLedger().value(QStringLiteral("totalCharges")).toInt(), 0);
}

// A confirmed frames batch whose scenes all became busy queues nothing and leaves no approval: the rail's Characters
// batch after it, which approves nothing of its own, asks the first portrait's price instead of drawing under it.
TEST(StoryboardBatchService, APortraitBatchAfterAConfirmedBatchThatQueuedNothingAsksItsFirstPrice)
{
    BatchServiceFixture fixture(QJsonObject{{QStringLiteral("generationPrice"), 4}, {QStringLiteral("generationReply"), QStringLiteral("media")}});
    std::vector<StoryboardScene> busy = fixture.projects->storyboardScenes();
    ASSERT_EQ(busy.size(), 3u);
    for (StoryboardScene &scene : busy)
        scene.imageStatus = QStringLiteral("generating");
    fixture.projects->setStoryboardScenes(busy);
    fixture.batches->startSceneBatch(StoryboardMediaType::image, fixture.imageSource(), 12);
    EXPECT_TRUE(fixture.model->savedWork().storyboardBatchItems().empty());
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), std::nullopt);

    fixture.batches->startPortraitBatch(fixture.imageSource(), false);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->showingQuote(); }, std::chrono::seconds(20)));
    EXPECT_EQ(fixture.model->generationState().which, GenerationState::Case::needsConfirmation);
    ASSERT_TRUE(fixture.model->generationState().quote);
    EXPECT_EQ(fixture.model->generationState().quote->expectedCost, 4);
    EXPECT_EQ(fixture.model->savedWork().storyboardBatchItems().size(), 3u);
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), std::nullopt);
    EXPECT_EQ(fixture.generationLedger().value(QStringLiteral("totalCharges")).toInt(), 0);
}

TEST(StoryboardBatchService, AFrameBatchRendersEachSceneThroughItsPacketOnAnotherService)
{
    BatchServiceFixture fixture(QJsonObject{{QStringLiteral("generationPrice"), 4},
        {QStringLiteral("generationReply"), QStringLiteral("media")}, {QStringLiteral("attachSceneReply"), QStringLiteral("completed")}});
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"reset": true})");
    ASSERT_TRUE(fixture.projects->storyboardHasTool(QStringLiteral("prepareSceneRender"), QStringLiteral("prepare_scene_render")));
    fixture.batches->startSceneBatch(StoryboardMediaType::image, fixture.imageSource(), 12);
    fixture.expectBatchRunOut();
    if (HasFatalFailure())
        return;

    // One packet per scene, asked for a frame.
    const QJsonArray packets = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__scene-starts")))
                                   .object()[QStringLiteral("packets")].toArray();
    ASSERT_EQ(packets.size(), 3);
    for (qsizetype index = 0; index < 3; ++index) {
        const QJsonObject packet = packets[index].toObject();
        EXPECT_EQ(packet.value(QStringLiteral("scene")), QStringLiteral("s%1").arg(index + 1));
        EXPECT_EQ(packet.value(QStringLiteral("kind")), QStringLiteral("image"));
    }
    // Per frame one price asked and one paid start, each with its packet's prompt and pictures.
    const auto calls = fixture.service.toolArguments(QLatin1String("generate_image"));
    ASSERT_EQ(calls.size(), 6u);
    for (size_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const QString packet = QStringLiteral("packet-%1").arg(frame + 1);
        const QJsonObject &asked = calls[2 * frame];
        const QJsonObject &started = calls[2 * frame + 1];
        EXPECT_EQ(asked.value(QStringLiteral("confirm")), false) << "a price asked, never a yes";
        EXPECT_EQ(started.value(QStringLiteral("confirm")), true);
        for (const QJsonObject &sent : {asked, started}) {
            EXPECT_EQ(sent.value(QStringLiteral("prompt")), QStringLiteral("Shot %1. (continuity from the board)").arg(frame + 1));
            EXPECT_EQ(sent.value(QStringLiteral("negative_prompt")), QStringLiteral("blurry, extra fingers"));
            EXPECT_EQ(sent.value(QStringLiteral("reference_image_urls")).toArray(),
                (QJsonArray{QStringLiteral("https://cdn.vemaris.com/packets/%1/character.png").arg(packet),
                    QStringLiteral("https://cdn.vemaris.com/packets/%1/previous.png").arg(packet)}));
        }
    }
    fixture.expectPaidStartsEachOnce(fixture.generationLedger(), 3);
    // Each frame was attached to its scene under its packet.
    const auto attaches = fixture.service.toolArguments(QLatin1String("attach_scene_media"));
    ASSERT_EQ(attaches.size(), 3u);
    for (size_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const QJsonObject &attach = attaches[frame];
        EXPECT_EQ(attach.value(QStringLiteral("scene")).toObject().value(QStringLiteral("uid")), QStringLiteral("s%1").arg(frame + 1));
        EXPECT_EQ(attach.value(QStringLiteral("media_type")), QStringLiteral("image"));
        EXPECT_EQ(attach.value(QStringLiteral("render_packet_id")), QStringLiteral("packet-%1").arg(frame + 1));
        EXPECT_TRUE(attach.value(QStringLiteral("source_url")).toString().endsWith(QStringLiteral(".png")));
    }
}

// A frame item whose render on another service ends before its generation run (cancelled while the service prepares
// its packet, refused for want of a storyboard workspace, its service not connected) frees the batch's marker and
// stays first in the queue, nothing charged; the batch, carried on, renders every frame with one paid start each.
TEST(StoryboardBatchService, AnItemWhoseRenderEndedEarlyIsTriedAgainAndChargedOnce)
{
    struct Case {
        const char *name;
        // Puts the fault in the first item's way before the batch starts; none: the fault comes during its render.
        std::function<void(BatchServiceFixture &)> before;
        // Waits for the first item's render to meet the fault.
        std::function<void(BatchServiceFixture &)> during;
        std::function<void(BatchServiceFixture &)> mend;
    } cases[] = {
        {"cancelled during the packet call", {},
            [](BatchServiceFixture &fixture) {
                ASSERT_TRUE(waitUntil([&] {
                    return QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__scene-starts")))
                               .object()[QStringLiteral("packets")].toArray().size() == 1;
                }, std::chrono::seconds(10)));
                // Replaced by another start, as a render the person starts meanwhile replaces it.
                std::optional<CancellationSource> running = fixture.model->generationTask();
                ASSERT_TRUE(running);
                running->cancel();
            },
            [](BatchServiceFixture &fixture) {
                (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"packetDelayMs": 0})");
            }},
        {"no storyboard workspace to render to",
            [](BatchServiceFixture &fixture) {
                TessaryRemoteConfiguration without = fixture.model->configuration();
                if (without.workspaces) {
                    for (auto &workspace : *without.workspaces)
                        workspace.enabled = false;
                }
                for (auto &provider : without.providers)
                    provider.enabled = false;
                fixture.savedConfiguration = fixture.model->configuration();
                fixture.model->setConfiguration(without);
            },
            [](BatchServiceFixture &fixture) {
                ASSERT_TRUE(waitUntil([&] {
                    return fixture.projects->storyboardState()
                        == StoryboardWorkspaceState::failed(QStringLiteral("Open a storyboard before generating a scene."));
                }, std::chrono::seconds(10)));
            },
            [](BatchServiceFixture &fixture) { fixture.model->setConfiguration(*fixture.savedConfiguration); }},
        {"its service not connected",
            // Signed out: nothing kept to reconnect with.
            [](BatchServiceFixture &fixture) { fixture.connections->signOut(fixture.standInID); },
            [](BatchServiceFixture &fixture) {
                ASSERT_TRUE(waitUntil([&] {
                    return fixture.model->generationState()
                        == GenerationState::failed(QStringLiteral("Connect Stand-in before generating."));
                }, std::chrono::seconds(10)));
            },
            [](BatchServiceFixture &fixture) {
                run(fixture.connections->connect(fixture.standInID, fixture.key(), true));
            }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        BatchServiceFixture fixture(QJsonObject{{QStringLiteral("generationPrice"), 4},
            {QStringLiteral("generationReply"), QStringLiteral("media")}, {QStringLiteral("attachSceneReply"), QStringLiteral("completed")}});
        (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"reset": true, "packetDelayMs": 1500})");
        if (QLatin1String(each.name) != QLatin1String("cancelled during the packet call"))
            (void)fixture.service.controlRequest("POST", QStringLiteral("/__scene-starts"), R"({"packetDelayMs": 0})");
        if (each.before)
            each.before(fixture);
        fixture.batches->startSceneBatch(StoryboardMediaType::image, fixture.imageSource(), 12);
        each.during(fixture);
        if (HasFatalFailure())
            return;

        // The marker is free, the item first in the queue as before, nothing charged.
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->savedWork().activeStoryboardBatchItemID(); },
            std::chrono::seconds(10)));
        ASSERT_EQ(fixture.model->savedWork().storyboardBatchItems().size(), 3u);
        EXPECT_EQ(fixture.model->savedWork().storyboardBatchItems().front().targetUID, QStringLiteral("s1"));
        EXPECT_EQ(fixture.generationLedger().value(QStringLiteral("totalCharges")).toInt(), 0);

        // Carried on (the batch button): the same item first, then the rest, each frame paid once.
        each.mend(fixture);
        fixture.model->savedWork().resumeStoryboardBatch();
        fixture.expectBatchRunOut();
        if (HasFatalFailure())
            return;
        fixture.expectPaidStartsEachOnce(fixture.generationLedger(), 3);
        const auto attaches = fixture.service.toolArguments(QLatin1String("attach_scene_media"));
        ASSERT_EQ(attaches.size(), 3u);
        for (size_t frame = 0; frame < 3; ++frame)
            EXPECT_EQ(attaches[frame].value(QStringLiteral("scene")).toObject().value(QStringLiteral("uid")),
                QStringLiteral("s%1").arg(frame + 1));
    }
}
