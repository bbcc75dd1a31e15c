/*
 * Turns a pasted JSON block into one server, or into the reason why none can be taken from it.
 * parse requires an object at the top and picks its shape: a map under a wrapper key, a single
 * server, or a bare map. A map is narrowed to one entry by firstServer, and a chosen entry goes to
 * serverFrom, which takes the address and leaves the headers to signInFrom. No state is kept
 * between calls, and the pointers passed along point into the value parse holds until it returns.
 */
#include "Tessary/tools/connections/MCPConfigImport.h"

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/TextTrimming.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tessary::MCPConfigImport {

namespace {

// Names compare as Unicode text by code point (capitals before small letters); UTF-16 order differs from it
// above the surrogates.
bool beforeByCodePoint(const QString &left, const QString &right)
{
    return left.toStdU32String() < right.toStdU32String();
}

// The entries of a server map whose value is an object, as (name, settings), first by name.
std::optional<std::pair<QString, const JSONValue::Object *>> firstServer(const JSONValue::Object &map)
{
    std::optional<std::pair<QString, const JSONValue::Object *>> first;
    for (const auto &[name, value] : map) {
        const JSONValue::Object *settings = value.asObject();
        if (!settings)
            continue;
        // Keeping a running minimum makes the choice independent of the map's own order: "Beta"
        // and "alpha" give "Beta", since B (66) comes before a (97).
        if (!first || beforeByCodePoint(name, first->first))
            first = std::pair(name, settings);
    }
    return first;
}

Server::SignIn signInFrom(const JSONValue::Object &settings)
{
    const auto found = settings.find(QStringLiteral("headers"));
    const JSONValue::Object *headers = found == settings.end() ? nullptr : found->second.asObject();
    if (!headers || headers->empty())
        return Server::SignIn::none();
    std::vector<std::pair<QString, QString>> pairs;
    for (const auto &[name, value] : *headers) {
        const auto text = value.asString();
        // One value that is not text and the block has no usable headers at all.
        if (!value.isString() || !text)
            return Server::SignIn::none();
        pairs.emplace_back(name, *text);
    }
    for (const auto &[name, value] : pairs) {
        if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0)
            continue;
        // The scheme matches in any letter case and is cut off by its length: "Bearer  abc" loses
        // seven characters, then the extra space, leaving "abc".
        if (value.toLower().startsWith(QLatin1String("bearer ")))
            return Server::SignIn::bearer(trimmedOfSpacesAndTabs(value.mid(7)));
        break;
    }
    // An empty header block has already returned, so pairs holds at least one entry and the
    // iterator may be dereferenced.
    const auto first = std::min_element(pairs.begin(), pairs.end(),
        [](const auto &left, const auto &right) { return beforeByCodePoint(left.first, right.first); });
    return Server::SignIn::header(first->first, first->second);
}

Result serverFrom(const QString &name, const JSONValue::Object &settings)
{
    const auto url = settings.find(QStringLiteral("url"));
    const JSONValue *address = nullptr;
    if (url != settings.end()) {
        address = &url->second;
    } else if (const auto serverUrl = settings.find(QStringLiteral("serverUrl")); serverUrl != settings.end()) {
        address = &serverUrl->second;
    }
    const auto text = address ? address->asString() : std::nullopt;
    if (!text || text->isEmpty()) {
        // A command counts only when there is no usable address; an entry that has both is
        // imported by its address.
        if (settings.contains(QStringLiteral("command")))
            return Problem::runsAProgram(name);
        return Problem::noAddress(name);
    }
    return Server{name, *text, signInFrom(settings)};
}

Result fromMap(const JSONValue::Object &map)
{
    const auto first = firstServer(map);
    if (!first)
        return Problem::noServer();
    return serverFrom(first->first, *first->second);
}

} // namespace

Result parse(const QString &text)
{
    const auto parsed = JSONValue::tryParse(text.trimmed().toUtf8());
    const JSONValue::Object *top = parsed ? parsed->asObject() : nullptr;
    if (!top)
        return Problem::unreadable();
    const JSONValue *candidate = nullptr;
    if (const auto servers = top->find(QStringLiteral("mcpServers")); servers != top->end())
        candidate = &servers->second;
    else if (const auto servers = top->find(QStringLiteral("servers")); servers != top->end())
        candidate = &servers->second;
    // A wrapper key whose value is not an object is passed over, and the top object itself is then
    // read as a server or a map.
    if (candidate && candidate->asObject())
        return fromMap(*candidate->asObject());
    if (top->contains(QStringLiteral("url")) || top->contains(QStringLiteral("command"))) {
        const auto name = top->find(QStringLiteral("name"));
        const auto named = name == top->end() ? std::nullopt : name->second.asString();
        // A single server may lack a name, or have one that is not text; it is then imported with
        // an empty name.
        return serverFrom(named && name->second.isString() ? *named : QString(), *top);
    }
    return fromMap(*top);
}

} // namespace tessary::MCPConfigImport
