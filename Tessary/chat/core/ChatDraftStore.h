#pragma once

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/core/PendingChatMessage.h"
#include "Tessary/mcp/JSONValue.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tessary {

// A picture attached to the next message: the local (or handed-over) file and, once uploaded, its remote address.
struct ChatAttachment {
    QUrl file;
    std::optional<QUrl> url;

    bool operator==(const ChatAttachment &) const = default;
};

// The price of a pending message's send as the service estimated it.
struct SendQuote {
    std::optional<double> low; // the lowest expected credits
    std::optional<double> high; // the highest expected credits
    std::optional<QString> opID; // the operation id of the priced send; a repeat carries it

    bool operator==(const SendQuote &) const = default;
};

// What the general chat keeps unsent, per chat: the composer's text and attached pictures under the chat key (the
// chat's id; the empty text for a new chat without one), the messages sent but not yet in their thread with the
// arguments and price quotes of their sending, and which of them waits for its price to be confirmed. In memory; its
// owner keeps it while chat screens come and go, and keeps the texts across a quit (keptDraftsText). Entries of
// another chat key are never read under this one. Every change is announced; a write that changes nothing is not.
// Main thread only.
class ChatDraftStore final : public QObject {
    Q_OBJECT

public:
    explicit ChatDraftStore(QObject *parent = nullptr);

    // The unsent text of a chat; empty when it has none.
    [[nodiscard]] QString text(const QString &chatKey) const;
    // Stores a text under the chat key; an empty text removes the key.
    void setText(const QString &chatKey, const QString &text);
    // The words of a message the service never took, back in its chat's draft before what is typed there (a blank
    // line between), unless the draft holds them already.
    void putBack(const QString &chatKey, const QString &words);
    [[nodiscard]] const std::map<QString, QString> &texts() const { return m_texts; }

    // The pictures attached to a chat's next message; none when it has none.
    [[nodiscard]] std::vector<ChatAttachment> attachments(const QString &chatKey) const;
    // Stores the pictures under the chat key; an empty list removes the key.
    void setAttachments(const QString &chatKey, std::vector<ChatAttachment> attachments);

    // The pending messages of every chat, in the order they were added.
    [[nodiscard]] const std::vector<PendingChatMessage> &pending() const { return m_pending; }
    [[nodiscard]] std::optional<PendingChatMessage> pendingMessage(const QUuid &id) const;
    // Adds a pending message with the arguments prepared for its sending.
    void addPending(PendingChatMessage message, JSONValue::Object arguments);
    // Replaces the pending message of the same id; nothing when there is none.
    void updatePending(const PendingChatMessage &message);
    // Removes the pending message with its arguments and quote, and its confirmation when it is the one asked.
    void removePending(const QUuid &id);

    // The send arguments of a pending message; none once it is gone.
    [[nodiscard]] std::optional<JSONValue::Object> pendingArguments(const QUuid &id) const;
    void setPendingArguments(const QUuid &id, JSONValue::Object arguments);
    // The chat a pending message belongs to: the text form of "chat_id" in its arguments (a text unchanged, a whole
    // number in its plain form, a flag as "true" or "false"); none without one, or with any other value.
    [[nodiscard]] std::optional<QString> chatID(const QUuid &pendingID) const;

    [[nodiscard]] std::optional<SendQuote> quote(const QUuid &id) const;
    // Stores the quote of a pending message (none removes it).
    void setQuote(const QUuid &id, std::optional<SendQuote> quote);

    // The pending message whose priced send the person is asked to confirm, and whether that question shows.
    [[nodiscard]] const std::optional<QUuid> &confirmingID() const { return m_confirmingID; }
    [[nodiscard]] bool confirmingSend() const { return m_confirmingSend; }
    void setConfirmingID(std::optional<QUuid> id);
    void setConfirmingSend(bool presented);

    // The pending messages a chat shows, in their order: those whose chat is the selected chat (with none selected,
    // those without a chat), each while it is not sent or, once sent, while `loaded` (the newest messages of that
    // chat's thread) does not hold it. A message whose delivery cannot be told stays.
    [[nodiscard]] std::vector<PendingChatMessage> pendingShownIn(const std::optional<QString> &selectedChatID,
        std::span<const GeneralChat::Message> loaded) const;

signals:
    void textsChanged();
    void attachmentsChanged();
    // The pending messages, their arguments or their quotes.
    void pendingChanged();
    void confirmationChanged();

private:
    std::map<QString, QString> m_texts;
    std::map<QString, std::vector<ChatAttachment>> m_attachments;
    std::vector<PendingChatMessage> m_pending;
    std::map<QUuid, JSONValue::Object> m_pendingArguments;
    std::map<QUuid, SendQuote> m_quotes;
    std::optional<QUuid> m_confirmingID;
    bool m_confirmingSend = false;
};

// The chats' drafts kept across a quit: under one key per account (its scope), the texts by chat key as one JSON
// object. Reading keeps only members whose value is a non-empty text; anything else reads as no drafts.
[[nodiscard]] QString keptDraftsKey(const QString &scope);
[[nodiscard]] QString keptDraftsText(const std::map<QString, QString> &texts);
[[nodiscard]] std::map<QString, QString> readKeptDrafts(const QString &stored);

} // namespace tessary
