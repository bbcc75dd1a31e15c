// The director brief's rules without its sheet: the brief coming back (stored, older idea only, fresh), its length
// fields, when it can be opened and what opening leaves behind; and the directors home's choices.
#include "Tessary/directors/DirectorBriefRules.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// The name repeats the id, and fields not set here, such as isDefault and showcase, keep their
// defaults.
AccountDirector director(const char *id, std::optional<QString> task = std::nullopt, bool available = false)
{
    AccountDirector agent;
    agent.id = QString::fromLatin1(id);
    agent.name = agent.id;
    agent.task = std::move(task);
    agent.isAvailable = available;
    return agent;
}

// The scope must equal the one the tests build their record keys with, or restoreBrief would not
// find those records. accountHasFilms is left at its default, which gives the 15 s start.
BriefOpening opening(AccountDirector agent)
{
    BriefOpening open;
    open.director = std::move(agent);
    open.scope = QStringLiteral("abc123");
    open.interfaceLanguage = QStringLiteral("en");
    return open;
}

// A draft that passes isComplete(), so a test can spoil one part and know what caused the refusal.
// It names "noir" as its director, keeps the default language and sets no choicesVersion.
DirectorBriefDraft complete()
{
    DirectorBriefDraft draft;
    draft.idea = QStringLiteral("A lighthouse keeper waits out a storm");
    draft.duration = QStringLiteral("90");
    draft.aspectRatio = QStringLiteral("16:9");
    draft.agentID = QStringLiteral("noir");
    return draft;
}

} // namespace

TEST(DirectorBriefRules, ABriefComesBackFromItsRecordElseFromTheOlderIdeaElseFresh)
{
    // One store serves the whole test, and each step builds on the records left by the steps
    // before it, so their order matters.
    MemoryDefaults defaults;
    const AccountDirector noir = director("noir");

    // Nothing stored: the interface language, 15 s in an account without films (60 s with some).
    RestoredBrief fresh = restoreBrief(defaults, DirectorBriefDraft{}, opening(noir));
    EXPECT_TRUE(fresh.draft.idea.isEmpty());
    EXPECT_EQ(fresh.draft.language, QStringLiteral("en"));
    EXPECT_EQ(fresh.draft.duration, QStringLiteral("15"));
    EXPECT_EQ(fresh.fields, (BriefLengthFields{QStringLiteral("0"), QStringLiteral("15")}));
    EXPECT_EQ(fresh.draft.agentID, QStringLiteral("noir"));
    EXPECT_EQ(fresh.draft.agentScope, QStringLiteral("abc123"));
    EXPECT_EQ(fresh.draft.choicesVersion, DirectorBriefDraft::kChoicesVersion);
    BriefOpening withFilms = opening(noir);
    withFilms.accountHasFilms = true;
    // Default-constructed fields stand for the 60 s start.
    EXPECT_EQ(restoreBrief(defaults, DirectorBriefDraft{}, withFilms).fields, BriefLengthFields{});

    // Only the older idea record.
    defaults.setValue(legacyBriefIdeaKey(QStringLiteral("abc123"), QStringLiteral("noir")), QStringLiteral("An old idea"));
    // Reading the older idea does not use it up: the last step of this test finds it again.
    EXPECT_EQ(restoreBrief(defaults, DirectorBriefDraft{}, opening(noir)).draft.idea, QStringLiteral("An old idea"));

    // The record: it wins; chosen flags of an older version are forgotten, so the director's default length takes
    // over; an idea the sheet was opened with replaces the stored one; a length asked for is at least 10 s.
    DirectorBriefDraft stored = complete();
    // Differs from the interface language "en" of the opening, so the check below can tell a
    // stored language from a fresh one.
    stored.language = QStringLiteral("de");
    // The draft carries no choicesVersion, so this flag counts as one of an older version.
    stored.durationChosen = true;
    saveBriefDraft(defaults, QStringLiteral("abc123"), QStringLiteral("noir"), stored);
    AccountDirector withDefaults = noir;
    AgentShowcase showcase;
    showcase.defaults = AgentShowcase::Defaults{30, QStringLiteral("9:16")};
    withDefaults.showcase = showcase;
    RestoredBrief back = restoreBrief(defaults, DirectorBriefDraft{}, opening(withDefaults));
    EXPECT_EQ(back.draft.idea, stored.idea);
    EXPECT_EQ(back.draft.language, QStringLiteral("de"));
    // With the flag gone, the default of 30 s replaces the stored 90 s, while idea and language
    // stay as stored.
    EXPECT_EQ(back.draft.durationChosen, std::nullopt);
    EXPECT_EQ(back.draft.duration, QStringLiteral("30"));
    EXPECT_EQ(back.draft.aspectRatio, QStringLiteral("9:16"));
    // Under this version a chosen length stays against the default.
    stored.choicesVersion = DirectorBriefDraft::kChoicesVersion;
    saveBriefDraft(defaults, QStringLiteral("abc123"), QStringLiteral("noir"), stored);
    back = restoreBrief(defaults, DirectorBriefDraft{}, opening(withDefaults));
    EXPECT_EQ(back.draft.duration, QStringLiteral("90"));
    // The fields are rebuilt from the kept duration: 90 s is 1 minute and 30 seconds.
    EXPECT_EQ(back.fields, (BriefLengthFields{QStringLiteral("1"), QStringLiteral("30")}));
    BriefOpening asked = opening(withDefaults);
    asked.initialIdea = QStringLiteral("A new idea");
    // The request beats both the chosen 90 s and the default 30 s, then is raised from 3 to 10.
    asked.initialSeconds = 3;
    back = restoreBrief(defaults, DirectorBriefDraft{}, asked);
    EXPECT_EQ(back.draft.idea, QStringLiteral("A new idea"));
    EXPECT_EQ(back.draft.duration, QStringLiteral("10"));

    // An available director by task: no id, its task.
    const RestoredBrief byTask = restoreBrief(defaults, DirectorBriefDraft{}, opening(director("task:ad", QStringLiteral("ad"), true)));
    // The made-up id "task:ad" must not reach agentID: DirectorBriefDraft::targets() matches an
    // available director by its task, and only while agentID is absent.
    EXPECT_EQ(byTask.draft.agentID, std::nullopt);
    EXPECT_EQ(byTask.draft.agentTask, QStringLiteral("ad"));

    // A record that does not read counts as none.
    defaults.setValue(briefDraftKey(QStringLiteral("abc123"), QStringLiteral("noir")), QByteArray("{not json"));
    // The broken bytes replaced the good record under the same key, so the search goes on to the
    // older idea stored earlier.
    EXPECT_EQ(restoreBrief(defaults, DirectorBriefDraft{}, opening(noir)).draft.idea, QStringLiteral("An old idea"));
}

TEST(DirectorBriefRules, LengthFieldsGiveTheDurationWithinAnHour)
{
    // The duration is minutes * 60 + seconds, so 2 and 30 give 150. Minutes may go up to 60 and
    // seconds up to 59, which makes 3659 the largest result. An empty field, a space or a letter
    // empties the duration, but a sign is accepted: "+1" and "-0" give 60.
    const struct {
        const char *minutes;
        const char *seconds;
        const char *duration;
    } cases[] = {
        {"1", "0", "60"}, {"2", "30", "150"}, {"60", "0", "3600"}, {"60", "59", "3659"}, {"61", "0", ""},
        {"1", "60", ""}, {"", "30", ""}, {" 1", "0", ""}, {"+1", "-0", "60"}, {"0", "5", "5"}, {"1a", "0", ""},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(syncedDuration({QString::fromLatin1(entry.minutes), QString::fromLatin1(entry.seconds)}),
            QString::fromLatin1(entry.duration))
            << entry.minutes << ":" << entry.seconds;
    }
    // 60:59 is a duration but not one that can be opened.
    DirectorBriefDraft draft = complete();
    // Gives 3659, while DirectorBriefDraft::seconds() takes at most 3600, so the brief stays
    // incomplete.
    draft.duration = syncedDuration({QStringLiteral("60"), QStringLiteral("59")});
    EXPECT_FALSE(draft.isComplete());

    // Setting a length: fields and the duration they give; from 61 minutes on the duration empties.
    EXPECT_EQ(briefLength(90).duration, QStringLiteral("90"));
    EXPECT_EQ(briefLength(90).fields, (BriefLengthFields{QStringLiteral("1"), QStringLiteral("30")}));
    EXPECT_EQ(briefLength(3659).duration, QStringLiteral("3659"));
    EXPECT_EQ(briefLength(3660).duration, QString());
    // The fields still show the length when the duration is empty: 3700 = 61 * 60 + 40.
    EXPECT_EQ(briefLength(3700).fields, (BriefLengthFields{QStringLiteral("61"), QStringLiteral("40")}));
    // Leading zeros are kept and other characters dropped. Text without a digit gives no value
    // instead of an empty string, so a caller can tell the two apart.
    EXPECT_EQ(ownLengthDigits(QStringLiteral("0090")), QStringLiteral("0090"));
    EXPECT_EQ(ownLengthDigits(QStringLiteral("4 5s")), QStringLiteral("45"));
    EXPECT_EQ(ownLengthDigits(QStringLiteral("s")), std::nullopt);
}

TEST(DirectorBriefRules, PhotoRoomCountsUploadsAndOpeningNeedsTheSameAccountAndTheRights)
{
    DirectorBriefDraft draft = complete();
    EXPECT_EQ(productPhotoRoom(draft, 0), 8);
    // Only the number of pictures counts here, so default-constructed ones will do.
    draft.productImages = std::vector<DirectorBriefDraft::ProductImage>(6);
    EXPECT_EQ(productPhotoRoom(draft, 2), 0) << "six attached and two uploading fill the eight";
    EXPECT_EQ(productPhotoRoom(draft, 1), 1);
    // 8 - 6 - 5 would be -3; the room never goes below zero.
    EXPECT_EQ(productPhotoRoom(draft, 5), 0);

    const QString scope = QStringLiteral("abc123");
    const AccountDirector noir = director("noir");
    const AccountDirector ads = director("ads", QStringLiteral("ad"));
    // Each brief below has a product picture. Rights are asked for only with the director whose
    // task is "ad"; for the other one an unset confirmation does not matter. The current scope
    // must be present and equal to the scope the brief was opened in.
    const struct {
        const char *what;
        const AccountDirector *agent;
        std::optional<QString> current;
        std::optional<bool> rights;
        bool open;
    } cases[] = {
        {"same account", &noir, scope, std::nullopt, true},
        {"signed out", &noir, std::nullopt, std::nullopt, false},
        {"another account", &noir, QStringLiteral("other"), std::nullopt, false},
        {"pictures without rights, other director", &noir, scope, std::nullopt, true},
        {"commercial without rights", &ads, scope, false, false},
        {"commercial with rights", &ads, scope, true, true},
    };
    for (const auto &entry : cases) {
        // The draft names "noir" even in the rows for the other director, and the last row may
        // still be opened: canOpenBrief does not compare the draft with the director. openBrief
        // does, as the next test shows.
        DirectorBriefDraft brief = complete();
        brief.productImages = std::vector<DirectorBriefDraft::ProductImage>{{QStringLiteral("p1"), QStringLiteral("can.png"), {}}};
        brief.productRightsConfirmed = entry.rights;
        EXPECT_EQ(canOpenBrief(brief, *entry.agent, entry.current, scope), entry.open) << entry.what;
    }
    DirectorBriefDraft incomplete = complete();
    // An idea of spaces only counts as empty.
    incomplete.idea = QStringLiteral("   ");
    EXPECT_FALSE(canOpenBrief(incomplete, noir, scope, scope));
}

TEST(DirectorBriefRules, OpeningWritesBothRecordsAndHandsTheBriefOver)
{
    MemoryDefaults defaults;
    const AccountDirector noir = director("noir");
    const QString scope = QStringLiteral("abc123");
    DirectorBriefDraft draft = complete();
    draft.operationID = QStringLiteral("op-1");

    // The current scope is "other" while the brief was opened in "abc123", so the call must give
    // nothing back.
    EXPECT_EQ(openBrief(defaults, draft, noir, QStringLiteral("other"), scope, QStringLiteral("noir-style")), std::nullopt);
    EXPECT_TRUE(defaults.keys().isEmpty()) << "nothing is written when the account changed";
    DirectorBriefDraft forAnother = draft;
    // The brief is complete and the account matches, so only the director differs: a draft for
    // "kid" cannot be opened with "noir".
    forAnother.agentID = QStringLiteral("kid");
    EXPECT_EQ(openBrief(defaults, forAnother, noir, scope, scope, {}), std::nullopt);

    const std::optional<StoryChatBrief> first = openBrief(defaults, draft, noir, scope, scope, QStringLiteral("noir-style"));
    // Stops the test before the optional is read through the arrow below.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->directionID, QStringLiteral("noir"));
    EXPECT_EQ(first->style, QStringLiteral("noir-style"));
    EXPECT_EQ(first->draft, draft);
    // One record is keyed by account and director, the other by account alone. Both must read back
    // equal to the draft, so opening may not change or stamp it on the way, and its operationID
    // has to survive too.
    for (const QString &key : {briefDraftKey(scope, QStringLiteral("noir")), storyChatBriefKey(scope)})
        EXPECT_EQ(DirectorBriefDraft::fromJSON(JSONValue::parse(defaults.data(key))), draft) << key.toStdString();
    const std::optional<StoryChatBrief> second = openBrief(defaults, draft, noir, scope, scope, {});
    ASSERT_TRUE(second);
    // Each opening makes a new id, even for the same draft, so two openings can be told apart.
    EXPECT_NE(second->id, first->id);

    // The word for seconds comes from the caller. RU is the draft's default language in capitals,
    // as complete() sets none.
    EXPECT_EQ(briefSummary(draft, QStringLiteral("seconds")), QStringLiteral("90 seconds \u00B7 16:9 \u00B7 RU"));
}

TEST(DirectorsHomeRules, StatePreferredDirectorAndAFilmWithoutADirector)
{
    // The flags are ranked from left to right: no connection wins over everything, then an error,
    // a list, reconnecting and loading. Empty is what remains when only the first flag is set.
    // Later flags are left true in several rows to show that they lose.
    EXPECT_EQ(directorsHomeState(false, true, true, true, true), DirectorsHomeState::connect);
    EXPECT_EQ(directorsHomeState(true, true, true, false, false), DirectorsHomeState::error) << "an error hides a list";
    EXPECT_EQ(directorsHomeState(true, false, true, true, true), DirectorsHomeState::list);
    EXPECT_EQ(directorsHomeState(true, false, false, true, true), DirectorsHomeState::reconnecting);
    EXPECT_EQ(directorsHomeState(true, false, false, false, true), DirectorsHomeState::loading);
    EXPECT_EQ(directorsHomeState(true, false, false, false, false), DirectorsHomeState::empty);

    std::vector<AccountDirector> agents{director("a"), director("b"), director("c")};
    agents[1].isDefault = true;
    EXPECT_EQ(preferredDirector(agents, std::nullopt)->id, QStringLiteral("b"));
    EXPECT_EQ(preferredDirector(agents, QStringLiteral("c"))->id, QStringLiteral("c")) << "the last pick wins";
    // A last pick that is no longer in the list is skipped and the default director is taken.
    EXPECT_EQ(preferredDirector(agents, QStringLiteral("gone"))->id, QStringLiteral("b"));
    agents[1].isDefault = false;
    // Without a pick or a default the first in the list is taken; an empty list gives no director.
    EXPECT_EQ(preferredDirector(agents, std::nullopt)->id, QStringLiteral("a"));
    EXPECT_EQ(preferredDirector({}, std::nullopt), std::nullopt);

    const StoryChatBrief brief = briefWithoutDirector();
    EXPECT_TRUE(brief.directionID.isEmpty());
    EXPECT_TRUE(brief.style.isEmpty());
    // The language is the draft's own default, where restoreBrief would start from the interface
    // language.
    EXPECT_EQ(brief.draft.language, QStringLiteral("ru"));
    EXPECT_EQ(brief.draft.duration, QStringLiteral("60"));
    EXPECT_EQ(brief.draft.aspectRatio, QStringLiteral("9:16"));
    EXPECT_EQ(brief.draft.agentID, std::nullopt);
}
