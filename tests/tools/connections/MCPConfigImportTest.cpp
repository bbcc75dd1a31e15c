// The pasted server configuration reader: which server a block gives, its address as written and its sign-in,
// or the one problem that stops it.
#include "Tessary/tools/connections/MCPConfigImport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::MCPConfigImport;

namespace {

using SignIn = Server::SignIn;

std::string shown(const Result &result)
{
    if (const auto *server = std::get_if<Server>(&result)) {
        const char *kinds[] = {"bearer", "header", "none", "browser"};
        return "server '" + server->name.toStdString() + "' <" + server->url.toStdString() + "> "
            + kinds[int(server->signIn.kind)] + " [" + server->signIn.token.toStdString() + "|"
            + server->signIn.headerName.toStdString() + "|" + server->signIn.headerValue.toStdString() + "]";
    }
    const auto &problem = std::get<Problem>(result);
    const char *cases[] = {"runsAProgram", "noAddress", "unreadable", "noServer"};
    return std::string("problem ") + cases[int(problem.which)] + " '" + problem.name.toStdString() + "'";
}

} // namespace

TEST(MCPConfigImport, ReadsTheFirstServerOrTellsWhyNothingCanBeAdded)
{
    const char *address = "https://mcp.example.com/mcp";
    const struct {
        const char *text;
        Result expected;
    } cases[] = {
        // Only the first server by name, with no sign-in.
        {R"({"mcpServers": {"b": {"url": "https://b.example.com"}, "a": {"url": "https://mcp.example.com/mcp"}}})",
            Server{"a", address, SignIn::none()}},
        // Capital letters sort before small ones.
        {R"({"mcpServers": {"alpha": {"url": "https://a.example.com"}, "Beta": {"url": "https://mcp.example.com/mcp"}}})",
            Server{"Beta", address, SignIn::none()}},
        // "servers" and "serverUrl".
        {R"({"servers": {"x": {"serverUrl": "https://mcp.example.com/mcp"}}})", Server{"x", address, SignIn::none()}},
        {R"({"mcpServers": {}})", Problem::noServer()},
        {R"({"mcpServers": {"x": "https://mcp.example.com/mcp"}})", Problem::noServer()},
        {R"({})", Problem::noServer()},
        {R"([{"url": "https://mcp.example.com/mcp"}])", Problem::unreadable()},
        // A null "mcpServers" is still the candidate: "servers" is not consulted, the top level is the map.
        {R"({"mcpServers": null, "servers": {"x": {"url": "https://mcp.example.com/mcp"}}})", Problem::noAddress("servers")},
        // One server at the top level, named by "name" or not at all.
        {R"({"url": "https://mcp.example.com/mcp", "name": "X"})", Server{"X", address, SignIn::none()}},
        {R"({"url": "https://mcp.example.com/mcp"})", Server{"", address, SignIn::none()}},
        {R"({"files": {"url": "https://mcp.example.com/mcp"}})", Server{"files", address, SignIn::none()}},
        // A program to start is reported, never run; an empty address is no address.
        {R"({"mcpServers": {"local": {"command": "npx", "args": ["server"]}}})", Problem::runsAProgram("local")},
        {R"({"command": "npx", "name": "Tool"})", Problem::runsAProgram("Tool")},
        {R"({"mcpServers": {"x": {"url": ""}}})", Problem::noAddress("x")},
        {R"({"mcpServers": {"x": {"url": "", "command": "run"}}})", Problem::runsAProgram("x")},
        // A present "url" is never passed over for "serverUrl"; an address and a command: the address wins.
        {R"({"mcpServers": {"x": {"url": 5, "serverUrl": "https://mcp.example.com/mcp"}}})", Problem::noAddress("x")},
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp", "command": "rm"}}})", Server{"x", address, SignIn::none()}},
        // The address exactly as written.
        {R"({"mcpServers": {"x": {"url": "   "}}})", Server{"x", "   ", SignIn::none()}},
        // Sign-in from the headers.
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp", "headers": {"authorization": "BEARER  tok-1 "}}}})",
            Server{"x", address, SignIn::bearer("tok-1")}},
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp", "headers": {"Authorization": "Bearer "}}}})",
            Server{"x", address, SignIn::bearer("")}},
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp", "headers": {"Authorization": "Basic dTpw", "X-Team": "7"}}}})",
            Server{"x", address, SignIn::header("Authorization", "Basic dTpw")}},
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp", "headers": {"X-Team": "7", "X-Api-Key": "k"}}}})",
            Server{"x", address, SignIn::header("X-Api-Key", "k")}},
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp", "headers": {"X-Api-Key": "k", "X-Count": 3}}}})",
            Server{"x", address, SignIn::none()}},
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp", "headers": "Authorization: Bearer t"}}})",
            Server{"x", address, SignIn::none()}},
        // Strict JSON only; blank lines around the block are fine.
        {"\n\n  {\"url\": \"https://mcp.example.com/mcp\"}\n\n", Server{"", address, SignIn::none()}},
        {"// my servers\n{\"url\": \"https://mcp.example.com/mcp\"}", Problem::unreadable()},
        {R"({"mcpServers": {"x": {"url": "https://mcp.example.com/mcp"},}})", Problem::unreadable()},
        {R"("x": {"url": "https://mcp.example.com/mcp"})", Problem::unreadable()},
        {"", Problem::unreadable()},
        {"\"just text\"", Problem::unreadable()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Result read = parse(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(read), shown(c.expected));
        EXPECT_EQ(read, c.expected);
    }
}

TEST(MCPConfigImport, NamesAreOrderedByCodePointNotByUtf16)
{
    // U+FF21 (fullwidth A) sorts before U+1F600 by code point, after it by UTF-16 code unit.
    const QString text = QStringLiteral(R"({"mcpServers": {"%1": {"url": "https://one.example.com"}, "%2": {"url": "https://two.example.com"}}})")
                             .arg(QString::fromUcs4(U"\U0001F600"), QString::fromUcs4(U"\uFF21"));
    const Result read = parse(text);
    ASSERT_TRUE(std::holds_alternative<Server>(read));
    EXPECT_EQ(std::get<Server>(read).url, QStringLiteral("https://two.example.com"));
}
