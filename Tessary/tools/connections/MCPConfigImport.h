#pragma once

#include <QString>

#include <variant>

namespace tessary::MCPConfigImport {

// One web MCP server read from a pasted configuration block.
struct Server {
    // How the server signs in.
    struct SignIn {
        enum class Kind { bearer, header, none, browser };
        Kind kind = Kind::none;
        // bearer: the token; header: the header's name and value.
        QString token;
        QString headerName;
        QString headerValue;

        static SignIn bearer(QString token) { return {Kind::bearer, std::move(token), {}, {}}; }
        static SignIn header(QString name, QString value) { return {Kind::header, {}, std::move(name), std::move(value)}; }
        static SignIn none() { return {}; }
        // Only the add-service form makes this one; the reader never does.
        static SignIn browser() { return {Kind::browser, {}, {}, {}}; }
        bool operator==(const SignIn &) const = default;
    };

    QString name;
    // Exactly as written in the block: never empty, never trimmed, not checked here.
    QString url;
    SignIn signIn;
    bool operator==(const Server &) const = default;
};

// Why nothing can be added from a block.
struct Problem {
    enum class Case { runsAProgram, noAddress, unreadable, noServer };
    Case which = Case::unreadable;
    // The server's name for runsAProgram and noAddress.
    QString name;

    static Problem runsAProgram(QString name) { return {Case::runsAProgram, std::move(name)}; }
    static Problem noAddress(QString name) { return {Case::noAddress, std::move(name)}; }
    static Problem unreadable() { return {Case::unreadable, {}}; }
    static Problem noServer() { return {Case::noServer, {}}; }
    bool operator==(const Problem &) const = default;
};

using Result = std::variant<Server, Problem>;

// Reads a pasted block: a JSON object with "mcpServers" or "servers", a bare map of servers, or one server. Strict
// JSON only (no comments, trailing commas or fragments); the first server by name in code-point order is imported
// and the others are ignored. A server that only names a program to start is reported, never run: nothing here
// starts a program, touches a file or the network.
[[nodiscard]] Result parse(const QString &text);

} // namespace tessary::MCPConfigImport
