#pragma once

#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;
class MCPClient;

// How far the chat model may use the tools of the person's connected services ("chat.serviceToolsMode").
enum class ServiceToolMode { ask, allowEverything, off };
inline constexpr char kServiceToolsModeKey[] = "chat.serviceToolsMode";
// The service tools the person keeps from the chat: a list of serviceToolChoiceKey texts.
inline constexpr char kServiceToolsLeftOutKey[] = "chat.serviceToolsLeftOut";
// "ask" for a missing key or any other text.
[[nodiscard]] ServiceToolMode serviceToolMode(const Defaults &defaults);
[[nodiscard]] QString serviceToolModeRawValue(ServiceToolMode mode);

// Which connected service and tool stands behind a client tool offered to the chat model.
struct ServiceToolRoute {
    QUuid providerID;
    QString service;
    QString tool;
    bool operator==(const ServiceToolRoute &) const = default;

    // Lower-cased, a-z and 0-9 kept, every run of anything else one "_", none at either end.
    [[nodiscard]] static QString nameComponent(const QString &text);
    // "local_<service>_<tool>" of the two components; one longer than 64 characters or already in `taken` becomes
    // its first 55 characters (no "_" at either end), "_" and 8 hex digits of the MD5 of "<service>/<tool>" (the
    // names as given).
    [[nodiscard]] static QString localName(const QString &service, const QString &tool, const QSet<QString> &taken);
};

// One connected service with its tools, as offered to the chat model.
struct ServiceToolCandidate {
    QUuid providerID;
    QString service;
    std::vector<MCPTool> tools;
};

// A connected service's tool that a message does not offer the chat model, and why: the person left it out, no
// slot was left of the message's tool limit, its definition did not fit in the bytes left, or it cannot be encoded.
struct ServiceToolLeftOut {
    enum class Reason { leftOutByPerson, noRoom, tooLarge, notEncodable };
    ServiceToolRoute route;
    // The name the chat model would know it by (it may still call it by a name an earlier message gave).
    QString localName;
    Reason reason = Reason::noRoom;
    bool operator==(const ServiceToolLeftOut &) const = default;
};

struct ServiceToolDefinitions {
    std::vector<JSONValue> definitions;
    std::map<QString, ServiceToolRoute> routes; // by local tool name
    // The tools that did not fit (those the person left out are not counted).
    qint64 omitted = 0;
    // Every tool not offered, in the candidates' order.
    std::vector<ServiceToolLeftOut> leftOut;
};
// The key of one service's tool in the person's choice of tools the chat does not get: the provider id (upper case,
// no braces), "/" and the tool's name.
[[nodiscard]] QString serviceToolChoiceKey(const QUuid &providerID, const QString &tool);
// Names each tool by its local name (none of `taken` nor of those given before it), builds its definition (name, a
// description of at most 1000 characters led by the service's name, its input schema or an empty object schema) and
// keeps those that fit within `toolSlots` tools and `bytes` of JSON, in order; the rest count as omitted, and a later
// smaller one may still fit. A tool whose choice key is in `leftOutByPerson` takes no room and is listed as left out
// by the person. Each definition is encoded once.
[[nodiscard]] ServiceToolDefinitions serviceToolDefinitionsWithin(const std::vector<ServiceToolCandidate> &candidates,
    qint64 toolSlots, qint64 bytes, const QSet<QString> &taken = {}, const QSet<QString> &leftOutByPerson = {});
// What the person is told of the tools a message does not offer, one line per reason (no room, too large, not
// encodable, left out by the person), each naming its first three tools as "<service> · <tool>" and how many more: "No room among the 40 tools a message
// may offer (the services listed first go first): Notes · add_note, Notes · list_notes and 2 more". `toolLimit` is
// the message's tool limit; every text goes through `text`.
[[nodiscard]] QStringList serviceToolsLeftOutLines(const std::vector<ServiceToolLeftOut> &leftOut, qint64 toolLimit,
    const std::function<QString(const char *)> &text);
// "1 service tool not offered", "13 service tools not offered".
[[nodiscard]] QString serviceToolsLeftOutCount(qint64 count, const std::function<QString(const char *)> &text);
// The answer to the chat model's call of a tool the message did not offer: "<service> could not run <tool>: it is not
// offered to the chat now (<why>). The person chooses the chat's tools in Settings › Connections."
[[nodiscard]] QString serviceToolNotOfferedText(const ServiceToolLeftOut &leftOut, qint64 toolLimit);
// The client tool limit chat_send's schema sets (client_tools.maxItems, a number or a whole-number text), capped
// at 40; 40 without one.
[[nodiscard]] qint64 clientToolLimit(const std::vector<MCPTool> &serviceTools);
// Whether a value counts as given: true, a number other than 0, a text other than blank, "false", "0", "no", "off"
// or "null" (and not a number text of 0), an array or object with something in it.
[[nodiscard]] bool isTruthyArgument(const JSONValue &value);
// Whether a call's arguments hold, at any depth (inside nested objects and arrays too), a member named "confirm" or
// one of `fields` (compared without case) with a truthy value: such a call may confirm a charge, name a price or
// carry an operation id, so it always asks. Arguments nested beyond any sensible depth ask as well.
[[nodiscard]] bool argumentsAskForConfirmation(const JSONValue::Object &arguments, const QStringList &fields);
// Whether a tool is one the routing uses to generate, follow or upload media: it matches a generation rule (by name
// and description), or is named among the status or upload tools (without case). A call of such a tool always asks.
[[nodiscard]] bool isRoutingTool(const RoutingConfiguration &routing, const QString &toolName,
    const std::optional<QString> &description);

// A question to the person whether the chat model may run a service tool. The sheet shows `arguments` (at most
// 600 characters, `argumentsCut` telling that the rest was left off); `fullArguments` keeps all of it.
struct ServiceToolConsent {
    QUuid id;
    ServiceToolRoute route;
    QString arguments;
    bool argumentsCut = false;
    QString fullArguments;
    // A paid call's price as its service named it ("12.5 cr"); none for a tool that names none.
    std::optional<QString> price;
    bool operator==(const ServiceToolConsent &) const = default;
};

// What a service tool call hands back to the chat.
struct ServiceToolAnswer {
    struct Picture {
        QString base64;
        QString mime;
        bool operator==(const Picture &) const = default;
    };
    QString text;
    bool isError = false;
    // A picture of the result as the chat model takes one: beside the text, which names it in its place too.
    std::optional<Picture> picture;
    bool operator==(const ServiceToolAnswer &) const = default;
};

// The texts of a refused call of a service tool: the person's services switched off for the chat, or this one call
// not allowed ("The person did not allow using " + service + " · " + tool + ".").
inline constexpr char kServiceToolsOffText[] = "The person does not let the chat model use connected services.";
inline constexpr char kServiceToolRefusedPrefix[] = "The person did not allow using ";
// Whether an answer's text is one of those refusals.
[[nodiscard]] bool isServiceToolRefusal(const QString &text);
// The text of a call the person stopped (the chat's Stop): the server was told to cancel it. The program closing
// while the call ran, and the person leaving its chat, stop it the same way, each with a text of its own.
inline constexpr char kServiceToolStoppedText[] = "The person stopped this call; the service was told to cancel it.";
inline constexpr char kServiceToolClosedText[] = "Vemaris closed while this call ran; the service was told to cancel it.";
inline constexpr char kServiceToolLeftText[] = "The person left the chat while this call ran; the service was told to cancel it.";
// Whether an answer's text is one of those three.
[[nodiscard]] bool isServiceToolStop(const QString &text);

// What a service's result says to the chat model, every part in the order the service gave them: texts as written (an
// embedded text resource's too), a picture named with its type and size ("[picture: image/png, 64×64]"), a sound or
// clip with its type, a file with its name, type and size ("[file: manifest.pdf, application/pdf, 17 bytes]"), a
// link with its name and address; then the structured content as its data, on a line "Structured content (JSON):
// {...}" (in the order the service wrote it), unless a text already is that JSON. The first picture sent inline in a
// type the chat model reads also goes beside the text as itself. At most 40,000 characters of text.
[[nodiscard]] ServiceToolAnswer serviceToolAnswer(const MCPCallResult &result);

// The tools of the person's connected services offered to the chat model as client tools, and running them with
// the person's consent. A feature object attached after the chat services. Main thread only.
class ServiceTools final : public QObject {
    Q_OBJECT

public:
    static ServiceTools *attach(AppModel &model);
    [[nodiscard]] static ServiceTools *of(const AppModel &model);

    // The service provider's tools: the workspace's provider, else the built-in one.
    [[nodiscard]] std::vector<MCPTool> serviceTools() const;
    // The definitions of connected-service tools to append after `chosen`; publishes the routes and the omitted count.
    std::vector<JSONValue> serviceToolDefinitions(const std::vector<JSONValue> &chosen);
    [[nodiscard]] const std::map<QString, ServiceToolRoute> &serviceToolRoutes() const { return m_routes; }
    [[nodiscard]] qint64 serviceToolsOmitted() const { return m_omitted; }
    // The tools the last offer left out, with why.
    [[nodiscard]] const std::vector<ServiceToolLeftOut> &serviceToolsLeftOut() const { return m_leftOut; }
    // What a message would offer now, after the chat's own tools (`otherClientTools`), without publishing anything;
    // nothing while the person keeps the services off.
    [[nodiscard]] ServiceToolDefinitions nextServiceToolOffer() const;
    // The message's tool limit now (chat_send's client_tools.maxItems, at most 40).
    [[nodiscard]] qint64 serviceToolLimit() const;
    // The person's choice ("chat.serviceToolsLeftOut"): whether a service's tool may be offered to the chat.
    [[nodiscard]] bool isServiceToolChosen(const QUuid &providerID, const QString &tool) const;
    void setServiceToolChosen(const QUuid &providerID, const QString &tool, bool chosen);
    // The connected services whose tools may be offered, as the next message takes them.
    [[nodiscard]] std::vector<ServiceToolCandidate> serviceToolCandidates() const;
    // The answer to a call of `localName` when it names a tool the last offer left out; none otherwise.
    [[nodiscard]] std::optional<QString> notOfferedToolText(const QString &localName) const;
    // The tool the last offer left out under `localName`; none otherwise.
    [[nodiscard]] std::optional<ServiceToolRoute> leftOutRoute(const QString &localName) const;

    // Runs a service tool for the chat model. Never throws. Cancelling `stop` ends the call at once and tells the
    // server (notifications/cancelled); the answer is then kServiceToolStoppedText. The server's progress notices
    // reach `progress` as they come.
    QCoro::Task<ServiceToolAnswer> runServiceTool(ServiceToolRoute route, JSONValue::Object arguments,
        CancellationToken stop, MCPClient::ProgressHandler progress);
    QCoro::Task<ServiceToolAnswer> runServiceTool(ServiceToolRoute route, JSONValue::Object arguments)
    {
        return runServiceTool(std::move(route), std::move(arguments), CancellationToken(), MCPClient::ProgressHandler());
    }
    [[nodiscard]] const std::optional<ServiceToolConsent> &serviceToolConsent() const { return m_consent; }
    void answerServiceToolConsent(bool allowed);

    // --- Seams
    // The connected services offered to the chat model (every connected provider but the service's own).
    std::function<std::vector<ServiceToolCandidate>()> candidates;
    // The chat's own tools a message offers before the services' (the chat screen fills it); none: none.
    std::function<std::vector<JSONValue>()> otherClientTools;
    // Argument names besides "confirm" and the configuration's confirm, cost and op-id fields whose truthy value
    // asks the person even when everything is allowed.
    QStringList confirmFields;
    // The call itself: 120 s, no retry, not shared, with a progress token of its own; cancelling the token cancels it
    // at the server.
    std::function<QCoro::Task<MCPCallResult>(std::shared_ptr<MCPClient> client, QString tool, JSONValue::Object arguments,
        MCPClient::ProgressHandler progress, CancellationToken stop)>
        callTool;

signals:
    void routesChanged();
    void consentChanged();
    // What the next message would offer may have changed: an offer was made, the person's choice or the connected
    // services changed.
    void offerChanged();

private:
    explicit ServiceTools(AppModel &model);
    [[nodiscard]] std::vector<ServiceToolCandidate> connectedCandidates() const;
    // The route's tool as its service lists it, and the description it gives it; none when it is not listed.
    [[nodiscard]] const MCPTool *listedTool(const ServiceToolRoute &route) const;
    [[nodiscard]] std::optional<QString> toolDescription(const ServiceToolRoute &route) const;
    [[nodiscard]] QUuid serviceProviderID() const;
    [[nodiscard]] QSet<QString> leftOutByPerson() const;
    [[nodiscard]] ServiceToolDefinitions offerAfter(const std::vector<JSONValue> &chosen) const;
    // The question to the person, asked and waited for: the call allowed, refused, or stopped while it waited.
    enum class ConsentAnswer { allowed, refused, stopped };
    QCoro::Task<ConsentAnswer> askConsent(ServiceToolRoute route, JSONValue::Object arguments,
        std::optional<QString> price, CancellationToken stop);
    // A tool that declares a confirmation, run for the chat on the one paid road: the model's confirmation members
    // dropped, the price asked with the confirmation false and named in the question, and the work sent confirmed
    // under the quote's operation id; a lost answer is held (Activity's Check again) and no second call of the tool
    // goes while it is.
    QCoro::Task<ServiceToolAnswer> runPaidServiceTool(ServiceToolRoute route, MCPTool tool, JSONValue::Object arguments,
        std::shared_ptr<MCPClient> client, CancellationToken stop, MCPClient::ProgressHandler progress);

    QPointer<AppModel> m_model;
    std::map<QString, ServiceToolRoute> m_routes;
    qint64 m_omitted = 0;
    std::vector<ServiceToolLeftOut> m_leftOut;
    std::optional<ServiceToolConsent> m_consent;
    std::function<void(bool)> m_answer;
};

} // namespace tessary
