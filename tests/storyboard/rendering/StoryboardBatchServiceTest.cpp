// Storyboard batches against the local stand-in, wired as the program wires them: a frame batch's first item
// reaches the generation run only after the batch file holds the new queue; a portrait batch runs whole under an
// approved amount (each price taken without asking), one paid start per character, to "The storyboard batch is
// complete." with an empty file; a price above the amount is shown to the person.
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
        rendering->presentQuote = [this](GenerationQuote quote) { runs->presentQuote(std::move(quote)); };
        rendering->selectSource = [this](QUuid providerID, QString toolName, QString modelName) {
            runs->selectSource(providerID, toolName, modelName);
        };
        rendering->runGeneration = [this](GenerationDraft draft, StoryboardAttachmentTarget target,
                                       CancellationToken token) -> QCoro::Task<> {
            fileAtStart.push_back(batchFile());
            if (!generates)
                co_return;
            model->setDraft(std::move(draft));
            runs->setQueuedStoryboardTarget(std::move(target));
            auto generating = runs->generate(token);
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

    QUuid standInID;
    StoryboardProjects *projects = nullptr;
    StoryboardRendering *rendering = nullptr;
    StoryboardBatches *batches = nullptr;
    GenerationRuns *runs = nullptr;
    bool generates = true;
    std::vector<QByteArray> fileAtStart;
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
    fixture.projects->setBatchApprovedCredits(12);
    fixture.batches->startPortraitBatch(fixture.imageSource(), false);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->activityText() == QStringLiteral("The storyboard batch is complete."); },
        std::chrono::seconds(30)))
        << fixture.model->activityText().toStdString();
    EXPECT_FALSE(fixture.model->showingQuote()) << "every price was within the approved amount";
    EXPECT_TRUE(fixture.model->savedWork().storyboardBatchItems().empty());
    EXPECT_EQ(fixture.model->savedWork().storyboardBatchStore().load(), std::vector<StoryboardBatchItem>{});
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), std::nullopt) << "cleared when the batch completes";
    ASSERT_EQ(fixture.fileAtStart.size(), 3u);
    // Each start found the queue on disk as it was then: three items, then two, then one.
    for (size_t index = 0; index < 3; ++index)
        EXPECT_EQ(JSONValue::parse(fixture.fileAtStart[index]).asArray()->size(), 3 - index);
    const QJsonObject ledger = fixture.generationLedger();
    EXPECT_EQ(ledger.value(QStringLiteral("totalCharges")).toInt(), 3) << "one paid start per character";
    for (const auto &entry : ledger.value(QStringLiteral("charges")).toObject())
        EXPECT_EQ(entry.toObject().value(QStringLiteral("calls")).toInt(), 1);
    // Each picture went to its character as a portrait.
    int portraits = 0;
    for (const auto &write : ledger.value(QStringLiteral("writes")).toObject())
        portraits += write.toObject().value(QStringLiteral("tool")).toString() == QStringLiteral("edit_character") ? 1 : 0;
    EXPECT_EQ(portraits, 3);
}

TEST(StoryboardBatchService, APriceAboveTheApprovedAmountIsShownToThePerson)
{
    BatchServiceFixture fixture(QJsonObject{{QStringLiteral("generationPrice"), 4}, {QStringLiteral("generationReply"), QStringLiteral("media")}});
    fixture.projects->setBatchApprovedCredits(3);
    fixture.batches->startPortraitBatch(fixture.imageSource(), false);
    ASSERT_TRUE(waitUntil([&] { return fixture.model->showingQuote(); }, std::chrono::seconds(20)));
    EXPECT_EQ(fixture.projects->batchApprovedCredits(), 3);
    EXPECT_EQ(fixture.model->savedWork().storyboardBatchItems().size(), 3u);
    EXPECT_EQ(fixture.generationLedger().value(QStringLiteral("totalCharges")).toInt(), 0);
}
