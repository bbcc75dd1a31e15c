#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/StrictDecoding.h"
#include "Tessary/mcp/JSONValue.h"

#include <QSet>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// The story-chat models a workspace offers.
struct StoryChatOptionsConfiguration {
    struct Model {
        QString id;
        QString label;
        bool operator==(const Model &) const = default;
    };

    qint64 version = 1;
    std::vector<Model> models;

    bool operator==(const StoryChatOptionsConfiguration &) const = default;
    [[nodiscard]] static StoryChatOptionsConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    // Version 1; 1 to 40 models with distinct ids of 1 to 100 ASCII letters, digits, "-", "." or "_";
    // labels of 1 to 100 characters.
    [[nodiscard]] bool isValid() const;
};

struct WorkspaceStageConfiguration {
    QString id;
    QString label;
    QString symbol;

    bool operator==(const WorkspaceStageConfiguration &) const = default;
    [[nodiscard]] static WorkspaceStageConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct StoryboardVoiceChoiceConfiguration {
    QString id;
    QString label;

    bool operator==(const StoryboardVoiceChoiceConfiguration &) const = default;
    [[nodiscard]] static StoryboardVoiceChoiceConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct StoryboardPresetVoiceConfiguration {
    QString id;
    QString name;
    std::optional<QString> detail;
    std::optional<ConfigurationURL> previewURL;

    bool operator==(const StoryboardPresetVoiceConfiguration &) const = default;
    [[nodiscard]] static StoryboardPresetVoiceConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] bool isValid() const;
};

struct StoryboardVoiceProviderConfiguration {
    QString id;
    QString label;
    QString kind;
    std::optional<QString> catalogToolRole;
    std::optional<std::vector<StoryboardVoiceChoiceConfiguration>> languages;
    std::optional<std::vector<StoryboardVoiceChoiceConfiguration>> genders;
    std::optional<std::vector<StoryboardPresetVoiceConfiguration>> voices;

    bool operator==(const StoryboardVoiceProviderConfiguration &) const = default;
    [[nodiscard]] static StoryboardVoiceProviderConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] bool isValid() const;
};

struct StoryboardVoiceConfiguration {
    qint64 version = 1;
    QStringList synthesisModes;
    std::vector<StoryboardVoiceProviderConfiguration> providers;

    bool operator==(const StoryboardVoiceConfiguration &) const = default;
    [[nodiscard]] static StoryboardVoiceConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] bool isValid() const;

    // The first provider with exactly this id.
    [[nodiscard]] const StoryboardVoiceProviderConfiguration *provider(const QString &id) const;

    // Used wherever a workspace has no voice section.
    [[nodiscard]] static const StoryboardVoiceConfiguration &builtIn();
};

// A body of server-side work hosted by one managed provider (today the storyboard workspace).
struct WorkspaceConfiguration {
    std::optional<StoryChatOptionsConfiguration> storyChat;
    QString id;
    QString kind;
    QString title;
    QUuid providerId;
    bool enabled = false;
    QStringList requiredTools;
    std::map<QString, QString> tools;
    std::optional<std::map<QString, QString>> projectURLTemplates;
    std::optional<StoryboardVoiceConfiguration> voice;
    std::vector<WorkspaceStageConfiguration> stages;
    std::optional<StoryboardCreationConfiguration> creation;

    bool operator==(const WorkspaceConfiguration &) const = default;
    [[nodiscard]] static WorkspaceConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;

    [[nodiscard]] bool isValid(const QSet<QUuid> &providerIds) const;

    // The web address of a project: the template under `key`, else under "default", with "{id}" replaced;
    // none for an id longer than 200 characters or holding anything but letters, numbers, "-" and "_",
    // and none unless the result is https with a host.
    [[nodiscard]] std::optional<QUrl> projectURL(const QString &projectId, const QString &key) const;
};

} // namespace tessary
