/*
 * Parses story-chat model options from JSON bytes and chooses between a workspace's own section
 * and a bundled file; a file that cannot be opened or content that does not pass comes out as
 * none.
 */
#include "Tessary/storychat/StoryChatOptions.h"

#include <QFile>

#include <exception>

namespace tessary {

std::optional<StoryChatOptionsConfiguration> storyChatOptions(const QByteArray &json)
{
    const auto document = JSONValue::tryParse(json);
    if (!document)
        return std::nullopt;
    try {
        auto options = StoryChatOptionsConfiguration::fromJSON(*document);
        if (!options.isValid())
            return std::nullopt;
        return options;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<StoryChatOptionsConfiguration> offeredStoryChatOptions(
    const std::optional<WorkspaceConfiguration> &workspace, const QString &bundledPath)
{
    // The workspace's section is taken whole: nothing is merged into it, and the bundled file is
    // not even opened.
    if (workspace && workspace->storyChat)
        return workspace->storyChat;
    QFile file(bundledPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return storyChatOptions(file.readAll());
}

} // namespace tessary
