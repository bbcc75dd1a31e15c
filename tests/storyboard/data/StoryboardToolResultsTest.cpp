/*
 * Checks how one tool answer, a payload with an error flag, turns into an object, a code with its
 * message, or an output mode. The tests build answers from literal JSON with result() or from a
 * single text item with textResult(), then compare what storyboardObject, storyboardToolError and
 * outputModeFromMessage give back. An answer storyboardObject cannot read must end in one fixed
 * MCPClientError, while the other two report a missing code or marker as nullopt.
 */
#include "Tessary/storyboard/data/StoryboardToolResults.h"

#include "Tessary/mcp/MCPClientError.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::json;

MCPCallResult result(const char *payload, bool isError = false)
{
    return MCPCallResult{json(payload), isError};
}

// A result whose content is one text item holding `text`.
MCPCallResult textResult(const QString &text, bool isError = false)
{
    JSONValue::Object item{{"type", "text"}, {"text", text}};
    return MCPCallResult{JSONValue(JSONValue::Object{{"content", JSONValue(JSONValue::Array{JSONValue(item)})}}),
                         isError};
}

TEST(StoryboardObject, ReadsThePayloadOrTheTextOfItsContent)
{
    EXPECT_EQ(storyboardObject(result("{}")), JSONValue::Object{});
    // The error flag does not stop the reading: a payload without "content" comes back whole, its
    // own "isError" key included.
    EXPECT_EQ(JSONValue(storyboardObject(result(R"({"storyboard_id": 5, "isError": true})", true))),
              json(R"({"storyboard_id": 5, "isError": true})"));
    // White space around the JSON in a text item is tolerated.
    EXPECT_EQ(JSONValue(storyboardObject(textResult("\n  {\"scenes\": []}  \n"))), json(R"({"scenes": []})"));
    // "structuredContent" is never read when "content" is there.
    EXPECT_EQ(JSONValue(storyboardObject(result(
                  R"({"content": [{"type": "text", "text": "{\"a\": 1}"}], "structuredContent": {"b": 2}})"))),
              json(R"({"a": 1})"));
}

TEST(StoryboardObject, EveryOtherResultIsTheUnreadableResponseError)
{
    // Each text of the first row would parse alone, but an answer split over two texts is still
    // refused. The other rows are valid JSON that is no object, text that is no JSON, and payloads
    // that are themselves an array or a number.
    const MCPCallResult results[] = {
        result(R"({"content": [{"type": "text", "text": "{\"a\": 1}"}, {"type": "text", "text": "{\"b\": 2}"}]})"),
        textResult("[1, 2]"),
        textResult("\"text\""),
        textResult("42"),
        textResult("true"),
        textResult("null"),
        textResult("not json"),
        textResult(""),
        result("[]"),
        result("7"),
    };
    for (const MCPCallResult &r : results) {
        try {
            (void)storyboardObject(r);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // ends the whole test, so the remaining rows would not run.
            ADD_FAILURE() << r.payload.serialized().toStdString();
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
            EXPECT_EQ(error.statusCode(), 0);
            EXPECT_EQ(error.message(), "The storyboard service's answer could not be read.");
        }
    }
}

TEST(StoryboardToolError, ReadsCodeAndMessage)
{
    // A code is read just when the error flag is set. The message comes from "detail", then from
    // "message" when "detail" is an object or absent, and at last from the code itself. An empty,
    // null, object or missing "error" means no code, even if "detail" has text.
    struct Case {
        MCPCallResult result;
        std::optional<StoryboardToolError> expected;
    } cases[] = {
        {result(R"({"error": "UNSUPPORTED_MODE", "detail": "d"})", false), std::nullopt},
        {result(R"({"error": "UNSUPPORTED_MODE", "detail": "Uses output_mode=voiceover.", "message": "m"})", true),
         StoryboardToolError{"UNSUPPORTED_MODE", "Uses output_mode=voiceover."}},
        {result(R"({"error": "LIMIT", "message": "Too many"})", true), StoryboardToolError{"LIMIT", "Too many"}},
        {result(R"({"error": "LIMIT", "detail": {}, "message": "Too many"})", true),
         StoryboardToolError{"LIMIT", "Too many"}},
        {result(R"({"error": "LIMIT"})", true), StoryboardToolError{"LIMIT", "LIMIT"}},
        {result(R"({"error": "LIMIT", "detail": null})", true), StoryboardToolError{"LIMIT", "LIMIT"}},
        {result(R"({"error": "LIMIT", "detail": false})", true), StoryboardToolError{"LIMIT", "false"}},
        // A numeric code is a key (plain text); a numeric message is shown (display text).
        {result(R"({"error": 12345})", true), StoryboardToolError{"12345", "12345"}},
        {result(R"({"error": 12345, "detail": 12345})", true), StoryboardToolError{"12345", "12,345"}},
        {result(R"({"error": ""})", true), std::nullopt},
        {result(R"({"error": {}})", true), std::nullopt},
        {result(R"({"error": null})", true), std::nullopt},
        {result(R"({"detail": "no code"})", true), std::nullopt},
        {textResult(R"({"error": "NOT_FOUND", "detail": "Gone"})", true), StoryboardToolError{"NOT_FOUND", "Gone"}},
        {textResult("Plain failure text", true), std::nullopt},
        {textResult("[\"error\"]", true), std::nullopt},
    };
    // The comma in "12,345" comes from the default locale, so the table runs under US English.
    // `saved` holds the default from before, and since EXPECT_EQ does not return on failure, the
    // restoring line is still reached.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case &c : cases)
        EXPECT_EQ(storyboardToolError(c.result), c.expected) << c.result.payload.serialized().toStdString();
    QLocale::setDefault(saved);
}

TEST(OutputModeFromMessage, MarkerRules)
{
    // The marker is case-sensitive and the first one wins. Its value runs over letters, digits,
    // "_" and "-" and ends before anything else, so "output_mode=voice_first." gives "voice_first"
    // without the full stop. Letters beyond ASCII stay in the value, and a marker with nothing
    // usable right after it gives no mode.
    struct Case {
        const char *message;
        std::optional<QString> mode;
    } cases[] = {
        {"This project needs output_mode=voice_first.", QString("voice_first")},
        {"output_mode=first-last_frame2 and more", QString("first-last_frame2")},
        {"OUTPUT_MODE=voiceover", std::nullopt},
        {"ends with output_mode=", std::nullopt},
        {"output_mode= spaced", std::nullopt},
        {"output_mode=a output_mode=b", QString("a")},
        {"output_mode=na\xC3\xAFve\xE2\x80\x94rest", QString::fromUtf8("na\xC3\xAFve")},
        {"output_mode=e\xCC\x81t\xC3\xA9", QString::fromUtf8("e\xCC\x81t\xC3\xA9")},
        {"output_mode=\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x81", QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87")},
        {"no marker", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(outputModeFromMessage(QString::fromUtf8(c.message)), c.mode) << c.message;
}

} // namespace
} // namespace tessary
