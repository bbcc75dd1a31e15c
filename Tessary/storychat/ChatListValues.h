#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>
#include <vector>

// The director chat's list entries as the story-chat lists need them. The general chat subsystem reads more of
// these entries; these readers take only what the thread lists and the model menu use.
namespace tessary {

// One thread of the director chat list.
struct ChatThread {
    QString id; // never empty
    std::optional<QString> title;
    std::optional<QString> updatedAt;
    bool isAgentTraining = false; // a director's training conversation, never listed

    // None unless an object with a non-empty "thread_id" (or "id") text.
    static std::optional<ChatThread> decodeList(const JSONValue &entry);
    bool operator==(const ChatThread &) const = default;
};

// One entry of the director chat's model menu.
struct ChatModelOption {
    QString id; // never empty
    QString label;
    std::optional<QString> alias;
    bool selected = false;
    bool isDefault = false;
    std::optional<double> creditsPerMessageEstimate;
    std::optional<QString> priceTier;

    // None unless an object with a non-empty "id" text.
    static std::optional<ChatModelOption> decodeList(const JSONValue &entry);
    bool operator==(const ChatModelOption &) const = default;
};

// The model that counts as chosen in a `list_chat_models` reply: `selected` as text, else the first entry marked
// selected, else the first marked default, else none.
[[nodiscard]] std::optional<QString> chosenChatModel(const JSONValue::Object &reply,
    const std::vector<ChatModelOption> &models);

// The arguments of `storychat_send_message` asking for a price: "confirm" false (a pricing call never admits the
// message), the optional settings only when given and not empty.
[[nodiscard]] JSONValue::Object messageEstimateArguments(const QString &threadID, const QString &content,
    const std::optional<QString> &model, const std::optional<QString> &creativity, const QStringList &imageIDs,
    const QString &operationID);

// What the service answered when asked the price of a message. Either a price, or word that it started the
// message already (a reply with a `turn_id`, or with `started` true): that message is then on its way and must be
// followed, never sent again under another op id.
struct MessageEstimate {
    // The estimate in credits; none when no readable estimate came back (never 0 then) and when started.
    std::optional<double> credits;
    bool started = false;
    // The started message's turn, when the reply names it.
    std::optional<QString> turnID;

    bool operator==(const MessageEstimate &) const = default;
};

// Reads a message-estimate reply. Started: a `turn_id` (a non-empty text or a number) or `started` true (also the
// text "true"). Otherwise the estimate is the first of "estimated_admission_credits", "estimated_credits",
// "cost_credits", "estimate_credits" holding a finite number or a wholly decimal text.
[[nodiscard]] MessageEstimate messageEstimate(const JSONValue::Object &reply);

} // namespace tessary
