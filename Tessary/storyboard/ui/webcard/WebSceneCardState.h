#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/scenedetail/SceneVersions.h"
#include "Tessary/storyboard/ui/sheets/WebLayoutRules.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class SavedWork;
enum class HeldCallButton;

// What one web scene card holds besides what its layout gives it: hover, the prices it asked itself (once for each
// price key and sources while the card is shown, project engine only, the frame's before the clip's: the figures
// its buttons show, none until asked), the scene's detail object (read
// 2 s after the card appeared or on the first hover, whichever comes first), the Image/Video switch, the duration
// offer, the upload under way and the last failure. Every server road goes through its services. Main thread only.
class WebSceneCardState final : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::function<std::optional<StoryboardProjectSnapshot>()> snapshot;
        std::function<ProjectVideoSettings()> projectVideo;
        // The frame engines a scene may use, the film's labels of frame engine ids and the film's frame engine.
        std::function<std::vector<SceneImageEngine>()> sceneImageEngines;
        std::function<std::map<QString, QString>()> imageEngineLabels;
        std::function<std::optional<QString>()> projectImageProviderLabel;
        std::function<std::vector<StoryboardScene>()> scenes;
        std::function<std::vector<StoryboardCharacter>()> characters;
        std::function<JSONValue::Object()> projectMetadata;
        // The project engine's price of starting the frame or clip, asked with nothing charged: the price the start's
        // question asks.
        std::function<QCoro::Task<double>(StoryboardScene scene, StoryboardMediaType kind)> quoteSceneStart;
        std::function<QCoro::Task<std::optional<JSONValue::Object>>(StoryboardScene scene, bool refresh)> sceneDetails;
        // Drops one scene onto another; false with the reason in the activity text.
        std::function<QCoro::Task<bool>(QString movingUID, QString ontoUID)> moveScene;
        std::function<QCoro::Task<std::optional<QString>>(QStringList fileTypes)> chooseFile;
        std::function<QCoro::Task<bool>(StoryboardScene scene, QString path, StoryboardMediaType kind)> uploadMedia;
        // Saves the scene's cuts (none: the whole clip); the failure text, or none.
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene, std::vector<StoryboardCut> cuts)> saveCuts;
        std::function<QString()> activityText;
        std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> sceneBusy;
        std::function<bool()> generationBusy;
        // The model whose generation changes may end or start a busy run (none: nothing watched), so that the
        // card's buttons follow generationBusy at once.
        QPointer<AppModel> generationWatch;
        std::function<void(const StoryboardScene &scene, StoryboardMediaType kind, const GenerationSourceOption &source)> generate;
        std::function<void(const StoryboardScene &scene)> generateLastFrame;
        // The scene's project-engine start of that kind whose answer was lost is kept; Check again sends it as it was
        // (false: nothing sent); Make another lets it go, so that the next start is priced and charged anew. The saved
        // work whose changes may change what is kept (none: nothing watched).
        std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> startKept;
        std::function<bool(const StoryboardScene &scene, StoryboardMediaType kind)> checkAgainStart;
        std::function<void(const StoryboardScene &scene, StoryboardMediaType kind)> makeAnotherStart;
        // What the button over the kept start does by the rule of kept calls (none: Check again); Put away of one that
        // is never sent again; Look in My work (from the card).
        std::function<HeldCallButton(const StoryboardScene &scene, StoryboardMediaType kind)> heldStart;
        std::function<void(const StoryboardScene &scene, StoryboardMediaType kind)> putAwayStart;
        std::function<void(QWidget *from)> lookInMyWork;
        QPointer<SavedWork> keptStarts;
        // Moves the scene one place (the target read from the storyboard as it is now); false with the reason in the
        // activity text. Whether the server offers the move at all.
        std::function<QCoro::Task<bool>(StoryboardScene scene, bool earlier)> moveStep;
        std::function<bool()> canMove;
        // Saves a patch of the scene; its own failure text, or none.
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene, JSONValue::Object patch)> editScene;
        // Saves many scenes' patches (in batches); throws on the first failure.
        std::function<QCoro::Task<>(std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits)> editScenes;
        // Adds a character to the scene's cast or takes it out; throws on failure.
        std::function<QCoro::Task<>(StoryboardScene scene, QString name, bool add)> assignCast;
        // Puts a kept take (frame false) or frame into the film: the failure text, or none.
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene, QString url, bool frame)> selectSceneTake;
        // The film's shot, camera and lighting options.
        std::function<std::map<QString, QStringList>()> cinematography;
        // The free rewrite of the scene's text and the stop of its frame (story-chat actions, the storyboard reloaded
        // after them): the failure text, or none.
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene)> rewriteText;
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene)> stopFrame;
        // What the delayed detail read and the duration offer wait on.
        std::shared_ptr<Sleeper> sleeper;

        [[nodiscard]] static Services of(AppModel &model);
    };

    // What the layout gives the card on every refresh.
    struct Inputs {
        StoryboardScene scene;
        StoryboardProject project;
        WebSceneCardInputs placement;
        std::optional<GenerationSourceOption> imageSource;
        std::optional<GenerationSourceOption> videoSource;

        bool operator==(const Inputs &) const = default;
    };

    static constexpr std::chrono::milliseconds kDetailDelay{2000};
    static constexpr std::chrono::milliseconds kOfferTime{4000};

    WebSceneCardState(Inputs inputs, Services services, QObject *parent = nullptr);
    ~WebSceneCardState() override;

    // New values from the layout: a new price key or source drops the asked prices (asked again at once while the
    // card is shown), new media restart the detail wait.
    void setInputs(Inputs inputs);
    [[nodiscard]] const Inputs &inputs() const { return m_inputs; }
    [[nodiscard]] const StoryboardScene &scene() const { return m_inputs.scene; }
    [[nodiscard]] const Services &services() const { return m_services; }

    // The card came into the editor (the detail wait starts, the prices not asked for this key yet are asked) or left
    // it (its waits end).
    void appear();
    void disappear();

    void hoverChanged(bool hovering);
    [[nodiscard]] bool hovering() const { return m_hovering; }

    // --- Prices
    [[nodiscard]] QString priceKey() const;
    [[nodiscard]] std::optional<double> askedImagePrice() const { return m_askedImagePrice; }
    [[nodiscard]] std::optional<double> askedVideoPrice() const { return m_askedVideoPrice; }
    [[nodiscard]] const std::optional<QString> &askedPricesFor() const { return m_askedPricesFor; }
    // The price a frame (false) or clip (true) button shows: the engine's own, once asked.
    [[nodiscard]] std::optional<double> shownPrice(bool video) const;
    QCoro::Task<> askPrices();
    void resetPrices();

    // --- Detail
    [[nodiscard]] const std::optional<JSONValue::Object> &detail() const { return m_detail; }
    [[nodiscard]] int detailReads() const { return m_detailReads; }
    QCoro::Task<> loadDetail();

    // --- Media
    [[nodiscard]] bool showVideo() const { return m_showVideo; }
    void setShowVideo(bool showVideo);
    [[nodiscard]] WebCardBusy busyMedia() const;
    [[nodiscard]] bool generationBusy() const;
    [[nodiscard]] std::optional<QString> frameBlockReason() const;
    [[nodiscard]] std::optional<QString> clipBlockReason() const;
    [[nodiscard]] std::optional<QString> failureReason() const;
    [[nodiscard]] std::vector<WebCardStatusDot> statusDots() const;
    [[nodiscard]] StoryboardDurations durations() const;
    // Draws the frame (false) or shoots the clip (true) on the chosen source; nothing without one. While a start of
    // that medium is kept, Check again instead: the kept call as it was sent, nothing priced or asked; or over a kept
    // start that is never sent again, Look in My work (from `from`), nothing sent.
    void generate(bool video, QWidget *from = nullptr);
    // A project-engine start of the frame (false) or clip whose answer was lost is kept.
    [[nodiscard]] bool startKept(bool video) const;
    // What the paid button over that kept start does (the rule of kept calls); none while nothing is kept.
    [[nodiscard]] HeldCallButton startHeld(bool video) const;
    // "Put away" of a kept start that is never sent again: its receipt goes, the button prices anew.
    void putAway(bool video);
    // What the frame's (false) or clip's paid button offers now.
    [[nodiscard]] WebCardStartButton startButton(bool video) const;
    // The paid road's lost text while a start of either medium is kept; none otherwise.
    [[nodiscard]] std::optional<QString> lostText() const;
    // "Make another · charged again": the kept start of that medium is let go (kept in Activity), the button prices anew.
    void makeAnother(bool video);
    // Makes this scene's last frame, or (linked) that of the scene it follows.
    void generateLastFrame(bool linked);

    // --- Drag and drop, uploads and trims
    // Whether a drag of these items from this program may drop here; starts the move when it may (true).
    bool handleDrop(const QStringList &items);
    [[nodiscard]] bool dropTarget() const { return m_dropTarget; }
    void setDropTarget(bool over);
    // Picks a file of the kind, checks its content and puts it into the scene. One upload at a time.
    QCoro::Task<> upload(StoryboardMediaType kind);
    QCoro::Task<> uploadFile(QString path, StoryboardMediaType kind);
    // The trimmer's save: the one kept window, or none for the whole clip.
    QCoro::Task<bool> saveTrim(std::optional<StoryboardCut> cut);

    // --- The header: moves, length and its offer
    [[nodiscard]] bool canMove() const;
    // One place earlier or later; nothing while another move (or any card work) runs.
    QCoro::Task<> move(bool earlier);
    [[nodiscard]] qint64 minimumSeconds() const;
    [[nodiscard]] qint64 maximumSeconds() const;
    // Saves the typed length (clamped to the bounds); text without digits or the current length sends nothing. A
    // saved length is offered for every scene for 4 s when the storyboard has two or more.
    QCoro::Task<> commitDuration(QString text);
    // The length typed, set through the text interface or pasted: saved as commitDuration saves it, one save at a
    // time; a length changed while one is saved is saved after it (the last one counts).
    void editDuration(QString text);
    [[nodiscard]] std::optional<qint64> offerAll() const { return m_offerAll; }
    void showDurationOffer(qint64 seconds);
    void withdrawDurationOffer(qint64 seconds);
    QCoro::Task<> applyDurationToAll(qint64 seconds);

    // --- Cast, chips and versions
    [[nodiscard]] WebCardCast cast() const;
    QCoro::Task<> setCastMember(QString name, bool add);
    [[nodiscard]] std::map<QString, QStringList> cinematography() const;
    // Saves a chip's value (empty clears it) and reads the detail again on success; refused while another chip or
    // any other card work saves.
    QCoro::Task<> setChip(QString key, QString value);
    [[nodiscard]] std::vector<SceneVersion> versions(bool clip) const;
    // Whether the clip's versions show (the clip is on view), else the frame's.
    [[nodiscard]] bool versionsOfClip() const;
    [[nodiscard]] const std::optional<QString> &choosingVersion() const { return m_choosingVersion; }
    // Puts a version into the film; the current one, or any while a choice runs, does nothing.
    QCoro::Task<> chooseVersion(QString url, bool clip);

    // --- Dialogue and its editor
    [[nodiscard]] bool showsVoiceHints() const;
    // Saves the opposite of what a switch showed ("voice_hints", "asmr"); refused while other card work runs.
    QCoro::Task<> toggleSceneFlag(QString key, bool current);
    [[nodiscard]] bool editing() const { return m_editing; }
    void setEditing(bool editing);
    // The scene editor's save: an empty patch closes it; a refusal throws its text ("The scene was not saved." when
    // the edit gave none) and keeps it open.
    QCoro::Task<> saveSceneEdits(JSONValue::Object patch);

    // --- The prompts section
    // Saves the typed text of one prompt ("image_prompt", "last_frame_prompt", "video_prompt") as it is, a patch of
    // that key alone; true when saved. Refused (false, nothing sent) while other card work runs or for a prompt the
    // card holds only in part. A refusal of the service shows on the failure line.
    QCoro::Task<bool> savePrompt(QString key, QString text);
    // The engine chips: the frame (false) or video (true) engine the scene shows; a choice saves the engine id ("" for
    // the film's), refused while other card work runs; a refusal shows on the failure line.
    [[nodiscard]] WebEngineChip engineChip(bool video) const;
    QCoro::Task<> setEngineOverride(QString key, QString value);

    // --- The action row
    [[nodiscard]] bool rewriting() const { return m_rewriting; }
    // The free rewrite, one at a time; its failure shows on the card.
    QCoro::Task<> rewriteText();
    // Stops the frame being drawn ("stop-frame" while it runs).
    QCoro::Task<> stopFrame();
    [[nodiscard]] std::optional<QString> generationHint() const;

    // "upload", "move", "duration", "cast" or a chip's key while that runs; none when idle.
    [[nodiscard]] const std::optional<QString> &busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    void setFailure(std::optional<QString> failure);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runPriceAsk(QString key, CancellationToken token);
    QCoro::Task<> waitThenLoadDetail(CancellationToken token);
    QCoro::Task<> runMove(QString moving);
    // One scene edit of the card under `busyKey`: refused while other card work runs; a refusal on the failure line
    // ("The scene was not saved." when it names nothing). True when saved.
    QCoro::Task<bool> savePatch(QString busyKey, JSONValue::Object patch);
    // One piece of card work under `busyKey` (the caller refuses it while other card work runs): what it fails with,
    // or throws, on the failure line.
    QCoro::Task<> runBusy(QString busyKey, std::function<QCoro::Task<std::optional<QString>>()> work);
    // Sends one edit of the scene: none once saved, else why not ("The scene was not saved." when it names nothing).
    QCoro::Task<std::optional<QString>> sendEdit(JSONValue::Object patch);
    // The scene's detail as the server gives it (`refresh`: read anew); none where the read fails.
    QCoro::Task<std::optional<JSONValue::Object>> readDetail(bool refresh);
    QCoro::Task<> withdrawAfterWait(qint64 seconds);
    void setBusy(std::optional<QString> busy);
    [[nodiscard]] std::optional<StoryboardProjectSnapshot> snapshot() const;

    Inputs m_inputs;
    Services m_services;
    bool m_appeared = false;
    bool m_hovering = false;
    bool m_dropTarget = false;
    bool m_showVideo = true;
    std::optional<double> m_askedImagePrice;
    std::optional<double> m_askedVideoPrice;
    std::optional<QString> m_askedPricesFor;
    std::optional<JSONValue::Object> m_detail;
    bool m_detailLoading = false;
    int m_detailReads = 0;
    std::optional<qint64> m_offerAll;
    // Whether a start of the frame and of the clip was kept at the last look.
    std::pair<bool, bool> m_kept;
    bool m_generationBusy = false;
    std::optional<QString> m_choosingVersion;
    bool m_editing = false;
    bool m_rewriting = false;
    std::optional<QString> m_busy;
    std::optional<QString> m_failure;
    // A length edited and not sent yet.
    std::optional<QString> m_durationDraft;
    bool m_savingDuration = false;
    std::optional<qint64> m_sentDuration;
    KeyedTaskSlot<QString> m_priceAsk;
    KeyedTaskSlot<QString> m_detailWait;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Ends the offers' waits when the card goes.
    CancellationSource m_waits;
};

} // namespace tessary
