/*
 * Holds the settings that steer a generation request through tool calls, as plain value types with
 * no logic of their own. RoutingConfiguration is the root and owns one struct per concern:
 * choosing a tool, naming its arguments, uploading, confirming, reading results, polling and
 * accepting media. Each struct offers the same trio: fromJSON, toJSON and a defaulted equality.
 */
#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The `routing` section: how generation requests become tool calls. Decoding only; the router reads it.
namespace tessary {

struct ToolMatchRule {
    // The zeros here and in the structs below are only the values before decoding, not useful
    // settings.
    qint64 score = 0;
    QStringList exactNames;
    QStringList allTerms;
    QStringList anyTerms;

    // Defaulted equality takes in each new field by itself, while fromJSON and toJSON have to be
    // extended by hand. Lists compare in order, so {"a", "b"} and {"b", "a"} make two different
    // rules.
    bool operator==(const ToolMatchRule &) const = default;
    [[nodiscard]] static ToolMatchRule fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

// Argument names per value of a generation request, tried in order.
struct ArgumentAliasConfiguration {
    QStringList prompt;
    QStringList negativePrompt;
    QStringList model;
    QStringList aspectRatio;
    // An optional list keeps "not given" apart from "given but empty": std::nullopt and an empty
    // list compare unequal. Code reading these must test for a value first; the plain lists can be
    // used directly.
    std::optional<QStringList> quality;
    std::optional<QStringList> resolution;
    std::optional<QStringList> background;
    std::optional<QStringList> count;
    QStringList duration;
    std::optional<QStringList> bitrate;
    QStringList instrumental;
    std::optional<QStringList> voice;
    QStringList referenceArrays;
    std::optional<QStringList> referenceImages;
    std::optional<QStringList> referenceVideos;
    std::optional<QStringList> referenceAudios;
    QStringList referenceSingle;
    std::optional<QStringList> sourceVideo;
    QStringList firstFrame;
    QStringList lastFrame;

    bool operator==(const ArgumentAliasConfiguration &) const = default;
    [[nodiscard]] static ArgumentAliasConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct UploadConfiguration {
    QStringList toolNames;
    // 64 bits wide, so limits above 2 GiB fit.
    qint64 maxBytes = 0;
    QStringList base64Fields;
    QStringList dataURIFields;
    QStringList filenameFields;
    QStringList mimeTypeFields;

    bool operator==(const UploadConfiguration &) const = default;
    [[nodiscard]] static UploadConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct ConfirmationConfiguration {
    QStringList signalTerms;
    QStringList ignoredRequiredFields;
    // This and the next two are single names, unlike the alias lists above, so there is no second
    // name to fall back on.
    QString confirmField;
    QString costField;
    QString operationIDField;

    bool operator==(const ConfirmationConfiguration &) const = default;
    [[nodiscard]] static ConfirmationConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct ResultParsingConfiguration {
    QStringList mediaURLKeys;
    QStringList identifierKeys;
    QStringList operationIDKeys;
    QStringList jobIDKeys;
    QStringList statusKeys;
    QStringList costKeys;
    // Keyed by creation-kind raw value ("Image", ...); other keys are kept but never looked up.
    std::map<QString, QStringList> statusToolNames;
    QStringList statusIDFields;
    QStringList failedStatuses;
    QStringList completedStatuses;

    bool operator==(const ResultParsingConfiguration &) const = default;
    [[nodiscard]] static ResultParsingConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct PollingConfiguration {
    qint64 maxAttempts = 0;
    qint64 fastAttempts = 0;
    // Seconds as doubles, so 0.5 is possible; equality compares them exactly, without a tolerance.
    double fastIntervalSeconds = 0;
    double steadyIntervalSeconds = 0;
    qint64 progressAttempts = 0;

    bool operator==(const PollingConfiguration &) const = default;
    [[nodiscard]] static PollingConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct MediaConfiguration {
    QStringList allowedSchemes;
    QStringList imageExtensions;
    QStringList videoExtensions;
    QStringList audioExtensions;

    bool operator==(const MediaConfiguration &) const = default;
    [[nodiscard]] static MediaConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

// The sections are held by value, so a copy of this struct is independent of the one it came from.
struct RoutingConfiguration {
    // Keyed by creation-kind raw value; other keys are kept but never looked up.
    std::map<QString, std::vector<ToolMatchRule>> matchRules;
    ArgumentAliasConfiguration aliases;
    UploadConfiguration upload;
    ConfirmationConfiguration confirmation;
    ResultParsingConfiguration results;
    PollingConfiguration polling;
    MediaConfiguration media;

    bool operator==(const RoutingConfiguration &) const = default;
    // The path says where json sits in the whole document. With decoding::memberPath, "routing"
    // and the key "polling" give "routing.polling", while the empty default gives just "polling".
    [[nodiscard]] static RoutingConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
