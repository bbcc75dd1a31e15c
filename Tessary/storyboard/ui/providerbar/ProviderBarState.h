#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Clock;
class ProjectSettingWriter;

// What the provider bar's state reaches of the program. Every member may be empty: what it stands for is then not
// done (no scope: nothing is read; no write: the write is skipped and the rest of the road still runs).
struct ProviderBarServices {
    // The account scope in effect now.
    std::function<std::optional<QString>()> accountScope;
    // One workspace tool call for the account `scope` names.
    std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)> callTool;
    // The clock that times the production reads.
    std::shared_ptr<const Clock> clock;
    // Writes one project setting (the bar's ProjectSettingWriter, which ignores a write while another one runs).
    std::function<QCoro::Task<>(QString key, JSONValue value, QString storyboardID)> write;
    // Sends a settings object with set_project_settings through the same writer; `key` names the write.
    std::function<QCoro::Task<>(JSONValue::Object settings, QString key, QString storyboardID)> setSettings;
    // Reloads the project and its settings when it is the open storyboard.
    std::function<QCoro::Task<>(QString storyboardID)> reloadProject;
    // Prices the open storyboard's scenes for video.
    std::function<QCoro::Task<>()> reprice;
    // Hands a project's settings metadata to the model (kept there while that project is the open one).
    std::function<void(QString storyboardID, JSONValue::Object metadata)> publishMetadata;

    // The model's hub, pricing and storyboard state, and `writer` for the writes.
    [[nodiscard]] static ProviderBarServices of(AppModel &model, ProjectSettingWriter *writer);
};

// The provider bar's state for one project at a time, keyed by the project's id: whether the panel is open, the
// project's settings metadata as the service last returned it, the style text of the style field, and the one road
// through which the bar's controls write a project setting (write, reload the metadata, price the video scenes again).
// While a write runs every writing control of the bar is disabled (`writing()`). Main thread only.
class ProviderBarState final : public QObject {
    Q_OBJECT

public:
    // Over the model's services, with a setting writer of its own.
    ProviderBarState(AppModel &model, QString projectID, QObject *parent = nullptr);
    // Over the given services (tests); no writer of its own.
    ProviderBarState(QString projectID, ProviderBarServices services, QObject *parent = nullptr);
    ~ProviderBarState() override;

    [[nodiscard]] const QString &projectID() const { return m_projectID; }
    // Another project: the panel closes, the last project's metadata goes, and an answer still under way for it is
    // dropped when it arrives. The caller starts refreshSettings() for the new one.
    void setProjectID(QString projectID);

    [[nodiscard]] bool isOpen() const { return m_open; }
    void setOpen(bool open);
    void toggleOpen() { setOpen(!m_open); }

    // The settings metadata of the project (keys such as "background_music", "default_lighting", "seamless_frames");
    // empty until the first read finished.
    [[nodiscard]] const JSONValue::Object &metadata() const { return m_metadata; }

    // The style field's text; it follows the film's style while the field has no focus.
    [[nodiscard]] const QString &style() const { return m_style; }
    void setStyle(QString style);
    // The film's style changed outside the bar: taken unless the person is typing in the field.
    void syncStyle(const QString &filmStyle, bool fieldFocused);
    // The style field's text changed, by keys, the text interface or a paste: it is the style at once, saved as
    // saveStyle saves it, one save at a time (text changed meanwhile is saved after the one under way).
    void editStyle(QString style, std::optional<QString> filmStyle);

    // The writer of the settings (none over given services).
    [[nodiscard]] ProjectSettingWriter *writer() const { return m_writer; }
    // The key of the write under way: the writer's, else the bar's own road's while it reloads and reprices.
    [[nodiscard]] std::optional<QString> busyKey() const;
    // Whether a write is under way (every writing control is disabled then).
    [[nodiscard]] bool writing() const { return busyKey().has_value(); }
    // The failure of the last write (the writer's).
    [[nodiscard]] std::optional<QString> writeError() const;
    // The failure of the last engine switch.
    [[nodiscard]] const std::optional<QString> &switchError() const { return m_switcher->error(); }
    // The bar's engine switches (its busy state shows in the Russian-speech advice).
    [[nodiscard]] EngineSwitcher &engineSwitcher() const { return *m_switcher; }

    // What waits for a dialog of the bar: the engine picked for the switch confirmation, the engine picked for the
    // Russian-speech alert, the scenes to shorten after a refused switch (the switcher's), the aspect ratio picked
    // while the film has media. Each dialog shows while its value is set; any close of it clears the value.
    [[nodiscard]] const std::optional<VideoEngineChoice> &pendingEngine() const { return m_pendingEngine; }
    [[nodiscard]] const std::optional<VideoEngineChoice> &pendingRussianEngine() const { return m_pendingRussianEngine; }
    [[nodiscard]] const std::optional<EngineSwitcher::Clamp> &pendingClamp() const { return m_switcher->clamp(); }
    [[nodiscard]] const std::optional<QString> &pendingAspect() const { return m_pendingAspect; }
    void clearPendingEngine();
    void clearPendingRussianEngine();
    void clearPendingClamp();
    void clearPendingAspect();

    // An engine row picked: nothing for the current engine; the Russian-speech alert for a Russian film moving off
    // the Russian-capable engines while Grok is on offer; the switch confirmation otherwise. Writes nothing.
    void chooseEngine(const VideoEngineChoice &engine, const std::optional<QString> &currentEngine,
        const ProjectVideoSettings &video);
    // An aspect ratio picked: confirmed first while the film has pictures or clips, else written at once.
    void chooseAspect(QString aspect, bool hasGeneratedMedia);
    // Writes "aspect_ratio" through the bar's write road.
    QCoro::Task<> writeAspect(QString aspect);

    // A resolution chosen: "video_resolution" through set_project_settings, then the metadata read again and the video
    // scenes priced again, whatever the write's outcome. Never throws.
    QCoro::Task<> setResolution(QString resolution);
    // Saves the style field's text (trimmed, at most 200 characters) through set_project_settings the same way, unless
    // it is blank or the film's style already, where nothing is sent.
    QCoro::Task<> saveStyle(std::optional<QString> filmStyle);
    // Writes the image animation's speed, rounded to one decimal, as a JSON number through the bar's write road.
    QCoro::Task<> writeAnimationSpeed(double speed);

    // Starts a switch and returns at once (see switchEngine); `engineSettings` are the project's engine settings now.
    void requestEngineSwitch(QString engine, QString label, bool clamp, const JSONValue::Object &engineSettings);
    // One switch through the bar's switcher (a move to Grok then writes "video_ref_mode" "first_frame"; any other
    // reloads the project and its settings); then, in every case (a switch already running or no scope included,
    // where nothing is sent), the metadata is read again and the video scenes priced again. Never throws.
    QCoro::Task<> switchEngine(EngineSwitchRequest request);

    // A mode of the current engine chosen: the Seedance mode through the write road; any other through
    // set_project_settings (engineSettingChoice), then the metadata read again and the video scenes priced again,
    // whatever the write's outcome. Never throws.
    QCoro::Task<> chooseMode(QString key, QString value);
    // The engine's own audio switched on or off, the same way.
    QCoro::Task<> setAudio(bool on);

    // On showing a project: closes the panel, takes the film's style, reloads the metadata, then prices the video
    // scenes.
    QCoro::Task<> refreshSettings(QString filmStyle);
    // Reads the project's "project_settings" document through its story-chat thread. Without a scope, a thread or a
    // readable document the metadata stays as it was, silently; an answer for a project no longer shown is dropped.
    // Never throws.
    QCoro::Task<> loadMetadata();
    // Writes one setting, then reloads the metadata, then prices the video scenes, whatever the write's outcome (the
    // writer ignores a write while another runs and shows its own failure). Never throws.
    QCoro::Task<> writeSetting(QString key, JSONValue value);

Q_SIGNALS:
    void openChanged();
    void metadataChanged();
    void styleChanged();
    // busyKey() or writeError() or switchError() changed.
    void writingChanged();
    // A pending value changed (a dialog opens or closes).
    void pendingChanged();
    // The switcher's busy state changed.
    void switchingChanged();

private:
    void followWriter();
    void followSwitcher();
    void setRoadKey(std::optional<QString> key);
    // The engine settings write of chooseMode and setAudio.
    QCoro::Task<> setEngineSettings(JSONValue::Object settings, QString key);
    // The bar's write road under `key`: `send` (the write for the project shown now, skipped when empty; its failure
    // is the writer's to show), then the reload and the new prices.
    QCoro::Task<> writeThenReload(QString key, std::function<QCoro::Task<>(QString storyboardID)> send);
    // Reloads the metadata, then prices the video scenes again (unless the bar went away meanwhile).
    QCoro::Task<> reloadAndReprice();

    QString m_projectID;
    ProviderBarServices m_services;
    ProjectSettingWriter *m_writer = nullptr;
    bool m_open = false;
    JSONValue::Object m_metadata;
    QString m_style;
    // While a save of the edited style runs; the style this bar saved last for the film shown.
    bool m_savingStyle = false;
    std::optional<QString> m_savedStyle;
    TaskSlot m_styleSaves;
    // The bar's own writes under way (their reload and repricing included) and the key of the latest.
    int m_roads = 0;
    std::optional<QString> m_roadKey;
    EngineSwitcher *m_switcher = nullptr;
    std::optional<VideoEngineChoice> m_pendingEngine;
    std::optional<VideoEngineChoice> m_pendingRussianEngine;
    std::optional<QString> m_pendingAspect;
};

} // namespace tessary
