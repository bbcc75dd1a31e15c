#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/sheets/VoiceEditorState.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Clock;
class Defaults;
class SceneFreeAction;
class Sleeper;

// --- The film's narrator settings, without a screen (pure; any thread)

// The settings object of a "project_settings" resource: its "metadata" member when that is an object, else the
// resource itself when it is an object, else empty.
[[nodiscard]] JSONValue::Object narratorSettingsObject(const JSONValue &resource);
// A member as text: a text unchanged, a number in its plain form (12345 → "12345"), a boolean as "true" or "false";
// empty for any other kind and for a missing member.
[[nodiscard]] QString narratorSettingText(const JSONValue::Object &settings, const QString &key);
// What the web-style editor shows of the narrator: set when "narrator_voice" or "narrator_voice_name" is not empty;
// nothing trimmed.
[[nodiscard]] NarratorInfo narratorInfo(const JSONValue::Object &settings);

// The provider the narrator sheet starts with (the built-in preset voices).
inline constexpr char kNarratorDefaultProvider[] = "grok";
// The narrator sheet's fields read from the settings over `initial`: description, voice id and name as text
// (missing members empty), the provider trimmed and only when something is left.
[[nodiscard]] VoiceBindings narratorBindings(const JSONValue::Object &settings, VoiceBindings initial);

// The free action that saves the narrator, the key of its receipt and its parameters: "voice_description" always;
// "voice_id", "voice_provider" and "voice_name" only with a voice chosen. Nothing trimmed.
inline constexpr char kUpdateNarratorAction[] = "update_narrator";
inline constexpr char kNarratorReceiptKey[] = "narrator";
[[nodiscard]] JSONValue::Object updateNarratorParameters(const VoiceBindings &bindings);
// "scene.free.<scope>.<thread>.narrator.update_narrator".
[[nodiscard]] QString narratorReceiptKey(const QString &scope, const QString &threadID);

// --- Reading the film's settings

// What the narrator's reads reach: the account scope now, one workspace tool call for a scope, the clock of the
// production reads. The sheet's saves also keep their receipt in `defaults` and wait on `sleeper`.
struct NarratorServices {
    std::function<std::optional<QString>()> accountScope;
    std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)> callTool;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<Sleeper> sleeper;

    // The model's workspace tool hub, its boot clock, its sleeper and the program's standard defaults.
    [[nodiscard]] static NarratorServices of(AppModel &model);
};

// One read of the film's settings for one scope: the film's story-chat thread (none when storychat_ensure_thread
// failed or named none) and the settings object (none when there was no thread or the read failed).
struct FilmSettingsReading {
    std::optional<QString> thread;
    std::optional<JSONValue::Object> settings;
};
// Never throws.
[[nodiscard]] QCoro::Task<FilmSettingsReading> readFilmSettings(NarratorServices services, QString scope,
    QString storyboardID);

// The narrator of the film read anew: none without an account scope, a thread or a completed read (the caller then
// keeps what it showed). Never throws.
[[nodiscard]] QCoro::Task<std::optional<NarratorInfo>> loadNarratorInfo(NarratorServices services,
    QString storyboardID);

// --- The narrator sheet's state

// The sheet's fields and its one save at a time. Loading reads the settings once (the scope read at its start);
// saving runs "update_narrator" through a SceneFreeAction whose receipt lives in the standard defaults and outlives
// the sheet. A save is possible only with an account scope and the film's thread (savingBlockedReason() says why
// not). A completed save drops the receipt and announces saved(); a failure leaves the action's error. Main thread.
class NarratorSheetState final : public QObject {
    Q_OBJECT

public:
    NarratorSheetState(QString storyboardID, NarratorServices services, QObject *parent = nullptr);
    ~NarratorSheetState() override;

    [[nodiscard]] const VoiceBindings &bindings() const { return m_bindings; }
    void setBindings(const VoiceBindings &bindings) { m_bindings = bindings; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] const std::optional<QString> &scope() const { return m_scope; }
    [[nodiscard]] SceneFreeAction *operation() const { return m_operation; }
    [[nodiscard]] bool busy() const;
    [[nodiscard]] std::optional<QString> error() const;
    // Why "Save Voice" cannot save now (signed out, no thread); none when it can once loaded.
    [[nodiscard]] std::optional<QString> savingBlockedReason() const;
    [[nodiscard]] bool canSave() const;

    QCoro::Task<> load();
    QCoro::Task<> save();

Q_SIGNALS:
    void changed();
    // A completed save (its receipt removed): the film's narrator reads again and the sheet closes.
    void saved();

private:
    QString m_storyboardID;
    NarratorServices m_services;
    SceneFreeAction *m_operation = nullptr;
    VoiceBindings m_bindings;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<QString> m_thread;
    std::optional<QString> m_scope;
};

} // namespace tessary
