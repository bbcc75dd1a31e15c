// Delivery without a provider: the completion's order and announcements, the queue's saves, jobs from the general
// chat, and a library that could not be written.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace tessary;
using namespace tessary::test;

namespace {

struct CountingNotices final : GenerationNotices {
    bool notificationSettingEnabled(const QString &key) const override { return key != QLatin1String("notify.ready") || readyOn; }
    void notifyAssetReady(const GeneratedAsset &asset) override { ready.push_back(asset.id); }
    bool readyOn = true;
    std::vector<QUuid> ready;
};

struct DeliveryFixture : StoryboardFixture {
    DeliveryFixture()
        : badge(DockBadge::attach(*model))
        , runs(GenerationRuns::attach(*model))
        , notices(std::make_shared<CountingNotices>())
    {
        runs->setNotices(notices);
        runs->recordEvent = [this](const QString &event, const JSONValue::Object &properties) {
            events.emplace_back(event, properties);
        };
    }

    GeneratedAsset asset(const char *name, std::optional<QUuid> generation = std::nullopt) const
    {
        GeneratedAsset made;
        made.id = QUuid::createUuid();
        made.kind = MediaKind::video;
        made.providerName = QStringLiteral("Boards");
        made.generationID = generation;
        made.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/") + QString::fromLatin1(name));
        return made;
    }

    void deliver(std::vector<GeneratedAsset> assets, std::optional<QUuid> generation,
        std::optional<StoryboardAttachmentTarget> target = std::nullopt)
    {
        run(runs->completeGeneration(std::move(assets), QStringLiteral("Done."), generation, std::move(target),
            QStringLiteral("Boards"), QStringLiteral("veo-3"), QStringLiteral("job-1")));
    }

    std::vector<QUuid> libraryIDs() const
    {
        std::vector<QUuid> ids;
        for (const auto &item : model->library().assets())
            ids.push_back(item.id);
        return ids;
    }

    DockBadge *badge;
    GenerationRuns *runs;
    std::shared_ptr<CountingNotices> notices;
    std::vector<std::pair<QString, JSONValue::Object>> events;
};

} // namespace

TEST(DeliveryRules, ARepeatedDeliveryReplacesTheFirstAndLeavesTheQueue)
{
    DeliveryFixture fixture;
    auto pending = pendingGeneration(fixture.workspaceProvider(), QStringLiteral("Boards"), CreationKind::video);
    fixture.runs->addPendingGeneration(pending);
    fixture.runs->addPendingGeneration(pending);
    EXPECT_EQ(fixture.model->savedWork().pendingGenerations().size(), 1u) << "an id already queued keeps its entry";
    const auto older = fixture.asset("older.mp4");
    fixture.deliver({older}, std::nullopt);

    const auto first = fixture.asset("a.mp4", pending.id);
    fixture.deliver({first}, pending.id);
    const auto second = fixture.asset("b.mp4", pending.id);
    const auto third = fixture.asset("c.mp4", pending.id);
    fixture.deliver({second, third}, pending.id);

    EXPECT_EQ(fixture.libraryIDs(), (std::vector<QUuid>{second.id, third.id, older.id}));
    EXPECT_EQ(fixture.model->library().selectedAssetID(), second.id);
    EXPECT_EQ(fixture.model->library().assetStore().load().size(), 3u);
    EXPECT_TRUE(fixture.model->savedWork().pendingGenerations().empty());
    EXPECT_TRUE(fixture.model->savedWork().pendingGenerationStore().load().empty());
    EXPECT_EQ(fixture.model->generationState(), GenerationState::completed());
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Done."));
    EXPECT_EQ(fixture.badge->unseen(), 4);
    ASSERT_TRUE(fixture.runs->readyNotice());
    EXPECT_EQ(fixture.runs->readyNotice()->id, second.id);
    ASSERT_EQ(fixture.events.size(), 3u);
    EXPECT_EQ(fixture.events[2].first, QStringLiteral("generation_completed"));
    EXPECT_EQ(fixture.events[2].second.at(QStringLiteral("kind")), JSONValue(QStringLiteral("video")));
    EXPECT_EQ(fixture.events[2].second.at(QStringLiteral("count")), JSONValue(2.0));
}

TEST(DeliveryRules, StoryboardResultsAndTheReadySettingAnnounceDifferently)
{
    {
        SCOPED_TRACE("bound to a storyboard");
        DeliveryFixture fixture;
        fixture.model->setGenerationState(GenerationState::running(QStringLiteral("elsewhere")));
        const auto pending = pendingGeneration(fixture.workspaceProvider(), QStringLiteral("Boards"), CreationKind::video,
            sceneTarget("sb-1", "scene-1", StoryboardMediaType::video));
        fixture.runs->addPendingGeneration(pending);
        int attached = 0;
        fixture.runs->attachToStoryboard = [&](GeneratedAsset, StoryboardAttachmentTarget, QString, QString,
                                              std::optional<QString>) -> QCoro::Task<> {
            ++attached;
            co_return;
        };
        fixture.deliver({fixture.asset("a.mp4", pending.id)}, pending.id, pending.storyboardTarget);
        EXPECT_EQ(attached, 1);
        EXPECT_TRUE(fixture.model->savedWork().pendingGenerations().empty());
        EXPECT_EQ(fixture.model->generationState(), GenerationState::running(QStringLiteral("elsewhere")))
            << "a tracked storyboard result leaves the state alone";
        EXPECT_EQ(fixture.badge->unseen(), 0);
        EXPECT_TRUE(fixture.events.empty());
        EXPECT_TRUE(fixture.notices->ready.empty());
        EXPECT_FALSE(fixture.runs->readyNotice());
    }
    {
        SCOPED_TRACE("notify.ready off");
        DeliveryFixture fixture;
        fixture.notices->readyOn = false;
        fixture.deliver({fixture.asset("a.mp4")}, std::nullopt);
        EXPECT_TRUE(fixture.notices->ready.empty());
        EXPECT_TRUE(fixture.runs->readyNotice()) << "the in-app notice stays";
        EXPECT_EQ(fixture.badge->unseen(), 1);
        EXPECT_EQ(fixture.events.size(), 1u);
    }
}

TEST(DeliveryRules, ABurstOfCompletionsSavesTheQueueOnceEachInOrder)
{
    DeliveryFixture fixture;
    std::vector<PendingGeneration> queued;
    for (int index = 0; index < 20; ++index) {
        queued.push_back(pendingGeneration(fixture.workspaceProvider(), QStringLiteral("Boards"), CreationKind::video));
        fixture.runs->addPendingGeneration(queued.back());
    }
    const qint64 before = fixture.runs->recoveryQueueSaves();
    for (int index = 0; index < 20; ++index) {
        fixture.deliver({fixture.asset("a.mp4", queued[size_t(index)].id)}, queued[size_t(index)].id);
        const auto saved = fixture.model->savedWork().pendingGenerationStore().load();
        ASSERT_EQ(saved.size(), size_t(19 - index));
        if (!saved.empty())
            EXPECT_EQ(saved.front().id, queued[size_t(index + 1)].id);
    }
    EXPECT_EQ(fixture.runs->recoveryQueueSaves() - before, 20);
}

TEST(DeliveryRules, ChatJobsAreTrackedOnlyOnStatusToolsThatConfirmNothing)
{
    DeliveryFixture fixture; // the workspace's provider is not connected: the job waits in the queue
    TessaryRemoteConfiguration document = fixture.model->configuration();
    document.routing.results.statusToolNames[QStringLiteral("Video")] = {QStringLiteral("get_generation_status")};
    document.routing.confirmation.confirmField = QStringLiteral("confirm");
    document.routing.confirmation.costField = QStringLiteral("expected_cost");
    document.routing.confirmation.operationIDField = QStringLiteral("op_id");
    fixture.model->setConfiguration(document);
    const JSONValue::Object job{{QStringLiteral("job_id"), JSONValue(QStringLiteral("j-1"))}};
    const auto with = [&](const char *name, JSONValue value) {
        JSONValue::Object arguments = job;
        arguments[QString::fromLatin1(name)] = std::move(value);
        return arguments;
    };

    EXPECT_FALSE(fixture.runs->trackChatGeneration({QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("generate_video"), job}, {}))
        << "a tool that is not a status tool";
    EXPECT_FALSE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("get_generation_status"), with("confirm", JSONValue(true))}, {}));
    EXPECT_FALSE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("get_generation_status"), with("op_id", JSONValue(QStringLiteral("x")))}, {}));
    EXPECT_TRUE(fixture.model->savedWork().pendingGenerations().empty());

    EXPECT_TRUE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("music"), QStringLiteral("get_generation_status"), job}, QStringLiteral("a song")));
    EXPECT_FALSE(fixture.runs->trackChatGeneration(
        {QStringLiteral("j-1"), QStringLiteral("video"), QStringLiteral("get_generation_status"), job}, {}))
        << "the same job once";
    const auto &pending = fixture.model->savedWork().pendingGenerations();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, CreationKind::image) << "any kind but video is kept as a picture";
    EXPECT_EQ(pending[0].keepsStatusTool, true);
    EXPECT_EQ(pending[0].statusArguments, job);
    EXPECT_EQ(pending[0].providerName, QStringLiteral("Vemaris"));
    EXPECT_EQ(pending[0].prompt, QStringLiteral("a song"));
    EXPECT_EQ(fixture.runs->statusCall(pending[0]), std::make_pair(QStringLiteral("get_generation_status"), job));
}

TEST(DeliveryRules, AFailedLibraryWriteIsSaidOnceAndMadeAgain)
{
    DeliveryFixture fixture;
    const QString file = QUrl(fixture.model->library().assetStore().metadataURL()).toLocalFile().isEmpty()
        ? fixture.model->library().assetStore().metadataURL()
        : QUrl(fixture.model->library().assetStore().metadataURL()).toLocalFile();
    // A folder where the file should be: every write fails.
    ASSERT_TRUE(QDir().mkpath(file));
    fixture.deliver({fixture.asset("a.mp4")}, std::nullopt);
    EXPECT_TRUE(fixture.model->activityText().startsWith(QStringLiteral("Vemaris could not save the library: ")))
        << fixture.model->activityText().toStdString();
    fixture.model->setActivityText(QStringLiteral("later"));
    fixture.deliver({fixture.asset("b.mp4")}, std::nullopt);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Done.")) << "said once";

    ASSERT_TRUE(QDir(file).removeRecursively());
    auto assets = fixture.model->library().assets();
    fixture.model->library().setAssets({assets.front()});
    EXPECT_EQ(fixture.model->library().assetStore().load().size(), 1u) << "written again with the next change";
}
