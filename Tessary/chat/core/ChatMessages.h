#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <span>
#include <vector>

// The messages of a general chat and its current turn, as chat_read answers them.
namespace tessary::GeneralChat {

// One message between the person ("user") and the chat model ("assistant").
struct Message {
    QString id; // never empty
    QString role; // exactly "user" or "assistant"
    QString content;
    std::optional<QDateTime> createdAt;
    std::optional<QString> contentType;
    std::optional<QString> status;
    std::vector<QUrl> images; // https only, in the service's order
    std::vector<QUrl> videos;
    std::optional<QUrl> music;
    std::vector<QUrl> uploaded; // pictures the person attached
    std::optional<Proposal> proposal;
    std::optional<Script> script;
    std::optional<Generation> generation;
    std::optional<ClientToolCall> clientTool;
    std::optional<Job> job;
    std::map<QUrl, QString> mediaIDs; // the service's media id of a picture or clip
    std::optional<FilmHandoff> filmHandoff;
    std::optional<ConnectionHandoff> connectionHandoff;
    std::optional<double> chargedCredits; // above 0
    std::optional<QString> operationID; // the request ("op_id") the service made a message of the person from

    // None unless an object with a non-empty "id" and the role "user" or "assistant". A media address that is not
    // https is dropped; the message stays.
    static std::optional<Message> fromJSON(const JSONValue &value);

    bool operator==(const Message &) const = default;
};

// The service's current piece of work on a chat.
struct Turn {
    QString id; // may be empty
    QString status; // empty when missing
    std::optional<QString> error;
    std::optional<ClientToolCall> pendingClientTool; // read only while the status is "waiting_client"

    // None unless an object whose "id" has a text form (a number only when it is an exact whole number).
    static std::optional<Turn> fromJSON(const JSONValue &value);
    // Queued, running or waiting for the program's tool result.
    [[nodiscard]] bool isInProgress() const;

    bool operator==(const Turn &) const = default;
};

// One page of chat_read: the messages oldest first (unreadable ones left out), the turn, and whether older
// messages exist (only for the JSON bool true).
struct ThreadPage {
    std::vector<Message> messages;
    std::optional<Turn> turn;
    bool hasOlder = false;

    // Never fails: anything but an object reads as an empty page.
    static ThreadPage fromJSON(const JSONValue &value);

    bool operator==(const ThreadPage &) const = default;
};

// The label of a proposal's card, given the messages after the one that carries it (oldest first): "Done" when
// the first of them with a generation has a picture or clip, "Failed" when that generation failed without media,
// otherwise the proposal's status with each word's first letter raised.
[[nodiscard]] QString proposalStatusLabel(const Proposal &proposal, std::span<const Message> following);

} // namespace tessary::GeneralChat
