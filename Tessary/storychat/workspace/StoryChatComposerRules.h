#pragma once

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QString>

#include <optional>
#include <span>

namespace tessary {

// The rules of a composer that writes to a director: what may be sent, how many pictures fit, how the director's
// context size and a compaction's outcome read. Plain functions, shared by every screen with such a composer.
struct StoryChatComposerRules {
    static constexpr int kMaximumPictures = 8;
    static constexpr qsizetype kMaximumTextLength = StoryChatSession::kMaxMessageLength;

    // The text and pictures alone: some text (trimmed) or a picture, and at most 32,000 characters. A picture not
    // uploaded yet, or whose upload failed, does not hold it back: the send uploads it first (and tries a failed one
    // again).
    [[nodiscard]] static bool contentSendable(const QString &text, std::span<const StoryChatAttachment> attachments);
    // The film screen's send condition: the workspace's (a film, an account, nothing quoting or pending, the film
    // settings saved) and the composer's content.
    [[nodiscard]] static bool canSend(const StoryChatWorkspaceState &state);
    // How many more pictures fit beside `attached` (never below 0).
    [[nodiscard]] static int pictureRoom(qsizetype attached);

    // The message's limit as the person typed it: its count near the limit and its sentence over it (SentTextLimit).
    [[nodiscard]] static SentTextLimit textLimit(const QString &text);

    // The context size: below 1,000 the plain digits, else the thousands rounded half up and "k" (12,499 → "12k").
    [[nodiscard]] static QString contextTokensText(qint64 tokens);
    // The note after a compaction: its `folded` and `kept` counts (numbers or texts that are wholly decimal numbers,
    // fractions dropped), or "Context compacted." when either cannot be read.
    [[nodiscard]] static QString compactNote(const JSONValue::Object &result);
};

} // namespace tessary
