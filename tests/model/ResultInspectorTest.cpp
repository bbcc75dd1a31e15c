// Reading tool results: every text and the JSON it holds, values under keys, costs, media links and quotes.
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/ResultInspector.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

namespace {

// The tests read these lists as rules: mediaURLKeys name members whose links count as direct, the
// extension lists decide which other links are found, and only https passes. Both cost keys and
// the one signal term are matched against the answers further down, so a change here shifts the
// expected rows of several tables.
RoutingConfiguration inspectorRouting()
{
    RoutingConfiguration routing;
    routing.results.mediaURLKeys = {QStringLiteral("video_url"), QStringLiteral("url")};
    routing.results.jobIDKeys = {QStringLiteral("job_id")};
    routing.results.operationIDKeys = {QStringLiteral("op_id")};
    routing.results.costKeys = {QStringLiteral("estimated_cost"), QStringLiteral("cost")};
    routing.media.allowedSchemes = {QStringLiteral("https")};
    routing.media.imageExtensions = {QStringLiteral("png"), QStringLiteral("jpg")};
    routing.media.videoExtensions = {QStringLiteral("mp4")};
    routing.media.audioExtensions = {QStringLiteral("mp3")};
    routing.confirmation.signalTerms = {QStringLiteral("Confirm to proceed")};
    return routing;
}

// The routing is static so that it outlives each inspector returned here, whether the inspector
// copies the two parts it is given or keeps references to them. The JSON goes through
// JSONValue::parse, so a row holding text inside text is unpacked by the inspector and not by this
// helper.
ResultInspector inspectorOf(const QByteArray &json, QString fallback = {})
{
    static const RoutingConfiguration routing = inspectorRouting();
    return ResultInspector(JSONValue::parse(json), std::move(fallback), routing.results, routing.media);
}

// QUrl::toString gives the readable form and decodes what it can, which is why the row with %2E in
// its path expects a plain dot.
QStringList urlTexts(const std::vector<QUrl> &urls)
{
    QStringList texts;
    for (const QUrl &url : urls)
        texts.append(url.toString());
    return texts;
}

} // namespace

TEST(ResultInspectorWalk, StringsTextAndValues)
{
    // The document nests JSON twice: the "text" member is an object in a string, and its "inner"
    // member is an array in a string again. The value j-1 occurs three times, as the fallback, as
    // the embedded job_id and under "z", to test that repeats are dropped.
    const auto inspector = inspectorOf(R"({"content": [{"type": "text", "text": "{\"job_id\": \"j-1\", \"inner\": \"[\\\"deep\\\"]\"}"}],
        "Job_ID": 12345, "z": "j-1"})", QStringLiteral("j-1"));
    // A string that holds JSON is listed itself and then followed by the strings found inside it,
    // so b gives first its raw text and then "c". The number and the null add nothing.
    EXPECT_EQ(inspector.allStrings(JSONValue::parse(R"(["a", {"b": "[\"c\"]"}, 3, null])")),
        QStringList({"a", "[\"c\"]", "c"}));
    // An object's own matches come before those inside its members; each value once; numbers in plain form.
    EXPECT_EQ(inspector.values({QStringLiteral("JOB_id")}), QStringList({"12345", "j-1"}));
    const QStringList lines = inspector.text().split(u'\n');
    // The fallback leads the text, and the later copies of the same value from the document are
    // left out.
    EXPECT_EQ(lines.front(), QStringLiteral("j-1"));
    EXPECT_EQ(lines.count(QStringLiteral("j-1")), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("deep")));
}

TEST(ResultInspectorWalk, NumbersReadTheSameInEveryLocale)
{
    // Formatting by locale would group 1234567 as 1,234,567 in en_US and as 1.234.567 in de_DE. An
    // id changed like that would no longer name the job, so the plain digits are expected under
    // both.
    const QByteArray json = R"({"job_id": 1234567, "estimated_cost": 1250.5, "op_id": 98765})";
    // A default-constructed QLocale is the current default, so this keeps the setting that is put
    // back at the end.
    const QLocale previous;
    for (const char *name : {"en_US", "de_DE"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const auto inspector = inspectorOf(json);
        EXPECT_EQ(inspector.firstValue({QStringLiteral("job_id")}), QStringLiteral("1234567"));
        EXPECT_EQ(inspector.cost(), 1250.5);
        EXPECT_EQ(inspector.firstValue({QStringLiteral("op_id")}), QStringLiteral("98765"));
    }
    // The default locale belongs to the whole process and would leak into later tests. The EXPECT
    // macros above do not leave the function, so a failed comparison still reaches this line.
    QLocale::setDefault(previous);
}

TEST(ResultInspectorWalk, CostsTable)
{
    // Zero is a real price and differs from nullopt, which means that no cost could be read. A
    // number is taken as it is unless it is negative, a string is read as a cost text, and a
    // boolean is not taken for 1. In the last row the object's own 7 is preferred to the nested 9.
    const struct {
        const char *json;
        std::optional<double> cost;
    } cases[] = {
        {R"({"cost": "1,250.5"})", 1250.5},
        {R"({"cost": "1,250 credits"})", 1250},
        {R"({"cost": "12.5 cr"})", 12.5},
        {R"({"cost": "½"})", std::nullopt},
        {R"({"cost": "1.2.3"})", std::nullopt},
        {R"({"cost": "free"})", std::nullopt},
        {R"({"cost": -4})", std::nullopt},
        {R"({"cost": 0})", 0},
        {R"({"cost": true})", std::nullopt},
        {R"({"other": 5})", std::nullopt},
        {R"({"estimated_cost": 7, "nested": {"cost": 9}})", 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inspectorOf(c.json).cost(), c.cost) << c.json;
}

TEST(ResultInspectorWalk, ACostTextIsReadOnlyWhenItHoldsOneNumber)
{
    // A comma, U+00A0 or U+202F joins digits only as a thousands mark: one to three digits, then
    // groups of exactly three. So "1,250,000" is 1250000, while "1,25", "1,2345" and "1234,567"
    // are refused instead of being guessed at. In "Costs 12, payable now" the comma is followed by
    // no digit and is plain punctuation. A second number, a sign, an exponent or digits outside
    // ASCII make the text unreadable as a cost.
    const struct {
        const char *text;
        std::optional<double> cost;
    } cases[] = {
        {"1,250", 1250},
        {"12.5 cr", 12.5},
        {"about 1,250,000 credits.", 1250000},
        {"1\u00A0250 credits", 1250},
        {"1\u202F250,5 credits", std::nullopt},
        {"Costs 12, payable now", 12},
        {"12.", 12},
        {".5 cr", 0.5},
        {"40 credits for 10 s", std::nullopt},
        {"12 credits (3 clips)", std::nullopt},
        {"-12", std::nullopt},
        {"+12", std::nullopt},
        {"\u2212 12 cr", std::nullopt},
        {"1,25", std::nullopt},
        {"12,5 cr", std::nullopt},
        {"1,2345", std::nullopt},
        {"1234,567", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.250,5", std::nullopt},
        {"1e5", std::nullopt},
        {"12 345", std::nullopt},
        {"credits", std::nullopt},
        {"\u0661\u0662 cr", std::nullopt},
    };
    for (const auto &c : cases) {
        // Reading the rows as UTF-8 turns the no-break spaces, the minus sign U+2212 and the
        // Arabic-Indic digits into single characters before costFromText sees them.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(costFromText(text), c.cost) << c.text;
    }
}

TEST(ResultInspectorWalk, DirectAndFoundMediaLinks)
{
    // A direct link stands under one of mediaURLKeys and needs no extension. A found link stands
    // under another key, must fill its whole string and must end its path in a listed extension,
    // in either case of letters. Both need an allowed scheme. A thumbnail key is passed over when
    // links are looked for, yet the same address still counts when a media key names it.
    const struct {
        const char *name;
        const char *json;
        QStringList urls;
    } cases[] = {
        {"direct link inside JSON text, no extension",
            R"({"content": [{"type": "text", "text": "{\"video_url\": \"https://c.example/v/123\"}"}]})", {"https://c.example/v/123"}},
        {"thumbnail is not a found link", R"({"thumbnail_url": "https://c.example/t.jpg", "x": "https://c.example/a.mp4"})",
            {"https://c.example/a.mp4"}},
        {"thumbnail under a media key is direct", R"({"url": "https://c.example/t.jpg", "thumbnail_url": "https://c.example/t.jpg"})",
            {"https://c.example/t.jpg"}},
        {"a sentence with a link is not a link", R"({"x": "See https://c.example/a.mp4 now"})", {}},
        {"found links need a listed extension", R"({"x": "https://c.example/a.bin", "y": "https://c.example/b.MP3"})",
            {"https://c.example/b.MP3"}},
        {"schemes not allowed", R"({"url": "http://c.example/a.mp4", "y": "file:///etc/passwd.png"})", {}},
        {"the extension ends the path, not the link", R"({"x": "https://c.example/a.mp4?sig=1#t", "y": "https://c.example/v.mp4/stream"})",
            {"https://c.example/a.mp4?sig=1#t"}},
        {"an encoded dot still makes the extension", R"({"x": "https://c.example/a%2Emp4"})", {"https://c.example/a.mp4"}},
        {"direct before found, each once", R"({"a": "https://c.example/f.png", "url": "https://c.example/f.png", "b": "https://c.example/g.png"})",
            {"https://c.example/f.png", "https://c.example/g.png"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared in order, so this also holds direct links ahead of found ones. In
        // the last row f.png stands under "a" and under "url" and appears once, in first place.
        EXPECT_EQ(urlTexts(inspectorOf(c.json).mediaURLs()), c.urls);
    }
}

TEST(ResultInspectorQuote, DetectionTable)
{
    const RoutingConfiguration routing = inspectorRouting();
    const MCPTool tool{QStringLiteral("make_video"), std::nullopt, JSONValue::object({})};
    const JSONValue::Object arguments{{QStringLiteral("prompt"), JSONValue("a cat")}};
    // An answer is a quote when it holds a signal term or an operation id, and neither a job id
    // nor a media link, since those show that work has begun or is done. The term matches in any
    // case of letters. A cost that cannot be read does not prevent a quote; its expectedCost stays
    // empty.
    const struct {
        const char *name;
        const char *json;
        bool quote;
        std::optional<double> cost;
        std::optional<QString> operationID;
        // What the sheet says: a text answer's own words; a structured answer's "message" member, else nothing.
        const char *message = "";
    } cases[] = {
        {"signal term and cost", R"({"content": [{"type": "text", "text": "This costs 40 credits. Confirm to proceed."}], "estimated_cost": 40})",
            true, 40, std::nullopt, "This costs 40 credits. Confirm to proceed."},
        {"operation id only", R"({"op_id": "op-7", "cost": "12.5 cr"})", true, 12.5, QStringLiteral("op-7")},
        {"signal term with media", R"({"note": "confirm to proceed", "url": "https://c.example/a.mp4"})", false, {}, {}},
        {"signal term with job id", R"({"note": "Confirm to proceed", "job_id": 5})", false, {}, {}},
        {"neither", R"({"status": "ok"})", false, {}, {}},
        {"a structured answer says its message", R"({"message": " Confirm to proceed: 8 credits. ", "cost": 8, "op_id": "op-8"})",
            true, 8, QStringLiteral("op-8"), "Confirm to proceed: 8 credits."},
        {"a structured answer in a text", R"({"content": [{"type": "text", "text": "{\"cost\":12.5,\"currency\":\"credits\",\"confirm_required\":true,\"op_id\":\"op-9\"}"}]})",
            true, 12.5, QStringLiteral("op-9")},
        {"unreadable cost stays unknown", R"({"note": "Confirm to proceed", "cost": "ask"})", true, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto quote = ResultInspector::quote(MCPCallResult::fromPayload(JSONValue::parse(c.json)), tool, arguments, routing);
        // ASSERT ends the test here on a mismatch, so the lines below do not dereference a quote
        // that is missing.
        ASSERT_EQ(quote.has_value(), c.quote);
        if (!quote)
            continue;
        EXPECT_EQ(quote->expectedCost, c.cost);
        EXPECT_EQ(quote->operationID, c.operationID);
        EXPECT_EQ(quote->tool, tool);
        EXPECT_EQ(quote->arguments, arguments);
        // The comparison is by beginning, so the message may go on after the words given in the
        // row. A row without words demands an entirely empty message.
        if (*c.message)
            EXPECT_TRUE(quote->message.startsWith(QString::fromUtf8(c.message))) << quote->message.toStdString();
        else
            EXPECT_TRUE(quote->message.isEmpty()) << quote->message.toStdString();
        // These three members do not come from the answer; quote() leaves them unset.
        EXPECT_FALSE(quote->storyboardTarget || quote->shareOfBalance || quote->balanceCredits);
    }
    // QString::contains finds an empty term in every text, so a blank signal term has to be passed
    // over or any answer would become a quote. The operation id keys are emptied too, which leaves
    // nothing that could justify one.
    RoutingConfiguration blank = routing;
    blank.confirmation.signalTerms = {QString()};
    blank.results.operationIDKeys = {};
    EXPECT_FALSE(ResultInspector::quote(MCPCallResult::fromPayload(JSONValue::parse(R"({"a": "b"})")), tool, arguments, blank));
}

// After a confirmed call an answer is a new price only when it names one or asks for a confirmation: its operation
// id alone names the call's own operation (a Create answer naming op_id with no job or media is no price to confirm).
TEST(ResultInspectorQuote, AConfirmedCallsAnswerIsANewPriceOnlyWhenItNamesOne)
{
    const RoutingConfiguration routing = inspectorRouting();
    const MCPTool tool{QStringLiteral("make_video"), std::nullopt, JSONValue::object({})};
    const JSONValue::Object arguments{{QStringLiteral("prompt"), JSONValue("a cat")}, {QStringLiteral("op_id"), JSONValue("op-1")}};
    // The op-1 rows repeat the operation id of the arguments. That id alone, even with a status
    // beside it, is no new price; a cost, a confirm_required flag or the signal term makes it one.
    // The job id in the last row shows that work was started.
    const struct {
        const char *json;
        bool price;
    } cases[] = {
        {R"({"op_id": "op-1"})", false},
        {R"({"op_id": "op-1", "status": "accepted"})", false},
        {R"({"op_id": "op-2", "cost": 15})", true},
        {R"({"op_id": "op-1", "confirm_required": true})", true},
        {R"({"note": "Confirm to proceed", "cost": 15})", true},
        {R"({"op_id": "op-1", "job_id": "j-1"})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const MCPCallResult result = MCPCallResult::fromPayload(JSONValue::parse(c.json));
        EXPECT_EQ(ResultInspector::newPrice(result, tool, arguments, routing).has_value(), c.price);
        // Before the confirmation the same answers are read as quotes whenever they name an operation id.
        if (!c.price && QByteArray(c.json).contains("op_id") && !QByteArray(c.json).contains("job_id"))
            EXPECT_TRUE(ResultInspector::quote(result, tool, arguments, routing).has_value());
    }
}

TEST(ResultInspectorWalk, EmbeddedTextsReadAsTheirValues)
{
    // Texts holding JSON are read without building their values; the walk must still be the one those values give:
    // members in name order (UTF-16, so U+1F600 before U+E000), a repeated name's last value, every kind of number,
    // and what the fast reader refuses (an integer beyond 64 bits) read as the program's reader reads it.
    const char *texts[] = {
        R"({"b": "second", "a": "first", "c": {"id": "in-c"}, "id": "own"})",
        R"({"id": "dropped", "x": "kept", "id": "wins"})",
        "{\"\xee\x80\x80\": \"private use\", \"\xf0\x9f\x98\x80\": \"face\", \"ID\": \"upper\"}",
        "{\"\xf0\x9f\x98\x80\": \"face\", \"\xee\x80\x80\": \"private use\", \"\xee\x80\x80\": \"again\"}",
        R"({"id": 123456789012345678901234567890, "note": "beyond 64 bits"})",
        R"({"id": 18446744073709551615, "n": -5, "d": 2.5e-3, "b": true, "z": null, "s": ""})",
        R"({"outer": "{\"id\": \"two deep\", \"more\": \"[\\\"three deep\\\", {\\\"id\\\": 7}]\"}", "id": 1})",
        R"([{"id": "a"}, "{\"id\": \"b\"}", [[{"ID": "c"}]]])",
        R"({"id": "not closed")",
        R"("a JSON string")",
    };
    static const RoutingConfiguration routing = inspectorRouting();
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QString embedded = QString::fromUtf8(text);
        // The same text is read in two ways: here as a string under "t", which the inspector has
        // to look into, and below as a value already parsed. Any difference between the two walks
        // shows up as different values.
        const ResultInspector inspector(JSONValue::object({{QStringLiteral("t"), embedded}}), QStringLiteral("fallback"),
            routing.results, routing.media);
        // The reference: the strings through JSONValue itself, and the values of the parsed document in place of its text.
        const QStringList strings = inspector.allStrings(JSONValue::object({{QStringLiteral("t"), embedded}}));
        // With the fallback in front, the walk's text must be the strings that allStrings gives
        // for the same document, each once and in the same order.
        EXPECT_EQ(inspector.text(), uniqued(QStringList{QStringLiteral("fallback")} + strings).join(u'\n'));
        const auto parsed = JSONValue::tryParse(QByteArray(text));
        const ResultInspector reference(JSONValue::object({{QStringLiteral("t"), parsed.value_or(JSONValue(embedded))}}),
            QString(), routing.results, routing.media);
        // The first keys try ids at all depths, the second try each kind of scalar, and the third
        // try the two names whose UTF-16 order differs from their code point order.
        for (const QStringList &keys : {QStringList{QStringLiteral("id")}, QStringList{QStringLiteral("note"), QStringLiteral("n"),
                 QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("z")},
                 QStringList{QString::fromUtf8("\xee\x80\x80"), QString::fromUtf8("\xf0\x9f\x98\x80")}}) {
            // A text that does not parse, such as the unclosed object, stays a plain string. The
            // inspector must then find no values in it, not even the "id" that stands before the
            // break.
            EXPECT_EQ(inspector.values(keys), parsed ? reference.values(keys) : QStringList())
                << keys.join(u',').toStdString();
        }
    }
}
