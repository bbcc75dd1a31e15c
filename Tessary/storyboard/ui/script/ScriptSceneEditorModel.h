#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

#include <optional>
#include <utility>
#include <vector>

namespace tessary {

class AppModel;

// --- The script step's scene editor without a screen

// What a save is measured against: the scene as the opener gave it, then, after a save that went part of the way,
// what that save wrote.
struct ScriptSceneBaseline {
    QString prompt;
    qint64 duration = 0;
    std::vector<StoryboardDialogueLine> lines;
    QStringList cast;

    bool operator==(const ScriptSceneBaseline &) const = default;
};

// What the editor holds now.
struct ScriptSceneValues {
    QString prompt;
    qint64 duration = 0;
    std::vector<StoryboardDialogueLine> lines;
    QStringList cast;

    bool operator==(const ScriptSceneValues &) const = default;
};

// The lines differ in their texts or their speakers, in order (line ids play no part; another count differs).
[[nodiscard]] bool scriptSceneLinesDiffer(const std::vector<StoryboardDialogueLine> &a,
    const std::vector<StoryboardDialogueLine> &b);
// Whether there is anything to save: never before the scene was read; then a different prompt (exactly), length,
// lines, or set of names in frame (order and repeats play no part).
[[nodiscard]] bool scriptSceneHasChanges(bool loaded, const ScriptSceneBaseline &baseline, const ScriptSceneValues &values);
// The patch of a save, with only what changed: "image_prompt" as typed (only while the prompt is whole),
// "duration" as a whole number (only within `lengths`, when given), "dialogue" as [{speaker, text}] of the lines
// whose text is not blank once spaces and tabs are trimmed (texts sent untrimmed).
[[nodiscard]] JSONValue::Object scriptSceneEditPatch(bool promptWhole, const ScriptSceneBaseline &baseline,
    const ScriptSceneValues &values, std::optional<std::pair<qint64, qint64>> lengths = std::nullopt);

// The names a save adds (in the order of `cast`) and takes out (in the order of `original`), each once.
struct ScriptSceneCastChanges {
    QStringList added;
    QStringList removed;

    bool operator==(const ScriptSceneCastChanges &) const = default;
};
[[nodiscard]] ScriptSceneCastChanges scriptSceneCastChanges(const QStringList &original, const QStringList &cast);

// The scene as the full read gave it: the prompt (a text, a number's or a Boolean's text, else the scene's own),
// whether it came whole (not flagged "image_prompt_partial" or "image_prompt_truncated" true) and its lines. No
// object: the scene's prompt, whole, and no lines.
struct ScriptSceneReading {
    QString prompt;
    bool whole = true;
    std::vector<StoryboardDialogueLine> lines;
};
[[nodiscard]] ScriptSceneReading readScriptScene(const std::optional<JSONValue::Object> &detail, const StoryboardScene &scene);

// The speakers a line may pick: the project's characters in order, with the line's own speaker in front when it
// is not empty and not one of them.
[[nodiscard]] QStringList scriptSceneSpeakerOptions(const std::vector<StoryboardCharacter> &characters,
    const QString &speaker);
// The speaker of a new line: the first name in frame, else the first character's, else nobody.
[[nodiscard]] QString scriptSceneNewLineSpeaker(const QStringList &cast, const std::vector<StoryboardCharacter> &characters);

// What the editor reaches of the model: the account scope, the full read of a scene (none: it could not be read),
// the scene edit with a patch (its failure text, none when it went through), one cast change of one name (throws
// on refusal), the project's characters and the lengths its engine takes. `of` fills them from the model's
// features.
struct ScriptSceneEditorServices {
    std::function<std::optional<QString>()> scope;
    std::function<QCoro::Task<std::optional<JSONValue::Object>>(StoryboardScene scene)> readScene;
    std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene, JSONValue::Object patch)> editScene;
    std::function<QCoro::Task<>(StoryboardScene scene, QString name, bool add)> assignCast;
    std::function<std::vector<StoryboardCharacter>()> characters;
    std::function<std::optional<std::pair<qint64, qint64>>()> lengths;

    [[nodiscard]] static ScriptSceneEditorServices of(AppModel &model, const QString &storyboardID);
};

// The state of the inline editor of one scene on the script step: it reads the scene in full, holds the person's
// edits, saves only what changed (the scene edit, then one cast call per name, adds before removes, stopping at the
// first failure) and moves its baseline to what was saved, so a second Save sends only what is left. Main thread.
class ScriptSceneEditorModel final : public QObject {
    Q_OBJECT

public:
    ScriptSceneEditorModel(ScriptSceneEditorServices services, StoryboardScene scene, QString storyboardID,
        QObject *parent = nullptr);

    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] const QString &storyboardID() const { return m_storyboardID; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] const std::optional<QString> &readError() const { return m_readError; }
    // Without an account the scene cannot be read: the editor says so instead of reading.
    [[nodiscard]] bool signedOut() const { return m_signedOut; }
    [[nodiscard]] bool promptWhole() const { return m_promptWhole; }
    [[nodiscard]] const ScriptSceneBaseline &baseline() const { return m_baseline; }
    [[nodiscard]] const ScriptSceneValues &values() const { return m_values; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &saveError() const { return m_saveError; }
    [[nodiscard]] bool hasChanges() const;
    // The prompt and every line within the program's limit of a text it sends (kMaxPromptLength): Save sends
    // nothing otherwise.
    [[nodiscard]] bool withinLimits() const;
    [[nodiscard]] JSONValue::Object patch() const;
    // The project's characters as the model holds them now.
    [[nodiscard]] std::vector<StoryboardCharacter> characters() const;
    // The lengths the film's engine takes, when known.
    [[nodiscard]] std::optional<std::pair<qint64, qint64>> lengths() const;

    // The edits.
    void setPrompt(const QString &prompt);
    void lessLength();
    void moreLength();
    void setDuration(qint64 duration);
    void addLine();
    void removeLine(const QUuid &id);
    void setLineSpeaker(const QUuid &id, const QString &speaker);
    void setLineText(const QUuid &id, const QString &text);
    void addToCast(const QString &name);
    void takeOutOfCast(const QString &name);

    // Reads the scene in full (again): the prompt, whether it came whole, and the lines; the length and the cast
    // stay those the opener gave. Without an account: signedOut, nothing read.
    QCoro::Task<> loadScene();
    // Saves what changed; nothing while saving or without changes. Ends with saved() when every step went through.
    QCoro::Task<> save();

Q_SIGNALS:
    // Anything shown changed (the edits included).
    void changed();
    // hasChanges() changed.
    void dirtyChanged(bool dirty);
    void saved();

private:
    void edit(const std::function<void(ScriptSceneValues &)> &change);
    void announce();

    ScriptSceneEditorServices m_services;
    StoryboardScene m_scene;
    QString m_storyboardID;
    bool m_loaded = false;
    bool m_signedOut = false;
    std::optional<QString> m_readError;
    bool m_promptWhole = false;
    ScriptSceneBaseline m_baseline;
    ScriptSceneValues m_values;
    bool m_saving = false;
    std::optional<QString> m_saveError;
    bool m_dirty = false;
    quint64 m_read = 0;
};

} // namespace tessary
