#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storychat/ideas/StoryChatIdeaSettings.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Clock;
class Defaults;
class Sleeper;

// The idea step of one story-chat film: the film settings being edited and those last read from the service, the
// creativity of the director's next reply (kept per thread), the film's project with its scenes, the flags the
// views show while reading and saving, and the record of a settings save that has not finished. Owned by each view
// that shows a film conversation (never by the model); the owner resets it and loads it whenever it turns to
// another thread, and its save button runs saveSettings().
//
// Identity: a reset or a load gives the state a new identity (a load's is "<scope>.<thread>"); every write after an
// await first checks that the identity is still the one it started with, so a late reply for another thread is
// dropped silently. Defaults, sleeper and clock must outlive the state; an operation still running when the state
// is destroyed ends at its next step without touching it. Main thread only.
class StoryChatIdeaState final : public QObject {
    Q_OBJECT

public:
    // The record of a settings save, stored before the first request and after every step, so that a resume sends
    // the same target with the same op_ids, skips finished actions and follows a started turn instead of sending its
    // action again. Stored as a JSON object of the six members below (all required when read back).
    struct Save {
        QString id;
        StoryChatIdeaSettings target;
        // The arguments of "update_project_settings" (StoryChatIdeaSettings::parameters of the target).
        JSONValue::Object parameters;
        bool changeEffort = false;
        // Actions whose turn completed and whose result was accepted, in that order.
        QStringList completed;
        // Action → the turn the service started for it.
        std::map<QString, QString> turns;

        // One production action of the save.
        struct Step {
            QString action;
            JSONValue::Object parameters;
            bool operator==(const Step &) const = default;
        };

        // A new record carrying `settings` over `saved`: a fresh upper-case UUID, nothing completed, no turns.
        [[nodiscard]] static Save made(const StoryChatIdeaSettings &settings, const StoryChatIdeaSettings &saved);
        // "update_project_settings" with the parameters when there are any, then "set_effort" {"effort"} when the
        // effort changes; finished steps included.
        [[nodiscard]] std::vector<Step> steps() const;
        // "<id>.<action>": the same for an action on every resume.
        [[nodiscard]] QString operationID(const QString &action) const;

        [[nodiscard]] JSONValue toJSON() const;
        // Throws JSONDecodeError for a value that is not such an object (a member missing or of another kind).
        [[nodiscard]] static Save decode(const JSONValue &value);
        [[nodiscard]] static std::optional<Save> fromJSON(const JSONValue &value);

        bool operator==(const Save &) const = default;
    };

    static constexpr int kMaximumStatusRequests = 60;
    static constexpr std::chrono::milliseconds kStatusInterval{1000};

    // `bootClock` times the production reads (time that counts while the machine sleeps); `sleeper` paces the
    // status requests of a save.
    StoryChatIdeaState(Defaults &defaults, std::shared_ptr<const Clock> bootClock, Sleeper &sleeper,
        QObject *parent = nullptr);

    // Where a thread's unfinished save and its creativity are kept: "storychat.settings." and
    // "storychat.creativity." followed by the scope, a point and the thread id, each through defaultsKeyPart.
    [[nodiscard]] static QString settingsKey(const QString &scope, const QString &threadID);
    [[nodiscard]] static QString creativityKey(const QString &scope, const QString &threadID);

    // Settings group.
    [[nodiscard]] const StoryChatIdeaSettings &settings() const { return m_settings; }
    [[nodiscard]] const StoryChatIdeaSettings &saved() const { return m_saved; }
    [[nodiscard]] const QString &creativity() const { return m_creativity; }
    // Project group.
    [[nodiscard]] const JSONValue::Object &project() const { return m_project; }
    [[nodiscard]] const std::optional<QString> &modelPreference() const { return m_modelPreference; }
    [[nodiscard]] qint64 sceneCountHint() const { return m_sceneCountHint; }
    // Flags group.
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool scriptLoading() const { return m_scriptLoading; }
    [[nodiscard]] bool saving() const { return m_saving; }

    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<Save> &pending() const { return m_pending; }
    [[nodiscard]] const QString &identity() const { return m_identity; }
    [[nodiscard]] const std::optional<QString> &threadID() const { return m_threadID; }

    // The views' edits.
    void setSettings(StoryChatIdeaSettings settings);
    void setCreativity(QString creativity);

    // A new identity (an upper-case UUID); no thread, project, pending save, flags, error or model preference; the
    // settings and saved settings back to their defaults. The creativity stays; nothing is written.
    void reset();
    // Reads the thread's settings, model preference and project (with its scene list from `projectID`'s scenes
    // when given, else from the project document) through a production reader over `call`. Restores the thread's
    // unfinished save (its target is shown as the settings) and its creativity. `quiet` keeps the project on screen
    // and does not raise `loading`. Never fails: a failed project read ends in `error`; a stored save record that
    // cannot be read is moved aside under its key + ".unreadable" and counts as none.
    QCoro::Task<> load(QString scope, QString threadID, std::optional<QString> projectID, bool quiet,
        WorkspaceToolCaller call);
    // Saves the settings through the production actions, or resumes the pending save. Does nothing unless
    // `threadID` is the loaded thread, nothing is loading or saving, a project is loaded and there are unsaved
    // changes. Never fails: the outcome is in `error`, `pending`, `saved` and `settings`.
    QCoro::Task<> saveSettings(QString threadID, WorkspaceToolCaller call);
    // Drops the pending save's record (from the defaults too) and shows the saved settings again, so that a save
    // that cannot finish never holds the film. False, changing nothing, while a save runs or when none is pending.
    bool discardPending();

    // The settings differ from the saved ones, or a save is pending.
    [[nodiscard]] bool hasUnsavedChanges() const;
    // A project is loaded, nothing is loading or saving and no save is pending.
    [[nodiscard]] bool isReady() const;
    // The project's "scenes" when it is an array; empty otherwise.
    [[nodiscard]] JSONValue::Array scenes() const;
    // Some scene (a non-empty object) names a picture or a video (non-empty "image_url" or "video_url" text).
    [[nodiscard]] bool hasFrames() const;

    // Carries a new film's aspect ratio ("9:16", "16:9" or "1:1") into the settings and saved settings while no
    // project is loaded; anything else changes nothing.
    void presetAspect(const QString &aspect);
    // Writes the creativity under the loaded thread's key; nothing before a load.
    void storeCreativity();
    // Writes the record under the loaded thread's key and makes it pending. Throws CancellationError, writing
    // nothing, when the identity is no longer `token`; JSONEncodeError when it cannot be encoded;
    // MCPClientError::transport(0, notRecordedText()) when the defaults could not be written to disk.
    void storePending(const Save &record, const QString &token);

    // The save's messages (translated), carried by MCPClientError::transport(0, ...).
    [[nodiscard]] static QString unsupportedText();
    [[nodiscard]] static QString paymentText();
    [[nodiscard]] static QString stoppedText();
    [[nodiscard]] static QString rejectedText();
    [[nodiscard]] static QString stillSavingText();
    [[nodiscard]] static QString savedDifferentText();
    [[nodiscard]] static QString notRecordedText();

signals:
    // settings, saved and creativity.
    void settingsChanged();
    // project (and with it the scenes), modelPreference and sceneCountHint.
    void projectChanged();
    // loading, scriptLoading and saving.
    void flagsChanged();
    void errorChanged();
    void pendingChanged();

private:
    QCoro::Task<> runSave(QString token, QString threadID, WorkspaceToolCaller call);
    QCoro::Task<> followTurn(QString turnID, QString token, WorkspaceToolCaller call);
    [[nodiscard]] std::optional<Save> restoredRecord();
    // The record leaves the defaults and `pending`.
    void dropRecord();
    // `saved` from a project, and the settings shown: the pending save's target, else `saved`.
    void applyServiceSettings(const JSONValue::Object &project);

    void setEditedAndSaved(StoryChatIdeaSettings settings, StoryChatIdeaSettings saved);
    void setProject(JSONValue::Object project);
    void setModelPreference(std::optional<QString> preference);
    void setSceneCountHint(qint64 hint);
    void setLoading(bool loading);
    void setScriptLoading(bool scriptLoading);
    void setSaving(bool saving);
    void setError(std::optional<QString> error);
    void setPending(std::optional<Save> pending);

    Defaults &m_defaults;
    std::shared_ptr<const Clock> m_bootClock;
    Sleeper &m_sleeper;

    StoryChatIdeaSettings m_settings;
    QString m_creativity = QStringLiteral("balanced");
    JSONValue::Object m_project;
    std::optional<QString> m_modelPreference;
    bool m_scriptLoading = false;
    qint64 m_sceneCountHint = 0;
    bool m_loading = false;
    bool m_saving = false;
    std::optional<QString> m_error;
    StoryChatIdeaSettings m_saved;
    std::optional<Save> m_pending;
    QString m_identity;
    std::optional<QString> m_threadID;
    // The loaded thread's part of the defaults keys ("<scope>.<thread>" through defaultsKeyPart); empty before a load.
    QString m_keySuffix;
};

} // namespace tessary
