// "Start the film" from a brief: who may start one (signed in, a complete brief of this account, its director), what
// the request carries (parameters, style, text, hand-off id, at most 8 pictures), and the start itself: one price of a
// reply on the first film's thread, the question always asked without a ceiling to remember (no price when there are
// no films or the price fails, never 0), a second press while pricing does nothing, Send hands the request over.
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/ui/ApplicationUi.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kScope = QStringLiteral("acct-1");

// The id equals the one in brief(), which makes the pair a valid start; the refusal rows break
// that match or something else.
AccountDirector ownDirector()
{
    AccountDirector director;
    director.id = QStringLiteral("agent-noir");
    director.name = QStringLiteral("Noir");
    return director;
}

// A brief that passes every check, so a test can spoil one thing and know that this is what was
// refused. The duration is text here and becomes a number in the request.
DirectorBriefDraft brief()
{
    DirectorBriefDraft draft;
    draft.idea = QStringLiteral("A keeper waits out a storm.");
    draft.duration = QStringLiteral("45");
    draft.aspectRatio = QStringLiteral("16:9");
    draft.language = QStringLiteral("en");
    draft.agentID = QStringLiteral("agent-noir");
    draft.agentScope = kScope;
    return draft;
}

} // namespace

TEST(StoryChatNewFilm, OnlyACompleteBriefOfThisAccountForItsDirectorMakesARequest)
{
    const std::optional<AccountDirector> noir = ownDirector();
    AccountDirector other = ownDirector();
    other.id = QStringLiteral("agent-kid");
    struct Case {
        const char *name;
        // Left empty where the brief stays valid and the account or the director is what is wrong.
        std::function<void(DirectorBriefDraft &)> change;
        std::optional<QString> scope;
        std::optional<AccountDirector> agent;
    };
    // Each row departs from the valid case in one point only. The lengths 9 and 3601 are refused,
    // while the 45 of the untouched brief is accepted below.
    const Case refused[] = {
        {"signed out", {}, std::nullopt, noir},
        {"no director", {}, kScope, std::nullopt},
        {"another director", {}, kScope, other},
        {"another account's brief", [](DirectorBriefDraft &d) { d.agentScope = QStringLiteral("acct-2"); }, kScope, noir},
        {"a brief of no account", [](DirectorBriefDraft &d) { d.agentScope.reset(); }, kScope, noir},
        {"blank idea", [](DirectorBriefDraft &d) { d.idea = QStringLiteral("  "); }, kScope, noir},
        {"9 seconds", [](DirectorBriefDraft &d) { d.duration = QStringLiteral("9"); }, kScope, noir},
        {"3601 seconds", [](DirectorBriefDraft &d) { d.duration = QStringLiteral("3601"); }, kScope, noir},
    };
    for (const Case &row : refused) {
        DirectorBriefDraft draft = brief();
        // Calling an empty std::function throws, so rows without a change must skip this.
        if (row.change)
            row.change(draft);
        EXPECT_FALSE(newFilmIntent(draft, row.scope, row.agent, std::nullopt, std::nullopt)) << row.name;
    }

    // The last two arguments are the screen's own style and the stored one. With nullopt for the
    // first, the stored "noir" is used.
    const std::optional<StoryChatIntent> made = newFilmIntent(brief(), kScope, noir, std::nullopt, QStringLiteral("noir"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->scope, kScope);
    EXPECT_EQ(made->content, u"A keeper waits out a storm.");
    EXPECT_EQ(made->agentID, u"agent-noir");
    // A new film has no thread yet, so the request must not name one.
    EXPECT_FALSE(made->threadID);
    EXPECT_FALSE(made->imageIDs);
    ASSERT_TRUE(made->parameters);
    // Compares the serialized text, so the keys must come in this sorted order, the duration must
    // be the number 45 and not "45", and no further parameter may slip in.
    EXPECT_EQ(JSONValue(*made->parameters).serialized(),
        QByteArray(R"({"aspect_ratio":"16:9","language":"en","style_override":"noir","style_source":"user","target_duration":45,"topic":"A keeper waits out a storm."})"));
    // The screen's own empty style means none; its own style wins over the stored one.
    EXPECT_FALSE(newFilmIntent(brief(), kScope, noir, QString(), QStringLiteral("noir"))
                     ->parameters->count(QStringLiteral("style_override")));
    EXPECT_EQ(newFilmIntent(brief(), kScope, noir, QStringLiteral("warm"), QStringLiteral("noir"))
                  ->parameters->at(QStringLiteral("style_override")).asString(), u"warm");
}

TEST(StoryChatNewFilm, TheRequestTakesTheScriptTheHandOffAndAtMostEightPictures)
{
    DirectorBriefDraft draft = brief();
    // The script takes precedence over the idea as the message, with the blanks and line breaks at
    // both ends removed.
    draft.script = QStringLiteral("  \n Scene one: the lamp.  \n");
    draft.chatHandoff = ChatHandoffLink{QStringLiteral("chat-1"), QStringLiteral("msg-9")};
    draft.title = QStringLiteral("The Keeper");
    // Two more than the request may carry; the first eight are kept in their order, so the last
    // one sent is img-8.
    std::vector<DirectorBriefDraft::ProductImage> images;
    for (int index = 1; index <= 10; ++index)
        images.push_back({QStringLiteral("img-%1").arg(index), QString(), QStringLiteral("https://cdn.example/%1.png").arg(index)});
    draft.productImages = images;
    const std::optional<StoryChatIntent> made = newFilmIntent(draft, kScope, ownDirector(), std::nullopt, std::nullopt);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->content, u"Scene one: the lamp.");
    EXPECT_EQ(made->id, u"film-handoff-msg-9");
    // The id is derived from the handed-off message, so building the request again gives the same
    // id and a repeat can be recognised as the same start.
    EXPECT_EQ(newFilmIntent(draft, kScope, ownDirector(), std::nullopt, std::nullopt)->id, made->id);
    EXPECT_EQ(made->chatHandoff, draft.chatHandoff);
    EXPECT_EQ(made->title, u"The Keeper");
    // The ids and the board pictures are cut alike, so the two lists stay the same length.
    ASSERT_TRUE(made->imageIDs && made->boardPictures);
    EXPECT_EQ(made->imageIDs->size(), 8);
    EXPECT_EQ(made->imageIDs->back(), u"img-8");
    ASSERT_EQ(made->boardPictures->size(), 8U);
    // Labels count from 1, not from 0.
    EXPECT_EQ(made->boardPictures->front().label, u"Product 1");

    // A script of nothing but blanks counts as none, and the message falls back to the idea.
    draft.script = QStringLiteral(" \n ");
    draft.chatHandoff.reset();
    draft.productImages = std::vector<DirectorBriefDraft::ProductImage>{};
    const std::optional<StoryChatIntent> plain = newFilmIntent(draft, kScope, ownDirector(), std::nullopt, std::nullopt);
    EXPECT_EQ(plain->content, draft.idea);
    EXPECT_FALSE(plain->id.startsWith(u"film-handoff-"));
    // An empty picture list gives no value at all instead of an empty list, for the ids and the
    // pictures alike.
    EXPECT_FALSE(plain->imageIDs);
    EXPECT_FALSE(plain->boardPictures);
}

namespace {

// The film screen without a film, holding the brief; storychat_send_message prices a reply with `price` (or fails).
struct NewFilmFixture : WorkspaceStepsFixture {
    // Leaves the screen ready to start a film: the session, the brief and the state share one
    // account, and the director matches the brief. If one of these were missing, the start would
    // be refused and the pricing never reached.
    NewFilmFixture()
    {
        installApplicationUi(false);
        server.handlers[QStringLiteral("storychat_send_message")] = [this](const StoryboardToolCall &call) {
            // Noted before the failure is decided, so a failed pricing is recorded too.
            priced << JSONValue(call.arguments)["thread_id"].plainText().value_or(QString());
            if (priceFails)
                return textResult(QStringLiteral("Pricing failed."), true);
            return textResult(QStringLiteral(R"({"confirm_required": true, "estimated_admission_credits": 40})"));
        };
        // The road and the new film are installed while the state is being made. The fixture keeps
        // plain pointers to them and does not delete them.
        makeState({}, [this](StoryChatWorkspaceState &made) {
            road = StoryChatSendRoad::install(made);
            newFilm = StoryChatNewFilm::install(made);
            road->ask = [this](PaidSendQuestion question) -> QCoro::Task<PaidSendChoice> {
                // Stored before any wait, so a test can read the question while it is still
                // unanswered.
                questions.push_back(question);
                if (held)
                    co_await held->wait();
                co_return answer;
            };
        });
        state->session()->setScope(scope());
        DirectorBriefDraft draft = brief();
        // Replaces the constant account in brief() with the one the fixture is signed in to.
        draft.agentScope = scope();
        state->setDraft(draft);
        state->setAgent(ownDirector());
    }

    StoryChatSendRoad *road = nullptr;
    StoryChatNewFilm *newFilm = nullptr;
    std::vector<PaidSendQuestion> questions;
    // Cancelling is the default, so a request is handed over only in a test that asks for it.
    PaidSendChoice answer = PaidSendChoice::cancel;
    // Null means the question is answered at once.
    std::shared_ptr<Completion<>> held;
    bool priceFails = false;
    // One thread id for each pricing call, in order, so its length also shows how often a price
    // was asked.
    QStringList priced;
};

} // namespace

// Three starts on one screen: no film to price on, a price that arrives, and a price that fails.
// The first two are cancelled, which leaves the screen free to start again.
TEST(StoryChatNewFilm, AStartPricesOneReplyAsksWithoutARememberButtonAndHandsTheRequestOver)
{
    NewFilmFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    EXPECT_TRUE(fixture.newFilm->barShown());
    EXPECT_TRUE(fixture.newFilm->canStart());

    // No films: the question at once, without a price.
    run(fixture.newFilm->startNewFilm());
    ASSERT_EQ(fixture.questions.size(), 1U);
    // Pricing needs an existing thread, so without films no call is made, and the label below
    // names no amount instead of 0.
    EXPECT_TRUE(fixture.priced.isEmpty());
    EXPECT_EQ(fixture.questions.back().sendLabel, u"Send and pay with credits");
    EXPECT_FALSE(fixture.questions.back().rememberCeiling);
    EXPECT_FALSE(state.session()->pending()) << "cancelled";

    // A film listed: its thread prices the reply; a second press while asking does nothing.
    fixture.setFilms({{QStringLiteral("th-a"), QStringLiteral("sb-a")}});
    run(fixture.lists->loadStoryChatFilms(false));
    // Without a listed film the next start would take the path without a price and the gate would
    // never be reached.
    ASSERT_FALSE(fixture.lists->storyChatFilms().empty());
    // Holds the price call open, which keeps the pricing state in place for the second press.
    const std::shared_ptr<Completion<>> gate = fixture.hold("storychat_send_message");
    bool finished = false;
    QCoro::connect(fixture.newFilm->startNewFilm(), &state, [&finished] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return fixture.newFilm->pricing(); }));
    EXPECT_FALSE(fixture.newFilm->canStart());
    // Returns although the price is still held, so the second press does not queue behind the
    // first. That only two questions follow, and one priced thread, shows that it did nothing.
    run(fixture.newFilm->startNewFilm());
    gate->complete();
    fixture.gates.clear();
    ASSERT_TRUE(waitUntil([&] { return fixture.questions.size() == 2; }));
    EXPECT_EQ(fixture.priced, QStringList{QStringLiteral("th-a")});
    // The 40 comes from estimated_admission_credits in the reply and is marked as approximate.
    EXPECT_EQ(fixture.questions.back().sendLabel, u"Send \u00b7 \u2248 40 cr");
    EXPECT_FALSE(fixture.questions.back().rememberCeiling);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(fixture.newFilm->pricing());

    // A failed price still asks, without one; Send hands the request to the session.
    fixture.priceFails = true;
    fixture.answer = PaidSendChoice::send;
    run(fixture.newFilm->startNewFilm());
    ASSERT_EQ(fixture.questions.size(), 3U);
    // The film is still listed, so a price was tried; its failure leads to the same label as
    // having no films.
    EXPECT_EQ(fixture.questions.back().sendLabel, u"Send and pay with credits");
    ASSERT_TRUE(state.session()->pending());
    EXPECT_TRUE(state.session()->pending()->parameters);
    EXPECT_EQ(state.session()->pending()->content, u"A keeper waits out a storm.");
    // A pending request takes the bar away, which also keeps the same brief from being started
    // twice.
    EXPECT_FALSE(fixture.newFilm->barShown()) << "the request is pending";
}

TEST(StoryChatNewFilm, ABriefOfAnotherAccountNeverPricesOrAsks)
{
    NewFilmFixture fixture;
    fixture.setFilms({{QStringLiteral("th-a"), QStringLiteral("sb-a")}});
    // A film is loaded so that a price could be asked for; with an empty list, the missing price
    // call would prove nothing.
    run(fixture.lists->loadStoryChatFilms(false));
    // A copy of the valid brief with only the account changed, so the refusal cannot come from
    // anything else.
    DirectorBriefDraft foreign = *fixture.state->draft();
    foreign.agentScope = QStringLiteral("someone-else");
    fixture.state->setDraft(foreign);
    run(fixture.newFilm->startNewFilm());
    EXPECT_TRUE(fixture.priced.isEmpty());
    EXPECT_TRUE(fixture.questions.empty());
    EXPECT_FALSE(fixture.state->session()->pending());
}
