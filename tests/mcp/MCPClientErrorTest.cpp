/*
 * Checks the words a client failure shows to a person: how a server's body is reduced to text, how
 * a status, that text or a fixed sentence becomes the message, and how fixed sentences pass
 * through a replaceable lookup. The larger tests run a table of inputs under a trace that names
 * the row, so one failing row does not hide the next. The lookup outlives the test that installs
 * it, so such a test clears it at its end; otherwise later tests would not find the English
 * sentences they compare. Expectations are exact strings, so a change of wording in the client has
 * to be made here too.
 */
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

namespace {

// The literals hold characters such as ü and curly quotes, so they are decoded as UTF-8 by name;
// read as Latin-1, each would become two or three wrong characters.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The first key that holds usable text wins, and an empty text or one of the wrong type counts as
// missing: with detail 5 and an object as message, the error "x_y" is used. Only a plain error
// text is reworded, with underscores as spaces and a capital on each word; a message nested inside
// an error object stays as written.
TEST(MCPClientError, BodyTextPrefersDetailThenMessageThenError)
{
    // An expected "" stands both for an empty body and for JSON that names no words. bodyText does
    // not tell the two apart, yet the messages do: an empty 500 ends after its colon, while a 502
    // naming nothing gets the phrase of its status.
    struct Case {
        const char *body;
        const char *expected;
    } cases[] = {
        {R"({"detail":"Top up your credits."})", "Top up your credits."},
        {R"({"error":"rate_limited"})", "Rate Limited"},
        {R"({"error":"rate_limited","message":"Slow down"})", "Slow down"},
        {R"({"detail":"","message":"","error":"INSUFFICIENT_CREDITS"})", "Insufficient Credits"},
        {R"({"detail":"","message":"m"})", "m"},
        // A JSON document that names no words is never shown as it is.
        {R"({"detail":""})", ""},
        {R"({"code":17,"retry":true})", ""},
        {R"({"detail":5,"message":{"a":1},"error":"x_y"})", "X Y"},
        {R"(  {"error":"quota exceeded_today"}  )", "Quota Exceeded Today"},
        {R"({"error":{"message":"nested"}})", "nested"},
        {R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"Session not found"},"id":null})", "Session not found"},
        {R"({"jsonrpc":"2.0","error":{"code":-32000,"message":"Bad Request: No valid session ID provided"}})",
            "Bad Request: No valid session ID provided"},
        {R"({"error":{"code":-32000,"message":""}})", ""},
        {R"([{"detail":"in an array"}])", ""},
        {"\n\n  Bad gateway \r\n", "Bad gateway"},
        {"\"quoted string\"", "\"quoted string\""},
        {"", ""},
    };
    for (const auto &c : cases) {
        // The trace is the input itself, since these rows have no name.
        SCOPED_TRACE(c.body);
        EXPECT_EQ(MCPClientError::bodyText(utf8(c.body)), utf8(c.expected));
    }
}

// Unlike bodyText, the detail falls back to the whole trimmed body when no words are found, and an
// error text is kept as sent: "Payment required" gains no capital. Credits count only as a JSON
// number, so "40" in quotes gives none. A reset time at the top level wins over the one inside
// details.
TEST(MCPClientError, ServerErrorReadsCodeDetailCreditsAndReset)
{
    using ServerError = MCPClientError::ServerError;
    // The fields of an expected value are, in order, code, detail, credits and reset time. A blank
    // body gives no value at all, not a value with four empty fields. An error text serves as the
    // code in the first row, but "A B" does not.
    struct Case {
        const char *body;
        std::optional<ServerError> expected;
    } cases[] = {
        {R"({"error":"INSUFFICIENT_CREDITS","detail":"Top up","required_credits":40})",
         ServerError{utf8("INSUFFICIENT_CREDITS"), utf8("Top up"), 40.0, std::nullopt}},
        {R"({"error":"Payment required","code":"PAYMENT_REQUIRED"})",
         ServerError{utf8("PAYMENT_REQUIRED"), utf8("Payment required"), std::nullopt, std::nullopt}},
        {R"({"required":"40"})", ServerError{std::nullopt, utf8(R"({"required":"40"})"), std::nullopt, std::nullopt}},
        {R"({"needed_credits":2.5,"required":"x","error_code":"KEY_BUDGET_EXCEEDED"})",
         ServerError{utf8("KEY_BUDGET_EXCEEDED"), utf8(R"({"needed_credits":2.5,"required":"x","error_code":"KEY_BUDGET_EXCEEDED"})"),
                     2.5, std::nullopt}},
        {R"({"code":"402","message":"m"})", ServerError{utf8("402"), utf8("m"), std::nullopt, std::nullopt}},
        {R"({"code":"","error":"A B","message":"m"})", ServerError{std::nullopt, utf8("m"), std::nullopt, std::nullopt}},
        {R"({"details":{"resets_at":"2026-01-01T00:00:00Z"}})",
         ServerError{std::nullopt, utf8(R"({"details":{"resets_at":"2026-01-01T00:00:00Z"}})"), std::nullopt,
                     utf8("2026-01-01T00:00:00Z")}},
        {R"({"resets_at":"soon","details":{"resets_at":"later"},"message":"m"})",
         ServerError{std::nullopt, utf8("m"), std::nullopt, utf8("soon")}},
        {R"({"error":{"code":"NESTED"},"message":"m"})", ServerError{std::nullopt, utf8("m"), std::nullopt, std::nullopt}},
        {"  plain text \n", ServerError{std::nullopt, utf8("plain text"), std::nullopt, std::nullopt}},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(ServerError::fromText(utf8(c.body)), c.expected);
    }
}

// A status above 0 puts "Server error" and the number before the text; 0 and negative ones show
// the text alone, trimmed. Waits are rounded for reading: 0 s is shown as 1 s, and 150 s, which is
// 2.5 minutes, as 3 min.
TEST(MCPClientError, MessagesFollowTheCase)
{
    struct Case {
        const char *name;
        MCPClientError error;
        const char *message;
    } cases[] = {
        {"transport 402", MCPClientError::transport(402, utf8(R"({"detail":"Top up your credits."})")),
         "Server error 402: Top up your credits."},
        {"transport 500 empty", MCPClientError::transport(500, QString()), "Server error 500: "},
        {"transport 0", MCPClientError::transport(0, utf8(R"({"detail":"Top up your credits."})")), "Top up your credits."},
        {"transport negative", MCPClientError::transport(-1, utf8(" ready text ")), "ready text"},
        // A body that names no words: the status's phrase, or that the answer could not be read; never the JSON.
        {"transport 502 naming nothing", MCPClientError::transport(502, utf8(R"({"code":17,"retry":true})")),
            "Server error 502: bad gateway"},
        {"transport 0 naming nothing", MCPClientError::transport(0, utf8(R"({"code":17})")),
            "The server's answer could not be read."},
        {"rpc", MCPClientError::rpc({-32601, utf8("Method not found"), std::nullopt}), "Method not found"},
        {"rpc empty", MCPClientError::rpc({1, QString(), std::nullopt}), ""},
        {"connection lost", MCPClientError::connectionLost(utf8("HTTP 502")), "The server is not answering."},
        {"invalid response", MCPClientError::invalidResponse(), "The server's answer could not be read."},
        {"missing result", MCPClientError::missingResult(), "The server returned nothing."},
        {"unauthorized", MCPClientError::unauthorized(), "This key was not accepted."},
        // A refusal of a request that carried no credential: no key was refused, a sign-in is asked for.
        {"sign-in asked at the opening", MCPClientError::signInAsked(401, QString(), true),
            "This service asks for a sign-in (it answered 401 Unauthorized): choose “Sign in in the browser”, or “With a "
            "key in a header” if it gave you a key."},
        {"sign-in asked later with a challenge", MCPClientError::signInAsked(403, utf8("Bearer"), false),
            "This service asks for a sign-in (it answered 403 Forbidden): choose “Sign in in the browser”, or “With a "
            "key in a header” if it gave you a key."},
        // What a busy server or its gateway answered, with the wait it asks for in seconds, or in minutes beyond two.
        {"busy for 30 s", MCPClientError::serverBusy(30), "The server is busy; it asks to try again in 30 s."},
        {"busy for 0 s", MCPClientError::serverBusy(0), "The server is busy; it asks to try again in 1 s."},
        {"busy for 150 s", MCPClientError::serverBusy(150), "The server is busy; it asks to try again in 3 min."},
        {"busy", MCPClientError::serverBusy(std::nullopt), "The server is busy; try again later."},
        {"too many requests for 20 s", MCPClientError::tooManyRequests(20),
            "The server is getting too many requests from Vemaris; try again in 20 s."},
        {"too many requests", MCPClientError::tooManyRequests(std::nullopt),
            "The server is getting too many requests from Vemaris; try again later."},
        {"gateway", MCPClientError::gatewayUnreachable(504), "The server's gateway could not reach it."},
        {"invalid endpoint", MCPClientError::invalidEndpoint(), "Enter a valid HTTPS address."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.message(), utf8(c.message));
        // what() has to give the same words as UTF-8 bytes. EXPECT_STREQ compares the characters;
        // EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(c.error.what(), c.message);
    }
    // The technical cause stays readable through text(), although message() shows only the fixed
    // sentence.
    EXPECT_EQ(MCPClientError::connectionLost(utf8("HTTP 502")).text(), utf8("HTTP 502"));
    EXPECT_EQ(MCPClientError::transport(404, utf8("x")).statusCode(), 404);
    EXPECT_EQ(MCPClientError::unauthorized(), MCPClientError::unauthorized());
    // A sign-in asked for keeps its challenge only when the server gave one; the answers of a busy server are no
    // silence to send the request again into.
    EXPECT_EQ(MCPClientError::signInAsked(401, utf8("Bearer realm=\"x\""), true).signInChallenge(), utf8("Bearer realm=\"x\""));
    // A null challenge must come back as no value, not as an empty text.
    EXPECT_EQ(MCPClientError::signInAsked(401, QString(), true).signInChallenge(), std::nullopt);
    EXPECT_EQ(MCPClientError::unauthorized().signInChallenge(), std::nullopt);
    for (const MCPClientError &answered : {MCPClientError::serverBusy(1), MCPClientError::tooManyRequests(1),
             MCPClientError::gatewayUnreachable(502)})
        EXPECT_TRUE(answered.isAnsweredRefusal()) << answered.what();
    // The words "HTTP 502" do not make this an answered refusal: the case of the error decides,
    // not its text.
    EXPECT_FALSE(MCPClientError::connectionLost(utf8("HTTP 502")).isAnsweredRefusal());
    EXPECT_EQ(MCPClientError::serverBusy(30).retryAfterSeconds(), 30);
    // The status was not passed in: a busy error implies 503 by itself.
    EXPECT_EQ(MCPClientError::serverBusy(30).statusCode(), 503);
    // Errors with equal texts still differ when their statuses do.
    EXPECT_FALSE(MCPClientError::transport(1, utf8("a")) == MCPClientError::transport(2, utf8("a")));
}

TEST(MCPClientError, FixedTextsComeFromTheApplicationTables)
{
    // The lookup gets the key of a text and may return nothing, which selects the English
    // sentence.
    mcp::setClientTextLookup([](const QString &key) -> std::optional<QString> {
        // The arguments are addressed by position, so a translation may reorder them: 503 and
        // "Wartung" give "Serverfehler 503: Wartung".
        if (key == QLatin1String(mcp::texts::kServerError))
            return utf8("Serverfehler %1$lld: %2$@");
        if (key == QLatin1String(mcp::texts::kUnauthorized))
            return utf8("Dieser Schlüssel wurde nicht akzeptiert.");
        return std::nullopt;
    });
    EXPECT_EQ(MCPClientError::unauthorized().message(), utf8("Dieser Schlüssel wurde nicht akzeptiert."));
    EXPECT_EQ(MCPClientError::transport(503, utf8("{\"message\":\"Wartung\"}")).message(), utf8("Serverfehler 503: Wartung"));
    EXPECT_EQ(MCPClientError::missingResult().message(), utf8("The server returned nothing.")); // no translation
    // The server's own text is never translated.
    EXPECT_EQ(MCPClientError::rpc({1, utf8("This key was not accepted."), std::nullopt}).message(),
              utf8("This key was not accepted."));
    // An empty function takes the lookup away, and the next line proves that English is back.
    mcp::setClientTextLookup({});
    EXPECT_EQ(MCPClientError::unauthorized().message(), utf8("This key was not accepted."));
}

// messageOf accepts any standard exception: a client error goes through its translated message,
// while another exception gives its own text unchanged.
TEST(MCPClientError, MessageOfACaughtFailureIsTheClientsMessageOrTheErrorsText)
{
    mcp::setClientTextLookup([](const QString &key) -> std::optional<QString> {
        if (key == QLatin1String(mcp::texts::kUnauthorized))
            return utf8("Dieser Schlüssel wurde nicht akzeptiert.");
        return std::nullopt;
    });
    const MCPClientError client = MCPClientError::unauthorized();
    EXPECT_EQ(MCPClientError::messageOf(client), utf8("Dieser Schlüssel wurde nicht akzeptiert."));
    EXPECT_EQ(MCPClientError::messageOf(std::runtime_error("Die Datei fehlt.")), utf8("Die Datei fehlt."));
    mcp::setClientTextLookup({});
}

// Each row is filled with the same two arguments, "7" and "body". A placeholder beyond the last
// argument becomes empty, so "%@ %@ %@" ends in a space; "%d" and a lone "%" are no placeholders
// and stay as they are.
TEST(MCPTexts, FillFormatTakesArgumentsInOrderOrByPosition)
{
    struct Case {
        const char *format;
        const char *expected;
    } cases[] = {
        {"Server error %lld: %@", "Server error 7: body"},
        {"%2$@ / %1$lld", "body / 7"},
        {"100%% of %lld", "100% of 7"},
        {"%d stays, %", "%d stays, %"},
        {"%@ %@ %@", "7 body "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(mcp::fillFormat(utf8(c.format), {utf8("7"), utf8("body")}), utf8(c.expected));
    }
}

// A web page or unreadable bytes never show inside a message; the refusals of their own keep their case.
TEST(MCPClientError, PagesAndUnreadableBodiesAreNotShown)
{
    // The page is recognised despite the line break before it, and the phrase of the status takes
    // its place.
    EXPECT_EQ(MCPClientError::transport(500, utf8("\n<!DOCTYPE html><html><body>Internal</body></html>")).message(),
        utf8("Server error 500: internal server error"));
    EXPECT_EQ(MCPClientError::transport(502, utf8("<html>x</html>")).message(), utf8("Server error 502: bad gateway"));
    // The escape \x02 ends at the g because g is no hex digit; a word starting with a to f would
    // be drawn into the escape.
    EXPECT_EQ(MCPClientError::transport(400, utf8("\x01\x02garbage")).message(), utf8("Server error 400: bad request"));
    // A line break is a control character too, but it belongs to ordinary text and must not cause
    // the body to be dropped.
    EXPECT_EQ(MCPClientError::transport(400, utf8("line one\nline two")).message(), utf8("Server error 400: line one\nline two"));
    EXPECT_EQ(MCPClientError::transport(404, utf8(R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"Session not found"},"id":null})")).message(),
        utf8("Server error 404: Session not found"));

    const MCPClientError notServer = MCPClientError::notMCPServer(405);
    EXPECT_EQ(notServer.errorCase(), MCPClientError::Case::transport);
    EXPECT_EQ(notServer.statusCode(), 405);
    EXPECT_TRUE(notServer.message().startsWith(utf8("This address does not answer as an MCP server (streamable HTTP).")));
    // Both are transport errors with status 405, yet they must not compare equal, or a caller
    // could not tell a wrong address from a plain refusal.
    EXPECT_NE(notServer, MCPClientError::transport(405, QString()));
    const MCPClientError secure = MCPClientError::secureConnectionFailed(utf8("handshake failed"));
    // A failed TLS handshake counts as a lost connection although it has a sentence of its own.
    EXPECT_TRUE(MCPClientError::isConnectionLost(std::make_exception_ptr(secure)));
    EXPECT_TRUE(secure.message().startsWith(utf8("A secure (TLS) connection to the server could not be made.")));
    EXPECT_EQ(secure.text(), utf8("handshake failed"));
}
