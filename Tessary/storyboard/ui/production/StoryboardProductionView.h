#pragma once

#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/ProductionController.h"
#include "Tessary/storyboard/ui/production/ProductionLayout.h"
#include "Tessary/storyboard/ui/production/ProductionSheets.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <tuple>

class QLabel;
class QMessageBox;
class QScrollArea;
class QWindow;

namespace tessary {

class AppModel;
class FinalFilmBlock;
class MediaDownload;
class WebStyleLayout;
class ProjectViewSwitch;
class ProductionStageRail;
class FilmStatusPill;
class TessaryButton;
class StoryboardWebStepper;
class ReferenceSlotsBatch;
class StoryboardProviderBar;
class UnsupportedProjectView;
class StoryboardScriptPreview;
class StoryboardScriptProgress;
class ScriptStepScenes;
class ProductionStageScroll;
class ProductionFloatingDock;
class ProductionDock;
class EstimatePanel;
class FloatingInspector;
class ProductionFailedBanner;
class WindowMetrics;
class StepSummaryBar;
class CastStep;
class ReferenceStep;
class ProviderBarState;
class SceneListWidget;
class AgentProductionReadiness;
class FilmInspector;
class SceneInspector;
class CharacterInspector;
class ReferenceCardInspector;
class ReferenceSlotInspector;
class EngineSwitchDialogs;
class RussianSpeechBanner;
class AssemblyStep;
class DraftSheetCard;
class NeedsAttentionView;
class ScriptFailureActions;

// A stand-in panel: a symbol, a title and a line under it, centred. For the parts of the storyboard screens whose
// views have not landed.
class ProductionPlaceholder final : public QWidget {
    Q_OBJECT

public:
    ProductionPlaceholder(const QString &symbol, const QString &title, const QString &detail, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setDetail(const QString &detail);
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    // A view of its own in place of the symbol and texts (which keep their values); none: the texts again.
    void setBody(QWidget *body);
    [[nodiscard]] QWidget *body() const { return m_body; }

private:
    QLabel *m_glyph;
    QLabel *m_title;
    QLabel *m_detail;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// The production view of one storyboard project. Stand-alone (the storyboard workspace's screen): the header bar over
// the working area, with the refresh of the open storyboard. Embedded (the story-chat workspace): the working area of
// the stage it is given. Its state, its frame's work and its sheets and confirmations live as long as the view.
class StoryboardProductionView final : public QWidget {
    Q_OBJECT

public:
    // What the creator gives beside the project: the embedding workspace's stage, its navigation and its shoot-all
    // action; all none for the stand-alone form.
    struct Options {
        std::optional<QString> embeddedStage;
        std::function<void(const QString &stage)> onNavigate;
        std::optional<StepSummaryBarModel::Action> shootAll;
        // The shell's asset viewer (RootActions::openAsset); none: the view's own asset sheet.
        std::function<void(const GeneratedAsset &asset)> openAsset;
    };

    // Over the model's services (`model` none: a view that reads nothing).
    StoryboardProductionView(AppModel *model, StoryboardProject project, Options options, QWidget *parent = nullptr);
    // Over the given services (tests).
    StoryboardProductionView(AppModel *model, StoryboardProject project, Options options, ProductionServices services,
        QWidget *parent = nullptr);
    ~StoryboardProductionView() override;

    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    // The same project read again (a new title): the header follows; the work keyed by the project stays.
    void setProject(const StoryboardProject &project);
    // The embedding workspace shows another stage.
    void setEmbeddedStage(std::optional<QString> stage);
    // The embedding workspace's Shoot all changed (its price, hint, or whether it may run).
    void setShootAll(std::optional<StepSummaryBarModel::Action> action);
    [[nodiscard]] const Options &options() const { return m_options; }

    [[nodiscard]] ProductionState &state() { return *m_state; }
    [[nodiscard]] ProductionController &controller() { return *m_controller; }
    [[nodiscard]] ProductionSheetPresenter &sheets() { return *m_sheets; }
    [[nodiscard]] ProductionConfirmations &confirmations() { return *m_confirmations; }

    // The header bar (none in the embedded form) and its title; the working area's notice of a failed or unsupported
    // load; the stand-in of the stage content.
    [[nodiscard]] QWidget *headerBar() const { return m_header; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    // The film header's pieces (the stand-alone form): back to the list, the summary line, the model's activity
    // line, the status pill and the count of clips still being saved.
    [[nodiscard]] TessaryButton *backButton() const { return m_back; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QLabel *activityLabel() const { return m_activity; }
    [[nodiscard]] FilmStatusPill *statusPill() const { return m_statusPill; }
    [[nodiscard]] QLabel *savingLabel() const { return m_saving; }
    // The switch to the film's story chat with its director, in the header of a film started with a director (the
    // stand-alone form only); none otherwise.
    [[nodiscard]] ProjectViewSwitch *viewSwitch() const { return m_viewSwitch; }
    // The needs-attention state of a film that could not be loaded (the stand-alone centre) and its message.
    [[nodiscard]] QLabel *notice() const { return m_notice; }
    [[nodiscard]] NeedsAttentionView *needsAttention() const { return m_needsAttention; }
    [[nodiscard]] ProductionPlaceholder *stagePlaceholder() const { return m_stage; }
    // The switch that sends scene storyboards to the video engine, above the web-style editor's video step; none before
    // that step showed (the embedded Video step has it in the director's plan).
    [[nodiscard]] QWidget *boardReferencesToggle() const { return m_boardReferences; }
    // The film's engine and settings bar over the web-style layout (the stand-alone form only).
    [[nodiscard]] StoryboardProviderBar *providerBar() const { return m_providerBar; }
    // The web-style editor of the stand-alone form (toolbar, cast panel, provider bar, final video, filmstrip), in
    // place of the stage content; none in the embedded form or without a model.
    [[nodiscard]] WebStyleLayout *webLayout() const { return m_web; }
    [[nodiscard]] QScrollArea *webScroll() const { return m_webScroll; }
    // Reads the film's narrator from its settings and keeps it in the state (a failed read keeps what was there).
    QCoro::Task<> loadNarratorInfo();
    // Saves the finished film to a file the person chooses, named after the project (".mp4"); returns when done.
    QCoro::Task<> saveFinalVideo(QUrl film);
    [[nodiscard]] MediaDownload *stageDownload() const { return m_stageDownload; }
    // The film's reference batch: proposals handed to it are priced as one total, which waits for its confirmation
    // (the batches' confirmingReferenceBatch); none until proposals were first handed over.
    [[nodiscard]] ReferenceSlotsBatch *referenceBatch() const { return m_referenceBatch; }
    // Prices the proposals as one batch and asks to confirm its total; over a held draw of the open board, checks the
    // held draws again instead (nothing priced or asked).
    void startReferenceBatch(std::vector<StoryboardReferenceSlot> proposals);
    // Draws the priced batch once its question was confirmed (nothing while it draws already).
    void runReferenceBatch();
    // The review of the film's freshly written script, shown in place of the working area while the film is marked
    // for review (the stand-alone form only); none otherwise.
    [[nodiscard]] StoryboardScriptPreview *scriptPreview() const { return m_scriptPreview; }
    // The progress of the film's script while the service writes it (or its failure), in place of the working area
    // (the stand-alone form only, for the open film); none until first shown.
    [[nodiscard]] StoryboardScriptProgress *scriptProgress() const { return m_scriptProgress; }
    // The script step's scenes with their inline editor, in place of the stage's stand-in while the script stage is
    // active (the stand-alone form only, for the open film with scenes); none until first shown.
    [[nodiscard]] ScriptStepScenes *scriptStep() const { return m_scriptStep; }
    // Under the failure of a film's script: the paid "Try again" and "Back to projects" (none until first shown).
    [[nodiscard]] ScriptFailureActions *scriptFailureActions() const { return m_scriptActions; }
    // The service's reason why the film's script failed, once read (none: the generic text shows).
    [[nodiscard]] const std::optional<QString> &scriptError() const { return m_scriptError; }
    // Reads that reason from the film's story-chat thread ("project_settings"); any failure on the way keeps what
    // was there, and nothing is said.
    QCoro::Task<> loadScriptFailureReason();
    // Ends the review of a freshly written script: the mark goes and the working area comes back at once.
    void finishScriptReview();

    // The state shown for a project of a workflow this workspace cannot edit, while the load says so.
    [[nodiscard]] UnsupportedProjectView *unsupportedView() const { return m_unsupported; }
    // The finished film's block in the film inspector, shown while the open storyboard has a final film; none
    // before the film inspector first showed.
    [[nodiscard]] FinalFilmBlock *finalFilmBlock() const;
    // Hands the finished film to the asset viewer as a fresh video asset (a new id at every opening) with the
    // project's title and the first film scene's frame as its poster.
    void openFinalFilm(const QUrl &film);
    // Shows a piece of work: the shell's asset viewer, else the view's own asset sheet.
    void presentAsset(GeneratedAsset asset);

    // Re-reads what the model holds (the notice, the stand-in's stage); the model's changes call it.
    void refreshContent();

    // The working area under the header block: the stage scroll (or the web-style editor) with the floating dock
    // under it, and the inspector beside it (a column) or over its trailing side (floating, in narrow windows).
    [[nodiscard]] QWidget *workArea() const { return m_workArea; }
    [[nodiscard]] ProductionStageScroll *stageScroll() const { return m_stageScroll; }
    [[nodiscard]] ProductionFloatingDock *floatingDock() const { return m_dock; }
    // The production dock inside the floating frame (rail form only).
    [[nodiscard]] ProductionDock *productionDock() const { return m_productionDock; }
    // The "Run estimate" box at the top of the web-style editor's Frames and Video steps (none before either
    // showed).
    [[nodiscard]] EstimatePanel *estimatePanel() const { return m_estimatePanel; }
    [[nodiscard]] QWidget *inspectorColumn() const { return m_inspectorColumn; }
    [[nodiscard]] FloatingInspector *floatingInspector() const { return m_floatingInspector; }
    // The inspector's content, in the column or floating (one widget, so what it shows stays as it moves).
    [[nodiscard]] ProductionPlaceholder *inspector() const { return m_inspector; }
    [[nodiscard]] ProductionFailedBanner *failedBanner() const { return m_banner; }
    // The summary bar over the embedded step (none before the first bar was shown).
    [[nodiscard]] StepSummaryBar *summaryBar() const { return m_summaryBar; }
    // The film's engine and resolution settings as the embedded steps' bars change them (their writer, the engine
    // switch and its questions); none in the stand-alone form, whose provider bar keeps its own.
    [[nodiscard]] ProviderBarState *filmSettings() const { return m_filmSettings; }
    [[nodiscard]] EngineSwitchDialogs *engineDialogs() const { return m_engineDialogs; }
    // The Russian-speech advice under the Video bar, while it is shown.
    [[nodiscard]] RussianSpeechBanner *russianBanner() const { return m_russianBanner; }
    // The Video bar's engine choice: an engine the film's list does not hold does nothing; otherwise the Russian
    // speech advice or the switch confirmation asks first (nothing is sent yet).
    void chooseVideoEngine(const QString &engineID);
    // The Frames and Video steps' scene list of the embedded stages, and the director's plan over it on the Video
    // step (none before either step first showed).
    [[nodiscard]] SceneListWidget *sceneList() const { return m_sceneList; }
    [[nodiscard]] AgentProductionReadiness *directorPlan() const { return m_directorPlan; }
    // The Frames step's offer of a draft sheet of the whole film, over its scene list (none before that step showed).
    [[nodiscard]] DraftSheetCard *draftSheetCard() const { return m_draftSheet; }
    // The film's narration card over the embedded Video step's scenes (none before that step showed, or when the
    // program has no narration card).
    [[nodiscard]] QWidget *narrationCard() const { return m_narrationCard; }
    // The assembly step of the embedded export stage (none before it first showed).
    [[nodiscard]] AssemblyStep *assemblyStep() const { return m_assembly; }
    // The film inspector in the inspector while it has no other subject (none before it first showed).
    [[nodiscard]] FilmInspector *filmInspector() const { return m_filmInspector; }
    // The scene inspector while a scene of the Frames or Video step is inspected (none before it first showed).
    [[nodiscard]] SceneInspector *sceneInspector() const { return m_sceneInspector; }
    // A scene's frame (image) or clip (video) with the chosen frame or video source; the source's road prices it and
    // asks first. Nothing while a generation runs or without a source.
    void generateScene(const StoryboardScene &scene, StoryboardMediaType kind);
    // A card's clip tool, situational action or row button; a "Scene operations" entry. Each sets the state that
    // presents its sheet, or starts its work (the uploads choose their file first).
    void runSceneTool(SceneToolButton::Id id, const StoryboardScene &scene);
    void runSceneOperation(SceneOperation::Id id, const StoryboardScene &scene);
    // Watch: the cut player for a clip with saved cuts on the clip steps, else the asset viewer with the scene's
    // frame or clip, else the scene sheet. Open frame: the frame in the asset viewer (nothing without one).
    void watchScene(const StoryboardScene &scene);
    void openFramePicture(const StoryboardScene &scene);
    // The scene's frame or clip from a file the person chooses; a cancelled chooser, or a file that is no picture
    // or movie by its content, sends nothing. Returns when the upload is done.
    QCoro::Task<> uploadSceneFile(StoryboardScene scene, StoryboardMediaType kind);
    // Stops the scene's frame being drawn; a refusal goes to the activity line.
    QCoro::Task<> stopFrame(StoryboardScene scene);
    // The character inspector while a character of the Cast step is inspected (none before it first showed).
    [[nodiscard]] CharacterInspector *characterInspector() const { return m_characterInspector; }
    [[nodiscard]] ReferenceCardInspector *referenceInspector() const { return m_referenceInspector; }
    [[nodiscard]] ReferenceSlotInspector *slotInspector() const { return m_slotInspector; }
    // Shows a scene in the inspector.
    void inspectScene(const StoryboardScene &scene);
    // A card's "Open scene": the scene sheet stand-alone, the inspector (shown) when embedded.
    void openScene(const StoryboardScene &scene);
    // A card's continuation offer: the scene after `index` in the storyboard as it is now becomes a continuation of
    // the one before (its clip stays as it is); nothing when the storyboard has no scene there any more.
    void makeContinuation(qsizetype index);
    // The full card's callbacks for a scene.
    [[nodiscard]] SceneCardActions sceneCardActions(const StoryboardScene &scene);
    // "Details": the scene opens in place under its card, or closes; unsaved edits of the open one ask first.
    void toggleSceneDetails(const StoryboardScene &scene);
    // The scene inspector's "Open scene details": on the embedded Frames and Video steps the scene opens in place
    // (nothing when it is open already) and the step scrolls to it; elsewhere the scene sheet.
    void openSceneDetails(const StoryboardScene &scene);
    // The cast and continuity step of the embedded cast stage (none before it first showed).
    [[nodiscard]] CastStep *castStep() const { return m_castStep; }
    // The reference board step of the embedded references stage (none before it first showed).
    [[nodiscard]] ReferenceStep *referenceStep() const { return m_referenceStep; }
    // The view's side of the layout decisions as it stands now.
    [[nodiscard]] ProductionLayoutState layoutState() const;
    // What the decisions read of the model: the film's scenes and snapshot only while this film is the open one.
    [[nodiscard]] ProductionInputs layoutInputs() const;

    // The stage rail under the header while the web-style editor is not shown, and the web stepper over that
    // editor while it is (the stand-alone form only; the stepper only with a model); none in the embedded form.
    [[nodiscard]] ProductionStageRail *stageRail() const { return m_rail; }
    [[nodiscard]] StoryboardWebStepper *webStepper() const { return m_stepper; }
    // A step's move to another stage: the embedding workspace's navigation when there is one, else the stage shown.
    void goToStage(const QString &stage);
    // What a web stepper stage's action does: the character sheet, a batch asked of the toolbar, the export sheet
    // or saving the assembled film.
    void runWebStage(const QString &stage);

    // --- Batches
    // The server's price of the active step's next frames or clips batch (none unless priced for this film, account,
    // kind and the project engine as the step's source).
    [[nodiscard]] std::optional<double> batchEstimate() const;
    // A step's batch action: a saved batch continues at once, anything else asks "Confirm this estimate?" first.
    void runStageBatch();
    // The batch of the board's proposals, made once (the reference step's row and the toolbar follow it).
    ReferenceSlotsBatch *ensureReferenceBatch();
    // The estimate the step's question shows now: this film, the active step, the priced scenes and their total.
    [[nodiscard]] ShownEstimate shownEstimate() const;
    // The start of the active step's batch (a saved batch resumes first); frames and clips approve exactly
    // `approval` (the estimate the person confirmed) together with a queue that holds items, and nothing without one.
    void startBatch(std::optional<double> approval = std::nullopt);
    // Prices every character without a main picture or portrait, one after another, then asks "Generate
    // Characters"; the first failed price stops with an alert and nothing started.
    QCoro::Task<> quotePortraits();
    // The server's estimate of the remaining shooting time (the video step's "Time"), keyed by the price request
    // key + "/eta"; nothing is asked off the video step. A load cancelled meanwhile (the key changed) changes nothing
    // once its answer comes.
    QCoro::Task<> loadShootETA(CancellationToken token = {});
    // Prices the active step's scenes again (clips on "videos", frames elsewhere); nothing waits for it.
    void refreshPrices();

    // The director picker opened for a sheet's request, while it is open.
    [[nodiscard]] QDialog *directorPicker() const { return m_directorPicker; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void followModel();
    void followWindow();
    void openDirectorPicker();
    void syncViewSwitch();
    void syncStages(bool webShown);
    void syncFilmHeader();
    [[nodiscard]] bool showsScriptReview() const;
    void insertStageContent(QWidget *widget, int stretch = 0);
    void syncInspector(const ProductionInputs &inputs, const ProductionLayoutState &view);
    void followScrollRequest();
    void followShootETA();
    void followScriptStep();
    // The "Discard changes?" question of a waiting switch and the switch it asks about, one per guard.
    struct DiscardQuestion {
        QPointer<QMessageBox> box;
        QUuid asked;
    };
    void syncScriptGuard();
    // The scene open in place on the Frames and Video steps: the question while a switch waits, then the scroll.
    void syncVideoGuard();
    void followDiscardQuestion(DiscardQuestion &question, std::optional<ScriptSwitch> ProductionState::Guards::*field,
        const char *name, std::function<void(bool discard)> answer);
    void syncSummaryBar(const ProductionInputs &inputs, bool shown);
    void syncProductionDock(const ProductionInputs &inputs, bool shown);
    void syncEstimatePanel();
    void syncRussianBanner(bool videoBarShown);
    void makeSceneList();
    void syncSceneList(const ProductionInputs &inputs);
    void syncFilmInspector(bool shown, const ProductionInputs &inputs, const StoryboardReferenceBoard &board);
    [[nodiscard]] QWidget *makeSceneStoryboardButton(const StoryboardScene &scene, QWidget *parent);
    [[nodiscard]] bool syncSceneInspector(const QString &sceneID, const ProductionInputs &inputs);
    // What the scenes' tools read of the model and the view: the film's part (the sources there, a generation under
    // way, what the shoot tool takes, the insert and delete tools), then one scene's on top of it (its frame or clip
    // under way, their prices with the chosen sources, the snapshot's failure reason).
    [[nodiscard]] SceneToolInputs filmToolInputs(const ProductionInputs &inputs) const;
    [[nodiscard]] SceneToolInputs sceneToolInputs(const StoryboardScene &scene, const ProductionInputs &inputs,
        SceneToolInputs film) const;
    // The inspector panels' own actions: the inspector hidden (the View menu's switch), and another subject of a
    // panel's list shown in it.
    [[nodiscard]] std::function<void()> hideInspectorAction();
    [[nodiscard]] std::function<void(const QString &)> inspectAction(
        std::optional<QString> ProductionState::Inspector::*subject);
    [[nodiscard]] bool syncCharacterInspector(const QString &characterID, const ProductionInputs &inputs);
    [[nodiscard]] bool syncReferenceInspector(const QString &cardID, const StoryboardReferenceBoard &board);
    [[nodiscard]] bool syncSlotInspector(const QString &slotID, const StoryboardReferenceBoard &board);
    // "Remove" of the removal question: the card off the board; once it is gone the inspector moves on.
    QCoro::Task<> removeReference(StoryboardReferenceCard card);
    // "Upload a replacement" of the inspected card: why the file chosen was not taken or not sent, none otherwise.
    QCoro::Task<std::optional<QString>> replaceReferencePicture(StoryboardReferenceCard card);
    [[nodiscard]] ProductionConfirmationActions confirmationActions();
    void startConfirmedPortraits(double credits);
    void buyCredits(double need, std::function<void()> afterPurchase);
    void showUnsupported(const std::optional<QString> &mode);
    [[nodiscard]] QString text(const char *english) const;

    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    Options m_options;
    ProductionState *m_state;
    ProductionController *m_controller;
    ProductionSheetPresenter *m_sheets = nullptr;
    ProductionConfirmations *m_confirmations = nullptr;
    QWidget *m_header = nullptr;
    TessaryButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_activity = nullptr;
    // By scene id: why the file last chosen for the scene card's upload was not taken or not sent.
    std::map<QString, QString> m_uploadRefusals;
    FilmStatusPill *m_statusPill = nullptr;
    QLabel *m_saving = nullptr;
    ProductionStageRail *m_rail = nullptr;
    StoryboardWebStepper *m_stepper = nullptr;
    ProjectViewSwitch *m_viewSwitch = nullptr;
    QLabel *m_notice = nullptr;
    NeedsAttentionView *m_needsAttention = nullptr;
    ScriptFailureActions *m_scriptActions = nullptr;
    std::optional<QString> m_scriptError;
    KeyedTaskSlot<QString> m_scriptReasonTask;
    DraftSheetCard *m_draftSheet = nullptr;
    QWidget *m_narrationCard = nullptr;
    AssemblyStep *m_assembly = nullptr;
    ProductionPlaceholder *m_stage = nullptr;
    UnsupportedProjectView *m_unsupported = nullptr;
    std::optional<QUrl> m_unsupportedURL;
    QWidget *m_providerBarFrame = nullptr;
    QWidget *m_boardReferences = nullptr;
    StoryboardProviderBar *m_providerBar = nullptr;
    ReferenceSlotsBatch *m_referenceBatch = nullptr;
    StoryboardScriptPreview *m_scriptPreview = nullptr;
    WebStyleLayout *m_web = nullptr;
    QScrollArea *m_webScroll = nullptr;
    MediaDownload *m_stageDownload = nullptr;
    bool m_narratorRead = false;
    // The window left no room beside the inspector at the last layout (syncInspector).
    bool m_inspectorCramped = false;
    // The inspector is being closed for such a window (its switch not yet told).
    bool m_inspectorClosing = false;
    StoryboardScriptProgress *m_scriptProgress = nullptr;
    ScriptStepScenes *m_scriptStep = nullptr;
    QPointer<QWindow> m_window;
    QPointer<WindowMetrics> m_metrics;
    QWidget *m_workArea = nullptr;
    QWidget *m_mainColumn = nullptr;
    ProductionStageScroll *m_stageScroll = nullptr;
    ProductionFloatingDock *m_dock = nullptr;
    ProductionDock *m_productionDock = nullptr;
    EstimatePanel *m_estimatePanel = nullptr;
    QWidget *m_inspectorColumn = nullptr;
    FloatingInspector *m_floatingInspector = nullptr;
    ProductionPlaceholder *m_inspector = nullptr;
    ProductionFailedBanner *m_banner = nullptr;
    KeyedTaskSlot<QString> m_etaTask;
    StepSummaryBar *m_summaryBar = nullptr;
    // The "Discard changes?" question of each guard.
    DiscardQuestion m_scriptQuestion;
    DiscardQuestion m_videoQuestion;
    std::optional<QString> m_guardedScene;
    CastStep *m_castStep = nullptr;
    ReferenceStep *m_referenceStep = nullptr;
    ProviderBarState *m_filmSettings = nullptr;
    SceneListWidget *m_sceneList = nullptr;
    AgentProductionReadiness *m_directorPlan = nullptr;
    FilmInspector *m_filmInspector = nullptr;
    SceneInspector *m_sceneInspector = nullptr;
    CharacterInspector *m_characterInspector = nullptr;
    ReferenceCardInspector *m_referenceInspector = nullptr;
    ReferenceSlotInspector *m_slotInspector = nullptr;
    EngineSwitchDialogs *m_engineDialogs = nullptr;
    RussianSpeechBanner *m_russianBanner = nullptr;
    std::optional<std::tuple<QString, QString, bool>> m_russianBannerShown;
    KeyedTaskSlot<QString> m_resolutionRatesTask;
    QPointer<QDialog> m_directorPicker;
};

} // namespace tessary
