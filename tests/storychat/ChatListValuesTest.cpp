#include "Tessary/storychat/ChatListValues.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

JSONValue::Object replyObject(const char *text)
{
    return *JSONValue::parse(QByteArray(text)).asObject();
}

std::vector<ChatModelOption> menuOf(const JSONValue::Object &reply)
{
    std::vector<ChatModelOption> models;
    for (const JSONValue &entry : *reply.at(QStringLiteral("models")).asArray()) {
        if (auto model = ChatModelOption::decodeList(entry))
            models.push_back(std::move(*model));
    }
    return models;
}

TEST(ChatListValuesTest, ThreadAndModelEntries)
{
    const auto training = ChatThread::decodeList(JSONValue::parse(R"({"thread_id": 5, "agent_training": true})"));
    ASSERT_TRUE(training);
    EXPECT_EQ(training->id, QStringLiteral("5"));
    EXPECT_TRUE(training->isAgentTraining);
    EXPECT_FALSE(ChatThread::decodeList(JSONValue::parse(R"({"thread_id": "", "title": "x"})")));
    EXPECT_FALSE(ChatThread::decodeList(JSONValue::parse(R"([1])")));

    const auto model = ChatModelOption::decodeList(JSONValue::parse(
        R"({"id": "fast", "label": "Fast", "default": true, "selected": "true", "credits_per_message_estimate": "2.5"})"));
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->isDefault);
    EXPECT_FALSE(model->selected); // only a JSON bool marks the choice
    EXPECT_EQ(model->creditsPerMessageEstimate, 2.5);
    EXPECT_FALSE(ChatModelOption::decodeList(JSONValue::parse(R"({"label": "No id"})")));
}

TEST(ChatListValuesTest, ChosenModelOrder)
{
    struct Row {
        const char *reply;
        std::optional<QString> chosen;
    };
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
    const auto started = [](std::optional<QString> turn) { return MessageEstimate{std::nullopt, true, std::move(turn)}; };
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
    const auto bare = messageEstimateArguments(QStringLiteral("t1"), QStringLiteral("Hello"), QString(), QString(),
        {}, QStringLiteral("op-1"));
    EXPECT_EQ(JSONValue(bare), JSONValue::parse(
        R"({"thread_id": "t1", "content": "Hello", "op_id": "op-1", "confirm": false})"));

    const auto full = messageEstimateArguments(QStringLiteral("t1"), QStringLiteral(" Hi "), QStringLiteral("fast"),
        QStringLiteral("wild"), {QStringLiteral("i2"), QStringLiteral("i1")}, QStringLiteral("op-2"));
    EXPECT_EQ(JSONValue(full), JSONValue::parse(R"({"thread_id": "t1", "content": " Hi ", "op_id": "op-2",
        "confirm": false, "model": "fast", "creativity": "wild", "uploaded_image_ids": ["i2", "i1"]})"));
}

} // namespace
} // namespace tessary
