#pragma once

#include <QString>
#include <QStringList>

namespace tessary {

// A director's message with the answers it offers: the first "[choices: a | b]" tag (case-insensitive, spaces
// allowed around the word and the colon) taken out of the text, its answers split at "|", trimmed, empty ones left
// out; colons inside an answer stay. Only the first tag is read: a later one stays in the text.
struct StoryChatChoices {
    QString text;
    QStringList answers;
    bool operator==(const StoryChatChoices &) const = default;
};
[[nodiscard]] StoryChatChoices parseChoices(const QString &content);

} // namespace tessary
