// The film hand-off card: its rules (when the main button may start, the summary, the director it names, the brief
// and the storyboard's arguments, what a failed creation says), and the card over a signed-in model whose workspace
// answers in process: a priced creation confirmed by the person or a spend rule (a refusal sends nothing more), the
// link, the chat re-read and the film opened; a link that failed and its retry, which creates nothing again.
#include "tests/films/FilmsTestSupport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/films/FilmHandoffRules.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// Sets only the title, the idea and the length. The script, style, speech language and status stay
// as the type has them, so a test adds just what it is about.
GeneralChat::FilmHandoff handoff(qint64 seconds = 60)
{
    GeneralChat::FilmHandoff made;
    made.title = QStringLiteral("The Map in the Nets");
    made.idea = QStringLiteral("A fisherman's daughter finds a map in the nets.");
    made.seconds = seconds;
    return made;
}

// The name repeats the id, so a failed comparison shows which director was picked. `available`
// marks one the account could take on; the tests give those ids of the form "task:cartoon".
AccountDirector director(const char *id, std::optional<QString> task, bool isDefault = false, bool locked = false,
    bool available = false)
{
    AccountDirector made;
    made.id = QString::fromLatin1(id);
    made.name = made.id;
    made.task = std::move(task);
    made.isDefault = isDefault;
    made.locked = locked;
    made.isAvailable = available;
    return made;
}

// A value that is no number gives -1, which no test here expects, so it shows up as a mismatch. A
// missing key makes at() throw and fails the test as well.
double number(const JSONValue::Object &object, const char *key)
{
    return object.at(QString::fromLatin1(key)).asNumber().value_or(-1);
}

} // namespace

TEST(FilmHandoffRules, TheMainButtonStartsWithAScriptOfOneTo12000CharactersAndTheDirectorNeedsAnAccount)
{
    // Exactly as long as the limit allows, so one character more crosses it.
    const QString limit(kHandoffScriptLimit, QLatin1Char('a'));
    GeneralChat::FilmHandoff withScript = handoff();
    // Far over the limit on purpose: only pasted text is measured, not a script that came with the
    // hand-off.
    withScript.script = QString(20000, QLatin1Char('s'));
    struct Case {
        const char *what;
        GeneralChat::FilmHandoff handoff;
        // True when the person chose to bring a script. Then there must be text to send, from the
        // hand-off or pasted; when false, the idea is enough.
        bool ownScript;
        QString pasted;
        FilmHandoffPlace place;
        bool working;
        // Matters only for the director: the first case may start in the storyboard while signed
        // out, and the third may not with the director.
        bool signedIn;
        bool expected;
    };
    // Each refusal has a neighbour that is allowed and differs in one value: signed in or out, one
    // character or only white space, 12,000 or 12,001. The combining marks case holds twice the
    // limit in UTF-16 units, so a check of QString::size() would refuse it.
    const Case cases[] = {
        {"storyboard, nothing pasted", handoff(), false, {}, FilmHandoffPlace::storyboard, false, false, true},
        {"director signed in", handoff(), false, {}, FilmHandoffPlace::agent, false, true, true},
        {"director signed out", handoff(), false, {}, FilmHandoffPlace::agent, false, false, false},
        {"working", handoff(), false, {}, FilmHandoffPlace::storyboard, true, true, false},
        {"own script, only white space", handoff(), true, QStringLiteral(" \n\t "), FilmHandoffPlace::storyboard, false, true, false},
        {"own script, one character", handoff(), true, QStringLiteral("x"), FilmHandoffPlace::storyboard, false, true, true},
        {"own script, 12,000", handoff(), true, limit, FilmHandoffPlace::storyboard, false, true, true},
        {"own script, 12,001", handoff(), true, limit + u'a', FilmHandoffPlace::storyboard, false, true, false},
        // Trimming counts for the limit: the counter would read 12,020.
        {"own script, 12,000 and spaces", handoff(), true, limit + QString(20, u' '), FilmHandoffPlace::storyboard, false, true, true},
        // Characters as the person sees them: an accented letter written with a combining mark is one.
        {"own script, combining marks", handoff(), true, QString(kHandoffScriptLimit, QLatin1Char('e')).replace(u'e', QStringLiteral("e\u0301")),
            FilmHandoffPlace::storyboard, false, true, true},
        // The hand-off's own script is never held to the limit, and pasted text is then ignored.
        {"hand-off script", withScript, true, {}, FilmHandoffPlace::storyboard, false, true, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(canCreateFilm(each.handoff, each.ownScript, each.pasted, each.place, each.working, each.signedIn),
            each.expected);
    }
    // The hand-off's script wins even over pasted text. Pasted text counts only while the person's
    // own script is chosen, and it is trimmed, "  mine \n" becoming "mine". If nothing is left the
    // answer is empty, not an empty text.
    EXPECT_EQ(handoffScriptToSend(withScript, true, QStringLiteral("mine")), withScript.script);
    EXPECT_EQ(handoffScriptToSend(handoff(), true, QStringLiteral("  mine \n")), QStringLiteral("mine"));
    EXPECT_EQ(handoffScriptToSend(handoff(), false, QStringLiteral("mine")), std::nullopt);
    EXPECT_EQ(handoffScriptToSend(handoff(), true, QStringLiteral(" ")), std::nullopt);

    GeneralChat::FilmHandoff made = handoff();
    made.status = QStringLiteral("made");
    // The status alone is not enough: without a storyboard id there is no film to open, so the
    // hand-off does not yet count as made.
    EXPECT_FALSE(filmHandoffIsMade(made));
    made.storyboardID = QStringLiteral("42");
    EXPECT_TRUE(filmHandoffIsMade(made));
}

TEST(FilmHandoffRules, SummaryReadsSecondsThenMinutesTheRatioAndTheStyle)
{
    struct Case {
        qint64 seconds;
        std::optional<QString> style;
        const char *expected;
    };
    // The form changes at 60: 59 reads "59 s" and 60 reads "1:00". Minutes do not roll over into
    // hours, so 3600 is "60:00", and the seconds keep two digits. The style is added only when
    // there is one.
    const Case cases[] = {
        {45, std::nullopt, "45 s · 9:16"},
        {59, QStringLiteral("Noir"), "59 s · 9:16 · Noir"},
        {60, std::nullopt, "1:00 · 9:16"},
        {90, QStringLiteral("Noir"), "1:30 · 9:16 · Noir"},
        {3600, std::nullopt, "60:00 · 9:16"},
    };
    for (const Case &each : cases) {
        GeneralChat::FilmHandoff shown = handoff(each.seconds);
        shown.style = each.style;
        // The language is given so that the text does not depend on the machine's locale. The
        // expected text is read as UTF-8 because of the middle dot.
        EXPECT_EQ(filmHandoffSummary(shown, QStringLiteral("en")), QString::fromUtf8(each.expected));
    }
}

TEST(FilmHandoffRules, StoryboardArgumentsHoldTheLengthAndCountScenesByTenSeconds)
{
    struct Case {
        qint64 seconds;
        double duration;
        double scenes;
    };
    // The length is held between 10 and 3600 seconds, then the scenes are that length divided by
    // ten, rounded up and at most 75. 61 gives 6.1 and so 7 scenes; 1000 would give 100 and is cut
    // to 75; 4000 first becomes 3600. Zero and negative lengths become 10 seconds and one scene.
    const Case cases[] = {{0, 10, 1}, {5, 10, 1}, {10, 10, 1}, {11, 11, 2}, {61, 61, 7}, {95, 95, 10}, {750, 750, 75},
        {1000, 1000, 75}, {4000, 3600, 75}, {99999, 3600, 75}, {-30, 10, 1}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.seconds);
        const JSONValue::Object arguments = handoffStoryboardArguments(handoff(each.seconds), std::nullopt);
        EXPECT_EQ(number(arguments, "target_duration"), each.duration);
        EXPECT_EQ(number(arguments, "scenes_count"), each.scenes);
    }

    // Without a speech language or a style neither key is sent; the script stands for the idea, cut to 12,000.
    GeneralChat::FilmHandoff plain = handoff(30);
    // Compares the whole object, so a `language` or `style` key sent with an empty value would
    // fail here. 30 seconds make three scenes.
    EXPECT_EQ(JSONValue(handoffStoryboardArguments(plain, std::nullopt)),
        JSONValue::parse(R"({"idea": "A fisherman's daughter finds a map in the nets.", "target_duration": 30,
            "aspect_ratio": "9:16", "output_mode": "video", "scenes_count": 3})"));
    plain.speechLanguage = QStringLiteral("de");
    plain.style = QStringLiteral("Noir");
    const JSONValue::Object full = handoffStoryboardArguments(plain, QString(13000, QLatin1Char('w')));
    // The 13,000 characters are cut, not refused, and take the place of the idea under the same
    // key.
    EXPECT_EQ(full.at(QStringLiteral("idea")).asString()->size(), kHandoffScriptLimit);
    EXPECT_EQ(full.at(QStringLiteral("language")), JSONValue(QStringLiteral("de")));
    EXPECT_EQ(full.at(QStringLiteral("style")), JSONValue(QStringLiteral("Noir")));
    // Made from the message id alone, so the quote, the confirmed call and a later attempt for the
    // same message carry the same operation id.
    EXPECT_EQ(filmHandoffOperationID(QStringLiteral("c1-m6")), QStringLiteral("film-handoff-c1-m6"));
}

TEST(FilmHandoffRules, TheBriefHoldsTheLengthNamesTheDirectorAndCarriesTheMessage)
{
    // Five seconds is below the least length, so the brief below carries "10", the same lower
    // bound as for the storyboard, but as text.
    GeneralChat::FilmHandoff idea = handoff(5);
    idea.style = QStringLiteral("Noir");
    const ChatHandoffLink link{QStringLiteral("chat-1"), QStringLiteral("c1-m6")};
    // A director the account does not have yet has no id of its own to send, so the brief names
    // the task and leaves the agent id empty.
    const StoryChatBrief byTask = handoffBrief(idea, link,
        director("task:cartoon", QStringLiteral("cartoon"), false, false, true), QStringLiteral("scope-1"), std::nullopt);
    EXPECT_EQ(byTask.draft.duration, QStringLiteral("10"));
    // The hand-off has no speech language here; this is the value the brief takes then. The second
    // brief below sets one and gets "en".
    EXPECT_EQ(byTask.draft.language, QStringLiteral("ru"));
    EXPECT_EQ(byTask.draft.agentTask, QStringLiteral("cartoon"));
    EXPECT_EQ(byTask.draft.agentID, std::nullopt);
    EXPECT_EQ(byTask.draft.agentScope, QStringLiteral("scope-1"));
    EXPECT_EQ(byTask.draft.chatHandoff, link);
    EXPECT_EQ(byTask.draft.title, idea.title);
    EXPECT_EQ(byTask.draft.choicesVersion, 2);
    // Set although the length came from the hand-off: the brief counts it as chosen.
    EXPECT_EQ(byTask.draft.durationChosen, true);
    EXPECT_EQ(byTask.style, QStringLiteral("Noir"));

    // Above the upper bound, so the length is cut to 3600.
    idea.seconds = 4000;
    idea.speechLanguage = QStringLiteral("en");
    // This director has a task too, but being the account's own it is named by id and the task is
    // left out. A brief carries one of the two, not both.
    const StoryChatBrief byID = handoffBrief(idea, link, director("agent-7", QStringLiteral("ad")), QStringLiteral("s"),
        QStringLiteral("My script"));
    EXPECT_EQ(byID.draft.duration, QStringLiteral("3600"));
    EXPECT_EQ(byID.draft.language, QStringLiteral("en"));
    EXPECT_EQ(byID.draft.agentID, QStringLiteral("agent-7"));
    EXPECT_EQ(byID.draft.agentTask, std::nullopt);
    EXPECT_EQ(byID.draft.script, QStringLiteral("My script"));
    // Without a director neither field is set; the brief is still made and leaves the choice open.
    const StoryChatBrief nobody = handoffBrief(handoff(), link, std::nullopt, QStringLiteral("s"), std::nullopt);
    EXPECT_EQ(nobody.draft.agentID, std::nullopt);
    EXPECT_EQ(nobody.draft.agentTask, std::nullopt);
    EXPECT_EQ(nobody.style, QString());
}

// With a task: an own director of that task, then an available one, then the choice made without a
// task. Without a task: the current choice stays; failing that the default, a locked one, the
// first own, the first available.
TEST(FilmHandoffRules, DirectorChoiceFollowsTheTaskThenDefaultLockedFirstOwnAndFirstAvailable)
{
    const AccountDirector plain = director("plain", QStringLiteral("ad"));
    const AccountDirector kid = director("kid", QStringLiteral("cartoon"));
    const AccountDirector fallback = director("fallback", QStringLiteral("ad"), true);
    const AccountDirector locked = director("locked", std::nullopt, false, true);
    const AccountDirector offered = director("task:cartoon", QStringLiteral("cartoon"), false, false, true);
    // Stands before the cartoon director in the lists below, so a choice by position and a choice
    // by task give different results.
    const AccountDirector music = director("task:music", QStringLiteral("music"), false, false, true);
    struct Case {
        const char *what;
        HandoffDirectors directors;
        std::optional<QString> task;
        // The director chosen before. It is kept only when no task is named; with a task the lists
        // decide, and a current one that is not in them is dropped.
        std::optional<AccountDirector> current;
        std::optional<QString> expected;
    };
    // The third case shows the fall back: kid has the task cartoon but is only the current choice,
    // not in the lists, so the default takes over. With empty lists a task gives nobody, while
    // without a task the current director stays.
    const Case cases[] = {
        {"own of the task", {{plain, kid}, {offered}}, QStringLiteral("cartoon"), std::nullopt, QStringLiteral("kid")},
        {"available of the task", {{plain}, {music, offered}}, QStringLiteral("cartoon"), std::nullopt,
            QStringLiteral("task:cartoon")},
        {"no director of the task falls back", {{plain, fallback}, {}}, QStringLiteral("cartoon"), kid,
            QStringLiteral("fallback")},
        {"default", {{plain, locked, fallback}, {offered}}, std::nullopt, std::nullopt, QStringLiteral("fallback")},
        {"locked without a task", {{plain, locked}, {offered}}, std::nullopt, std::nullopt, QStringLiteral("locked")},
        {"first own", {{plain, kid}, {offered}}, std::nullopt, std::nullopt, QStringLiteral("plain")},
        {"first available", {{}, {music, offered}}, std::nullopt, std::nullopt, QStringLiteral("task:music")},
        {"a chosen director stays without a task", {{fallback}, {}}, std::nullopt, kid, QStringLiteral("kid")},
        {"an empty list with a task names none", {}, QStringLiteral("cartoon"), kid, std::nullopt},
        {"an empty list without a task keeps it", {}, std::nullopt, kid, QStringLiteral("kid")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        const std::optional<AccountDirector> chosen = chooseHandoffDirector(each.directors, each.task, each.current);
        // Compares ids only; an empty choice has to match an empty expectation.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, each.expected);
    }

    // Missing and non-array lists are empty; entries that are no director are passed over, in order.
    const auto answer = *JSONValue::parse(R"({"agents": [{"id": "a", "name": "A"}, {"name": "no id"}, 3,
        {"id": "b", "name": "B"}], "available": {"task": "ad"}})").asObject();
    // The object without an id and the number 3 are passed over, leaving a and b. `available`
    // holds an object instead of an array and counts as empty.
    const HandoffDirectors read = handoffDirectors(answer);
    ASSERT_EQ(read.own.size(), 2u);
    EXPECT_EQ(read.own[1].id, QStringLiteral("b"));
    EXPECT_TRUE(read.available.empty());
    EXPECT_TRUE(handoffDirectors({}).own.empty());
}

TEST(FilmHandoffRules, OnlyACreditsFailureWithAPricingPageOffersToBuy)
{
    // An idle workspace has no failure to tell, whether or not there is a pricing page.
    EXPECT_EQ(handoffCreationFailure(StoryboardWorkspaceState::idle(), true), std::nullopt);
    const StoryboardWorkspaceState credits = StoryboardWorkspaceState::failed(QStringLiteral("Insufficient credits"));
    ASSERT_TRUE(handoffCreationFailure(credits, true).has_value());
    EXPECT_TRUE(handoffCreationFailure(credits, true)->shortOfCredits);
    // Still a failure to show, but without the offer to buy, as there would be no page to send the
    // person to.
    EXPECT_FALSE(handoffCreationFailure(credits, false)->shortOfCredits);
    const auto other = handoffCreationFailure(StoryboardWorkspaceState::failed(QStringLiteral("The server is down")), true);
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(other->shortOfCredits);
}

namespace {

// The films fixture with the chat tools, the credits and the director changes attached; the workspace answers
// create_film (priced at `price` credits unless none), chat_make_film (failing while `linkFailure` is set),
// chat_read and list_agents. The card's host records what it was asked to open.
struct HandoffFixture : FilmsFixture {
    // Attaches the services to the model, registers the tools, sets the handlers and builds the
    // card last, so that the card finds everything in place on its first requests. The handlers
    // read `price` and `linkFailure` when called, so tests set them afterwards.
    HandoffFixture()
        : services(ChatServices::attach(*model))
        , directors(DirectorChanges::attach(*model))
        , credits(Credits::attach(*model))
    {
        // Owns the bytes that the pointers in `names` refer to. Growing the list may move the
        // QByteArray objects but not their buffers, so earlier pointers stay good; the list has to
        // live until setTools() has returned.
        QByteArrayList storage;
        std::vector<const char *> names{"list_films", "read_scenes", "film_status", "create_film",
            "storychat_read_thread", "storychat_read_message"};
        for (const QString &name : WorkspaceToolHub::toolNames())
            names.push_back(storage.emplace_back(name.toLatin1()).constData());
        for (const QString &name : ChatServices::chatToolNames())
            names.push_back(storage.emplace_back(name.toLatin1()).constData());
        setTools(workspaceProvider(), names);
        credits->followAccountScope();
        server.handlers[QStringLiteral("create_film")] = [this](const StoryboardToolCall &call) {
            // Counts the calls, not the films: a priced creation that is confirmed leaves two
            // entries, the quote and the confirmed call.
            creations.push_back(call.arguments);
            const auto confirmed = call.arguments.find(QStringLiteral("confirm"));
            // While there is a price, anything but `confirm` with the value true gets the quote
            // back and creates nothing. Without a price the first call creates.
            if (price && (confirmed == call.arguments.end() || confirmed->second != JSONValue(true)))
                return textResult(QStringLiteral(R"({"confirm_required": true, "cost_credits": %1})").arg(*price));
            // The id is a number here and the text "77" in the films list and in the link, so the
            // card has to bring it to one form.
            return jsonResult(R"({"storyboard_id": 77, "writing_started": true})");
        };
        server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"films": [{"storyboard_id": "77", "title": "The Map", "output_mode": "video"}]})");
        };
        server.handlers[QStringLiteral("chat_make_film")] = [this](const StoryboardToolCall &call) {
            // Recorded before the failure is answered, so attempts that fail are counted as well.
            links.push_back(call.arguments);
            if (linkFailure)
                return textResult(*linkFailure, true);
            return jsonResult(R"({"linked": true})");
        };
        server.handlers[QStringLiteral("list_agents")] = [](const StoryboardToolCall &) {
            // Noir is the default and Kid has the task cartoon, so a hand-off without a task and
            // one for a cartoon lead to different directors.
            return jsonResult(R"({"agents": [{"id": "agent-noir", "name": "Noir", "task": "ad", "default": true},
                {"id": "agent-kid", "name": "Kid", "task": "cartoon"}], "available": [{"task": "music_video", "name": "Music"}]})");
        };
        // The card leaves opening and re-reading to its host. This one only notes the requests, so
        // no film section or chat is needed; its refresh ends at once.
        FilmHandoffCardState::Host host;
        host.openFilm = [this](const StoryChatConversation &film) { openedFilms.push_back(film.project.id); };
        host.openTool = [this](AppTool tool) { openedTools.push_back(tool); };
        host.refresh = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        // 61 seconds is just past a whole number of scenes, so the creation has to send seven, not
        // six.
        card = new FilmHandoffCard(*model, handoff(61), ChatHandoffLink{QStringLiteral("chat-1"), QStringLiteral("c1-m6")},
            std::move(host));
        card->show();
        fit();
    }
    // The card is not owned by the fixture's model. Deleting it in the destructor's body puts it
    // before the members and the base, while the model it refers to is still there.
    ~HandoffFixture() { delete card; }

    // The card at its widest, as high as it needs there.
    void fit()
    {
        // Lets pending layout work finish first, so that the height asked for next belongs to the
        // card's present content. Call it again after the content has changed and before a
        // screenshot.
        QCoreApplication::processEvents();
        card->resize(FilmHandoffCard::kMaximumWidth, card->heightForWidth(FilmHandoffCard::kMaximumWidth));
    }

    // Needed by the tests of the creation: the card starts with the director chosen.
    void chooseStoryboard() { card->storyboardOption()->click(); }

    // Presses the main button and waits until the card has finished or asks to confirm a price.
    void press()
    {
        card->mainButton()->click();
        // The card goes on working while it asks about the price, so waiting for the end alone
        // would time out on a priced creation. Callers then check which of the two happened.
        EXPECT_TRUE(waitUntil([&] { return !card->state().working() || card->confirmation(); }));
    }

    ChatServices *services;
    DirectorChanges *directors;
    Credits *credits;
    FilmHandoffCard *card = nullptr;
    // Empty means free: the film is created by the first call, without a question.
    std::optional<double> price;
    // The text the link is refused with. Resetting it lets the next attempt work.
    std::optional<QString> linkFailure;
    std::vector<JSONValue::Object> creations;
    std::vector<JSONValue::Object> links;
    std::vector<QString> openedFilms;
    std::vector<AppTool> openedTools;
    // How often the card asked its host to read the chat again.
    int refreshes = 0;
};

} // namespace

TEST(FilmHandoffCard, APricedCreationShowsTheQuoteAndADeclineSendsNothingMore)
{
    HandoffFixture fixture;
    // Set after the card was built, which is early enough because the handler looks at it when
    // called.
    fixture.price = 30;
    fixture.chooseStoryboard();
    EXPECT_TRUE(fixture.card->creditsNote()->isVisible());
    EXPECT_EQ(fixture.card->mainButton()->text(), QStringLiteral("Create in Storyboard"));
    fixture.press();
    ASSERT_NE(fixture.card->confirmation(), nullptr);
    EXPECT_TRUE(fixture.card->confirmation()->informativeText().contains(QStringLiteral("Nothing is charged until you confirm.")));
    // Disabled while the question is open, so a second creation cannot be started beside it.
    EXPECT_FALSE(fixture.card->mainButton()->isEnabled());
    QAbstractButton *cancel = fixture.card->confirmationButton(QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !fixture.card->state().working(); }));
    // The quote only: nothing created, nothing linked, no failure shown, the button ready again.
    ASSERT_EQ(fixture.creations.size(), 1u);
    // The first call asks for the price and must not carry the key at all.
    EXPECT_EQ(fixture.creations[0].count(QStringLiteral("confirm")), 0u);
    EXPECT_TRUE(fixture.links.empty());
    EXPECT_FALSE(fixture.card->failureLabel()->isVisible());
    EXPECT_TRUE(fixture.card->mainButton()->isEnabled());
    // A refusal is not a failure: the workspace goes back to idle and has no message left over for
    // the next attempt.
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::idle());
}

TEST(FilmHandoffCard, AConfirmedCreationRepeatsItsOperationLinksTheMessageAndOpensTheFilm)
{
    HandoffFixture fixture;
    fixture.price = 30;
    fixture.chooseStoryboard();
    fixture.press();
    ASSERT_NE(fixture.card->confirmation(), nullptr);
    saveUiScreenshot(*fixture.card->confirmation(), QStringLiteral("FilmHandoffCard-quote"));
    // The button names the quoted price, so it is found only if the 30 credits of the answer
    // reached the question.
    QAbstractButton *confirm = fixture.card->confirmationButton(QStringLiteral("Confirm · 30 cr"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // Covers the whole chain of creation, link, re-read and opening, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return !fixture.card->state().working(); }, std::chrono::seconds(10)));

    // The confirmed call repeats the quote's arguments and op_id, with the quoted price.
    ASSERT_EQ(fixture.creations.size(), 2u);
    JSONValue::Object quoted = fixture.creations[0];
    EXPECT_EQ(quoted.at(QStringLiteral("op_id")), JSONValue(QStringLiteral("film-handoff-c1-m6")));
    // The 61 seconds of the fixture's hand-off: within the bounds, so sent unchanged, and 6.1
    // rounds up to seven scenes.
    EXPECT_EQ(number(quoted, "target_duration"), 61);
    EXPECT_EQ(number(quoted, "scenes_count"), 7);
    JSONValue::Object confirmed = fixture.creations[1];
    EXPECT_EQ(confirmed.at(QStringLiteral("confirm")), JSONValue(true));
    // The price the person agreed to goes along with the confirmation.
    EXPECT_EQ(number(confirmed, "expected_cost"), 30);
    // With the two added keys removed, the rest must equal the quote's arguments exactly, so a
    // changed or extra argument in the confirmed call is caught.
    confirmed.erase(QStringLiteral("confirm"));
    confirmed.erase(QStringLiteral("expected_cost"));
    EXPECT_EQ(JSONValue(confirmed), JSONValue(quoted));

    // One link for two creation calls: the quote links nothing.
    ASSERT_EQ(fixture.links.size(), 1u);
    EXPECT_EQ(JSONValue(fixture.links[0]), JSONValue::parse(R"({"chat_id": "chat-1", "message_id": "c1-m6",
        "storyboard_id": "77", "mode": "storyboard"})"));
    EXPECT_EQ(fixture.refreshes, 1);
    // The films list does not hold the storyboard: it opens in the storyboard editor, where it was selected.
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("77"));
    EXPECT_EQ(fixture.openedTools, std::vector<AppTool>{AppTool::storyboards});
    EXPECT_TRUE(fixture.openedFilms.empty());
    EXPECT_FALSE(fixture.card->failureLabel()->isVisible());
}

TEST(FilmHandoffCard, ASpendRulePassesThePriceWithoutAsking)
{
    HandoffFixture fixture;
    fixture.price = 30;
    // 30 credits lie within the rule's limit of 50 for productions and within the balance of 100,
    // so the price passes without a question.
    fixture.credits->spendRules().setLimit(50, SpendKind::production);
    fixture.credits->setStoryChatBalance(100);
    fixture.chooseStoryboard();
    fixture.press();
    ASSERT_TRUE(waitUntil([&] { return !fixture.card->state().working(); }, std::chrono::seconds(10)));
    EXPECT_EQ(fixture.card->confirmation(), nullptr);
    // The rule answers the question, it does not skip the quote: there are still two calls, the
    // first for the price and the second confirmed.
    ASSERT_EQ(fixture.creations.size(), 2u);
    EXPECT_EQ(fixture.links.size(), 1u);
    // What the rule let through is reported afterwards as a notice of the same kind, so the
    // spending does not go unseen.
    ASSERT_TRUE(fixture.credits->spendNotice().has_value());
    EXPECT_EQ(fixture.credits->spendNotice()->kind, SpendKind::production);
}

TEST(FilmHandoffCard, AFailedLinkShowsItsRowAndTryAgainLinksWithoutCreatingAgain)
{
    HandoffFixture fixture;
    // No price is set in this test, so one press makes one creation call and goes straight on to
    // the link.
    fixture.linkFailure = QStringLiteral("The chat is busy.");
    fixture.chooseStoryboard();
    fixture.press();
    ASSERT_TRUE(waitUntil([&] { return !fixture.card->state().working(); }, std::chrono::seconds(10)));
    ASSERT_EQ(fixture.creations.size(), 1u);
    ASSERT_TRUE(fixture.card->tryAgainButton()->isVisible());
    // Only the beginning is compared; the reason given by the workspace follows it.
    EXPECT_TRUE(fixture.card->linkFailureLabel()->text().startsWith(
        QStringLiteral("The film was made, but this card could not be linked to it: ")));
    // The film exists and is shown all the same.
    EXPECT_EQ(fixture.openedTools, std::vector<AppTool>{AppTool::storyboards});
    fixture.fit();
    saveUiScreenshot(*fixture.card, QStringLiteral("FilmHandoffCard-linkFailure"));

    // A retry that fails again keeps the row; one that works ends it and re-reads the chat.
    const int refreshes = fixture.refreshes;
    // A different text from the first failure, so the wait below can tell a renewed row from the
    // old one.
    fixture.linkFailure = QStringLiteral("Still busy.");
    fixture.card->tryAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fixture.links.size() == 2; }));
    // The attempt is recorded while it is being answered, before the card has seen the result, so
    // the text needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return fixture.card->linkFailureLabel()->text().contains(QStringLiteral("Still busy.")); }));
    fixture.linkFailure.reset();
    fixture.card->tryAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !fixture.card->tryAgainButton()->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return fixture.refreshes == refreshes + 1; }));
    EXPECT_EQ(fixture.links.size(), 3u);
    // The third attempt sends the same arguments as the first: the card kept the film it had made
    // and did not look for it again.
    EXPECT_EQ(JSONValue(fixture.links[2]), JSONValue(fixture.links[0]));
    // Still the one creation from the start. Creating again on a retry would make a second film.
    EXPECT_EQ(fixture.creations.size(), 1u);
}

TEST(FilmHandoffCard, TheDirectorOptionNamesTheTasksDirectorAndContinuingHandsTheBriefOver)
{
    HandoffFixture fixture;
    // The director is the place chosen at the start; no option has been clicked yet.
    EXPECT_EQ(fixture.card->mainButton()->text(), QStringLiteral("Continue with the director"));
    // No task: the account's default director.
    ASSERT_TRUE(waitUntil([&] { return fixture.card->state().director().has_value(); }));
    EXPECT_EQ(fixture.card->state().director()->id, QStringLiteral("agent-noir"));
    EXPECT_TRUE(fixture.card->agentOption()->detail().contains(QStringLiteral("“Noir”")));
    GeneralChat::FilmHandoff cartoon = handoff(5);
    cartoon.agentTask = QStringLiteral("cartoon");
    fixture.card->state().setHandoff(cartoon);
    // A new task on the same card has to replace the director already chosen, here the default
    // Noir by Kid.
    ASSERT_TRUE(waitUntil([&] { return fixture.card->state().director()->id == QLatin1String("agent-kid"); }));
    fixture.card->haveMyOwnButton()->click();
    fixture.card->scriptEditor()->setPlainText(QStringLiteral("Fog over the pier."));
    // The text has 18 characters, counting its three spaces and the full stop.
    EXPECT_EQ(fixture.card->counterLabel()->text(), QStringLiteral("18 / 12000"));
    fixture.fit();
    saveUiScreenshot(*fixture.card, QStringLiteral("FilmHandoffCard-choosing"));

    fixture.card->mainButton()->click();
    // The main button creates nothing for this place; it leaves a brief for the director section
    // to pick up.
    ASSERT_TRUE(waitUntil([&] { return fixture.directors->briefRequest().has_value(); }));
    const DirectorBriefDraft &draft = fixture.directors->briefRequest()->draft;
    EXPECT_EQ(draft.agentID, QStringLiteral("agent-kid"));
    // Five seconds were asked for and the lower bound of ten applies.
    EXPECT_EQ(draft.duration, QStringLiteral("10"));
    EXPECT_EQ(draft.chatHandoff, (ChatHandoffLink{QStringLiteral("chat-1"), QStringLiteral("c1-m6")}));
    EXPECT_TRUE(fixture.creations.empty());
}

// The two places a film can be made, each with its description under its title, in a chat's column as the thread
// lays it out: wider than the card (the card keeps its largest width), as wide, and narrow. Each option is as high
// as its wrapped texts, every line of them inside it, one option under the other, all inside the card.
TEST(FilmHandoffCard, ThePlaceOptionsAreAsHighAsTheirWrappedDescriptionsInAnyColumn)
{
    // Declared before the fixture and so destroyed after it. The fixture deletes the card, which
    // leaves the column by itself; in the other order the column would delete its child first and
    // the fixture would delete it a second time.
    QWidget column;
    HandoffFixture fixture;
    // The option names the director, so its text and height change when the director arrives.
    // Measuring earlier would check a layout that is about to change.
    ASSERT_TRUE(waitUntil([&] { return fixture.card->state().director().has_value(); }));
    auto *stack = new QVBoxLayout(&column);
    // Without margins the card is offered the full column width, so the three widths mean what
    // they say.
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(fixture.card);
    column.show();
    for (const int width : {800, FilmHandoffCard::kMaximumWidth, 420}) {
        SCOPED_TRACE(width);
        // The height follows from the width, since wrapped texts need more lines in a narrow
        // column. The events after it let the layout settle before anything is measured.
        column.resize(width, column.heightForWidth(width));
        QCoreApplication::processEvents();
        saveUiScreenshot(column, QStringLiteral("FilmHandoffCard-places-%1").arg(width));
        // Starts empty for each width. An empty rectangle intersects nothing, so the first option
        // passes and the second is checked against it.
        QRect above;
        for (FilmPlaceOption *option : {fixture.card->agentOption(), fixture.card->storyboardOption()}) {
            SCOPED_TRACE(option->objectName().toStdString());
            // Mapped into the card's coordinates, so that both options and the card's own
            // rectangle can be compared whatever widgets lie between.
            const QRect place(option->mapTo(fixture.card, QPoint(0, 0)), option->size());
            EXPECT_TRUE(fixture.card->rect().contains(place)) << "within the card";
            EXPECT_FALSE(place.intersects(above)) << "under the option above";
            above = place;
            for (QLabel *text : option->findChildren<QLabel *>()) {
                // Hidden or empty labels take no room and have no lines to check.
                if (!text->isVisible() || text->text().isEmpty())
                    continue;
                SCOPED_TRACE(text->text().toStdString());
                // A wrapped label is measured at the width it really has; its size hint may assume
                // another width. A label on one line needs just its hint.
                const int needed = text->wordWrap() ? text->heightForWidth(text->width()) : text->sizeHint().height();
                EXPECT_GE(text->height(), needed) << "every line laid out";
                // pos() is relative to the label's parent, so this holds for labels that are
                // direct children of the option.
                EXPECT_TRUE(option->rect().contains(QRect(text->pos(), text->size()))) << "inside its option";
            }
        }
    }
}

TEST(FilmHandoffCard, AMadeHandoffOpensItsFilmWhereItWasMade)
{
    HandoffFixture fixture;
    GeneralChat::FilmHandoff made = handoff();
    made.status = QStringLiteral("made");
    made.storyboardID = QStringLiteral("77");
    // Decides both the button's text and where the film opens: "storyboard" leads to the
    // storyboard editor, "agent" to the film section.
    made.mode = QStringLiteral("storyboard");
    fixture.card->state().setHandoff(made);
    EXPECT_TRUE(fixture.card->openButton()->isVisible());
    EXPECT_EQ(fixture.card->openButton()->text(), QStringLiteral("Open in Storyboard"));
    fixture.card->openButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !fixture.openedTools.empty(); }, std::chrono::seconds(10)));
    // Selected as well as opened, so the editor shows this storyboard and not the one it had
    // before.
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("77"));
    EXPECT_EQ(fixture.openedTools, std::vector<AppTool>{AppTool::storyboards});

    // Made with a director: the film section opens the listed film.
    fixture.films = {{QStringLiteral("th-9"), QStringLiteral("The Map"), 3, 0, std::nullopt}};
    // The same object is changed and set again, so the card also has to move from one made
    // hand-off to another. The id belongs to the film just listed, whose thread is th-9.
    made.mode = QStringLiteral("agent");
    made.storyboardID = QStringLiteral("sb-th-9");
    fixture.card->state().setHandoff(made);
    EXPECT_EQ(fixture.card->openButton()->text(), QStringLiteral("Open film"));
    fixture.card->openButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !fixture.openedFilms.empty(); }, std::chrono::seconds(10)));
    // The host gets the conversation found in the films list, recorded here by its project id.
    EXPECT_EQ(fixture.openedFilms, std::vector<QString>{QStringLiteral("sb-th-9")});
}
