/*
 * Decides whether a composer's content may go out and turns counts into short display texts,
 * holding no state of its own. The screen-wide check asks the workspace first and then the content
 * check, which itself depends on the length limit.
 */
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storychat/workspace/StoryChatMessageText.h"

#include <algorithm>

namespace tessary {

bool StoryChatComposerRules::contentSendable(const QString &text, std::span<const StoryChatAttachment> attachments)
{
    // Trimming only settles emptiness: three spaces without a picture are refused, but the limit
    // is given the text untrimmed.
    if (text.trimmed().isEmpty() && attachments.empty())
        return false;
    return textLimit(text).holds();
}

SentTextLimit StoryChatComposerRules::textLimit(const QString &text)
{
    return SentTextLimit::of(text, kMaximumTextLength);
}

bool StoryChatComposerRules::canSend(const StoryChatWorkspaceState &state)
{
    return state.canSend() && contentSendable(state.messageText(), state.attachments());
}

int StoryChatComposerRules::pictureRoom(qsizetype attached)
{
    // Ten attached give 8 - 10 = -2, raised to 0.
    return int(std::max<qsizetype>(0, kMaximumPictures - attached));
}

QString StoryChatComposerRules::contextTokensText(qint64 tokens)
{
    if (tokens < 1000)
        return QString::number(tokens);
    // Integer division after adding 500 does the rounding: 1,499 gives "1k", 1,500 gives "2k".
    return QString::number((tokens + 500) / 1000) + QLatin1Char('k');
}

QString StoryChatComposerRules::compactNote(const JSONValue::Object &result)
{
    // A missing key and an unreadable value both end as nullopt, so one test covers them.
    const auto count = [&](const char *key) -> std::optional<qint64> {
        const auto found = result.find(QString::fromLatin1(key));
        return found == result.end() ? std::nullopt : storyChatOffset(&found->second);
    };
    const std::optional<qint64> folded = count("folded");
    const std::optional<qint64> kept = count("kept");
    if (!folded || !kept)
        return AppLanguage::localized(QStringLiteral("Context compacted."));
    return mcp::fillFormat(AppLanguage::localized(QStringLiteral(
                          "Context compacted: %lld messages folded into a summary, %lld kept word for word.")),
        {QString::number(*folded), QString::number(*kept)});
}

} // namespace tessary
