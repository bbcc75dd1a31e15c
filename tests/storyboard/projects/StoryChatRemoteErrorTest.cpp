// Story-chat remote errors read from an error answer's payload, and their messages.
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"

#include <gtest/gtest.h>

using namespace tessary;

// Codes are compared with attention to case: "DUPLICATE" has its own sentence, "duplicate" gets
// the general one. For credit refusals and spending refusals the fixed sentence wins over the
// service's detail; for other codes a detail that is not blank is shown as it came.
TEST(StoryChatRemoteError, ReadsThePayloadAndChoosesItsMessage)
{
    // Shared by two codes. The "MCP_SPEND_DENIED" row sends the detail "budget" as well, to show
    // that it does not replace this sentence.
    const QString spendDenied = QStringLiteral(
        "The server did not authorize spending. Check the key budget and pricing availability. No automatic retry will run.");
    // The last resort, when the code has no sentence of its own and the detail is missing or
    // blank.
    const QString couldNot = QStringLiteral("The service could not finish this");
    struct Case {
        const char *payload;
        // "UNKNOWN" stands for a missing "error" or one that is an object. Numbers and bools are
        // turned into text, and an empty text stays empty instead of becoming "UNKNOWN".
        QString code;
        // Kept exactly as sent. In the row with three spaces detail() still returns them, although
        // the message treats them as blank.
        QString detail;
        // Null and a missing member both read as no id. A number becomes plain digits, 1234567
        // giving "1234567" with no exponent.
        std::optional<QString> turnID;
        QString message;
    } cases[] = {
        {R"({"error": "DUPLICATE", "turn_id": "t-17"})", "DUPLICATE", "", QStringLiteral("t-17"),
            "This request was already accepted. Checking the existing result without running it again."},
        // No code is ever part of the words: the service's explanation, else the program's own sentence.
        {"{}", "UNKNOWN", "", std::nullopt, couldNot},
        {R"({"error": 429, "detail": "Slow down"})", "429", "Slow down", std::nullopt, "Slow down"},
        // Numbers keep their plain form: an id goes back to the server as it came.
        {R"({"error": 12345, "turn_id": 1234567})", "12345", "", QStringLiteral("1234567"), couldNot},
        {R"({"error": 1234.5})", "1234.5", "", std::nullopt, couldNot},
        {R"({"error": true})", "true", "", std::nullopt, couldNot},
        {R"({"error": {"code": "DUPLICATE"}})", "UNKNOWN", "", std::nullopt, couldNot},
        {R"({"error_code": "DUPLICATE"})", "UNKNOWN", "", std::nullopt, couldNot},
        {R"({"error": "duplicate"})", "duplicate", "", std::nullopt, couldNot},
        {R"({"error": "", "detail": "x"})", "", "x", std::nullopt, "x"},
        {R"({"error": "X", "detail": "   "})", "X", "   ", std::nullopt, couldNot},
        {R"({"error": "PRICING_UNAVAILABLE"})", "PRICING_UNAVAILABLE", "", std::nullopt, spendDenied},
        {R"({"error": "MCP_SPEND_DENIED", "detail": "budget"})", "MCP_SPEND_DENIED", "budget", std::nullopt, spendDenied},
        {R"({"error": "TOO_MANY_ACTIVE_TURNS"})", "TOO_MANY_ACTIVE_TURNS", "", std::nullopt,
            "This connection already has active requests. Wait for them to finish, then resume checking."},
        {R"({"error": "INTERNAL", "detail": "Boom"})", "INTERNAL", "Boom", std::nullopt, "Boom"},
        {R"({"error": "X", "turn_id": 12})", "X", "", QStringLiteral("12"), couldNot},
        {R"({"error": "X", "turn_id": null})", "X", "", std::nullopt, couldNot},
        // The refusals of the stand-in's paid tools.
        {R"({"error": "INSUFFICIENT_CREDITS", "detail": "Not enough credits."})", "INSUFFICIENT_CREDITS",
            "Not enough credits.", std::nullopt, "Not enough credits"},
        {R"({"error": "INSUFFICIENT_CREDITS", "detail": "Not enough credits: 40 credits are required."})",
            "INSUFFICIENT_CREDITS", "Not enough credits: 40 credits are required.", std::nullopt, "Not enough credits"},
        {R"({"error": "insufficient_funds"})", "insufficient_funds", "", std::nullopt, "Not enough credits"},
        {R"({"error": "REQUEST_REFUSED", "detail": "The request was refused. Nothing was charged."})", "REQUEST_REFUSED",
            "The request was refused. Nothing was charged.", std::nullopt, "The request was refused. Nothing was charged."},
        {R"({"error": "VOICE_FAILED", "detail": "No voice for this scene."})", "VOICE_FAILED",
            "No voice for this scene.", std::nullopt, "No voice for this scene."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payload);
        // Each payload has to be a JSON object, since the pointer is dereferenced directly.
        const StoryChatRemoteError error(*JSONValue::parse(QByteArray(c.payload)).asObject());
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.detail(), c.detail);
        EXPECT_EQ(error.turnID(), c.turnID);
        EXPECT_EQ(error.message(), c.message);
        // Code that catches the error as a std::exception gets the same words, encoded in UTF-8.
        EXPECT_EQ(QString::fromUtf8(error.what()), c.message);
    }
}
