/*
 * Splits a track's model name at its middle dots into an engine family and an engine, and tells
 * songs from other tracks by that engine.
 */
#include "Tessary/generation/data/TrackEngine.h"

#include "Tessary/mcp/TextTrimming.h"

#include <QStringList>

namespace tessary {

bool isServiceEngine(const QString &engine)
{
    return engine.startsWith(QLatin1String("kie-"));
}

MusicEngineParts musicEngineParts(const GeneratedAsset &track)
{
    QStringList parts;
    for (const QString &piece : track.modelName.value_or(QString()).toLower().split(QStringLiteral(" \u00B7 "))) {
        QString part = trimmedOfSpacesAndTabs(piece);
        if (!part.isEmpty())
            parts.append(std::move(part));
    }
    if (parts.isEmpty())
        return {};
    for (const QString &part : parts) {
        // "Suno · kie-music-v4_5" gives "suno" and "kie-music-v4_5"; the engine standing alone
        // gets the family "kie".
        if (isServiceEngine(part))
            return {parts.size() >= 2 ? parts.front() : QStringLiteral("kie"), part};
    }
    // Without a service engine the outer parts count: "a · b · c" gives "a" and "c".
    if (parts.size() >= 2)
        return {parts.front(), parts.back()};
    return {std::nullopt, parts.front()};
}

bool isSong(const GeneratedAsset &track)
{
    const std::optional<QString> engine = musicEngineParts(track).engine;
    return engine && engine->startsWith(QLatin1String("kie-music"));
}

} // namespace tessary
