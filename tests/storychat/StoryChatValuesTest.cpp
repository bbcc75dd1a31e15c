/*
 * Feeds small JSON texts and hand-built films to the story chat value types and checks what they
 * keep, default or drop. The parsers yield an optional, so a rejected input appears as an empty
 * result, and the tests assert that a value exists before reading its fields. Film selection and
 * filtering run on in-memory lists against a fixed clock, which keeps the results independent of
 * the day of the run. The last test walks the navigation state through one sequence in which each
 * step relies on the state left by the step before.
 */
#include "Tessary/storychat/StoryChatValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tessary {
namespace {

JSONValue parsedJSON(const char *text)
{
    // QByteArray measures the text up to its terminating zero, so callers must pass a
    // zero-terminated string.
    return JSONValue::parse(QByteArray(text));
}

std::optional<StoryChatConversation> conversationFrom(const char *text)
{
    return StoryChatConversation::fromJSON(parsedJSON(text));
}

StoryChatConversation filmNamed(const QString &projectID, const QString &title, std::optional<QString> updatedAt)
{
    StoryChatConversation film;
    film.id = QStringLiteral("t-") + projectID;
    film.project.id = projectID;
    film.project.title = title;
    film.project.updatedAt = std::move(updatedAt);
    return film;
}

TEST(StoryChatStageTest, RawValuesTitlesAndOrderAreFixed)
{
    const QStringList raw{"idea", "scenes", "characters", "references", "frames", "video", "assembly", "filmBoard"};
    // Stops the test on a size mismatch, because the loop below indexes eight entries in both
    // lists.
    ASSERT_EQ(allStoryChatStages().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(storyChatStageRawValue(allStoryChatStages()[i]), raw[qsizetype(i)]);
        EXPECT_EQ(storyChatStageFromRawValue(raw[qsizetype(i)]), allStoryChatStages()[i]);
    }
    // The title is separate from the raw value: the stage stored as "scenes" is shown as "Script".
    EXPECT_EQ(storyChatStageTitle(StoryChatStage::scenes), QStringLiteral("Script"));
    EXPECT_EQ(storyChatStageTitle(StoryChatStage::filmBoard), QStringLiteral("Film board"));
    // Lookup is case sensitive, so a raw value must match letter for letter.
    EXPECT_FALSE(storyChatStageFromRawValue(u"Idea"));
    EXPECT_FALSE(storyChatStageFromRawValue(u"filmboard"));
}

TEST(StoryChatConversationTest, ReadsThreadsLeniently)
{
    // A numeric id keeps its plain digits whatever the locale.
    auto numeric = conversationFrom(R"({"thread_id": 12345, "storyboard_id": "p1", "title": "Noir"})");
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->id, QStringLiteral("12345"));
    // With no origin or storychat_thread_id in the JSON, the project takes the storychat origin
    // and the conversation's own thread id.
    EXPECT_EQ(numeric->project.origin, ProjectOrigin::storychat);
    EXPECT_EQ(numeric->project.storychatThreadID, QStringLiteral("12345"));
    EXPECT_FALSE(numeric->coverURL);

    // Explicit values win over those defaults, and the upper-case scheme shows that the https
    // check ignores case.
    auto kept = conversationFrom(R"({"thread_id": "t1", "storyboard_id": "p1", "origin": "storyboard",
        "storychat_thread_id": "other", "cover_url": "HTTPS://cdn.example.com/c.png", "cover_source": "frame"})");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->project.origin, ProjectOrigin::storyboard);
    EXPECT_EQ(kept->project.storychatThreadID, QStringLiteral("other"));
    ASSERT_TRUE(kept->coverURL);
    EXPECT_EQ(kept->coverURL->host(), QStringLiteral("cdn.example.com"));
    EXPECT_EQ(kept->coverSource, QStringLiteral("frame"));

    // A cover that isn't https costs the conversation its cover, not its place in the list.
    auto plainHTTP = conversationFrom(R"({"thread_id": "t1", "storyboard_id": "p1", "cover_url": "http://x.com/c.png"})");
    ASSERT_TRUE(plainHTTP);
    EXPECT_FALSE(plainHTTP->coverURL);

    // Both ids are required and non-empty, an object can't serve as an id, and the root must be an
    // object.
    for (const char *dropped : {R"({"thread_id": "", "storyboard_id": "p1"})", R"({"thread_id": "t1"})",
             R"({"storyboard_id": "p1"})", R"({"thread_id": {}, "storyboard_id": "p1"})", R"(["t1"])", "null"}) {
        EXPECT_FALSE(conversationFrom(dropped)) << dropped;
    }
}

TEST(StoryChatConversationTest, NewestFilmFromObjectIDTime)
{
    EXPECT_FALSE(StoryChatConversation::newestCreated({}));
    // The first eight hex digits of a 24-digit project id give the creation time in seconds.
    // 0x67b00000 is greater than 0x65a00000, upper-case digits count, and on a tie the earlier
    // entry stays. "ffffffff" would win if short ids were read.
    const std::vector<StoryChatConversation> films{
        filmNamed("65a0000000000000000000aa", "old", {}),
        filmNamed("ffffffff", "short id", {}),
        filmNamed("67B0000000000000000000aa", "newest", {}),
        filmNamed("67b0000000000000000000bb", "equal, later", {}),
        filmNamed("zz00000000000000000000aa", "not hex", {}),
    };
    const auto newest = StoryChatConversation::newestCreated(films);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->project.title, QStringLiteral("newest"));
    // When no film has a readable id, the result is empty rather than an arbitrary film.
    EXPECT_FALSE(StoryChatConversation::newestCreated({films[1], films[4]}));
    // The largest eight-digit value, 4294967295, doesn't fit a signed 32-bit integer, so this
    // guards against sign trouble.
    EXPECT_EQ(objectIDCreationSeconds(u"ffffffff0000000000000000"), 0xffffffffu);
}

TEST(StoryChatConversationTest, MatchingFoldsAndSplitsAtSevenDays)
{
    // Seven days before this moment is 2025-03-01 12:00 UTC, the boundary that films "a" and "b"
    // straddle by one millisecond.
    const QDateTime now(QDate(2025, 3, 8), QTime(12, 0), QTimeZone::utc());
    const std::vector<StoryChatConversation> films{
        filmNamed("a", QStringLiteral("Café noir"), "2025-03-01T12:00:00Z"),     // exactly seven days
        filmNamed("b", QStringLiteral("Harbour"), "2025-03-01T11:59:59.999Z"),   // just before
        filmNamed("c", QStringLiteral("CAFE society"), "2025-03-07T10:00:00.5+01:00"),
        filmNamed("d", QStringLiteral("Untimed"), std::nullopt),
        filmNamed("e", QStringLiteral("Garbled"), "yesterday"),
    };
    // A query of only whitespace filters nothing out. Films with a missing or unreadable time land
    // in older, which is why it holds three.
    const auto all = StoryChatConversation::matching(films, QStringLiteral(" \n "), now);
    ASSERT_EQ(all.recent.size(), 2u);
    // Input order is kept: "c" is the later film, at 09:00:00.5 UTC on 7 March, yet it follows
    // "a".
    EXPECT_EQ(all.recent[0].project.id, QStringLiteral("a"));
    EXPECT_EQ(all.recent[1].project.id, QStringLiteral("c"));
    ASSERT_EQ(all.older.size(), 3u);
    EXPECT_EQ(all.older[0].project.id, QStringLiteral("b"));

    // The query is trimmed, then compared without case or accents, so it finds both "Café noir"
    // and "CAFE society".
    const auto cafe = StoryChatConversation::matching(films, QStringLiteral("  CAFE "), now);
    ASSERT_EQ(cafe.recent.size(), 2u);
    EXPECT_TRUE(cafe.older.empty());
    EXPECT_TRUE(StoryChatConversation::matching(films, QStringLiteral("zzz"), now).recent.empty());
}

TEST(StoryChatMessageTest, ReadsRolesOffsetsAndDates)
{
    // The expected offset and date matter only where read is true.
    struct Row {
        const char *json;
        bool read;
        std::optional<qint64> nextOffset;
        bool hasDate;
    };
    // A bad offset or date leaves its field empty but keeps the message, while a bad id or role
    // rejects it. Fractions are cut, so 1200.9 gives 1200, and 1e300 is beyond qint64. Dates here
    // need a zone and whole seconds, unlike the film times above, where fractions are accepted.
    const Row rows[] = {
        {R"({"id": "m", "role": "user"})", true, {}, false},
        {R"({"id": 7, "role": "assistant", "next_offset": "1200"})", true, 1200, false},
        {R"({"id": "m", "role": "user", "next_offset": 1200.9})", true, 1200, false},
        {R"({"id": "m", "role": "user", "next_offset": " 1200"})", true, {}, false},
        {R"({"id": "m", "role": "user", "next_offset": true})", true, {}, false},
        {R"({"id": "m", "role": "user", "next_offset": 1e300})", true, {}, false},
        {R"({"id": "m", "role": "user", "next_offset": "nan"})", true, {}, false},
        {R"({"id": "m", "role": "user", "created_at": "2025-03-01T10:20:30Z"})", true, {}, true},
        {R"({"id": "m", "role": "user", "created_at": "2025-03-01T10:20:30+02:00"})", true, {}, true},
        {R"({"id": "m", "role": "user", "created_at": "2025-03-01T10:20:30.250Z"})", true, {}, false},
        {R"({"id": "m", "role": "user", "created_at": "2025-03-01T10:20:30"})", true, {}, false},
        {R"({"id": "m", "role": "system"})", false, {}, false},
        {R"({"id": "m", "role": "User"})", false, {}, false},
        {R"({"id": "", "role": "user"})", false, {}, false},
        {R"({"role": "user"})", false, {}, false},
        {R"("m")", false, {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        const auto message = StoryChatMessage::fromJSON(parsedJSON(row.json));
        // A mismatch ends the whole test, not just this row; the trace above names the JSON
        // responsible.
        ASSERT_EQ(message.has_value(), row.read);
        // Rejected rows have no message to dereference.
        if (!message)
            continue;
        EXPECT_EQ(message->nextOffset, row.nextOffset);
        EXPECT_EQ(message->createdAt.has_value(), row.hasDate);
        // Qt treats null and empty strings as equal, so this accepts either for missing content.
        EXPECT_EQ(message->content, QString());
    }
    const auto dated = StoryChatMessage::fromJSON(parsedJSON(
        R"({"id": "m", "role": "user", "content": "Hi", "card_type": "plan", "created_at": "2025-03-01T10:20:30+02:00"})"));
    ASSERT_TRUE(dated);
    // 10:20:30 at +02:00 is 08:20:30 UTC; QDateTime equality compares the instant, whatever zone
    // each side carries.
    EXPECT_EQ(dated->createdAt, QDateTime(QDate(2025, 3, 1), QTime(8, 20, 30), QTimeZone::utc()));
    EXPECT_EQ(dated->content, QStringLiteral("Hi"));
    EXPECT_EQ(dated->cardType, QStringLiteral("plan"));
}

TEST(StoryChatMessageTest, UploadedPicturesPreferMetadataAndSkipUnsafe)
{
    // The metadata list replaces the top-level one instead of merging with it. An entry without id
    // or name uses its full URL as id and the last path segment as name.
    const auto both = StoryChatMessage::fromJSON(parsedJSON(R"({"id": "m", "role": "user",
        "metadata": {"uploaded_images": [{"url": "https://cdn.example.com/a/one.png"}]},
        "uploaded_images": [{"url": "https://cdn.example.com/two.png"}]})"));
    ASSERT_TRUE(both);
    ASSERT_EQ(both->uploadedImages.size(), 1u);
    EXPECT_EQ(both->uploadedImages[0].id, QStringLiteral("https://cdn.example.com/a/one.png"));
    EXPECT_EQ(both->uploadedImages[0].name, QStringLiteral("one.png"));

    // A metadata value that isn't a list falls back to the top-level list. Of its five entries,
    // the http one, the one without a URL and the bare number are skipped, leaving two.
    const auto fallback = StoryChatMessage::fromJSON(parsedJSON(R"({"id": "m", "role": "user",
        "metadata": {"uploaded_images": "none"},
        "uploaded_images": [{"url": "http://cdn.example.com/plain.png"}, {"id": "x"}, 5,
            {"id": 9, "name": "Poster", "url": "https://cdn.example.com/p.png"},
            {"url": "https://cdn.example.com/q.png"}]})"));
    ASSERT_TRUE(fallback);
    ASSERT_EQ(fallback->uploadedImages.size(), 2u);
    EXPECT_EQ(fallback->uploadedImages[0].id, QStringLiteral("9"));
    EXPECT_EQ(fallback->uploadedImages[0].name, QStringLiteral("Poster"));
    EXPECT_EQ(fallback->uploadedImages[1].name, QStringLiteral("q.png"));
}

TEST(StoryChatNavigationStateTest, NavigationOutdatesRunningLoads)
{
    StoryChatNavigationState state;
    EXPECT_EQ(state.stage(), StoryChatStage::idea);
    EXPECT_FALSE(state.threadID());
    const QUuid first = state.generation();

    // This token is held across the open() below, so it stands for a load that finishes after the
    // user has moved on.
    const QUuid load = state.beginLoading(StoryChatStage::frames);
    EXPECT_TRUE(state.loading().contains(QStringLiteral("frames")));
    state.open(QStringLiteral("t1"), StoryChatStage::video);
    EXPECT_NE(state.generation(), first);
    EXPECT_TRUE(state.loading().isEmpty());
    EXPECT_EQ(state.threadID(), QStringLiteral("t1"));
    EXPECT_EQ(state.stage(), StoryChatStage::video);

    // Uses the same stage again, so that only the token tells the old load from the new one.
    const QUuid current = state.beginLoading(StoryChatStage::frames);
    state.endLoading(StoryChatStage::frames, load); // the stale reader leaves the new entry alone
    EXPECT_TRUE(state.loading().contains(QStringLiteral("frames")));
    state.endLoading(StoryChatStage::frames, current);
    EXPECT_TRUE(state.loading().isEmpty());

    state.reset();
    EXPECT_FALSE(state.threadID());
    EXPECT_EQ(state.stage(), StoryChatStage::idea);
}

} // namespace
} // namespace tessary
