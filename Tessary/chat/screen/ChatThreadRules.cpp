#include "Tessary/chat/screen/ChatThreadRules.h"

#include "Tessary/model/ModelRules.h"

#include <QSaveFile>

namespace tessary::GeneralChat {

namespace {

bool turnUnderWay(const std::optional<Turn> &turn)
{
    return turn && turn->isInProgress();
}

bool isNewest(const Message &message, const std::vector<Message> &messages)
{
    return !messages.empty() && messages.back().id == message.id;
}

} // namespace

AnswerItem answerItem(const QString &streamedText, bool pendingOnItsWay, const std::optional<Turn> &turn,
    const std::vector<Message> &messages)
{
    if (!streamedText.isEmpty())
        return AnswerItem::streamed;
    if (pendingOnItsWay)
        return AnswerItem::typing;
    if (turnUnderWay(turn) && (messages.empty() || messages.back().role != QLatin1String("assistant")))
        return AnswerItem::typing;
    return AnswerItem::nothing;
}

ThreadScrollKey threadScrollKey(const std::vector<Message> &messages, std::size_t pending, const QString &streamedText)
{
    return ThreadScrollKey{messages.empty() ? std::nullopt : std::optional(messages.back().id), pending,
        streamedText.size() / 200};
}

bool showsAnswerActions(const Message &message)
{
    return message.role != QLatin1String("user") && !message.clientTool;
}

std::optional<Message> lastUserMessage(const std::vector<Message> &messages)
{
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == QLatin1String("user"))
            return *it;
    }
    return std::nullopt;
}

bool showsAskAgain(const Message &message, const std::vector<Message> &messages, const std::optional<Turn> &turn)
{
    return isNewest(message, messages) && !turnUnderWay(turn) && lastUserMessage(messages).has_value();
}

bool messageCarriesMedia(const Message &message)
{
    return message.generation || !message.images.empty() || !message.videos.empty() || message.music;
}

std::optional<QString> answerPriceText(const Message &message, const std::vector<Message> &messages,
    std::optional<double> lastCost, const std::optional<Turn> &turn, const QString &language)
{
    if (message.chargedCredits)
        return QStringLiteral("%1 cr").arg(formatCredits(*message.chargedCredits, language));
    if (!isNewest(message, messages) || !lastCost || turnUnderWay(turn) || messageCarriesMedia(message))
        return std::nullopt;
    if (*lastCost == 0)
        return QStringLiteral("Free");
    return QStringLiteral("≈ %1 cr").arg(formatCredits(*lastCost, language));
}

QByteArray chatExportText(const std::optional<QString> &title, const std::vector<Message> &messages)
{
    QString text = QStringLiteral("# ") + title.value_or(QStringLiteral("Chat")) + QStringLiteral("\n\n");
    QStringList blocks;
    for (const Message &message : messages) {
        blocks.append((message.role == QLatin1String("user") ? QStringLiteral("**You:** ") : QStringLiteral("**Vemaris:** "))
            + message.content);
    }
    text += blocks.join(QStringLiteral("\n\n"));
    return text.toUtf8();
}

std::optional<QString> writeChatExport(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(text) != text.size()) {
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString chatExportFileName(const std::optional<QString> &title)
{
    QString name = title.value_or(QStringLiteral("Chat")).trimmed();
    // A title from the service never names a folder or a hidden file.
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c == u'\0' || c.category() == QChar::Other_Control)
            c = u'-';
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Chat");
    return name + QStringLiteral(".md");
}

} // namespace tessary::GeneralChat
