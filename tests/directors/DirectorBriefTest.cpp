// The brief: its JSON, completeness, the product pictures, a director's defaults and whom it targets.
#include "Tessary/directors/DirectorBrief.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(DirectorBriefDraft, JSONRoundTripAndStrictReading)
{
    const DirectorBriefDraft fresh;
    const JSONValue encoded = fresh.toJSON();
    // Just the four required keys are written; an optional field without a value leaves no key at
    // all.
    EXPECT_EQ(encoded, JSONValue::object({{"idea", ""}, {"duration", "60"}, {"aspectRatio", "9:16"}, {"language", "ru"}}));
    EXPECT_EQ(DirectorBriefDraft::fromJSON(encoded), fresh);

    // Every optional field gets a value here, including false ones, which must be written and not
    // mistaken for absent.
    DirectorBriefDraft full;
    full.idea = QStringLiteral("A watch in the rain");
    full.agentID = QStringLiteral("a-1");
    full.agentTask = QStringLiteral("ad");
    full.agentScope = QStringLiteral("scope");
    full.script = QStringLiteral("Scene 1");
    full.chatHandoff = ChatHandoffLink{QStringLiteral("c"), QStringLiteral("m")};
    full.title = QStringLiteral("Rain");
    // A fractional number, so a reader that cut arguments down to whole numbers would fail the
    // round trip.
    full.pendingArguments = JSONValue::Object{{QStringLiteral("n"), 1.5}};
    full.operationID = QStringLiteral("op");
    full.durationChosen = false;
    full.aspectChosen = true;
    full.choicesVersion = DirectorBriefDraft::kChoicesVersion;
    full.productImages = std::vector<DirectorBriefDraft::ProductImage>{{QStringLiteral("1"), QStringLiteral("watch"), std::nullopt}};
    full.productRightsConfirmed = false;
    // Four required keys and thirteen optional ones. A new field in the draft has to be set above
    // and raise this number, or the round trip would not cover it.
    EXPECT_EQ(full.toJSON().asObject()->size(), 17u);
    EXPECT_EQ(DirectorBriefDraft::fromJSON(full.toJSON()), full);

    DirectorBriefDraft unchosen = fresh;
    unchosen.durationChosen = false;
    // Absent and false are different values for equality and JSON, although adoptDefaults() treats
    // them alike.
    EXPECT_NE(unchosen, fresh);
    EXPECT_NE(unchosen.toJSON(), fresh.toJSON());

    // In order: a required key is missing, a duration is a number instead of a string, a version
    // is not whole, a picture has only its id, and the arguments are a list instead of an object.
    // One wrong part makes the whole draft unreadable, even when it is optional.
    const char *unreadable[] = {
        R"({"idea": "", "duration": "60", "aspectRatio": "9:16"})",
        R"({"idea": "", "duration": 60, "aspectRatio": "9:16", "language": "en"})",
        R"({"idea": "", "duration": "60", "aspectRatio": "9:16", "language": "en", "choicesVersion": 2.5})",
        R"({"idea": "", "duration": "60", "aspectRatio": "9:16", "language": "en", "productImages": [{"id": "1"}]})",
        R"({"idea": "", "duration": "60", "aspectRatio": "9:16", "language": "en", "pendingArguments": []})",
    };
    for (const char *json : unreadable) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(DirectorBriefDraft::fromJSON(JSONValue::parse(QByteArray(json))));
    }
    // A null optional reads as absent, and the unknown key x is ignored.
    const auto nulls = DirectorBriefDraft::fromJSON(
        JSONValue::parse(R"({"idea": "", "duration": "60", "aspectRatio": "9:16", "language": "en", "title": null, "x": 1})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->title);
}

TEST(DirectorBriefDraft, SecondsAndCompleteness)
{
    // Space around the number and a leading plus are accepted; a unit or a space inside is not.
    // Both ends of the range, 10 and 3600, count. Twenty digits do not fit into qint64 and give no
    // value instead of a wrapped one.
    const struct {
        const char *duration;
        std::optional<qint64> seconds;
    } durations[] = {
        {" 90\n", 90}, {"+90", 90}, {"10", 10}, {"3600", 3600}, {"9", std::nullopt}, {"3601", std::nullopt},
        {"90s", std::nullopt}, {"9 0", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt}, {"-20", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &entry : durations) {
        SCOPED_TRACE(entry.duration);
        DirectorBriefDraft draft;
        draft.duration = QString::fromLatin1(entry.duration);
        EXPECT_EQ(draft.seconds(), entry.seconds);
    }

    DirectorBriefDraft draft;
    // The other fields keep their defaults, which are valid, so the idea alone decides the result
    // here.
    draft.idea = QStringLiteral(" \n ");
    EXPECT_FALSE(draft.isComplete());
    draft.idea = QString(12000, QLatin1Char('x'));
    EXPECT_TRUE(draft.isComplete());
    // Makes 12001 characters: the limit applies to the text as typed, before any trimming.
    draft.idea += QLatin1Char(' ');
    EXPECT_FALSE(draft.isComplete());
    draft.idea = QStringLiteral("Rain");
    // The format must match exactly. The leading space in " 9:16" is not trimmed away, unlike
    // space around a duration.
    for (const char *format : {"4:3", " 9:16"}) {
        draft.aspectRatio = QString::fromLatin1(format);
        EXPECT_FALSE(draft.isComplete()) << format;
    }
    draft.aspectRatio = QStringLiteral("1:1");
    draft.duration = QStringLiteral("9");
    EXPECT_FALSE(draft.isComplete());
}

TEST(DirectorBriefDraft, ProductPicturesKeepTheirNumbersAndRightsNeedConfirming)
{
    DirectorBriefDraft draft;
    EXPECT_FALSE(draft.needsRightsConfirmation());
    // The second picture has no url and is left out of the references, but the third is still
    // called "Product 3": the number comes from its place in the draft, not in the result. A url
    // that is present but empty is kept.
    draft.productImages = std::vector<DirectorBriefDraft::ProductImage>{
        {QStringLiteral("1"), QStringLiteral("front"), QStringLiteral("https://example.com/1.png")},
        {QStringLiteral("2"), QStringLiteral("side"), std::nullopt},
        {QStringLiteral("3"), QStringLiteral("logo"), QString()}};
    EXPECT_EQ(draft.productImageReferences(),
        (std::vector<StoryChatIntent::BoardPicture>{{QStringLiteral("https://example.com/1.png"), QStringLiteral("Product 1")},
            {QString(), QStringLiteral("Product 3")}}));
    EXPECT_TRUE(draft.needsRightsConfirmation());
    // An explicit false still asks for confirmation, just like an absent value; only true ends it.
    draft.productRightsConfirmed = false;
    EXPECT_TRUE(draft.needsRightsConfirmation());
    draft.productRightsConfirmed = true;
    EXPECT_FALSE(draft.needsRightsConfirmation());
}

TEST(DirectorBriefDraft, AdoptDefaultsRespectsChoices)
{
    const AgentShowcase::Defaults defaults{15, QStringLiteral("16:9")};
    DirectorBriefDraft draft;
    // A director without defaults leaves the draft as it was.
    draft.adoptDefaults(std::nullopt);
    EXPECT_EQ(draft, DirectorBriefDraft());
    draft.durationChosen = false; // false counts as not chosen, like absent
    draft.adoptDefaults(defaults);
    EXPECT_EQ(draft.duration, QStringLiteral("15"));
    EXPECT_EQ(draft.aspectRatio, QStringLiteral("16:9"));
    // Adopting a default is not a choice by the user, so the flag keeps its value and later
    // defaults can still replace the length.
    EXPECT_EQ(draft.durationChosen, false);

    DirectorBriefDraft chosen;
    chosen.durationChosen = true;
    chosen.aspectChosen = true;
    chosen.adoptDefaults(defaults);
    EXPECT_EQ(chosen.duration, QStringLiteral("60"));
    EXPECT_EQ(chosen.aspectRatio, QStringLiteral("9:16"));

    DirectorBriefDraft odd;
    // The two parts are handled differently: the length is copied unchecked, while a format that
    // is not supported is dropped and the old one stays.
    odd.adoptDefaults(AgentShowcase::Defaults{5, QStringLiteral("4:3")});
    EXPECT_EQ(odd.duration, QStringLiteral("5")); // judged later by seconds()
    EXPECT_EQ(odd.aspectRatio, QStringLiteral("9:16"));
}

TEST(DirectorBriefDraft, Targets)
{
    AccountDirector own;
    own.id = QStringLiteral("a-1");
    AccountDirector available;
    available.id = QStringLiteral("task:ad");
    available.task = QStringLiteral("ad");
    available.isAvailable = true;
    AccountDirector availableWithoutTask;
    // Its task is absent, so it matches a draft that names neither an id nor a task, as in the
    // first row.
    availableWithoutTask.isAvailable = true;

    // An own director needs its id in the draft and no task there; an available one needs the same
    // task and no id. The last row has both "a-1" and "ad" and therefore targets none of the
    // three.
    const struct {
        std::optional<QString> agentID;
        std::optional<QString> agentTask;
        bool own;
        bool available;
        bool availableWithoutTask;
    } cases[] = {
        {std::nullopt, std::nullopt, false, false, true},
        {QStringLiteral("a-1"), std::nullopt, true, false, false},
        {QStringLiteral("a-2"), std::nullopt, false, false, false},
        {std::nullopt, QStringLiteral("ad"), false, true, false},
        {std::nullopt, QStringLiteral("cartoon"), false, false, false},
        {QStringLiteral("a-1"), QStringLiteral("ad"), false, false, false},
    };
    for (const auto &entry : cases) {
        DirectorBriefDraft draft;
        draft.agentID = entry.agentID;
        draft.agentTask = entry.agentTask;
        // Names the row in a failure message, with a dash for an absent id or task.
        SCOPED_TRACE(entry.agentID.value_or("-").toStdString() + "/" + entry.agentTask.value_or("-").toStdString());
        EXPECT_EQ(DirectorBriefDraft::targets(own, draft), entry.own);
        EXPECT_EQ(DirectorBriefDraft::targets(available, draft), entry.available);
        EXPECT_EQ(DirectorBriefDraft::targets(availableWithoutTask, draft), entry.availableWithoutTask);
    }
}
