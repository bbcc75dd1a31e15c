#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/data/MusicValues.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/music/tracks/MusicActionPricing.h"
#include "Tessary/music/tracks/MusicTrackAction.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class MusicActionRun;
class MusicLyricsRun;
class MusicVoiceCreation;
class MusicVoiceWatch;
struct MusicVoiceForm;

// The music role of the model: the service's music tools (a paid action on a track, first quoted and then started
// with the quote's price and operation id; the state of a started action; the person's own singing voices) and
// any other tool of the service with or without a confirmation; the advance prices of the track actions; the
// audio tracks of the library; the tools a music creation or a sound would use; and the inspirations of the music
// draft, a film's frames among them. Every call goes to the service provider (the storyboard workspace's, else
// the built-in one), chosen anew for each call, and waits at most 180 s; nothing here retries or consults the
// spend rules: a start is made only when the caller passes the confirmation. A feature object attached after the
// generation runs and the credits. Main thread only.
class MusicOperations final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (the one attached before, when there is one).
    static MusicOperations *attach(AppModel &model);
    [[nodiscard]] static MusicOperations *of(const AppModel &model);

    // --- The service provider and its tools
    [[nodiscard]] QUuid serviceProviderID() const;
    // The tools the service provider listed at its last connection; none while it is not connected.
    [[nodiscard]] std::vector<MCPTool> serviceTools() const;
    [[nodiscard]] bool serviceHasTool(const QString &name) const;
    [[nodiscard]] std::optional<MCPTool> musicActionTool() const;
    // Worked out on each read from music_action's schema (MusicActionPricing.h); empty without the tool.
    [[nodiscard]] std::map<QString, double> musicActionPrices() const;

    // --- Calls. Each returns the reply read as a JSON object and throws the call's error unchanged (the client's,
    // an error result as MCPClientError::transport(0, its text), or the unreadable-answer error).

    // music_action with `action` set to the wire name: a price request without a confirmation (the caller's paid
    // members taken out), the start with one (its arguments the paid road's confirmed call, sent as they are).
    // After a start, answered or not, the next balance read asks the service.
    QCoro::Task<JSONValue::Object> runMusicAction(QString action, JSONValue::Object arguments,
        std::optional<MusicConfirmation> confirmation);
    // music_result with job_id and, when given, operation.
    QCoro::Task<JSONValue::Object> musicResult(QString jobID, std::optional<QString> operation);
    QCoro::Task<JSONValue::Object> callServiceTool(QString name, JSONValue::Object arguments);
    QCoro::Task<JSONValue::Object> callServiceToolConfirmed(QString name, JSONValue::Object arguments,
        std::optional<MusicConfirmation> confirmation);

    // --- Own singing voices
    [[nodiscard]] const std::vector<MusicVoice> &musicVoices() const { return m_voices; }
    // Whether the voices were asked for at least once (also when the asking failed or the tool is missing).
    [[nodiscard]] bool musicVoicesLoaded() const { return m_voicesLoaded; }
    // Reads music_voices; after it the draft keeps its chosen voice only when that voice is listed and ready.
    // Never throws: a failure keeps the list as it was.
    QCoro::Task<> loadMusicVoices();
    // Chooses the draft's voice (none clears it).
    void selectMusicVoice(const std::optional<MusicVoice> &voice);

    // The watch of a voice being made, kept while its sheet is closed (one at a time).
    [[nodiscard]] MusicVoiceWatch *voiceWatch();
    // The making of a voice from `form`, for a sheet that owns it (`parent`), with the model's watch.
    [[nodiscard]] MusicVoiceCreation *makeVoiceCreation(const MusicVoiceForm &form, QObject *parent);
    // The voice creation sheet asked for (by the voice menu's "Create a voice…"), with the track it starts from;
    // none while no sheet shows.
    struct VoiceCreationRequest {
        std::optional<GeneratedAsset> track;
    };
    [[nodiscard]] const std::optional<VoiceCreationRequest> &showingVoiceCreation() const { return m_showingVoiceCreation; }
    void setShowingVoiceCreation(std::optional<VoiceCreationRequest> request);
    // The lyrics writer (the model keeps its run); opening the sheet anew starts with an empty idea.
    [[nodiscard]] MusicLyricsRun *lyricsRun();
    [[nodiscard]] bool showingLyrics() const { return m_showingLyrics; }
    void setShowingLyrics(bool showing);

    // --- Tracks and routes
    // The library's audio tracks, each once: the local and remote library merged (GenerationRuns::libraryAssets),
    // a track kept on this computer listed as its local copy.
    [[nodiscard]] std::vector<GeneratedAsset> audioAssets() const;
    // The tool a music creation of the draft would use (a sounds draft asks as a simple one); the draft is left
    // as it is.
    [[nodiscard]] std::optional<MCPTool> musicRoute() const;
    // Whether that tool takes inspirations of the kind (image_urls, video_urls, audio_urls).
    [[nodiscard]] bool musicRouteAccepts(MusicInspo::Kind kind) const;
    // The selected provider's generate_sound.
    [[nodiscard]] std::optional<MCPTool> soundRoute() const;

    // --- Inspirations of the music draft (limits: MusicInspo::canAdd)
    // A hosted file; the same address twice is kept once.
    void addMusicInspo(MusicInspo::Kind kind, const QUrl &url, const QString &title, const std::optional<QUrl> &preview);
    // A file on this computer: listed at once, uploaded to the workspace's storage, then given its hosted address
    // or the upload's failure. Returns the inspiration's id, none when the kind is full.
    std::optional<QUuid> applyMusicInspo(const QString &file, MusicInspo::Kind kind);
    // Removing the last picture ends the film-frames mark.
    void removeMusicInspo(const QUuid &id);
    // A soundtrack request for a long film: the music draft with up to five of the frames (the first, the last and
    // three evenly between) as picture inspirations, a film-score prompt, and the music section asked for.
    void makeSoundtrack(const std::vector<QUrl> &frames, const QString &title, const std::optional<QString> &logline);

    // --- Paid actions on tracks
    // The run of `action` on `track` that is still under way (a sheet opened again shows it), else a new one in its
    // place. The model keeps the runs: a job goes on being followed when its sheet closes.
    MusicActionRun *actionRun(const GeneratedAsset &track, MusicTrackAction action);
    // The run a sheet of `action` on `track` shows now, whatever its stage (an answer naming its work goes to it, so
    // that the sheet open over it shows the job); else actionRun()'s new one.
    MusicActionRun *shownActionRun(const GeneratedAsset &track, MusicTrackAction action);
    // The action a track's menu asked for, shown in the action sheet with the tracks a mashup may choose from; none
    // while no sheet shows.
    struct ShowingAction {
        GeneratedAsset track;
        MusicTrackAction action;
        std::vector<GeneratedAsset> tracks;
    };
    [[nodiscard]] const std::optional<ShowingAction> &showingAction() const { return m_showingAction; }
    void setShowingAction(std::optional<ShowingAction> showing);

    // --- Seams (tests replace them)
    // One tool call on a provider, answering the result's payload (ProviderConnections::callTool unless replaced).
    std::function<QCoro::Task<JSONValue>(QUuid providerID, QString name, JSONValue::Object arguments)> callTool;
    // Puts a local file into the workspace's media storage (StoryboardEditing's upload unless replaced).
    std::function<QCoro::Task<QUrl>(QString file, StoryboardMediaType kind)> uploadInspiration;

signals:
    void musicVoicesChanged();
    void showingActionChanged();
    void showingVoiceCreationChanged();
    void showingLyricsChanged();

private:
    explicit MusicOperations(AppModel &model);

    void setVoices(std::vector<MusicVoice> voices, bool loaded);
    void forgetBalanceReading();
    void updateDraft(const std::function<void(GenerationDraft &)> &change);
    QCoro::Task<> finishUpload(QUuid id, QString file, MusicInspo::Kind kind);

    QPointer<AppModel> m_model;
    std::vector<MusicVoice> m_voices;
    bool m_voicesLoaded = false;
    std::optional<ShowingAction> m_showingAction;
    std::optional<VoiceCreationRequest> m_showingVoiceCreation;
    bool m_showingLyrics = false;
    QPointer<MusicVoiceWatch> m_voiceWatch;
    QPointer<MusicLyricsRun> m_lyricsRun;
    // By "<track id>|<action>".
    std::map<QString, QPointer<MusicActionRun>> m_runs;
};

} // namespace tessary
