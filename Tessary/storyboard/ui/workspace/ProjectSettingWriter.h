#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Defaults;
class SceneFreeAction;
class Sleeper;
class StoryboardProduction;
class StoryboardProjects;
class WorkspaceToolHub;

// The arguments of a set_project_settings call: the settings with "storyboard_id" added; settings that already
// hold one keep their own.
[[nodiscard]] JSONValue::Object projectSettingsArguments(JSONValue::Object settings, const QString &storyboardID);

// Changes a film's settings on the service, one operation at a time, and then brings the open film up to date.
// A setting goes out as the free production action "update_project_settings" of the film's story-chat thread (its
// receipt under "film.<key>", so a repeat after a restart resumes the same request); a whole settings object goes
// to the workspace tool "set_project_settings". Every call is made for the account scope read when the operation
// began. After the operation, failed or not, the open film and its settings are reloaded when it is the written
// one. A view owns one; its controls show a spinner where busyKey is their key and the message in error. The
// operations never throw. Main thread only.
class ProjectSettingWriter final : public QObject {
    Q_OBJECT

public:
    explicit ProjectSettingWriter(AppModel &model, QObject *parent = nullptr);
    ~ProjectSettingWriter() override;

    static constexpr char kAction[] = "update_project_settings";

    // The setting key of the operation running now; none when idle.
    [[nodiscard]] const std::optional<QString> &busyKey() const { return m_busyKey; }
    // The text of the last failure; none after a success and while an operation runs.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // The free-action runner of a setting key, made by its first write and kept; none before.
    [[nodiscard]] SceneFreeAction *operation(const QString &key) const;

    // Writes one setting. Ignored while an operation runs or without a signed-in account.
    QCoro::Task<> write(QString key, JSONValue value, QString storyboardID);
    // Sends a settings object (see projectSettingsArguments); `key` names the operation in busyKey. Ignored while an
    // operation runs or without a signed-in account. A "storyboard_id" in the settings must name `storyboardID`.
    QCoro::Task<> setProjectSettings(JSONValue::Object settings, QString key, QString storyboardID);

Q_SIGNALS:
    void busyKeyChanged();
    void errorChanged();

private:
    // The part of an operation that writes, for the account scope: the failure text, or none (a throw counts as
    // its failure).
    using Step = std::function<QCoro::Task<std::optional<QString>>(QString scope)>;

    // An operation under `key`: ignored while another runs or without an account; else the step, then the refresh.
    QCoro::Task<> operate(QString key, QString storyboardID, Step step);
    // Steps of write up to the refresh: the failure text, or none.
    QCoro::Task<std::optional<QString>> runUpdate(QString key, JSONValue value, QString storyboardID, QString scope);
    // The step of setProjectSettings: the set_project_settings call.
    QCoro::Task<std::optional<QString>> sendSettings(JSONValue::Object settings, QString storyboardID, QString scope);
    QCoro::Task<> refresh(QString storyboardID);
    [[nodiscard]] std::optional<QString> accountScope() const;
    SceneFreeAction &runner(const QString &key);
    void setBusyKey(std::optional<QString> key);
    void setError(std::optional<QString> error);

    QPointer<AppModel> m_model;
    QPointer<WorkspaceToolHub> m_hub;
    QPointer<StoryboardProjects> m_projects;
    QPointer<StoryboardProduction> m_production;
    // The runners keep references to these; holding them here keeps them alive as long as the runners.
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    std::optional<QString> m_busyKey;
    std::optional<QString> m_error;
    std::map<QString, SceneFreeAction *> m_operations;
};

} // namespace tessary
