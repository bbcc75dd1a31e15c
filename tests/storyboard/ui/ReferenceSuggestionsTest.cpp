// The reference suggestions and slot sheets without a screen: new proposals found by id and ticked, those gone
// dropped; the analysis over scripted story-chat action tools (no thread: nothing sent, nothing said; its receipt
// cleared once complete; 24 empty looks, then idle and runnable again); the slot's latest quote winning; its upload
// refusing a file that is no picture; a server without the slot tool.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsState.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryboardReferenceSlot refSlot(const char *name, const char *prompt = "a picture")
{
    return StoryboardReferenceSlot{QString::fromUtf8(name), QString::fromUtf8(prompt), QStringLiteral("prop"), {1}};
}

std::set<QString> refIDs(std::initializer_list<StoryboardReferenceSlot> list)
{
    std::set<QString> made;
    for (const StoryboardReferenceSlot &slot : list)
        made.insert(slot.id());
    return made;
}

GenerationSourceOption pictureSource(const char *model = "m1")
{
    return GenerationSourceOption{QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}")),
        QStringLiteral("Pictures"), QStringLiteral("draw"), QString::fromLatin1(model), QStringLiteral("Draw")};
}

// The workspace as the suggestions sheet sees it: the film's thread, the story-chat action tools of a free action
// that completes at once, the board's proposals (`board`) and its reload, which after `revealAfter` reloads adds
// `proposed` to the board. Every tool call is noted in `calls`.
struct ScriptedBoard {
    ScriptedBoard()
        : sleeper(std::make_shared<TestSleeper>(clock))
    {
        services.accountScope = [this] { return scope; };
        services.selectedStoryboardID = [this] { return selected; };
        services.callTool = [this](QString name, JSONValue::Object arguments, QString) -> QCoro::Task<JSONValue::Object> {
            calls << name;
            if (name == u"storychat_ensure_thread") {
                if (!threadAnswer)
                    throw MCPClientError::transport(0, QStringLiteral("No thread."));
                co_return *JSONValue::parse(threadAnswer->toUtf8()).asObject();
            }
            if (name == u"storychat_action_schema")
                co_return *JSONValue::parse(R"({"available": true, "input_schema": {"type": "object", "properties": {
                    "include_characters": {"type": "boolean"}, "user_brief": {"type": "string"}}}})").asObject();
            if (name == u"storychat_production_action") {
                sent = JSONValue(arguments);
                receiptsWhileRunning = receiptKeys();
                co_return *JSONValue::parse(R"({"turn_id": "t-1"})").asObject();
            }
            if (name == u"storychat_turn_status")
                co_return *JSONValue::parse(R"({"status": "completed"})").asObject();
            if (name == u"storychat_action_result")
                co_return *JSONValue::parse(R"({"available": true, "content": "{\"ok\": true}"})").asObject();
            throw MCPClientError::transport(0, QStringLiteral("unscripted ") + name);
        };
        services.proposals = [this] { return board; };
        services.refresh = [this]() -> QCoro::Task<> {
            ++reloads;
            if (reloads == revealAfter)
                board.insert(board.end(), proposed.begin(), proposed.end());
            co_return;
        };
        services.defaults = defaults;
        services.sleeper = sleeper;
        services.startBatch = [this](std::vector<StoryboardReferenceSlot> list, GenerationSourceOption) {
            handed.push_back(std::move(list));
        };
    }

    [[nodiscard]] QStringList receiptKeys() const
    {
        return defaults->keys().filter(QStringLiteral("scene.free."));
    }

    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper;
    ReferenceSuggestionServices services;
    std::optional<QString> scope = QStringLiteral("scope-1");
    std::optional<QString> selected = QStringLiteral("film-a");
    std::optional<QString> threadAnswer = QStringLiteral(R"({"thread_id": "th-9"})");
    std::vector<StoryboardReferenceSlot> board{refSlot("Tram"), refSlot("Sign")};
    std::vector<StoryboardReferenceSlot> proposed{refSlot("Stall"), refSlot("Stop")};
    int revealAfter = 2;
    int reloads = 0;
    QStringList calls;
    JSONValue sent;
    QStringList receiptsWhileRunning;
    std::vector<std::vector<StoryboardReferenceSlot>> handed;
};

} // namespace

TEST(ReferenceSuggestionRules, NewProposalsAreFoundByIdTickedAndThoseGoneDropped)
{
    const StoryboardReferenceSlot tram = refSlot("Tram"), sign = refSlot("Sign"), stall = refSlot("Stall"),
                                  stop = refSlot("Stop");
    const struct {
        const char *name;
        std::vector<StoryboardReferenceSlot> board;
        std::set<QString> before;
        std::set<QString> chosen;
        std::vector<QString> fresh;
        std::set<QString> adopted;
    } cases[] = {
        {"two new after the analysis", {tram, stall, sign, stop}, refIDs({tram, sign}), {}, {stall.id(), stop.id()},
            refIDs({stall, stop})},
        {"an old one ticked stays, a new one joins", {tram, sign, stall}, refIDs({tram, sign}), refIDs({tram}),
            {stall.id()}, refIDs({tram, stall})},
        {"a ticked one that left the board goes", {tram, stall}, refIDs({tram, sign}), refIDs({sign, tram}), {stall.id()},
            refIDs({tram, stall})},
        {"nothing new", {tram, sign}, refIDs({tram, sign}), refIDs({sign}), {}, refIDs({sign})},
        {"before any analysis every proposal of a new list is new", {tram, sign}, {}, {}, {tram.id(), sign.id()},
            refIDs({tram, sign})},
        // The same name with another prompt is another proposal.
        {"same name, other prompt", {tram, refSlot("Tram", "green")}, refIDs({tram}), {},
            {refSlot("Tram", "green").id()}, refIDs({refSlot("Tram", "green")})},
    };
    for (const auto &each : cases) {
        std::vector<QString> fresh;
        for (const StoryboardReferenceSlot &slot : newReferenceSlots(each.board, each.before))
            fresh.push_back(slot.id());
        EXPECT_EQ(fresh, each.fresh) << each.name;
        EXPECT_EQ(adoptNewProposals(each.chosen, each.board, each.before), each.adopted) << each.name;
    }

    // Select all, then none; the ticked ones go in board order, whatever order they were ticked in.
    const std::vector<StoryboardReferenceSlot> board{tram, sign, stall};
    EXPECT_EQ(toggleAllProposals(refIDs({sign}), board), refIDs({tram, sign, stall}));
    EXPECT_EQ(toggleAllProposals(refIDs({tram, sign, stall}), board), std::set<QString>{});
    EXPECT_TRUE(allProposalsChosen(refIDs({tram, sign, stall}), board));
    EXPECT_FALSE(allProposalsChosen({}, {}));
    EXPECT_EQ(chosenProposals(refIDs({stall, tram, stop}), board), (std::vector<StoryboardReferenceSlot>{tram, stall}));
}

TEST(ReferenceSuggestionsState, AnAnalysisTicksTheProposalsThatAppearAndHandsTheChosenToTheBatch)
{
    ScriptedBoard service;
    ReferenceSuggestionsState state(QStringLiteral("film-a"), pictureSource(), service.services);
    // Opening sends nothing; what is on the board is listed unticked.
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_TRUE(state.chosen().empty());
    EXPECT_FALSE(state.canGenerate());

    run(state.analyze());
    EXPECT_EQ(service.sent["action"], JSONValue("suggest_references"));
    EXPECT_EQ(service.sent["thread_id"], JSONValue("th-9"));
    EXPECT_EQ(service.sent["parameters"], JSONValue::parse(R"({"include_characters": false, "user_brief": ""})"));
    // The receipt was kept while the action ran and is gone once it completed.
    EXPECT_EQ(service.receiptsWhileRunning,
        QStringList{QStringLiteral("scene.free.scope-1.th-9.film-a.suggest.suggest_references")});
    EXPECT_TRUE(service.receiptKeys().isEmpty());
    EXPECT_TRUE(state.waiting());
    EXPECT_FALSE(state.canAnalyze());

    // The look for proposals: two reloads, then the two new ones, ticked.
    ASSERT_TRUE(waitUntil([&] { return !state.newProposals().empty(); }));
    EXPECT_EQ(service.reloads, 2);
    EXPECT_EQ(state.chosen(), refIDs({refSlot("Stall"), refSlot("Stop")}));
    EXPECT_EQ(service.sleeper->requested(), (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(5000))));
    EXPECT_TRUE(state.canGenerate());

    // The chosen ones in board order; an old one ticked joins them.
    state.setChosen(refSlot("Tram").id(), true);
    ASSERT_TRUE(state.generate());
    ASSERT_EQ(service.handed.size(), 1u);
    EXPECT_EQ(service.handed[0], (std::vector<StoryboardReferenceSlot>{refSlot("Tram"), refSlot("Stall"), refSlot("Stop")}));
}

TEST(ReferenceSuggestionsState, WithoutAThreadNothingIsSentAndNothingSaid)
{
    for (const char *missing : {"no thread", "no thread id", "no account", "another film open"}) {
        ScriptedBoard service;
        const QString why = QString::fromLatin1(missing);
        if (why == u"no thread")
            service.threadAnswer.reset();
        else if (why == u"no thread id")
            service.threadAnswer = QStringLiteral(R"({"other": 1})");
        else if (why == u"no account")
            service.scope.reset();
        else
            service.selected = QStringLiteral("film-b");
        ReferenceSuggestionsState state(QStringLiteral("film-a"), pictureSource(), service.services);
        run(state.analyze());
        EXPECT_FALSE(service.calls.contains(QStringLiteral("storychat_production_action"))) << missing;
        EXPECT_EQ(state.analysis()->error(), std::nullopt) << missing;
        EXPECT_EQ(state.note(), std::nullopt) << missing;
        EXPECT_FALSE(state.waiting()) << missing;
        EXPECT_TRUE(state.canAnalyze()) << missing;
    }
}

TEST(ReferenceSuggestionsState, TwentyFourEmptyLooksLeaveTheSheetIdleAndRunnableAgain)
{
    ScriptedBoard service;
    service.revealAfter = 100;
    ReferenceSuggestionsState state(QStringLiteral("film-a"), pictureSource(), service.services);
    run(state.analyze());
    ASSERT_TRUE(waitUntil([&] { return !state.waiting(); }));
    EXPECT_EQ(service.reloads, kSuggestionPasses);
    EXPECT_EQ(state.passes(), kSuggestionPasses);
    EXPECT_EQ(state.note(), QStringLiteral("No new proposals yet."));
    EXPECT_TRUE(state.canAnalyze());

    // A second analysis is a new request, which this time brings proposals.
    service.revealAfter = service.reloads + 1;
    run(state.analyze());
    EXPECT_EQ(service.calls.count(QStringLiteral("storychat_production_action")), 2);
    EXPECT_EQ(state.note(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return state.chosen().size() == 2; }));
    EXPECT_TRUE(state.waiting());
}

TEST(ReferenceSuggestionsState, GenerateIsDisabledWhileNoTickedProposalIsOnTheBoard)
{
    ScriptedBoard service;
    ReferenceSuggestionsState state(QStringLiteral("film-a"), pictureSource(), service.services);
    state.setChosen(refSlot("Sign").id(), true);
    EXPECT_TRUE(state.canGenerate());
    // The board lost it (a reload the sheet has not heard of yet): nothing to hand over.
    service.board = {refSlot("Tram")};
    EXPECT_FALSE(state.canGenerate());
    EXPECT_FALSE(state.generate());
    EXPECT_TRUE(service.handed.empty());
    // Without an image source nothing goes either.
    ReferenceSuggestionsState sourceless(QStringLiteral("film-a"), std::nullopt, service.services);
    sourceless.setChosen(refSlot("Tram").id(), true);
    EXPECT_FALSE(sourceless.canGenerate());
    EXPECT_FALSE(sourceless.generate());
}

namespace {

// The slot sheet's services: the film's image model, a fill that records its file, the chosen file, and whether the
// server fills slots.
struct ScriptedSlot {
    ScriptedSlot()
    {
        services.imageModel = [this] { return imageModel; };
        services.fill = [this](StoryboardReferenceSlot, QString path, QString film) -> QCoro::Task<> {
            filled << path + u' ' + film;
            if (fillFails)
                throw MCPClientError::transport(0, QStringLiteral("The slot was already filled."));
            co_return;
        };
        // (A copy: GCC moves from a member named in co_return.)
        services.choosePicture = [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(chosen); };
        services.canFillSlots = [this] { return fills; };
        services.selectedStoryboardID = [] { return std::optional<QString>(QStringLiteral("film-a")); };
    }

    ReferenceSlotServices services;
    std::optional<SceneImageEngine> imageModel = SceneImageEngine{QStringLiteral("flux"), QStringLiteral("Flux")};
    QStringList filled;
    bool fillFails = false;
    std::optional<QString> chosen;
    bool fills = true;
};

} // namespace

TEST(ReferenceSlotState, TheSheetDrawsTheSlotAsTheBoardsOwnDrawsDoUnderTheSlotsKey)
{
    ScriptedSlot service;
    StoryboardReferenceSlot tram = refSlot("Tram", "An old tram");
    tram.sceneIndices = {2};
    ReferenceSlotState state(tram, QStringLiteral("film-a"), service.services);
    EXPECT_EQ(state.prompt(), QStringLiteral("An old tram"));
    EXPECT_TRUE(state.canDraw());
    // The batch's request for the same proposal, and its key.
    const JSONValue::Object batch{{QStringLiteral("suggestion"), tram.jsonValue()},
        {QStringLiteral("image_provider"), JSONValue(QStringLiteral("flux"))}};
    EXPECT_EQ(state.drawParameters(), batch);
    EXPECT_EQ(state.drawTarget(), referenceReceiptKey(tram.id()));

    // The prompt as typed goes as the suggestion's; the key stays the slot's, so a held draw of it stays found.
    state.setPrompt(QStringLiteral("An old green tram at dusk"));
    StoryboardReferenceSlot typed = tram;
    typed.prompt = QStringLiteral("An old green tram at dusk");
    EXPECT_EQ(state.drawParameters().at(QStringLiteral("suggestion")), typed.jsonValue());
    EXPECT_EQ(state.drawTarget(), referenceReceiptKey(tram.id()));
    // A blank prompt draws nothing; a film without an image model leaves the choice to the service.
    state.setPrompt(QStringLiteral(" \n "));
    EXPECT_FALSE(state.canDraw());
    service.imageModel.reset();
    EXPECT_EQ(state.drawParameters().count(QStringLiteral("image_provider")), 0u);
}

TEST(ReferenceSlotState, AnUploadFillsTheSlotOnlyWithAPictureAndOnlyWhereTheServerCan)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("tram.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    const QString fake = folder.filePath(QStringLiteral("notes.png"));
    QFile text(fake);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();

    ScriptedSlot service;
    ReferenceSlotState state(refSlot("Tram"), QStringLiteral("film-a"), service.services);
    // Cancelled choice: nothing.
    EXPECT_FALSE(run(state.upload()));
    // A file named as a picture that is none is refused before anything is sent.
    service.chosen = fake;
    EXPECT_FALSE(run(state.upload()));
    EXPECT_TRUE(service.filled.isEmpty());
    EXPECT_EQ(state.error(), QStringLiteral("notes.png is not a picture"));
    // A failed fill shows its reason and keeps the sheet usable.
    service.chosen = picture;
    service.fillFails = true;
    EXPECT_FALSE(run(state.upload()));
    EXPECT_EQ(state.error(), QStringLiteral("The slot was already filled."));
    EXPECT_TRUE(state.canUpload());
    service.fillFails = false;
    EXPECT_TRUE(run(state.upload()));
    EXPECT_EQ(service.filled, (QStringList{picture + QStringLiteral(" film-a"), picture + QStringLiteral(" film-a")}));

    // A server without the slot tool: neither upload nor draw.
    service.fills = false;
    ReferenceSlotState toolless(refSlot("Tram"), QStringLiteral("film-a"), service.services);
    EXPECT_FALSE(toolless.canUpload());
    EXPECT_FALSE(toolless.canDraw());
    EXPECT_FALSE(run(toolless.upload()));
    EXPECT_EQ(service.filled.size(), 2);
}

// Each proposal's row has its own "Draw or upload…" beside its tick: it hands that proposal to the opener (the
// production view opens its sheet); while the film's reference batch draws, the buttons wait.
TEST(ReferenceSuggestionsSheet, EachProposalsRowOpensItsOwnSheetUnlessTheBatchDraws)
{
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing);
        ScriptedBoard board;
        board.board = {refSlot("Tram"), refSlot("Sign", "A hand-painted sign"), refSlot("Umbrella")};
        std::vector<StoryboardReferenceSlot> opened;
        board.services.openSlot = [&opened](StoryboardReferenceSlot slot) { opened.push_back(std::move(slot)); };
        board.services.batchBusy = [drawing] { return drawing; };
        ReferenceSuggestionsSheet sheet(QStringLiteral("film-a"), pictureSource(), board.services);
        sheet.show();
        ASSERT_EQ(sheet.proposalTicks().size(), 3u);
        ASSERT_EQ(sheet.proposalOpeners().size(), 3u);
        for (TessaryButton *open : sheet.proposalOpeners()) {
            EXPECT_EQ(open->text(), QStringLiteral("Draw or upload…"));
            EXPECT_EQ(open->isEnabled(), !drawing);
        }
        EXPECT_EQ(sheet.proposalOpeners()[1]->accessibleName(), QStringLiteral("Draw or upload… Sign"));
        sheet.proposalOpeners()[1]->click();
        if (drawing) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front(), board.board[1]);
        // Opening a proposal ticks nothing and sends nothing.
        EXPECT_TRUE(sheet.state().chosen().empty());
        EXPECT_TRUE(board.calls.isEmpty());
    }
    // Without an opener the rows have no such button.
    ScriptedBoard bare;
    ReferenceSuggestionsSheet sheet(QStringLiteral("film-a"), pictureSource(), bare.services);
    EXPECT_EQ(sheet.proposalTicks().size(), 2u);
    EXPECT_TRUE(sheet.proposalOpeners().empty());
}

// A proposal whose draw was sent and is held (its answer lost) has Check again in its row in place of "Draw or
// upload…": it checks the held draws as they were sent, opening no sheet and asking no price; the other rows are
// unchanged, and every row waits while the batch draws.
TEST(ReferenceSuggestionsSheet, AHeldDrawsRowReadsCheckAgainAndChecksTheCallSentBefore)
{
    for (const bool drawing : {false, true}) {
        SCOPED_TRACE(drawing);
        ScriptedBoard board;
        board.board = {refSlot("Tram"), refSlot("Sign", "A hand-painted sign")};
        std::vector<StoryboardReferenceSlot> opened;
        int checked = 0;
        board.services.openSlot = [&opened](StoryboardReferenceSlot slot) { opened.push_back(std::move(slot)); };
        board.services.batchBusy = [drawing] { return drawing; };
        const QString held = referenceReceiptKey(board.board[1].id());
        board.services.heldDraws = [held] { return QStringList{held}; };
        board.services.checkHeld = [&checked] { ++checked; };
        ReferenceSuggestionsSheet sheet(QStringLiteral("film-a"), pictureSource(), board.services);
        sheet.show();
        ASSERT_EQ(sheet.proposalOpeners().size(), 2u);
        EXPECT_EQ(sheet.proposalOpeners()[0]->text(), QStringLiteral("Draw or upload…"));
        EXPECT_EQ(sheet.proposalOpeners()[1]->text(), QStringLiteral("Check again"));
        EXPECT_EQ(sheet.proposalOpeners()[1]->accessibleName(), QStringLiteral("Check again Sign"));
        for (TessaryButton *open : sheet.proposalOpeners())
            EXPECT_EQ(open->isEnabled(), !drawing);
        sheet.proposalOpeners()[1]->click();
        EXPECT_EQ(checked, drawing ? 0 : 1);
        EXPECT_TRUE(opened.empty()) << "no sheet of its own, no new price";
        EXPECT_TRUE(board.calls.isEmpty());
        sheet.proposalOpeners()[0]->click();
        EXPECT_EQ(opened.size(), drawing ? 0u : 1u);
        EXPECT_EQ(checked, drawing ? 0 : 1);
    }
}
