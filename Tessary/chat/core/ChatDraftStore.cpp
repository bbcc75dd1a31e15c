/*
 * Keeps the chats' unsent state in memory and tells listeners when it changes. Texts and
 * attachments sit in maps by chat key; pending messages sit in one vector, which gives their
 * order, with their arguments and quotes in two side maps by message id. The setters compare first
 * and emit after the write, so a handler that reads back sees the new state. A pending message's
 * chat is not stored beside it but read from its arguments, and pendingShownIn filters by that.
 * The free functions at the end only convert the text map to and from JSON; nothing here touches
 * storage.
 */
#include "Tessary/chat/core/ChatDraftStore.h"

#include "Tessary/chat/core/ChatReading.h"
#include "Tessary/platform/DefaultsKey.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessary {

ChatDraftStore::ChatDraftStore(QObject *parent)
    : QObject(parent)
{
}

// setText never leaves an empty text in the map, so an empty result means that the key is absent.
QString ChatDraftStore::text(const QString &chatKey) const
{
    const auto found = m_texts.find(chatKey);
    return found == m_texts.end() ? QString() : found->second;
}

void ChatDraftStore::setText(const QString &chatKey, const QString &text)
{
    const auto found = m_texts.find(chatKey);
    if (text.isEmpty()) {
        if (found == m_texts.end())
            return;
        m_texts.erase(found);
    } else {
        // Writing the stored text again stays silent, so an editor that writes back what it was
        // just told does not start another round of signals.
        if (found != m_texts.end() && found->second == text)
            return;
        m_texts[chatKey] = text;
    }
    emit textsChanged();
}

// With the draft "see you", putting back " Hello " gives "Hello", a blank line, then "see you". A
// second call finds "Hello" in the draft and returns, so repeated failures do not pile up copies.
// A draft of blanks alone is replaced.
void ChatDraftStore::putBack(const QString &chatKey, const QString &words)
{
    const QString back = words.trimmed();
    if (back.isEmpty())
        return;
    const QString typed = text(chatKey);
    if (typed.contains(back))
        return;
    setText(chatKey, typed.trimmed().isEmpty() ? back : back + QStringLiteral("\n\n") + typed);
}

std::vector<ChatAttachment> ChatDraftStore::attachments(const QString &chatKey) const
{
    const auto found = m_attachments.find(chatKey);
    return found == m_attachments.end() ? std::vector<ChatAttachment>() : found->second;
}

void ChatDraftStore::setAttachments(const QString &chatKey, std::vector<ChatAttachment> attachments)
{
    const auto found = m_attachments.find(chatKey);
    if (attachments.empty()) {
        if (found == m_attachments.end())
            return;
        m_attachments.erase(found);
    } else {
        // The comparison covers order, file and url, so a picture that gains its remote address
        // after uploading counts as a change and is announced.
        if (found != m_attachments.end() && found->second == attachments)
            return;
        m_attachments[chatKey] = std::move(attachments);
    }
    emit attachmentsChanged();
}

// Returns a copy; a change to it reaches the store only through updatePending.
std::optional<PendingChatMessage> ChatDraftStore::pendingMessage(const QUuid &id) const
{
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
        [&](const PendingChatMessage &message) { return message.id == id; });
    if (found == m_pending.end())
        return std::nullopt;
    return *found;
}

void ChatDraftStore::addPending(PendingChatMessage message, JSONValue::Object arguments)
{
    // The arguments go in first because the next line moves the message away, and its id is needed
    // here. The signal waits for both, so a handler can already ask chatID for the new message.
    m_pendingArguments[message.id] = std::move(arguments);
    m_pending.push_back(std::move(message));
    emit pendingChanged();
}

// Leaves the arguments and the quote alone; those have setters of their own.
void ChatDraftStore::updatePending(const PendingChatMessage &message)
{
    bool changed = false;
    for (PendingChatMessage &each : m_pending) {
        if (each.id == message.id && !(each == message)) {
            each = message;
            changed = true;
        }
    }
    if (changed)
        emit pendingChanged();
}

void ChatDraftStore::removePending(const QUuid &id)
{
    const auto before = m_pending.size();
    std::erase_if(m_pending, [&](const PendingChatMessage &message) { return message.id == id; });
    const bool removed = m_pending.size() != before;
    const bool hadArguments = m_pendingArguments.erase(id) > 0;
    const bool hadQuote = m_quotes.erase(id) > 0;
    // Arguments and quotes can be stored for an id that has no pending message, so removing only
    // those is announced too.
    if (removed || hadArguments || hadQuote)
        emit pendingChanged();
    // The id and the flag are cleared together under one signal, so no question stays up for a
    // message that is gone.
    if (m_confirmingID == id) {
        m_confirmingID.reset();
        m_confirmingSend = false;
        emit confirmationChanged();
    }
}

std::optional<JSONValue::Object> ChatDraftStore::pendingArguments(const QUuid &id) const
{
    const auto found = m_pendingArguments.find(id);
    if (found == m_pendingArguments.end())
        return std::nullopt;
    return found->second;
}

// New arguments can carry another "chat_id", which moves the message to that chat's list in
// pendingShownIn.
void ChatDraftStore::setPendingArguments(const QUuid &id, JSONValue::Object arguments)
{
    const auto found = m_pendingArguments.find(id);
    if (found != m_pendingArguments.end() && found->second == arguments)
        return;
    m_pendingArguments[id] = std::move(arguments);
    emit pendingChanged();
}

std::optional<QString> ChatDraftStore::chatID(const QUuid &pendingID) const
{
    const auto found = m_pendingArguments.find(pendingID);
    if (found == m_pendingArguments.end())
        return std::nullopt;
    return GeneralChat::idText(found->second, u"chat_id");
}

std::optional<SendQuote> ChatDraftStore::quote(const QUuid &id) const
{
    const auto found = m_quotes.find(id);
    if (found == m_quotes.end())
        return std::nullopt;
    return found->second;
}

void ChatDraftStore::setQuote(const QUuid &id, std::optional<SendQuote> quote)
{
    const auto found = m_quotes.find(id);
    if (!quote) {
        if (found == m_quotes.end())
            return;
        m_quotes.erase(found);
    } else {
        if (found != m_quotes.end() && found->second == *quote)
            return;
        m_quotes[id] = std::move(*quote);
    }
    emit pendingChanged();
}

void ChatDraftStore::setConfirmingID(std::optional<QUuid> id)
{
    if (m_confirmingID == id)
        return;
    m_confirmingID = std::move(id);
    emit confirmationChanged();
}

void ChatDraftStore::setConfirmingSend(bool presented)
{
    if (m_confirmingSend == presented)
        return;
    m_confirmingSend = presented;
    emit confirmationChanged();
}

std::vector<PendingChatMessage> ChatDraftStore::pendingShownIn(const std::optional<QString> &selectedChatID,
    std::span<const GeneralChat::Message> loaded) const
{
    std::vector<PendingChatMessage> shown;
    for (const PendingChatMessage &message : m_pending) {
        // Both sides are optional: with no chat selected, only a message whose chatID is none
        // compares equal.
        if (chatID(message.id) != selectedChatID)
            continue;
        if (!message.sent || !message.isDelivered(loaded))
            shown.push_back(message);
    }
    return shown;
}

QString keptDraftsKey(const QString &scope)
{
    return QStringLiteral("chat.drafts.") + defaultsKeyPart(scope);
}

// The empty chat key is a valid JSON member name, so a new chat's draft is kept as well: {"":
// "hi"} is written as {"":"hi"}. With no drafts the result is "{}".
QString keptDraftsText(const std::map<QString, QString> &texts)
{
    QJsonObject object;
    for (const auto &[key, text] : texts) {
        if (!text.isEmpty())
            object.insert(key, text);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that does not parse gives a document that is no object, and so an empty map. From
// {"a":"x","b":3,"c":""} only "a" is kept.
std::map<QString, QString> readKeptDrafts(const QString &stored)
{
    std::map<QString, QString> texts;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    if (!document.isObject())
        return texts;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString() && !it.value().toString().isEmpty())
            texts.emplace(it.key(), it.value().toString());
    }
    return texts;
}

} // namespace tessary
