// The director's decision cards on the film screen: every option is asked about with its price (the price shown is
// the one charged), a confirmed one is resolved once and its command becomes the director's next request, Cancel
// and "Do nothing" send no request, a failed resolution keeps the card, a busy session resolves nothing and a command
// the session refuses is kept for one retry under the same request. The dock: the banner opens the cards, every
// option waits while one card is answered, Esc closes, Ctrl+J toggles the history, the last answered card closes it.
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatDecisionAnswers.h"
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"
#include "Tessary/storychat/workspace/StoryChatDock.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Two stops of the director in the open film "th-a": "stop-1" with a priced option (12.5 credits, recommended, its
// command from the resolution) and a free one, "stop-2" with one option and two reasons. The production action
// answers a turn, the turn completes at once and its result carries `command` (or fails when `resolveFails`).
struct DecisionsFixture : WorkspaceStepsFixture {
    // Replies are set up before the state starts, because opening the thread reads the messages
    // and then one card per stop. The constructor waits until both cards are open, so a test can
    // use card(0) for "stop-1" and card(1) for "stop-2" at once.
    DecisionsFixture()
    {
        installApplicationUi(false);
        setFilms({{QStringLiteral("th-a"), QStringLiteral("sb-a")}});
        // Both stops arrive with empty content: the thread only marks them through card_type, and
        // the title, text and options come from a separate storychat_read_message call for each
        // id. "u-1" has no card_type and so gives no card.
        reply("storychat_read_thread", QStringLiteral(R"({"messages": [
            {"id": "u-1", "role": "user", "content": "Make it rain."},
            {"id": "stop-1", "role": "assistant", "content": "", "card_type": "agent_stop"},
            {"id": "stop-2", "role": "assistant", "content": "", "card_type": "agent_stop"}]})"));
        server.handlers[QStringLiteral("storychat_read_message")] = [](const StoryboardToolCall &call) {
            const QString id = JSONValue(call.arguments)["message_id"].plainText().value_or(QString());
            // Any id but "stop-1" gets the music card. Its cost is the text "a few" instead of a
            // number, which is how the dock test reaches "price not given"; the 0 on "Keep it"
            // gives an option that shows no price at all.
            const QString card = id == u"stop-1"
                ? QStringLiteral(R"({"card_type": "agent_stop", "metadata": {"title": "Reshoot the storm?",
                      "text": "The storm scene is dark.", "scene_number": 3, "options": [
                      {"label": "Reshoot", "cost_credits": 12.5, "primary": true, "command": "Reshoot scene 3"},
                      {"label": "Keep it", "cost_credits": 0, "command": "Keep scene 3"}]}})")
                : QStringLiteral(R"({"card_type": "agent_stop", "metadata": {"title": "Music?",
                      "why": ["The cut is quiet.", "The brief asks for energy."],
                      "options": [{"label": "Add music", "cost_credits": "a few", "command": "Add music"}]}})");
            // The card travels as a JSON string inside "content", not as a nested object, so the
            // reader has to parse twice. The action result below is wrapped in the same way.
            return textResult(QString::fromUtf8(
                JSONValue(JSONValue::Object{{QStringLiteral("content"), JSONValue(card)}}).serialized()));
        };
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &call) {
            // The arguments are stored before the reply is built, so the count already includes
            // this call: the first resolution is answered with turn-1, the second with turn-2.
            resolutions.push_back(JSONValue(call.arguments));
            return textResult(QStringLiteral(R"({"turn_id": "turn-%1"})").arg(resolutions.size()));
        };
        reply("storychat_turn_status", QStringLiteral(R"({"status": "completed"})"));
        // `resolveFails` and `command` are read when the call comes, not when the handler is set,
        // so a test can change them between two choices. `command` is pasted into the JSON as it
        // is and must hold no quote or backslash.
        server.handlers[QStringLiteral("storychat_action_result")] = [this](const StoryboardToolCall &) {
            const QString result = resolveFails
                ? QStringLiteral(R"({"success": false, "errors": ["The director could not take it."]})")
                : QStringLiteral(R"({"success": true, "command": "%1"})").arg(command);
            return textResult(QString::fromUtf8(
                JSONValue(JSONValue::Object{{QStringLiteral("available"), JSONValue(true)},
                              {QStringLiteral("content"), JSONValue(result)}})
                    .serialized()));
        };
        // All three parts are installed while the state is being made, before start() and
        // openThread() below. The assignment is the part that reads the decision cards when the
        // messages change, so without it the wait at the end would never see two.
        makeState({}, [this](StoryChatWorkspaceState &made) {
            opening = StoryChatThreadOpening::install(made);
            StoryChatDirectorAssignment::install(made);
            answers = StoryChatDecisionAnswers::install(made);
            // Answers in place of the user: it records the question and returns `confirm` without
            // suspending. The size of `questions` is therefore the number of times a test's
            // choices led to a confirmation.
            answers->ask = [this](DecisionQuestion question) -> QCoro::Task<bool> {
                questions.push_back(question);
                co_return confirm;
            };
        });
        // The session accepts requests only for the scope it is set to; with another scope it
        // refuses a command, which the retry test uses on purpose.
        state->session()->setScope(scope());
        state->start();
        run(opening->openThread(film(QStringLiteral("th-a"), QStringLiteral("sb-a"))));
        // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand
        // in a constructor; a timeout is recorded and the test body still runs. The lambda is
        // called only on failure and lists the tools called and the message count, to show how far
        // the opening came.
        EXPECT_TRUE(waitUntil([this] { return state->decisions()->open().size() == 2; })) << [this] {
            QStringList names;
            for (const StoryboardToolCall &call : server.calls)
                names << call.name;
            return QString(names.join(u' ') + QStringLiteral(" / ") + QString::number(state->messages().size())).toStdString();
        }();
    }

    // The index is not checked against the list. Positions move as cards are resolved: once
    // "stop-1" is gone, card(0) is "stop-2". The reference points into the open list, so copy the
    // card if it is needed after a resolution.
    [[nodiscard]] const DirectorDecisions::Card &card(int index) const
    {
        return state->decisions()->open()[std::size_t(index)];
    }

    // Runs twenty passes of the event loop so that queued signals and repaints they cause are
    // handled. It does not wait for time to pass; where a result depends on a reply, the tests use
    // waitUntil first.
    static void settle()
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    StoryChatThreadOpening *opening = nullptr;
    StoryChatDecisionAnswers *answers = nullptr;
    std::vector<DecisionQuestion> questions;
    bool confirm = true;
    bool resolveFails = false;
    QString command = QStringLiteral("Reshoot scene 3 in daylight");
    // Holds the arguments of each production action in the order sent, so its size tells whether a
    // choice reached the service and how often.
    std::vector<JSONValue> resolutions;
};

} // namespace

TEST(StoryChatDecisions, TheQuestionNamesThePriceThatIsSentAndAnUnreadablePriceIsNeverFree)
{
    // `priced` selects the expected message, not whether a number is known: the row without
    // credits has it set too, since an unknown price must still be announced as a possible cost.
    struct Case {
        std::optional<double> credits;
        const char *label;
        const char *capsule;
        bool priced;
    };
    // The rows fix the number format and its edges: 12.5 and 12.4 keep their decimal, 13 is
    // written without one, 0 and -3 show no price, and a missing value gets words of its own so
    // that it can't be taken for 0.
    const Case cases[] = {
        {12.5, "Reshoot \u00b7 12.5 cr", "\u00b7 12.5 cr", true},
        {12.4, "Reshoot \u00b7 12.4 cr", "\u00b7 12.4 cr", true},
        {13, "Reshoot \u00b7 13 cr", "\u00b7 13 cr", true},
        {0.0, "Reshoot", "", false},
        {-3.0, "Reshoot", "", false},
        {std::nullopt, "Reshoot \u00b7 price not given", "\u00b7 price not given", true},
    };
    for (const Case &row : cases) {
        const DirectorDecisions::Option option{QStringLiteral("Reshoot"), QString(), row.credits, true};
        const DecisionQuestion question = DecisionQuestion::forOption(option, QStringLiteral("en"));
        SCOPED_TRACE(row.label);
        EXPECT_EQ(question.title, u"Choose this option?");
        // The confirm button joins the option's label and the same capsule the card shows, so 12.5
        // gives "Reshoot" plus "· 12.5 cr". With an empty capsule the label stands alone, with no
        // space left behind it.
        EXPECT_EQ(question.confirmLabel, QString::fromUtf8(row.label));
        EXPECT_EQ(decisionOptionPrice(option, QStringLiteral("en")), QString::fromUtf8(row.capsule));
        EXPECT_EQ(question.message,
            row.priced ? u"The director carries this out next. The price on the option is the director's estimate; its reply also uses credits."
                       : u"The director carries this out next. Its reply uses credits.");
    }
}

TEST(StoryChatDecisions, AConfirmedOptionIsResolvedOnceAndItsCommandBecomesTheNextRequestCancelAndDoNothingSendNone)
{
    DecisionsFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    // The panel is set by hand because no dock widget exists in this test. That it is empty at the
    // end shows that answering the last card closes it in the state itself.
    state.setDockPanel(StoryChatDockPanel::decisions);

    // Cancel: asked, nothing resolved, the card waits.
    fixture.confirm = false;
    run(fixture.answers->choose(fixture.card(0), 0));
    ASSERT_EQ(fixture.questions.size(), 1U);
    EXPECT_EQ(fixture.questions.back().confirmLabel, u"Reshoot \u00b7 12.5 cr");
    EXPECT_TRUE(fixture.resolutions.empty());
    EXPECT_EQ(state.decisions()->open().size(), 2U);
    EXPECT_FALSE(fixture.answers->choosing());

    // Confirmed: one resolution with the option and the rounded price, the command as the director's next request.
    fixture.confirm = true;
    // The cancelled card kept its place, so card(0) is still "stop-1" and the same option is asked
    // about a second time; `questions` now holds two entries.
    run(fixture.answers->choose(fixture.card(0), 0));
    ASSERT_EQ(fixture.resolutions.size(), 1U);
    const JSONValue &sent = fixture.resolutions.front();
    EXPECT_EQ(sent["action"].asString(), u"agent_stop_resolve");
    EXPECT_EQ(sent["confirm"].asBool(), true);
    EXPECT_EQ(sent["parameters"]["message_id"].asString(), u"stop-1");
    EXPECT_EQ(sent["parameters"]["option_index"].asNumber(), 0.0);
    ASSERT_TRUE(state.session()->pending());
    EXPECT_EQ(state.session()->pending()->content, u"Reshoot scene 3 in daylight");
    EXPECT_EQ(state.session()->pending()->threadID, u"th-a");
    // The command goes out as the plain content of a request, with no parameters.
    // `decisionCommand` is empty because the session accepted the request and nothing has to be
    // kept for a retry.
    EXPECT_FALSE(state.session()->pending()->parameters);
    EXPECT_FALSE(fixture.answers->decisionCommand());
    ASSERT_EQ(state.decisions()->open().size(), 1U);
    EXPECT_EQ(state.dockPanel(), StoryChatDockPanel::decisions) << "a card is still open";

    // "Do nothing" on the last card: resolved without an option, no question, no request; the dock closes.
    const std::optional<StoryChatIntent> before = state.session()->pending();
    // card(0) is now "stop-2", as "stop-1" left the list. The request from the first answer is
    // still pending here: dismissing is allowed then because it submits nothing, whereas choosing
    // an option is refused, as a later test checks.
    run(fixture.answers->dismiss(fixture.card(0)));
    ASSERT_EQ(fixture.resolutions.size(), 2U);
    // A dismissal uses the same action as a choice. It differs by confirm being false and by the
    // missing option_index; an index of 0 would name the first option, so the key has to be
    // absent.
    EXPECT_EQ(fixture.resolutions.back()["confirm"].asBool(), false);
    EXPECT_FALSE(fixture.resolutions.back()["parameters"].find("option_index"));
    EXPECT_EQ(fixture.questions.size(), 2U);
    EXPECT_EQ(state.session()->pending(), before);
    EXPECT_TRUE(state.decisions()->open().empty());
    EXPECT_FALSE(state.dockPanel());
}

TEST(StoryChatDecisions, AHeldResolutionReadsCheckAgainAndAsksNothingAndTheOtherOptionSaysItMayHaveGoneThrough)
{
    DecisionsFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    // The first answer cannot be read (no turn): the resolution may have been taken, so it is held.
    bool unreadable = true;
    // The handler captures the local flag by reference, so setting `unreadable` to false later
    // changes the next reply. The first reply carries no turn_id; the second call, with two
    // resolutions recorded, is answered with turn-2.
    fixture.server.handlers[QStringLiteral("storychat_production_action")] = [&](const StoryboardToolCall &call) {
        fixture.resolutions.push_back(JSONValue(call.arguments));
        return unreadable ? textResult(QStringLiteral(R"({"accepted": "maybe"})"))
                          : textResult(QStringLiteral(R"({"turn_id": "turn-%1"})").arg(fixture.resolutions.size()));
    };
    // A copy, because the card leaves the open list once the resolution goes through and the last
    // check still has to ask whether an option of it is held.
    const DirectorDecisions::Card reshoot = fixture.card(0);
    run(fixture.answers->choose(fixture.card(0), 0));
    ASSERT_EQ(fixture.resolutions.size(), 1U);
    ASSERT_EQ(fixture.questions.size(), 1U);
    EXPECT_EQ(fixture.resolutions.front()["expected_cost"].asNumber(), std::nullopt)
        << "this workspace's action declares no expected cost";
    // The held option is given by its index, so an empty result and option 0 are different
    // answers; the comparison with 0 fails if nothing is held.
    EXPECT_EQ(fixture.answers->heldOption(fixture.card(0)), 0);
    // The third argument says that the option is held, and "Check again" then takes the place of
    // "12.5 cr": pressing it repeats a request instead of agreeing to a new price.
    EXPECT_EQ(decisionOptionPrice(fixture.card(0).options[0], QStringLiteral("en"), true), u"\u00b7 Check again");

    // The other option: its question says the first may have gone through; cancelled, nothing is sent.
    fixture.confirm = false;
    run(fixture.answers->choose(fixture.card(0), 1));
    ASSERT_EQ(fixture.questions.size(), 2U);
    // Only the start is compared, since the usual text about the director's reply may follow the
    // warning about the held option.
    EXPECT_TRUE(fixture.questions.back().message.startsWith(decisionHeldElsewhereText(fixture.card(0).options[0])))
        << fixture.questions.back().message.toStdString();
    EXPECT_EQ(fixture.resolutions.size(), 1U);

    // The held option again: no question, the same request under the same operation id.
    unreadable = false;
    // `confirm` is still false from the step before. Had a question been asked, it would have been
    // declined and nothing sent, so the second resolution also proves that the held option skips
    // the question.
    run(fixture.answers->choose(fixture.card(0), 0));
    EXPECT_EQ(fixture.questions.size(), 2U);
    ASSERT_EQ(fixture.resolutions.size(), 2U);
    // The repeated op_id ties the second call to the first, so that it reads as the same
    // resolution tried again and not as a second answer to the card.
    EXPECT_EQ(fixture.resolutions[1]["op_id"].plainText(), fixture.resolutions[0]["op_id"].plainText());
    EXPECT_FALSE(fixture.answers->heldOption(reshoot));
    EXPECT_EQ(state.decisions()->open().size(), 1U);
}

TEST(StoryChatDecisions, AFailedResolutionKeepsTheCardAndABusySessionResolvesNothing)
{
    DecisionsFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;

    fixture.resolveFails = true;
    // The option is confirmed and sent, but its result reports failure. The text from "errors"
    // becomes the decisions' error, and the busy mark is cleared, without which the card could not
    // be answered again.
    run(fixture.answers->choose(fixture.card(0), 0));
    EXPECT_EQ(fixture.resolutions.size(), 1U);
    EXPECT_EQ(state.decisions()->open().size(), 2U);
    EXPECT_EQ(state.decisions()->error(), u"The director could not take it.");
    EXPECT_FALSE(state.decisions()->busyCard());
    EXPECT_FALSE(state.session()->pending());

    // A request pending: the option is not resolved, and the error line says why.
    StoryChatIntent other;
    other.scope = *fixture.scope();
    other.threadID = QStringLiteral("th-a");
    other.content = QStringLiteral("Another thing");
    // Submitting directly to the session, in the fixture's scope and the open thread, leaves a
    // request pending without going through a card.
    state.session()->submit(other);
    fixture.resolveFails = false;
    // The resolution would succeed now, so only the pending request can stop it. The count stays
    // at 1 because the check comes before the call: a resolved card whose command could not be
    // submitted would leave the choice half done.
    run(fixture.answers->choose(fixture.card(0), 0));
    EXPECT_EQ(fixture.resolutions.size(), 1U);
    EXPECT_EQ(state.error(), u"Finish or close the current request first.");
    EXPECT_EQ(state.decisions()->open().size(), 2U);
}

TEST(StoryChatDecisions, ACommandTheSessionRefusesIsKeptAndItsRetrySubmitsTheSameRequestOnce)
{
    DecisionsFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    const std::shared_ptr<Completion<>> gate = fixture.hold("storychat_action_result");
    bool finished = false;
    // Started without waiting, because the result is held at the gate and run() would not return
    // before it opens. `finished` is set once the whole choice has ended, including the attempt to
    // submit the command.
    QCoro::connect(fixture.answers->choose(fixture.card(0), 0), &state, [&finished] { finished = true; });
    // The scope may change only after the resolution was sent; changed earlier, the test would not
    // reach the case of a recorded choice with a refused command.
    ASSERT_TRUE(waitUntil([&] { return fixture.resolutions.size() == 1; }));
    // While the answer is under way the session leaves the account, so it refuses the command.
    state.session()->setScope(QStringLiteral("another-account"));
    gate->complete();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(fixture.answers->decisionCommand());
    EXPECT_EQ(fixture.answers->decisionCommand()->content, u"Reshoot scene 3 in daylight");
    EXPECT_FALSE(state.session()->pending());
    EXPECT_EQ(state.error(), u"Your choice was recorded, but its request was not sent yet.");

    // The id is taken before the retry, which empties `decisionCommand`. Finding the same id in
    // the pending request shows that the kept request was submitted and not a new one with equal
    // text.
    const QString id = fixture.answers->decisionCommand()->id;
    // The scope has to be restored first, or the session would refuse the command again. The retry
    // submits the command only; it does not resolve the card a second time, so one resolution
    // remains at the end.
    state.session()->setScope(fixture.scope());
    fixture.answers->retryCommand();
    ASSERT_TRUE(state.session()->pending());
    EXPECT_EQ(state.session()->pending()->id, id);
    EXPECT_FALSE(fixture.answers->decisionCommand());
    EXPECT_FALSE(state.error());
    fixture.answers->retryCommand();
    EXPECT_EQ(state.session()->pending()->id, id) << "nothing is left to submit twice";
    EXPECT_EQ(fixture.resolutions.size(), 1U);
}

TEST(StoryChatDecisions, TheDockOpensFromTheBannerWaitsWhileACardIsAnsweredAndClosesOnEscape)
{
    DecisionsFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    QWidget window;
    // The window owns the dock as its Qt parent. It is declared after the fixture and so destroyed
    // before it, which keeps the state alive for as long as the dock refers to it.
    auto *dock = new StoryChatDock(state, &window);
    window.resize(720, 600);
    dock->resize(720, 600);
    window.show();
    window.activateWindow();
    // The key presses further down need keyboard focus, which Qt gives only to widgets of the
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    DecisionsFixture::settle();

    // Closed: only the banner, with the count.
    EXPECT_FALSE(dock->panel()->isVisible());
    ASSERT_TRUE(dock->banner()->isVisible());
    EXPECT_EQ(dock->bannerLabel()->text(), u"2 decisions from the director");
    dock->banner()->click();
    DecisionsFixture::settle();
    EXPECT_EQ(state.dockPanel(), StoryChatDockPanel::decisions);
    EXPECT_FALSE(dock->banner()->isVisible());
    EXPECT_EQ(dock->titleLabel()->text(), u"2 decisions from the director");
    EXPECT_EQ(dock->hintLabel()->text(), u"Esc to close");
    ASSERT_EQ(dock->cards().size(), 2);
    StoryChatDecisionCard *first = dock->cards()[0];
    ASSERT_EQ(first->optionButtons().size(), 2);
    EXPECT_EQ(first->optionButtons()[0]->price(), u"\u00b7 12.5 cr");
    EXPECT_TRUE(first->optionButtons()[0]->isPrimary());
    EXPECT_TRUE(first->optionButtons()[1]->price().isEmpty());
    EXPECT_FALSE(first->whyButton()) << "no reasons, no button";
    StoryChatDecisionCard *second = dock->cards()[1];
    ASSERT_TRUE(second->whyButton());
    EXPECT_EQ(second->optionButtons()[0]->price(), u"\u00b7 price not given");
    second->whyButton()->click();
    DecisionsFixture::settle();
    // The card is fetched from the dock again instead of through `second`, so the check also holds
    // if the dock built its cards anew after the click.
    ASSERT_TRUE(dock->cards()[1]->reasons());
    saveUiScreenshot(*dock, QStringLiteral("StoryChatDock"));

    // While one card is answered, no button of any card reacts, and the answered one spins.
    const std::shared_ptr<Completion<>> gate = fixture.hold("storychat_action_result");
    // Answers the second card, whose result waits at the gate, so the busy state lasts as long as
    // the checks need. The spinner must then be on index 1 and not on index 0.
    dock->cards()[1]->doNothingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return state.decisions()->busyCard().has_value(); }));
    DecisionsFixture::settle();
    for (StoryChatDecisionCard *card : dock->cards()) {
        for (QPushButton *button : card->optionButtons())
            EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(card->doNothingButton()->isEnabled());
    }
    EXPECT_FALSE(dock->cards()[0]->spinner());
    EXPECT_TRUE(dock->cards()[1]->spinner());
    gate->complete();
    fixture.gates.clear();
    ASSERT_TRUE(waitUntil([&] { return state.decisions()->open().size() == 1; }));
    DecisionsFixture::settle();
    EXPECT_EQ(dock->titleLabel()->text(), u"1 decision from the director");
    // With "stop-2" gone, index 0 is the storm card, which was only waiting; its options have to
    // work again once the other answer is finished.
    EXPECT_TRUE(dock->cards()[0]->optionButtons()[0]->isEnabled());

    // Ctrl+J switches to the history and back out; Esc closes whichever panel is open.
    dock->closeButton()->setFocus();
    // The key is sent to the close button, a child of the dock, so the shortcut has to work while
    // the focus is on a control inside it.
    QTest::keyClick(dock->closeButton(), Qt::Key_J, Qt::ControlModifier);
    DecisionsFixture::settle();
    EXPECT_EQ(state.dockPanel(), StoryChatDockPanel::history);
    EXPECT_EQ(dock->titleLabel()->text(), u"Conversation");
    EXPECT_EQ(dock->hintLabel()->text(), u"Ctrl+J to close");
    // The history has a row for each of the three messages of the thread, the two stops with empty
    // content included. The request submitted next makes it four before any reply to it.
    EXPECT_EQ(dock->historyRows().size(), 3);
    // A request in progress joins the history.
    StoryChatIntent asked;
    asked.scope = *fixture.scope();
    asked.threadID = QStringLiteral("th-a");
    asked.content = QStringLiteral("Add a gull");
    state.session()->submit(asked);
    DecisionsFixture::settle();
    EXPECT_EQ(dock->historyRows().size(), 4);
    EXPECT_TRUE(dock->banner()->isVisible()) << "the decisions stay a press away";
    // Four rows may not push the body beyond its fixed limit, whatever height their content asks
    // for.
    EXPECT_LE(dock->body()->height(), StoryChatDock::kMaximumBodyHeight);
    QTest::keyClick(dock->closeButton(), Qt::Key_Escape);
    DecisionsFixture::settle();
    EXPECT_FALSE(state.dockPanel());
    EXPECT_FALSE(dock->panel()->isVisible());
}
