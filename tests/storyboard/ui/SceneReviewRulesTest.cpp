// The scene review's rules without a screen: the report read from a scene's detail object (steps and their
// findings, hidden-step and hidden-take notes, takes, the scene a reply is for), the director notice, the footage
// rows and the preparation section with its confirmation.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storyboard/ui/scenereview/SceneReviewRules.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Parses a literal and hands back its root object. The result is dereferenced unchecked, so the
// literal must be valid JSON with an object at its root.
JSONValue::Object reviewDetail(const char *json)
{
    return *JSONValue::parse(json).asObject();
}

// Pins the interface language to English for its scope, because the expected texts below are
// English. The destructor clears the choice instead of putting an earlier one back. Give the
// object a name: an unnamed temporary would be destroyed at the end of its own statement, before
// the rules run.
struct ReviewEnglish {
    ReviewEnglish() { AppLanguage::setChosen(QStringLiteral("en")); }
    ~ReviewEnglish() { AppLanguage::setChosen(std::nullopt); }
};

// Reads a footage check the way the rules receive it. The dereference needs a literal that
// fromJSON accepts; the literals in these tests all carry "ok".
SceneFootageCheck footageCheck(const char *json)
{
    // fromJSON takes a pointer, so the parsed value needs a name and must live through the call.
    const JSONValue value = JSONValue::parse(json);
    return *SceneFootageCheck::fromJSON(&value);
}

} // namespace

// Feeds one detail object that mixes well-formed entries with misfits, to fix which misfits are
// dropped and which still take a place in the model.
TEST(SceneReviewRules, ReportReadsStepsFindingsAndNotes)
{
    ReviewEnglish english;
    // Of the six violations three survive: the object, the plain text and the number 3. The empty
    // object, the empty array and null leave no finding.
    const AgentReportModel model = agentReportModel(reviewDetail(R"({
        "agent_prep": {"error": false, "earlier_steps_hidden": "2", "steps": [
            {"step": "shot_plan", "at": "17:42", "text": "Two beats.", "violations": [
                {"rule": "Keep the speaker in frame", "where": "", "fix": "Hold on Theo", "note": null},
                "plain finding", 3, {}, [], null]},
            "not a step"]},
        "takes": [
            {"url": "https://media.example.com/a.mp4", "created_at": "17:50", "current": "true"},
            {"url": "https://media.example.com/b.mp4", "current": true},
            {"created_at": "no address"},
            {"older_takes_hidden": 0},
            7]})"));
    EXPECT_TRUE(model.hasPreparation);
    // The error is kept as text, so a JSON false arrives as the word "false" and not as an absent
    // error.
    EXPECT_EQ(model.preparationError, QStringLiteral("false"));
    // Two array elements give two steps. The string "not a step" is not skipped: it becomes an
    // empty step, checked below. The assertion stops the test before the indexing that follows.
    ASSERT_EQ(model.steps.size(), 2u);
    // A finding joins its non-empty parts with line breaks: the rule and the fix remain, while the
    // empty "where" and the null "note" add no blank line. The number 3 turns into the text "3".
    EXPECT_EQ(model.steps[0], (AgentReportStep{QStringLiteral("shot_plan"), QStringLiteral("17:42"), QStringLiteral("Two beats."),
                                  {QStringLiteral("Keep the speaker in frame\nHold on Theo"), QStringLiteral("plain finding"),
                                      QStringLiteral("3")}}));
    EXPECT_EQ(model.steps[1], AgentReportStep{});
    // The count came as the string "2", so numeric text is accepted as well as a number.
    EXPECT_TRUE(model.earlierStepsHidden);
    ASSERT_TRUE(model.takes);
    // Five entries in, five takes out, in the same order. A missing time shows as a dash, a
    // missing address stays empty, and the bare 7 gives a take with nothing but defaults.
    const std::vector<AgentReportTake> takes{
        // Only the JSON true makes a take the one in the film.
        {QStringLiteral("https://media.example.com/a.mp4"), QStringLiteral("17:50"), false, false},
        {QStringLiteral("https://media.example.com/b.mp4"), QStringLiteral("—"), true, false},
        {std::nullopt, QStringLiteral("no address"), false, false},
        // Older takes left out: noted whatever the count, 0 included.
        {std::nullopt, QStringLiteral("—"), false, true},
        {std::nullopt, QStringLiteral("—"), false, false},
    };
    EXPECT_EQ(*model.takes, takes);
}

// Separates a part that is absent from one that is present but empty, and fixes which hidden-step
// counts produce the note.
TEST(SceneReviewRules, HiddenCountsAndMissingParts)
{
    struct Case {
        const char *detail;
        bool hasPreparation;
        bool earlierHidden;
        bool takesReturned;
    };
    // The note for earlier steps needs a whole number above zero: 3 gives it, while 0, "2.5", -1
    // and "many" do not. An empty takes array counts as returned; a takes object, like a missing
    // member, does not. An agent_prep that is an array is no preparation.
    const Case cases[] = {
        {R"({"agent_prep": {"earlier_steps_hidden": 0}})", true, false, false},
        {R"({"agent_prep": {"earlier_steps_hidden": 3}, "takes": []})", true, true, true},
        {R"({"agent_prep": {"earlier_steps_hidden": "2.5"}})", true, false, false},
        {R"({"agent_prep": {"earlier_steps_hidden": -1}})", true, false, false},
        {R"({"agent_prep": {"earlier_steps_hidden": "many"}})", true, false, false},
        {R"({"agent_prep": [], "takes": {}})", false, false, false},
        {R"({})", false, false, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.detail);
        const AgentReportModel model = agentReportModel(reviewDetail(each.detail));
        EXPECT_EQ(model.hasPreparation, each.hasPreparation);
        EXPECT_EQ(model.earlierStepsHidden, each.earlierHidden);
        EXPECT_EQ(model.takes.has_value(), each.takesReturned);
        // No row has a steps list, so a preparation without one must read as zero steps.
        EXPECT_TRUE(model.steps.empty());
    }
    // A take's hidden count is a whole number from 0 up.
    EXPECT_FALSE(agentReportModel(reviewDetail(R"({"takes": [{"older_takes_hidden": 1.5}]})")).takes->front().olderTakesHidden);
    // Here the text "4" passes where the number 1.5 above fails: being whole matters, the JSON
    // type does not. Unlike the earlier-steps count, 0 is also accepted for takes.
    EXPECT_TRUE(agentReportModel(reviewDetail(R"({"takes": [{"older_takes_hidden": "4"}]})")).takes->front().olderTakesHidden);
}

// sceneDetail gets the whole reply and the uid that was asked for, and yields the scene only when
// the two uids agree as text. This keeps a reply about another scene out of the report.
TEST(SceneReviewRules, ReplyIsForTheSceneWhoseUidReadsTheSame)
{
    const QString seven = QStringLiteral("7");
    EXPECT_TRUE(sceneDetail(reviewDetail(R"({"scene": {"uid": 7, "agent_prep": {}}})"), seven));
    EXPECT_TRUE(sceneDetail(reviewDetail(R"({"scene": {"uid": "7"}})"), seven));
    // The refusals: another uid, 7.5 (not cut down to 7), a scene without a uid, a scene that is
    // not an object, and a uid at the root instead of inside "scene".
    EXPECT_FALSE(sceneDetail(reviewDetail(R"({"scene": {"uid": "8"}})"), seven));
    EXPECT_FALSE(sceneDetail(reviewDetail(R"({"scene": {"uid": 7.5}})"), seven));
    EXPECT_FALSE(sceneDetail(reviewDetail(R"({"scene": {}})"), seven));
    EXPECT_FALSE(sceneDetail(reviewDetail(R"({"scene": "7"})"), seven));
    EXPECT_FALSE(sceneDetail(reviewDetail(R"({"uid": "7"})"), seven));
    // A large number reads in plain text, never with a locale's grouping.
    EXPECT_TRUE(sceneDetail(reviewDetail(R"({"scene": {"uid": 12345}})"), QStringLiteral("12345")));
}

// The text test needs two phrases together: "set_film_agent" in exactly this case, and "no agent"
// in any case. The first text has both, the second has the tool name in capitals, the third lacks
// "no agent".
TEST(SceneReviewRules, DirectorNoticeByCodeOrByText)
{
    EXPECT_TRUE(needsDirector(QStringLiteral("Call set_film_agent first: this film has No Agent.")));
    EXPECT_FALSE(needsDirector(QStringLiteral("Call SET_FILM_AGENT first: this film has no agent.")));
    EXPECT_FALSE(needsDirector(QStringLiteral("set_film_agent failed.")));

    // The NO_AGENT code is enough by itself here: the message "No director." holds neither phrase
    // of the text test.
    EXPECT_TRUE(reportFailure(std::make_exception_ptr(StoryChatRemoteError(QStringLiteral("NO_AGENT"), QStringLiteral("No director."), std::nullopt))).director);
    // An error without that code is judged by its text. The capitals fail the match, so it stays
    // an ordinary failure and its words are passed on unchanged; the same text in lower case below
    // becomes the notice.
    const ReportFailure plain = reportFailure(std::make_exception_ptr(
        MCPClientError::transport(0, QStringLiteral("SET_FILM_AGENT: no agent"))));
    EXPECT_FALSE(plain.director);
    EXPECT_EQ(plain.text, QStringLiteral("SET_FILM_AGENT: no agent"));
    EXPECT_TRUE(reportFailure(std::make_exception_ptr(
        MCPClientError::transport(0, QStringLiteral("set_film_agent: no agent")))).director);
}

// Each check goes through footageRows with a redo price, a flag for the project engine and a
// language. Rows that do not apply stay empty, so the expectations test absence as well as
// wording.
TEST(SceneReviewRules, FootageRowsByOutcome)
{
    ReviewEnglish english;
    const QString en = QStringLiteral("en");

    // Short: amber, the shortfall row, and a redo button only with both a price and the project engine.
    const SceneFootageCheck shortCheck = footageCheck(R"({"ok": true, "identity": "ok", "blind": {"planned": 4, "on_screen": 1}})");
    // 1 of 4 counts as short although "ok" is true and the faces match, so the headline turns to
    // problems. The shortfall row takes the place of the counts line, which is expected to be
    // empty.
    FootageRows rows = footageRows(shortCheck, 2.6, true, en);
    EXPECT_EQ(rows.headline, QStringLiteral("Problems found"));
    EXPECT_EQ(rows.headlineTone, ReviewTone::amber);
    EXPECT_EQ(rows.shortfall, (FootageShortfall{QStringLiteral("Only 1 of 4 planned actions made it on screen"),
                                  QStringLiteral("Redo · 2.6 cr")}));
    EXPECT_FALSE(rows.counts);
    // Without the engine, or without a price on the next line, the shortfall row itself remains
    // and only its button title goes.
    EXPECT_FALSE(footageRows(shortCheck, 2.6, false, en).shortfall->redoTitle);
    EXPECT_FALSE(footageRows(shortCheck, std::nullopt, true, en).shortfall->redoTitle);

    // Two of four, nothing else wrong: the counts line and the good headline.
    rows = footageRows(footageCheck(R"({"ok": true, "blind": {"planned": 4, "on_screen": 2, "partial": 1}})"), 5, true, en);
    EXPECT_EQ(rows.headline, QStringLiteral("Faces and lines match"));
    EXPECT_EQ(rows.headlineTone, ReviewTone::mint);
    // A price and the engine are both given here, yet nothing offers a redo, because the button
    // title is a member of the shortfall row.
    EXPECT_FALSE(rows.shortfall);
    EXPECT_EQ(rows.counts, QStringLiteral("Planned actions on screen: 2 of 4"));
    EXPECT_EQ(rows.partial, QStringLiteral("Partly on screen: 1"));

    // 0 of 0 is counted, not short; a partial of 0 says nothing.
    rows = footageRows(footageCheck(R"({"ok": true, "blind": {"planned": 0, "on_screen": 0, "partial": 0}})"), 5, true, en);
    EXPECT_EQ(rows.counts, QStringLiteral("Planned actions on screen: 0 of 0"));
    EXPECT_FALSE(rows.partial);

    // Failed with matching verdicts: coral; both rows match; a stale check says so.
    rows = footageRows(footageCheck(R"({"ok": false, "stale": true, "identity": "ok", "dialogue": "ok"})"), std::nullopt, false, en);
    // "ok" being false decides the tone by itself: neither of the two matching verdicts softens it
    // to amber or mint.
    EXPECT_EQ(rows.headlineTone, ReviewTone::coral);
    EXPECT_TRUE(rows.staleNote);
    ASSERT_EQ(rows.verdicts.size(), 2u);
    EXPECT_EQ(rows.verdicts[0].status, QStringLiteral("matches"));
    EXPECT_EQ(rows.verdicts[1].status, QStringLiteral("matches"));

    // Verdicts: bad, none, unknown and missing.
    rows = footageRows(footageCheck(R"({"ok": true, "identity": "bad", "dialogue": "none"})"), std::nullopt, false, en);
    // The order of the rows is fixed: index 0 is the identity verdict, index 1 the dialogue
    // verdict.
    EXPECT_EQ(rows.verdicts[0], (FootageVerdictRow{QStringLiteral("Faces against the hero cards"),
                                    QStringLiteral("does not match"), QStringLiteral("xmark.circle.fill"), ReviewTone::coral}));
    EXPECT_EQ(rows.verdicts[1].status, QStringLiteral("nothing to check"));
    // An unknown verdict and a missing one read the same, and a missing one still has its row, so
    // indexing stays valid for a check that carries nothing but "ok".
    EXPECT_EQ(footageRows(footageCheck(R"({"ok": true, "identity": "unknown"})"), {}, false, en).verdicts[0].status,
        QStringLiteral("not checked"));
    EXPECT_EQ(footageRows(footageCheck(R"({"ok": true})"), {}, false, en).verdicts[1].status, QStringLiteral("not checked"));
}

TEST(SceneReviewRules, FootageCutsAndTimes)
{
    ReviewEnglish english;
    struct Case {
        const char *json;
        const char *language;
        std::optional<QString> cuts;
        std::optional<QString> longest;
    };
    // Seconds show at most one decimal: 4 stays "4", and 3.25, exactly halfway, becomes 3.2 and
    // not 3.3. In the German row the decimal comma follows the language argument, while the words
    // stay English because they follow the chosen interface language.
    const Case cases[] = {
        {R"({"ok": true, "dynamics": {"cuts": 2, "longest_static_s": 4}})", "en", QStringLiteral("Cuts: 2"),
            QStringLiteral("Longest static stretch: 4 s")},
        {R"({"ok": true, "dynamics": {"cuts": 2, "longest_static_s": 3.25}})", "en", QStringLiteral("Cuts: 2"),
            QStringLiteral("Longest static stretch: 3.2 s")},
        {R"({"ok": true, "dynamics": {"cuts": 2, "longest_static_s": 3.25}})", "de", QStringLiteral("Cuts: 2"),
            QStringLiteral("Longest static stretch: 3,2 s")},
        {R"({"ok": true, "dynamics": {"cuts": 0}})", "en", QStringLiteral("Cuts: 0"), std::nullopt},
        // A stretch without cuts shows nothing.
        {R"({"ok": true, "dynamics": {"longest_static_s": 4}})", "en", std::nullopt, std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.json);
        const FootageRows rows = footageRows(footageCheck(each.json), std::nullopt, false, QString::fromLatin1(each.language));
        EXPECT_EQ(rows.cuts, each.cuts);
        EXPECT_EQ(rows.longestStatic, each.longest);
    }
    // A step the agent names as an identifier reads as words; anything a person wrote stays as sent.
    const struct {
        // To be reworded, a name must be lower case with underscores between its parts; digits may
        // be a part, as in "pass_2_review". A single word, a capital, or an underscore at either
        // end leaves the name untouched, and an empty name stays empty.
        const char *name;
        const char *shown;
    } steps[] = {{"shot_plan", "Shot plan"}, {"cast_check", "Cast check"}, {"pass_2_review", "Pass 2 review"},
        {"Shot plan", "Shot plan"}, {"review", "review"}, {"Cast_Check", "Cast_Check"}, {"_hidden", "_hidden"},
        {"plan_", "plan_"}, {"", ""}};
    for (const auto &each : steps)
        EXPECT_EQ(agentStepTitle(QString::fromUtf8(each.name)), QString::fromUtf8(each.shown)) << each.name;
    // An ISO time in the language's short form; any other text as sent.
    EXPECT_EQ(checkedAtText(QStringLiteral("yesterday"), QStringLiteral("en")), QStringLiteral("yesterday"));
    // The check asks just for a change from the ISO text, so it does not depend on the exact short
    // form of the locale.
    EXPECT_NE(checkedAtText(QStringLiteral("2026-02-03T17:55:00Z"), QStringLiteral("en")), QStringLiteral("2026-02-03T17:55:00Z"));
    const FootageRows problems = footageRows(footageCheck(R"({"ok": true, "problems": ["one", "two"], "at": "later"})"), {}, false,
        QStringLiteral("en"));
    EXPECT_EQ(problems.problems, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(problems.checkedAt, QStringLiteral("later"));
}

// Walks the section through its states. The snapshots are filled by position: availability, quote,
// prices loading, start under way, started, error text, an optional left empty here, and the held
// start. Inserting a field in the middle would shift these values.
TEST(SceneReviewRules, PreparationSectionStates)
{
    ReviewEnglish english;
    using Availability = ScenePreparation::Availability;
    const QString en = QStringLiteral("en");
    // A quote lists the cost, the lines of its breakdown, the share of the balance in percent and
    // a fourth value left empty here.
    const ScenePreparation::Quote free{0, {}, std::nullopt, std::nullopt};
    const ScenePreparation::Quote priced{2.6, {QStringLiteral("Shot plan: 2")}, 12.5, std::nullopt};

    // A scene with a clip has no section.
    EXPECT_FALSE(preparationSection(PreparationSnapshot{Availability::ready, priced}, true, 0, en).visible);
    // Unknown: the headline only.
    EXPECT_EQ(preparationSection(PreparationSnapshot{}, false, 0, en), PreparationSection{true});

    PreparationSection section = preparationSection(PreparationSnapshot{Availability::unsupported}, false, 0, en);
    EXPECT_TRUE(section.unsupportedNote);
    EXPECT_FALSE(section.button);

    // While prices load there is no quote, so the progress text stands where the button would be.
    section = preparationSection(PreparationSnapshot{Availability::ready, std::nullopt, true}, false, 0, en);
    EXPECT_EQ(section.progress, QStringLiteral("Getting prices from the server…"));
    EXPECT_FALSE(section.button);

    section = preparationSection(PreparationSnapshot{Availability::ready, free}, false, 0, en);
    // Positions count from 0 and titles from 1: position 0 reads "scene 1", and position 2 further
    // down reads "scene 3". A cost of 0 is worded as free.
    EXPECT_EQ(section.button, (PreparationSection::Button{QStringLiteral("Prepare scene 1 · free"), true, false}));
    EXPECT_FALSE(section.shareLine);

    section = preparationSection(PreparationSnapshot{Availability::ready, priced, false, true}, false, 2, en);
    // A start under way keeps the title and its price but flips both button flags, compared with
    // the idle button above.
    EXPECT_EQ(section.button, (PreparationSection::Button{QStringLiteral("Prepare scene 3 · 2.6 cr"), false, true}));
    EXPECT_EQ(section.shareLine, QStringLiteral("12.5% of balance"));

    // A held start (its answer lost) reads Check again, with the lost text beside it and no share of the balance.
    section = preparationSection(
        PreparationSnapshot{Availability::ready, priced, false, false, false, paidCallLostText(), std::nullopt, true}, false, 2, en);
    EXPECT_EQ(section.button, (PreparationSection::Button{QStringLiteral("Check again"), true, false}));
    EXPECT_EQ(section.error, (ReportFailure{paidCallLostText(), false}));
    EXPECT_FALSE(section.shareLine);

    ScenePreparation::Quote noShare = priced;
    // A share of 0 is treated like no share, so "0% of balance" does not appear.
    noShare.shareOfBalance = 0;
    EXPECT_FALSE(preparationSection(PreparationSnapshot{Availability::ready, noShare}, false, 0, en).shareLine);

    // With the balance known, the share follows it rather than the quote's own figure: 30 of 120, then of 108 after
    // a charge of 12, to a tenth.
    const ScenePreparation::Quote thirty{30, {}, 25, std::nullopt};
    // 30 / 108 is 0.2777…, shown as 27.8%. Without a balance the quote's own 25 is used; a balance
    // of 0 drops the line, since no share can be computed from it.
    const struct {
        std::optional<double> balance;
        std::optional<QString> share;
    } balances[] = {
        {std::nullopt, QStringLiteral("25% of balance")},
        {120, QStringLiteral("25% of balance")},
        {108, QStringLiteral("27.8% of balance")},
        {0, std::nullopt},
    };
    for (const auto &each : balances) {
        SCOPED_TRACE(each.balance.value_or(-1));
        PreparationSnapshot state{Availability::ready, thirty};
        state.balance = each.balance;
        EXPECT_EQ(preparationSection(state, false, 0, en).shareLine, each.share);
    }

    // Once started, the label replaces the button even though the quote is still in the snapshot,
    // so the section offers no second start.
    section = preparationSection(PreparationSnapshot{Availability::ready, priced, false, false, true}, false, 0, en);
    EXPECT_EQ(section.startedLabel, QStringLiteral("Preparation started. It usually takes 2 to 5 minutes."));
    EXPECT_FALSE(section.button);

    // A changed price keeps the button beside the error; a missing director's error is the notice.
    const QString changed = QStringLiteral("The price changed and nothing was started. Check the new price.");
    section = preparationSection(PreparationSnapshot{Availability::ready, priced, false, false, false, changed}, false, 0, en);
    EXPECT_TRUE(section.button);
    EXPECT_EQ(section.error, (ReportFailure{changed, false}));
    section = preparationSection(
        PreparationSnapshot{Availability::ready, std::nullopt, false, false, false, QStringLiteral("NO_AGENT: set_film_agent: no agent")},
        false, 0, en);
    // The error reaches the section as plain text, so the notice comes from the two phrases inside
    // it.
    EXPECT_TRUE(section.error->director);
}

// The confirmation is built from the quote alone, so the price a person agrees to is the quoted
// one, with its fraction: 2.6 stays 2.6 and 12.5 is not rounded.
TEST(SceneReviewRules, ConfirmationNamesThePriceSentInItsTexts)
{
    ReviewEnglish english;
    const QString en = QStringLiteral("en");
    const PreparationConfirmation free = preparationConfirmation({0, {}, std::nullopt, std::nullopt}, en);
    EXPECT_EQ(free.title, QStringLiteral("Prepare this scene?"));
    EXPECT_EQ(free.confirmTitle, QStringLiteral("Prepare for free"));
    const PreparationConfirmation priced =
        preparationConfirmation({2.6, {QStringLiteral("Director review"), QStringLiteral("Shot plan: 2")}, std::nullopt, std::nullopt}, en);
    EXPECT_EQ(priced.confirmTitle, QStringLiteral("Prepare for 2.6 cr"));
    EXPECT_EQ(preparationConfirmation({12.5, {}, std::nullopt, std::nullopt}, en).confirmTitle,
        QStringLiteral("Prepare for 12.5 cr"));
    // The breakdown lines come first, one per line in the quote's order, followed by the fixed
    // explanation.
    EXPECT_EQ(priced.message, QStringLiteral("Director review\nShot plan: 2\nThe agent prepares the scene without shooting it. "
                                             "It usually takes 2 to 5 minutes."));
}
