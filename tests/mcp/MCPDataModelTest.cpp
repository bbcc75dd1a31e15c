/*
 * Checks with GoogleTest how MCP providers, their authentication, tools and RPC error payloads are
 * read from JSON and written back, and which endpoint URLs and tool texts are accepted or cut.
 * Most tests follow one path: literal text goes through parsedJson into a type's fromJSON, and the
 * result is compared with an expected value, with its toJSON output, or with a JSONDecodeError.
 * Tables of cases carry the input variety, so a new accepted or refused form usually means one
 * more row. The tests share no fixture; the one piece of process-wide state touched is Qt's
 * default locale, which the test that changes it sets again at its end.
 */
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/RPCErrorPayload.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QLocale>

using namespace tessary;

namespace {

using Kind = MCPProvider::Authentication::Kind;

// Expected output goes through the same parser as the input, so the checks compare JSON values and
// not spacing or other details of the text.
JSONValue parsedJson(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

// Runs the read and hands back the error text as a std::string, a copy that outlives the caught
// exception. Only JSONDecodeError is caught; an exception of an unrelated type passes through and
// fails the calling test.
std::string decodeFailure(const std::function<void()> &read)
{
    try {
        read();
    } catch (const JSONDecodeError &error) {
        return error.what();
    }
    // Marks a read that succeeded, so comparing against an expected message fails with a readable
    // text and not with an empty one.
    return "(no error)";
}

} // namespace

TEST(MCPAuthentication, ReadsEveryAcceptedBareString)
{
    // Several spellings lead to one kind: "Bearer key", "bearer" and "bearerToken" all give
    // Kind::bearer. Dropping a row would let stored data in that spelling become unreadable
    // unnoticed.
    struct Case {
        const char *text;
        Kind kind;
    } cases[] = {
        {"Bearer key", Kind::bearer},     {"bearer", Kind::bearer},
        {"bearerToken", Kind::bearer},    {"X-Api-Key", Kind::apiKey},
        {"apiKey", Kind::apiKey},         {"apiKeyHeader", Kind::apiKey},
        {"No authentication", Kind::none}, {"none", Kind::none},
        {"OAuth", Kind::oauth},           {"oauth", Kind::oauth},
        {"Provider sign-in", Kind::providerBootstrap}, {"providerBootstrap", Kind::providerBootstrap},
        {"Basic authentication", Kind::basic}, {"Basic", Kind::basic},
        {"basic", Kind::basic},
    };
    for (const auto &c : cases) {
        // Adds the current input to any failure reported within this iteration; without it a
        // failing row could not be told from its neighbours.
        SCOPED_TRACE(c.text);
        const auto authentication = MCPProvider::Authentication::fromJSON(JSONValue(c.text));
        EXPECT_EQ(authentication, MCPProvider::Authentication(c.kind));
        // A bare string can name only the kind, so headers and OAuth settings must stay at their
        // empty state.
        EXPECT_TRUE(authentication.headers.empty());
        EXPECT_FALSE(authentication.oauth.has_value());
    }
    // Written back it is always the object form.
    EXPECT_EQ(MCPProvider::Authentication::fromJSON(JSONValue("OAuth")).toJSON(), parsedJson(R"({"type":"oauth"})"));
}

TEST(MCPAuthentication, RefusesUnknownStringsAndNonRawTypes)
{
    // Matching is exact, including case: "Bearer" is refused although "bearer" and "Bearer key"
    // are accepted, and the message repeats the refused text.
    EXPECT_EQ(decodeFailure([] { (void)MCPProvider::Authentication::fromJSON(JSONValue("Bearer")); }),
              "Unsupported MCP authentication strategy Bearer");
    EXPECT_EQ(decodeFailure([] { (void)MCPProvider::Authentication::fromJSON(JSONValue("BASIC")); }),
              "Unsupported MCP authentication strategy BASIC");
    // The object form is stricter than the bare string: "bearer" is fine alone but not as "type",
    // where the name is "bearerToken". The other rows break one thing each: a missing or numeric
    // type, headers that are not a list, a header without its value, an empty metadata URL, and
    // input that is neither string nor object.
    const char *badObjects[] = {
        R"({"type":"bearer"})", // bare-string names are not raw values
        R"({"type":"Basic"})",
        R"({})",
        R"({"type":3})",
        R"({"type":"basic","headers":{"name":"a","value":"b"}})",
        R"({"type":"basic","headers":[{"name":"a"}]})",
        R"({"type":"oauth","oauth":{"clientMetadataURL":""}})",
        R"(5)",
        R"(null)",
    };
    for (const char *text : badObjects) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)MCPProvider::Authentication::fromJSON(parsedJson(text)), JSONDecodeError);
    }
}

TEST(MCPAuthentication, ObjectFormReadsAndWritesOnlyWhatIsPresent)
{
    // Each row holds the input, the value it must read as, and the JSON that value must write. The
    // two texts differ where reading normalises: an empty or null "headers", a null "oauth" and an
    // unknown key all vanish on writing, while an empty "oauth" object counts as present and is
    // written back as {}.
    struct Case {
        const char *json;
        MCPProvider::Authentication expected;
        const char *written;
    } cases[] = {
        {R"({"type":"bearerToken"})", Kind::bearer, R"({"type":"bearerToken"})"},
        {R"({"type":"apiKeyHeader","headers":[]})", Kind::apiKey, R"({"type":"apiKeyHeader"})"},
        {R"({"type":"apiKeyHeader","headers":null,"oauth":null,"extra":1})", Kind::apiKey, R"({"type":"apiKeyHeader"})"},
        {R"({"type":"basic","headers":[{"name":"X-Key","value":"$BASIC"}]})",
         MCPProvider::Authentication(Kind::basic, {{QStringLiteral("X-Key"), QStringLiteral("$BASIC")}}),
         R"({"type":"basic","headers":[{"name":"X-Key","value":"$BASIC"}]})"},
        {R"({"type":"oauth","oauth":{"clientID":"c","scopes":["a","b"],"clientMetadataURL":"https://x.test/m.json"}})",
         MCPProvider::Authentication(Kind::oauth, {},
                                     MCPOAuthClientConfiguration{QStringLiteral("c"), QUrl(QStringLiteral("https://x.test/m.json")),
                                                                 QStringList{QStringLiteral("a"), QStringLiteral("b")}}),
         R"({"type":"oauth","oauth":{"clientID":"c","clientMetadataURL":"https://x.test/m.json","scopes":["a","b"]}})"},
        {R"({"type":"oauth","oauth":{}})", MCPProvider::Authentication(Kind::oauth, {}, MCPOAuthClientConfiguration{}),
         R"({"type":"oauth","oauth":{}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = MCPProvider::Authentication::fromJSON(parsedJson(c.json));
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(read.toJSON(), parsedJson(c.written));
        // Equal values must hash equally, or a QHash keyed by them would miss entries.
        EXPECT_EQ(qHash(read), qHash(c.expected));
    }
    // Walks the kinds allKinds() lists, checking that the raw name maps back to its kind both
    // directly and as the "type" of an object.
    for (const Kind kind : MCPProvider::Authentication::allKinds()) {
        const auto raw = MCPProvider::Authentication::rawValue(kind);
        EXPECT_EQ(MCPProvider::Authentication::kindFromRawValue(raw), kind);
        EXPECT_EQ(MCPProvider::Authentication::fromJSON(JSONValue::object({{"type", raw}})).type, kind);
    }
    EXPECT_EQ(MCPProvider::Authentication::rawValue(Kind::bearer), QStringLiteral("bearerToken"));
    EXPECT_EQ(MCPProvider::Authentication::rawValue(Kind::apiKey), QStringLiteral("apiKeyHeader"));
    EXPECT_TRUE(MCPProvider::Authentication::usesKey(Kind::bearer));
    EXPECT_TRUE(MCPProvider::Authentication::usesKey(Kind::apiKey));
    EXPECT_FALSE(MCPProvider::Authentication::usesKey(Kind::providerBootstrap));
}

TEST(MCPProvider, RoundTripsAndRefusesIncompleteObjects)
{
    const char *good = R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"Studio","endpoint":"https://mcp.example.test/mcp",
                          "authentication":"Bearer key","isBuiltIn":true,"unknown":[1]})";
    const MCPProvider provider = MCPProvider::fromJSON(parsedJson(good));
    EXPECT_EQ(provider.id, QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    EXPECT_EQ(provider.endpoint, QUrl(QStringLiteral("https://mcp.example.test/mcp")));
    EXPECT_EQ(provider.authentication.type, Kind::bearer);
    EXPECT_TRUE(provider.isBuiltIn);
    const JSONValue written = provider.toJSON();
    EXPECT_EQ(written["id"], JSONValue("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")); // upper case
    EXPECT_EQ(written["authentication"], parsedJson(R"({"type":"bearerToken"})"));
    EXPECT_EQ(MCPProvider::fromJSON(written), provider);

    // Each row spoils a single field of an otherwise complete provider: isBuiltIn missing, an id
    // that is no UUID, a host with a space, an empty endpoint, a null name, and isBuiltIn given as
    // a string.
    const char *bad[] = {
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"S","endpoint":"https://a.test","authentication":"none"})",
        R"({"id":"not-a-uuid","name":"S","endpoint":"https://a.test","authentication":"none","isBuiltIn":false})",
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"S","endpoint":"http://exa mple","authentication":"none","isBuiltIn":false})",
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"S","endpoint":"","authentication":"none","isBuiltIn":false})",
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":null,"endpoint":"https://a.test","authentication":"none","isBuiltIn":false})",
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"S","endpoint":"https://a.test","authentication":"none","isBuiltIn":"true"})",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)MCPProvider::fromJSON(parsedJson(text)), JSONDecodeError);
    }
    // Relies on bad[0] being the row without isBuiltIn, so keep that row first; the error has to
    // name the missing key.
    EXPECT_NE(decodeFailure([&] { (void)MCPProvider::fromJSON(parsedJson(bad[0])); }).find("isBuiltIn"), std::string::npos);

    // Looks the entry up with a separately decoded copy, which works only if qHash and equality
    // agree. A miss would return 0, the default int, and not 1.
    QHash<MCPProvider, int> byProvider;
    byProvider.insert(provider, 1);
    EXPECT_EQ(byProvider.value(MCPProvider::fromJSON(written)), 1);
}

TEST(MCPEndpoint, AllowsHttpsAnywhereAndHttpOnlyToLoopback)
{
    struct Case {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://mcp.example.test/mcp", true},
        {"HTTPS://MCP.EXAMPLE.TEST", true},
        {"https://203.0.113.9:8443/x", true},
        {"http://LOCALHOST:8080/mcp", true},
        {"http://localhost/mcp", true},
        {"http://127.0.0.1:3000", true},
        {"http://[::1]:8080/mcp", true},
        {"http://user@localhost/mcp", true},
        {"http://127.0.0.2/mcp", false},
        {"http://example.test/mcp", false},
        {"http://tools.localhost/mcp", false}, // may be resolved through DNS; never sent a key in clear text
        {"http://localhost.example.test/", false},
        {"http://[::2]/", false},
        {"ftp://localhost/", false},
        {"file://localhost/etc/passwd", false},
        {"ws://localhost/", false},
        {"localhost:8080", false},
        {"//localhost/mcp", false},
        {"http:///path", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isAllowedEndpointURL(QUrl(QString::fromUtf8(c.url))), c.allowed);
    }
}

TEST(MCPTool, ReadsAnySchemaAndRequiresIt)
{
    // The schema is kept as whatever JSON value arrives, here a string, and is not required to be
    // an object.
    const MCPTool tool = MCPTool::fromJSON(parsedJson(R"({"name":"t","inputSchema":"just text"})"));
    EXPECT_EQ(tool.inputSchema, JSONValue("just text"));
    EXPECT_FALSE(tool.description.has_value());
    EXPECT_EQ(MCPTool::fromJSON(tool.toJSON()), tool);
    const MCPTool described = MCPTool::fromJSON(parsedJson(R"({"name":"t","description":"d","inputSchema":{"type":"object"}})"));
    EXPECT_EQ(described.description, QStringLiteral("d"));
    // Name and schema are both mandatory. A description may be absent, but one of the wrong type
    // is refused and not treated as absent.
    EXPECT_THROW((void)MCPTool::fromJSON(parsedJson(R"({"name":"t"})")), JSONDecodeError);
    EXPECT_THROW((void)MCPTool::fromJSON(parsedJson(R"({"inputSchema":{}})")), JSONDecodeError);
    EXPECT_THROW((void)MCPTool::fromJSON(parsedJson(R"({"name":"t","description":5,"inputSchema":{}})")), JSONDecodeError);
}

TEST(MCPTool, SchemaReadersGivePlainTextsAndNeverFail)
{
    // US English groups digits, so a number formatted through the default locale would come out as
    // "12,345"; the enum below expects "12345".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const JSONValue schema = parsedJson(R"({"properties":{"mode":{"enum":["fast",1,true,null,{"a":1},12345]},"plain":{}},
                                        "required":["mode",7,null]})");
    // Strings, numbers and booleans become text in their original order, while null and the nested
    // object are left out.
    EXPECT_EQ(enumValues(schema, u"mode"),
              (QStringList{QStringLiteral("fast"), QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("12345")}));
    EXPECT_TRUE(enumValues(schema, u"plain").isEmpty());
    EXPECT_TRUE(enumValues(schema, u"missing").isEmpty());
    // An argument given by reference, or as a union with null, names the values of the schema it stands for.
    EXPECT_EQ(enumValues(parsedJson(R"({"properties":{"mode":{"anyOf":[{"$ref":"#/$defs/Mode"},{"type":"null"}]}},
                                        "$defs":{"Mode":{"enum":["a","b"]}}})"), u"mode"),
        (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The same conversion applies to required names: 7 becomes "7" and null is dropped.
    EXPECT_EQ(requiredProperties(schema), (QStringList{QStringLiteral("mode"), QStringLiteral("7")}));
    // Both readers get each misshapen schema and must answer with an empty list, since neither may
    // throw on what a server sends.
    for (const char *odd : {R"("x")", R"([1])", R"({"properties":[]})", R"({"properties":{"mode":{"enum":"a"}}})",
                            R"({"required":{"a":1}})"}) {
        EXPECT_TRUE(enumValues(parsedJson(odd), u"mode").isEmpty()) << odd;
        EXPECT_TRUE(requiredProperties(parsedJson(odd)).isEmpty()) << odd;
    }
    // The default locale is shared by the whole process, so the US English one must not remain for
    // tests that run after this one.
    QLocale::setDefault(QLocale::c());
}

// A server's text of megabytes is shown as far as a view lays it out at once: cut with an ellipsis, never inside a
// character written as two UTF-16 units.
TEST(MCPTool, AServersLongTextIsShownCutNeverInsideACharacter)
{
    EXPECT_EQ(shownToolText(QStringLiteral("A tool.")), QStringLiteral("A tool."));
    // A text of exactly the limit is returned whole; one unit more triggers the cut, and the
    // ellipsis takes the last place within the limit.
    const QString whole(kLongestShownToolText, u'a');
    EXPECT_EQ(shownToolText(whole), whole);
    EXPECT_EQ(shownToolText(whole + u'b'), QString(kLongestShownToolText - 1, u'a') + u'…');
    // The emoji takes two units, at positions limit-2 and limit-1. Keeping limit-1 units would
    // split it, so the cut moves back by one and the result is limit-1 units long, ellipsis
    // included.
    const QString emoji = QString(kLongestShownToolText - 2, u'a') + QStringLiteral("\U0001F600") + QStringLiteral("bc");
    EXPECT_EQ(shownToolText(emoji), QString(kLongestShownToolText - 2, u'a') + u'…');
    EXPECT_EQ(shownToolText(QString(10 * 1024 * 1024, u'd')).size(), kLongestShownToolText);
    // With a limit of 4, three letters and the ellipsis remain.
    EXPECT_EQ(shownToolText(QStringLiteral("abcdef"), 4), QStringLiteral("abc…"));
}

TEST(RPCErrorPayload, NeedsAnIntegerCodeAndAMessage)
{
    const RPCErrorPayload payload = RPCErrorPayload::fromJSON(parsedJson(R"({"code":-32001,"message":"No","data":{"x":1}})"));
    EXPECT_EQ(payload.code, -32001);
    EXPECT_EQ(payload.message, QStringLiteral("No"));
    EXPECT_EQ(payload.data, parsedJson(R"({"x":1})"));
    EXPECT_EQ(RPCErrorPayload::fromJSON(payload.toJSON()), payload);
    // A null "data" reads as absent, and an empty message is still a message.
    EXPECT_FALSE(RPCErrorPayload::fromJSON(parsedJson(R"({"code":1,"message":"","data":null})")).data.has_value());
    // A number written with a fraction part is accepted when its value is whole: 5.0 gives 5,
    // whereas 1.5 below is refused.
    EXPECT_EQ(RPCErrorPayload::fromJSON(parsedJson(R"({"code":5.0,"message":"m"})")).code, 5);
    // 1e300 is a whole number but far beyond any integer type, so it must be refused before
    // conversion. A code given as the string "1" is not converted either.
    for (const char *bad : {R"({"message":"m"})", R"({"code":1})", R"({"code":1.5,"message":"m"})",
                            R"({"code":"1","message":"m"})", R"({"code":1e300,"message":"m"})", R"({"code":1,"message":2})"}) {
        EXPECT_THROW((void)RPCErrorPayload::fromJSON(parsedJson(bad)), JSONDecodeError) << bad;
    }
}
