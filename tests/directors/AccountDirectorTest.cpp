// Reading directors and their showcase cards, the built-in cards and the small address and ratio rules.
#include "Tessary/directors/AccountDirector.h"
#include "Tessary/generation/data/ContentObjectKey.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Checks how directors and their showcase cards are read from loosely typed JSON, and which card
// and which directors end up on offer. Text goes through this helper into
// AccountDirector::fromJSON, whose second argument marks an entry as available and changes where
// its id comes from. The showcase tests then follow the card through its ratio parsing and the
// fallback to built-in cards. The last test covers which directors are kept and in what order.
std::optional<AccountDirector> readDirector(const char *json, bool available = false)
{
    return AccountDirector::fromJSON(JSONValue::parse(QByteArray(json)), available);
}

} // namespace

TEST(AccountDirector, IdentityAndNameDecideWhetherThereIsADirector)
{
    struct Case {
        const char *json;
        bool available;
        std::optional<QString> id; // none: no director
    };
    // An own director's id may be any non-empty scalar, turned into text: 42 becomes "42" and true
    // becomes "true". A missing name or an object rules the director out, but an empty name does
    // not. An available one ignores its id field and is identified by its task, so "ad" gives
    // "task:ad", and without a non-empty task there is no director.
    const Case cases[] = {
        {R"({"id": 42, "name": "Noir"})", false, QStringLiteral("42")},
        {R"({"id": 12345678, "name": "Noir"})", false, QStringLiteral("12345678")},
        {R"({"id": true, "name": "Noir"})", false, QStringLiteral("true")},
        {R"({"id": "", "name": "Noir"})", false, std::nullopt},
        {R"({"id": null, "name": "Noir"})", false, std::nullopt},
        {R"({"name": "Noir"})", false, std::nullopt},
        {R"({"id": "a-1", "name": ""})", false, QStringLiteral("a-1")},
        {R"({"id": "a-1"})", false, std::nullopt},
        {R"({"id": "a-1", "name": {"en": "Noir"}})", false, std::nullopt},
        {R"({"id": "x", "task": "ad", "name": "Ads"})", true, QStringLiteral("task:ad")},
        {R"({"id": "x", "name": "Ads"})", true, std::nullopt},
        {R"({"id": "x", "task": "", "name": "Ads"})", true, std::nullopt},
        {R"([1])", false, std::nullopt},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.json);
        const auto director = readDirector(entry.json, entry.available);
        EXPECT_EQ(director ? std::optional(director->id) : std::nullopt, entry.id);
        if (director) {
            EXPECT_EQ(director->isAvailable, entry.available);
        }
    }
}

TEST(AccountDirector, FlagsCountsAddressesAndAvatar)
{
    // Flags are set by a JSON true alone, so "true" and 1 both read as false. Counts are more
    // lenient: an array counts by its length (3 here), "7" reads as 7 and 2.9 is cut to 2.
    const auto director = readDirector(R"({"id": "a", "name": "N", "default": "true", "locked": 1, "rules": [1, 2, 3],
        "lessons": "7", "films": 2.9, "manner": "", "cover_url": "http://cdn.example.com/c.png",
        "avatar_url": "", "avatar": "noir"})");
    ASSERT_TRUE(director);
    EXPECT_FALSE(director->isDefault);
    EXPECT_FALSE(director->locked);
    EXPECT_EQ(director->rules, 3);
    EXPECT_EQ(director->lessons, 7);
    EXPECT_EQ(director->films, 2);
    EXPECT_EQ(director->manner, QString());
    // The cover address uses http, and the reader keeps https addresses.
    EXPECT_FALSE(director->coverURL);
    EXPECT_FALSE(director->avatar); // an empty avatar_url wins over avatar

    // Counts that can't be read stay unset instead of becoming 0: " 7" has a leading space, {} is
    // an object and "0x10" is not decimal. The cover address has no host and is dropped.
    const auto other = readDirector(R"({"id": "a", "name": "N", "default": true, "locked": true, "rules": " 7",
        "lessons": {}, "films": "0x10", "cover_url": "https:///nohost.png", "avatar_url": null, "avatar": "noir"})");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isDefault);
    EXPECT_TRUE(other->locked);
    EXPECT_FALSE(other->rules);
    EXPECT_FALSE(other->lessons);
    EXPECT_FALSE(other->films);
    EXPECT_FALSE(other->coverURL);
    // A null avatar_url counts as absent, so avatar is used; the empty string above did not let it
    // through.
    EXPECT_EQ(other->avatar, QStringLiteral("noir"));

    // The avatar address takes just the host from the base: port 8443, the path and the query all
    // disappear. A plain http base gives no address.
    const std::optional<QUrl> base(QUrl(QStringLiteral("https://boards.example.com:8443/mcp?x=1")));
    EXPECT_EQ(other->avatarURL(base), QUrl(QStringLiteral("https://boards.example.com/images/agents/noir.png")));
    EXPECT_FALSE(other->avatarURL(QUrl(QStringLiteral("http://boards.example.com/mcp"))));
}

TEST(AgentShowcase, ReadsCardsExamplesAndDefaults)
{
    const auto director = readDirector(R"({"id": "a", "name": "N", "showcase": {"tagline": "T", "promises": ["p", "", 3, {}],
        "examples": [{"kind": "result"}, {"poster_url": "https://cdn.example.com/p.jpg"},
                     {"video_url": "https://cdn.example.com/v.mp4", "aspect_ratio": "9:16", "duration": "12.5"}],
        "defaults": {"target_duration": "30.9", "aspect_ratio": ""}}})");
    ASSERT_TRUE(director && director->showcase);
    const AgentShowcase &card = *director->showcase;
    // The empty promise and the object are dropped, and the number 3 becomes text.
    EXPECT_EQ(card.promises, (QStringList{QStringLiteral("p"), QStringLiteral("3")}));
    // An example needs a poster or a video. The first entry has only a kind and is dropped, so
    // index 0 is the poster and index 1 the video.
    ASSERT_EQ(card.examples.size(), 2u);
    // The poster states no ratio, so it gets the 16:9 default.
    EXPECT_DOUBLE_EQ(card.examples[0].aspect, 16.0 / 9.0);
    EXPECT_EQ(card.examples[1].aspect, 0.5625);
    EXPECT_EQ(card.examples[1].duration, 12.5);
    // "30.9" is cut to 30, and the empty ratio stays an empty string, which differs from an absent
    // one.
    EXPECT_EQ(card.defaults, (AgentShowcase::Defaults{30, QString()}));

    // A default duration is enough to make a card. In the next check the empty tagline, the empty
    // promise and the bare example all drop out, which leaves no card.
    EXPECT_TRUE(AgentShowcase::fromJSON(JSONValue::parse(R"({"defaults": {"target_duration": 30}})")));
    EXPECT_FALSE(AgentShowcase::fromJSON(JSONValue::parse(R"({"tagline": "", "promises": [""], "examples": [{}]})")));
}

TEST(AgentShowcase, AspectRatioValues)
{
    // The text is split at colons, and parts that are empty or not numbers are skipped, so
    // "9:x:16" still gives 9/16. Exactly two usable numbers must remain: "1:2:3" has three, and
    // the spaces in "9 : 16" spoil both parts. These, a zero height and missing text fall back to
    // 16:9.
    const struct {
        std::optional<QString> text;
        double value;
    } cases[] = {
        {QStringLiteral("9:16"), 0.5625},
        {QStringLiteral("9:x:16"), 0.5625},
        {QStringLiteral("16:0"), 16.0 / 9.0},
        {QStringLiteral("9 : 16"), 16.0 / 9.0},
        {QStringLiteral("::4:3::"), 4.0 / 3.0},
        {QStringLiteral("wide"), 16.0 / 9.0},
        {std::nullopt, 16.0 / 9.0},
        {QStringLiteral("1:2:3"), 16.0 / 9.0},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.text.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_DOUBLE_EQ(aspectRatioValue(entry.text), entry.value);
    }
}

TEST(AgentShowcase, ResolvedShowcaseFallsBackToTheBuiltInCards)
{
    AccountDirector director;
    director.id = QStringLiteral("a");
    // With no card of its own and no task, being locked is what selects the built-in persona card.
    director.locked = true;
    const auto persona = director.resolvedShowcase();
    ASSERT_TRUE(persona);
    EXPECT_EQ(persona->tagline, QStringLiteral("Short films people watch to the end"));
    const QString host = ContentStorage::service().contentHosts.first();
    EXPECT_EQ(persona->portraitURL,
        QUrl(QStringLiteral("https://") + host + QStringLiteral("/images/agents/showcase/mirel_portrait_2d.jpg")));
    director.locked = false;
    EXPECT_FALSE(director.resolvedShowcase());

    director.task = QStringLiteral("ad");
    // A known task decides the card whether or not the director is locked, so the persona card
    // must not appear in either pass.
    for (const bool locked : {false, true}) {
        director.locked = locked;
        const auto ad = director.resolvedShowcase();
        ASSERT_TRUE(ad);
        EXPECT_EQ(ad->defaults, (AgentShowcase::Defaults{15, QStringLiteral("9:16")}));
        ASSERT_EQ(ad->examples.size(), 1u);
        // The example's own shape, 9:14, is separate from the 9:16 that the card offers as its
        // default.
        EXPECT_DOUBLE_EQ(ad->examples[0].aspect, 9.0 / 14.0);
        EXPECT_EQ(ad->examples[0].kind, QStringLiteral("result"));
        EXPECT_EQ(ad->examples[0].videoURL,
            QUrl(QStringLiteral("https://") + host + QStringLiteral("/video/agents/showcase/ad_watch.mp4")));
        EXPECT_FALSE(ad->portraitURL);
    }
    // Tasks are matched by exact case. The loop above left the director locked, so this also shows
    // that an unknown task does not fall back to the persona card.
    director.task = QStringLiteral("Ad");
    EXPECT_FALSE(director.resolvedShowcase());
    director.task = QStringLiteral("music_video");
    EXPECT_EQ(director.resolvedShowcase()->tagline, QStringLiteral("Every beat gets its own shot"));

    AgentShowcase own;
    own.tagline = QStringLiteral("Mine");
    // The director's own card wins although the task still names a built-in one.
    director.showcase = own;
    EXPECT_EQ(director.resolvedShowcase(), own);
}

TEST(OfferedDirectors, FilterAndShowcaseOrder)
{
    const auto made = [](const char *id, bool locked, std::optional<QString> task, bool available) {
        AccountDirector director;
        director.id = QString::fromLatin1(id);
        director.locked = locked;
        director.task = std::move(task);
        director.isAvailable = available;
        return director;
    };
    // Two entries drop out: the locked one that has a task, and the one that is neither locked nor
    // available. The locked ones come first, in the order of the answer, and the available one
    // moves from first place to last.
    const std::vector<AccountDirector> answer{
        made("available", false, std::nullopt, true),
        made("locked with task", true, QStringLiteral("t"), false),
        made("locked", true, std::nullopt, false),
        made("unavailable", false, std::nullopt, false),
        made("locked available", true, std::nullopt, true),
    };
    std::vector<QString> ids;
    for (const auto &director : filterOfferedDirectors(answer))
        ids.push_back(director.id);
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("locked"), QStringLiteral("locked available"), QStringLiteral("available")}));
}
