#include "Tessary/generation/data/TrackEngine.h"

#include <QStringList>

namespace tessary {

namespace {

QString trimmedOfBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool isServiceEngine(const QString &engine)
{
    return engine.startsWith(QLatin1String("kie-"));
}

MusicEngineParts musicEngineParts(const GeneratedAsset &track)
{
    QStringList parts;
    for (const QString &piece : track.modelName.value_or(QString()).toLower().split(QStringLiteral(" \u00B7 "))) {
        QString part = trimmedOfBlanks(piece);
        if (!part.isEmpty())
            parts.append(std::move(part));
    }
    if (parts.isEmpty())
        return {};
    for (const QString &part : parts) {
        if (isServiceEngine(part))
            return {parts.size() >= 2 ? parts.front() : QStringLiteral("kie"), part};
    }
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
