#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/narration/FilmNarration.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tessary {

class AppModel;
class Clock;
class Defaults;
class NarrationVoiceBatch;
class SceneFreeAction;
class Sleeper;
class StoryboardProjects;
class WorkspaceToolHub;

// The narration of one film: its settings as last read from the film's project settings, and the narration
// actions sent to the service as the free production action "narration" of the film's story-chat thread, one call
// per busy key at a time, each followed by a new read. A call's receipt lies under
// "scene.free.<scope>.<thread>.narration.<busy key>.narration" until the call completes. The first reload binds the
// state to a film; a reload's answer for a film the state no longer follows is dropped. Nothing is sent without a
// signed-in account or before the state is bound. The operations never throw. Main thread only.
class NarrationState final : public QObject {
    Q_OBJECT

public:
    static constexpr char kAction[] = "narration";

    explicit NarrationState(AppModel &model, QObject *parent = nullptr);
    ~NarrationState() override;

    // The film's narration as last read (the default record until then).
    [[nodiscard]] const FilmNarration &film() const { return m_film; }
    // The text of the last failed call; none while a call runs and after a success.
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // The busy keys of the calls running now (each from its start to the end of the read that follows it).
    [[nodiscard]] const std::set<QString> &busyKeys() const { return m_busyKeys; }
    [[nodiscard]] bool isBusy(const QString &key) const { return m_busyKeys.contains(key); }
    // An on/off choice sent and not yet confirmed by the service; the switch shows it until a read confirms it,
    // the settings speak of narration, or a call fails.
    [[nodiscard]] const std::optional<bool> &pendingEnabled() const { return m_pendingEnabled; }
    void setPendingEnabled(std::optional<bool> enabled);
    [[nodiscard]] bool isEnabled() const { return m_pendingEnabled.value_or(m_film.enabled); }
    // The film the state follows; empty until the first reload.
    [[nodiscard]] const QString &storyboardID() const { return m_storyboardID; }
    // The runner of a busy key, made by its first call and kept; none before.
    [[nodiscard]] SceneFreeAction *runner(const QString &busyKey) const;

    // Binds the state to the film and reads its narration settings; a failure keeps the last ones silently.
    QCoro::Task<> reload(QString storyboardID);
    // Sends one narration call (`arguments` holds "action") under the busy key, then reads the settings again; true
    // when the call completed. A key already busy or no signed-in account sends nothing; an unbound state refuses
    // with an error.
    QCoro::Task<bool> runAction(JSONValue::Object arguments, QString busyKey);
    // The action "settings" with the values (busy key "settings.<name>"); when they hold "enabled" the open film and
    // the project list are refreshed afterwards, also when nothing was sent.
    QCoro::Task<> saveSettings(JSONValue::Object values, QString name);
    // A film action without parameters ("track", "repair") under "film.<name>", then the refresh of the open film;
    // true when the call completed.
    QCoro::Task<bool> filmAction(QString name);

    // The film's voice batch: the scenes priced and voiced together.
    [[nodiscard]] NarrationVoiceBatch &voiceBatch() { return *m_voiceBatch; }
    [[nodiscard]] const NarrationVoiceBatch &voiceBatch() const { return *m_voiceBatch; }

    // How the voicing of several scenes went on after their pricing.
    enum class Voicing {
        // Not priced (the batch's failure tells why, when there is a reason).
        notReady,
        // The person's rule for narration voicing let the total through: the scenes were voiced (the notice posted)
        // and the settings read again.
        started,
        // The total waits for the person's confirmation (voiceConfirmed) or is left alone (Cancel).
        asking,
    };
    // Prices the scenes of the bound film; when the person's rule for narration voicing allows the total with the
    // known balance, voices them at once and reads the settings again.
    QCoro::Task<Voicing> startVoicing(std::vector<StoryboardScene> scenes);
    // Voices the priced batch the person confirmed, then reads the settings again. With `remember`, a total above 0
    // first becomes the suggested ceiling of the rule for narration voicing.
    QCoro::Task<> voiceConfirmed(bool remember);

    // The receipt key part of a busy key: "narration.<busy key>".
    [[nodiscard]] static QString receiptPart(const QString &busyKey);
    // The text of the refusal of a call before any film was read, and of a call that could not be sent.
    [[nodiscard]] static QString unboundText();
    [[nodiscard]] static QString notSentText();

Q_SIGNALS:
    void changed();

private:
    // Reads the balance again after a confirmed voicing.
    void noteCharge();
    [[nodiscard]] std::optional<QString> accountScope() const;
    // The thread of the film for the scope; throws what the call throws (invalidResponse without an id).
    QCoro::Task<QString> ensureThread(QString storyboardID, QString scope);
    SceneFreeAction &runnerFor(const QString &busyKey);
    void setError(std::optional<QString> error);

    QPointer<AppModel> m_model;
    QPointer<WorkspaceToolHub> m_hub;
    QPointer<StoryboardProjects> m_projects;
    // The runners keep references to these; holding them here keeps them alive as long as the runners.
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    std::shared_ptr<Clock> m_bootClock;
    FilmNarration m_film;
    std::optional<QString> m_error;
    std::set<QString> m_busyKeys;
    std::optional<bool> m_pendingEnabled;
    QString m_storyboardID;
    std::map<QString, SceneFreeAction *> m_runners;
    NarrationVoiceBatch *m_voiceBatch;
};

} // namespace tessary
