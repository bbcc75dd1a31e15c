/*
 * Feeds hand-written tool replies to MCPCallResult and checks what a person or a caller gets out
 * of them: the joined text, the inline or linked media, the ordered parts, and the words of an
 * error. Two readers built on such a result follow, storyboardObject and
 * creditQuoteFromToolResult, which either return data or throw an MCPClientError with a message
 * fit to show. Many rows hold malformed or odd replies, because the payload comes from a server
 * and any member may be missing or of the wrong kind. The last test adds the order in which
 * members were written, which has to be taken from the raw reply before it is parsed.
 */
#include "Tessary/mcp/CreditQuote.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Sets the error flag from the argument alone and does not look at an "isError" member in the
// payload. Tests about that member go through MCPCallResult::fromPayload instead.
MCPCallResult result(const char *payload, bool isError = false)
{
    return {JSONValue::parse(QByteArray(payload)), isError};
}

// The message a call throws, or "(value)" followed by the value.
std::string outcome(const std::function<double()> &call)
{
    // Value and error are folded into one string so that a table needs a single expected column.
    // std::to_string prints six decimals, so 12.5 becomes "(value) 12.500000". An exception of
    // another type is not caught and fails the test.
    try {
        return "(value) " + std::to_string(call());
    } catch (const MCPClientError &error) {
        // Whatever the reason for the refusal, it must arrive as a transport error with status
        // code 0.
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
        EXPECT_EQ(error.statusCode(), 0);
        return error.message().toStdString();
    }
}

// Compared word for word with what outcome returns, so a change to the wording has to be made here
// too.
const char kNoQuote[] =
    "The server did not return a confirmed credit quote. Retry or choose another image model. Nothing was generated.";
const char kUnreadable[] = "The storyboard service's answer could not be read.";

} // namespace

TEST(MCPCallResult, TextJoinsItemTextsOrFallsBack)
{
    // Texts and link addresses are joined with a newline. An item without a readable text is left
    // out, but an empty text still counts, so two empty texts give "\n". An item needs no "type"
    // for its address to be used, and items that are not objects, like "loose" and 3, are passed
    // over.
    struct Case {
        const char *payload;
        const char *text;
    } cases[] = {
        {R"({"content":[{"type":"text","text":"x"},{"type":"text","text":"y"}]})", "x\ny"},
        {R"({"content":[{"type":"text"},{"type":"text","text":"y"}]})", "y"},
        {R"({"content":[{"type":"text","text":""},{"type":"text","text":""}]})", "\n"},
        {R"({"content":[{"type":"resource_link","uri":"https://a.test/x"},{"type":"text","text":"done"}]})",
         "https://a.test/x\ndone"},
        {R"({"content":[{"uri":"https://a.test/no-type"}]})", "https://a.test/no-type"},
        {R"({"content":[{"type":"text","text":{"a":1}},{"type":"link","uri":null},"loose",3]})", ""},
        {R"({"content":[{"type":"image","data":"aGk=","mimeType":"image/jpeg"}]})", ""},
        {R"({"content":[{"type":"text","text":"caption"},{"type":"image","data":"aGk="}]})", "caption"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payload);
        const MCPCallResult r = result(c.payload);
        // An empty expected text stands for two outcomes. With media in the result the text really
        // is empty, as for the lone image; without media the result falls back to the payload as
        // pretty JSON, so that something is shown.
        if (std::string(c.text).empty() && r.media().empty()) {
            EXPECT_EQ(r.text(), r.payload.prettyJSONText()); // nothing readable and no media
        } else {
            EXPECT_EQ(r.text(), q(c.text));
        }
    }
    // Payloads without a list of content items take the same fallback. A "content" that is a
    // single object is not treated as a list of one.
    for (const char *payload : {R"({"value":1})", R"({"content":{"type":"text","text":"x"}})", R"([1,2])", R"("text")"}) {
        SCOPED_TRACE(payload);
        const MCPCallResult r = result(payload);
        EXPECT_EQ(r.text(), r.payload.prettyJSONText());
        EXPECT_TRUE(r.media().empty());
    }
}

TEST(MCPCallResult, MediaReadsInlineBytesAndWebAddressesOnly)
{
    using Media = MCPCallResult::Media;
    // Built with the same text as in the rows below, so the comparison covers the complete
    // address.
    const QUrl clip(q("https://cdn.example.test/clip.mp4"));
    // "aGk=" is base64 for "hi". Images default to image/png and audio to audio/mpeg, but a
    // "video" without a MIME type gives nothing. A "data" string is final as far as "blob" goes:
    // unpadded "aGk" is refused although the blob beside it is good, whereas null or an object
    // counts as absent and the blob is used. An http address can still stand in for bad data.
    // file: and data: addresses are refused, and "IMAGE" or "Image/png" do not match.
    struct Case {
        const char *item;
        std::optional<Media> expected;
    } cases[] = {
        {R"({"type":"image","data":"aGk="})", Media{q("image/png"), QByteArray("hi"), std::nullopt}},
        {R"({"type":"audio","data":"aGk="})", Media{q("audio/mpeg"), QByteArray("hi"), std::nullopt}},
        {R"({"type":"image","data":"aGk=","mimeType":"image/webp"})", Media{q("image/webp"), QByteArray("hi"), std::nullopt}},
        {R"({"type":"resource","resource":{"mimeType":"video/mp4","uri":"https://cdn.example.test/clip.mp4"}})",
         Media{q("video/mp4"), std::nullopt, clip}},
        {R"({"type":"resource","resource":{"mimeType":"video/mp4","uri":"file:///etc/passwd"}})", std::nullopt},
        {R"({"type":"resource","resource":{"mimeType":"video/mp4","uri":"data:video/mp4;base64,aGk="}})", std::nullopt},
        {R"({"type":"resource","resource":{"mimeType":"text/plain","uri":"https://cdn.example.test/a.txt"}})", std::nullopt},
        {R"({"type":"resource","mimeType":"audio/wav","resource":{"blob":"aGk="}})", Media{q("audio/wav"), QByteArray("hi"), std::nullopt}},
        {R"({"type":"image","data":"not base64!","uri":null,"blob":"aGk="})", std::nullopt},
        {R"({"type":"image","data":"aGk","blob":"aGk="})", std::nullopt}, // unpadded data is final
        {R"({"type":"image","data":null,"blob":"aGk="})", Media{q("image/png"), QByteArray("hi"), std::nullopt}},
        {R"({"type":"image","data":{"x":1},"blob":"aGk="})", Media{q("image/png"), QByteArray("hi"), std::nullopt}},
        {R"({"type":"image","data":"aGk=\n"})", std::nullopt},
        {R"({"type":"image","data":"bad","uri":"http://127.0.0.1:9/a.png"})",
         Media{q("image/png"), std::nullopt, QUrl(q("http://127.0.0.1:9/a.png"))}},
        {R"({"type":"IMAGE","data":"aGk="})", std::nullopt},
        {R"({"type":"text","text":"x","mimeType":"Image/png","data":"aGk="})", std::nullopt},
        {R"({"type":"video","data":"aGk="})", std::nullopt},
        {R"({"mimeType":"video/mp4","data":"aGk="})", Media{q("video/mp4"), QByteArray("hi"), std::nullopt}},
        {R"({"type":"image"})", std::nullopt},
        {R"("image")", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(Media::fromContentItem(JSONValue::parse(QByteArray(c.item))), c.expected);
    }
    // The text between the two pictures of the list is skipped, and the media keep the order of
    // their items.
    const MCPCallResult r = result(R"({"content":[{"type":"image","data":"aGk="},{"type":"text","text":"t"},
                                                  {"type":"audio","data":"aGk="}],"isError":true})");
    const auto media = r.media();
    // Stops the test here if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].mimeType, q("image/png"));
    EXPECT_EQ(media[1].mimeType, q("audio/mpeg"));
}

TEST(MCPCallResult, PartsKeepTheirOrderAndEachKindShowsWhatItCarries)
{
    using Kind = MCPCallResult::Part::Kind;
    // Eleven items are to give nine parts: the item of unknown type and the bare 7 produce none,
    // and all the others keep their places, including the blob that fails to decode.
    const std::vector<MCPCallResult::Part> parts = result(R"({"content":[
        {"type":"text","text":"Before"},
        {"type":"image","mimeType":"image/png","data":"QUJD"},
        {"type":"resource","resource":{"uri":"demo://r/notes.txt","mimeType":"text/plain","text":"Inside"}},
        {"type":"resource","resource":{"uri":"demo://r/a/data.bin","blob":"AAEC"}},
        {"type":"resource","resource":{"uri":"demo://r/broken","blob":"not base64!"}},
        {"type":"resource_link","uri":"demo://r/1","name":"Resource 1"},
        {"type":"resource_link","uri":"demo://r/2"},
        {"type":"resource_link","uri":"demo://r/3","name":"r-3","title":"The third"},
        {"type":"resource","resource":{"uri":"parcel://manifest.pdf","mimeType":"application/pdf","blob":"AAEC"}},
        {"type":"unknown"}, 7]})").parts();
    ASSERT_EQ(parts.size(), 9u);
    // Part is compared as a whole, so members that do not apply to a kind must be left empty.
    EXPECT_EQ(parts[0], (MCPCallResult::Part{Kind::text, QStringLiteral("Before"), std::nullopt, {}, {}, {}}));
    EXPECT_EQ(parts[1].kind, Kind::media);
    // "QUJD" decodes to the bytes ABC, so the part carries decoded data and not the base64 text.
    EXPECT_EQ(parts[1].media->data, QByteArray("ABC"));
    // An embedded resource with a text is shown as text and still remembers its address, unlike a
    // plain text item.
    EXPECT_EQ(parts[2], (MCPCallResult::Part{Kind::text, QStringLiteral("Inside"), std::nullopt, {}, {}, QStringLiteral("demo://r/notes.txt")}));
    // "AAEC" decodes to the bytes 0, 1 and 2. The expected array needs its explicit length 3,
    // since without it the leading zero byte would end it at once. The file's name is the last
    // segment of the address.
    EXPECT_EQ(parts[3], (MCPCallResult::Part{Kind::file, QStringLiteral("data.bin"), std::nullopt, {}, QByteArray("\x00\x01\x02", 3),
                            QStringLiteral("demo://r/a/data.bin")}));
    EXPECT_EQ(parts[4].kind, Kind::link) << "a blob that does not decode is not offered as a file";
    // The label of a link is its title, else its name, else the address itself; this row and the
    // next two take the three in turn.
    EXPECT_EQ(parts[5], (MCPCallResult::Part{Kind::link, QStringLiteral("Resource 1"), std::nullopt, {}, {}, QStringLiteral("demo://r/1")}));
    EXPECT_EQ(parts[6].text, QStringLiteral("demo://r/2"));
    EXPECT_EQ(parts[7].text, QStringLiteral("The third")) << "a link's title is the name for people";
    EXPECT_EQ(parts[8].text, QStringLiteral("manifest.pdf")) << "a file named where a host would be";

    EXPECT_TRUE(result(R"({"content":[]})").parts().empty());
}

// Structured content is shown once, as a readable list: in place of a text that is only its JSON, else after the
// content's parts, so that a person reads both when the text says something else.
TEST(MCPCallResult, StructuredContentIsShownOnceBesideTextsThatSaySomethingElse)
{
    using Kind = MCPCallResult::Part::Kind;
    struct Case {
        const char *name;
        const char *payload;
        std::vector<std::pair<Kind, QString>> shown;
    };
    // Structured content becomes lines of "name: value", with nested members indented, true as yes
    // and null as none. Whether a text repeats it is decided on the parsed value: the first row
    // differs in spacing and member order and is still replaced. With two such texts one list
    // remains, as in the row with the picture, where Chart, picture, {"n":2}, {"n": 2} come out as
    // Chart, picture, "n: 2". A text with other words stays and the list follows it.
    const Case cases[] = {
        {"a text that is its JSON",
         R"({"content":[{"type":"text","text":"{\"a\": 1, \"b\": {\"c\": null, \"d\": [true, \"x\"]}}"}],
             "structuredContent":{"b":{"d":[true,"x"],"c":null},"a":1}})",
         {{Kind::text, q("a: 1\nb:\n  c: none\n  d:\n    - yes\n    - x")}}},
        {"no content", R"({"structuredContent":{"sum":5}})", {{Kind::text, q("sum: 5")}}},
        {"a text that says something else", R"({"content":[{"type":"text","text":"Clear skies"}],
             "structuredContent":{"sky":"clear","warning":"Storm at six"}})",
         {{Kind::text, q("Clear skies")}, {Kind::text, q("sky: clear\nwarning: Storm at six")}}},
        {"a picture and the JSON among two texts", R"({"content":[{"type":"text","text":"Chart"},
             {"type":"image","mimeType":"image/png","data":"QUJD"},{"type":"text","text":"{\"n\":2}"},
             {"type":"text","text":"{\"n\": 2}"}],"structuredContent":{"n":2}})",
         {{Kind::text, q("Chart")}, {Kind::media, {}}, {Kind::text, q("n: 2")}}},
        {"a link only", R"({"content":[{"type":"resource_link","uri":"https://x.example/r"}],"structuredContent":[1,"1",true]})",
         {{Kind::link, q("https://x.example/r")}, {Kind::text, q("- 1\n- 1\n- yes")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A media part is reduced to its kind here, so the table checks its position and leaves
        // its content to other tests.
        std::vector<std::pair<Kind, QString>> shown;
        for (const MCPCallResult::Part &part : result(c.payload).parts())
            shown.emplace_back(part.kind, part.kind == Kind::media ? QString() : part.text);
        EXPECT_EQ(shown, c.shown);
    }
}

// What an error result tells a person: its words, and what its structured content says that no text carries (a wait a
// server gives only there), as the readable lines a result shows; the message it is raised with says the same.
TEST(MCPCallResult, AnErrorResultSaysWhatItsStructuredContentAddsToItsText)
{
    // The second row joins the text and the extra line as "Rate limited.\nretry_after: 30". In the
    // third the text is the same JSON as the structured content, so it appears once, as the
    // readable line and not as raw JSON.
    const struct {
        const char *name;
        const char *payload;
        QString said;
    } cases[] = {
        {"a text alone", R"({"isError":true,"content":[{"type":"text","text":"Rate limited."}]})", q("Rate limited.")},
        {"a text and a wait only in the structured content",
         R"({"isError":true,"content":[{"type":"text","text":"Rate limited."}],"structuredContent":{"retry_after":30}})",
         q("Rate limited.\nretry_after: 30")},
        {"a text that carries the structured content",
         R"({"isError":true,"content":[{"type":"text","text":"{\"retry_after\": 30}"}],"structuredContent":{"retry_after":30}})",
         q("retry_after: 30")},
        {"structured content alone", R"({"isError":true,"content":[],"structuredContent":{"code":"busy","retry_after":5}})",
         q("code: busy\nretry_after: 5")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through fromPayload, unlike most tests here, because the error flag has to come
        // from the reply itself.
        const MCPCallResult failed = MCPCallResult::fromPayload(JSONValue::parse(QByteArray(c.payload)));
        ASSERT_TRUE(failed.isError);
        EXPECT_EQ(failed.failureText(), c.said);
        // Building the error must not reword the text: a readable line such as "code: busy" has to
        // pass through unchanged.
        EXPECT_EQ(MCPClientError::transport(0, failed.failureText()).message(), c.said);
    }
}

// Only a JSON true sets the flag. The string "true", the number 1 and a missing member leave it
// false, and so does a payload that is a list and has no members at all, without an exception.
TEST(MCPCallResult, IsErrorOnlyForTheBoolTrue)
{
    EXPECT_TRUE(MCPCallResult::fromPayload(JSONValue::parse(R"({"isError":true})")).isError);
    EXPECT_FALSE(MCPCallResult::fromPayload(JSONValue::parse(R"({"isError":"true"})")).isError);
    EXPECT_FALSE(MCPCallResult::fromPayload(JSONValue::parse(R"({"isError":1})")).isError);
    EXPECT_FALSE(MCPCallResult::fromPayload(JSONValue::parse(R"({})")).isError);
    EXPECT_FALSE(MCPCallResult::fromPayload(JSONValue::parse(R"([true])")).isError);
}

TEST(StoryboardObject, UsesThePayloadOrTheTextAsJSON)
{
    // Without content the payload itself is the object, and an empty one is a valid answer, not an
    // error. With content, the JSON inside the text is used and the wrapper round it is dropped.
    EXPECT_EQ(JSONValue(storyboardObject(result(R"({"id":"p1"})"))), JSONValue::parse(R"({"id":"p1"})"));
    EXPECT_TRUE(storyboardObject(result(R"({})")).empty());
    EXPECT_EQ(JSONValue(storyboardObject(result(R"({"content":[{"type":"text","text":"{\"id\":\"p2\"}"}]})"))),
              JSONValue::parse(R"({"id":"p2"})"));
    // Four ways to have no object: a text that is not JSON, a text whose JSON is a list, and
    // payloads that are themselves a list or a string.
    for (const char *payload : {R"({"content":[{"type":"text","text":"not json"}]})",
                                R"({"content":[{"type":"text","text":"[1]"}]})", R"([1])", R"("x")"}) {
        SCOPED_TRACE(payload);
        try {
            (void)storyboardObject(result(payload));
            // Reached only when nothing was thrown; without it a call that wrongly succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
            // The message is the fixed one and does not repeat what the server sent.
            EXPECT_EQ(error.message(), q(kUnreadable));
        }
    }
}

TEST(CreditQuote, ReadsOnlyAConfirmedFiniteNonNegativePrice)
{
    // One row expects 12345.5 to be shown as "12,345.5", which depends on the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A price counts only with "confirm_required" as the bool true and a finite cost of zero or
    // more. A numeric string is accepted, but " 12.5", "inf" and -1 are not. The error path is
    // taken when the result is flagged or has an "error" member. There "detail" goes before
    // "message", even when it is empty or false; only a null one is passed over, so
    // {"message":5,"detail":null} says "5". Structured content that is not an object is ignored in
    // favour of the JSON in the text.
    struct Case {
        const char *payload;
        bool isError;
        std::string expected;
    } cases[] = {
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":12.5}})", false, "(value) 12.500000"},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":"12.5"}})", false, "(value) 12.500000"},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":0}})", false, "(value) 0.000000"},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":" 12.5"}})", false, kNoQuote},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":-1}})", false, kNoQuote},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":"inf"}})", false, kNoQuote},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":"nan"}})", false, kNoQuote},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":{"v":1}}})", false, kNoQuote},
        {R"({"structuredContent":{"confirm_required":true}})", false, kNoQuote},
        {R"({"structuredContent":{"confirm_required":false,"cost_credits":3}})", false, kNoQuote},
        {R"({"structuredContent":{"confirm_required":"true","cost_credits":3}})", false, kNoQuote},
        {R"({"structuredContent":{"cost_credits":3}})", false, kNoQuote},
        // An "error" member of any kind, null included, takes the error path: here the result's text.
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":3,"error":null},
             "content":[{"type":"text","text":"quote"}]})", false, "quote"},
        {R"({"structuredContent":{"detail":"Not enough credits"}})", true, "Not enough credits"},
        {R"({"structuredContent":{"detail":"","message":"m"}})", true, ""},
        {R"({"structuredContent":{"message":5,"detail":null}})", true, "5"},
        {R"({"structuredContent":{"message":12345.5}})", true, "12,345.5"},
        {R"({"structuredContent":{"error":"INSUFFICIENT","detail":false}})", false, "false"},
        {R"({"structuredContent":{"confirm_required":true,"cost_credits":3,"error":"x","message":"Busy"}})", false, "Busy"},
        {R"({"content":[{"type":"text","text":"{\"confirm_required\":true,\"cost_credits\":12.5}"}]})", false,
         "(value) 12.500000"},
        {R"({"content":[{"type":"text","text":"Server exploded"}]})", true, kUnreadable},
        // Shown through the error body reader, like every transport text.
        {R"({"content":[{"type":"text","text":"{\"error\":\"OUT_OF_CREDITS\"}"}]})", false, "Out Of Credits"},
        {R"({"structuredContent":[1],"content":[{"type":"text","text":"{\"confirm_required\":true,\"cost_credits\":1}"}]})",
         false, "(value) 1.000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payload);
        const MCPCallResult r = result(c.payload, c.isError);
        // An expected string starting with "(value)" demands a price, any other demands an error
        // with exactly that message, so a refusal cannot pass as a quote or the reverse.
        EXPECT_EQ(outcome([&] { return creditQuoteFromToolResult(r); }), c.expected);
    }
    QLocale::setDefault(QLocale::c());
}

TEST(MCPCallResult, StructuredContentReadsInTheOrderItWasWritten)
{
    // The complete reply with its envelope, as received. It has to be the raw bytes, because a
    // parsed JSONValue object keeps its members in name order and the written order is gone by
    // then.
    const QByteArray reply = R"({"jsonrpc":"2.0","id":3,"result":{"content":[],
        "structuredContent":{"zeta":1,"alpha":{"y":true,"b":2},"list":[{"k":1,"c":2}],"mid":"x"}}})";
    const std::map<QString, QStringList> orders = MCPCallResult::writtenMemberOrders(reply);
    // The map is keyed by the path from the structured content down: the empty path is its top
    // level, "/alpha" a member and "/list/0" the first item of a list. Objects inside lists thus
    // have an order of their own.
    EXPECT_EQ(orders.at(QString()), (QStringList{"zeta", "alpha", "list", "mid"}));
    EXPECT_EQ(orders.at(QStringLiteral("/alpha")), (QStringList{"y", "b"}));
    EXPECT_EQ(orders.at(QStringLiteral("/list/0")), (QStringList{"k", "c"}));
    // From here on this variable hides the helper function of the same name.
    MCPCallResult result = MCPCallResult::fromPayload(JSONValue::parse(reply)[u"result"]);
    // fromPayload sees only the parsed value, so the orders have to be handed over separately,
    // before parts() is called.
    result.memberOrders = orders;
    // The nested levels follow their own written order too: y before b, and k before c. A list
    // item that is an object gets a bare dash, with its members indented below it.
    EXPECT_EQ(result.parts().at(0).text, QStringLiteral("zeta: 1\nalpha:\n  y: yes\n  b: 2\nlist:\n  -\n    k: 1\n    c: 2\nmid: x"));
    // Without the written order (or for a reply that cannot be read so), by name.
    EXPECT_TRUE(MCPCallResult::writtenMemberOrders("not json").empty());
    result.memberOrders.clear();
    // With no orders the same content falls back to name order, so alpha now leads where zeta did.
    EXPECT_TRUE(result.parts().at(0).text.startsWith(QStringLiteral("alpha:")));
}
