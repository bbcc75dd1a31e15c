#include "Tessary/mcp/MCPHandshake.h"

#include "Tessary/mcp/JSONPullReader.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPWireConstants.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"

#include <QPointer>
#include <QSet>

#include <exception>
#include <set>

namespace tessary {

namespace {

constexpr double kHandshakeTimeoutSeconds = 20;
constexpr qsizetype kMaxToolCount = 256;
constexpr int kMaxToolPages = 20;
constexpr qsizetype kMaxToolNameLength = 128;
// A protocol version is a date; a longer text is no version a person could be told of.
constexpr qsizetype kLongestProtocolVersion = 64;

// Whether a text begins as a JSON object or list would (after blanks).
bool startsAsJSON(const QByteArray &text)
{
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        return c == '{' || c == '[';
    }
    return false;
}

// The error object of a refused opening request: a JSON-RPC error in a reply, or in the body of an HTTP refusal
// other than a sign-in's (a server failing on its side keeps its status); none for any other failure.
std::optional<RPCErrorPayload> handshakeRefusal(const MCPClientError &error)
{
    if (error.errorCase() == MCPClientError::Case::rpc)
        return error.payload();
    if (error.errorCase() != MCPClientError::Case::transport || error.statusCode() < 400 || error.statusCode() > 499)
        return std::nullopt;
    const auto body = JSONValue::tryParse(error.text().toUtf8());
    if (!body || !(*body)[u"error"].isObject())
        return std::nullopt;
    try {
        return RPCErrorPayload::fromJSON((*body)[u"error"]);
    } catch (const JSONDecodeError &) {
        return std::nullopt;
    }
}

// The order each listed tool's input schema writes its objects' members in (empty where it is not told), one entry
// per element of result.tools; none at all for a reply that cannot be read so.
std::vector<std::map<QString, QStringList>> writtenSchemaOrders(const QByteArray &reply)
{
    std::vector<std::map<QString, QStringList>> orders;
    const bool read = json::readResultMember(reply, "tools", [&](json::PullReader::Value &tools) {
        if (tools.kind() != JSONValue::Kind::Array)
            return;
        tools.elements([&](json::PullReader::Value &tool) {
            std::map<QString, QStringList> order;
            if (tool.kind() == JSONValue::Kind::Object) {
                tool.members([&](std::string_view field, json::PullReader::Value &schema) {
                    if (field == "inputSchema")
                        json::collectWrittenMemberOrders(schema, QString(), order);
                });
            }
            orders.push_back(std::move(order));
        });
    });
    if (!read)
        return {};
    return orders;
}

// A listing whose tools nest deeper than the reader takes, with those tools cut out: the listing with each of them
// standing as an object of its name alone (`{"name": …}`, or `{}`), and their places in the listing.
struct DeepToolsCut {
    QByteArray listing;
    std::set<std::size_t> places;
};

// One tool whose schema nests past what any reader of the program takes would make the whole listing unreadable, the
// good tools lost with it. The answer's text is walked once, as JSON nests (texts and their escapes passed over), to
// find the elements of result.tools that nest deeper than the reader takes; none when no tool does or the answer is
// no JSON object of that shape (it is then read, and refused, as it is).
std::optional<DeepToolsCut> cutDeepTools(const QByteArray &answer)
{
    struct Level {
        char opened; // '{' or '['
        // For an object: whether a member's name comes next, and the name of the member read last.
        bool nameNext = false;
        QByteArrayView lastName;
    };
    struct Tool {
        qsizetype start = 0;
        qsizetype end = 0;
        std::size_t place = 0;
        QByteArrayView name;
        bool deep = false;
    };
    // Depths of the answer's levels: 1 the message, 2 its result, 3 the tools list, 4 a tool.
    constexpr std::size_t kToolLevel = 4;
    // A little short of the reader's own bound, whatever it counts as the first level.
    const std::size_t deepest = std::size_t(json::PullReader::kDeepestNesting) - 8;
    std::vector<Level> levels;
    std::vector<Tool> deep;
    std::optional<Tool> tool;
    bool inTools = false;
    std::size_t toolPlace = 0;
    const char *const text = answer.constData();
    const qsizetype size = answer.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char c = text[at];
        if (c == '"') {
            const qsizetype start = at;
            for (++at; at < size && text[at] != '"'; ++at) {
                if (text[at] == '\\')
                    ++at;
            }
            if (at >= size)
                return std::nullopt;
            const QByteArrayView inner(text + start + 1, at - start - 1);
            if (levels.empty())
                continue;
            Level &level = levels.back();
            if (level.opened == '{' && level.nameNext) {
                level.lastName = inner;
                level.nameNext = false;
            } else if (tool && levels.size() == kToolLevel && level.lastName == "name") {
                tool->name = QByteArrayView(text + start, at - start + 1);
            }
        } else if (c == '{' || c == '[') {
            const std::size_t depth = levels.size() + 1;
            const bool toolsList = depth == 3 && c == '[' && levels[0].lastName == "result" && levels[1].lastName == "tools";
            if (depth == kToolLevel && inTools)
                tool = Tool{at, 0, toolPlace, {}, false};
            if (depth > deepest && tool)
                tool->deep = true;
            levels.push_back(Level{c, c == '{', {}});
            if (toolsList) {
                inTools = true;
                toolPlace = 0;
            }
        } else if (c == '}' || c == ']') {
            if (levels.empty())
                return std::nullopt;
            if (levels.size() == kToolLevel && tool) {
                tool->end = at + 1;
                if (tool->deep)
                    deep.push_back(*tool);
                tool.reset();
            }
            if (levels.size() == 3)
                inTools = false;
            levels.pop_back();
        } else if (c == ',') {
            if (levels.empty())
                return std::nullopt;
            if (levels.back().opened == '{')
                levels.back().nameNext = true;
            else if (levels.size() == 3 && inTools)
                ++toolPlace;
        }
    }
    if (deep.empty() || !levels.empty())
        return std::nullopt;
    DeepToolsCut cut;
    qsizetype copied = 0;
    for (const Tool &each : deep) {
        cut.listing.append(text + copied, each.start - copied);
        cut.listing.append(each.name.isEmpty() ? QByteArray("{}") : "{\"name\":" + each.name.toByteArray() + '}');
        copied = each.end;
        cut.places.insert(each.place);
    }
    cut.listing.append(text + copied, size - copied);
    return cut;
}

} // namespace

bool MCPHandshake::isReadableVersion(const QString &version)
{
    return !version.isEmpty() && version.size() <= kLongestProtocolVersion && isVisibleASCII(version.toUtf8());
}

bool MCPHandshake::isSpokenVersion(const QString &version)
{
    for (const char *each : mcp::kSpokenProtocolVersions) {
        if (version == QLatin1String(each))
            return true;
    }
    return false;
}

QStringList MCPHandshake::versionsNamedIn(const RPCErrorPayload &refusal)
{
    QStringList versions;
    if (!refusal.data)
        return versions;
    if (const JSONValue::Array *supported = (*refusal.data)[u"supported"].asArray()) {
        for (const JSONValue &each : *supported) {
            const QString version = each.isString() ? each.asString().value_or(QString()) : QString();
            if (isReadableVersion(version) && !versions.contains(version))
                versions << version;
        }
    }
    return versions;
}

QCoro::Task<JSONValue> MCPHandshake::openSession(MCPClient &client, QString version, CancellationToken cancellation,
                                                 bool mayAskAgain)
{
    const JSONValue initialize = JSONValue::object({
        {QStringLiteral("protocolVersion"), version},
        {QStringLiteral("capabilities"), JSONValue(JSONValue::Object{})},
        {QStringLiteral("clientInfo"),
         JSONValue::object({{QStringLiteral("name"), QString::fromLatin1(mcp::kClientName)},
                            {QStringLiteral("version"), QString::fromLatin1(mcp::kClientVersion)}})},
    });
    // Arguments of awaited calls are named locals: GCC 12 mishandles temporaries inside co_await expressions.
    QString initializeMethod = QStringLiteral("initialize");
    MCPClient::Reply opening;
    std::optional<RPCErrorPayload> refusal;
    try {
        auto asking = client.requestBytes(std::move(initializeMethod), initialize, kHandshakeTimeoutSeconds, true,
                                          cancellation, false);
        opening = co_await asking;
        co_return MCPClient::replyResult(opening, QStringLiteral("initialize"), true);
    } catch (const MCPClientError &error) {
        // A web page that is not found, a path that takes no POST or refuses the protocol's types: no MCP server
        // of this transport answers here (an older event-stream server's address among them).
        const qint64 status = error.statusCode();
        if (error.errorCase() == MCPClientError::Case::transport
            && (status == 404 || status == 405 || status == 406 || status == 415))
            throw MCPClientError::notMCPServer(status);
        // A page or a text that is no JSON at all: no MCP server. Broken JSON is a server's answer that could not
        // be read, as at any later step.
        if (error.isUnreadableAnswer() && !startsAsJSON(opening.bytes))
            throw MCPClientError::notMCPServer(0);
        refusal = handshakeRefusal(error);
        if (!refusal)
            throw;
    }
    // The server would not open a session. One that names the versions it speaks is asked again in the newest one
    // this client speaks too, once; one that speaks none of them is told apart from any other refusal.
    const QStringList theirs = versionsNamedIn(*refusal);
    if (theirs.isEmpty())
        throw MCPClientError::handshakeRefused(*refusal);
    std::optional<QString> common;
    for (const char *spoken : mcp::kSpokenProtocolVersions) {
        if (theirs.contains(QString::fromLatin1(spoken))) {
            common = QString::fromLatin1(spoken);
            break;
        }
    }
    if (!common)
        throw MCPClientError::unsupportedProtocol(theirs.join(QStringLiteral(", ")));
    if (*common == version || !mayAskAgain)
        throw MCPClientError::handshakeRefused(*refusal);
    qCInfo(lcMcp, "initialize refused for %s; asking again in %s", qUtf8Printable(version), qUtf8Printable(*common));
    auto again = openSession(client, *common, std::move(cancellation), false);
    co_return co_await again;
}

QCoro::Task<MCPServerInfo> MCPHandshake::run(MCPClient &client, CancellationToken cancellation)
{
    const QPointer<MCPClient> self(&client);
    const std::optional<QString> heldBefore = client.m_sessionID;
    std::optional<JSONValue> opened;
    std::exception_ptr refused;
    try {
        auto opening = openSession(client, QString::fromLatin1(mcp::kProtocolVersion), cancellation, true);
        opened = co_await opening;
    } catch (const MCPClientError &) {
        refused = std::current_exception();
    }
    if (!self)
        throw CancellationError();
    if (refused) {
        // An answer that opens no session may still have handed one out: it is ended, not kept.
        if (client.m_sessionID && client.m_sessionID != heldBefore) {
            auto ending = client.endSession(cancellation);
            co_await ending;
            if (!self)
                throw CancellationError();
        }
        std::rethrow_exception(refused);
    }
    const JSONValue result = std::move(*opened);
    // The version the server speaks on this session: one this client speaks, or the session is not used and ended
    // at once. Sent back as a header on every later message, so anything but visible ASCII (which could split or
    // forge headers) is no answer that can be read, nor is an answer that names none.
    const JSONValue &named = result[u"protocolVersion"];
    const QString version = named.isString() ? named.asString().value_or(QString()) : QString();
    const bool readable = isReadableVersion(version);
    if (!readable || !isSpokenVersion(version)) {
        qCInfo(lcMcp, "initialize answered with protocol version %s: not spoken, session ended",
               readable ? qUtf8Printable(version) : "(none that reads)");
        auto ending = client.endSession(cancellation);
        co_await ending;
        if (!self)
            throw CancellationError();
        if (!readable)
            throw MCPClientError::invalidResponse();
        throw MCPClientError::unsupportedProtocol(version);
    }
    client.m_protocolVersion = version;

    MCPClient::RPCRequest initialized{QStringLiteral("2.0"), std::nullopt, QStringLiteral("notifications/initialized"),
                                      JSONValue(JSONValue::Object{})};
    try {
        co_await client.send(std::move(initialized), false, true, kHandshakeTimeoutSeconds, true, cancellation);
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        // A server whose notification endpoint fails still lists its tools.
    }
    if (!self)
        throw CancellationError();

    JSONValue::Array toolValues;
    std::set<std::size_t> tooDeep;
    std::vector<std::map<QString, QStringList>> schemaOrders;
    int pages = 0;
    std::optional<QString> cursor;
    std::exception_ptr unlisted;
    try {
        do {
            JSONValue params = cursor ? JSONValue::object({{QStringLiteral("cursor"), *cursor}}) : JSONValue(JSONValue::Object{});
            QString listMethod = QStringLiteral("tools/list");
            auto listing = client.requestBytes(std::move(listMethod), std::move(params), kHandshakeTimeoutSeconds, true,
                                               cancellation, false);
            MCPClient::Reply pageReply = co_await listing;
            // Tools nested too deeply to read are left out by name; the others are read.
            std::set<std::size_t> deepHere;
            if (std::optional<DeepToolsCut> cut = cutDeepTools(pageReply.bytes)) {
                pageReply.bytes = std::move(cut->listing);
                deepHere = std::move(cut->places);
            }
            const JSONValue page = MCPClient::replyResult(pageReply, QStringLiteral("tools/list"), true);
            ++pages;
            cursor.reset();
            if (page.isObject()) {
                if (const auto *tools = page[u"tools"].asArray()) {
                    for (const std::size_t place : deepHere)
                        tooDeep.insert(toolValues.size() + place);
                    toolValues.insert(toolValues.end(), tools->begin(), tools->end());
                    // The order the server wrote each tool's schema in (the values above keep their members
                    // sorted); none where it cannot be told.
                    std::vector<std::map<QString, QStringList>> written = writtenSchemaOrders(pageReply.bytes);
                    if (written.size() != tools->size())
                        written.assign(tools->size(), {});
                    schemaOrders.insert(schemaOrders.end(), written.begin(), written.end());
                }
                // Sent back as plain text: a number cursor must not pick up the locale's digit grouping.
                cursor = page[u"nextCursor"].plainText();
            }
        } while (cursor && !cursor->isEmpty() && qsizetype(toolValues.size()) <= kMaxToolCount && pages < kMaxToolPages);
    } catch (const MCPClientError &) {
        unlisted = std::current_exception();
    }
    if (!self)
        throw CancellationError();
    if (unlisted) {
        // A session whose tools could not be listed is not used: it is ended at the server, not left to its limit.
        qCInfo(lcMcp, "tools/list failed; session ended");
        auto ending = client.endSession(cancellation);
        co_await ending;
        if (!self)
            throw CancellationError();
        std::rethrow_exception(unlisted);
    }

    MCPServerInfo info = serverInfo(result, toolValues, schemaOrders, client.provider().name, tooDeep);
    // A listing that still pointed further after its last page read says so: the program offers only what it read.
    info.toolListCut = pages >= kMaxToolPages && cursor && !cursor->isEmpty();
    co_return info;
}

MCPServerInfo MCPHandshake::serverInfo(const JSONValue &opened, const JSONValue::Array &toolValues,
                                       const std::vector<std::map<QString, QStringList>> &schemaOrders,
                                       const QString &fallbackName, const std::set<std::size_t> &tooDeep)
{
    using LeftOut = MCPLeftOutTool::Reason;
    std::vector<MCPTool> tools;
    std::vector<MCPLeftOutTool> leftOut;
    tools.reserve(std::min<qsizetype>(qsizetype(toolValues.size()), kMaxToolCount));
    QSet<QString> names;
    for (std::size_t index = 0; index < toolValues.size(); ++index) {
        const JSONValue &value = toolValues[index];
        const QString name = value[u"name"].asString().value_or(QString());
        const auto leaveOut = [&](LeftOut reason) {
            leftOut.push_back(MCPLeftOutTool{name.left(kMaxToolNameLength), reason});
            qCInfo(lcMcp, "tool %s left out (%d)", qUtf8Printable(name.left(kMaxToolNameLength)), int(reason));
        };
        if (tooDeep.count(index)) {
            leaveOut(LeftOut::tooDeep);
        } else if (!value.isObject()) {
            leaveOut(LeftOut::unreadable);
        } else if (name.isEmpty()) {
            leaveOut(LeftOut::noName);
        } else if (graphemeCount(name) > kMaxToolNameLength) {
            leaveOut(LeftOut::nameTooLong);
        } else if (names.contains(name)) {
            leaveOut(LeftOut::sameName);
        } else if (value[u"execution"][u"taskSupport"].asString() == u"required") {
            // The protocol's task augmentation: this client cannot call a tool that runs only so.
            leaveOut(LeftOut::taskOnly);
        } else if (!value[u"inputSchema"].isObject()) {
            leaveOut(LeftOut::noInputSchema);
        } else if (qsizetype(tools.size()) >= kMaxToolCount) {
            leaveOut(LeftOut::tooMany);
        } else {
            MCPTool tool;
            tool.name = name;
            // The server's texts are kept cut: the listing is kept for as long as the session.
            tool.description = value[u"description"].asString();
            if (tool.description && tool.description->size() > kLongestKeptToolText)
                tool.description = shownToolText(*tool.description, kLongestKeptToolText);
            tool.inputSchema = withToolTextsKeptCut(value[u"inputSchema"]);
            if (index < schemaOrders.size()) {
                tool.schemaMemberOrders = schemaOrders[index];
                if (const auto properties = tool.schemaMemberOrders.find(QStringLiteral("/properties"));
                    properties != tool.schemaMemberOrders.end())
                    tool.propertyOrder = properties->second;
            }
            names.insert(name);
            tools.push_back(std::move(tool));
        }
    }

    static const JSONValue emptyObject{JSONValue::Object{}};
    const JSONValue &serverInfo = opened[u"serverInfo"].isObject() ? opened[u"serverInfo"] : emptyObject;
    MCPServerInfo info;
    info.name = serverInfo[u"name"].stringValue().value_or(fallbackName);
    info.version = serverInfo[u"version"].stringValue();
    info.instructions = opened[u"instructions"].stringValue();
    info.tools = std::move(tools);
    info.leftOut = std::move(leftOut);
    return info;
}

} // namespace tessary
