#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The director chat window's thread list and model menu: one thread (a film's story-chat thread or a director's
// training conversation) and one menu entry, read leniently from the service's list entries.
namespace tessary {

// One thread of the director chat list.
struct ChatThread {
    QString id; // never empty
    QString title; // as the service gives it, or the translated "Untitled chat"
    std::optional<QString> filmID;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> lastMessage;
    bool isAgentTraining = false; // a director's training conversation, never listed

    // One section of the window's sidebar.
    struct Section {
        QString title;
        std::vector<ChatThread> threads;
        bool operator==(const Section &) const = default;
    };

    // None unless an object with a non-empty "thread_id" (or, only when that has no text, "id").
    static std::optional<ChatThread> decodeList(const JSONValue &entry);
    // The title shown: the service's two default titles translated, unless the interface language is Russian.
    [[nodiscard]] QString displayTitle() const;
    // The threads whose display title holds the trimmed search text (ignoring case and diacritics), in the
    // sections Pinned, Today (since the start of the local day), This week (since exactly seven days before `now`)
    // and Earlier (a thread without a date too); titles translated, empty sections left out, a pinned thread only
    // under Pinned, the given order kept.
    [[nodiscard]] static std::vector<Section> sections(const std::vector<ChatThread> &threads, const QString &query,
        const QSet<QString> &pinned, const QDateTime &now);

    bool operator==(const ChatThread &) const = default;
};

// One entry of the director chat's model menu.
struct ChatModelOption {
    QString id; // never empty
    QString label; // the id when missing
    std::optional<QString> alias;
    bool selected = false;
    bool isDefault = false;
    std::optional<double> creditsPerMessageEstimate;
    std::optional<qint64> priceTier; // cut toward zero; none when not finite or beyond 2^53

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
