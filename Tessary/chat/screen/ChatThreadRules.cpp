/*
 * Rules over the loaded messages, the current turn and the streamed text decide what the thread
 * shows, which price and actions an answer gets, how the chat is exported and which media it
 * holds. No state is kept between calls, so a caller asks again when an input changes. The message
 * list has to be oldest first: the newest message is its last element, and the search for a
 * proposal runs backwards. The asset functions build on each other: threadAssets gathers
 * messageAssets, which takes the prompt from precedingProposal, and threadAssetFor searches the
 * result by address.
 */
#include "Tessary/chat/screen/ChatThreadRules.h"

#include "Tessary/chat/core/StableIDs.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/KeptFiles.h"

#include <QSaveFile>

namespace tessary::GeneralChat {

namespace {

bool turnUnderWay(const std::optional<Turn> &turn)
{
    return turn && turn->isInProgress();
}

// Compared by id, so a copy of the message, or one read at another time, still counts as the
// newest.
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
    // Once the newest message is the assistant's, the answer already stands in the thread and dots
    // below it would announce a second one. An empty list with a turn under way still gets the
    // dots.
    if (turnUnderWay(turn) && (messages.empty() || messages.back().role != QLatin1String("assistant")))
        return AnswerItem::typing;
    return AnswerItem::nothing;
}

ThreadScrollKey threadScrollKey(const std::vector<Message> &messages, std::size_t pending, const QString &streamedText)
{
    // The whole-number division makes the steps: 199 characters give 0, 200 give 1 and 450 give 2,
    // so the key compares equal between two multiples of 200.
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
    // A charged price comes before every other test, so it also stands under older answers, under
    // media and during a turn.
    if (message.chargedCredits)
        return QStringLiteral("%1 cr").arg(formatCredits(*message.chargedCredits, language));
    // The quote belongs to the last request alone; under an older answer it would show a price
    // that answer never had.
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
        // Any role other than "user" is written under the service's name.
        blocks.append((message.role == QLatin1String("user") ? QStringLiteral("**You:** ") : QStringLiteral("**Vemaris:** "))
            + message.content);
    }
    text += blocks.join(QStringLiteral("\n\n"));
    return text.toUtf8();
}

std::optional<QString> writeChatExport(const QString &path, const QByteArray &text)
{
    return keptfiles::replace(path, text, keptfiles::Access::asBefore);
}

QString chatExportFileName(const std::optional<QString> &title)
{
    QString name = title.value_or(QStringLiteral("Chat")).trimmed();
    // A title from the service never names a folder or a hidden file.
    for (QChar &c : name) {
        // Replacing comes before the leading dots are cut: "../a" becomes "..-a", then "-a", and
        // the file is "-a.md".
        if (c == u'/' || c == u'\\' || c == u'\0' || c.category() == QChar::Other_Control)
            c = u'-';
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Reached by a blank title and by one of dots alone, such as "...", which would otherwise give
    // the hidden name ".md".
    if (name.isEmpty())
        name = QStringLiteral("Chat");
    return name + QStringLiteral(".md");
}

std::optional<Proposal> precedingProposal(const QString &messageID, const std::vector<Message> &messages)
{
    const auto found = std::find_if(messages.begin(), messages.end(),
        [&](const Message &each) { return each.id == messageID; });
    // This return has to come before the search below, which steps to found + 1 and may not do so
    // from the end.
    if (found == messages.end())
        return std::nullopt;
    // A reverse iterator points at the element before its base, so starting from found + 1 looks
    // at the message itself first and then at the older ones.
    for (auto it = std::make_reverse_iterator(found + 1); it != messages.rend(); ++it) {
        if (it->proposal)
            return it->proposal;
    }
    return std::nullopt;
}

std::optional<QString> providerDisplayName(const std::optional<QString> &providerID,
    const std::vector<Message> &messages)
{
    if (!providerID)
        return std::nullopt;
    for (const Message &message : messages) {
        if (!message.proposal)
            continue;
        for (const ProposalProvider &provider : message.proposal->providers) {
            if (provider.id == *providerID)
                return provider.name;
        }
    }
    return providerID;
}

namespace {

QString titleOf(const QUrl &url)
{
    const QString file = url.fileName();
    const qsizetype dot = file.lastIndexOf(u'.');
    // The dot must not be the first character: "clip.mp4" gives "clip" and "a.b.png" gives "a.b",
    // while ".png" and a name without a dot stay whole.
    return dot > 0 ? file.left(dot) : file;
}

GeneratedAsset assetOf(const QUrl &url, MediaKind kind, const QDateTime &createdAt)
{
    GeneratedAsset asset;
    asset.createdAt = createdAt;
    asset.kind = kind;
    asset.title = titleOf(url);
    asset.sourceURL = url;
    asset.providerName = QStringLiteral("Vemaris");
    return asset;
}

} // namespace

std::vector<GeneratedAsset> messageAssets(const Message &message, const std::vector<Message> &messages,
    const QDateTime &now)
{
    // Looked up once for the whole message, as its pictures and clips share one prompt. For a
    // message without a generation, prompt and aspect keep their defaults.
    std::optional<Proposal> proposal;
    if (message.generation)
        proposal = precedingProposal(message.id, messages);
    std::vector<GeneratedAsset> assets;
    const auto add = [&](const QUrl &url, MediaKind kind) {
        GeneratedAsset asset = assetOf(url, kind, message.createdAt.value_or(now));
        asset.id = nameBasedUUID(url);
        if (const auto id = message.mediaIDs.find(url); id != message.mediaIDs.end())
            asset.remoteID = id->second;
        if (message.generation) {
            asset.prompt = proposal ? proposal->prompt : QString();
            asset.aspectRatio = message.generation->aspectRatio
                ? message.generation->aspectRatio
                : (proposal ? proposal->selectedAspect : std::nullopt);
        }
        assets.push_back(std::move(asset));
    };
    for (const QUrl &url : message.images)
        add(url, MediaKind::image);
    for (const QUrl &url : message.videos)
        add(url, MediaKind::video);
    return assets;
}

std::vector<GeneratedAsset> threadAssets(const std::vector<Message> &messages, const QDateTime &now)
{
    std::vector<GeneratedAsset> assets;
    for (const Message &message : messages) {
        // The full list goes along because the proposal behind a generation may stand in an
        // earlier message.
        std::vector<GeneratedAsset> own = messageAssets(message, messages, now);
        assets.insert(assets.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return assets;
}

GeneratedAsset chatAsset(const QUrl &url, MediaKind kind, const QDateTime &now)
{
    GeneratedAsset asset = assetOf(url, kind, now);
    asset.id = QUuid::createUuid();
    return asset;
}

std::optional<GeneratedAsset> threadAssetFor(const QUrl &url, const std::vector<GeneratedAsset> &assets)
{
    const auto found = std::find_if(assets.begin(), assets.end(),
        [&](const GeneratedAsset &asset) { return asset.sourceURL == url; });
    return found == assets.end() ? std::nullopt : std::optional(*found);
}

const std::vector<ChatStarter> &chatStarters()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ChatStarter> starters{
        {"A 60-second ad script", "/images/showcase/v3/gen_sneaker_ad.jpg"},
        {"Ideas for a music video", "/images/showcase/v3/reels/anime_rain.jpg"},
        {"A picture of a cat astronaut", "/images/showcase/v3/chat/cat_astronaut.jpg"},
        {"Plan a short film", "/images/showcase/v3/films/film_alien_vegas.jpg"},
    };
    return starters;
}

std::optional<QUrl> starterPictureURL(const ChatStarter &starter)
{
    const QStringList &hosts = ContentStorage::service().contentHosts;
    if (hosts.isEmpty())
        return std::nullopt;
    // The path brings its own leading slash, so host and path are joined without one. Strict
    // parsing turns a malformed host entry into an invalid address, which ends as no picture.
    const QUrl url(QStringLiteral("https://") + hosts.first() + QString::fromLatin1(starter.picturePath),
        QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

bool emptyChatMentionsFreeChat(bool freeChatKnown, bool freeChatOffered)
{
    return freeChatKnown || freeChatOffered;
}

ChatHomeShowing chatHomeShowing(bool offersChatList, bool choseDirectorChats)
{
    if (offersChatList)
        return ChatHomeShowing::general;
    return choseDirectorChats ? ChatHomeShowing::directors : ChatHomeShowing::notice;
}

} // namespace tessary::GeneralChat
