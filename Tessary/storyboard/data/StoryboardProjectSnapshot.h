#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>

namespace tessary {

// What the project's video engine accepts.
struct StoryboardEngineLimits {
    qint64 minimumSeconds = 1;
    qint64 maximumSeconds = 15;
    QStringList resolutions;
    QString audioMode = QStringLiteral("unknown");
    qint64 referenceImages = 0;
    qint64 referenceVideos = 0;
    QStringList aspectRatios;

    // Anything that is not an object (or nothing) reads as an empty object.
    static StoryboardEngineLimits fromJSON(const JSONValue *value);

    bool operator==(const StoryboardEngineLimits &) const = default;
};

// The project-wide state of the open storyboard, read from the project-status reply.
struct StoryboardProjectSnapshot {
    QString status;
    std::optional<qint64> targetDuration;
    qint64 totalDuration = 0;
    qint64 sceneCount = 0;
    qint64 imageCount = 0;
    qint64 videoCount = 0;
    qint64 audioCount = 0;
    QString aspectRatio; // empty when the status does not say
    QString style;
    QString engine;
    QString imageProvider;
    QString resolution;
    bool musicEnabled = false;
    std::optional<QUrl> finalVideoURL; // https only (or http to a loopback host: httpsURL)
    StoryboardEngineLimits limits;
    std::optional<QString> logline; // never empty
    std::map<QString, QString> failureReasons; // scene uid -> reason, never an empty reason

    static StoryboardProjectSnapshot fromJSON(const JSONValue::Object &status);

    bool operator==(const StoryboardProjectSnapshot &) const = default;
};

// The open film's shape: the status's when it states one, else the film list's (`projectRatio`, empty when the list
// does not say either). Never a shape of its own making.
[[nodiscard]] QString filmShape(const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio);

} // namespace tessary
