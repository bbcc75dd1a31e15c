// The improve button of the Create pages over a model with the storyboard workspace's "enhance_prompt": the
// rewritten prompt replaces the person's only while they left it alone, the note tells what it cost, and a priced
// improvement is paid only after the question.
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/DraftEdit.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Puts real CreateControls over a model whose "enhance_prompt" tool answers from a handler each
// test installs. A press goes from the button through the model to that handler, and the result is
// read back from the draft, the note label, the recorded server calls and the credits the
// confirmer was asked about. The work ends on later turns of the event loop, so drain() has to run
// before results are read.
struct ImproveFixture : StoryboardFixture {
    ImproveFixture()
    {
        GenerationRuns::attach(*model);
        connectWorkspace({"enhance_prompt"});
        editModelDraft(*model, [](GenerationDraft &draft) {
            draft.kind = CreationKind::image;
            draft.prompt = QStringLiteral("a harbour");
        });
        CreateQuotes::Services prices;
        prices.quote = [](GenerationDraft) -> QCoro::Task<std::optional<double>> { co_return 4; };
        controls = std::make_unique<CreateControls>(*model, CreationKind::image, nullptr, prices);
        // Takes the place of the question to the person: it records the credits named and answers
        // with pays, which a test sets before pressing.
        controls->improvementConfirmer = [this](double credits) -> QCoro::Task<bool> {
            asked.push_back(credits);
            co_return pays;
        };
        controls->resize(900, 420);
        controls->show();
        drain();
    }
    ~ImproveFixture()
    {
        // The controls go first and the loop is drained while the model and server of the base
        // fixture still exist, so work ending late does not meet destroyed objects.
        controls.reset();
        drain();
    }
    static void drain()
    {
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
    }
    // Presses the button and waits for the improvement to end.
    void improve()
    {
        ASSERT_TRUE(controls->improveButton()->isEnabled());
        controls->improveButton()->click();
        // The wait is bounded at 50 rounds of 8 turns, 400 in all, so an improvement that never
        // ends fails the assertion below instead of hanging the test.
        for (int turn = 0; turn < 50 && controls->isImproving(); ++turn)
            drain();
        ASSERT_FALSE(controls->isImproving());
        drain();
    }

    std::unique_ptr<CreateControls> controls;
    std::vector<double> asked;
    bool pays = true;
};

} // namespace

TEST(CreateImproveWidget, TheRewriteReplacesAnUntouchedPromptAndKeepsTextTypedMeanwhile)
{
    ImproveFixture fixture;
    CreateControls &controls = *fixture.controls;
    EXPECT_TRUE(controls.improveButton()->isVisibleTo(&controls));
    fixture.server.handlers[QStringLiteral("enhance_prompt")] = [](const StoryboardToolCall &) {
        return jsonResult(R"({"enhanced_prompt":"a misty harbour at dawn, long lens","estimate_credits":2.5})");
    };
    // A fatal failure inside improve() leaves only that function; this wrapper makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(fixture.improve());
    EXPECT_EQ(fixture.model->draft().prompt, QStringLiteral("a misty harbour at dawn, long lens"));
    EXPECT_EQ(controls.promptField()->toPlainText(), fixture.model->draft().prompt);
    EXPECT_EQ(controls.improveNoteLabel()->text(), QStringLiteral("Prompt improved · 2.5 cr"));
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    EXPECT_EQ(fixture.server.calls[0].arguments.at(QStringLiteral("mode")), JSONValue(QStringLiteral("image")));
    EXPECT_TRUE(fixture.asked.empty()) << "a free improvement asks nothing";

    // The person types while the service rewrites: their text stays, the note still tells the improvement.
    AppModel &model = *fixture.model;
    fixture.server.handlers[QStringLiteral("enhance_prompt")] = [&model](const StoryboardToolCall &) {
        // The draft is edited inside the handler, after the request was sent and before its answer
        // is returned, which is the moment the rule is about.
        editModelDraft(model, [](GenerationDraft &draft) { draft.prompt = QStringLiteral("my own words"); });
        return jsonResult(R"({"enhanced_prompt":"someone else's words"})");
    };
    ASSERT_NO_FATAL_FAILURE(fixture.improve());
    EXPECT_EQ(model.draft().prompt, QStringLiteral("my own words"));
    // This answer carries no estimate, so the note names no cost.
    EXPECT_EQ(controls.improveNoteLabel()->text(), QStringLiteral("Prompt improved"));

    // A blank prompt has nothing to improve.
    editModelDraft(model, [](GenerationDraft &draft) { draft.prompt = QStringLiteral("  \n "); });
    ImproveFixture::drain();
    EXPECT_FALSE(controls.improveButton()->isEnabled());
}

TEST(CreateImproveWidget, APricedImprovementIsPaidOnlyAfterTheQuestionAndAFailureLeavesThePrompt)
{
    ImproveFixture fixture;
    CreateControls &controls = *fixture.controls;
    fixture.server.handlers[QStringLiteral("enhance_prompt")] = [](const StoryboardToolCall &call) {
        // The first call has no "confirm" and gets the price; a call that carries it gets the
        // rewritten prompt.
        if (call.arguments.count(QStringLiteral("confirm")))
            return jsonResult(R"({"enhanced_prompt":"a harbour, golden hour"})");
        return jsonResult(R"({"confirm_required":true,"cost_credits":12,"op_id":"op-1"})");
    };
    fixture.pays = false;
    ASSERT_NO_FATAL_FAILURE(fixture.improve());
    EXPECT_EQ(fixture.asked, std::vector<double>{12});
    EXPECT_EQ(fixture.server.calls.size(), 1u) << "declined: nothing paid";
    EXPECT_EQ(fixture.model->draft().prompt, QStringLiteral("a harbour"));
    EXPECT_EQ(controls.improveNoteLabel()->text(), QStringLiteral("Improving the prompt costs more than usual; nothing was spent."));

    fixture.pays = true;
    ASSERT_NO_FATAL_FAILURE(fixture.improve());
    // One call from the declined press, then two from this one: the price is asked afresh and the
    // confirmed call follows, 1 + 2 = 3.
    EXPECT_EQ(fixture.server.calls.size(), 3u);
    EXPECT_EQ(fixture.model->draft().prompt, QStringLiteral("a harbour, golden hour"));
    // The confirmed answer names no cost, so the 12 comes from the price given before the
    // question.
    EXPECT_EQ(controls.improveNoteLabel()->text(), QStringLiteral("Prompt improved · 12 cr"));
}
