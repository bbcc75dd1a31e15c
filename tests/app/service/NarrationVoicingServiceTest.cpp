// Voicing a film's waiting scenes through the model of the program put together as main() puts it together, signed
// in to the stand-in: under the person's rule for narration voicing the scenes are priced and voiced at once, each
// charged once; without a rule the voicing waits for the person and nothing is charged.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/narration/NarrationVoiceBatch.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace tessary;
using namespace tessary::test;

namespace {

// A film of two scenes with narrator lines and no take yet.
void seedWaitingFilm(ProgramOnStandIn &stand)
{
    const auto scene = [](const char *uid, int pos) {
        return QJsonObject{{QStringLiteral("uid"), QString::fromLatin1(uid)}, {QStringLiteral("pos"), pos},
            {QStringLiteral("narration_text"), QStringLiteral("The harbour wakes.")}};
    };
    stand.steer("/__storyboard",
        {{QStringLiteral("films"),
            QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                {QStringLiteral("narration"), QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")}}},
                {QStringLiteral("scenes"), QJsonArray{scene("a", 0), scene("b", 1)}}}}}});
}

std::vector<StoryboardScene> waitingScenes()
{
    std::vector<StoryboardScene> scenes(2);
    scenes[0].uid = scenes[0].id = QStringLiteral("a");
    scenes[0].position = 0;
    scenes[1].uid = scenes[1].id = QStringLiteral("b");
    scenes[1].position = 1;
    return scenes;
}

} // namespace

TEST(NarrationVoicingService, WaitingScenesAreVoicedAtOnceUnderTheRuleAndChargedOnceEach)
{
    ProgramOnStandIn stand;
    seedWaitingFilm(stand);
    AppModel &model = *stand.program->model();
    Credits *credits = Credits::of(model);
    ASSERT_NE(credits, nullptr);
    credits->followAccountScope();
    credits->spendRules().setLimit(100, SpendKind::narrationVoice);
    const std::optional<double> before = run(credits->refreshBalance());
    ASSERT_TRUE(before.has_value());

    NarrationState &state = FilmNarrations::of(model)->state(QStringLiteral("f1"));
    run(state.reload(QStringLiteral("f1")));
    EXPECT_EQ(run(state.startVoicing(waitingScenes())), NarrationState::Voicing::started);
    EXPECT_EQ(state.voiceBatch().done(), 2);
    EXPECT_EQ(state.voiceBatch().failure(), std::nullopt);
    ASSERT_TRUE(credits->spendNotice().has_value());
    // The balance the top bar shows follows the two charges without waiting for a later read.
    EXPECT_TRUE(waitUntil([&] { return credits->storyChatBalance() == *before - 24; }, std::chrono::seconds(20)))
        << credits->storyChatBalance().value_or(-1);

    const QJsonObject paid = stand.shown("/__paid-actions");
    const QJsonObject ledger = paid[QStringLiteral("ledger")].toObject();
    ASSERT_EQ(ledger.size(), 2);
    for (const QJsonValue &charge : ledger)
        EXPECT_EQ(charge[QStringLiteral("credits")], QJsonValue(12));
    const QJsonArray requests = paid[QStringLiteral("voiceRequests")].toArray();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0][QStringLiteral("scene_index")], QJsonValue(0));
    EXPECT_EQ(requests[1][QStringLiteral("scene_index")], QJsonValue(1));
    EXPECT_EQ(paid[QStringLiteral("voiceQuotes")].toArray().size(), 2);
    const QJsonArray scenes
        = stand.shown("/__storyboard")[QStringLiteral("films")][0][QStringLiteral("scenes")].toArray();
    ASSERT_EQ(scenes.size(), 2);
    EXPECT_EQ(scenes[0][QStringLiteral("narration_status")], QJsonValue(QStringLiteral("ready")));
    EXPECT_EQ(scenes[1][QStringLiteral("narration_status")], QJsonValue(QStringLiteral("ready")));
}

TEST(NarrationVoicingService, WithoutARuleTheVoicingWaitsAndNothingIsCharged)
{
    ProgramOnStandIn stand;
    seedWaitingFilm(stand);
    AppModel &model = *stand.program->model();
    ASSERT_TRUE(run(Credits::of(model)->refreshBalance()).has_value());
    NarrationState &state = FilmNarrations::of(model)->state(QStringLiteral("f1"));
    run(state.reload(QStringLiteral("f1")));
    EXPECT_EQ(run(state.startVoicing(waitingScenes())), NarrationState::Voicing::asking);
    EXPECT_EQ(state.voiceBatch().total(), 24);

    const QJsonObject paid = stand.shown("/__paid-actions");
    EXPECT_TRUE(paid[QStringLiteral("ledger")].toObject().isEmpty());
    EXPECT_TRUE(paid[QStringLiteral("voiceRequests")].toArray().isEmpty());
}
