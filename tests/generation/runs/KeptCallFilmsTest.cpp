// A kept call names its film after a launch, before the films are read again: the title the films read gave when the
// call was kept goes with its receipt, and once the films are read again the film is named as it is called then.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/KeptCalls.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(KeptCallFilms, AKeptCallNamesItsFilmAfterALaunchBeforeTheFilmsAreRead)
{
    StoryboardFixture fixture;
    fixture.model->hooks().paidCallAccount = [] { return std::optional<QString>(QStringLiteral("account-a")); };
    GenerationRuns::attach(*fixture.model);
    fixture.connectWorkspace();
    fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"films": [{"storyboard_id": "sb-1", "title": "The Lighthouse Keeper",
            "storychat_thread_id": "thread-1"}, {"storyboard_id": "sb-2", "title": "Night Ferry"}]})");
    };
    run(fixture.projects->loadStoryboardProjects());
    ASSERT_EQ(fixture.projects->storyboardProjects().size(), 2u);

    // Calls of three roads whose answers are lost: a scene's preparation in its film, a director's decision in its
    // film's thread, a plan change of no film.
    const struct {
        const char *road;
        PaidWorkPlace place;
        std::optional<QString> film;
    } calls[] = {
        {"scene.prepare", {QStringLiteral("sb-2"), QStringLiteral("scene-1"), std::nullopt}, QStringLiteral("Night Ferry")},
        {"director.stop", {QStringLiteral("thread-1"), std::nullopt, QStringLiteral("card-1")},
            QStringLiteral("The Lighthouse Keeper")},
        {"plan", {}, std::nullopt},
    };
    for (const auto &call : calls) {
        PaidCall paid(&fixture.model->savedWork(), QString::fromLatin1(call.road), QStringLiteral("key"));
        paid.setQuote({12.5, QStringLiteral("op-") + QString::fromLatin1(call.road), std::nullopt});
        const PaidCallEnd end = run(paid.send(PaidCallRequest{QStringLiteral("some_tool"), {}},
            [](const ConfirmedCallReceipt &) -> QCoro::Task<> {
                throw MCPClientError::connectionLost(QStringLiteral("reset"));
                co_return;
            },
            call.place));
        EXPECT_EQ(end, PaidCallEnd::lost) << call.road;
    }

    // A new program on the same folders, its films not read yet.
    std::unique_ptr<AppModel> relaunched = fixture.makeModel();
    run(relaunched->restoreSavedWork());
    const std::vector<ConfirmedCallReceipt> &kept = relaunched->savedWork().confirmedCallReceipts();
    ASSERT_EQ(kept.size(), std::size(calls));
    for (std::size_t index = 0; index < kept.size(); ++index) {
        SCOPED_TRACE(calls[index].road);
        EXPECT_EQ(keptCallFilmTitle(kept[index], {}), calls[index].film);
    }
    // Once read again, the film is named as it is called now.
    StoryboardProject renamed;
    renamed.id = QStringLiteral("sb-2");
    renamed.title = QStringLiteral("Night Ferry, Second Cut");
    EXPECT_EQ(keptCallFilmTitle(kept[0], {renamed}), renamed.title);
}
