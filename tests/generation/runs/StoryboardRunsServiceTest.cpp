// The runs' storyboard calls on the stand-in as the person's storyboard workspace: a delivery repeated after a quit
// attaches once, the project engine's start and its new price, and a paid prompt improvement charged once.
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

struct StoryboardRunsFixture : WorkspaceServiceFixture {
    explicit StoryboardRunsFixture(QJsonObject scenario = {})
    {
        scenario.insert(QStringLiteral("rawGenerationTools"), true);
        service.setScenario(scenario);
        start();
        projects = StoryboardProjects::attach(*model);
        runs = GenerationRuns::attach(*model);
        connectAndSignIn();
    }

    [[nodiscard]] QJsonObject writes() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__generation")))
            .object()
            .value(QStringLiteral("writes"))
            .toObject();
    }

    [[nodiscard]] StoryboardAttachmentTarget target(StoryboardAttachmentDestination destination) const
    {
        StoryboardAttachmentTarget made = sceneTarget("sb-1", "scene-1", StoryboardMediaType::image);
        // Needs a workspace that is already there, since the pointer is dereferenced without a
        // check; call it after the fixture has signed in. The real workspace id replaces the one
        // in the ready-made target.
        made.workspaceID = projects->currentStoryboardWorkspace()->id;
        made.destination = destination;
        made.referenceLabel = QStringLiteral("Harbour");
        return made;
    }

    StoryboardProjects *projects = nullptr;
    GenerationRuns *runs = nullptr;
};

// The asset gets a new id on every call while the generation id comes from the caller. Two
// deliveries of the same work therefore share only the generation.
GeneratedAsset deliveredAsset(const QUuid &generation)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.title = QStringLiteral("Harbour");
    asset.providerName = QStringLiteral("Stand-in");
    asset.generationID = generation;
    asset.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/generated/harbour.png"));
    return asset;
}

} // namespace

TEST(StoryboardRunsService, ADeliveryRepeatedAfterAQuitAttachesOnce)
{
    StoryboardRunsFixture fixture;
    ASSERT_TRUE(fixture.projects->currentStoryboardWorkspace());
    const QUuid generation = QUuid::createUuid();
    const auto target = fixture.target(StoryboardAttachmentDestination::boardReference);
    for (int delivery = 0; delivery < 2; ++delivery) {
        // The second round passes the same generation, target and job again, as a program would
        // that quit before noting the first delivery.
        run(fixture.runs->completeGeneration({deliveredAsset(generation)}, QStringLiteral("Done."), generation, target,
            QStringLiteral("Stand-in"), QStringLiteral("flux-pro"), QStringLiteral("job-1")));
        // The text is the same both times: a repeat is reported as done, not as an error.
        EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Harbour is now on the reference board."));
    }
    const QJsonObject writes = fixture.writes();
    ASSERT_EQ(writes.size(), 1) << QJsonDocument(writes).toJson().toStdString();
    const QJsonObject write = writes.begin().value().toObject();
    EXPECT_EQ(write.value(QStringLiteral("tool")), QStringLiteral("add_board_reference"));
    // Both deliveries reach the service, yet they fall under one entry and only one is applied.
    // Deliveries sent as separate writes would make two entries and fail the size check above.
    EXPECT_EQ(write.value(QStringLiteral("calls")), 2);
    EXPECT_EQ(write.value(QStringLiteral("applied")), 1);
}

TEST(StoryboardRunsService, ProjectEngineStartsOrAsksAgain)
{
    for (const char *reply : {"started", "requote"}) {
        SCOPED_TRACE(reply);
        StoryboardRunsFixture fixture(QJsonObject{{QStringLiteral("sceneStartReply"), QString::fromLatin1(reply)}});
        GenerationQuote quote;
        quote.tool = MCPTool{QStringLiteral("start_scene_generation"), std::nullopt, JSONValue::object({})};
        quote.arguments = {{QStringLiteral("storyboard_id"), JSONValue(QStringLiteral("sb-1"))}};
        // The quote says 10. In the second round the service answers with 12.5 instead, so the new
        // price cannot be mistaken for the confirmed one.
        quote.expectedCost = 10;
        quote.storyboardTarget = fixture.target(StoryboardAttachmentDestination::scene);
        run(fixture.runs->runConfirmedQuote(quote));
        const auto &state = fixture.model->generationState();
        // The comparison goes through QByteArray to compare the characters; two plain char
        // pointers would be compared by address.
        if (QByteArray(reply) == "started") {
            EXPECT_EQ(state, GenerationState::completed());
            EXPECT_EQ(fixture.writes().size(), 1);
        } else {
            // The case is asserted first because the lines below dereference the quote.
            ASSERT_EQ(state.which, GenerationState::Case::needsConfirmation);
            EXPECT_EQ(state.quote->expectedCost, 12.5);
            EXPECT_EQ(state.quote->message, QStringLiteral("The scene costs more now."));
            EXPECT_TRUE(fixture.model->showingQuote());
            EXPECT_EQ(fixture.writes().size(), 0);
        }
        // One call in either round: a higher price goes back to the person and is not confirmed on
        // their behalf.
        EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), 1);
    }
}

// A confirmed scene start the engine answers without starting it ({"accepted":false}): the service started and
// charged nothing, so that is what the program says, in its own words, and nothing stays held: on the page at once,
// or from Activity's Check again of a start whose first answer was lost on the way, whose lost line goes with it even
// while a call of a Create page is held beside it.
TEST(StoryboardRunsService, AStartTheEngineDidNotTakeSaysNothingWasChargedAndHoldsNothing)
{
    enum class Road { atOnce, lost, lostBesideAHeldPicture };
    for (const Road road : {Road::atOnce, Road::lost, Road::lostBesideAHeldPicture}) {
        const bool lostFirst = road != Road::atOnce;
        SCOPED_TRACE(road == Road::atOnce ? "answered at once"
                : road == Road::lost      ? "lost, then checked from Activity"
                                          : "lost beside a held picture, then checked from Activity");
        StoryboardRunsFixture fixture(QJsonObject{{QStringLiteral("sceneStartReply"), QStringLiteral("neither")}});
        GenerationQuote quote;
        quote.tool = MCPTool{QStringLiteral("start_scene_generation"), std::nullopt, JSONValue::object({})};
        quote.arguments = {{QStringLiteral("storyboard_id"), JSONValue(QStringLiteral("sb-1"))},
            {QStringLiteral("op_id"), JSONValue(QStringLiteral("op-start-1"))}};
        quote.expectedCost = 12.5;
        quote.storyboardTarget = fixture.target(StoryboardAttachmentDestination::scene);
        // Just one reply is dropped, the answer to the confirmed start. The later check therefore
        // gets through and can learn what happened.
        if (lostFirst)
            fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
        run(fixture.runs->runConfirmedQuote(quote));
        // This is a live view of the receipts and not a copy, so the checks at the end see what
        // has been settled since.
        const auto &kept = fixture.model->savedWork().confirmedCallReceipts();
        std::optional<QUuid> picture;
        if (lostFirst) {
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(paidCallLostText()));
            // The id is copied out before another receipt is added, because the front of the list
            // may be a different one later.
            const QUuid start = kept.front().id;
            if (road == Road::lostBesideAHeldPicture) {
                // The second receipt is a copy of the first with its own id, another road key and
                // no storyboard target, which makes it a picture from a Create page. It must
                // neither hide the lost start now nor be settled along with it later.
                ConfirmedCallReceipt held = kept.front();
                held.id = QUuid::createUuid();
                held.roadKey = QStringLiteral("create|image");
                held.kind = CreationKind::image;
                held.storyboardTarget.reset();
                picture = held.id;
                fixture.model->savedWork().keepReceipt(held);
                EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(paidCallLostText()))
                    << "the start is still held";
            }
            EXPECT_EQ(run(fixture.runs->checkKeptCall(start)), paidCallNotStartedText());
        }
        // Settled by the check, the lost line goes from the page; answered at once, the page says what came of it.
        EXPECT_EQ(fixture.model->generationState(), lostFirst ? GenerationState::idle()
                                                              : GenerationState::failed(paidCallNotStartedText()));
        // Only the start answered at once is compared here; for the lost ones the check has
        // already returned the same text.
        if (!lostFirst)
            EXPECT_EQ(fixture.model->activityText(), paidCallNotStartedText());
        // The name of the field in the service's answer must not reach the person's text.
        EXPECT_FALSE(fixture.model->activityText().contains(QStringLiteral("accepted")));
        // With a held picture exactly that receipt is left, otherwise none.
        ASSERT_EQ(kept.size(), picture ? 1u : 0u) << "the start settled by the service's answer";
        if (picture)
            EXPECT_EQ(kept.front().id, *picture) << "the picture stays held";
        // A lost start takes two calls, the start itself and the check that asks again; an
        // answered one takes a single call.
        EXPECT_EQ(fixture.service.toolCalls(QLatin1String("start_scene_generation")), lostFirst ? 2 : 1);
        EXPECT_EQ(fixture.writes().size(), 0) << "nothing started";
    }
}

TEST(StoryboardRunsService, APaidImprovementIsChargedOnceAfterTheYes)
{
    StoryboardRunsFixture fixture(QJsonObject{{QStringLiteral("enhancePrice"), 150}});
    int asked = 0;
    // The callback stands in for the person's yes and agrees only to 150, so another price would
    // be turned down. It holds the counter by reference, which works because run waits for the
    // whole task before the counter goes away.
    const auto [text, credits] = run(fixture.runs->improvePrompt(QStringLiteral("a harbour"), QStringLiteral("image"),
        [&asked](double price) -> QCoro::Task<bool> {
            ++asked;
            co_return price == 150;
        }));
    EXPECT_EQ(text, QStringLiteral("a harbour, in soft light"));
    EXPECT_EQ(credits, 150);
    EXPECT_EQ(asked, 1);
    // The first call brings the price and the second, after the yes, does the work. Only one of
    // them leaves a write, so the price question itself is not charged.
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("enhance_prompt")), 2);
    EXPECT_EQ(fixture.writes().size(), 1);
}
