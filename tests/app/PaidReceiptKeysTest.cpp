// The receipt keys of every paid road, over two films that share a scene uid and two accounts: a held call is offered
// only on its own piece of work and under its own account, and stays listed for the account that sent it.
#include "tests/model/ModelTestSupport.h"

#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kScene[] = "scene-1";

struct RoadKeys {
    const char *name;
    const char *road;
    // The key of the road's call for a film under an account scope.
    std::function<QString(const QString &film, const QString &scope)> key;
    // Whether the key names the film (a road that makes no film's work is held per account only).
    bool perFilm = true;
};

QString threadOf(const QString &film)
{
    return QStringLiteral("th-") + film;
}

const std::vector<RoadKeys> &roads()
{
    static const std::vector<RoadKeys> all{
        {"a scene's shoot anyway", "scene.shoot",
            [](const QString &film, const QString &) {
                return SceneShootModel::receiptKey(film, QString::fromLatin1(kScene), SceneShootModel::Mode::force);
            }},
        {"a scene's new take", "scene.shoot",
            [](const QString &film, const QString &) {
                return SceneShootModel::receiptKey(film, QString::fromLatin1(kScene), SceneShootModel::Mode::edit);
            }},
        {"a scene's start", "scene.start",
            [](const QString &film, const QString &) {
                return GenerationRuns::sceneStartKey(film, QString::fromLatin1(kScene), StoryboardMediaType::video);
            }},
        {"a reference draw", "scene.paid",
            [](const QString &film, const QString &scope) {
                return ScenePaidAction::receiptKey(QStringLiteral("generate_reference"), threadOf(film), scope,
                    referenceReceiptKey(QStringLiteral("Tram") + QChar(u'\0') + QStringLiteral("An old tram")));
            }},
        {"Shoot all", "agent.run", [](const QString &film, const QString &scope) { return AgentRunState::opIDKey(scope, film); }},
        {"a director's decision", "director.stop",
            [](const QString &film, const QString &scope) {
                return DirectorDecisions::receiptKey(scope, threadOf(film), QStringLiteral("m-1"));
            }},
        {"the new film wizard", "storyboard.create", [](const QString &, const QString &) { return QStringLiteral("wizard"); },
            false},
        {"a plan change", "plan", [](const QString &, const QString &) { return QStringLiteral("change"); }, false},
    };
    return all;
}

// Keeps a lost call of the road for the film, as its button would.
void keepLostCall(AppModel &model, const RoadKeys &road, const QString &film, const QString &scope)
{
    PaidCall call(&model.savedWork(), QString::fromLatin1(road.road), road.key(film, scope));
    call.setQuote({12, QStringLiteral("op-1")});
    const PaidCallEnd end = run(call.send(PaidCallRequest{QStringLiteral("paid_tool"), {}},
        [](const ConfirmedCallReceipt &) -> QCoro::Task<> {
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
            co_return;
        }));
    ASSERT_EQ(end, PaidCallEnd::lost);
}

bool offered(AppModel &model, const RoadKeys &road, const QString &film, const QString &scope)
{
    PaidCall call(&model.savedWork(), QString::fromLatin1(road.road), road.key(film, scope));
    return call.pickUpKept() && call.isLost();
}

} // namespace

TEST(PaidReceiptKeys, AHeldCallIsOfferedOnlyOnItsOwnWorkAndAccount)
{
    const QString filmA = QStringLiteral("film-a");
    const QString filmB = QStringLiteral("film-b");
    const QString accountA = QStringLiteral("scope-a");
    const QString accountB = QStringLiteral("scope-b");
    for (const RoadKeys &road : roads()) {
        SCOPED_TRACE(road.name);
        ModelFixture fixture;
        std::unique_ptr<AppModel> model = fixture.makeModel();
        std::optional<QString> signedIn = accountA;
        model->hooks().paidCallAccount = [&] { return signedIn; };
        ASSERT_NO_FATAL_FAILURE(keepLostCall(*model, road, filmA, accountA));
        ASSERT_EQ(model->savedWork().confirmedCallReceipts().size(), 1u);
        EXPECT_EQ(model->savedWork().confirmedCallReceipts().front().account, accountA);

        EXPECT_TRUE(offered(*model, road, filmA, accountA));
        if (road.perFilm) {
            EXPECT_NE(road.key(filmA, accountA), road.key(filmB, accountA)) << "two films sharing a scene uid";
            EXPECT_FALSE(offered(*model, road, filmB, accountA));
        }
        signedIn = accountB;
        EXPECT_FALSE(offered(*model, road, filmA, accountB));
        EXPECT_FALSE(offered(*model, road, filmA, accountA)) << "a key naming the first account is not enough";
        // Listed for its own account all the while.
        EXPECT_EQ(model->savedWork().confirmedCallReceipts().size(), 1u);
        signedIn = accountA;
        EXPECT_TRUE(offered(*model, road, filmA, accountA));
    }
}
