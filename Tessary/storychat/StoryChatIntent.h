#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

// The general-chat message a story-chat request or a director brief was handed over from.
struct ChatHandoffLink {
    QString chatID;
    QString messageID;

    [[nodiscard]] JSONValue toJSON() const;
    // Both members required as strings: decode throws JSONDecodeError, fromJSON gives none.
    [[nodiscard]] static ChatHandoffLink decode(const JSONValue &value);
    [[nodiscard]] static std::optional<ChatHandoffLink> fromJSON(const JSONValue &value);

    bool operator==(const ChatHandoffLink &) const = default;
};

// One request of the person to a film's director, written down before its first tool call and rewritten after
// every step, so that a resume after a quit or a lost connection skips what is done and sends nothing twice. An
// absent flag and a false flag are different values.
struct StoryChatIntent {
    // A picture to pin to the film board.
    struct BoardPicture {
        QString url;
        QString label;

        [[nodiscard]] JSONValue toJSON() const;
        [[nodiscard]] static BoardPicture decode(const JSONValue &value);
        [[nodiscard]] static std::optional<BoardPicture> fromJSON(const JSONValue &value);

        bool operator==(const BoardPicture &) const = default;
    };

    // A fresh upper-case UUID unless decoded.
    QString id = freshID();
    QString scope;
    QString content;
    // Settings of a film still to be created; removed once the film's conversation exists.
    std::optional<JSONValue::Object> parameters;
    std::optional<QString> threadID;
    std::optional<QString> creationTurnID;
    std::optional<QString> projectID;
    std::optional<QString> messageTurnID;
    std::optional<QString> agentID;
    std::optional<QString> agentTask;
    std::optional<bool> agentBound;
    std::optional<QString> model;
    std::optional<QString> creativity;
    // The price the person confirmed for the message, sent as its expected cost (none: no price was given, or the
    // service takes none).
    std::optional<double> messageCost;
    std::optional<QStringList> imageIDs;
    std::optional<std::vector<BoardPicture>> boardPictures;
    std::optional<bool> boardPinned;
    std::optional<ChatHandoffLink> chatHandoff;
    std::optional<QString> title;
    std::optional<bool> titled;

    [[nodiscard]] static QString freshID();

    // One object keyed by the field names; absent fields write no key (never null).
    [[nodiscard]] JSONValue toJSON() const;
    // "id", "scope" and "content" required as strings, "url" and "label" in every board picture; other keys may be
    // missing or null; a key of the wrong JSON type fails the whole reading (decode throws JSONDecodeError,
    // fromJSON gives none); unknown keys are ignored.
    [[nodiscard]] static StoryChatIntent decode(const JSONValue &value);
    [[nodiscard]] static std::optional<StoryChatIntent> fromJSON(const JSONValue &value);
    // Compact JSON of toJSON(); throws JSONEncodeError for parameters JSON cannot hold.
    [[nodiscard]] QByteArray encoded() const;
    // None for data that is not JSON or does not read as an intent.
    [[nodiscard]] static std::optional<StoryChatIntent> decoded(const QByteArray &data);

    bool operator==(const StoryChatIntent &) const = default;
};

} // namespace tessary
