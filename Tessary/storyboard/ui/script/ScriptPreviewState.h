#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Defaults;
class SceneFreeAction;
class ScenePaidAction;
class Sleeper;

// --- The texts of the paid rewrite of the whole script, without a screen

// The help of the regenerate button for the action's price: the price in credits (an estimate with its usual top
// when that lies above it), the reason a price is unavailable, the note that the service names no price, else the
// plain description. Amounts are whole credits grouped as `language` does.
[[nodiscard]] QString scriptRegenerateHelp(const ScenePaidAction &script, const QString &language);
// The credits the regenerate button can be confirmed for: a price in credits or an estimate, else none.
[[nodiscard]] std::optional<double> scriptRegenerateCredits(const ScenePaidAction &script);
// "Confirm · <n> cr": the whole credits the confirmed run sends, grouped as `language` does (no "≈").
[[nodiscard]] QString scriptConfirmTitle(double credits, const QString &language);

// The script review's state of its scenes, for the life of the review: which scene is being edited, which one is
// being written again (one at a time) and the last failure of such a rewrite, and the free action that rewrites.
// Main thread only.
class ScriptPreviewState final : public QObject {
    Q_OBJECT

public:
    // The free rewrite of one scene's text.
    static constexpr char kRegenerateSceneText[] = "regenerate_scene_text";
    // The paid rewrite of the whole script, and the key of its receipt.
    static constexpr char kRegenerateScript[] = "regenerate_script";
    static constexpr char kScriptKey[] = "script";

    ScriptPreviewState(AppModel &model, QString storyboardID, QObject *parent = nullptr);
    ~ScriptPreviewState() override;

    [[nodiscard]] const QString &storyboardID() const { return m_storyboardID; }
    [[nodiscard]] const std::optional<QString> &editing() const { return m_editing; }
    [[nodiscard]] const std::optional<QString> &regenerating() const { return m_regenerating; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // Opening another scene's editor closes the open one without saving.
    void setEditing(std::optional<QString> sceneUID);
    // Opens the scene's editor once the scene has been read again in full: a list read may carry only a preview of
    // its prompt and none of its lines, and an editor started from those would save over what the service holds.
    QCoro::Task<> openEditor(StoryboardScene scene);
    [[nodiscard]] SceneFreeAction &sceneText() const { return *m_sceneText; }
    // The paid rewrite of the whole script (none without the defaults and the sleeper).
    [[nodiscard]] ScenePaidAction *script() const { return m_script; }

    // The id of the film's story-chat thread for the account `scope` names; throws the call's error, or
    // MCPClientError::invalidResponse for a reply without a usable "thread_id".
    QCoro::Task<QString> ensureThread(QString scope);
    // Writes the scene's text again, free: nothing without an account or while another scene is being written;
    // a failure is published in failure(); a completed rewrite drops its receipt and reloads the storyboard.
    QCoro::Task<> regenerateSceneText(StoryboardScene scene);
    // The editor's save: an empty patch closes the editor; otherwise the scene edit, which closes it when accepted
    // and throws MCPClientError with the service's text (or "The scene was not saved.") when not.
    QCoro::Task<> saveScene(StoryboardScene scene, JSONValue::Object patch);
    // Prices the rewrite of the whole script; nothing without an account, and silently nothing when the film's
    // thread cannot be had (the price stays as it was). The outcome is in script().
    QCoro::Task<> quoteScript();
    // Runs the rewrite the person confirmed for `expected` credits (the quoted price), then reloads the storyboard
    // whatever came of it. Nothing without an account; a thread that cannot be had sends nothing and reloads nothing.
    QCoro::Task<> regenerateScript(double expected);

Q_SIGNALS:
    void changed();

private:
    // What a paid call of the script goes with: the account scope (read once), the film's thread and the caller.
    struct ScriptCall {
        QString scope;
        QString threadID;
        WorkspaceToolCaller caller;
    };
    // None without an account, the paid action or the film's thread (or once this state is gone).
    QCoro::Task<std::optional<ScriptCall>> scriptCall();
    void setRegenerating(std::optional<QString> sceneUID);
    void setFailure(std::optional<QString> failure);

    QPointer<AppModel> m_model;
    QString m_storyboardID;
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    SceneFreeAction *m_sceneText = nullptr;
    ScenePaidAction *m_script = nullptr;
    std::optional<QString> m_editing;
    std::optional<QString> m_regenerating;
    std::optional<QString> m_failure;
};

} // namespace tessary
