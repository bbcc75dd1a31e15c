#pragma once

#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"
#include "Tessary/storyboard/ui/scenedetail/SceneModelInputs.h"
#include "Tessary/storyboard/ui/scenedetail/SceneVoiceTrack.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tessary {

class SavedWork;

class AppModel;
enum class HeldCallButton;

// The roads of a scene's own file: one local file of these types chosen through the program's file chooser (none
// when the person cancelled), and the file put into the scene as its frame, clip or voice track (reporting its own
// failure). The scene sheet and the web scene card share them.
using SceneFileChoice = std::function<QCoro::Task<std::optional<QString>>(QStringList fileTypes)>;
using SceneMediaUpload = std::function<QCoro::Task<bool>(StoryboardScene scene, QString path, StoryboardMediaType kind)>;
[[nodiscard]] SceneFileChoice sceneFileChoice(AppModel &model);
[[nodiscard]] SceneMediaUpload sceneMediaUpload(AppModel &model);
// The file chosen through `choose` for an upload of `kind`, offered the upload's file types; none when the person
// chose none or the choice failed.
[[nodiscard]] QCoro::Task<std::optional<QString>> chooseUploadFile(const SceneFileChoice &choose, StoryboardMediaType kind);

// The state of the editor of one scene, shared by its sheet and its embedded form: the edits (read-only until the
// scene was re-read, so nothing typed is overwritten by the refreshed values), the chosen sources (settled against
// their lists by the load), the project engine's prices of the frame and the clip, the unsaved-changes flag and
// the scene's deletion. Main thread.
class SceneDetailModel final : public QObject {
    Q_OBJECT

public:
    // What the editor reads and calls (the program's features by default, fakes in tests).
    struct Services {
        std::function<void(QString sceneID)> selectScene;
        // Re-reads the scene into the storyboard's list; shows its own failures.
        std::function<QCoro::Task<>(StoryboardScene scene)> reloadScene;
        std::function<std::vector<StoryboardScene>()> scenes;
        std::function<std::vector<StoryboardCharacter>()> characters;
        // The project engine's price of starting the scene's frame or clip; nothing is charged.
        std::function<QCoro::Task<double>(StoryboardScene scene, StoryboardMediaType kind)> quoteSceneStart;
        std::function<QCoro::Task<bool>(StoryboardScene scene)> deleteScene;
        // Saves the edits (reports its own failure in the status line); true when the server holds them.
        std::function<QCoro::Task<bool>(StoryboardScene scene, SceneSave save)> saveScene;
        // Starts the scene's frame or clip on a source with the files given for the tool (a frame: none); the
        // program follows it from there.
        std::function<void(StoryboardScene scene, StoryboardMediaType kind, GenerationSourceOption source,
            SceneModelInputs inputs)> generate;
        // What a video source's tool accepts; none for the project engine or a tool its server does not list.
        std::function<std::optional<VideoToolCapabilities>(GenerationSourceOption source)> videoCapabilities;
        // A generation is on its way anywhere in the program; the scene's own medium is being made.
        std::function<bool()> generationBusy;
        std::function<bool(StoryboardScene scene, StoryboardMediaType kind)> sceneBusy;
        // One local file of these types, none when the person cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QStringList fileTypes)> chooseFile;
        // Puts a file into the scene as its frame, clip or voice track (reports its own failure in the status line,
        // which `activityText` reads: the detail says it under its upload buttons).
        std::function<QCoro::Task<bool>(StoryboardScene scene, QString path, StoryboardMediaType kind)> uploadMedia;
        std::function<QString()> activityText;
        // Makes the scene's voice track from its lines on a speech source (the program follows it from there).
        std::function<void(StoryboardScene scene, QString text, QString voiceID, GenerationSourceOption source)> generateSpeech;
        // The scene's detail object (refresh: read afresh, else a copy read for the same media); none when it cannot
        // be had. Puts a kept take (frame false) or frame into the film: the failure text, or none.
        std::function<QCoro::Task<std::optional<JSONValue::Object>>(StoryboardScene scene, bool refresh)> sceneDetails;
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene, QString url, bool frame)> selectSceneTake;
        // The video input modes the edit tool names (none: the tool names none).
        std::function<QStringList()> videoInputModes;
        // The server's scene-edit tool takes cuts (the trim button shows).
        std::function<bool()> supportsClipTrimming;
        // The scene's project-engine start of that kind whose answer was lost is kept; Check again sends it as it
        // was (false: nothing kept); Make another lets it go, so the next start is priced and charged anew.
        std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> startKept;
        std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> checkAgainStart;
        std::function<void(const StoryboardScene &scene, StoryboardMediaType kind)> makeAnotherStart;
        // What the button over the kept start does by the rule of kept calls (none: Check again); Put away of one that
        // is never sent again; Look in My work (from the sheet).
        std::function<HeldCallButton(const StoryboardScene &scene, StoryboardMediaType kind)> heldStart;
        std::function<void(const StoryboardScene &scene, StoryboardMediaType kind)> putAwayStart;
        std::function<void(QWidget *from)> lookInMyWork;
        // The saved work whose changes may change what is kept, and the model whose generation, once it ends, frees
        // the buttons (none: nothing is watched).
        QPointer<SavedWork> keptStarts;
        QPointer<AppModel> generations;

        [[nodiscard]] static Services of(AppModel &model);
    };

    // What the creator gives.
    struct Setup {
        StoryboardScene scene;
        StoryboardProject project;
        std::vector<GenerationSourceOption> imageSources;
        std::vector<GenerationSourceOption> videoSources;
        std::vector<GenerationSourceOption> speechSources;
        QString imageSourceID;
        QString videoSourceID;
        QString speechSourceID;
        SceneInspectorTab tab = SceneInspectorTab::content;
        bool embedded = false;
    };

    SceneDetailModel(Setup setup, Services services, QObject *parent = nullptr);

    [[nodiscard]] const StoryboardScene &scene() const { return m_setup.scene; }
    [[nodiscard]] const Services &services() const { return m_services; }
    [[nodiscard]] const StoryboardProject &project() const { return m_setup.project; }
    [[nodiscard]] bool isEmbedded() const { return m_setup.embedded; }

    // Starts the load and both price asks (the sheet came into sight). Again after close() and a new appearance.
    void appear();
    [[nodiscard]] bool detailsLoaded() const { return m_loaded; }

    // The edits. Changes before the load has finished are refused (false).
    [[nodiscard]] const SceneEdits &edits() const { return m_edits; }
    bool setImagePrompt(const QString &text);
    bool setVideoPrompt(const QString &text);
    bool setDuration(qint64 seconds);
    bool setDialogue(std::vector<StoryboardDialogueLine> dialogue);
    bool setReferenceMode(const QString &mode);
    bool setOwnAudio(bool own);
    bool setCastIDs(QSet<QString> ids);
    // The frame prompt still holds the preview it was filled with: a save leaves the scene's prompt alone.
    [[nodiscard]] bool imagePromptFromPreview() const { return m_imagePromptFromPreview; }

    // The sources.
    [[nodiscard]] const std::vector<GenerationSourceOption> &imageSources() const { return m_setup.imageSources; }
    [[nodiscard]] const std::vector<GenerationSourceOption> &videoSources() const { return m_setup.videoSources; }
    [[nodiscard]] const std::vector<GenerationSourceOption> &speechSources() const { return m_setup.speechSources; }
    [[nodiscard]] const QString &imageSourceID() const { return m_setup.imageSourceID; }
    [[nodiscard]] const QString &videoSourceID() const { return m_setup.videoSourceID; }
    [[nodiscard]] const QString &speechSourceID() const { return m_setup.speechSourceID; }
    [[nodiscard]] std::optional<GenerationSourceOption> selectedImageSource() const;
    [[nodiscard]] std::optional<GenerationSourceOption> selectedVideoSource() const;
    [[nodiscard]] std::optional<GenerationSourceOption> selectedSpeechSource() const;
    void setImageSourceID(const QString &id);
    void setVideoSourceID(const QString &id);
    void setSpeechSourceID(const QString &id);

    [[nodiscard]] SceneInspectorTab selectedTab() const { return m_tab; }
    void setSelectedTab(SceneInspectorTab tab);

    // The project engine's prices; none while asked, for another source, or when none could be had.
    [[nodiscard]] std::optional<double> imageCost() const { return m_imageCost; }
    [[nodiscard]] std::optional<double> videoCost() const { return m_videoCost; }
    [[nodiscard]] bool imagePriceLoading() const { return m_imagePriceLoading; }
    [[nodiscard]] bool videoPriceLoading() const { return m_videoPriceLoading; }

    [[nodiscard]] bool hasUnsavedChanges() const;

    // Saving: the sheet closes on success (the embedded form asks its holder to close it too); a failure keeps
    // every edit. One save at a time; nothing before the details are loaded or with a blank frame prompt.
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool canSave() const;
    QCoro::Task<bool> save();
    // Saves, then starts the frame (or the clip) of the scene as the server holds it now on the chosen source;
    // nothing starts when the save failed.
    // A kept start of the frame (false) or clip: Check again sends it, nothing saved or priced.
    QCoro::Task<bool> saveAndGenerate(bool video);
    [[nodiscard]] bool startKept(bool video) const;
    // What the button over that kept start does (the rule of kept calls); none while nothing is kept.
    [[nodiscard]] HeldCallButton startHeld(bool video) const;
    // Over a kept start that is never sent again: Look in My work (from `from`, the sheet closing) and Put away.
    void lookInMyWork(QWidget *from) const;
    void putAwayStart(bool video);
    // Check again may be pressed: a start is kept and no generation is on its way (the scene being made, a blank
    // prompt or another source do not matter to the call as it was sent).
    [[nodiscard]] bool canCheckAgainStart(bool video) const;
    void makeAnotherStart(bool video);
    [[nodiscard]] SceneRegenerateBlock regenerateBlock(bool video) const;
    // Chooses a file and uploads it as the scene's frame, clip or voice track; one upload of a medium at a time,
    // and a file whose content is not of the medium's kind is refused before anything is sent. A refusal or a failed
    // upload or attach is said in uploadRefusal().
    QCoro::Task<> upload(StoryboardMediaType kind);
    [[nodiscard]] bool uploading(StoryboardMediaType kind) const { return m_uploads.contains(int(kind)); }
    [[nodiscard]] const std::optional<QString> &uploadRefusal() const { return m_uploadRefusal; }

    // The files for the chosen video tool (kept when the tool changes; no clip starts while one is of a kind the
    // tool cannot take, or more than it takes: `untakenInputs` names it, and the clip's start is blocked).
    [[nodiscard]] std::optional<VideoToolCapabilities> selectedVideoCapabilities() const;
    [[nodiscard]] const SceneModelInputs &modelInputs() const { return m_inputs; }
    [[nodiscard]] std::optional<QString> untakenInputs() const;
    // Chooses a file of the role's kind and adds it by the tool's rules; a cancelled choice, a file of another
    // kind (refused, said in uploadRefusal()) or a full role change nothing.
    QCoro::Task<> addVideoReference(ReferenceRole role);
    void removeVideoReference(QUuid id);
    void addKlingElement();
    void setKlingElementName(QUuid id, const QString &name);
    QCoro::Task<> addKlingElementFile(QUuid elementID, bool video);
    void removeKlingElement(QUuid id);
    void removeKlingElementFile(QUuid elementID, QUuid id);
    QCoro::Task<> addVoiceSample();
    void removeVoiceSample(QUuid id);
    void setNativeAudio(bool on);
    // The Audio tab: the lines that are spoken (as edited), where the scene's sound comes from, and the voice that
    // renders them. The voiceover starts on the selected speech source with the lines joined and the voice's id
    // (empty without one); it needs a source and a spoken line.
    [[nodiscard]] std::vector<StoryboardDialogueLine> spokenLines() const;
    [[nodiscard]] SceneAudioMode audioMode() const;
    [[nodiscard]] std::optional<StoryboardCharacter> voiceCharacter() const;
    [[nodiscard]] bool canGenerateVoiceover() const;
    void generateVoiceover();
    // One file choice for the tool's inputs runs at a time.
    [[nodiscard]] bool choosingInput() const { return m_choosingInput; }
    [[nodiscard]] QStringList videoInputModes() const;
    // The scene has a clip and the server can store its cuts.
    [[nodiscard]] bool canTrim() const;
    // The project's characters in its order.
    [[nodiscard]] std::vector<StoryboardCharacter> characters() const;

    // Asks the editor's holder to close it.
    void close();
    // Deletes the scene; closes when the deletion succeeded (true), stays as it is otherwise.
    QCoro::Task<bool> deleteScene();
    [[nodiscard]] bool isDeleting() const { return m_deleting; }

signals:
    // Something the views show changed.
    void changed();
    // The embedded form's unsaved-changes flag changed (never for its first value, never in the sheet).
    void dirtyChanged(bool dirty);
    void closeRequested();

private:
    QCoro::Task<> load();
    // A chosen local file whose content is of the kind; none when cancelled or refused (the refusal is kept).
    QCoro::Task<std::optional<QString>> chooseFileOf(StoryboardMediaType kind);
    [[nodiscard]] SceneSave pendingSave() const;
    // One save of the edits with the saving mark set meanwhile; CancellationError when the editor went meanwhile.
    QCoro::Task<bool> runSave();
    void applyScene(const StoryboardScene &scene);
    void refreshImagePrice();
    void refreshVideoPrice();
    void refreshPrice(StoryboardMediaType kind);
    [[nodiscard]] StoryboardScene base() const;
    bool edit();
    void touched();

    Setup m_setup;
    Services m_services;
    SceneEdits m_edits;
    SceneInspectorTab m_tab;
    bool m_loaded = false;
    bool m_imagePromptFromPreview = false;
    std::optional<double> m_imageCost;
    std::optional<double> m_videoCost;
    bool m_imagePriceLoading = true;
    bool m_videoPriceLoading = true;
    bool m_dirty = false;
    bool m_deleting = false;
    bool m_saving = false;
    QSet<int> m_uploads;
    std::optional<QString> m_uploadRefusal;
    SceneModelInputs m_inputs;
    bool m_choosingInput = false;
    TaskSlot m_load;
    KeyedTaskSlot<QString> m_imagePrice;
    KeyedTaskSlot<QString> m_videoPrice;
};

} // namespace tessary
