/*
 * Feeds small JSON texts through the decoders for chat threads, model options and message
 * estimates, and compares the typed results field by field or as whole values. The file-local
 * helpers turn text into the argument each decoder takes, and table-driven tests run many entries
 * through one check. The interface language is shared state outside the tests, so a test whose
 * expected text depends on it holds a LanguageScope for as long as it compares.
 */
#include "Tessary/storychat/ChatListValues.h"

#include "Tessary/config/AppLanguage.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tessary {
namespace {

// The text has to be a JSON object, because the result is dereferenced unchecked. Returning by
// value gives the caller a copy that outlives the parsed temporary.
JSONValue::Object replyObject(const char *text)
{
    return *JSONValue::parse(QByteArray(text)).asObject();
}

// Expects a "models" array in the reply. Entries the decoder refuses are dropped and the rest keep
// their order, so the menu can be shorter than the array.
std::vector<ChatModelOption> menuOf(const JSONValue::Object &reply)
{
    std::vector<ChatModelOption> models;
    for (const JSONValue &entry : *reply.at(QStringLiteral("models")).asArray()) {
        if (auto model = ChatModelOption::decodeList(entry))
            models.push_back(std::move(*model));
    }
    return models;
}

// A refused entry comes back as nullopt. Checks that use -> on the result directly therefore rely
// on the entry having a usable id.
std::optional<ChatThread> thread(const char *json)
{
    return ChatThread::decodeList(JSONValue::parse(QByteArray(json)));
}

// The interface language for one test, the earlier choice restored after it.
struct LanguageScope {
    // The earlier choice is read in the initializer list, before the body replaces it; the other
    // way round, the destructor would restore the test's own language.
    explicit LanguageScope(const char *language)
        : previous(AppLanguage::chosen())
    {
        AppLanguage::setChosen(QString::fromLatin1(language));
    }
    // Also runs when an ASSERT leaves the test early, so the language does not leak into the next
    // test.
    ~LanguageScope() { AppLanguage::setChosen(previous); }
    // Empty when no language had been chosen, and that state is put back too.
    std::optional<QString> previous;
};

TEST(ChatListValuesTest, ThreadEntries)
{
    // The expected fallback title "Untitled chat" is the English one.
    const LanguageScope english("en");
    // The id: "thread_id", and "id" only when "thread_id" gives no text; an empty one refuses the entry.
    EXPECT_FALSE(thread(R"({"thread_id": "", "id": "x"})"));
    EXPECT_EQ(thread(R"({"id": 7})")->id, QStringLiteral("7"));
    // An object gives no text, so the id falls through to "id"; the number in the next check does
    // give text and wins.
    EXPECT_EQ(thread(R"({"thread_id": {"n": 1}, "id": "x"})")->id, QStringLiteral("x"));
    EXPECT_EQ(thread(R"({"thread_id": 12345, "id": "x"})")->id, QStringLiteral("12345"));
    EXPECT_FALSE(thread(R"({"title": "No id"})"));
    EXPECT_FALSE(thread(R"([1])"));

    struct TitleCase {
        const char *entry;
        QString title;
    };
    // A project's title comes before "name", but a project that is a plain string has no title to
    // offer, so the fourth row ends at "N". An empty title with nothing else to use becomes the
    // fallback.
    const TitleCase titles[] = {
        {R"({"id": "a", "title": ""})", QStringLiteral("Untitled chat")},
        {R"({"id": "a", "project": {"title": "P"}, "name": "N"})", QStringLiteral("P")},
        {R"({"id": "a", "name": "N"})", QStringLiteral("N")},
        {R"({"id": "a", "title": null, "project": "P", "name": "N"})", QStringLiteral("N")},
        {R"({"id": "a"})", QStringLiteral("Untitled chat")},
    };
    for (const TitleCase &c : titles) {
        // Adds the row's JSON to a failure message, as the failing line is the same for every row.
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(thread(c.entry)->title, c.title);
    }

    // Each field here needs its second source: the film id and date come from the project, since
    // there is no "storyboard_id" and the top-level date is null, and the last message comes from
    // "preview", since "last_message" is an object.
    const auto full = thread(R"({"thread_id": "t", "project": {"id": "sb-1", "updated_at": "2026-01-02T03:04:05Z"},
        "title": "Film", "preview": "See you", "last_message": {"x": 1}, "updated_at": null})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->filmID, QStringLiteral("sb-1"));
    EXPECT_EQ(full->updatedAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    EXPECT_EQ(full->lastMessage, QStringLiteral("See you"));
    // Empty texts count as absent, so callers see nullopt and not an empty string.
    EXPECT_FALSE(thread(R"({"id": "a", "storyboard_id": "", "last_message": ""})")->filmID);
    EXPECT_FALSE(thread(R"({"id": "a", "last_message": ""})")->lastMessage);

    // Dates with and without fractional seconds; a text that is no date gives none.
    EXPECT_EQ(thread(R"({"id": "a", "updated_at": "2026-01-02T03:04:05.250Z"})")->updatedAt,
        QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 250), QTimeZone::utc()));
    // The offset is applied: 03:04:05 at +01:00 is 02:04:05 UTC.
    EXPECT_EQ(thread(R"({"id": "a", "updated_at": "2026-01-02T03:04:05+01:00"})")->updatedAt,
        QDateTime(QDate(2026, 1, 2), QTime(2, 4, 5), QTimeZone::utc()));
    EXPECT_FALSE(thread(R"({"id": "a", "updated_at": "yesterday"})")->updatedAt);

    struct TrainingCase {
        const char *entry;
        bool training;
    };
    // A "kind" key settles the matter when present, even as null or against the title. Without it,
    // the title must start with "Training: ", space included, and the entry must have no film.
    const TrainingCase training[] = {
        {R"({"id": "a", "title": "Training: Keeper"})", true},
        {R"({"id": "a", "title": "Training: Keeper", "storyboard_id": "sb-1"})", false},
        {R"({"id": "a", "title": "Training: Keeper", "kind": "film"})", false},
        {R"({"id": "a", "title": "Film", "storyboard_id": "sb-1", "kind": "agent_training"})", true},
        {R"({"id": "a", "title": "Training: Keeper", "kind": null})", false},
        {R"({"id": "a", "title": "Training:Keeper"})", false},
    };
    for (const TrainingCase &c : training) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(thread(c.entry)->isAgentTraining, c.training);
    }
}

TEST(ChatListValuesTest, DisplayTitlesFollowTheInterfaceLanguage)
{
    // Decoded before any language is set; the same three objects are then shown in both languages,
    // so the translation has to happen in displayTitle() and not while decoding.
    const auto newVideo = thread(R"({"id": "a", "title": "Новый ролик"})");
    const auto projectChat = thread(R"({"id": "b", "title": "Чат проекта"})");
    const auto lowerCase = thread(R"({"id": "c", "title": "новый ролик"})");
    {
        const LanguageScope russian("ru-RU");
        EXPECT_EQ(newVideo->displayTitle(), QStringLiteral("Новый ролик"));
        EXPECT_EQ(projectChat->displayTitle(), QStringLiteral("Чат проекта"));
    }
    const LanguageScope english("en");
    EXPECT_EQ(newVideo->displayTitle(), QStringLiteral("New video"));
    EXPECT_EQ(projectChat->displayTitle(), QStringLiteral("Project chat"));
    // Only the exact stored title is translated; a different case is taken as the user's own text
    // and stays.
    EXPECT_EQ(lowerCase->displayTitle(), QStringLiteral("новый ролик"));
}

TEST(ChatListValuesTest, SectionsByPinsDatesAndSearch)
{
    // Needed for the section names and for the search for "new", which finds the thread stored as
    // "Новый ролик" through its English title "New video".
    const LanguageScope english("en");
    // A fixed local time passed to every call, so the sections do not depend on the day the test
    // runs.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const auto at = [](const QString &id, const QString &title, std::optional<QDateTime> updated) {
        ChatThread thread;
        thread.id = id;
        thread.title = title;
        thread.updatedAt = updated;
        return thread;
    };
    // Today is a calendar day: 23:59 the evening before is only about twelve hours back, yet falls
    // under "This week". The week is a span of seven times 24 hours: barring a clock change,
    // "week-edge" is 3 March 13:00 and "old" is 3 March 11:59, on either side of the noon limit.
    // The list is deliberately not in date order, since sections keep the order given.
    const std::vector<ChatThread> threads{
        at(QStringLiteral("week-edge"), QStringLiteral("Almost a week"), now.addSecs(-(6 * 86400 + 23 * 3600))),
        at(QStringLiteral("pinned"), QStringLiteral("Pinned today"), now.addSecs(-60)),
        at(QStringLiteral("old"), QStringLiteral("A week and a minute"), now.addSecs(-(7 * 86400 + 60))),
        at(QStringLiteral("today"), QStringLiteral("Новый ролик"), QDateTime(QDate(2026, 3, 10), QTime(0, 0))),
        at(QStringLiteral("yesterday"), QStringLiteral("Café night"), QDateTime(QDate(2026, 3, 9), QTime(23, 59))),
        at(QStringLiteral("undated"), QStringLiteral("No date"), std::nullopt),
    };
    // Flattens each section to "Title:id,id", so one comparison covers section order, membership
    // and thread order.
    const auto ids = [](const std::vector<ChatThread::Section> &sections) {
        QStringList listed;
        for (const ChatThread::Section &section : sections) {
            QStringList names;
            for (const ChatThread &thread : section.threads)
                names << thread.id;
            listed << section.title + u':' + names.join(u',');
        }
        return listed;
    };
    // A pinned thread leaves its date section, and the pin "gone", which matches no thread, adds
    // nothing.
    const QSet<QString> pinned{QStringLiteral("pinned"), QStringLiteral("gone")};
    // A search of only whitespace filters nothing out.
    EXPECT_EQ(ids(ChatThread::sections(threads, QStringLiteral(" \n "), pinned, now)),
        (QStringList{QStringLiteral("Pinned:pinned"), QStringLiteral("Today:today"),
            QStringLiteral("This week:week-edge,yesterday"), QStringLiteral("Earlier:old,undated")}));
    // The search runs on the display title, ignoring case and diacritics.
    EXPECT_EQ(ids(ChatThread::sections(threads, QStringLiteral("new"), pinned, now)),
        QStringList{QStringLiteral("Today:today")});
    EXPECT_EQ(ids(ChatThread::sections(threads, QStringLiteral(" CAFE "), pinned, now)),
        QStringList{QStringLiteral("This week:yesterday")});
    // Sections without threads are left out, so no match means an empty list.
    EXPECT_TRUE(ChatThread::sections(threads, QStringLiteral("nothing like it"), pinned, now).empty());
}

TEST(ChatListValuesTest, ModelEntries)
{
    const auto model = ChatModelOption::decodeList(JSONValue::parse(R"({"id": "fast", "default": true,
        "selected": "true", "credits_per_message_estimate": "2.5", "price_tier": 2.9, "alias": "F"})"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->label, QStringLiteral("fast")); // a missing label shows the id
    EXPECT_EQ(model->alias, QStringLiteral("F"));
    EXPECT_TRUE(model->isDefault);
    EXPECT_FALSE(model->selected); // only a JSON bool marks the choice
    EXPECT_EQ(model->creditsPerMessageEstimate, 2.5);
    EXPECT_EQ(model->priceTier, 2);
    EXPECT_FALSE(ChatModelOption::decodeList(JSONValue::parse(R"({"label": "No id"})")));
    // An empty label that is present is kept; only a missing one is replaced by the id.
    EXPECT_EQ(ChatModelOption::decodeList(JSONValue::parse(R"({"id": "m", "label": ""})"))->label, QString());

    struct TierCase {
        const char *entry;
        std::optional<qint64> tier;
    };
    // Fractions are cut toward zero, so -1.5 gives -1 where rounding down would give -2. Values
    // beyond qint64, not-a-number and text with a leading space give no tier.
    const TierCase tiers[] = {
        {R"({"id": "m", "price_tier": "3.7"})", 3},
        {R"({"id": "m", "price_tier": -1.5})", -1},
        {R"({"id": "m", "price_tier": 1e300})", std::nullopt},
        {R"({"id": "m", "price_tier": "nan"})", std::nullopt},
        {R"({"id": "m", "price_tier": " 2"})", std::nullopt},
        {R"({"id": "m", "price_tier": "premium"})", std::nullopt},
    };
    for (const TierCase &c : tiers) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ChatModelOption::decodeList(JSONValue::parse(c.entry))->priceTier, c.tier);
    }
}

TEST(ChatListValuesTest, ChosenModelOrder)
{
    struct Row {
        const char *reply;
        std::optional<QString> chosen;
    };
    // The reply's own "selected" comes first, even when it names a model outside the menu, as "c"
    // does. If it is null or missing, an entry marked selected beats the default one. With no mark
    // at all nothing is chosen, not the first entry.
    const Row rows[] = {
        {R"({"models": [{"id": "a", "default": true}, {"id": "b", "selected": true}]})", QStringLiteral("b")},
        {R"({"models": [{"id": "a"}, {"id": "b", "default": true}]})", QStringLiteral("b")},
        {R"({"models": [{"id": "a", "selected": true}], "selected": 12345})", QStringLiteral("12345")},
        {R"({"models": [{"id": "a", "selected": true}], "selected": "c"})", QStringLiteral("c")},
        {R"({"models": [{"id": "a", "selected": true}], "selected": null})", QStringLiteral("a")},
        {R"({"models": [{"id": "a"}, {"id": "b"}]})", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reply);
        const auto reply = replyObject(row.reply);
        EXPECT_EQ(chosenChatModel(reply, menuOf(reply)), row.chosen);
    }
}

TEST(ChatListValuesTest, EstimateKeyOrderAndStartedMessages)
{
    struct Row {
        const char *reply;
        MessageEstimate estimate;
    };
    // The expected value for a started message: no price, the started flag set, and the turn id if
    // the reply gave one.
    const auto started = [](std::optional<QString> turn) { return MessageEstimate{std::nullopt, true, std::move(turn)}; };
    // The first key with a readable number wins. Zero is a real price and stops the search, while
    // "abc", null or an object passes it on to the next key.
    const Row rows[] = {
        {R"({"estimated_credits": 12, "cost_credits": 15})", {12.0}},
        {R"({"estimated_admission_credits": 0, "estimated_credits": 12})", {0.0}},
        {R"({"estimated_admission_credits": "7.5"})", {7.5}},
        {R"({"estimated_admission_credits": "abc", "estimated_credits": 3})", {3.0}},
        {R"({"estimated_admission_credits": null, "cost_credits": {"n": 1}, "estimate_credits": 4})", {4.0}},
        {R"({"estimate_credits": true})", {}},
        {R"({"estimated_credits": " 5"})", {}},
        {R"({"ok": true})", {}},
        // The service started the message: no price, whatever else the reply says.
        {R"({"turn_id": "turn-1", "estimated_credits": 12})", started(QStringLiteral("turn-1"))},
        {R"({"turn_id": 77})", started(QStringLiteral("77"))},
        {R"({"started": true, "estimated_credits": 12})", started(std::nullopt)},
        {R"({"started": "TRUE"})", started(std::nullopt)},
        {R"({"started": true, "turn_id": "t-2"})", started(QStringLiteral("t-2"))},
        // Not a start: a false flag, an empty or unreadable turn.
        {R"({"started": false, "estimated_credits": 12})", {12.0}},
        {R"({"turn_id": "", "estimated_credits": 12})", {12.0}},
        {R"({"turn_id": " ", "estimated_credits": 12})", {12.0}},
        {R"({"turn_id": null, "started": "no", "estimated_credits": 12})", {12.0}},
        {R"({"turn_id": {"id": "x"}, "estimated_credits": 12})", {12.0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reply);
        EXPECT_EQ(messageEstimate(replyObject(row.reply)), row.estimate);
    }
}

TEST(ChatListValuesTest, EstimateArgumentsLeaveOutEmptySettings)
{
    // Empty model, creativity and image list leave their keys out altogether, while "confirm" is
    // sent as false.
    const auto bare = messageEstimateArguments(QStringLiteral("t1"), QStringLiteral("Hello"), QString(), QString(),
        {}, QStringLiteral("op-1"));
    EXPECT_EQ(JSONValue(bare), JSONValue::parse(
        R"({"thread_id": "t1", "content": "Hello", "op_id": "op-1", "confirm": false})"));

    // The content keeps its outer spaces and the image ids keep the caller's order, i2 before i1.
    const auto full = messageEstimateArguments(QStringLiteral("t1"), QStringLiteral(" Hi "), QStringLiteral("fast"),
        QStringLiteral("wild"), {QStringLiteral("i2"), QStringLiteral("i1")}, QStringLiteral("op-2"));
    EXPECT_EQ(JSONValue(full), JSONValue::parse(R"({"thread_id": "t1", "content": " Hi ", "op_id": "op-2",
        "confirm": false, "model": "fast", "creativity": "wild", "uploaded_image_ids": ["i2", "i1"]})"));
}

} // namespace
} // namespace tessary
