#include "tests/app/gallery/ScreenGallery.h"
#include "tests/app/gallery/AccessibleNames.h"

#include "Tessary/tools/catalogue/CatalogVoiceField.h"
#include "Tessary/app/AppController.h"
#include "Tessary/app/ChatWindowManager.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibraryScreenState.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/billing/AccountSheets.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatSidebar.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/create/studio/ComposerView.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/ui/SettingsKeys.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/films/FilmBoard.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/films/MyFilmsGrid.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/folders/FolderAccess.h"
#include "tests/app/gallery/StudioKitGallery.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/projects/EditLabStart.h"
#include "Tessary/editstudio/projects/EditStudioFilmRow.h"
#include "Tessary/editstudio/projects/StudioStartCards.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/editlab/jobs/EditLabVoiceRecorder.h"
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/looks/LookCatalogue.h"
#include "Tessary/editstudio/inspector/AnimationTab.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/inspector/VisualTab.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/AudioPanel.h"
#include "Tessary/editstudio/library/EffectsPanels.h"
#include "Tessary/editstudio/studio/EditStudio.h"
#include "Tessary/editstudio/studio/PlayerView.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/PreviewReach.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/editlab/preview/PreviewFrameSink.h"
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/directors/AgentTrainingConversation.h"
#include "Tessary/directors/AgentTrainingView.h"
#include "Tessary/directors/DirectorBriefView.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/directors/SectionIntro.h"
#include "Tessary/directors/ShowcasePlayerSheet.h"
#include "Tessary/directors/StyleShelf.h"
#include "Tessary/directors/StyleWaySheet.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/tools/runs/ProviderFieldControls.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/model/ProviderLibraryParser.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/cast/CastLibrarySheet.h"
#include "Tessary/storyboard/ui/cast/CharacterDrawPanel.h"
#include "Tessary/storyboard/ui/cast/CharacterStageReadiness.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/sheets/StoryboardNarratorSheet.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardView.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditorModel.h"
#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"
#include "Tessary/storyboard/ui/production/EstimatePanel.h"
#include "Tessary/storyboard/ui/production/ProductionDock.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardCutHooks.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/scenedetail/StoryboardTrimSheet.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/storyboard/ui/sheets/AddSceneSheet.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailSheet.h"
#include "Tessary/storyboard/ui/sheets/SceneReferencesSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineColumn.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/billing/WebCreditsPurchase.h"
#include "Tessary/billing/WebCreditsSheet.h"
#include "Tessary/settings/AccountSheetViews.h"
#include "Tessary/settings/SpendingViews.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/production/ReferenceInspectors.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotSheet.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneCard.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/ideas/StoryChatScenarioPanel.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/chatwindow/ChatComposer.h"
#include "Tessary/storychat/chatwindow/ChatScreen.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/storychat/workspace/StoryChatComposerActions.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/storychat/workspace/StoryChatDirectorCheck.h"
#include "Tessary/storychat/workspace/StoryChatOpeningView.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatDecisionAnswers.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/music/creation/MusicInspoViews.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicPlayerBar.h"
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/music/tracks/MusicActionSheet.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/browser/BrowserTab.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/music/tracks/MusicTrackList.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Popover.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFile>
#include <QLineEdit>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QAbstractButton>
#include <QScrollBar>
#include <QSaveFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <tuple>

namespace tessary::gallery {

QString kindName(ViewKind kind)
{
    switch (kind) {
    case ViewKind::screen:
        return QStringLiteral("screen");
    case ViewKind::welcome:
        return QStringLiteral("welcome");
    case ViewKind::studio:
        return QStringLiteral("studio");
    case ViewKind::filmWorkspace:
        return QStringLiteral("filmWorkspace");
    case ViewKind::sidebar:
        return QStringLiteral("sidebar");
    case ViewKind::settingsTab:
        return QStringLiteral("settingsTab");
    case ViewKind::chatWindow:
        return QStringLiteral("chatWindow");
    case ViewKind::sheet:
        return QStringLiteral("sheet");
    case ViewKind::banner:
        return QStringLiteral("banner");
    case ViewKind::topBarItem:
        return QStringLiteral("topBarItem");
    case ViewKind::firstFilmIntro:
        return QStringLiteral("firstFilmIntro");
    case ViewKind::palette:
        return QStringLiteral("palette");
    case ViewKind::chatCard:
        return QStringLiteral("chatCard");
    case ViewKind::filmCard:
        return QStringLiteral("filmCard");
    case ViewKind::panel:
        return QStringLiteral("panel");
    }
    return QStringLiteral("place");
}

QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

namespace {

QString fileSafe(QString id)
{
    for (QChar &c : id) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-')
            c = u'_';
    }
    return id;
}

} // namespace

QString pictureFileName(ViewKind kind, const QString &id, ColorScheme scheme)
{
    return kindName(kind) + u'-' + fileSafe(id) + u'.' + schemeName(scheme) + QStringLiteral(".png");
}

const std::vector<GalleryScene> &galleryScenes()
{
    static const std::vector<GalleryScene> scenes{
        {QStringLiteral("musicTracks"),
            QStringLiteral("My tracks: a song playing in the player bar, its Remix menu open")},
        {QStringLiteral("musicForm"),
            QStringLiteral("The music form in Advanced mode with every section and More Options")},
        {QStringLiteral("musicFormInspo"),
            QStringLiteral("The music form's inspirations: a sound whose upload failed, a clip uploading, a picture "
                           "uploaded, and the notice of a file that was refused")},
        {QStringLiteral("musicInspoPicker"),
            QStringLiteral("Choose Inspo: pictures and clips of My work, a clip longer than 241 s greyed")},
        {QStringLiteral("studioKit"),
            QStringLiteral("The Studio control kit: tools, tab rows at three widths, selections, tiles, open cards, "
                           "value controls, blocks and lab controls")},
        {QStringLiteral("studioWindow"),
            QStringLiteral("The Studio window over a film's project: the top bar with its title, a failure and the "
                           "export buttons, the conflict banner, the media library, the player on the selected "
                           "title, the inspector's Text tab, the timeline and their splitters")},
        {QStringLiteral("studioLanes"),
            QStringLiteral("The Studio over a project holding every kind of item at 40 points a second: three clips "
                           "with a transition on the first cut, a keyed still, a title, captions, stickers, an effect, "
                           "an adjustment, a voice cue and the music bed, one lane locked and one hidden, markers and "
                           "the playhead at 2 s; the media library with the clips' tiles")},
        {QStringLiteral("studioLibrary.audio"),
            QStringLiteral("The audio panel's Voiceover page while a take records: 12.5 s and the input level")},
        {QStringLiteral("studioLibrary.text"), QStringLiteral("The text panel: its title templates")},
        {QStringLiteral("studioLibrary.stickers"), QStringLiteral("The stickers panel's Emoji page")},
        {QStringLiteral("studioLibrary.stickers.shapes"), QStringLiteral("The stickers panel's Shapes page")},
        {QStringLiteral("studioLibrary.effects"), QStringLiteral("The effects panel with its previews")},
        {QStringLiteral("studioLibrary.transitions"),
            QStringLiteral("The transitions panel with the first cut's transition selected")},
        {QStringLiteral("studioLibrary.captions"),
            QStringLiteral("The captions panel: the language picker and the project's captions")},
        {QStringLiteral("studioLibrary.filters"), QStringLiteral("The filters panel with each look's preview")},
        {QStringLiteral("studioLibrary.adjustment"),
            QStringLiteral("The adjustment panel: a custom adjustment, a LUT and the film looks")},
        {QStringLiteral("studioInspector.cutout"),
            QStringLiteral("The Video tab's Cutout page of a still layer with the person cut-out and a green key")},
        {QStringLiteral("studioInspector.mask"), QStringLiteral("The Video tab's Mask page of a clip masked by a circle")},
        {QStringLiteral("studioInspector.crop"), QStringLiteral("The Video tab's Crop page of a cropped clip")},
        {QStringLiteral("studioInspector.audio"),
            QStringLiteral("The Audio tab of a muted clip with fades that ducks the sounds under it")},
        {QStringLiteral("studioInspector.speed"), QStringLiteral("The Speed tab of a clip at 2x with the presets")},
        {QStringLiteral("studioInspector.animation"),
            QStringLiteral("The Animation tab of a title that animates in, out and in a loop")},
        {QStringLiteral("studioInspector.adjust"),
            QStringLiteral("The Adjust tab of a clip with a warm look: the moved sliders marked")},
        {QStringLiteral("studioInspector.sticker"), QStringLiteral("The Sticker tab of a symbol sticker")},
        {QStringLiteral("studioInspector.music"), QStringLiteral("The Music tab of the music bed")},
        {QStringLiteral("studioInspector.effect"), QStringLiteral("The Effect tab of an effect")},
        {QStringLiteral("studioInspector.transition"), QStringLiteral("The Transition tab of the first cut's transition")},
        {QStringLiteral("studioInspector.project"),
            QStringLiteral("Draft settings with nothing selected: the output choices and the loudness")},
        {QStringLiteral("chatSidebarFocusedRow"),
            QStringLiteral("The chat destination's sidebar with a chat's row focused from the keyboard: its highlight "
                           "and its More actions button")},
        {QStringLiteral("portraitFilmHeader"),
            QStringLiteral("The seeded film made 9:16 on the film screen: the top bar's line names its format between "
                           "the scenes and the length")},
        {QStringLiteral("studioLeaveQuestion"),
            QStringLiteral("The Studio window over a project that was never saved, its back button pressed: the "
                           "question \"Save this project?\" with Save…, Don't Save and Cancel")},
        {QStringLiteral("studioGoMenuQuestion"),
            QStringLiteral("The main window's Studio over a project with a title that was never saved, the Go menu's "
                           "first destination chosen: the same question over the whole window")},
        {QStringLiteral("studioEmojiSticker"),
            QStringLiteral("The Studio's player on a frame with an emoji sticker drawn in its own colours beside a "
                           "symbol sticker and a title")},
        {QStringLiteral("studioTrim"),
            QStringLiteral("The Studio window with a clip's right end held mid-trim on the timeline: the shortened "
                           "block, the later clips drawn moved up and the edge frame in the player")},
        {QStringLiteral("creationGallery"),
            QStringLiteral("The Image page scrolled to its gallery: a picture being made as a living tile, then a "
                           "masonry of pictures of several shapes, one of them selected")},
        {QStringLiteral("musicRunPanel"),
            QStringLiteral("The Music page while a song is being made: the progress card beside the form over the "
                           "last song made here as the run's result, with its actions")},
        {QStringLiteral("sectionIntros"),
            QStringLiteral("Section introductions: the picture section's purpose, link and strip of posters with a "
                           "sound row (compact); the clip section's cards, the first one hovered")},
        {QStringLiteral("styleShelf"),
            QStringLiteral("Choose your style: the seeded styles in the columns 900 px hold, the second one hovered")},
        {QStringLiteral("styleWaySheet"), QStringLiteral("The style sheet of a seeded style over the main window")},
        {QStringLiteral("showcasePlayerSheet"),
            QStringLiteral("The showcase player sheet of a clip example over the main window")},
        {QStringLiteral("directorBrief"),
            QStringLiteral("The brief of the first seeded director, its first page, over the main window")},
        {QStringLiteral("preparationLog"),
            QStringLiteral("Rainy Street's preparation log of scene 3: the footage check with findings, the preparation "
                           "offer, the agent's steps")},
        {QStringLiteral("preparationLogTakes"),
            QStringLiteral("The same preparation log scrolled to its end: the agent's steps and the takes")},
        {QStringLiteral("providerBarOpen"),
            QStringLiteral("The storyboard's provider bar open: its three columns under their titles")},
        {QStringLiteral("webEditorFilmstrip"),
            QStringLiteral("Rainy Street's web-style editor scrolled to its end: the provider bar, the final video's "
                           "place and the filmstrip of its six scenes")},
        {QStringLiteral("productionEstimate"),
            QStringLiteral("Rainy Street on its clips step: the Run estimate box over the web-style editor with the "
                           "server's price of the missing clips, its share of the balance and the time to shoot them")},
        {QStringLiteral("productionDock"),
            QStringLiteral("Rainy Street without scenes on its clips step: the production dock under the rail form, "
                           "with the clip source menu, the aspect chip and the priced Animate all")},
        {QStringLiteral("productionDockCollapsed"),
            QStringLiteral("The same production dock collapsed to its header")},
        {QStringLiteral("webSceneCards"),
            QStringLiteral("Rainy Street's filmstrip stepped to its third scene: the scene cards of a frame alone, a "
                           "refused frame with its reason and Retry, and a frame waiting to be drawn")},
        {QStringLiteral("webSceneCardHeader"),
            QStringLiteral("Rainy Street's first scene card with its detail read: the header with the length offered for "
                           "all scenes, the cast row, the chips row with the set shot and the frame's two versions")},
        {QStringLiteral("webSceneClipTools"),
            QStringLiteral("Rainy Street's first scene card with its Clip tools open: Edit clip, a reshoot per resolution "
                           "the server offers, extend forward and backward and the bridge, each with its price")},
        {QStringLiteral("narratorSheet"),
            QStringLiteral("Rainy Street's narrator sheet, its settings read: the voice editor on the preset voices")},
        {QStringLiteral("providerBarShorten"),
            QStringLiteral("The provider bar open on a film shot with Veo 3.1: the engines with their credits a "
                           "second (the current one marked), Veo's tiers (Fast chosen), and the question to shorten "
                           "two scenes for swift-motion over it")},
        {QStringLiteral("createEngineMenu"),
            QStringLiteral("The picture page's controls priced at 24 credits, the engine menu open: two engines "
                           "that quote, one recommended with a hint, and one whose price cannot be asked")},
        {QStringLiteral("composer"),
            QStringLiteral("The studio composer expanded over a picture draft: two reference chips, the prompt, the rail's "
                           "model button, attach menu, shape, quality, resolution, background and count, and Generate "
                           "priced at 16 credits")},
        {QStringLiteral("studioScreen"),
            QStringLiteral("The compact create screen (View menu): the seeded library's newest pieces as the hero and "
                           "the grid, the toolbar with the kinds and the service, and the composer docked at the foot")},
        {QStringLiteral("composerCollapsed"),
            QStringLiteral("The same composer collapsed to its bar: the model, the settings and the prompt on one line")},
        {QStringLiteral("createLostAnswer"),
            QStringLiteral("The picture page after a paid answer was lost on the way: the notice saying the work may "
                           "have been charged, with Check again, and the priced Create button")},
        {QStringLiteral("createVideoShots"),
            QStringLiteral("The clip page's controls in multi-shot: three shots at 15 of 15 s, the shape, shot, "
                           "visibility and relaxed chips, and the priced Create button")},
        {QStringLiteral("createSpotlight"),
            QStringLiteral("The Image page as a newcomer first sees it: the spotlight's ring around the prompt card "
                           "and its hint above the card")},
        {QStringLiteral("createMusicOptions"),
            QStringLiteral("The music page's controls with vocals: the style line, the voice row (female chosen) "
                           "and the lyrics open; below, a picture engine whose price is unknown")},
        {QStringLiteral("referenceDraw"),
            QStringLiteral("Rainy Street's board: the draw panel of its first proposal with the model picker and the "
                           "priced draw button, and the row of its proposals priced as one batch")},
        {QStringLiteral("referenceDrawHeld"),
            QStringLiteral("Rainy Street's first proposal drawn by the batch, its answer lost: the card's draw panel "
                           "holds the same call, with Check again, Make another and the lost text")},
        {QStringLiteral("castLibrary"),
            QStringLiteral("Rainy Street's sheet of characters from the person's other films: the lighthouse keeper with "
                           "her picture, her film and Use · free")},
        {QStringLiteral("characterDraw"),
            QStringLiteral("Rainy Street's first character: her readiness marks and the picture panel with its model "
                           "picker, both draw buttons priced at 2 credits a portrait, the upload menu under them")},
        {QStringLiteral("scriptReview"),
            QStringLiteral("Rainy Street under review as a freshly written script: a scene card in screenplay type, the "
                           "scene editor open under it")},
        {QStringLiteral("scriptPreview"),
            QStringLiteral("Rainy Street under review from the top: the header card with its scenes and length, the "
                           "cast chips, the first scene cards and the bar with the priced rewrite of the whole script")},
        {QStringLiteral("scriptPreviewSheet"),
            QStringLiteral("Rainy Street's script as a sheet over its production view (the web toolbar's Preview Script): "
                           "the header card, the cast chips, the scene cards and the bar with the priced rewrite and "
                           "Continue to Production")},
        {QStringLiteral("scriptStepEditor"),
            QStringLiteral("Rainy Street's script stage with the first scene open under its row: its prompt read in "
                           "full, the length, its line, the characters in frame and the rewrite by the agent with an "
                           "instruction typed")},
        {QStringLiteral("chatMediaThread"),
            QStringLiteral("The general chat's thread of every kind: the person's message with an attached picture, an "
                           "answer in Markdown with a picture grid, a clip and a sound, a proposal and its finished "
                           "picture, a film script and a film hand-off card")},
        {QStringLiteral("chatProposalCards"),
            QStringLiteral("A general chat with an open proposal (the engines with their prices, the shapes, the "
                           "resolutions and Create with its price) and a film script with Make a film; the sidebar "
                           "with chats pinned, of today, of the last seven days and older")},
        {QStringLiteral("chatSendQuestion"),
            QStringLiteral("A general chat message priced at 250 credits: its pending bubble in the thread and \"Send "
                           "this message?\" over the window with the price on the send button")},
        {QStringLiteral("scriptProgress"),
            QStringLiteral("A script being written: the loader, 3 of 8 scenes with the bar, the quoted title and the "
                           "two steps; beside it the card of a script that could not be written, with Try again")},
        {QStringLiteral("embeddedCastStep"),
            QStringLiteral("Rainy Street's cast step as the film screen embeds it: the Characters summary bar, the "
                           "filter chips, the narrator card, the character cards and the add tile, and the inspector "
                           "column on the first character")},
        {QStringLiteral("embeddedAssemblyStep"),
            QStringLiteral("Rainy Street's Export step as the film screen embeds it: how many scenes are shot, the "
                           "Timeline with the scenes still waiting and the partial assemblies, the Studio's cut card and "
                           "the Export tile")},
        {QStringLiteral("productionFailures"),
            QStringLiteral("The production view's failure states: the banner of a film that could not be loaded with "
                           "Retry, the needs-attention state with Check again, and a script that could not be written "
                           "with the service's reason, the priced Try again and Back to projects")},
        {QStringLiteral("embeddedReferenceStep"),
            QStringLiteral("Rainy Street's reference board as the film screen embeds it: the References summary bar, "
                           "the proposals with their draw panels and the row that draws them all, the drawn cards, "
                           "the own tile, and the first proposal in the inspector")},
        {QStringLiteral("embeddedReferenceCard"),
            QStringLiteral("Rainy Street's reference board with its drawn bakery card in the inspector: REFERENCE, the "
                           "kind, the pager 1 of 2, the picture, the description, its draw panel with Upload, Edit "
                           "reference and Remove from board")},
        {QStringLiteral("embeddedVideoStep"),
            QStringLiteral("Rainy Street's Video step as the film screen embeds it, scrolled to its scene cards in a "
                           "wide window: the shot scene (Ready, its clip's poster), the one being filmed (Filming) and "
                           "the next one waiting, each with its number, title, poster and sidebar")},
        {QStringLiteral("embeddedFramesStep"),
            QStringLiteral("Rainy Street's Frames step as the film screen embeds it, scrolled to its third scene: a "
                           "drawn frame (Ready), the refused frame (Error) and a frame waiting (Pending)")},
        {QStringLiteral("batchEstimate"),
            QStringLiteral("Rainy Street's clips batch short of credits: Confirm this estimate? with the scenes, the "
                           "engine, the credits and their share of the balance, and Not enough credits · Buy and shoot")},
        {QStringLiteral("addSceneSheet"),
            QStringLiteral("Rainy Street's add-scene sheet after scene 1: slides, two dialogue lines and a motion prompt")},
        {QStringLiteral("characterSheet"),
            QStringLiteral("Rainy Street's baker Theo in his character sheet, read in full: his portrait in the preview, "
                           "the identity fields, the portrait's model and price check, the voice editor")},
        {QStringLiteral("sceneReferencesSheet"),
            QStringLiteral("Rainy Street's scene references sheet for scene 3: the seeded library as tiles, two chosen, "
                           "the focused one in the inspector")},
        {QStringLiteral("sceneReferenceAction"),
            QStringLiteral("Rainy Street's first scene in the reference sheet's \"Add video reference\" mode: a name and "
                           "an HTTPS address typed, Save reference ready")},
        {QStringLiteral("sceneCardCuts"),
            QStringLiteral("Rainy Street's first scene with a clip: its cut strip split in two with the first piece "
                           "picked, and its edge trimmer with the end handle pulled in")},
        {QStringLiteral("webCreditsSheet"),
            QStringLiteral("Buy credits where the service sells credit packs only: the stand-in's three packs with the "
                           "one for a 1,000-credit shortfall outlined, the popular badge and the pricing link")},
        {QStringLiteral("plansHeldChange"),
            QStringLiteral("Plans and credits after an upgrade whose answer was lost while the plan cannot be read yet: "
                           "\"Checking your plan…\" with Check again at the top, the plans scrolling under it")},
        {QStringLiteral("trainingHeldCall"),
            QStringLiteral("A director's training window after a paid message whose answer was lost: the lost text and "
                           "Check again beside the kept request")},
        {QStringLiteral("sceneDetailSheet"),
            QStringLiteral("Rainy Street's scene 1 in the scene sheet on its Media tab: the frame, Open frame, the "
                           "frame, clip and sound statuses, the frame and motion prompts with their models, and the "
                           "regenerate buttons with the project engine's prices of frame and clip")},
        {QStringLiteral("trimSheet"),
            QStringLiteral("Rainy Street's scene 1 in the clip cutter: its thumbnails at zoom 2, two pieces taken out "
                           "(hatched, with their chips under the strip), a range selected in coral and the kept "
                           "length with the number of pieces")},
        {QStringLiteral("sceneAudioSheet"),
            QStringLiteral("Rainy Street's scene 3 in the scene sheet on its Audio tab with two lines typed in Content: "
                           "the voice track's card, the spoken lines, the voice model and Generate voiceover")},
        {QStringLiteral("sceneVersionsSheet"),
            QStringLiteral("Rainy Street's scene 3 in the scene sheet on its Media tab, scrolled to its two kept takes "
                           "in the clip versions strip")},
        {QStringLiteral("filmstripSceneSheet"),
            QStringLiteral("Rainy Street's scene 2 in the scene sheet, opened by a click on its card in the filmstrip")},
        {QStringLiteral("referenceBatchQuestion"),
            QStringLiteral("Rainy Street's two proposed references chosen in the suggestions sheet: the question with "
                           "their count and total over the web-style editor, the known balance below that total (only "
                           "the purchase offered)")},
        {QStringLiteral("storyboardHome"),
            QStringLiteral("The storyboards destination with no storyboard open: the new-storyboard wizard of the "
                           "stand-in's whole form scrolled to its first steps (idea, style strip, length and shape)")},
        {QStringLiteral("filmsGrid"),
            QStringLiteral("The Films destination scrolled to the grid of the person's films: a card a film with its "
                           "poster, length, format and where it stands")},
        {QStringLiteral("storyboardRecent"),
            QStringLiteral("The storyboards destination with no storyboard open, scrolled to the strip of recent "
                           "storyboards, the menu of Rainy Street's card open")},
        {QStringLiteral("unsupportedProject"),
            QStringLiteral("Harbour Song, a music clip of another workflow, opened on the storyboards screen: its tile, "
                           "title and note, \"Back to projects\" and \"Open in Vemaris\"")},
        {QStringLiteral("referenceSlotSheet"),
            QStringLiteral("The slot sheet of Rainy Street's proposed tram, as over a server that fills slots: its "
                           "prompt, the image source, Upload and the priced Generate")},
        {QStringLiteral("referenceSlotOverSuggestions"),
            QStringLiteral("Rainy Street's suggestions sheet with its proposals' Draw or upload…, the first pressed: "
                           "its slot sheet over the suggestions, priced on the account's picture tool")},
        {QStringLiteral("filmOutage"),
            QStringLiteral("The film screen of the first film while the service does not answer, after a Retry that "
                           "failed for another reason: the outage banner with its Retry and, under it, why the Retry "
                           "failed, over the stage pane, the rail beside it")},
        {QStringLiteral("filmFailedBubble"),
            QStringLiteral("A text to the first film's director refused for credits when it was delivered: its bubble "
                           "under the film with the reason, Retry, Buy credits and Discard")},
        {QStringLiteral("filmDirectorUnavailable"),
            QStringLiteral("The first film when its assigned director is no longer among the account's, at the head of "
                           "its conversation: the director card's coral error with Retry and \"Change agent\"")},
        {QStringLiteral("filmLongThread"),
            QStringLiteral("The Orchard in Winter's long conversation at its end: \"Earlier messages\" above, the "
                           "person's notes and the director's answers, the last one with its two choices")},
        {QStringLiteral("filmComposer"),
            QStringLiteral("The first film's composer with two pictures uploaded, a text written, Send enabled and the "
                           "coral gauge of the director's long context")},
        {QStringLiteral("filmIdeaPanels"),
            QStringLiteral("The first film's settings in full (ratio chips with the lock, language, creativity and "
                           "style strip) beside its scenario panel (title, facts, the scene cards, Regenerate)")},
        {QStringLiteral("filmShootAll"),
            QStringLiteral("The first film's Shoot all question over the film screen: its three scenes left at the "
                           "server's price of 120 cr, the whole of the top bar's 120 credits, the run's ceiling of 300 cr, "
                           "\"Shoot for 120 cr\", remember up to a ceiling, Cancel")},
        {QStringLiteral("chatWithheld"),
            QStringLiteral("The Chat destination of a service that offers no general chat: the notice with its "
                           "\"Director chats\"")},
        {QStringLiteral("chatDirectorChats"),
            QStringLiteral("The Chat destination of a service that offers no general chat, after \"Director chats\": "
                           "the director chats with their sidebar")},
        {QStringLiteral("chatWindowFilmSettings"),
            QStringLiteral("The chat window on The Orchard in Winter's thread: its film settings in the composer's "
                           "compact row (Model, Depth, Format, Language, Creativity), the format changed and not yet "
                           "saved, with \"You have unsaved settings\" and \"Save settings\"")},
        {QStringLiteral("filmPaidSend"),
            QStringLiteral("A text to the first film's director waiting as the pending bubble while the paid-send "
                           "question asks: \"Send · ≈ 4 cr\", remember up to a ceiling, or Cancel")},
        {QStringLiteral("filmDecisions"),
            QStringLiteral("The first film's dock open over the composer with two decisions of the director: a storm "
                           "to reshoot for 12.5 cr (the recommended option, in the accent colour) and music to add, "
                           "its reasons unfolded")},
        {QStringLiteral("filmIdeaStage"),
            QStringLiteral("The first film on its Idea stage: the bar with its four scenes, its target length and "
                           "\"Open scenes →\" over the conversation")},
        {QStringLiteral("filmFramesStage"),
            QStringLiteral("The first film's Frames stage: the embedded production step under its summary bar in the "
                           "middle of the film screen")},
        {QStringLiteral("filmNewFilm"),
            QStringLiteral("A complete brief handed to the film screen before it is a film: the brief in the "
                           "conversation and, in the composer's place, \"Start the film\"")},
        {QStringLiteral("filmOpening"),
            QStringLiteral("Night Ferry opened on the film screen while its thread is slow to come: its title, scene "
                           "and shot counts and \"Loading the film…\" in the stage pane")},
        {QStringLiteral("filmOpeningStalled"),
            QStringLiteral("The same opening after 10 seconds: \"Vemaris did not open the film in 10 seconds.\" with "
                           "\"Try again\" and \"Back to Create\"")},
        {QStringLiteral("referenceSuggestions"),
            QStringLiteral("Suggest references over Rainy Street after an analysis: the two proposals there before, "
                           "the director's two new ones ticked, and Generate (2)")},
    };
    return scenes;
}

QString scenePictureFileName(const QString &id, ColorScheme scheme)
{
    return QStringLiteral("scene-") + fileSafe(id) + u'.' + schemeName(scheme) + QStringLiteral(".png");
}

bool isBlank(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return true;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

namespace {

// Tabs of the gallery's browser: a load shows its address at once under the title the gallery gives it, and no
// web page is drawn (the picture shows the browser's own parts).
class GalleryTab final : public BrowserTab {
public:
    using BrowserTab::BrowserTab;

    void load(const QUrl &url) override { setPageState(url, titles.value(url.host(), url.host()), false, false, false); }
    void stopLoading() override {}
    void goBack() override {}
    void goForward() override {}
    void reload() override {}

    QHash<QString, QString> titles;
};

class GalleryTabFactory final : public TabFactory {
public:
    std::unique_ptr<BrowserTab> makeTab(TabKind kind) override
    {
        auto tab = std::make_unique<GalleryTab>(kind == TabKind::models);
        tab->titles = {{QStringLiteral("harbour-news.example"), QStringLiteral("Harbour News: the lamp is lit again")},
            {QStringLiteral("tides.example"), QStringLiteral("Tide tables for the coast")}};
        return tab;
    }
};

} // namespace

namespace {

// How long a studio scene waits for its decoded preview, frame or library previews before it says what ran out.
// Only a guard against a hang: the sanitizer build decodes with FFmpeg on a machine running other tests beside it,
// and a wait that holds ends as soon as it holds.
constexpr std::chrono::seconds kStudioWait{120};

// Runs the event loop for `time`.
void settleFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `condition` holds or `timeout` passes; whether it held.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout,
    std::source_location where = std::source_location::current())
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) {
            // A wait that runs out costs the whole run its length: the log names it.
            qWarning("gallery: a wait of %lld ms ran out at line %u", static_cast<long long>(timeout.count()),
                where.line());
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!condition())
            settleFor(std::chrono::milliseconds(25));
    }
    return true;
}

// Steers the stand-in the gallery runs against (VEMARIS_QA_ENDPOINT names its MCP address): POSTs `body` to the
// control route `path` on the same origin and waits for the answer; false when it was refused or failed.
bool steerStandIn(const QString &path, const QByteArray &body)
{
    const QUrl endpoint(qEnvironmentVariable("VEMARIS_QA_ENDPOINT"));
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return false;
    QNetworkAccessManager manager;
    QNetworkRequest request(endpoint.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(10000);
    QNetworkReply *reply = manager.post(request, body);
    waitFor([reply] { return reply->isFinished(); }, std::chrono::seconds(15));
    const bool done = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    delete reply;
    return done;
}

// Reads a document of the stand-in the gallery runs against (same origin as VEMARIS_QA_ENDPOINT); none when it
// could not be read.
std::optional<QByteArray> readStandIn(const QString &path)
{
    const QUrl endpoint(qEnvironmentVariable("VEMARIS_QA_ENDPOINT"));
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return std::nullopt;
    QNetworkAccessManager manager;
    QNetworkRequest request(endpoint.resolved(QUrl(path)));
    request.setTransferTimeout(10000);
    QNetworkReply *reply = manager.get(request);
    waitFor([reply] { return reply->isFinished(); }, std::chrono::seconds(15));
    std::optional<QByteArray> body;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    delete reply;
    return body;
}

// Reads the film's settings again until its engine is `engine` (the client shares a read made moments before).
void reloadEngine(StoryboardProduction &production, const QString &film, const QString &engine)
{
    const QPointer<StoryboardProduction> held(&production);
    for (int tries = 0; tries < 20 && held && held->projectVideo().engine != engine; ++tries) {
        auto finished = std::make_shared<bool>(false);
        [](QPointer<StoryboardProduction> target, QString id, std::shared_ptr<bool> done) -> QCoro::Task<> {
            if (target)
                co_await target->loadProjectSettings(id);
            *done = true;
        }(held, film, finished);
        waitFor([finished] { return *finished; }, std::chrono::seconds(10));
        if (held && held->projectVideo().engine != engine)
            settleFor(std::chrono::milliseconds(500));
    }
}

// A place made visible for its picture: the window to picture, the part of it that is the place (none: all of
// it), and how to put things back.
struct Staged {
    QPointer<QWidget> window;
    std::optional<QRect> part;
    QString staging;
    std::function<void()> undo;
    // `first` runs on undoing, before what was to be undone already.
    void undoFirst(std::function<void()> first)
    {
        undo = [first = std::move(first), then = std::move(undo)] {
            first();
            if (then)
                then();
        };
    }
    // What a scene found of its subject as it was pictured ("studio.library.filters drawn with 12 tiles"), written
    // to the log for the gallery's test; empty for scenes that say nothing.
    QString subject;
};

// The window's picture with the sheets open over it: the window dimmed, each sheet drawn at its centre.
QImage pictureWithSheets(QWidget &window)
{
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The sheets, and the provider bar's and the production view's window-modal questions.
    QList<QDialog *> sheets;
    for (QDialog *dialog : window.findChildren<QDialog *>()) {
        if (qobject_cast<SheetDialog *>(dialog)
            || (qobject_cast<QMessageBox *>(dialog)
                && (dialog->objectName() == u"providerBarDialog" || dialog->objectName() == u"productionConfirmation"
                    || dialog->objectName() == u"storyChatWorkspace.paidSend"
                    || dialog->objectName() == u"storyChatWorkspace.shootAll"
                    || dialog->objectName() == u"studio.leaveQuestion")))
            sheets << dialog;
    }
    bool dimmed = false;
    QPainter painter(&image);
    for (QDialog *sheet : sheets) {
        if (!sheet->isVisible())
            continue;
        if (!dimmed) {
            painter.fillRect(image.rect(), QColor(0, 0, 0, 90));
            dimmed = true;
        }
        const QImage face = sheet->grab().toImage();
        const QSize size = face.size() / face.devicePixelRatio();
        const QRect place(QPoint((image.width() - size.width()) / 2, (image.height() - size.height()) / 2), size);
        painter.drawImage(place, face);
        // The desktop draws a sheet's edge; a thin one in the appearance's own mid tone stands for it.
        painter.setPen(sheet->palette().color(QPalette::Mid));
        painter.drawRect(place.adjusted(-1, -1, 0, 0));
    }
    painter.end();
    // Popovers open over the window, where the desktop puts them by their anchors; one that reaches past the
    // window's edge widens the picture on the desktop's side. `origin` is where the window's corner lies in it.
    QPoint origin(0, 0);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *popover = qobject_cast<Popover *>(top);
        if (!popover || !popover->isVisible() || !popover->anchor() || popover->anchor()->window() != &window)
            continue;
        const QRect place(popover->geometry().topLeft() - window.mapToGlobal(QPoint(0, 0)) + origin, popover->size());
        const QRect whole = QRect(QPoint(0, 0), image.size()).united(place);
        if (whole != QRect(QPoint(0, 0), image.size())) {
            QImage wider(whole.size(), QImage::Format_ARGB32_Premultiplied);
            wider.fill(window.palette().color(QPalette::Mid));
            QPainter copy(&wider);
            copy.drawImage(-whole.topLeft(), image);
            copy.end();
            image = wider;
            origin -= whole.topLeft();
        }
        QPainter over(&image);
        over.drawImage(place.topLeft() - whole.topLeft(), popover->grab().toImage());
    }
    return image;
}

class Visit {
public:
    Visit(Program &program, const GalleryOptions &options)
        : m_program(program)
        , m_options(options)
        , m_model(*program.model())
        , m_window(program.window())
        , m_root(program.window().root())
    {
    }

    void prepare()
    {
        m_window.resize(MainWindow::kDefaultSize);
        m_model.setRequiresWelcome(false);
        m_model.setShowsFirstFilmIntro(false);
        // The Create pages' first-run spotlights count as shown: the places and scenes show their prompt boxes
        // plainly, whatever came before them (the createSpotlight scene pictures one).
        if (const std::shared_ptr<Defaults> &defaults = m_model.environment().defaults) {
            for (const char *section : {"image", "video", "speech"})
                defaults->setValue(spotlightDefaultsKey(QString::fromLatin1(section)), 3);
        }
        m_window.showScreen(QStringLiteral("home"));
        settle();
        m_film = firstFilm();
        m_asset = sampleAsset();
    }

    [[nodiscard]] Staged stage(const ViewSlot &slot)
    {
        switch (slot.kind) {
        case ViewKind::screen:
            if (slot.id == u"storyboards")
                return storyboardScreen();
            if (slot.id == u"tools")
                return allToolsScreen();
            if (slot.id == u"library")
                return libraryScreen();
            m_window.showScreen(slot.id);
            return inWindow();
        case ViewKind::welcome:
            m_model.setRequiresWelcome(true);
            return inWindow([this] { m_model.setRequiresWelcome(false); });
        case ViewKind::studio:
            return studioStart();
        case ViewKind::filmWorkspace:
            if (m_film)
                m_root.openFilm(*m_film);
            else
                m_root.navigator().show(RootScreen::film());
            // The film's director is shown on its card once the director check has answered.
            waitFor([this] {
                const auto *workspace = m_root.findChild<StoryChatWorkspaceView *>();
                return workspace && workspace->isVisible() && !workspace->state().busy()
                    && !workspace->state().agentLoading();
            }, std::chrono::seconds(20));
            return inWindow([this] { m_window.showScreen(QStringLiteral("home")); });
        case ViewKind::sidebar: {
            m_window.showScreen(QStringLiteral("home"));
            Staged staged = inWindow();
            if (QWidget *sidebar = m_root.sidebar())
                staged.part = QRect(sidebar->mapTo(&m_window, QPoint(0, 0)), sidebar->size());
            return staged;
        }
        case ViewKind::firstFilmIntro:
            m_model.setShowsFirstFilmIntro(true);
            return inWindow([this] { m_model.setShowsFirstFilmIntro(false); });
        case ViewKind::palette:
            m_root.navigator().setPaletteShown(true);
            return inWindow([this] { m_root.navigator().setPaletteShown(false); });
        case ViewKind::chatWindow:
            return chatWindow();
        case ViewKind::settingsTab:
            return settingsTab(slot.id);
        case ViewKind::sheet:
            return sheet(slot);
        case ViewKind::banner:
            return banner(slot);
        case ViewKind::chatCard:
            return chatCard(slot);
        case ViewKind::filmCard:
            return filmCard(slot);
        case ViewKind::panel:
            return panel(slot);
        case ViewKind::topBarItem:
            if (slot.id == u"balance")
                return balancePopover();
            if (slot.id == u"runningWork")
                return runningWork(slot);
            break;
        }
        return alone(slot);
    }

    void settle() const { settleFor(m_options.settle); }

    [[nodiscard]] Staged scene(const GalleryScene &scene)
    {
        if (scene.id == u"musicTracks")
            return musicTracks();
        if (scene.id == u"chatMediaThread")
            return chatMediaThread();
        if (scene.id == u"chatProposalCards")
            return chatProposalCards();
        if (scene.id == u"chatSendQuestion")
            return chatSendQuestion();
        if (scene.id == u"musicForm")
            return musicForm();
        if (scene.id == u"musicFormInspo")
            return musicFormInspo(false);
        if (scene.id == u"musicInspoPicker")
            return musicFormInspo(true);
        if (scene.id == u"studioKit")
            return studioKit();
        if (scene.id == u"studioWindow")
            return studioWindow();
        if (scene.id == u"studioTrim")
            return studioTrim();
        if (scene.id == u"chatSidebarFocusedRow")
            return chatSidebarFocusedRow();
        if (scene.id == u"portraitFilmHeader")
            return portraitFilmHeader();
        if (scene.id == u"studioLeaveQuestion")
            return studioLeaveQuestion();
        if (scene.id == u"studioGoMenuQuestion")
            return studioGoMenuQuestion();
        if (scene.id == u"studioEmojiSticker")
            return studioEmojiSticker();
        if (scene.id == u"studioLanes")
            return studioLanes();
        if (scene.id.startsWith(u"studioLibrary."))
            return studioLibrary(scene.id.mid(14));
        if (scene.id.startsWith(u"studioInspector."))
            return studioInspector(scene.id.mid(16));
        if (scene.id == u"creationGallery")
            return creationGallery();
        if (scene.id == u"musicRunPanel")
            return musicRunPanel();
        if (scene.id == u"sectionIntros")
            return sectionIntros();
        if (scene.id == u"styleShelf")
            return styleShelf();
        if (scene.id == u"styleWaySheet")
            return styleWaySheet();
        if (scene.id == u"showcasePlayerSheet")
            return showcasePlayerSheet();
        if (scene.id == u"directorBrief")
            return directorBrief();
        if (scene.id == u"preparationLog")
            return preparationLog(false);
        if (scene.id == u"preparationLogTakes")
            return preparationLog(true);
        if (scene.id == u"providerBarOpen")
            return providerBarOpen();
        if (scene.id == u"webEditorFilmstrip")
            return webEditorFilmstrip();
        if (scene.id == u"productionEstimate")
            return productionEstimate();
        if (scene.id == u"productionDock")
            return productionDock(false);
        if (scene.id == u"productionDockCollapsed")
            return productionDock(true);
        if (scene.id == u"webSceneCards")
            return webSceneCards();
        if (scene.id == u"webSceneCardHeader")
            return webSceneCardHeader();
        if (scene.id == u"webSceneClipTools")
            return webSceneClipTools();
        if (scene.id == u"narratorSheet")
            return narratorSheet();
        if (scene.id == u"providerBarShorten")
            return providerBarShorten();
        if (scene.id == u"createEngineMenu")
            return createEngineMenu();
        if (scene.id == u"composer")
            return composer(false);
        if (scene.id == u"studioScreen")
            return studioScreen();
        if (scene.id == u"composerCollapsed")
            return composer(true);
        if (scene.id == u"createVideoShots")
            return createVideoShots();
        if (scene.id == u"createLostAnswer")
            return createLostAnswer();
        if (scene.id == u"createMusicOptions")
            return createMusicOptions();
        if (scene.id == u"createSpotlight")
            return createSpotlight();
        if (scene.id == u"scriptReview")
            return scriptReview();
        if (scene.id == u"scriptPreview")
            return scriptPreview();
        if (scene.id == u"scriptPreviewSheet")
            return scriptPreviewSheet();
        if (scene.id == u"scriptProgress")
            return scriptProgress();
        if (scene.id == u"batchEstimate")
            return batchEstimate();
        if (scene.id == u"embeddedCastStep")
            return embeddedStep(QStringLiteral("cast"));
        if (scene.id == u"embeddedReferenceStep")
            return embeddedStep(QStringLiteral("references"));
        if (scene.id == u"embeddedReferenceCard")
            return embeddedStep(QStringLiteral("references"), QStringLiteral("ref-street-bakery"));
        if (scene.id == u"embeddedVideoStep")
            return embeddedStep(QStringLiteral("videos"));
        if (scene.id == u"embeddedFramesStep")
            return embeddedStep(QStringLiteral("frames"));
        if (scene.id == u"embeddedAssemblyStep")
            return embeddedStep(QStringLiteral("export"));
        if (scene.id == u"productionFailures")
            return productionFailures();
        if (scene.id == u"scriptStepEditor")
            return scriptStepEditor();
        if (scene.id == u"referenceDraw")
            return referenceDraw();
        if (scene.id == u"referenceDrawHeld")
            return referenceDrawHeld();
        if (scene.id == u"castLibrary")
            return castLibrary();
        if (scene.id == u"characterDraw")
            return characterDraw();
        if (scene.id == u"unsupportedProject")
            return unsupportedProject();
        if (scene.id == u"storyboardHome")
            return storyboardHome();
        if (scene.id == u"filmsGrid")
            return filmsGrid();
        if (scene.id == u"storyboardRecent")
            return storyboardRecent();
        if (scene.id == u"referenceSlotSheet")
            return referenceSlotSheet();
        if (scene.id == u"referenceSlotOverSuggestions")
            return referenceSlotOverSuggestions();
        if (scene.id == u"referenceSuggestions")
            return referenceSuggestions();
        if (scene.id == u"filmOutage")
            return filmOutage();
        if (scene.id == u"filmFailedBubble")
            return filmFailedBubble();
        if (scene.id == u"chatWithheld")
            return chatWithheld(false);
        if (scene.id == u"chatDirectorChats")
            return chatWithheld(true);
        if (scene.id == u"chatWindowFilmSettings")
            return chatWindowFilmSettings();
        if (scene.id == u"filmDirectorUnavailable")
            return filmDirectorUnavailable();
        if (scene.id == u"filmLongThread")
            return filmLongThread();
        if (scene.id == u"filmComposer")
            return filmComposer();
        if (scene.id == u"filmIdeaPanels")
            return filmIdeaPanels();
        if (scene.id == u"filmShootAll")
            return filmShootAll();
        if (scene.id == u"filmPaidSend")
            return filmPaidSend();
        if (scene.id == u"filmDecisions")
            return filmDecisions();
        if (scene.id == u"filmIdeaStage")
            return filmStage(StoryChatStage::idea);
        if (scene.id == u"filmFramesStage")
            return filmStage(StoryChatStage::frames);
        if (scene.id == u"filmNewFilm")
            return filmNewFilm();
        if (scene.id == u"filmOpening")
            return filmOpening(false);
        if (scene.id == u"filmOpeningStalled")
            return filmOpening(true);
        if (scene.id == u"addSceneSheet")
            return addSceneSheet();
        if (scene.id == u"sceneReferencesSheet")
            return sceneReferencesSheet();
        if (scene.id == u"sceneReferenceAction")
            return sceneReferenceAction();
        if (scene.id == u"sceneCardCuts")
            return sceneCardCuts();
        if (scene.id == u"webCreditsSheet")
            return webCreditsSheet();
        if (scene.id == u"plansHeldChange")
            return plansHeldChange();
        if (scene.id == u"trainingHeldCall")
            return trainingHeldCall();
        if (scene.id == u"characterSheet")
            return characterSheet();
        if (scene.id == u"sceneDetailSheet")
            return sceneDetailSheet();
        if (scene.id == u"trimSheet")
            return trimSheet();
        if (scene.id == u"sceneAudioSheet")
            return sceneThirdSheet(true);
        if (scene.id == u"sceneVersionsSheet")
            return sceneThirdSheet(false);
        if (scene.id == u"filmstripSceneSheet")
            return filmstripSceneSheet();
        if (scene.id == u"referenceBatchQuestion")
            return referenceBatchQuestion();
        return Staged{};
    }

private:
    // A window of its own over a staged screen: its undo closes the window, then undoes the screen.
    static Staged aloneOver(QWidget *window, Staged screen)
    {
        QPointer<QWidget> held(window);
        std::function<void()> undo = std::move(screen.undo);
        return Staged{window, std::nullopt, QStringLiteral("alone"), [held, undo] {
                          delete held.data();
                          if (undo)
                              undo();
                      }};
    }

    Staged inWindow(std::function<void()> undo = {})
    {
        return Staged{&m_window, std::nullopt, QStringLiteral("window"), std::move(undo)};
    }

    // The Image page's first showing for a newcomer: the spotlight's ring, held still part of the way round, and its
    // hint bubble over the prompt card. The section's counter is put back after.
    Staged createSpotlight()
    {
        const std::shared_ptr<Defaults> defaults = m_model.environment().defaults;
        if (!defaults)
            return inWindow();
        const QString key = spotlightDefaultsKey(QStringLiteral("image"));
        const QVariant before = defaults->value(key);
        defaults->remove(key);
        // The page comes into view anew: a showing of its own.
        m_window.showScreen(QStringLiteral("home"));
        settleFor(std::chrono::milliseconds(200));
        m_window.showScreen(QStringLiteral("image"));
        const auto spotlight = [this]() -> PromptSpotlight * {
            auto *screen = qobject_cast<CreateHomeView *>(m_root.detail());
            return screen && screen->controls() ? screen->controls()->spotlight() : nullptr;
        };
        waitFor([&] { return spotlight() && spotlight()->isBubbleShown(); }, std::chrono::seconds(5));
        // The ring's fade-in done, it is pictured a sixth of the way round.
        settleFor(std::chrono::milliseconds(400));
        Staged staged = inWindow([defaults, key, before] {
            if (before.isValid())
                defaults->setValue(key, before);
            else
                defaults->remove(key);
        });
        if (PromptSpotlight *shown = spotlight(); shown && shown->isBubbleShown()) {
            shown->ring()->setRingOpacity(1);
            shown->ring()->setTurn(60);
            staged.subject = QStringLiteral("the ring and the bubble");
        }
        return staged;
    }

    // The Music page with a song of this session as the run's result and another one being made for 83 s. The
    // library, the queue and the run's state are put back after.
    Staged musicRunPanel()
    {
        GenerationRuns *runs = GenerationRuns::of(m_model);
        if (!runs)
            return inWindow();
        const std::vector<GeneratedAsset> libraryBefore = m_model.library().assets();
        const std::vector<PendingGeneration> pendingBefore = m_model.savedWork().pendingGenerations();
        const GenerationDraft draftBefore = m_model.draft();
        m_window.showScreen(QStringLiteral("music"));
        runs->beginAwaitingCreateResult();
        GeneratedAsset song;
        song.id = QUuid::createUuid();
        song.remoteID = QStringLiteral("music-run-scene");
        song.createdAt = m_model.now().addSecs(-240);
        song.kind = MediaKind::audio;
        song.title = QStringLiteral("Harbour lights");
        song.prompt = QStringLiteral("A sea shanty about the harbour lights");
        song.duration = 154;
        song.providerName = QStringLiteral("Vemaris");
        std::vector<GeneratedAsset> library = libraryBefore;
        library.insert(library.begin(), song);
        m_model.library().setAssets(library);
        runs->noteCreateResult();
        PendingGeneration making;
        making.id = QUuid::createUuid();
        making.createdAt = m_model.now().addSecs(-83);
        making.providerID = m_model.selectedProviderID();
        making.providerName = QStringLiteral("Vemaris");
        making.kind = CreationKind::music;
        making.prompt = QStringLiteral("A slow piano waltz for a rainy evening");
        making.jobID = QStringLiteral("music-run-scene");
        making.statusToolName = QStringLiteral("get_generation_status");
        std::vector<PendingGeneration> pending = pendingBefore;
        pending.push_back(making);
        m_model.savedWork().setPendingGenerations(pending);
        m_model.setGenerationState(GenerationState::running(QStringLiteral("Composing your song…")));
        settleFor(std::chrono::milliseconds(400));
        AppModel *model = &m_model;
        return inWindow([model, runs = QPointer<GenerationRuns>(runs), libraryBefore, pendingBefore, draftBefore] {
            model->setGenerationState(GenerationState::idle());
            model->savedWork().setPendingGenerations(pendingBefore);
            model->library().setAssets(libraryBefore);
            if (runs)
                runs->beginAwaitingCreateResult();
            model->setDraft(draftBefore);
        });
    }

    // The Image page over eight staged pictures of several shapes (painted files stand for their thumbnails) and a
    // picture being made, scrolled to its gallery, one piece selected. The library and the queue are put back after.
    Staged creationGallery()
    {
        auto pictures = std::make_shared<QTemporaryDir>();
        const std::vector<GeneratedAsset> libraryBefore = m_model.library().assets();
        const std::vector<PendingGeneration> pendingBefore = m_model.savedWork().pendingGenerations();
        std::vector<GeneratedAsset> work;
        const struct {
            const char *title;
            const char *prompt;
            QSize size;
            QColor from;
            QColor to;
        } shapes[] = {
            {"Harbour at dusk", "A quiet harbour at dusk, boats asleep on still water", {640, 480}, {0x2E, 0x3A, 0x59}, {0xD9, 0x6C, 0x4F}},
            {"The keeper", "An old lighthouse keeper, portrait in warm window light", {480, 640}, {0x59, 0x3A, 0x2E}, {0xF2, 0xC1, 0x7A}},
            {"Red umbrella", "A red umbrella crossing a rainy street", {512, 512}, {0x8C, 0x1C, 0x2B}, {0x2B, 0x2F, 0x4A}},
            {"Sea glass", "Sea glass on wet sand, macro", {720, 405}, {0x4C, 0xA3, 0xC9}, {0xF2, 0xD4, 0x7A}},
            {"Night market", "A night market with paper lanterns", {480, 720}, {0x1B, 0x1D, 0x3A}, {0xE8, 0x8A, 0x3C}},
            {"Fox in snow", "A red fox in fresh snow at dawn", {640, 512}, {0xDD, 0xE6, 0xF0}, {0xD9, 0x6C, 0x4F}},
            {"Paper boat", "A paper boat on a city puddle, close-up", {512, 640}, {0x6B, 0x7A, 0x8F}, {0xE9, 0xE4, 0xD8}},
            {"Rooftops", "Rooftops at golden hour, film look", {800, 400}, {0xF2, 0xA6, 0x5A}, {0x4A, 0x2F, 0x5C}},
        };
        int index = 0;
        for (const auto &shape : shapes) {
            QImage image(shape.size, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient fill(0, 0, shape.size.width(), shape.size.height());
            fill.setColorAt(0, shape.from);
            fill.setColorAt(1, shape.to);
            painter.fillRect(image.rect(), fill);
            painter.end();
            const QString path = pictures->filePath(QStringLiteral("piece-%1.png").arg(index));
            (void)image.save(path);
            GeneratedAsset asset;
            asset.id = QUuid::createUuid();
            asset.remoteID = QStringLiteral("gallery-%1").arg(index);
            asset.createdAt = m_model.now().addSecs(-600 * (index + 1));
            asset.kind = MediaKind::image;
            asset.title = QString::fromUtf8(shape.title);
            asset.prompt = QString::fromUtf8(shape.prompt);
            asset.thumbnailURL = QUrl::fromLocalFile(path);
            asset.pixelWidth = shape.size.width();
            asset.pixelHeight = shape.size.height();
            asset.providerName = QStringLiteral("Vemaris");
            work.push_back(asset);
            ++index;
        }
        m_model.library().setAssets(work);
        PendingGeneration making;
        making.id = QUuid::createUuid();
        making.createdAt = m_model.now().addSecs(-83);
        making.providerID = m_model.selectedProviderID();
        making.providerName = QStringLiteral("Vemaris");
        making.kind = CreationKind::image;
        making.prompt = QStringLiteral("A lighthouse on a cliff during a violent storm at night");
        making.jobID = QStringLiteral("gallery-scene");
        making.statusToolName = QStringLiteral("get_generation_status");
        making.aspectRatio = QStringLiteral("4:5");
        std::vector<PendingGeneration> pending = pendingBefore;
        pending.push_back(making);
        m_model.savedWork().setPendingGenerations(pending);

        m_window.showScreen(QStringLiteral("image"));
        auto *screen = qobject_cast<CreateHomeView *>(m_root.detail());
        CreationGallery *gallery = screen ? screen->gallery() : nullptr;
        if (gallery) {
            waitFor([gallery] { return gallery->cells().size() == 8u && gallery->isVisible(); }, std::chrono::seconds(5));
            if (!gallery->cells().empty())
                gallery->toggleSelection(gallery->cells()[2]->item().asset);
            settleFor(std::chrono::milliseconds(300));
            if (auto *scroll = screen->currentPage()->findChild<QScrollArea *>()) {
                const int top = gallery->mapTo(scroll->widget(), QPoint(0, 0)).y();
                scroll->verticalScrollBar()->setValue(top - 12);
            }
            settleFor(std::chrono::milliseconds(400));
        }
        AppModel *model = &m_model;
        const QPointer<CreationGallery> heldGallery(gallery);
        return inWindow([model, libraryBefore, pendingBefore, pictures, heldGallery] {
            if (heldGallery)
                heldGallery->clearSelection();
            model->savedWork().setPendingGenerations(pendingBefore);
            model->library().setAssets(libraryBefore);
        });
    }

    // My work over the seeded library with one card selected (its ring and the selection bar); the undo clears it.
    Staged libraryScreen()
    {
        m_window.showScreen(QStringLiteral("library"));
        auto *screen = qobject_cast<LibraryScreen *>(m_root.detail());
        if (!screen)
            return inWindow();
        const QPointer<LibraryScreen> held(screen);
        const auto selectOne = [held] {
            if (!held || !held->state().selection().isEmpty())
                return;
            for (const GeneratedAsset &piece : held->query().visibleAssets()) {
                if (piece.kind != MediaKind::audio) {
                    held->state().click(assetKey(piece), Qt::ControlModifier, held->query().visibleKeys());
                    return;
                }
            }
        };
        selectOne();
        const QMetaObject::Connection later = QObject::connect(&screen->query(), &LibraryQuery::visibleAssetsChanged, screen, selectOne);
        return inWindow([held, later] {
            QObject::disconnect(later);
            if (held)
                held->state().clearSelection();
        });
    }

    // The chat destination with a message of the open chat waiting for its price to be confirmed. The undo answers
    // Cancel (the text goes back into the draft, which is emptied) and lets the stand-in price as before.
    Staged chatSendQuestion()
    {
        steerStandIn(QStringLiteral("/__generalchat"), QByteArrayLiteral(R"({"chatEstimate": {"cost_credits": 250}})"));
        m_window.showScreen(QStringLiteral("chat"));
        auto *chat = GeneralChat::GeneralChatController::of(m_model);
        const auto undo = [this, chat] {
            if (chat && chat->sending())
                chat->sending()->cancelConfirmation();
            if (chat)
                chat->setDraftText(QString());
            steerStandIn(QStringLiteral("/__generalchat"), QByteArrayLiteral(R"({"chatEstimate": null})"));
            m_window.showScreen(QStringLiteral("home"));
        };
        if (!chat || !chat->sending())
            return inWindow(undo);
        waitFor([chat] { return chat->loadedChats() && chat->selected() && !chat->loadingThread(); },
            std::chrono::seconds(20));
        chat->setDraftText(QStringLiteral("Write the whole film: twelve scenes, with a storyboard for each"));
        (void)chat->send(*chat);
        waitFor([this] {
            auto *send = m_window.findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send"));
            return send && send->isVisible();
        }, std::chrono::seconds(20));
        settle();
        return inWindow(undo);
    }

    // The chat destination with the first row of its sidebar focused, as Tab leaves it: the row's highlight and its
    // "…" (shown on hover or focus).
    Staged chatSidebarFocusedRow()
    {
        m_window.showScreen(QStringLiteral("chat"));
        const auto undo = [this] { m_window.showScreen(QStringLiteral("home")); };
        auto *chat = GeneralChat::GeneralChatController::of(m_model);
        if (!chat)
            return inWindow(undo);
        waitFor([chat] { return chat->loadedChats(); }, std::chrono::seconds(20));
        GeneralChat::ChatSidebarRow *row = nullptr;
        waitFor([&] {
            for (GeneralChat::ChatSidebarRow *each : m_window.findChildren<GeneralChat::ChatSidebarRow *>()) {
                if (each->isVisible()) {
                    row = each;
                    return true;
                }
            }
            return false;
        }, std::chrono::seconds(20));
        if (row) {
            m_window.activateWindow();
            row->setFocus(Qt::TabFocusReason);
            waitFor([row] { return row->moreButton()->isVisible(); }, std::chrono::seconds(5));
        }
        settle();
        return inWindow(undo);
    }

    // The first seeded film with its format set to 9:16 on the stand-in, opened on the film screen once its status
    // names the format; the undo sets it back.
    Staged portraitFilmHeader()
    {
        if (!m_film)
            return Staged{};
        const QString id = m_film->project.id;
        const auto ratio = [id](const char *shape) {
            return QStringLiteral(R"({"filmSettings": {"%1": {"aspect_ratio": "%2"}}})").arg(id, QLatin1String(shape)).toUtf8();
        };
        steerStandIn(QStringLiteral("/__storyboard"), ratio("9:16"));
        m_root.openFilm(*m_film);
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        waitFor([this, projects] {
            const auto *workspace = m_root.findChild<StoryChatWorkspaceView *>();
            return workspace && workspace->isVisible() && !workspace->state().busy() && projects
                && projects->storyboardSnapshot() && projects->storyboardSnapshot()->aspectRatio == u"9:16";
        }, std::chrono::seconds(20));
        settle();
        return inWindow([this, ratio] {
            steerStandIn(QStringLiteral("/__storyboard"), ratio("16:9"));
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The chat destination with a chat the stand-in adds when steered with `on` (the chat `chatID`) open, once `shown`
    // holds for its thread; `off` takes it away again and the undo opens the pinned chat. The thread, or none.
    GeneralChat::ChatThreadView *openSteeredChat(const QByteArray &on, const QByteArray &off, const QString &chatID,
        const std::function<bool(GeneralChat::ChatThreadView &)> &shown, std::function<void()> &undo)
    {
        steerStandIn(QStringLiteral("/__generalchat"), on);
        m_window.showScreen(QStringLiteral("chat"));
        auto *chat = GeneralChat::GeneralChatController::of(m_model);
        undo = [this, chat, off] {
            steerStandIn(QStringLiteral("/__generalchat"), off);
            if (chat) {
                chat->retryLoading();
                for (const GeneralChat::Summary &each : chat->chats()) {
                    if (each.id == u"chat-1")
                        chat->requestOpen(each);
                }
            }
            m_window.showScreen(QStringLiteral("home"));
        };
        if (!chat)
            return nullptr;
        waitFor([chat] { return chat->loadedChats(); }, std::chrono::seconds(20));
        chat->retryLoading(); // the list read again, with the steered chat on top
        waitFor([chat, chatID] {
            return std::any_of(chat->chats().begin(), chat->chats().end(),
                [chatID](const GeneralChat::Summary &each) { return each.id == chatID; });
        }, std::chrono::seconds(20));
        for (const GeneralChat::Summary &each : chat->chats()) {
            if (each.id == chatID)
                chat->requestOpen(each);
        }
        GeneralChat::ChatThreadView *thread = nullptr;
        waitFor([&] {
            auto *view = m_root.detail() ? m_root.detail()->findChild<GeneralChat::GeneralChatView *>() : nullptr;
            thread = view ? view->threadView() : nullptr;
            return thread && shown(*thread);
        }, std::chrono::seconds(20));
        settle();
        return thread;
    }

    // The chat destination with the stand-in's proposal chat open and chats dated from now in the sidebar.
    Staged chatProposalCards()
    {
        std::function<void()> undo;
        (void)openSteeredChat(QByteArrayLiteral(R"({"proposalChat": true, "datedChats": true})"),
            QByteArrayLiteral(R"({"proposalChat": false, "datedChats": false})"), QStringLiteral("chat-proposal"),
            [](GeneralChat::ChatThreadView &thread) { return thread.rowIDs().size() == 4; }, undo);
        return inWindow(undo);
    }

    // The chat destination with the stand-in's media chat open, scrolled to its proposal, once its pictures came.
    Staged chatMediaThread()
    {
        std::function<void()> undo;
        GeneralChat::ChatThreadView *thread = openSteeredChat(QByteArrayLiteral(R"({"mediaChat": true})"),
            QByteArrayLiteral(R"({"mediaChat": false})"), QStringLiteral("chat-media"),
            [](GeneralChat::ChatThreadView &shown) {
                if (shown.rowIDs().size() != 8)
                    return false;
                const auto cards = shown.findChildren<GeneralChat::ChatPictureCard *>();
                return std::all_of(cards.begin(), cards.end(), [](const auto *card) { return card->hasPicture(); });
            },
            undo);
        if (thread) {
            if (QWidget *proposal = thread->row(QStringLiteral("cm-m2")))
                thread->scrollArea()->verticalScrollBar()->setValue(proposal->mapTo(thread->scrollArea()->widget(),
                    QPoint(0, 0)).y() - 20);
        }
        return inWindow(undo);
    }

    // The storyboards destination with the seeded storyboard open as the palette opens it (its production view with
    // the header); the home when the stand-in has no storyboard made in the storyboard editor. The undo closes it.
    // All tools once the service's catalogue has come: the grid with its groups and prices.
    Staged allToolsScreen()
    {
        m_window.showScreen(QStringLiteral("tools"));
        waitFor([this] {
            const auto *view = qobject_cast<AllToolsView *>(m_root.detail());
            return view && !view->catalogueTiles().empty();
        }, std::chrono::seconds(20));
        return inWindow();
    }

    Staged storyboardScreen()
    {
        m_window.showScreen(QStringLiteral("storyboards"));
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        ShellRequests *requests = ShellRequests::of(m_model);
        if (!projects || !requests)
            return inWindow();
        // The list as the home reads it when it is empty; read here too, since nothing on this screen may have
        // asked for it yet.
        if (projects->storyboardProjects(ProjectOrigin::storyboard).empty())
            QCoro::waitFor(projects->loadStoryboardProjects());
        waitFor([projects] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
            std::chrono::seconds(20));
        const std::vector<StoryboardProject> made = projects->storyboardProjects(ProjectOrigin::storyboard);
        if (made.empty())
            return inWindow();
        requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, made.front()});
        waitFor(
            [this, projects] {
                const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
                return workspace && workspace->showsProduction() && projects->storyboardSnapshot().has_value()
                    && projects->storyboardState().which != StoryboardWorkspaceState::Case::loading;
            },
            std::chrono::seconds(20));
        const QPointer<StoryboardProjects> held(projects);
        return inWindow([this, held] {
            if (held)
                held->closeStoryboard();
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The seeded storyboard open with a sheet of its production view over it, made by `fill` once it shows; the undo
    // clears the sheet's field with `clear` and closes the storyboard.
    template<typename Sheet>
    Staged productionSheet(ProductionSheet which, const std::function<void(ProductionState::Sheets &)> &open,
        const std::function<void(Sheet &)> &fill, const std::function<void(ProductionState::Sheets &)> &clear)
    {
        Staged screen = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!production || !projects || projects->storyboardScenes().size() < 3)
            return screen;
        production->state().editSheets(open);
        SheetDialog *dialog = production->sheets().sheet(which);
        if (Sheet *sheet = dialog ? dialog->findChild<Sheet *>() : nullptr)
            fill(*sheet);
        const QPointer<StoryboardProductionView> held(production);
        const std::function<void()> closeScreen = screen.undo;
        screen.undo = [held, clear, closeScreen] {
            if (held)
                held->state().editSheets(clear);
            if (closeScreen)
                closeScreen();
        };
        return screen;
    }

    // The seeded storyboard open and, in a window of its own, the slot sheet of its first proposal once priced. The
    // stand-in lists its slot tool and quotes its picture tool only on request: the sheet is pictured as a server
    // that does both shows it.
    Staged referenceSlotSheet()
    {
        Staged screen = storyboardScreen();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!projects)
            return screen;
        waitFor([projects] { return !projects->storyboardReferenceBoard().referenceSlots.empty(); },
            std::chrono::seconds(20));
        const std::vector<StoryboardReferenceSlot> proposals = projects->storyboardReferenceBoard().referenceSlots;
        const StoryboardProject *film = projects->selectedStoryboardProject();
        if (proposals.empty() || !film)
            return screen;
        ReferenceSlotServices services = ReferenceSlotServices::of(m_model);
        services.canFillSlots = [] { return true; };
        auto *sheet = new ReferenceSlotSheet(m_model, proposals.front(), film->id, std::move(services));
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        // The draw button as the board's draws price it.
        waitFor([sheet] { return sheet->drawButton() && sheet->drawButton()->priceCredits().has_value(); },
            std::chrono::seconds(20));
        sheet->adjustSize();
        return aloneOver(sheet, std::move(screen));
    }

    // The film screen of the first film with its outage banner up (the outage as a lost connection of the film list
    // leaves it), after a Retry whose reconnection the service answered unreadably. The undo goes home, which ends the
    // film screen.
    Staged filmOutage()
    {
        QPointer<StoryChatWorkspaceView> workspace;
        if (m_film) {
            // Settled first: a film list or director read still under way would write the error line again.
            workspace = openFilmWithItsThread(*m_film);
        } else {
            m_root.navigator().show(RootScreen::film());
            waitFor([&] {
                workspace = m_root.findChild<StoryChatWorkspaceView *>();
                return workspace && workspace->isVisible();
            }, std::chrono::seconds(20));
        }
        if (workspace) {
            StoryChatWorkspaceState &state = workspace->state();
            state.setOutage(true);
            // This one Retry's reconnection fails for another reason than a lost connection.
            const auto reconnect = state.steps().reconnectWorkspace;
            state.steps().reconnectWorkspace = []() -> QCoro::Task<> {
                throw MCPClientError::invalidResponse();
                co_return;
            };
            QCoro::waitFor(state.retryAfterOutage());
            state.steps().reconnectWorkspace = reconnect;
        }
        settle();
        return inWindow([this, workspace] {
            if (workspace) {
                workspace->state().setError(std::nullopt);
                workspace->state().setOutage(false);
            }
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The first film with a text whose delivery the service refused for credits, back in its bubble under the film.
    // The undo discards it and lets the service deliver again.
    Staged filmFailedBubble()
    {
        if (!m_film)
            return Staged{};
        steerStandIn(QStringLiteral("/__workspace"), QByteArrayLiteral(R"({"messageCreditsShort": 60})"));
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        const auto undo = [this, workspace] {
            if (workspace) {
                if (StoryChatSendRoad *road = StoryChatSendRoad::of(workspace->state()))
                    road->discardPending();
                workspace->state().setMessageText(QString());
            }
            steerStandIn(QStringLiteral("/__workspace"), QByteArrayLiteral(R"({"messageCreditsShort": null})"));
            m_window.showScreen(QStringLiteral("home"));
        };
        if (!workspace)
            return inWindow(undo);
        workspace->state().setMessageText(QStringLiteral("Add a gull over the harbour at dusk."));
        workspace->state().send(workspace->state().messageText());
        waitFor([&] { return workspace && workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(20));
        if (QMessageBox *question = workspace ? workspace->paidSendQuestion() : nullptr) {
            for (QAbstractButton *button : question->buttons()) {
                if (button->text().startsWith(u"Send \u00b7")) {
                    button->click();
                    break;
                }
            }
        }
        waitFor([&] {
            return workspace && workspace->state().quotingMessage() && workspace->state().quotingMessage()->failure
                && !workspace->state().session()->running();
        }, std::chrono::seconds(30));
        settle();
        return inWindow(undo);
    }

    // The Chat destination of a service that leaves its general chat out: the notice, or (`chosen`) the director
    // chats it offers instead. The undo offers the general chat again.
    Staged chatWithheld(bool chosen)
    {
        // A session of its own, opened after the steering: the tool list the service offers from then on.
        const auto reconnect = [this] {
            const StoryboardProjects *projects = StoryboardProjects::of(m_model);
            const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
            ProviderConnections *connections = ProviderConnections::of(m_model);
            if (!workspace || !connections)
                return;
            const QUuid provider = workspace->providerId;
            m_model.setClient(provider, nullptr);
            QCoro::waitFor(connections->connect(provider, m_model.storedCredential(provider), false, true));
        };
        steerStandIn(QStringLiteral("/__generalchat"), QByteArrayLiteral(R"({"offered": false})"));
        reconnect();
        m_window.showScreen(QStringLiteral("chat"));
        QPointer<GeneralChat::ChatHome> home;
        waitFor([&] {
            home = qobject_cast<GeneralChat::ChatHome *>(m_root.detail());
            return home && home->showing() == GeneralChat::ChatHome::Showing::notice;
        }, std::chrono::seconds(20));
        if (chosen && home) {
            if (auto *directors = home->findChild<QPushButton *>(QStringLiteral("chatHome.directorChats")))
                directors->click();
            waitFor([&] {
                ChatScreen *screen = home ? home->findChild<ChatScreen *>() : nullptr;
                return screen && screen->state()->selected() && !screen->state()->busy();
            }, std::chrono::seconds(20));
        }
        settle();
        return inWindow([this, reconnect] {
            steerStandIn(QStringLiteral("/__generalchat"), QByteArrayLiteral(R"({"offered": true})"));
            reconnect();
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The chat window on the orchard's thread with its film's format changed in the composer and not yet saved.
    Staged chatWindowFilmSettings()
    {
        const QString thread = QStringLiteral("th-seed-orchard");
        m_program.controller().openChatWindow(thread);
        QPointer<ChatWindow> window = m_program.controller().chatWindows().window(thread);
        ChatScreen *screen = window ? window->findChild<ChatScreen *>() : nullptr;
        if (!screen)
            return Staged{};
        StoryChatIdeaState *idea = screen->state()->idea();
        waitFor([&] {
            return screen->state()->selected() && !screen->state()->busy() && !idea->project().empty() && !idea->loading()
                && !idea->scriptLoading();
        }, std::chrono::seconds(20));
        StoryChatIdeaSettings settings = idea->settings();
        settings.aspect = QStringLiteral("9:16");
        idea->setSettings(settings);
        settle();
        return Staged{window.data(), std::nullopt, QStringLiteral("window of its own"), [window] {
                          if (window)
                              window->close();
                      }};
    }

    // The first film with its director check answered, then as when the film's director is gone from the account.
    Staged filmDirectorUnavailable()
    {
        if (!m_film)
            return Staged{};
        // Its thread shown and its director checked, so that no check still under way names the director again.
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        waitFor([&] { return workspace && workspace->state().agent() && !workspace->state().agentLoading(); },
            std::chrono::seconds(20));
        settle();
        // The director card is at the head of the conversation.
        if (workspace && workspace->transcript())
            workspace->transcript()->verticalScrollBar()->setValue(0);
        if (workspace) {
            workspace->state().setAgent(std::nullopt);
            workspace->state().setAgentError(unavailableDirectorText());
        }
        settle();
        if (workspace && workspace->transcript())
            workspace->transcript()->verticalScrollBar()->setValue(0);
        return inWindow([this] { m_window.showScreen(QStringLiteral("home")); });
    }

    // Opens a film on the film screen and waits until its thread and director show; the screen's view, or null.
    QPointer<StoryChatWorkspaceView> openFilmWithItsThread(const StoryChatConversation &film)
    {
        m_root.openFilm(film);
        QPointer<StoryChatWorkspaceView> workspace;
        waitFor([&] {
            workspace = m_root.findChild<StoryChatWorkspaceView *>();
            return workspace && workspace->isVisible() && !workspace->state().messages().empty()
                && !workspace->state().busy() && !workspace->state().agentLoading();
        }, std::chrono::seconds(20));
        return workspace;
    }

    // The first film with two pictures attached in its composer (waiting for Send, which uploads them) and a text; the
    // undo empties the composer again.
    Staged filmComposer()
    {
        if (!m_film)
            return Staged{};
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        StoryChatComposerActions *actions = workspace ? StoryChatComposerActions::of(workspace->state()) : nullptr;
        if (!actions)
            return Staged{};
        QStringList pictures;
        const std::pair<const char *, Qt::GlobalColor> made[] = {{"harbour.png", Qt::darkCyan}, {"lamp.png", Qt::darkYellow}};
        for (const auto &[name, colour] : made) {
            const QString path = m_scratch.filePath(QString::fromLatin1(name));
            QImage image(320, 200, QImage::Format_RGB32);
            image.fill(colour);
            image.save(path, "PNG");
            pictures << path;
        }
        QCoro::connect(actions->addPictures(pictures), actions, [](int) {});
        workspace->state().setMessageText(QStringLiteral("Use these two for the harbour at dusk."));
        waitFor([&] { return !workspace || workspace->state().attachments().size() == 2; }, std::chrono::seconds(20));
        settle();
        return inWindow([this, workspace] {
            if (workspace) {
                workspace->state().setAttachments({});
                workspace->state().setMessageText(QString());
            }
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The first film's settings panel and scenario panel side by side over its idea state as the film screen read it,
    // in a window of the program's default size.
    Staged filmIdeaPanels()
    {
        if (!m_film)
            return Staged{};
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        if (!workspace)
            return Staged{};
        StoryChatIdeaState *idea = workspace->state().idea();
        waitFor([&] { return !idea->project().empty() && !idea->loading() && !idea->scriptLoading(); },
            std::chrono::seconds(20));
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *scroll = new QScrollArea(host);
        scrollWithContent(*scroll);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *column = new QWidget;
        auto *padded = new QVBoxLayout(column);
        padded->setContentsMargins(28, 24, 28, 24);
        auto *controls = new StoryChatIdeaControls(*idea, StoryChatIdeaControls::Form::full, true, column);
        controls->choiceSources = [this] {
            IdeaChoiceSources sources;
            sources.workspace = storyboardWorkspace(m_model.configuration());
            return sources;
        };
        controls->refreshChoices();
        padded->addWidget(controls);
        padded->addStretch(1);
        scroll->setWidget(column);
        row->addWidget(scroll, 1);
        auto *scenario = new StoryChatScenarioPanel(*idea, host);
        scenario->setFixedWidth(300);
        row->addWidget(scenario);
        host->resize(MainWindow::kDefaultSize);
        host->show();
        settle();
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [this, held] {
            delete held.data();
            m_window.showScreen(QStringLiteral("home"));
        }};
    }

    // The first film's Shoot all pressed: the service's price asked about over the screen; the undo cancels it.
    Staged filmShootAll()
    {
        if (!m_film)
            return Staged{};
        steerStandIn(QStringLiteral("/__director-runs"),
            QStringLiteral(R"({"films": {"%1": {"pending": 3, "price": 120, "ceiling": 300, "share": 100}}})").arg(m_film->project.id).toUtf8());
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        if (!workspace)
            return Staged{};
        QPointer<StoryChatStatusPanel> panel = workspace->statusPanel();
        waitFor([&] { return workspace && panel->nextStepButton()->isVisible() && panel->nextStepButton()->isEnabled(); },
            std::chrono::seconds(20));
        panel->nextStepButton()->click();
        waitFor([&] { return workspace && panel->shootAllQuestion() != nullptr; }, std::chrono::seconds(20));
        settle();
        return inWindow([this, workspace, panel] {
            if (workspace && panel) {
                if (QMessageBox *question = panel->shootAllQuestion())
                    question->reject();
                QCoreApplication::processEvents();
                workspace->state().saveStage(StoryChatStage::idea);
            }
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The first film with a text sent to its director, priced and asked about; the undo cancels the question.
    Staged filmPaidSend()
    {
        if (!m_film)
            return Staged{};
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        if (!workspace)
            return Staged{};
        workspace->state().setMessageText(QStringLiteral("Add a gull over the harbour at dusk."));
        workspace->state().send(workspace->state().messageText());
        waitFor([&] { return workspace && workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(20));
        settle();
        return inWindow([this, workspace] {
            if (workspace) {
                if (QMessageBox *question = workspace->paidSendQuestion())
                    question->reject();
                QCoreApplication::processEvents();
                workspace->state().setMessageText(QString());
            }
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The first film with two stops of the director at the end of its conversation and the dock open on them; the
    // undo closes the dock and gives the thread its own messages back.
    Staged filmDecisions()
    {
        if (!m_film)
            return Staged{};
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        if (!workspace)
            return Staged{};
        const QByteArray cards = QByteArrayLiteral(R"({"cards": {
            "gallery-stop-1": {"card_type": "agent_stop", "metadata": {"title": "Reshoot the storm?",
              "text": "The storm scene came out too dark to read. Shall I shoot it again?", "scene_number": 3,
              "options": [{"label": "Reshoot scene 3", "cost_credits": 12.5, "primary": true},
                          {"label": "Brighten it", "cost_credits": 0}]}},
            "gallery-stop-2": {"card_type": "agent_stop", "metadata": {"title": "Add music?",
              "why": ["The cut is quiet for a storm.", "The brief asks for a rising end."],
              "options": [{"label": "Add a score", "cost_credits": 4}]}}}})");
        if (!steerStandIn(QStringLiteral("/__directors"), cards))
            return Staged{};
        StoryChatWorkspaceState &state = workspace->state();
        const std::vector<StoryChatMessage> own = state.messages();
        std::vector<StoryChatMessage> staged = own;
        for (const char *id : {"gallery-stop-1", "gallery-stop-2"}) {
            StoryChatMessage stop;
            stop.id = QString::fromLatin1(id);
            stop.role = QStringLiteral("assistant");
            stop.cardType = QStringLiteral("agent_stop");
            staged.push_back(stop);
        }
        state.setMessages(staged);
        waitFor([&] { return state.decisions()->open().size() == 2; }, std::chrono::seconds(20));
        state.setDockPanel(StoryChatDockPanel::decisions);
        if (StoryChatDecisionAnswers *answers = StoryChatDecisionAnswers::of(state))
            answers->toggleWhy(QStringLiteral("gallery-stop-2"));
        settle();
        return inWindow([this, workspace, own] {
            if (workspace) {
                workspace->state().setDockPanel(std::nullopt);
                workspace->state().setMessages(own);
            }
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The first film on one of its stages once its storyboard is in; the undo goes back to the Idea stage and home.
    Staged filmStage(StoryChatStage stage)
    {
        if (!m_film)
            return Staged{};
        QPointer<StoryChatWorkspaceView> workspace = openFilmWithItsThread(*m_film);
        if (!workspace)
            return Staged{};
        workspace->state().saveStage(stage);
        waitFor([&] {
            StoryChatStagePane *pane = workspace ? workspace->stagePane() : nullptr;
            if (!pane)
                return true;
            return stage == StoryChatStage::idea
                ? pane->content() == StoryChatPaneContent::idea && pane->ideaBar()->model().fields.front().value != u"\u2026"
                : pane->content() == StoryChatPaneContent::production;
        }, std::chrono::seconds(20));
        settle();
        return inWindow([this, workspace] {
            if (workspace)
                workspace->state().saveStage(StoryChatStage::idea);
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // A complete brief for the seeded director handed to the film screen; the undo goes home.
    Staged filmNewFilm()
    {
        const WorkspaceToolHub *hub = WorkspaceToolHub::of(m_model);
        if (!hub || !hub->accountScope())
            return Staged{};
        StoryChatBrief brief;
        brief.draft.idea = QStringLiteral("A night ferry crosses the strait with one lamp burning on deck; a girl "
                                          "counts the lights of the town until they go out.");
        brief.draft.duration = QStringLiteral("45");
        brief.draft.aspectRatio = QStringLiteral("16:9");
        brief.draft.language = QStringLiteral("en");
        brief.draft.agentID = QStringLiteral("agent-seed-keeper");
        brief.draft.agentScope = hub->accountScope();
        m_root.startBrief(brief);
        QPointer<StoryChatWorkspaceView> workspace;
        waitFor([&] {
            workspace = m_root.findChild<StoryChatWorkspaceView *>();
            return workspace && workspace->newFilmBar() && workspace->newFilmBar()->isVisible()
                && workspace->state().agent().has_value();
        }, std::chrono::seconds(20));
        settle();
        return inWindow([this] { m_window.showScreen(QStringLiteral("home")); });
    }

    // The seeded film with the long conversation, opened at its end.
    Staged filmLongThread()
    {
        const StoryChatLists *lists = StoryChatLists::of(m_model);
        std::optional<StoryChatConversation> orchard;
        for (const StoryChatConversation &film : lists ? lists->storyChatFilms() : std::vector<StoryChatConversation>{}) {
            if (film.project.title == u"The Orchard in Winter")
                orchard = film;
        }
        if (!orchard)
            return Staged{};
        openFilmWithItsThread(*orchard);
        settle();
        return inWindow([this] { m_window.showScreen(QStringLiteral("home")); });
    }

    // A film not opened before, whose thread the stand-in holds back for a minute: the opening view, or its prompt
    // as it shows after 10 seconds. The undo lets the stand-in answer at once again and goes home.
    Staged filmOpening(bool stalled)
    {
        const StoryChatLists *lists = StoryChatLists::of(m_model);
        std::optional<StoryChatConversation> ferry;
        for (const StoryChatConversation &film : lists ? lists->storyChatFilms() : std::vector<StoryChatConversation>{}) {
            if (film.project.title == u"Night Ferry")
                ferry = film;
        }
        if (!ferry)
            return Staged{};
        steerStandIn(QStringLiteral("/__workspace"),
            QByteArrayLiteral(R"({"delays": {"storychat_read_thread": {"delayMs": 60000}}})"));
        m_root.openFilm(*ferry);
        QPointer<StoryChatWorkspaceView> workspace;
        waitFor([&] {
            workspace = m_root.findChild<StoryChatWorkspaceView *>();
            auto *opening = workspace ? workspace->findChild<StoryChatOpeningView *>() : nullptr;
            return opening && opening->isVisible();
        }, std::chrono::seconds(20));
        if (workspace && stalled)
            workspace->state().setOpeningStalled(true);
        settle();
        return inWindow([this] {
            steerStandIn(QStringLiteral("/__workspace"), QByteArrayLiteral(R"({"delays": {}})"));
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The seeded storyboard's suggestions sheet after an analysis whose two proposals came; the undo puts the
    // board's seeded proposals back, so that the next pass finds the same two new ones.
    Staged referenceSuggestions()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        Staged staged = productionSheet<ReferenceSuggestionsSheet>(
            ProductionSheet::suggestions, [](ProductionState::Sheets &sheets) { sheets.showingSuggestions = true; },
            [](ReferenceSuggestionsSheet &sheet) {
                sheet.analyzeButton()->click();
                waitFor([&sheet] { return sheet.state().chosen().size() == 2; }, std::chrono::seconds(40));
                sheet.adjustSize();
                if (auto *dialog = qobject_cast<QDialog *>(sheet.window()))
                    dialog->adjustSize();
            },
            [](ProductionState::Sheets &sheets) { sheets.showingSuggestions = false; });
        const std::optional<QString> film = projects ? projects->selectedStoryboardID() : std::nullopt;
        staged.undoFirst([film] {
            if (film) {
                steerStandIn(QStringLiteral("/__storyboard"), QStringLiteral(R"({"filmSlots": {"%1": [
                    {"name": "Tram", "prompt": "An old green tram with lit windows", "asset_type": "vehicle",
                     "scene_indices": [2]},
                    {"name": "Shop sign", "prompt": "A hand-painted sign dripping with rain", "asset_type": "prop",
                     "scene_indices": [3]}]}})").arg(*film).toUtf8());
            }
        });
        return staged;
    }

    Staged addSceneSheet()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        return productionSheet<AddSceneSheet>(
            ProductionSheet::insertion,
            [projects](ProductionState::Sheets &sheets) {
                if (projects && !projects->storyboardScenes().empty())
                    sheets.insertion = SceneInsertion{.after = projects->storyboardScenes().front()};
            },
            [](AddSceneSheet &sheet) {
                if (sheet.sceneTypePicker())
                    sheet.sceneTypePicker()->segment(1)->click();
                sheet.addLineButton()->click();
                sheet.addLineButton()->click();
                QCoreApplication::processEvents();
                if (sheet.lineFields().size() == 2) {
                    sheet.lineFields()[0]->setText(QStringLiteral("Where did he go?"));
                    emit sheet.lineFields()[0]->textEdited(sheet.lineFields()[0]->text());
                    sheet.lineFields()[1]->setText(QStringLiteral("To the bakery, as always."));
                    emit sheet.lineFields()[1]->textEdited(sheet.lineFields()[1]->text());
                }
                sheet.motionPromptEditor()->editor()->setPlainText(QStringLiteral("The umbrella tilts back."));
            },
            [](ProductionState::Sheets &sheets) { sheets.insertion.reset(); });
    }

    Staged characterSheet()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        return productionSheet<CharacterDetailSheet>(
            ProductionSheet::character,
            [projects](ProductionState::Sheets &sheets) {
                if (projects && projects->storyboardCharacters().size() > 1)
                    sheets.presentedCharacter = projects->storyboardCharacters().at(1);
            },
            [](CharacterDetailSheet &sheet) {
                waitFor([&sheet] { return sheet.controller().editable() && !sheet.controller().portraitPricing(); },
                    std::chrono::seconds(20));
            },
            [](ProductionState::Sheets &sheets) { sheets.presentedCharacter.reset(); });
    }

    Staged sceneReferencesSheet()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        return productionSheet<SceneReferencesSheet>(
            ProductionSheet::cardReferences,
            [projects](ProductionState::Sheets &sheets) {
                if (projects && projects->storyboardScenes().size() > 2)
                    sheets.cardReferencesScene = projects->storyboardScenes().at(2);
            },
            [](SceneReferencesSheet &sheet) {
                waitFor([&sheet] { return sheet.contentState() == QStringLiteral("grid"); }, std::chrono::seconds(20));
                if (sheet.tiles().size() >= 2) {
                    sheet.tiles()[1]->click();
                    sheet.tiles()[0]->click();
                }
            },
            [](ProductionState::Sheets &sheets) { sheets.cardReferencesScene.reset(); });
    }

    // The first scene's reference sheet adding a video reference, once it has read the scene's references.
    Staged sceneReferenceAction()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        return productionSheet<SceneReferenceActionSheet>(
            ProductionSheet::referenceAction,
            [projects](ProductionState::Sheets &sheets) {
                if (projects && !projects->storyboardScenes().empty())
                    sheets.referenceAction = ReferenceAction{.scene = projects->storyboardScenes().front(),
                        .action = QStringLiteral("set_scene_reference_videos")};
            },
            [](SceneReferenceActionSheet &sheet) {
                waitFor([&sheet] { return sheet.state().supported() || sheet.state().shownError(); },
                    std::chrono::seconds(20));
                sheet.nameField()->setText(QStringLiteral("Harbour at dusk"));
                if (sheet.sourceField())
                    sheet.sourceField()->setText(QStringLiteral("https://cdn.vemaris.com/references/harbour-dusk.mp4"));
            },
            [](ProductionState::Sheets &sheets) { sheets.referenceAction.reset(); });
    }

    Staged sceneDetailSheet()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        return productionSheet<SceneDetailDialog>(
            ProductionSheet::scene,
            [projects](ProductionState::Sheets &sheets) {
                if (projects && !projects->storyboardScenes().empty())
                    sheets.presentedScene = projects->storyboardScenes().front();
            },
            [](SceneDetailDialog &sheet) {
                sheet.model().setSelectedTab(SceneInspectorTab::media);
                waitFor([&sheet] {
                    const SceneDetailModel &model = sheet.model();
                    return model.detailsLoaded() && !model.imagePriceLoading() && !model.videoPriceLoading()
                        && sheet.mediaColumn()->preview()->hasImage();
                }, std::chrono::seconds(20));
            },
            [](ProductionState::Sheets &sheets) { sheets.presentedScene.reset(); });
    }

    // Rainy Street's first scene (its clip) in the clip cutter once the clip is read: two pieces taken out, a range
    // selected after them, the strip zoomed to twice its width.
    Staged trimSheet()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        return productionSheet<StoryboardTrimSheet>(
            ProductionSheet::trim,
            [projects](ProductionState::Sheets &sheets) {
                if (projects && !projects->storyboardScenes().empty())
                    sheets.trimmingScene = projects->storyboardScenes().front();
            },
            [](StoryboardTrimSheet &sheet) {
                TrimSheetModel &model = sheet.model();
                waitFor([&model] { return model.editor() && !model.thumbnails().isEmpty(); }, std::chrono::seconds(20));
                if (!model.editor())
                    return;
                const double length = model.editor()->duration();
                const auto removeRange = [&model](double from, double to) {
                    model.seek(from);
                    model.markIn();
                    model.seek(to);
                    model.markOut();
                    model.removePicked();
                };
                removeRange(length * 0.15, length * 0.3);
                removeRange(length * 0.55, length * 0.7);
                model.seek(length * 0.35);
                model.markIn();
                model.seek(length * 0.5);
                model.markOut();
                model.setZoom(2);
            },
            [](ProductionState::Sheets &sheets) { sheets.trimmingScene.reset(); });
    }

    // Rainy Street's third scene (a frame, two kept takes, no clip) in the scene sheet: on its Audio tab with two lines
    // typed (not saved), or on its Media tab scrolled to the clip versions once they are read.
    Staged sceneThirdSheet(bool audio)
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        return productionSheet<SceneDetailDialog>(
            ProductionSheet::scene,
            [projects](ProductionState::Sheets &sheets) {
                if (projects && projects->storyboardScenes().size() >= 3)
                    sheets.presentedScene = projects->storyboardScenes().at(2);
            },
            [audio](SceneDetailDialog &sheet) {
                SceneDetailModel &model = sheet.model();
                waitFor([&model] { return model.detailsLoaded(); }, std::chrono::seconds(20));
                if (audio) {
                    model.setDialogue({{QUuid::createUuid(), QStringLiteral("Theo"), QStringLiteral("The last tram is late again.")},
                        {QUuid::createUuid(), QStringLiteral("Narrator"), QStringLiteral("Its light finds them both.")}});
                    model.setSelectedTab(SceneInspectorTab::audio);
                    return;
                }
                model.setSelectedTab(SceneInspectorTab::media);
                SceneVersionStrip *strip = sheet.body().mediaPage()->versionStrip(true);
                waitFor([strip] { return strip->loaded() && strip->showsVersions(); }, std::chrono::seconds(20));
                for (QWidget *up = strip->parentWidget(); up; up = up->parentWidget()) {
                    if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                        waitFor([scroll] { return scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height(); },
                            std::chrono::seconds(5));
                        scroll->ensureWidgetVisible(strip, 0, 40);
                        break;
                    }
                }
            },
            [](ProductionState::Sheets &sheets) { sheets.presentedScene.reset(); });
    }

    // The seeded storyboard's production view in sight, or none.
    StoryboardProductionView *shownProduction() const
    {
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        return workspace && workspace->showsProduction() ? workspace->production() : nullptr;
    }

    // The seeded storyboard open, its suggestions sheet raised and the first proposal's "Draw or upload…" pressed: the
    // slot sheet over the suggestions once priced, the film's pictures drawn with the account's picture tool (the
    // project's own engine names no price for one picture).
    Staged referenceSlotOverSuggestions()
    {
        Staged screen = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        const StoryboardRendering *rendering = StoryboardRendering::of(m_model);
        if (!production || !projects || !rendering)
            return screen;
        waitFor([projects] { return !projects->storyboardReferenceBoard().referenceSlots.empty(); },
            std::chrono::seconds(20));
        const QString before = production->state().sources().imageSourceID;
        for (const GenerationSourceOption &source : rendering->storyboardGenerationSources(CreationKind::image)) {
            if (!source.isProjectEngine() && source.toolName == u"generate_image") {
                production->state().editSources(
                    [&source](ProductionState::Sources &sources) { sources.imageSourceID = source.identity(); });
                break;
            }
        }
        production->state().editSheets([](ProductionState::Sheets &sheets) { sheets.showingSuggestions = true; });
        SheetDialog *dialog = production->sheets().sheet(ProductionSheet::suggestions);
        auto *suggestions = dialog ? qobject_cast<ReferenceSuggestionsSheet *>(dialog->view()) : nullptr;
        if (suggestions) {
            waitFor([suggestions] { return !suggestions->proposalOpeners().empty(); }, std::chrono::seconds(20));
            if (!suggestions->proposalOpeners().empty())
                suggestions->proposalOpeners().front()->click();
            SheetDialog *slotDialog = production->sheets().sheet(ProductionSheet::referenceSlot);
            if (auto *slot = slotDialog ? qobject_cast<ReferenceSlotSheet *>(slotDialog->view()) : nullptr)
                waitFor([slot] { return slot->drawButton() && slot->drawButton()->priceCredits().has_value(); },
                    std::chrono::seconds(20));
        }
        const QPointer<StoryboardProductionView> held(production);
        std::function<void()> undo = std::move(screen.undo);
        screen.undo = [held, before, undo] {
            if (held) {
                held->state().editSheets([](ProductionState::Sheets &sheets) {
                    sheets.selectedReferenceSlot.reset();
                    sheets.showingSuggestions = false;
                });
                held->state().editSources([&before](ProductionState::Sources &sources) { sources.imageSourceID = before; });
            }
            if (undo)
                undo();
        };
        return screen;
    }

    // The seeded storyboard open and its second scene's sheet, opened from its scene card.
    Staged filmstripSceneSheet()
    {
        Staged staged = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!production || !production->webLayout() || !projects || projects->storyboardScenes().size() < 2)
            return staged;
        StoryboardFilmstrip *strip = production->webLayout()->filmstrip();
        const QString uid = projects->storyboardScenes().at(1).uid;
        waitFor([strip, uid] { return strip->card(uid) != nullptr; }, std::chrono::seconds(20));
        if (auto *card = qobject_cast<StoryboardWebSceneCard *>(strip->card(uid)))
            card->open();
        SheetDialog *dialog = production->sheets().sheet(ProductionSheet::scene);
        if (auto *sheet = dialog ? qobject_cast<SceneDetailDialog *>(dialog->view()) : nullptr) {
            waitFor([sheet] { return sheet->model().detailsLoaded() && !sheet->model().imagePriceLoading(); },
                std::chrono::seconds(20));
        }
        const QPointer<StoryboardProductionView> held(production);
        staged.undoFirst([held] {
            if (held)
                held->state().editSheets([](ProductionState::Sheets &sheets) { sheets.presentedScene.reset(); });
        });
        return staged;
    }

    // The seeded storyboard's two proposals handed to its reference batch: the question once they are priced. The
    // undo cancels it (nothing is charged).
    Staged referenceBatchQuestion()
    {
        Staged staged = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!production || !projects)
            return staged;
        waitFor([projects] { return !projects->storyboardReferenceBoard().referenceSlots.empty(); },
            std::chrono::seconds(20));
        production->startReferenceBatch(projects->storyboardReferenceBoard().referenceSlots);
        waitFor([production] { return production->confirmations().box(ProductionConfirmation::referenceBatch); },
            std::chrono::seconds(20));
        // Asked again with a known balance below the batch's total: the purchase is the only way on.
        Credits *credits = Credits::of(m_model);
        const std::optional<double> balance = credits ? credits->storyChatBalance() : std::nullopt;
        if (credits && production->referenceBatch() && production->referenceBatch()->totalCredits() > 0) {
            if (QMessageBox *box = production->confirmations().box(ProductionConfirmation::referenceBatch))
                box->reject();
            waitFor([production] { return !production->state().batches().confirmingReferenceBatch; },
                std::chrono::seconds(5));
            credits->setStoryChatBalance(production->referenceBatch()->totalCredits() - 1);
            production->state().editBatches(
                [](ProductionState::Batches &batches) { batches.confirmingReferenceBatch = true; });
        }
        const QPointer<StoryboardProductionView> held(production);
        staged.undoFirst([held, balance, credits = QPointer<Credits>(credits)] {
            if (held) {
                held->state().editBatches(
                    [](ProductionState::Batches &batches) { batches.confirmingReferenceBatch = false; });
            }
            if (credits)
                credits->setStoryChatBalance(balance);
        });
        return staged;
    }

    // The storyboards destination with nothing open: the home with the wizard, its workspace carrying the stand-in's
    // whole new-storyboard form (the configuration is put back afterwards).
    Staged storyboardHome()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (projects) {
            projects->closeStoryboard();
            projects->setStoryboardViewOfFilm(std::nullopt);
        }
        // A first visit: the wizard starts from the form's defaults, not from the answers of an earlier place.
        if (StoryboardDraft *draft = StoryboardDraft::of(m_model))
            draft->clear();
        const TessaryRemoteConfiguration original = m_model.configuration();
        if (const std::optional<QByteArray> document =
                readStandIn(QStringLiteral("/config/tessary-config-v1.json?workspace=creation"))) {
            try {
                const TessaryRemoteConfiguration served = TessaryRemoteConfiguration::decode(*document);
                std::optional<WorkspaceConfiguration> workspace = storyboardWorkspace(original);
                if (workspace && served.workspaces && !served.workspaces->empty()) {
                    workspace->creation = served.workspaces->front().creation;
                    TessaryRemoteConfiguration staged = original;
                    staged.workspaces = std::vector<WorkspaceConfiguration>{*workspace};
                    m_model.setConfiguration(staged);
                }
            } catch (const std::exception &) {
                // The built-in form, then.
            }
        }
        m_window.showScreen(QStringLiteral("storyboards"));
        waitFor(
            [this] {
                const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
                return workspace && !workspace->showsProduction() && workspace->wizard()
                    && workspace->wizard()->isVisible() && !workspace->wizard()->state().answers().empty();
            },
            std::chrono::seconds(20));
        // Scrolled to the first steps: the idea, the style strip, length and shape.
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        auto *scroll = workspace ? workspace->findChild<QScrollArea *>(QStringLiteral("storyboardHomeScroll")) : nullptr;
        QWidget *idea = workspace && workspace->wizard() ? workspace->wizard()->card(QStringLiteral("idea")) : nullptr;
        if (scroll && idea) {
            settle();
            scroll->verticalScrollBar()->setValue(idea->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
        }
        return inWindow([this, original] {
            m_model.setConfiguration(original);
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    Staged filmsGrid()
    {
        m_window.showScreen(QStringLiteral("films"));
        MyFilmsGrid *grid = nullptr;
        waitFor(
            [&] {
                grid = m_root.detail() ? m_root.detail()->findChild<MyFilmsGrid *>() : nullptr;
                return grid && grid->isVisible() && !grid->cards().empty();
            },
            std::chrono::seconds(20));
        QString subject = grid ? QStringLiteral("%1 film cards").arg(grid->cards().size()) : QStringLiteral("no grid");
        for (QWidget *up = grid ? grid->parentWidget() : nullptr; up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                settle();
                scroll->verticalScrollBar()->setValue(grid->mapTo(scroll->widget(), QPoint(0, 0)).y() - 24);
                break;
            }
        }
        Staged staged = inWindow([this] { m_window.showScreen(QStringLiteral("home")); });
        staged.subject = subject;
        return staged;
    }

    Staged storyboardRecent()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (projects) {
            projects->closeStoryboard();
            projects->setStoryboardViewOfFilm(std::nullopt);
        }
        m_window.showScreen(QStringLiteral("storyboards"));
        StoryboardRecentStrip *strip = nullptr;
        StoryboardRecentCard *street = nullptr;
        waitFor([&] {
            const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
            strip = workspace && !workspace->showsProduction() ? workspace->home() : nullptr;
            street = nullptr;
            for (StoryboardRecentCard *card : strip ? strip->cards() : std::vector<StoryboardRecentCard *>{}) {
                if (card->project().title == u"Rainy Street")
                    street = card;
            }
            return strip && strip->isVisible() && street;
        }, std::chrono::seconds(20));
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        auto *scroll = workspace ? workspace->findChild<QScrollArea *>(QStringLiteral("storyboardHomeScroll")) : nullptr;
        if (scroll && strip) {
            settle();
            scroll->verticalScrollBar()->setValue(strip->mapTo(scroll->widget(), QPoint(0, 0)).y() - 200);
            settle();
        }
        if (street)
            street->menu()->setOpen(true);
        const QPointer<StoryboardRecentCard> held(street);
        return inWindow([this, held] {
            if (held)
                held->menu()->setOpen(false);
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The storyboards destination with the seeded music clip open, as the palette opens it: the service refuses its
    // scenes and the production view shows the state of its workflow. The undo closes it.
    Staged unsupportedProject()
    {
        m_window.showScreen(QStringLiteral("storyboards"));
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        ShellRequests *requests = ShellRequests::of(m_model);
        if (!projects || !requests)
            return inWindow();
        waitFor([projects] { return !projects->storyboardProjects(ProjectOrigin::storyboard).empty(); },
            std::chrono::seconds(20));
        const std::vector<StoryboardProject> made = projects->storyboardProjects(ProjectOrigin::storyboard);
        const auto song = std::find_if(made.begin(), made.end(),
            [](const StoryboardProject &project) { return project.title == u"Harbour Song"; });
        if (song == made.end())
            return inWindow();
        requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, *song});
        waitFor(
            [this] {
                const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
                return workspace && workspace->showsProduction() && workspace->production()->unsupportedView();
            },
            std::chrono::seconds(20));
        const QPointer<StoryboardProjects> held(projects);
        return inWindow([this, held] {
            if (held)
                held->closeStoryboard();
            m_window.showScreen(QStringLiteral("home"));
        });
    }

    // The storyboards destination with the seeded storyboard open and the preparation log of its third scene (no
    // clip; the check of an earlier take, the agent's steps and findings, two takes) over it, once the report and the
    // price of its preparation are read; with `atEnd` scrolled down to the takes.
    Staged preparationLog(bool atEnd)
    {
        Staged screen = storyboardScreen();
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        StoryboardProductionView *production = workspace && workspace->showsProduction() ? workspace->production() : nullptr;
        if (!production || !projects || projects->storyboardScenes().size() < 3)
            return screen;
        const StoryboardScene tram = projects->storyboardScenes().at(2);
        production->state().editSheets([&tram](ProductionState::Sheets &fields) { fields.reportScene = tram; });
        if (SheetDialog *sheet = production->sheets().sheet(ProductionSheet::report)) {
            sheet->resize(600, 820);
            waitFor(
                [sheet] {
                    return sheet->findChild<QWidget *>(QStringLiteral("SceneAgentReport.take.0"))
                        && sheet->findChild<QWidget *>(QStringLiteral("SceneAgentReport.preparation.prepare"));
                },
                std::chrono::seconds(20));
            if (atEnd) {
                // The report's own scroll area, or the sheet's once the view has moved into it: whichever holds a
                // view and scrolls.
                for (QScrollArea *scroll : sheet->findChildren<QScrollArea *>()) {
                    if (!scroll->widget() || !scroll->isVisible())
                        continue;
                    scroll->widget()->adjustSize();
                    QCoreApplication::processEvents();
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                }
            }
        }
        const QPointer<StoryboardProductionView> held(production);
        const std::function<void()> closeScreen = screen.undo;
        screen.undo = [held, closeScreen] {
            if (held)
                held->state().editSheets([](ProductionState::Sheets &fields) { fields.reportScene.reset(); });
            if (closeScreen)
                closeScreen();
        };
        return screen;
    }

    // The storyboards destination as above, its provider bar opened once its summary (and its price, when one is
    // asked for) have come.
    Staged providerBarOpen(bool withPrice = true)
    {
        Staged staged = storyboardScreen();
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        StoryboardProviderBar *bar
            = workspace && workspace->showsProduction() ? workspace->production()->providerBar() : nullptr;
        if (!bar)
            return staged;
        waitFor([bar, withPrice] {
            return !bar->state().metadata().empty() && (!withPrice || bar->priceLabel()->isVisible());
        }, std::chrono::seconds(20));
        bar->state().setOpen(true);
        const QPointer<ProviderBarState> state(&bar->state());
        // The bar sits at the foot of the editor: scrolled up to its top so that the open panel is in sight.
        QScrollArea *scroll = workspace->production()->webScroll();
        if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(bar) && bar->panel()) {
            QWidget *panel = bar->panel();
            waitFor([panel] { return panel->isVisible() && panel->height() > 0; }, std::chrono::seconds(5));
            scroll->widget()->adjustSize();
            QCoreApplication::processEvents();
            scroll->verticalScrollBar()->setValue(bar->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
        }
        const QPointer<QScrollArea> scrolled(scroll);
        staged.undoFirst([state, scrolled] {
            if (state)
                state->setOpen(false);
            if (scrolled)
                scrolled->verticalScrollBar()->setValue(0);
        });
        return staged;
    }

    // The storyboards destination as above on the clips step, once its estimate box has the price and the time.
    Staged productionEstimate()
    {
        Staged staged = storyboardScreen();
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        StoryboardProductionView *production
            = workspace && workspace->showsProduction() ? workspace->production() : nullptr;
        if (!production)
            return staged;
        production->goToStage(QStringLiteral("videos"));
        waitFor([production] {
            const EstimatePanel *panel = production->estimatePanel();
            return panel && panel->isVisible() && !panel->texts().loading && panel->texts().headline
                && panel->texts().shootTime;
        }, std::chrono::seconds(20));
        return staged;
    }

    // The storyboards destination as above, its scenes gone from the model so that the rail form shows its dock on
    // the clips step; collapsed once its movement is over when asked. The scenes come back with the next opening.
    Staged productionDock(bool collapsed)
    {
        Staged staged = storyboardScreen();
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        StoryboardProductionView *production
            = workspace && workspace->showsProduction() ? workspace->production() : nullptr;
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!production || !projects)
            return staged;
        projects->setStoryboardScenes({});
        production->goToStage(QStringLiteral("videos"));
        ProductionDock *dock = production->productionDock();
        waitFor([production, dock] {
            return production->floatingDock()->isVisible() && dock
                && dock->model().sourceTitle == u"Videos";
        }, std::chrono::seconds(20));
        if (dock && collapsed && !production->state().stage().dockCollapsed) {
            dock->toggleButton()->click();
            waitFor([dock] { return !dock->isAnimating() && !dock->settingsArea()->isVisible(); },
                std::chrono::seconds(5));
        }
        const QPointer<StoryboardProductionView> view(production);
        staged.undoFirst([view] {
            if (view)
                view->state().editStage([](ProductionState::Stage &stage) { stage.dockCollapsed = false; });
        });
        return staged;
    }

    // The storyboards destination as above, the web-style editor scrolled to its end once the filmstrip has its
    // scenes and its first card its detail (which makes the card taller).
    Staged webEditorFilmstrip()
    {
        Staged staged = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        QScrollArea *scroll = production ? production->webScroll() : nullptr;
        if (!scroll || !production->webLayout())
            return staged;
        WebStyleLayout *web = production->webLayout();
        waitFor([web] { return web->filmstrip()->scenes().size() >= 6; }, std::chrono::seconds(20));
        if (StoryboardWebSceneCard *first = firstWebSceneCard())
            waitFor([first] { return first->state().detail().has_value(); }, std::chrono::seconds(20));
        // The cast folds away so that the filmstrip comes into sight with the bar and the film above it.
        const bool wasOpen = web->castPanel()->isOpen();
        if (wasOpen)
            web->castPanel()->toggle();
        waitFor([web] { return !web->castPanel()->animation(); }, std::chrono::seconds(5));
        scroll->widget()->adjustSize();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const QPointer<WebStyleLayout> held(web);
        staged.undoFirst([held, wasOpen] {
            if (held && wasOpen && !held->castPanel()->isOpen())
                held->castPanel()->toggle();
        });
        return staged;
    }

    // The web-style editor's filmstrip as above, stepped on to the film's third scene once its cards are made.
    Staged webSceneCards()
    {
        Staged staged = webEditorFilmstrip();
        StoryboardProductionView *production = shownProduction();
        if (!production || !production->webLayout())
            return staged;
        StoryboardFilmstrip *strip = production->webLayout()->filmstrip();
        strip->stepForward();
        strip->stepForward();
        waitFor([strip] { return strip->scrollTarget() == strip->scrollArea()->horizontalScrollBar()->value(); },
            std::chrono::seconds(5));
        const std::vector<StoryboardScene> scenes = strip->scenes();
        waitFor([strip, scenes] {
            for (std::size_t index = 2; index < std::min<std::size_t>(scenes.size(), 5); ++index) {
                if (!strip->card(scenes[index].uid))
                    return false;
            }
            return true;
        }, std::chrono::seconds(20));
        const QPointer<StoryboardFilmstrip> held(strip);
        staged.undoFirst([held] {
            if (held) {
                held->stepBack();
                held->stepBack();
            }
        });
        return staged;
    }

    // The first scene card of the web-style editor on show, once it is made; none without one.
    StoryboardWebSceneCard *firstWebSceneCard()
    {
        StoryboardProductionView *production = shownProduction();
        if (!production || !production->webLayout())
            return nullptr;
        StoryboardFilmstrip *strip = production->webLayout()->filmstrip();
        const std::vector<StoryboardScene> scenes = strip->scenes();
        if (scenes.empty())
            return nullptr;
        waitFor([strip, scenes] { return strip->card(scenes.front().uid) != nullptr; }, std::chrono::seconds(20));
        return qobject_cast<StoryboardWebSceneCard *>(strip->card(scenes.front().uid));
    }

    // The filmstrip at its start, its first card's detail read, the frame on view and a length offered for all.
    Staged webSceneCardHeader()
    {
        Staged staged = webEditorFilmstrip();
        StoryboardWebSceneCard *card = firstWebSceneCard();
        if (!card)
            return staged;
        waitFor([card] { return card->state().detail().has_value(); }, std::chrono::seconds(20));
        card->state().setShowVideo(false);
        card->state().showDurationOffer(6);
        const QPointer<StoryboardWebSceneCard> held(card);
        staged.undoFirst([held] {
            if (held) {
                held->state().withdrawDurationOffer(6);
                held->state().setShowVideo(true);
            }
        });
        return staged;
    }

    // The filmstrip at its start, its first card's clip tools open once the server's reshoot options are read and
    // every tool is priced, the card scrolled so that the group shows.
    Staged webSceneClipTools()
    {
        Staged staged = webEditorFilmstrip();
        StoryboardWebSceneCard *card = firstWebSceneCard();
        if (!card || card->clipToolsGroup()->isHidden())
            return staged;
        card->setClipToolsOpen(true);
        SceneClipTools *tools = card->clipTools();
        waitFor([tools] {
            if (!tools || !tools->reshoots())
                return false;
            for (const SceneClipTool &tool : tools->tools()) {
                auto *paid = qobject_cast<PaidProductionButton *>(tools->toolView(tool.target));
                if (paid && !paid->priceCredits() && !paid->hiddenForGood())
                    return false;
            }
            return true;
        }, std::chrono::seconds(20));
        if (auto *scroll = m_root.detail()->findChild<QScrollArea *>(QStringLiteral("webStyleScroll")))
            scroll->ensureWidgetVisible(card->clipToolsGroup(), 0, 40);
        const QPointer<StoryboardWebSceneCard> held(card);
        staged.undoFirst([held] {
            if (held)
                held->setClipToolsOpen(false);
        });
        return staged;
    }

    // The seeded storyboard open with its narrator sheet over it, once the film's settings are read.
    Staged narratorSheet()
    {
        Staged screen = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        if (!production)
            return screen;
        production->state().editSheets([](ProductionState::Sheets &fields) { fields.showingNarrator = true; });
        if (SheetDialog *sheet = production->sheets().sheet(ProductionSheet::narrator)) {
            auto *narrator = qobject_cast<StoryboardNarratorSheet *>(sheet->view());
            waitFor([narrator] { return !narrator || (narrator->state() && narrator->state()->loaded()); },
                std::chrono::seconds(20));
        }
        const QPointer<StoryboardProductionView> held(production);
        const std::function<void()> closeScreen = screen.undo;
        screen.undo = [held, closeScreen] {
            if (held)
                held->state().editSheets([](ProductionState::Sheets &fields) { fields.showingNarrator = false; });
            if (closeScreen)
                closeScreen();
        };
        return screen;
    }

    // The provider bar open over the seeded storyboard moved to Veo 3.1 (the stand-in's film settings steered, and put
    // back by the undo), with the question to shorten two scenes for swift-motion that a refused switch raises.
    Staged providerBarShorten()
    {
        // The seeded storyboard "Rainy Street".
        const QString film = QStringLiteral("6789a1c0f1e2d3c4b5a6978c");
        const QByteArray veo = QStringLiteral(R"({"filmSettings": {"%1": {"engine": "veo31",
            "engine_settings": {"veo_mode": "fast"},
            "video_providers": [{"value": "veo31", "label": "Veo 3.1", "note": "Lifelike motion and sound"},
                {"value": "cinema_v2", "label": "Cinema 2", "resolutions": ["720p", "1080p"]},
                {"value": "swift-motion", "note": "Fast drafts", "resolutions": ["480p", 720], "min_duration": 5,
                 "max_duration": 5}]}}})").arg(film).toUtf8();
        const QByteArray seeded = QStringLiteral(R"({"filmSettings": {"%1": {"engine": "cinema_v2",
            "engine_settings": {"motion": "medium", "seed": 7},
            "video_providers": [{"value": "cinema_v2", "label": "Cinema 2", "resolutions": ["720p", "1080p"]},
                {"value": "swift-motion", "note": "Fast drafts", "resolutions": ["480p", 720], "min_duration": 5,
                 "max_duration": 5}]}}})").arg(film).toUtf8();
        StoryboardProduction *production = StoryboardProduction::of(m_model);
        steerStandIn(QStringLiteral("/__storyboard"), veo);
        // The stand-in prices no scene at Veo 3.1: the bar shows no price to wait for.
        Staged staged = providerBarOpen(false);
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(m_root.detail());
        StoryboardProviderBar *bar
            = workspace && workspace->showsProduction() ? workspace->production()->providerBar() : nullptr;
        std::function<void()> undo = std::move(staged.undo);
        const QPointer<StoryboardProduction> held(production);
        staged.undo = [seeded, undo, held, film] {
            steerStandIn(QStringLiteral("/__storyboard"), seeded);
            if (held)
                reloadEngine(*held, film, QStringLiteral("cinema_v2"));
            if (undo)
                undo();
        };
        if (!bar || !production)
            return staged;
        reloadEngine(*production, film, QStringLiteral("veo31"));
        waitFor([bar] { return bar->engineColumn()->modeChips(QStringLiteral("veo_mode")).size() == 3
                && !bar->engineColumn()->engineCards().empty()
                && !bar->engineColumn()->engineCards().back()->priceText().isEmpty(); },
            std::chrono::seconds(20));
        bar->state().engineSwitcher().setClamp(
            EngineSwitcher::Clamp{QStringLiteral("swift-motion"), QStringLiteral("Swift Motion"), 2, 5});
        waitFor([bar] { return bar->dialog(StoryboardProviderBar::Dialog::shorten) != nullptr; }, std::chrono::seconds(5));
        const QPointer<ProviderBarState> state(&bar->state());
        staged.undoFirst([state] {
            if (state)
                state->clearPendingClamp();
        });
        return staged;
    }

    // The storyboards destination with the seeded storyboard marked for review: its script as scene cards, the editor
    // open on the second scene. The undo closes the editor, drops the mark and closes the storyboard.
    Staged scriptReview()
    {
        Staged staged = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        Defaults *defaults = m_model.environment().defaults.get();
        if (!production || !defaults)
            return staged;
        const QString key = scriptReviewKey(production->project().id);
        defaults->setValue(key, true);
        production->refreshContent();
        StoryboardScriptPreview *preview = production->scriptPreview();
        if (!preview)
            return staged;
        waitFor([preview] { return preview->cards().size() >= 2; }, std::chrono::seconds(20));
        // As the person opens it: the scene is read in full, then the editor comes.
        if (preview->cards().size() >= 2) {
            preview->cards().at(1)->editButton()->click();
            waitFor([preview] { return preview->editor() != nullptr; }, std::chrono::seconds(20));
        }
        const QPointer<StoryboardProductionView> held(production);
        const QPointer<StoryboardScriptPreview> shown(preview);
        staged.undoFirst([held, shown, defaults, key] {
            if (shown)
                shown->state().setEditing(std::nullopt);
            defaults->remove(key);
            if (held)
                held->refreshContent();
        });
        return staged;
    }

    // The storyboards destination with the seeded storyboard marked for review, scrolled to the top, once the rewrite
    // of the whole script is priced. The undo drops the mark and closes the storyboard.
    Staged scriptPreview()
    {
        Staged staged = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        Defaults *defaults = m_model.environment().defaults.get();
        if (!production || !defaults)
            return staged;
        const QString key = scriptReviewKey(production->project().id);
        defaults->setValue(key, true);
        production->refreshContent();
        StoryboardScriptPreview *preview = production->scriptPreview();
        if (!preview)
            return staged;
        waitFor([preview] { return preview->cards().size() >= 2 && preview->regenerateButton()->isEnabled(); },
            std::chrono::seconds(20));
        const QPointer<StoryboardProductionView> held(production);
        staged.undoFirst([held, defaults, key] {
            defaults->remove(key);
            if (held)
                held->refreshContent();
        });
        return staged;
    }

    // The seeded storyboard with its script sheet over the production view, once the rewrite is priced.
    Staged scriptPreviewSheet()
    {
        return productionSheet<StoryboardScriptPreview>(
            ProductionSheet::script, [](ProductionState::Sheets &sheets) { sheets.showingScript = true; },
            [](StoryboardScriptPreview &preview) {
                waitFor([&preview] { return preview.cards().size() >= 2 && preview.regenerateButton()->isEnabled(); },
                    std::chrono::seconds(20));
            },
            [](ProductionState::Sheets &sheets) { sheets.showingScript = false; });
    }

    // The storyboards destination on the seeded storyboard's script stage, its first scene open in the editor, read
    // in full, with an instruction for the rewrite. The undo closes the editor, goes back to the opening stage and
    // closes the storyboard.
    Staged scriptStepEditor()
    {
        Staged staged = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!production || !projects || projects->storyboardScenes().empty())
            return staged;
        const QString before = production->state().stage().activeStage;
        production->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("script"); });
        ScriptStepScenes *step = production->scriptStep();
        if (!step)
            return staged;
        step->openScene(projects->storyboardScenes().front().uid);
        ScriptSceneEditor *editor = step->editor();
        if (editor) {
            waitFor([editor] { return editor->model().loaded(); }, std::chrono::seconds(20));
            editor->instructionField()->setText(QStringLiteral("closer, add a clap of thunder"));
        }
        const QPointer<StoryboardProductionView> held(production);
        staged.undoFirst([held, before] {
            if (held) {
                if (ScriptStepScenes *scenes = held->scriptStep())
                    scenes->closeScene();
                held->state().editStage([&before](ProductionState::Stage &stage) { stage.activeStage = before; });
            }
        });
        return staged;
    }

    // The script progress as the production view shows it while a script is written (3 of 8 scenes), and beside it
    // the card of a script that could not be written, in a window of their own.
    // The seeded storyboard open, and in a window of its own its production view embedded on `stage` (the cast or the
    // references), the first character in the inspector. The undo closes the window and the storyboard.
    // `inspectedCard`: the board card in the references step's inspector (none: its first proposal).
    Staged embeddedStep(const QString &stage, const QString &inspectedCard = {})
    {
        Staged screen = storyboardScreen();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        const StoryboardProject *project = projects ? projects->selectedStoryboardProject() : nullptr;
        if (!project || projects->storyboardCharacters().empty())
            return screen;
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        StoryboardProductionView::Options options;
        options.embeddedStage = stage;
        auto *view = new StoryboardProductionView(&m_model, *project, options, host);
        layout->addWidget(view);
        host->resize(1440, 900);
        host->show();
        view->state().editStage([&stage](ProductionState::Stage &shown) { shown.activeStage = stage; });
        if (stage == QLatin1String("references"))
            waitFor([projects] { return !projects->storyboardReferenceBoard().referenceSlots.empty(); }, std::chrono::seconds(20));
        if (stage == QLatin1String("frames") || stage == QLatin1String("videos")) {
            // Taller, and scrolled to the first card shown (the Frames step's third scene has the refused frame).
            host->resize(1440, 1500);
            const QString from = stage == QLatin1String("frames") ? QStringLiteral("scene-street-3")
                                                                   : QStringLiteral("scene-street-1");
            waitFor([view, &from] { return view->sceneList() && view->sceneList()->card(from); }, std::chrono::seconds(20));
            settle();
            if (CompactSceneCard *card = view->sceneList() ? view->sceneList()->card(from) : nullptr) {
                if (ProductionStageScroll *scroll = view->stageScroll())
                    scroll->verticalScrollBar()->setValue(card->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
            }
            return Staged{host, std::nullopt, QStringLiteral("alone"), [held = QPointer<QWidget>(host),
                                                                   undo = std::move(screen.undo)] {
                              delete held.data();
                              if (undo)
                                  undo();
                          }};
        }
        const QString first = projects->storyboardCharacters().front().id;
        ProductionState::Inspector inspector = view->state().inspector();
        inspector.inspectedCharacterID = first;
        if (!inspectedCard.isEmpty())
            inspector.inspectedReferenceID = inspectedCard;
        else if (stage == QLatin1String("references") && !projects->storyboardReferenceBoard().referenceSlots.empty())
            inspector.inspectedReferenceID = projects->storyboardReferenceBoard().referenceSlots.front().id();
        view->state().setInspector(std::move(inspector));
        if (!inspectedCard.isEmpty()) {
            // The card's draw panel offers its upload once the service's tools are known.
            waitFor([view] {
                const ReferenceCardInspector *card = view->referenceInspector();
                return card && card->isVisible() && card->drawPanel() && card->drawPanel()->uploadButton();
            }, std::chrono::seconds(20));
        }
        return aloneOver(host, std::move(screen));
    }

    // The storyboards destination on the seeded storyboard's clips, priced, with a balance too small for them and the
    // estimate's question up. The undo closes it, gives the balance back and returns to the opening stage.
    Staged batchEstimate()
    {
        Staged staged = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        Credits *credits = Credits::of(m_model);
        if (!production || !credits)
            return staged;
        const QString before = production->state().stage().activeStage;
        const std::optional<double> balance = credits->storyChatBalance();
        production->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("videos"); });
        waitFor([production] { return production->batchEstimate().has_value(); }, std::chrono::seconds(20));
        credits->setStoryChatBalance(1);
        production->runStageBatch();
        const QPointer<StoryboardProductionView> held(production);
        staged.undoFirst([held, before, balance, credits = QPointer<Credits>(credits)] {
            if (held) {
                if (QMessageBox *box = held->confirmations().box(ProductionConfirmation::estimate))
                    box->reject();
                held->state().editStage([&before](ProductionState::Stage &stage) { stage.activeStage = before; });
            }
            if (credits)
                credits->setStoryChatBalance(balance);
        });
        return staged;
    }

    Staged scriptProgress()
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(24);
        layout->addWidget(new StoryboardScriptProgress({QStringLiteral("Rainy Street"), 3, 8, std::nullopt, {}}, host), 1);
        layout->addWidget(new StoryboardScriptProgress({QStringLiteral("Rainy Street"), 0, std::nullopt,
                              QStringLiteral("The writer stopped before the first scene."), [] {}},
                              host),
            1);
        host->resize(1100, 560);
        host->show();
        const QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held] { delete held.data(); }};
    }

    // The seeded storyboard open, and in a window of its own its three failure states side by side: the load's banner,
    // the needs-attention state and the failed script's card with its actions. The undo closes both.
    Staged productionFailures()
    {
        Staged screen = storyboardScreen();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        const StoryboardProject *project = projects ? projects->selectedStoryboardProject() : nullptr;
        if (!project)
            return screen;
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(18);
        auto *banner = new ProductionFailedBanner(host);
        banner->setMessage(QStringLiteral("The scenes could not be read (the service did not answer in time)."));
        layout->addWidget(banner);
        auto *row = new QHBoxLayout;
        row->setSpacing(24);
        auto *attention = new NeedsAttentionView({}, host);
        attention->setMessage(QStringLiteral("This project has no scenes the workspace can read yet."));
        row->addWidget(attention, 1);
        auto *script = new QVBoxLayout;
        script->setSpacing(14);
        auto *failed = new StoryboardScriptProgress({project->title, 0, std::nullopt,
            QStringLiteral("The premise needs a second character."), {}}, host);
        failed->setMinimumHeight(0);
        script->addStretch(1);
        script->addWidget(failed);
        script->addWidget(new ScriptFailureActions(m_model, *project, {}, host), 1);
        row->addLayout(script, 1);
        layout->addLayout(row, 1);
        host->resize(1100, 640);
        host->show();
        return aloneOver(host, std::move(screen));
    }

    // The seeded storyboard open, and in a window of its own the draw panel of its first proposal (priced) over the
    // row of all its proposals priced as one batch. The undo closes the window and the storyboard.
    Staged referenceDraw()
    {
        Staged screen = storyboardScreen();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!projects)
            return screen;
        waitFor([projects] { return !projects->storyboardReferenceBoard().referenceSlots.empty(); },
            std::chrono::seconds(20));
        const std::vector<StoryboardReferenceSlot> proposals = projects->storyboardReferenceBoard().referenceSlots;
        const std::optional<QString> film = projects->selectedStoryboardID();
        if (proposals.empty() || !film)
            return screen;
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(16);
        auto *panel = new ReferenceDrawPanel(m_model,
            {*film, proposals.front().jsonValue(), std::nullopt, [] {}, false}, host);
        layout->addWidget(panel);
        auto *row = new QLabel(host);
        row->setObjectName(QStringLiteral("referenceBatchRow"));
        layout->addWidget(row);
        layout->addStretch(1);
        auto *batch = new ReferenceSlotsBatch(m_model, host);
        auto quoting = std::make_shared<QCoro::Task<bool>>(batch->quote(proposals, std::nullopt, *film));
        host->resize(520, 360);
        host->show();
        waitFor(
            [panel, batch] {
                return panel->drawButton() && panel->drawButton()->priceCredits().has_value() && !batch->busy()
                    && (!batch->items().empty() || batch->failure());
            },
            std::chrono::seconds(20));
        row->setText(batch->failure().value_or(referenceBatchSummary(qsizetype(batch->items().size()),
            batch->totalCredits(), QStringLiteral("en"))));
        QPointer<QWidget> held(host);
        std::function<void()> undo = std::move(screen.undo);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, quoting, undo] {
                          delete held.data();
                          if (undo)
                              undo();
                      }};
    }

    // The seeded storyboard open, and in a window of its own the draw panel of its first proposal once the batch's
    // draw of that proposal was kept with its answer lost: the panel holds that call. The undo lets the kept call go,
    // closes the window and the storyboard.
    Staged referenceDrawHeld()
    {
        Staged screen = storyboardScreen();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        const WorkspaceToolHub *hub = WorkspaceToolHub::of(m_model);
        if (!projects || !hub)
            return screen;
        waitFor([projects] { return !projects->storyboardReferenceBoard().referenceSlots.empty(); },
            std::chrono::seconds(20));
        const std::vector<StoryboardReferenceSlot> proposals = projects->storyboardReferenceBoard().referenceSlots;
        const std::optional<QString> film = projects->selectedStoryboardID();
        const std::optional<QString> scope = hub->accountScope();
        if (proposals.empty() || !film || !scope)
            return screen;
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        auto *panel = new ReferenceDrawPanel(m_model, {*film, proposals.front().jsonValue(), std::nullopt, [] {}, false}, host);
        layout->addWidget(panel);
        layout->addStretch(1);
        host->resize(520, 300);
        host->show();
        PaidProductionButton *draw = panel->drawButton();
        waitFor([draw] { return draw && draw->priceCredits().has_value() && draw->thread().has_value(); },
            std::chrono::seconds(20));
        if (!draw || !draw->priceCredits() || !draw->thread())
            return aloneOver(host, std::move(screen));
        // The batch's confirmed draw of the same proposal, kept as it went out; its answer never came.
        const double credits = *draw->priceCredits();
        const QString opID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const std::optional<PaidWork> work = currentPaidWork(&m_model.savedWork(),
            ScenePaidAction::receiptKey(QStringLiteral("generate_reference"), *draw->thread(), *scope, panel->receiptKey()));
        if (!work)
            return aloneOver(host, std::move(screen));
        PaidCallRequest request{QStringLiteral("storychat_production_action"),
            {{QStringLiteral("thread_id"), JSONValue(*draw->thread())}, {QStringLiteral("action"), JSONValue("generate_reference")},
                {QStringLiteral("parameters"), JSONValue(panel->drawParameters())}}};
        request.details.context = JSONValue::Object{{QStringLiteral("credits"), JSONValue(credits)}};
        ConfirmedCallReceipt kept = confirmedCallReceipt(std::move(request), PaidCallQuote{credits, opID}, *work,
            QDateTime::currentDateTimeUtc());
        kept.road = QStringLiteral("scene.paid");
        try {
            m_model.savedWork().keepReceipt(kept);
        } catch (const LocalStoreError &) {
            return aloneOver(host, std::move(screen));
        }
        waitFor([draw] { return draw && draw->makeAnotherButton()->isVisible(); }, std::chrono::seconds(10));
        QPointer<QWidget> held(host);
        QPointer<SavedWork> savedWork(&m_model.savedWork());
        const QUuid id = kept.id;
        std::function<void()> undo = std::move(screen.undo);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, savedWork, id, undo] {
                          delete held.data();
                          if (savedWork)
                              savedWork->forgetReceipt(id);
                          if (undo)
                              undo();
                      }};
    }

    // The seeded storyboard open; beside it, the cut views of its first scene with a clip as a scene card shows them,
    // once their filmstrips are read: the cut strip split at 40 % with its first piece picked, and the edge trimmer
    // with its end handle nudged in (its save not yet due).
    Staged sceneCardCuts()
    {
        Staged screen = storyboardScreen();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        const std::optional<QString> film = projects ? projects->selectedStoryboardID() : std::nullopt;
        if (!projects || !film)
            return screen;
        const std::vector<StoryboardScene> &scenes = projects->storyboardScenes();
        const auto clip = std::find_if(scenes.begin(), scenes.end(),
            [](const StoryboardScene &scene) { return scene.videoURL.has_value(); });
        if (clip == scenes.end())
            return screen;
        const StoryboardScene scene = *clip;
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(18);
        auto *cuts = new SceneInlineCuts(scene, sceneInlineCutsHooks(m_model, scene, *film), host);
        layout->addWidget(cuts);
        auto *playhead = new TrimPlayhead(TrimPlayhead::Services{}, host);
        auto *trimmer = new SceneEdgeTrimmer(*scene.videoURL, scene.cuts, playhead, sceneEdgeTrimmerHooks(m_model, scene),
            host);
        layout->addWidget(trimmer);
        layout->addStretch(1);
        host->resize(620, 380);
        host->show();
        auto loads = std::make_shared<std::pair<QCoro::Task<>, QCoro::Task<>>>(cuts->load(), trimmer->loadStrip());
        waitFor([cuts, trimmer] { return cuts->interaction().editor() && trimmer->model().duration() > 0; },
            std::chrono::seconds(20));
        QCoreApplication::processEvents();
        const double width = cuts->strip()->width();
        CutStripInteraction &interaction = cuts->interaction();
        interaction.dragChanged(width * 0.4, width * 0.4, width);
        interaction.dragEnded();
        cuts->splitAtCursor();
        interaction.dragChanged(width * 0.1, width * 0.1, width);
        interaction.dragEnded();
        const double stripWidth = trimmer->strip()->width();
        trimmer->dragChanged(stripWidth - 7, stripWidth * 0.75);
        cuts->refresh();
        trimmer->update();
        QPointer<QWidget> held(host);
        std::function<void()> undo = std::move(screen.undo);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, loads, undo] {
                          delete held.data();
                          if (undo)
                              undo();
                      }};
    }

    // The seeded storyboard open with its sheet of characters from the person's other films over it, once the
    // library is read.
    Staged castLibrary()
    {
        Staged screen = storyboardScreen();
        StoryboardProductionView *production = shownProduction();
        if (!production)
            return screen;
        production->state().editSheets([](ProductionState::Sheets &fields) { fields.showingCastLibrary = true; });
        if (SheetDialog *sheet = production->sheets().sheet(ProductionSheet::castLibrary)) {
            auto *library = qobject_cast<CastLibrarySheet *>(sheet->view());
            waitFor([library] { return !library || (!library->state().loading() && library->rowCount() > 0); },
                std::chrono::seconds(20));
        }
        const QPointer<StoryboardProductionView> held(production);
        const std::function<void()> closeScreen = screen.undo;
        screen.undo = [held, closeScreen] {
            if (held)
                held->state().editSheets([](ProductionState::Sheets &fields) { fields.showingCastLibrary = false; });
            if (closeScreen)
                closeScreen();
        };
        return screen;
    }

    // The seeded storyboard open, and in a window of its own its first character's readiness marks and picture
    // panel over the program's services, its price question answered with 2 credits (the seeded stand-in prices no
    // picture, and the screens visited before have found its picture tool without a safe preview). The undo closes
    // the window and the storyboard.
    Staged characterDraw()
    {
        Staged screen = storyboardScreen();
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        const StoryboardRendering *rendering = StoryboardRendering::of(m_model);
        std::function<void()> closeScreen = screen.undo;
        if (!projects || !rendering || projects->storyboardCharacters().empty())
            return screen;
        // The picture tools of the connected services, as the character inspector offers them.
        std::vector<GenerationSourceOption> sources;
        for (const GenerationSourceOption &source : rendering->storyboardGenerationSources(CreationKind::image)) {
            if (!source.isProjectEngine())
                sources.push_back(source);
        }
        // Before the sources are gathered: the stand-in's own picture tool with two of its models.
        if (sources.empty()) {
            if (const MCPProvider *provider = m_model.provider(m_model.selectedProviderID())) {
                for (const auto &[model, label] : {std::pair{"flux-pro", "Flux Pro"}, std::pair{"imagen-4", "Imagen 4"}})
                    sources.push_back({provider->id, provider->name, QStringLiteral("generate_image"),
                        QString::fromLatin1(model), QString::fromLatin1(label)});
            }
        }
        const StoryboardCharacter character = projects->storyboardCharacters().front();
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(10);
        auto *name = new QLabel(character.name, host);
        name->setFont(uiFont(15, QFont::DemiBold));
        layout->addWidget(name);
        layout->addWidget(new CharacterStageReadiness(character, host));
        CharacterDrawServices services = CharacterDrawServices::of(m_model);
        services.quotePortrait = [](GenerationSourceOption, QString, QString) -> QCoro::Task<double> { co_return 2.0; };
        auto *panel = new CharacterDrawPanel(character, sources,
            sources.empty() ? QString() : sources.front().identity(), std::move(services), host);
        layout->addWidget(panel);
        layout->addStretch(1);
        host->resize(420, 240);
        host->show();
        waitFor([panel] { return panel->price().has_value() || (panel->priceRequests() > 0 && !panel->pricing()); },
            std::chrono::seconds(20));
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, closeScreen] {
                          delete held.data();
                          if (closeScreen)
                              closeScreen();
                      }};
    }

    // The top bar's running work while a clip is being made (the button hides when nothing runs).
    Staged runningWork(const ViewSlot &slot)
    {
        std::vector<PendingGeneration> before = m_model.savedWork().pendingGenerations();
        PendingGeneration pending;
        pending.id = QUuid::createUuid();
        pending.kind = CreationKind::video;
        pending.prompt = QStringLiteral("Fog rolling over the harbour at dawn");
        pending.createdAt = m_model.now().addSecs(-75);
        m_model.savedWork().setPendingGenerations({pending});
        Staged staged = alone(slot);
        staged.undo = [this, undo = staged.undo, before] {
            if (undo)
                undo();
            m_model.savedWork().setPendingGenerations(before);
        };
        return staged;
    }

    // The catalogue's view of the place on its own, in a window of its own of a size that suits its kind.
    Staged alone(const ViewSlot &slot)
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto metrics = std::make_shared<WindowMetrics>();
        ViewContext context{&m_model, m_program.controller().actions(), *metrics, m_film ? m_film->id : QString()};
        QWidget *view = slot.factory ? slot.factory(context, host) : nullptr;
        if (view)
            layout->addWidget(view);
        QSize size = MainWindow::kDefaultSize;
        if (slot.kind == ViewKind::topBarItem || slot.kind == ViewKind::banner) {
            const QSize wanted = view ? view->sizeHint() : QSize();
            size = wanted.expandedTo(QSize(360, 160)).boundedTo(QSize(720, 640));
        }
        host->resize(size);
        metrics->setSize(size);
        metrics->setScreenAreaWidth(size.width());
        host->show();
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, metrics] { delete held.data(); }};
    }

    // A card under a chat message, made for a message of the chat model that carries a film hand-off (its idea and
    // a suggested director task) or, for the connection card, a proposal to connect a local server, on the chat's
    // surface; the film hand-off card shows its director choice, the account's directors read from the stand-in.
    Staged chatCard(const ViewSlot &slot)
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        auto message = std::make_shared<GeneralChat::Message>();
        message->id = QStringLiteral("c1-m6");
        message->role = QStringLiteral("assistant");
        // The connection card proposes a local server of a template the configuration offers while it is pictured.
        std::optional<TessaryRemoteConfiguration> before;
        if (slot.id == u"connection") {
            GeneralChat::ConnectionHandoff handoff;
            handoff.name = QStringLiteral("Studio Server");
            handoff.source = GeneralChat::ConnectionHandoff::Source::local;
            handoff.catalogID = QStringLiteral("studio-server");
            handoff.whatFor = QStringLiteral("To cut the harbour film in your studio program and render it there.");
            message->connectionHandoff = handoff;
            before = m_model.configuration();
            TessaryRemoteConfiguration offering = *before;
            ConnectorsCatalogConfiguration catalogue = offering.ui.connectorsCatalog.value_or(connectorsCatalogDefault());
            catalogue.localServers = {LocalServerTemplate::fromJSON(JSONValue::parse(QByteArray(R"({"kind": "local",
                "id": "studio-server", "name": "Studio Server", "by": "Example Works",
                "blurb": "Edit and render in the studio program", "requires": "Needs Python 3.11 on this computer.",
                "install": "pipx install studio-server==2.4.1",
                "run": "STUDIO_PORT={port} STUDIO_TOKEN={token} studio-server serve",
                "in_app": "In the studio program, open a project and choose Scripts > Bridge.",
                "check": {"tool": "app_status", "arguments": {}}})")))};
            offering.ui.connectorsCatalog = catalogue;
            m_model.setConfiguration(offering);
        } else if (slot.id == u"clientTool") {
            // A folder read of the chat model, waiting on the folder the person has not given yet.
            GeneralChat::ClientToolCall call;
            call.callID = QStringLiteral("call-gallery");
            call.name = QStringLiteral("local_files_search");
            call.arguments = JSONValue::Object{{QStringLiteral("query"), JSONValue(QStringLiteral("harbour tide tables"))}};
            call.status = QStringLiteral("answered");
            message->clientTool = call;
        } else {
            GeneralChat::FilmHandoff handoff;
            handoff.title = QStringLiteral("The Map in the Nets");
            handoff.idea = QStringLiteral("A fisherman's daughter finds a bottle with a map in the nets. Fog over the pier, "
                                          "blue light, gulls; the sea does the talking.");
            handoff.seconds = 90;
            handoff.style = QStringLiteral("Cinematic");
            handoff.agentTask = QStringLiteral("cartoon");
            message->filmHandoff = handoff;
        }
        auto card = std::make_shared<ChatCardContext>(ChatCardContext{*message, [] () -> QCoro::Task<> { co_return; }});
        auto metrics = std::make_shared<WindowMetrics>();
        ViewContext context{&m_model, m_program.controller().actions(), *metrics, QStringLiteral("chat-1"), card.get()};
        QWidget *view = slot.factory ? slot.factory(context, host) : nullptr;
        if (view)
            layout->addWidget(view);
        layout->addStretch(1);
        host->resize(620, slot.id == u"clientTool" ? 90 : 760);
        host->show();
        if (auto *handoffCard = qobject_cast<FilmHandoffCard *>(view))
            waitFor([handoffCard] { return handoffCard->state().director().has_value(); }, std::chrono::seconds(10));
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [this, held, metrics, card, message, before] {
                          delete held.data();
                          if (before)
                              m_model.setConfiguration(*before);
                      }};
    }

    // A card of the seeded first film on its own surface: its world board once read (linked to the harbour's world,
    // whose entries' pictures have come), the share row of its finished film, or the card that cuts it in the Studio
    // (idle, with its clip count and the Studio cache's size, the film's scenes read first). The row is shown for the
    // film as a vertical one, so that the picture holds every action; its address is a clip of the stand-in's seeded
    // media.
    Staged filmCard(const ViewSlot &slot)
    {
        if (slot.id == u"narrationLane")
            return narrationLanes(slot);
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        const bool board = slot.id == u"worldBoard";
        layout->setContentsMargins(board ? 0 : 24, board ? 0 : 20, board ? 0 : 24, board ? 0 : 20);
        auto film = std::make_shared<StoryChatConversation>(m_film.value_or(StoryChatConversation{}));
        if (!board)
            film->project.aspectRatio = QStringLiteral("9:16");
        std::optional<QUrl> finalFilm;
        if (film->coverURL)
            finalFilm = film->coverURL->resolved(QUrl(QStringLiteral("scene-4.mp4")));
        const bool cut = slot.id == u"editTheCut";
        const bool narration = slot.id == u"narration";
        // The narration card of the seeded film, its narration switched on as a person would (not saved).
        if (FilmNarrations *narrations = narration ? FilmNarrations::of(m_model) : nullptr)
            narrations->state(film->project.id).setPendingEnabled(true);
        auto scenes = std::make_shared<std::vector<StoryboardScene>>();
        const bool opened = cut && readScenes(film->project, *scenes);
        auto card = std::make_shared<FilmCardContext>(FilmCardContext{*film, finalFilm, cut ? scenes.get() : nullptr});
        auto metrics = std::make_shared<WindowMetrics>();
        ViewContext context{&m_model, m_program.controller().actions(), *metrics, film->id, nullptr, card.get()};
        QWidget *view = slot.factory ? slot.factory(context, host) : nullptr;
        if (view)
            layout->addWidget(view);
        if (!board)
            layout->addStretch(1);
        host->resize(board ? QSize(1040, 900) : cut ? QSize(380, 200) : narration ? QSize(760, 520) : QSize(380, 260));
        if (narration)
            settleFor(std::chrono::milliseconds(1500));
        host->show();
        if (auto *cutCard = qobject_cast<editstudio::EditTheCutCard *>(view))
            waitFor([cutCard] { return !cutCard->cache().isEmpty(); }, std::chrono::seconds(10));
        if (opened) {
            QPointer<QWidget> held(host);
            const QPointer<StoryboardProjects> projects(StoryboardProjects::of(m_model));
            return Staged{host, std::nullopt, QStringLiteral("alone"), [held, metrics, card, film, scenes, projects] {
                              delete held.data();
                              if (projects)
                                  projects->closeStoryboard();
                          }};
        }
        if (auto *boardView = qobject_cast<FilmBoardView *>(view)) {
            waitFor([boardView] { return boardView->board().loaded() && !boardView->board().loading(); },
                std::chrono::seconds(20));
            // The entries' pictures come through the image pipeline.
            settleFor(std::chrono::milliseconds(1500));
        }
        QPointer<QWidget> held(host);
        QPointer<FilmNarrations> narrations(narration ? FilmNarrations::of(m_model) : nullptr);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, metrics, card, film, narrations] {
                          delete held.data();
                          if (narrations)
                              narrations->state(film->project.id).setPendingEnabled(std::nullopt);
                      }};
    }

    // Four scenes' narration rows of the seeded film, its narration switched on (not saved): a voiced take placed
    // in its shot scene, a voiced take of a scene not shot yet (it plays alone), a take being voiced, and a failed
    // one with its error.
    Staged narrationLanes(const ViewSlot &slot)
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(10);
        auto film = std::make_shared<StoryChatConversation>(m_film.value_or(StoryChatConversation{}));
        FilmNarrations *narrations = FilmNarrations::of(m_model);
        if (narrations)
            narrations->state(film->project.id).setPendingEnabled(true);
        const QUrl media = film->coverURL.value_or(QUrl(QStringLiteral("https://media.vemaris.com/")));
        const auto scene = [&](int position, const char *line, SceneNarration take) {
            StoryboardScene made;
            made.uid = made.id = QStringLiteral("gallery-lane-%1").arg(position);
            made.position = position;
            made.duration = 8;
            made.videoURL = media.resolved(QUrl(QStringLiteral("scene-4.mp4")));
            made.narration = std::move(take);
            made.narration.text = QString::fromUtf8(line);
            return made;
        };
        SceneNarration voiced;
        voiced.url = QUrl(QStringLiteral("https://media.vemaris.com/audio.mp3"));
        voiced.duration = 3.0;
        voiced.offset = 2.5;
        voiced.status = QStringLiteral("ready");
        SceneNarration voicing = voiced;
        voicing.status = QStringLiteral("processing");
        voicing.offset = 0;
        SceneNarration failed;
        failed.status = QStringLiteral("failed");
        failed.error = QStringLiteral("The voice service could not read this line. Shorten it and try again.");
        StoryboardScene unshot = scene(1, "The keeper climbs the stairs, one lamp at a time.", voiced);
        unshot.videoURL.reset();
        const std::vector<StoryboardScene> scenes{
            scene(0, "Every evening the harbour waits for its light.", voiced), unshot,
            scene(2, "The lamp turns; the sea answers.", voicing),
            scene(3, "Not tonight. Not with the boats still out.", failed)};
        auto metrics = std::make_shared<WindowMetrics>();
        for (const StoryboardScene &each : scenes) {
            FilmCardContext card{*film, std::nullopt, nullptr, &each};
            ViewContext context{&m_model, m_program.controller().actions(), *metrics, film->id, nullptr, &card};
            if (QWidget *view = slot.factory ? slot.factory(context, host) : nullptr)
                layout->addWidget(view);
        }
        layout->addStretch(1);
        host->resize(640, 540);
        host->show();
        // The voice buttons ask their prices.
        settleFor(std::chrono::milliseconds(1500));
        QPointer<QWidget> held(host);
        QPointer<FilmNarrations> heldNarrations(narrations);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, metrics, film, heldNarrations] {
                          delete held.data();
                          if (heldNarrations)
                              heldNarrations->state(film->project.id).setPendingEnabled(std::nullopt);
                      }};
    }

    // The browser beside a chat: a person's page and a blank tab (its start page with three recent sites), the chat
    // model's tab, and the model's notice while one of its calls waits for the person's answer. The tabs draw no
    // web page. The undo stops the model's call.
    Staged panel(const ViewSlot &slot)
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *chat = new QWidget(host);
        row->addWidget(chat, 1);
        ChatBrowsers *browsers = ChatBrowsers::of(m_model);
        ChatBrowser *browser = browsers ? browsers->browserFor(host) : nullptr;
        const bool toggle = slot.id == u"chatBrowserToggle";
        if (browser) {
            browser->setTabFactory(std::make_shared<GalleryTabFactory>());
            for (const char *site : {"https://tides.example/today", "https://lighthouses.example/", "https://harbour-news.example/"})
                browser->remember(QUrl(QString::fromLatin1(site)));
            browser->openTab(QUrl(QStringLiteral("https://harbour-news.example/lamp")), true);
            if (!toggle) {
                const AppEnvironment &environment = m_model.environment();
                Defaults &defaults = environment.standardDefaults ? *environment.standardDefaults : *environment.defaults;
                storeModelBrowserMode(defaults, ModelBrowserMode::ask);
                // A call of the model waiting for the person: the notice with its Stop.
                auto waiting = std::make_shared<QCoro::Task<LocalToolResult>>(browser->runToolCall(
                    QStringLiteral("gallery-call"), QStringLiteral("local_browser_open"),
                    JSONValue::Object{{QStringLiteral("url"), JSONValue(QStringLiteral("https://tides.example/"))}}));
                waitFor([browser] { return browser->access().approval().has_value(); }, std::chrono::seconds(5));
                browser->ensureModelTab();
                browser->openTab(std::nullopt, true);
            }
        }
        auto metrics = std::make_shared<WindowMetrics>();
        ViewContext context{&m_model, m_program.controller().actions(), *metrics};
        context.screen = host;
        if (QWidget *view = slot.factory ? slot.factory(context, host) : nullptr)
            row->addWidget(view, 0, toggle ? Qt::AlignTop : Qt::Alignment());
        host->resize(toggle ? QSize(200, 60) : QSize(1000, 640));
        host->show();
        settleFor(std::chrono::milliseconds(300));
        QPointer<QWidget> held(host);
        QPointer<ChatBrowser> heldBrowser(browser);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, metrics, heldBrowser] {
                          if (heldBrowser)
                              heldBrowser->stop();
                          delete held.data();
                      }};
    }

    // The Studio control kit in the appearance of the pass, every piece in its sample states.
    Staged studioKit()
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        auto *kit = new editstudio::StudioKitGallery(m_model.environment().clock, false, host);
        column->addWidget(kit);
        host->resize(kit->sizeHint());
        host->show();
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held] { delete held.data(); }};
    }

    // A window of its own for a Studio, which fills it.
    static std::pair<QWidget *, QVBoxLayout *> studioHost()
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        return {host, column};
    }

    // The Studio window over a saved film's project with a clip: the film changed elsewhere (the banner) and the last
    // FCPXML export failed (the status with its dismissal).
    Staged studioWindow()
    {
        auto [host, column] = studioHost();
        // A 9:16 clip in a wide player, paused at 1 s with its title selected.
        const QString clip = QDir(m_model.environment().dataRoot).filePath(QStringLiteral("Gallery clips/scene-1-ab.mp4"));
        galleryClip(clip, QSize(360, 640), 4, 200);
        EditRecipe recipe;
        recipe.storyboard = QStringLiteral("film-rainy-street");
        recipe.output = EditRecipe::Output{.width = 1080, .height = 1920, .fps = 30, .file = std::nullopt};
        recipe.segments.append(EditRecipe::Segment{.file = clip});
        EditRecipe::Overlay title;
        title.text = QStringLiteral("Rain on the glass");
        title.start = 0;
        title.duration = 4;
        recipe.overlays = QList<EditRecipe::Overlay>{title};
        auto document = std::make_shared<editlab::EditLabDocument>(
            recipe, QString(), editlab::EditLabEnvironment::forModel(m_model));
        document->setFilmTitle(QStringLiteral("Rainy Street"));
        document->setSendCuts([](QList<editlab::EditStudioFilm::SceneCuts>) -> QCoro::Task<qint64> { co_return 0; });
        document->setFilmConflicts({{QStringLiteral("scene-a"), {{0.0, 2.5}}}}, {});
        document->setFailure(QStringLiteral("Nothing to export."));
        return studioAtOneSecond(host, column, document, 0);
    }

    // The Studio over `document` in its host, shown with the player on the frame at 1 s and the overlay `selected`
    // selected.
    Staged studioAtOneSecond(QWidget *host, QVBoxLayout *column, std::shared_ptr<editlab::EditLabDocument> document,
                             int selected)
    {
        auto *studio = new editstudio::EditStudio(*document, std::make_shared<MemoryDefaults>(), [] {}, host);
        column->addWidget(studio);
        host->resize(1400, 860);
        host->show();
        waitFor([&] { return document->hasPreviewTimeline() && document->previewStatus().isEmpty(); },
            std::chrono::seconds(20));
        document->setSelection(EditLabSelection::overlay(selected));
        if (auto *player = studio->findChild<editstudio::PlayerView *>()) {
            // The first session may swap in after the seek: seek again until the frame at 1 s is the one shown.
            const editlab::PreviewFrameSink *sink = editstudio::previewFrameSink(*document);
            waitFor([&] {
                if (std::abs(document->currentTime() - 1) > 0.01)
                    document->seek(1);
                return sink && std::abs(sink->frame().seconds - 1) < 0.05 && !sink->frame().image.isNull();
            }, std::chrono::seconds(20));
            player->update();
        }
        settle();
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, document] { delete held.data(); }};
    }

    // The Studio over a project without a file that holds a clip and a title, its back button pressed: the question
    // stays open until the scene is put away.
    Staged studioLeaveQuestion()
    {
        auto [host, column] = studioHost();
        const QString clip = QDir(m_model.environment().dataRoot).filePath(QStringLiteral("Gallery clips/leave-1.mp4"));
        galleryClip(clip, QSize(640, 360), 4, 140);
        EditRecipe recipe;
        recipe.output = EditRecipe::Output{.width = 1280, .height = 720, .fps = 10, .file = std::nullopt};
        recipe.segments.append(EditRecipe::Segment{.file = clip});
        EditRecipe::Overlay title;
        title.text = QStringLiteral("Harbour at dawn");
        title.start = 0;
        title.duration = 3;
        recipe.overlays = QList<EditRecipe::Overlay>{title};
        auto document = std::make_shared<editlab::EditLabDocument>(
            recipe, QString(), editlab::EditLabEnvironment::forModel(m_model));
        auto *studio = new editstudio::EditStudio(*document, std::make_shared<MemoryDefaults>(), [] {}, host);
        column->addWidget(studio);
        host->resize(1400, 860);
        host->show();
        waitFor([&] { return document->hasPreviewTimeline() && document->previewStatus().isEmpty(); },
            std::chrono::seconds(20));
        if (auto *back = studio->findChild<QAbstractButton *>(QStringLiteral("studio.topbar.back")))
            back->click();
        waitFor([studio] { return studio->findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion")) != nullptr; },
            std::chrono::seconds(5));
        settle();
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, document] {
            if (held) {
                if (auto *question = held->findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion")))
                    question->reject();
            }
            delete held.data();
        }};
    }

    // The main window's Studio holding a handed-over project with a title and no file, the Go menu's first
    // destination chosen: the question waits over the window until the scene is put away (Don't Save, then Home).
    Staged studioGoMenuQuestion()
    {
        EditRecipe recipe;
        recipe.output = EditRecipe::Output{.width = 1280, .height = 720, .fps = 10, .file = std::nullopt};
        EditRecipe::Overlay title;
        title.text = QStringLiteral("Harbour at dawn");
        title.start = 0;
        title.duration = 3;
        recipe.overlays = QList<EditRecipe::Overlay>{title};
        const auto undo = [this] {
            if (auto *question = m_window.findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion")))
                if (auto *discard = question->findChild<QAbstractButton *>(QStringLiteral("studio.leaveQuestion.discard")))
                    discard->click();
            waitFor([this] { return m_root.face() == RootView::Face::main; }, std::chrono::seconds(5));
            m_window.showScreen(QStringLiteral("home"));
        };
        auto *handOff = editlab::EditStudioHandOff::of(m_model);
        ShellRequests *requests = ShellRequests::of(m_model);
        if (!handOff || !requests)
            return inWindow(undo);
        handOff->post(std::make_unique<editlab::EditLabDocument>(recipe, QString(),
                                                                 editlab::EditLabEnvironment::forModel(m_model)));
        requests->requestEditStudio();
        waitFor([this] {
            auto *entry = m_window.findChild<editstudio::EditLabView *>();
            return entry && entry->document();
        }, std::chrono::seconds(10));
        QAction *first = nullptr;
        for (QAction *menu : m_window.menuBar()->actions())
            for (QAction *item : menu->menu() ? menu->menu()->actions() : QList<QAction *>{})
                if (item->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_1))
                    first = item;
        if (first)
            first->trigger();
        waitFor([this] { return m_window.findChild<QMessageBox *>(QStringLiteral("studio.leaveQuestion")) != nullptr; },
            std::chrono::seconds(5));
        settle();
        return inWindow(undo);
    }

    // The Studio's player at 1 s of a clip with a fire emoji sticker, a red star sticker and a title over it.
    Staged studioEmojiSticker()
    {
        auto [host, column] = studioHost();
        const QString clip = QDir(m_model.environment().dataRoot).filePath(QStringLiteral("Gallery clips/emoji-1.mp4"));
        galleryClip(clip, QSize(640, 360), 4, 90);
        EditRecipe recipe;
        recipe.output = EditRecipe::Output{.width = 1280, .height = 720, .fps = 10, .file = std::nullopt};
        recipe.segments.append(EditRecipe::Segment{.file = clip});
        EditRecipe::Overlay title;
        title.text = QStringLiteral("Bonfire night");
        title.duration = 4;
        title.y = 0.8;
        EditRecipe::Overlay fire = editlab::stickerOverlay(std::nullopt, QStringLiteral("\U0001F525"), 0);
        fire.duration = 4;
        fire.x = 0.65;
        fire.y = 0.4;
        EditRecipe::Overlay star = editlab::stickerOverlay(QStringLiteral("star.fill"), std::nullopt, 0);
        star.color = QStringLiteral("#FF3B30");
        star.duration = 4;
        star.x = 0.35;
        star.y = 0.4;
        star.animIn.reset();
        fire.animIn.reset();
        recipe.overlays = QList<EditRecipe::Overlay>{title, fire, star};
        auto document = std::make_shared<editlab::EditLabDocument>(
            recipe, QString(), editlab::EditLabEnvironment::forModel(m_model));
        return studioAtOneSecond(host, column, document, 1);
    }

    // The Studio over three 6 s clips with the first clip's right end held and pulled 1.5 s to the left: the trim
    // runs until the scene is put away (its live state and edge frame are the picture's subject).
    Staged studioTrim()
    {
        auto [host, column] = studioHost();
        EditRecipe recipe;
        recipe.output = EditRecipe::Output{.width = 1280, .height = 720, .fps = 10, .file = std::nullopt};
        const QDir clips(QDir(m_model.environment().dataRoot).filePath(QStringLiteral("Gallery clips")));
        for (int i = 0; i < 3; ++i) {
            const QString clip = clips.filePath(QStringLiteral("trim-%1.mp4").arg(i + 1));
            galleryClip(clip, QSize(640, 360), 6, 60 + 110 * i);
            recipe.segments.append(EditRecipe::Segment{.file = clip});
        }
        auto document = std::make_shared<editlab::EditLabDocument>(
            recipe, QString(), editlab::EditLabEnvironment::forModel(m_model));
        document->setFilmTitle(QStringLiteral("Harbour Lights"));
        auto *studio = new editstudio::EditStudio(*document, std::make_shared<MemoryDefaults>(), [] {}, host);
        column->addWidget(studio);
        host->resize(1400, 860);
        host->show();
        waitFor([&] {
            return document->hasPreviewTimeline() && document->previewStatus().isEmpty() &&
                   document->sourceDurations().size() == 3 && document->placements().size() == 3;
        }, std::chrono::seconds(20));
        auto *canvas = studio->findChild<editstudio::TimelineCanvas *>();
        if (!canvas)
            return Staged{host, std::nullopt, QStringLiteral("alone"), [host, document] { delete host; }};
        canvas->setPps(60);
        QCoreApplication::processEvents();
        const QList<editstudio::TimelineLayout::Lane> &lanes =
            studio->findChild<editstudio::EditStudioTimeline *>()->content().lanes();
        double top = 0;
        for (qsizetype i = 0; i < lanes.size(); ++i) {
            if (lanes[i].kind == editstudio::TimelineLayout::Kind::main)
                top = canvas->viewLaneTop(i) + 12;
        }
        QWidget *viewport = canvas->viewport();
        const auto send = [viewport](QEvent::Type type, QPointF at) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
        };
        QPointF at(canvas->viewX(6) - 5, top);
        send(QEvent::MouseButtonPress, at);
        for (int step = 0; step < 3; ++step) {
            at -= QPointF(30, 0);
            send(QEvent::MouseMove, at);
        }
        waitFor([&] { return !document->trimLive().edgeFrame().isNull() && !document->edgeBusy(); },
            std::chrono::seconds(20));
        settle();
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, document] { delete held.data(); }};
    }

    // The Studio over one project holding every kind of item (three clips, one 9:16, with a transition on the first
    // cut; a keyed still; a title, two captions, a symbol and an emoji sticker; an effect, an adjustment, a voice cue
    // and the music bed; markers), the playhead at 2 s and 40 points a second. Built once per appearance and shared
    // by the studio scenes, each of which only chooses a library tab, a selection and an inspector tab.
    struct StudioProject {
        QPointer<QWidget> host;
        std::shared_ptr<editlab::EditLabDocument> document;
        editstudio::EditStudio *studio = nullptr;
        // Which of the project's waits ran out (none when all was built in time).
        QStringList late;

        StudioProject() = default;
        StudioProject(const StudioProject &) = delete;
        StudioProject &operator=(const StudioProject &) = delete;
        ~StudioProject() { delete host.data(); }
    };

    // A recorder standing in for the microphone: a take that has run 12.5 s at a steady level.
    class GalleryVoiceRecorder final : public editlab::EditLabVoiceRecorder {
    public:
        void start(const QString &, double timelineTime) override
        {
            m_recording = true;
            m_startedAt = timelineTime;
            emit changed();
        }
        std::optional<QString> stop() override
        {
            m_recording = false;
            emit changed();
            return std::nullopt;
        }
        [[nodiscard]] bool recording() const override { return m_recording; }
        [[nodiscard]] double startedAt() const override { return m_startedAt; }
        [[nodiscard]] std::optional<QString> problem() const override { return std::nullopt; }
        [[nodiscard]] double elapsed() const override { return m_recording ? 12.5 : 0; }
        [[nodiscard]] float level() const override { return m_recording ? 0.62F : 0; }

    private:
        bool m_recording = false;
        double m_startedAt = 0;
    };

    StudioProject &studioProject()
    {
        if (m_studioProject && m_studioProject->host) {
            m_studioProject->host->show();
            return *m_studioProject;
        }
        m_studioProject = std::make_unique<StudioProject>();
        StudioProject &project = *m_studioProject;
        const QDir clips(QDir(m_model.environment().dataRoot).filePath(QStringLiteral("Gallery clips")));
        const QString portrait = clips.filePath(QStringLiteral("lanes-1.mp4"));
        const QString wide = clips.filePath(QStringLiteral("lanes-2.mp4"));
        const QString harbour = clips.filePath(QStringLiteral("lanes-3.mp4"));
        galleryClip(portrait, QSize(360, 640), 4, 200, true);
        galleryClip(wide, QSize(640, 360), 5, 20, true);
        galleryClip(harbour, QSize(640, 360), 5, 120, true);
        const QString voice = clips.filePath(QStringLiteral("lanes-voice.m4a"));
        const QString music = clips.filePath(QStringLiteral("lanes-music.m4a"));
        galleryTone(voice, 3, 330);
        galleryTone(music, 14, 220);
        // A still on a green ground for the key.
        const QString still = clips.filePath(QStringLiteral("lanes-still.png"));
        if (!QFileInfo::exists(still)) {
            QImage picture(640, 360, QImage::Format_RGB32);
            picture.fill(QColor(0, 255, 0));
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(232, 120, 90));
            painter.drawEllipse(QRectF(220, 80, 200, 200));
            painter.end();
            picture.save(still);
        }

        using Recipe = EditRecipe;
        Recipe recipe;
        recipe.output = Recipe::Output{.width = 1920, .height = 1080, .fps = 10, .file = std::nullopt};
        Recipe::Segment first{.file = portrait};
        first.fadeIn = 0.5;
        first.fadeOut = 0.8;
        first.mute = true;
        first.duckUnder = -12;
        Recipe::Look warm;
        warm.warmth = 0.45;
        warm.exposure = 0.1;
        warm.saturation = 0.2;
        first.look = warm;
        const QList<editlab::EditLabEffects::Category> &transitions = editlab::EditLabEffects::transitions();
        first.transition = Recipe::Transition{.kind = transitions.front().entries.front().id, .duration = 0.5};
        Recipe::Segment second{.file = wide};
        second.speed = 2;
        Recipe::Transform masked;
        masked.mask = Recipe::Mask{.kind = QStringLiteral("circle"), .feather = 0.1};
        second.transform = masked;
        Recipe::Segment third{.file = harbour};
        Recipe::Transform cropped;
        cropped.crop = QList<double>{0.1, 0.05, 0.15, 0.05};
        third.transform = cropped;
        recipe.segments = {first, second, third};

        Recipe::Layer keyed{.file = still, .at = 1};
        keyed.duration = 4;
        keyed.track = 1;
        Recipe::Transform key;
        key.scale = 0.5;
        key.cutout = true;
        key.chroma = Recipe::Chroma{.color = QStringLiteral("#00FF00"), .intensity = 0.4};
        keyed.transform = key;
        recipe.layers = QList<Recipe::Layer>{keyed};

        Recipe::Overlay title;
        title.text = QStringLiteral("Harbour at dusk");
        title.start = 0.5;
        title.duration = 3;
        title.y = 0.22;
        title.track = 0;
        title.animIn = Recipe::Animation{.kind = editstudio::animationChoices(QStringLiteral("in")).front().id,
                                         .duration = 0.5};
        title.animOut = Recipe::Animation{.kind = editstudio::animationChoices(QStringLiteral("out")).front().id,
                                          .duration = 0.5};
        title.animLoop = Recipe::Animation{.kind = editstudio::animationChoices(QStringLiteral("loop")).front().id,
                                           .duration = 1.2};
        QList<Recipe::Overlay> overlays{title};
        for (const auto &[words, start] :
             {std::pair{"The boats come in at six.", 0.0}, std::pair{"Then the lamps go on.", 2.5}}) {
            Recipe::Overlay caption;
            caption.text = QString::fromLatin1(words);
            caption.kind = QStringLiteral("caption");
            caption.start = start;
            caption.duration = 2.5;
            overlays.append(caption);
        }
        Recipe::Overlay symbol = editlab::stickerOverlay(editstudio::stickerSymbols(QStringLiteral("shapes")).front(),
                                                         std::nullopt, 5);
        symbol.track = 1;
        Recipe::Overlay emoji = editlab::stickerOverlay(std::nullopt, editstudio::stickerEmoji().front(), 8.5);
        emoji.track = 1;
        overlays << symbol << emoji;
        recipe.overlays = overlays;

        const QList<editlab::EditLabEffects::Category> &effects = editlab::EditLabEffects::effects();
        recipe.effects = QList<Recipe::Effect>{
            {.kind = effects.front().entries.front().id, .at = 6, .duration = 3, .intensity = std::nullopt, .track = 0}};
        Recipe::Adjustment evening{.name = QStringLiteral("Evening"), .at = 2, .duration = 4};
        evening.look.warmth = 0.3;
        evening.look.vignette = 0.4;
        evening.track = 0;
        recipe.adjustments = QList<Recipe::Adjustment>{evening};
        Recipe::AudioCue cue{.file = voice, .at = 3};
        cue.role = QStringLiteral("voice");
        cue.track = 0;
        recipe.audio = QList<Recipe::AudioCue>{cue};
        recipe.music = Recipe::Music{.file = music, .gainDB = -12};
        recipe.markers = QList<double>{1.0, 7.5};
        QMap<QString, Recipe::TrackState> tracks;
        tracks.insert(QStringLiteral("text.1"), Recipe::TrackState{.locked = true});
        tracks.insert(QStringLiteral("effect.0"), Recipe::TrackState{.hidden = true});
        recipe.tracks = tracks;

        editlab::EditLabEnvironment environment = editlab::EditLabEnvironment::forModel(m_model);
        environment.voiceRecorder = std::make_shared<GalleryVoiceRecorder>();
        project.document = std::make_shared<editlab::EditLabDocument>(recipe, QString(), environment);
        project.document->setFilmTitle(QStringLiteral("Harbour Lights at Dusk, the Long Evening Cut"));
        project.host = new QWidget(nullptr, Qt::Window);
        auto *column = new QVBoxLayout(project.host);
        column->setContentsMargins(0, 0, 0, 0);
        project.studio = new editstudio::EditStudio(*project.document, std::make_shared<MemoryDefaults>(), [] {},
                                                    project.host);
        column->addWidget(project.studio);
        project.host->resize(1400, 860);
        project.host->show();
        editlab::EditLabDocument &document = *project.document;
        if (!waitFor([&] {
                return document.hasPreviewTimeline() && document.previewStatus().isEmpty()
                    && document.placements().size() == 3;
            }, kStudioWait))
            project.late << QStringLiteral("the preview");
        if (auto *canvas = project.studio->findChild<editstudio::TimelineCanvas *>())
            canvas->setPps(40);
        const editlab::PreviewFrameSink *sink = editstudio::previewFrameSink(document);
        if (!waitFor([&] {
                if (std::abs(document.currentTime() - 2) > 0.01)
                    document.seek(2);
                return sink && std::abs(sink->frame().seconds - 2) < 0.05 && !sink->frame().image.isNull();
            }, kStudioWait))
            project.late << QStringLiteral("the frame at 2 s");
        return project;
    }

    // One studio scene: the shared project on `tab` of the library with `selection`, the picture taken as it stands.
    Staged studioStaged(StudioProject &project, QString subject)
    {
        settle();
        if (!project.late.isEmpty())
            subject += QStringLiteral(" (waits that ran out: ") + project.late.join(QStringLiteral(", ")) + u')';
        QPointer<QWidget> held(project.host);
        return Staged{project.host, std::nullopt, QStringLiteral("alone"), [held] {
                          if (held)
                              held->hide();
                      }, subject};
    }

    // Whether `widget` is shown and drawn: visible with a size, and its picture not all one colour.
    static bool drawn(QWidget *widget)
    {
        return widget && widget->isVisible() && !widget->size().isEmpty() && !isBlank(widget->grab().toImage());
    }

    // The whole window with every lane kind of the timeline.
    Staged studioLanes()
    {
        StudioProject &project = studioProject();
        project.studio->setLibraryTab(QStringLiteral("media"));
        project.document->setSelection(EditLabSelection::segment(0));
        // Every lane in sight: the timeline's splitter dragged up, and back down once pictured.
        const auto dragSplitter = [studio = QPointer<editstudio::EditStudio>(project.studio)](double by) {
            editstudio::StudioSplitter *splitter = studio ? studio->timelineSplitter() : nullptr;
            if (!splitter)
                return;
            const QPointF from(splitter->width() / 2.0, splitter->height() / 2.0);
            const auto send = [splitter](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
                QMouseEvent event(type, at, splitter->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(splitter, &event);
            };
            send(QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(QEvent::MouseMove, from + QPointF(0, by), Qt::LeftButton);
            send(QEvent::MouseButtonRelease, from + QPointF(0, by), Qt::NoButton);
        };
        dragSplitter(-170);
        settle();
        QStringList kinds;
        if (auto *timeline = project.studio->findChild<editstudio::EditStudioTimeline *>()) {
            for (const editstudio::TimelineLayout::Lane &lane : timeline->content().lanes())
                kinds << lane.id();
        }
        Staged staged = studioStaged(project, QStringLiteral("lanes ") + kinds.join(u' '));
        staged.undo = [dragSplitter, hide = staged.undo] {
            dragSplitter(170);
            hide();
        };
        return staged;
    }

    // The library pane on `tab` ("stickers.shapes": the stickers panel on that page).
    Staged studioLibrary(const QString &which)
    {
        StudioProject &project = studioProject();
        const QString tab = which.section(u'.', 0, 0);
        const QString page = which.section(u'.', 1);
        editlab::EditLabDocument &document = *project.document;
        document.setSelection(tab == u"transitions" ? EditLabSelection::transition(0) : EditLabSelection::segment(0));
        project.studio->setLibraryTab(tab);
        settle();
        QWidget *library = project.studio->library();
        const QString name = QStringLiteral("studio.library.") + tab;
        auto *panel = library ? library->findChild<QWidget *>(name) : nullptr;
        std::function<void()> undo;
        if (panel && tab == u"audio") {
            if (auto *audio = qobject_cast<editstudio::AudioPanel *>(panel)) {
                audio->setRail(QStringLiteral("voiceover"));
                // A take is kept in the project's folder: an unsaved project is saved into the projects folder first.
                galleryProjectsFolder();
                QCoro::waitFor(document.toggleVoiceover());
                QPointer<editlab::EditLabDocument> held(project.document.get());
                undo = [held] {
                    if (held && held->environment().voiceRecorder && held->environment().voiceRecorder->recording())
                        QCoro::waitFor(held->toggleVoiceover());
                };
            }
        }
        if (panel && tab == u"stickers" && !page.isEmpty()) {
            // As a person turns the page: a click on its rail item.
            for (auto *item : panel->findChildren<editstudio::StudioChoiceButton *>()) {
                if (item->item().value == page)
                    item->click();
            }
        }
        // Tiles with pictures of the frame at the playhead: each shows its picture once the document made it.
        int tiles = 0;
        QString previews;
        if (panel) {
            if (tab == u"filters" || tab == u"effects") {
                const auto ready = [&] {
                    if (tab == u"effects") {
                        const QString kind = editlab::EditLabEffects::effects().front().entries.front().id;
                        return document.effectPreview(QStringLiteral("effect:") + kind, kind).has_value();
                    }
                    const editlab::EditLabLook::Preset &preset = editlab::LookCatalogue::presets().front().presets.front();
                    return document.lookPreview(QStringLiteral("look:") + preset.id, preset.look).has_value();
                };
                if (!waitFor(ready, kStudioWait))
                    project.late << QStringLiteral("the %1 previews").arg(tab);
            }
            settle();
            tiles = int(panel->findChildren<editstudio::StudioTile *>().size());
            if (tab == u"filters") {
                // A preview fills the tile's well: its middle differs from the tile's own ground at its corner.
                if (auto *tile = panel->findChild<editstudio::StudioTile *>()) {
                    const QImage picture = tile->grab().toImage();
                    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 3);
                    const QColor corner = picture.pixelColor(1, 1);
                    previews = middle != corner ? QStringLiteral(", a preview unlike its ground")
                                                : QStringLiteral(", a preview like its ground");
                }
            }
        }
        Staged staged = studioStaged(project,
            name + (drawn(panel) ? QStringLiteral(" drawn with %1 tiles").arg(tiles) : QStringLiteral(" missing"))
                + previews);
        if (undo)
            staged.undo = [undo, hide = staged.undo] {
                undo();
                hide();
            };
        return staged;
    }

    // The inspector on `which`: the item it belongs to selected, the tab chosen (the Video tab's pages by name).
    Staged studioInspector(const QString &which)
    {
        StudioProject &project = studioProject();
        editlab::EditLabDocument &document = *project.document;
        project.studio->setLibraryTab(QStringLiteral("media"));
        QString tab = which;
        QString videoPage;
        EditLabSelection selection = EditLabSelection::segment(0);
        if (which == u"cutout") {
            selection = EditLabSelection::layer(0);
            tab = QStringLiteral("video");
            videoPage = which;
        } else if (which == u"mask" || which == u"crop") {
            selection = EditLabSelection::segment(which == u"mask" ? 1 : 2);
            tab = QStringLiteral("video");
            videoPage = which;
        } else if (which == u"speed") {
            selection = EditLabSelection::segment(1);
        } else if (which == u"animation") {
            selection = EditLabSelection::overlay(0);
        } else if (which == u"sticker") {
            selection = EditLabSelection::overlay(3);
        } else if (which == u"music") {
            selection = EditLabSelection::music();
        } else if (which == u"effect") {
            selection = EditLabSelection::effect(0);
        } else if (which == u"transition") {
            selection = EditLabSelection::transition(0);
        } else if (which == u"project") {
            selection = EditLabSelection::project();
        }
        document.setSelection(selection);
        QCoreApplication::processEvents();
        auto *inspector = project.studio->findChild<editstudio::EditStudioInspector *>();
        if (inspector)
            inspector->chooseTab(tab);
        QCoreApplication::processEvents();
        QWidget *page = inspector ? inspector->currentPage() : nullptr;
        if (auto *visual = page ? qobject_cast<editstudio::VisualTab *>(page) : nullptr; visual && !videoPage.isEmpty())
            visual->setPage(videoPage);
        settle();
        const QString name = QStringLiteral("studio.inspector.page.") + tab;
        const bool shown = page && page->objectName() == name && drawn(page);
        return studioStaged(project, name + (shown ? QStringLiteral(" drawn") : QStringLiteral(" missing"))
                                         + (videoPage.isEmpty() ? QString() : u' ' + videoPage));
    }

    // A test picture clip made by ffmpeg at `path` (kept when it is there): `size`, `seconds` long, turned by `hue`,
    // with a tone under it when `sound`.
    static void galleryClip(const QString &path, QSize size, int seconds, int hue, bool sound = false)
    {
        if (QFileInfo::exists(path))
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=%1x%2:r=10:d=%3,hue=h=%4").arg(size.width()).arg(size.height()).arg(seconds).arg(hue)};
        if (sound) {
            arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                      << QStringLiteral("sine=f=%1:d=%2").arg(200 + hue).arg(seconds) << QStringLiteral("-c:a")
                      << QStringLiteral("aac") << QStringLiteral("-shortest");
        }
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
                  << QStringLiteral("yuv420p") << path;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        ffmpeg.waitForFinished(60'000);
    }

    // A tone made by ffmpeg at `path` (kept when it is there): `seconds` long at `hertz`.
    static void galleryTone(const QString &path, int seconds, int hertz)
    {
        if (QFileInfo::exists(path))
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=f=%1:d=%2").arg(hertz).arg(seconds), QStringLiteral("-c:a"), QStringLiteral("aac"),
             path});
        ffmpeg.waitForFinished(60'000);
    }

    // The Studio's projects folder, as if chosen once: a scene that saves the project finds it whatever scenes of the
    // gallery ran before it.
    QString galleryProjectsFolder()
    {
        const QString folder = QDir(m_model.environment().dataRoot).filePath(QStringLiteral("Gallery projects"));
        QDir().mkpath(folder);
        if (editlab::EditLabFolders *folders = editlab::EditLabFolders::of(m_model))
            folders->context().defaults->setValue(QString::fromLatin1(editlab::kProjectsFolderKey), folder);
        return folder;
    }

    // The Studio's start screen with three projects in the projects folder (clips made by ffmpeg, dated minutes,
    // hours and days ago, one made from a film) once their posters and lengths are in, and the stand-in's films.
    Staged studioStart()
    {
        const QString folder = galleryProjectsFolder();
        struct Sample {
            const char *clip;
            int hue;
            int seconds;
            const char *title;
            const char *film;
            qint64 age;
        };
        const Sample samples[] = {
            {"harbour.mp4", 0, 4, "Harbour at dawn", "gallery-harbour", 180},
            {"market.mp4", 120, 7, "Market day", nullptr, 2 * 3600},
            {"night.mp4", 240, 3, "Night train", nullptr, 3 * 86400},
        };
        const QDateTime now = m_model.now();
        for (const Sample &sample : samples) {
            galleryClip(QDir(folder).filePath(QString::fromLatin1(sample.clip)), QSize(640, 360), sample.seconds,
                        sample.hue);
            EditRecipe recipe;
            recipe.title = QString::fromUtf8(sample.title);
            if (sample.film)
                recipe.storyboard = QString::fromLatin1(sample.film);
            recipe.segments.append(EditRecipe::Segment{.file = QString::fromLatin1(sample.clip)});
            const QString path = QDir(folder).filePath(QString::fromUtf8(sample.title) + QStringLiteral(".editlab.json"));
            recipe.writeProjectFile(path);
            QFile file(path);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(now.addSecs(-sample.age), QFileDevice::FileModificationTime);
        }
        // Two seeded films with clips listed with their clip counts and posters ("Été à Marseille", "Night Ferry").
        const QByteArray listed = R"({"filmListing": {"6789a1c0f1e2d3c4b5a69789": true, "6789a1c0f1e2d3c4b5a6978a": true}})";
        const QByteArray unlisted = R"({"filmListing": {"6789a1c0f1e2d3c4b5a69789": null, "6789a1c0f1e2d3c4b5a6978a": null}})";
        steerStandIn(QStringLiteral("/__storyboard"), listed);
        if (StoryboardProjects *projects = StoryboardProjects::of(m_model))
            QCoro::waitFor(projects->loadStoryboardProjects());
        m_root.navigator().setStudioOpen(true);
        waitFor([this] {
            auto *start = m_window.findChild<editstudio::EditLabStart *>();
            if (!start || !start->projectGrid() || start->projectGrid()->cards().size() < 3)
                return false;
            for (editstudio::StudioOpenCard *card : start->projectGrid()->cards()) {
                auto *content = static_cast<editstudio::StudioCardContent *>(card->content());
                if (!content->well()->hasImage() || content->well()->badge().isEmpty())
                    return false;
            }
            return !start->filmRow() || !start->filmRow()->cards().isEmpty();
        }, std::chrono::seconds(20));
        settle();
        return inWindow([this, unlisted] {
            m_root.navigator().setStudioOpen(false);
            steerStandIn(QStringLiteral("/__storyboard"), unlisted);
            if (StoryboardProjects *projects = StoryboardProjects::of(m_model))
                QCoro::waitFor(projects->loadStoryboardProjects());
        });
    }

    // The track list of the music page with the player bar under it: the seeded song playing (silently), and the
    // Remix menu of its row open with the service's prices.
    Staged musicTracks()
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        MusicPlayer::Services playback = MusicPlayer::Services::program(m_model);
        playback.makeBackend = [] {
            auto engine = std::make_unique<QtPlayerEngine>(nullptr, QtPlayerEngine::Content::soundOnly);
            engine->setMuted(true);
            return engine;
        };
        auto *player = new MusicPlayer(playback, host);
        auto *scroll = new QScrollArea(host);
        scrollWithContent(*scroll);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *page = new QWidget(scroll);
        auto *margins = new QVBoxLayout(page);
        margins->setContentsMargins(24, 20, 24, 20);
        auto *list = new MusicTrackList(m_model, *player, MusicTrackList::Services::program(m_model), page);
        margins->addWidget(list);
        scroll->setWidget(page);
        column->addWidget(scroll, 1);
        column->addWidget(new MusicPlayerBar(*player, host));
        host->resize(820, 560);
        host->show();
        QPointer<QWidget> held(host);
        Staged staged{host, std::nullopt, QStringLiteral("alone"), [held] { delete held.data(); }};

        const auto firstSong = [list] {
            return list->findChild<QWidget *>(QStringLiteral("MusicTrackList.row.gen-seed-8"));
        };
        waitFor([&] { return firstSong() != nullptr; }, std::chrono::seconds(20));
        if (QWidget *row = firstSong()) {
            if (auto *cover = row->findChild<QAbstractButton *>(QStringLiteral("MusicTrackRow.cover")))
                cover->click();
            waitFor([player] { return player->time() > 0.5; }, std::chrono::seconds(5));
            if (auto *remix = row->findChild<PopoverMenu *>(QStringLiteral("MusicTrackRow.remix")))
                remix->setOpen(true);
        }
        return staged;
    }

    // The music form over a music draft in Advanced mode, its More Options open, for a music tool that names every
    // control's property and a sound tool. The stand-in lists its own music tool only in tests that ask for it, so
    // the scene lists these two beside its tools for as long as it is shown; the draft is put back after.
    Staged musicForm()
    {
        ProviderConnections *connections = ProviderConnections::of(m_model);
        const QUuid provider = m_model.selectedProviderID();
        if (!connections || !connections->serverInfo().count(provider))
            return alone(ViewSlot{ViewKind::screen, QStringLiteral("musicForm"), {}, {}, {}, {}});
        const MCPServerInfo before = connections->serverInfo().at(provider);
        MCPServerInfo staged = before;
        staged.tools.push_back(MCPTool{QStringLiteral("generate_music"), std::nullopt, JSONValue::parse(QByteArray(
            R"({"type":"object","properties":{"prompt":{},"instrumental":{},"lyrics":{},"style":{},"title":{},)"
            R"("persona_id":{},"vocal_gender":{"enum":["m","f"],"x-enum-labels":{"m":"Male voice","f":"Female voice"}},)"
            R"("weirdness_constraint":{},"style_weight":{},"negative_tags":{}}})"))});
        staged.tools.push_back(MCPTool{QStringLiteral("generate_sound"), std::nullopt, JSONValue::parse(QByteArray(
            R"({"type":"object","properties":{"prompt":{},"loop":{},"tempo":{},"key":{}}})"))});
        connections->setServerInfo(provider, staged);
        const GenerationDraft draftBefore = m_model.draft();
        GenerationDraft draft = draftBefore;
        draft.kind = CreationKind::music;
        draft.musicMode = MusicMode::advanced;
        draft.lyrics = QStringLiteral("[Verse]\nThe lamp is lit, the boats are late\nThe harbour holds its breath");
        draft.musicStyle = QStringLiteral("folk, fiddle, warm voice");
        draft.musicTitle = QStringLiteral("Harbour Lights");
        draft.weirdness = 0.375;
        m_model.setDraft(draft);

        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *margins = new QVBoxLayout(host);
        margins->setContentsMargins(24, 24, 24, 24);
        auto *form = new MusicStudioForm(m_model, nullptr, nullptr, host);
        margins->addWidget(form, 0, Qt::AlignTop | Qt::AlignHCenter);
        host->show();
        form->setMoreOptions(true);
        settleFor(std::chrono::milliseconds(50));
        host->adjustSize();
        host->resize(QSize(MusicStudioForm::kWidth + 48, form->sizeHint().height() + 48).expandedTo(QSize(478, 400)));
        QPointer<QWidget> held(host);
        AppModel *model = &m_model;
        QPointer<ProviderConnections> heldConnections(connections);
        return Staged{host, std::nullopt, QStringLiteral("alone"),
            [held, model, draftBefore, heldConnections, provider, before] {
                delete held.data();
                model->setDraft(draftBefore);
                if (heldConnections)
                    heldConnections->setServerInfo(provider, before);
            }};
    }

    // The music form in Simple mode for a music tool that takes pictures, a clip and sounds, with three inspirations
    // in their three states and the notice of a refused file; or, with `picker`, the My work picker open over it on
    // four staged pieces of work (local pictures stand for their thumbnails; the addresses are not fetched). The
    // tools, the draft and the library are put back after.
    Staged musicFormInspo(bool picker)
    {
        const QString id = picker ? QStringLiteral("musicInspoPicker") : QStringLiteral("musicFormInspo");
        ProviderConnections *connections = ProviderConnections::of(m_model);
        const QUuid provider = m_model.selectedProviderID();
        if (!connections || !connections->serverInfo().count(provider))
            return alone(ViewSlot{ViewKind::screen, id, {}, {}, {}, {}});
        const MCPServerInfo before = connections->serverInfo().at(provider);
        MCPServerInfo staged = before;
        staged.tools.push_back(MCPTool{QStringLiteral("generate_music"), std::nullopt, JSONValue::parse(QByteArray(
            R"({"type":"object","properties":{"prompt":{},"instrumental":{},"lyrics":{},"style":{},)"
            R"("image_urls":{},"video_urls":{},"audio_urls":{}}})"))});
        connections->setServerInfo(provider, staged);

        auto pictures = std::make_shared<QTemporaryDir>();
        const auto paint = [&](const char *name, QColor from, QColor to) {
            QImage image(320, 240, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient fill(0, 0, 320, 240);
            fill.setColorAt(0, from);
            fill.setColorAt(1, to);
            painter.fillRect(image.rect(), fill);
            painter.end();
            const QString path = pictures->filePath(QString::fromLatin1(name));
            (void)image.save(path);
            return QUrl::fromLocalFile(path);
        };
        const QUrl sky = paint("sky.png", QColor(0xE8, 0x8D, 0x67), QColor(0x5B, 0x3A, 0x8C));
        const QUrl sea = paint("sea.png", QColor(0x4C, 0xA3, 0xC9), QColor(0xF2, 0xD4, 0x7A));
        const QUrl dusk = paint("dusk.png", QColor(0x2E, 0x3A, 0x59), QColor(0xD9, 0x6C, 0x4F));

        const GenerationDraft draftBefore = m_model.draft();
        GenerationDraft draft = draftBefore;
        draft.kind = CreationKind::music;
        draft.musicMode = MusicMode::simple;
        draft.prompt = QStringLiteral("A slow waltz for a harbour at dusk");
        draft.musicInspo.clear();
        if (!picker) {
            // The strip scrolls: the picture, whose chip carries no mark, comes last.
            draft.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::audio, std::nullopt,
                QStringLiteral("hum.wav"), std::nullopt, QStringLiteral("Media upload failed.")});
            draft.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::video, std::nullopt,
                QStringLiteral("surf.mp4"), std::nullopt, std::nullopt});
            draft.musicInspo.push_back({QUuid::createUuid(), MusicInspo::Kind::image,
                QUrl(QStringLiteral("https://media.vemaris.test/uploads/sky.png")), QStringLiteral("sky.png"), sky,
                std::nullopt});
        }
        m_model.setDraft(draft);

        const std::vector<GeneratedAsset> libraryBefore = m_model.library().assets();
        if (picker) {
            std::vector<GeneratedAsset> work;
            const auto piece = [&](MediaKind kind, const char *title, const char *file, QUrl thumbnail,
                                   std::optional<double> duration) {
                GeneratedAsset asset;
                asset.id = QUuid::createUuid();
                asset.createdAt = QDateTime::currentDateTimeUtc();
                asset.kind = kind;
                asset.title = QString::fromUtf8(title);
                asset.sourceURL = QUrl(QStringLiteral("https://media.vemaris.test/work/") + QString::fromLatin1(file));
                asset.thumbnailURL = thumbnail;
                asset.duration = duration;
                asset.providerName = QStringLiteral("Vemaris");
                work.push_back(asset);
            };
            piece(MediaKind::image, "Harbour at dusk", "dusk.png", dusk, std::nullopt);
            piece(MediaKind::video, "Surf at noon", "surf.mp4", sea, 12.4);
            piece(MediaKind::video, "The long walk home", "walk.mp4", sky, 300);
            piece(MediaKind::image, "Lighthouse", "lighthouse.png", sea, std::nullopt);
            m_model.library().setAssets(work);
        }

        // The description's first-showings spotlight would lie over the row; it counts as shown here.
        const std::shared_ptr<Defaults> defaults = m_model.environment().defaults;
        const QString spotlightKey = spotlightDefaultsKey(QStringLiteral("music"));
        const QVariant spotlightBefore = defaults ? defaults->value(spotlightKey) : QVariant();
        if (defaults)
            defaults->setValue(spotlightKey, 3);

        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *margins = new QVBoxLayout(host);
        margins->setContentsMargins(24, 24, 24, 24);
        auto *form = new MusicStudioForm(m_model, nullptr, nullptr, host);
        margins->addWidget(form, 0, Qt::AlignTop | Qt::AlignHCenter);
        host->show();
        settleFor(std::chrono::milliseconds(50));
        // A file of no known kind is refused before anything is read from it.
        if (!picker)
            (void)form->importFile(QStringLiteral("/tmp/notes.txt"), false);
        host->adjustSize();
        const QSize size = picker ? QSize(MusicInspoLibraryPicker::kWidth + 80, MusicInspoLibraryPicker::kHeight + 80)
                                  : QSize(MusicStudioForm::kWidth + 48, form->sizeHint().height() + 48);
        host->resize(size.expandedTo(QSize(478, 400)));
        if (picker)
            form->setPickingFromLibrary(true);
        settleFor(std::chrono::milliseconds(400));
        QPointer<QWidget> held(host);
        AppModel *model = &m_model;
        QPointer<ProviderConnections> heldConnections(connections);
        return Staged{host, std::nullopt, QStringLiteral("alone"),
            [held, model, draftBefore, libraryBefore, picker, heldConnections, provider, before, pictures, defaults,
                spotlightKey, spotlightBefore] {
                delete held.data();
                if (defaults && spotlightBefore.isValid())
                    defaults->setValue(spotlightKey, spotlightBefore);
                else if (defaults)
                    defaults->remove(spotlightKey);
                model->setDraft(draftBefore);
                if (picker)
                    model->library().setAssets(libraryBefore);
                if (heldConnections)
                    heldConnections->setServerInfo(provider, before);
            }};
    }

    // The making controls of a page over a draft and tools staged beside the stand-in's own (both put back after),
    // priced by `price` (none: the price cannot be read), in a window of their own. `ready` runs once shown.
    // Puts `tools` ahead of the stand-in's on the selected provider, routes them and sets the draft of `page`;
    // returns what puts everything back (none when the provider has no tools to stage beside).
    std::optional<std::function<void()>> stageCreateTools(CreationKind page, const std::vector<MCPTool> &tools,
        const std::function<void(GenerationDraft &)> &draft)
    {
        ProviderConnections *connections = ProviderConnections::of(m_model);
        const QUuid provider = m_model.selectedProviderID();
        if (!connections || !connections->serverInfo().count(provider))
            return std::nullopt;
        const MCPServerInfo before = connections->serverInfo().at(provider);
        MCPServerInfo staged = before;
        // The staged tools go first, so that they rank ahead of any of the stand-in's of the same kind.
        std::erase_if(staged.tools, [&tools](const MCPTool &tool) {
            return std::any_of(tools.begin(), tools.end(), [&tool](const MCPTool &own) { return own.name == tool.name; });
        });
        staged.tools.insert(staged.tools.begin(), tools.begin(), tools.end());
        connections->setServerInfo(provider, staged);
        // The stand-in's routing knows its picture tool only: the staged tools are routed while they are shown.
        const TessaryRemoteConfiguration configurationBefore = m_model.configuration();
        TessaryRemoteConfiguration routed = configurationBefore;
        for (const auto &[kind, names] : {std::pair{"Image", QStringList{"generate_image", "image_sketch"}},
                 std::pair{"Video", QStringList{"generate_video"}}, std::pair{"Music", QStringList{"generate_music"}}}) {
            auto &rules = routed.routing.matchRules[QString::fromLatin1(kind)];
            for (const QString &name : names)
                rules.push_back(ToolMatchRule{name == u"image_sketch" ? 50 : 100, {name}, {}, {}});
        }
        const auto alias = [](QStringList &names, const char *name) {
            if (!names.contains(QLatin1String(name)))
                names.append(QString::fromLatin1(name));
        };
        alias(routed.routing.aliases.model, "model");
        alias(routed.routing.aliases.aspectRatio, "aspect_ratio");
        alias(routed.routing.aliases.duration, "duration");
        routed.revision += QStringLiteral("-create");
        m_model.setConfiguration(routed);
        const GenerationDraft draftBefore = m_model.draft();
        GenerationDraft changed = GenerationDraft::defaultDraft();
        changed.kind = page;
        draft(changed);
        m_model.setDraft(changed);
        AppModel *model = &m_model;
        QPointer<ProviderConnections> heldConnections(connections);
        return [model, draftBefore, heldConnections, provider, before, configurationBefore] {
            model->setConfiguration(configurationBefore);
            model->setDraft(draftBefore);
            if (heldConnections)
                heldConnections->setServerInfo(provider, before);
        };
    }

    Staged createControls(CreationKind page, std::vector<MCPTool> tools, std::function<void(GenerationDraft &)> draft,
        std::optional<double> price, QSize size, std::function<void(CreateControls &)> ready = {})
    {
        const std::optional<std::function<void()>> unstage = stageCreateTools(page, tools, draft);
        if (!unstage)
            return alone(ViewSlot{ViewKind::screen, QStringLiteral("createControls"), {}, {}, {}, {}});
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        CreateQuotes::Services quotes;
        quotes.quote = [price](GenerationDraft) -> QCoro::Task<std::optional<double>> { co_return price; };
        auto *controls = new CreateControls(m_model, page, host, quotes);
        column->addWidget(controls);
        host->resize(size);
        host->show();
        waitFor([controls] { return !controls->createButton()->isBusy(); }, std::chrono::seconds(5));
        if (ready)
            ready(*controls);
        settleFor(std::chrono::milliseconds(100));
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, undo = *unstage] {
                          delete held.data();
                          undo();
                      }};
    }

    // The single-generation studio over the seeded library, as the compact create screen shows it.
    Staged studioScreen()
    {
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new StudioView(m_model, {}, host));
        host->resize(QSize(1440, 900));
        host->show();
        settleFor(std::chrono::milliseconds(600));
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held] { delete held.data(); }};
    }

    // The studio composer docked at the foot of a window: a picture draft with two reference pictures, the rail's
    // chips and Generate priced at 16 credits (or collapsed to its one-line bar).
    Staged composer(bool collapsed)
    {
        std::vector<MCPTool> tools{stagedTool("generate_image",
            R"({"type":"object","properties":{"prompt":{},"confirm":{},"aspect_ratio":{"enum":["1:1","16:9","4:5"]},)"
            R"("quality":{"enum":["low","medium","high"]},)"
            R"("model":{"enum":["imagen-4","flux-pro"],"default":"imagen-4","x-enum-labels":{"imagen-4":"Imagen 4","flux-pro":"Flux Pro"}}}})")};
        const QString base = QStringLiteral("https://media.vemaris.com/seed/");
        const std::optional<std::function<void()>> unstage = stageCreateTools(CreationKind::image, tools,
            [&base](GenerationDraft &draft) {
                draft.prompt = QStringLiteral("The lighthouse keeper's cottage at dusk, warm windows, sea mist rolling in");
                draft.model = QStringLiteral("flux-pro");
                draft.toolName = QStringLiteral("generate_image");
                draft.aspectRatio = QStringLiteral("16:9");
                draft.imageQuality = QStringLiteral("high");
                draft.references = {ReferenceAsset{QUuid::createUuid(), QUrl(base + QStringLiteral("harbour-dusk.png")), ReferenceRole::reference, {}},
                    ReferenceAsset{QUuid::createUuid(), QUrl(base + QStringLiteral("keeper.png")), ReferenceRole::reference, {}}};
            });
        if (!unstage)
            return alone(ViewSlot{ViewKind::screen, QStringLiteral("composer"), {}, {}, {}, {}});
        const std::shared_ptr<Defaults> defaults = m_model.environment().defaults;
        const QString key = QString::fromLatin1(kComposerCollapsedKey);
        const QVariant keptBefore = defaults ? defaults->value(key) : QVariant();
        if (defaults)
            defaults->setValue(key, collapsed);
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(28, 12, 28, 22);
        column->addStretch(1);
        CreateQuotes::Services services;
        services.quote = [](GenerationDraft) -> QCoro::Task<std::optional<double>> { co_return 16.0; };
        auto *quotes = new CreateQuotes(services, host);
        auto *view = new ComposerView(m_model, host, quotes);
        column->addWidget(view);
        host->resize(QSize(1000, collapsed ? 110 : 330));
        host->show();
        waitFor([view] { return view->generateButton()->text().endsWith(u"cr"); }, std::chrono::seconds(5));
        settleFor(std::chrono::milliseconds(150));
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, undo = *unstage, defaults, key, keptBefore] {
                          delete held.data();
                          if (defaults) {
                              if (keptBefore.isValid())
                                  defaults->setValue(key, keptBefore);
                              else
                                  defaults->remove(key);
                          }
                          undo();
                      }};
    }

    static MCPTool stagedTool(const char *name, const char *schema)
    {
        return MCPTool{QString::fromLatin1(name), std::nullopt, JSONValue::parse(QByteArray(schema))};
    }

    Staged createEngineMenu()
    {
        std::vector<MCPTool> tools{
            stagedTool("generate_image", R"({"type":"object","properties":{"prompt":{},"confirm":{},"aspect_ratio":{"enum":["1:1","16:9","4:5"]},)"
                R"("model":{"enum":["imagen-4","flux-pro"],"default":"imagen-4","x-enum-labels":{"imagen-4":"Imagen 4","flux-pro":"Flux Pro"},)"
                R"("x-enum-hints":{"imagen-4":"Clean light, true colours","flux-pro":"Sharp detail"}}}})"),
            stagedTool("image_sketch", R"({"type":"object","properties":{"prompt":{},"model":{"enum":["sketch-2"],"x-enum-labels":{"sketch-2":"Sketch 2"}}}})"),
        };
        return createControls(CreationKind::image, tools,
            [](GenerationDraft &draft) {
                draft.prompt = QStringLiteral("A lighthouse keeper's cottage at dusk, warm windows, sea mist");
                draft.aspectRatio = QStringLiteral("16:9");
            },
            24, QSize(1000, 560), [](CreateControls &controls) { controls.engineChip()->setMenuOpen(true); });
    }

    Staged createVideoShots()
    {
        std::vector<MCPTool> tools{stagedTool("generate_video",
            R"({"type":"object","properties":{"prompt":{},"confirm":{},"is_public":{},"aspect_ratio":{"enum":["16:9","9:16"]},)"
            R"("duration":{"enum":[5,10]},"model":{"enum":["kling-2"],"default":"kling-2","x-enum-labels":{"kling-2":"Kling 2"},)"
            R"("x-model-inputs":{"kling-2":{"multi_prompt":4}}}}})")};
        return createControls(CreationKind::video, tools,
            [](GenerationDraft &draft) {
                draft.model = QStringLiteral("kling-2");
                draft.toolName = QStringLiteral("generate_video");
                draft.aspectRatio = QStringLiteral("16:9");
                draft.videoShots = {VideoShot{QUuid::createUuid(), QStringLiteral("The boat leaves the harbour at dawn"), 5},
                    VideoShot{QUuid::createUuid(), QStringLiteral("Gulls over the wake"), 5},
                    VideoShot{QUuid::createUuid(), QStringLiteral("The lighthouse fades into the mist"), 5}};
            },
            36, QSize(1000, 360));
    }

    Staged createLostAnswer()
    {
        std::vector<MCPTool> tools{stagedTool("generate_image",
            R"({"type":"object","properties":{"prompt":{},"confirm":{},"op_id":{},"aspect_ratio":{"enum":["1:1","16:9"]},)"
            R"("model":{"enum":["flux-pro"],"default":"flux-pro","x-enum-labels":{"flux-pro":"Flux Pro"}}}})")};
        GenerationRuns *runs = GenerationRuns::of(m_model);
        SavedWork &saved = m_model.savedWork();
        const std::vector<ConfirmedCallReceipt> receiptsBefore = saved.confirmedCallReceipts();
        const GenerationState stateBefore = m_model.generationState();
        const MCPProvider *provider = m_model.provider(m_model.selectedProviderID());
        ConfirmedCallReceipt receipt;
        receipt.id = QUuid::createUuid();
        receipt.createdAt = m_model.now();
        receipt.providerID = m_model.selectedProviderID();
        receipt.providerName = provider ? provider->name : QStringLiteral("Vemaris");
        receipt.toolName = QStringLiteral("generate_image");
        receipt.kind = CreationKind::image;
        receipt.prompt = QStringLiteral("A lighthouse at dusk, the lamp just lit");
        receipt.operationID = QStringLiteral("op-gallery");
        AppModel *model = &m_model;
        Staged staged = createControls(CreationKind::image, tools,
            [&receipt](GenerationDraft &draft) {
                draft.prompt = receipt.prompt;
                draft.toolName = QStringLiteral("generate_image");
                draft.model = QStringLiteral("flux-pro");
                draft.aspectRatio = QStringLiteral("16:9");
            },
            8, QSize(1000, 330), [model, runs, receipt](CreateControls &) {
                model->savedWork().setConfirmedCallReceipts({receipt});
                if (runs)
                    model->setGenerationState(GenerationState::failed(runs->lostAnswerText(receipt.providerName)));
            });
        staged.undo = [undo = staged.undo, model, receiptsBefore, stateBefore] {
            model->savedWork().setConfirmedCallReceipts(receiptsBefore);
            model->setGenerationState(stateBefore);
            if (undo)
                undo();
        };
        return staged;
    }

    Staged createMusicOptions()
    {
        std::vector<MCPTool> tools{stagedTool("generate_music",
            R"({"type":"object","properties":{"prompt":{},"confirm":{},"style":{},"lyrics":{},)"
            R"("vocal_gender":{"enum":["m","f"],"x-enum-labels":{"m":"Male voice","f":"Female voice"}}}})")};
        return createControls(CreationKind::music, tools,
            [](GenerationDraft &draft) {
                draft.prompt = QStringLiteral("A slow folk song about the harbour lights");
                draft.instrumental = false;
                draft.vocalGender = QStringLiteral("f");
                draft.musicStyle = QStringLiteral("folk, fiddle, warm voice");
                draft.lyrics = QStringLiteral("The lamp is lit, the boats are late\nThe harbour holds its breath");
            },
            std::nullopt, QSize(1000, 520), [](CreateControls &controls) { controls.lyricsToggle()->setChecked(true); });
    }

    // Where the stand-in serves its seeded media over https (showcase examples take https addresses only): its https
    // listener when the environment names it, else the origin of the seeded work's media when that is https; empty
    // when neither (the built-in examples then stand in).
    [[nodiscard]] QString httpsMediaBase() const
    {
        if (const QString named = qEnvironmentVariable("QASERVICE_HTTPS_BASE"); !named.isEmpty())
            return named;
        if (m_asset) {
            for (const auto &url : {m_asset->thumbnailURL, m_asset->sourceURL}) {
                if (url && url->scheme() == u"https")
                    return url->adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
            }
        }
        return {};
    }

    // The showcase examples of the scenes, on the stand-in's seeded media.
    [[nodiscard]] JSONValue stagedShowcase(const QString &base) const
    {
        const QString media = base + QStringLiteral("/media/seed/");
        QString document = QStringLiteral(R"({"sections": {
            "image": [
                {"id": "g-harbour", "kind": "image", "title": "Harbour at dusk", "model_label": "Studio v3",
                 "aspect": "16:9", "prompt": "A harbour at dusk", "poster": "@scene-1.png"},
                {"id": "g-keeper", "kind": "image", "title": "The keeper", "aspect": "1:1", "poster": "@still-1.png"},
                {"id": "g-umbrella", "kind": "image", "title": "Red umbrella", "aspect": "4:5", "poster": "@still-2.png"},
                {"id": "g-song", "kind": "audio", "title": "Harbour lights", "model_label": "Songs v4",
                 "poster": "@scene-3.png", "audio": "@music.mp3"}],
            "video": [
                {"id": "g-boat", "kind": "video", "title": "The boat home", "model_label": "Motion 2", "aspect": "16:9",
                 "prompt": "A small boat crossing the harbour at dawn", "poster": "@scene-4.png",
                 "loop": "@scene-4.mp4", "video": "@scene-4.mp4"},
                {"id": "g-storm", "kind": "video", "title": "Storm at the cottage", "aspect": "16:9",
                 "poster": "@scene-2.png", "loop": "@scene-4.mp4"},
                {"id": "g-theme", "kind": "audio", "title": "Keeper's theme", "audio": "@music.mp3"}]}})");
        document.replace(QStringLiteral("\"@"), QStringLiteral("\"") + media);
        return JSONValue::parse(document.toUtf8());
    }

    // The picture section's introduction (compact, with a link and a sound row) above the clip section's, in a
    // window of their own; the configuration holds examples on the stand-in's media while they are shown.
    Staged sectionIntros()
    {
        const TessaryRemoteConfiguration before = m_model.configuration();
        if (const QString base = httpsMediaBase(); !base.isEmpty()) {
            TessaryRemoteConfiguration staged = before;
            staged.ui.showcase = stagedShowcase(base);
            staged.revision += QStringLiteral("-gallery");
            m_model.setConfiguration(staged);
        }
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(28, 24, 28, 24);
        column->setSpacing(28);
        const auto tryThis = [](const ShowcaseItem &) {};
        column->addWidget(new SectionIntro(m_model, QStringLiteral("image"), true,
            SectionIntro::Alternative{QStringLiteral("Or make a whole film with a director"), {}}, true, tryThis, host));
        auto *clips = new SectionIntro(m_model, QStringLiteral("video"), false, std::nullopt, true, tryThis, host);
        column->addWidget(clips);
        column->addStretch(1);
        host->resize(1180, 640);
        host->show();
        // The posters come through the image pipeline.
        settleFor(std::chrono::milliseconds(400));
        if (!clips->tiles().empty())
            clips->tiles().front()->setHovered(true);
        QPointer<QWidget> held(host);
        AppModel *model = &m_model;
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held, model, before] {
                          delete held.data();
                          if (model->configuration().revision != before.revision)
                              model->setConfiguration(before);
                      }};
    }

    // The styles the stand-in's seeded account offers, asked for when none are there yet.
    std::vector<StoryboardCreationOptionConfiguration> seededStyles()
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!projects)
            return {};
        const auto styles = [projects] {
            return shelfStyles(projects->currentStoryboardWorkspace(), projects->serverStyles());
        };
        if (styles().empty()) {
            auto done = std::make_shared<bool>(false);
            [](QPointer<StoryboardProjects> projects, std::shared_ptr<bool> done) -> QCoro::Task<> {
                if (projects)
                    co_await projects->loadCreationOptions();
                *done = true;
            }(projects, done);
            waitFor([done] { return *done; }, std::chrono::seconds(20));
        }
        return styles();
    }

    // The style shelf of the seeded styles, 900 px wide, its second tile hovered.
    Staged styleShelf()
    {
        seededStyles();
        auto *host = new QWidget(nullptr, Qt::Window);
        host->setAttribute(Qt::WA_DeleteOnClose);
        host->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(24, 24, 24, 24);
        auto *shelf = new StyleShelf(m_model, 10, host);
        column->addWidget(shelf);
        column->addStretch(1);
        host->resize(900, 560);
        host->show();
        waitFor([shelf] { return !shelf->tiles().empty(); }, std::chrono::seconds(20));
        settleFor(std::chrono::milliseconds(400));
        if (shelf->tiles().size() > 1)
            shelf->tiles()[1]->setHovered(true);
        QPointer<QWidget> held(host);
        return Staged{host, std::nullopt, QStringLiteral("alone"), [held] { delete held.data(); }};
    }

    // A sheet over the main window at the home screen; the undo closes it.
    Staged sheetOverWindow(QWidget *content)
    {
        m_window.showScreen(QStringLiteral("home"));
        auto *sheet = new SheetDialog(&m_window, content);
        sheet->open();
        QPointer<SheetDialog> held(sheet);
        return inWindow([held] { delete held.data(); });
    }

    // The standalone web credits sheet with the balance known and a started step 1,000 credits short: the notice and
    // the pack that covers it outlined.
    Staged webCreditsSheet()
    {
        Credits *credits = Credits::of(m_model);
        if (!credits)
            return Staged{};
        auto reading = std::make_shared<QCoro::Task<std::optional<double>>>(credits->refreshBalance());
        waitFor([credits] { return credits->storyChatBalance().has_value(); }, std::chrono::seconds(10));
        if (const auto balance = credits->storyChatBalance())
            credits->setPurchaseNeed(*balance + 1000);
        auto *content = new WebCreditsSheet(m_model, false);
        Staged staged = sheetOverWindow(content);
        QPointer<WebCreditsSheet> sheet(content);
        waitFor([sheet] { return !sheet || !sheet->purchase().loading(); }, std::chrono::seconds(10));
        return inWindow([undo = staged.undo, credits = QPointer<Credits>(credits), reading] {
            if (undo)
                undo();
            if (credits)
                credits->setPurchaseNeed(std::nullopt);
        });
    }

    // Plans and credits over the window, an upgrade to Pro confirmed and its answer lost while the account's plan
    // cannot be read: the sheet checks and offers Check again. The stand-in, the receipts and the sheet are put back.
    Staged plansHeldChange()
    {
        Credits *credits = Credits::of(m_model);
        if (!credits)
            return inWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::vector<ConfirmedCallReceipt> receiptsBefore = m_model.savedWork().confirmedCallReceipts();
        steerStandIn(QStringLiteral("/__purchases"),
            R"({"activePlan":"basic","subscriptionOutcome":"confirm","failOfferReadsAfterChange":1000})");
        steerStandIn(QStringLiteral("/__scenario"), R"({"dropConfirmedReplies":1})");
        credits->setShowingWebCredits(true);
        QPointer<PlansSheet> sheet;
        waitFor([&] {
            for (auto *dialog : m_window.findChildren<SheetDialog *>()) {
                if (auto *plans = dialog->isVisible() ? qobject_cast<PlansSheet *>(dialog->view()) : nullptr)
                    sheet = plans;
            }
            return sheet && sheet->purchase().offer().has_value() && !sheet->purchase().loading();
        }, std::chrono::seconds(10));
        if (sheet) {
            for (const auto &row : sheet->plansTab()->planRows()) {
                if (row.planID == u"pro")
                    row.button->click();
            }
            waitFor([&] { return !sheet || sheet->changeConfirmation(); }, std::chrono::seconds(10));
            if (QMessageBox *question = sheet ? sheet->changeConfirmation() : nullptr) {
                for (QAbstractButton *button : question->buttons()) {
                    if (question->buttonRole(button) == QMessageBox::AcceptRole)
                        button->click();
                }
            }
            waitFor([&] { return !sheet || sheet->purchase().canCheckAgain(); }, std::chrono::seconds(20));
        }
        AppModel *model = &m_model;
        return inWindow([credits = QPointer<Credits>(credits), model, receiptsBefore] {
            if (credits)
                credits->setShowingWebCredits(false);
            steerStandIn(QStringLiteral("/__scenario"), R"({"dropConfirmedReplies":0})");
            steerStandIn(QStringLiteral("/__purchases"), R"({"activePlan":null,"failOfferReadsAfterChange":0})");
            model->savedWork().setConfirmedCallReceipts(receiptsBefore);
        });
    }

    // A training window of its own over a conversation of scripted answers: the thread with the director's first
    // message, a paid message confirmed at its estimate and its answer lost, so that the kept request offers Check
    // again.
    Staged trainingHeldCall()
    {
        const std::shared_ptr<Defaults> defaults = m_model.environment().defaults;
        if (!defaults)
            return inWindow();
        const QString scope = QStringLiteral("gallery.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto call = [](QString name, JSONValue::Object, QString) -> QCoro::Task<JSONValue::Object> {
            if (name == u"storychat_agent_training_thread")
                co_return *JSONValue::parse(R"({"agent_id":"agent-keeper","kind":"agent_training","thread_id":"th-training"})")
                               .asObject();
            if (name == u"storychat_read_thread")
                co_return *JSONValue::parse(R"({"messages":[{"id":"m-1","role":"assistant","content":)"
                                            R"("Tell me how you like your films cut, and I will keep to it."}]})")
                               .asObject();
            if (name == u"storychat_send_message")
                throw MCPClientError::connectionLost(QStringLiteral("the gallery's answer never arrives"));
            co_return JSONValue::Object{};
        };
        auto estimate = [](QString, QString, QString) -> QCoro::Task<MessageEstimate> {
            MessageEstimate priced;
            priced.credits = 4;
            co_return priced;
        };
        auto *conversation = new AgentTrainingConversation(QStringLiteral("agent-keeper"), QStringLiteral("Keeper"),
            *defaults, systemSleeper(), [scope] { return std::optional<QString>(scope); }, call, estimate);
        auto *training = new AgentTrainingView(conversation);
        training->resize(760, 700);
        training->show();
        waitFor([conversation] { return conversation->threadID() && !conversation->busy(); }, std::chrono::seconds(5));
        conversation->setText(QStringLiteral("Keep every shot under six seconds"));
        auto asking = std::make_shared<QCoro::Task<>>(conversation->requestSend());
        waitFor([conversation] { return conversation->confirming(); }, std::chrono::seconds(5));
        auto sending = std::make_shared<QCoro::Task<>>(conversation->send());
        waitFor([conversation] { return conversation->session().lostMessage() && !conversation->busy(); },
            std::chrono::seconds(5));
        Staged staged = aloneOver(training, inWindow());
        staged.undoFirst([asking, sending, conversation = QPointer<AgentTrainingConversation>(conversation)] {
            if (conversation)
                conversation->session().dismissPending(true);
        });
        return staged;
    }

    // The style sheet of the seeded style with a clip (the first one when none has).
    Staged styleWaySheet()
    {
        const std::vector<StoryboardCreationOptionConfiguration> styles = seededStyles();
        StoryboardCreationOptionConfiguration style;
        style.id = QStringLiteral("cinematic");
        style.label = QStringLiteral("Cinematic");
        style.value = JSONValue(QStringLiteral("Cinematic"));
        if (!styles.empty()) {
            const auto clip = std::find_if(styles.begin(), styles.end(), [](const auto &one) { return one.videoURL; });
            style = clip != styles.end() ? *clip : styles.front();
        }
        return sheetOverWindow(new StyleWaySheet(m_model, style));
    }

    // The player sheet of a clip example: the staged one on the stand-in's media, else the first built-in clip.
    Staged showcasePlayerSheet()
    {
        std::optional<ShowcaseItem> clip;
        if (const QString base = httpsMediaBase(); !base.isEmpty()) {
            const JSONValue sections = stagedShowcase(base)[QStringLiteral("sections")];
            clip = ShowcaseItem::fromJSON(sections[QStringLiteral("video")].asArray()->front());
        } else {
            const std::vector<ShowcaseItem> clips = showcaseItems(m_model.configuration().revision,
                m_model.configuration().ui, QStringLiteral("video"), QStringLiteral("en"));
            if (!clips.empty())
                clip = clips.front();
        }
        if (!clip)
            return inWindow();
        return sheetOverWindow(new ShowcasePlayerSheet(*clip, [](const ShowcaseItem &) {}));
    }

    // The brief sheet of the account's first director (loaded when the directors home has not yet), with an idea.
    Staged directorBrief()
    {
        DirectorsHome *home = DirectorsHome::of(m_model);
        const std::optional<QString> scope = home ? home->accountScope() : std::nullopt;
        if (!home || !scope)
            return inWindow();
        if (home->catalogue().agents().empty()) {
            auto done = std::make_shared<bool>(false);
            [](QPointer<DirectorsHome> home, std::shared_ptr<bool> done) -> QCoro::Task<> {
                if (home)
                    co_await home->load(false);
                *done = true;
            }(home, done);
            waitFor([done] { return *done; }, std::chrono::seconds(30));
        }
        const std::vector<AccountDirector> &agents = home->catalogue().agents();
        if (agents.empty())
            return inWindow();
        DirectorSelection selection{agents.front(), *scope, QString(),
            QStringLiteral("A lighthouse keeper waits out the storm for the last boat"), QString(), std::nullopt};
        return sheetOverWindow(new DirectorBriefView(m_model, selection, {}));
    }

    // A director chat of its own for the chat window: the person's message with two pictures, a long answer with its
    // "Read the rest", and the director's open decision. Not a film's thread, so the film lists stay as seeded. None
    // when the stand-in cannot be steered.
    std::optional<QString> stageDirectorChat()
    {
        const QUrl endpoint(qEnvironmentVariable("VEMARIS_QA_ENDPOINT"));
        QUrl origin = endpoint.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
        if (m_asset && m_asset->sourceURL)
            origin = m_asset->sourceURL->adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
        const QString media = origin.toString() + QStringLiteral("/media/seed/");
        const QString thread = QStringLiteral(R"({"chatModels": [
              {"id": "director-fast", "label": "Fast", "default": true, "credits_per_message_estimate": 1, "price_tier": 1},
              {"id": "director-deep", "label": "Deep", "credits_per_message_estimate": 3, "price_tier": 2},
              {"id": "director-max", "label": "Maximum", "credits_per_message_estimate": 9, "price_tier": 3}],
            "selectedChatModel": "director-deep", "estimateValue": 4,
            "filmThreads": [{"thread_id": "th-gallery-chat", "storyboard_id": "", "context_tokens": 12400,
            "title": "Storm scene questions", "pageSize": 20, "messages": [
              {"id": "gc-1", "role": "user", "content": "Light it like these two stills, colder outside.",
               "uploaded_images": [{"url": "@scene-1.png", "name": "dusk.png"}, {"url": "@scene-3.png", "name": "cottage.png"}]},
              {"id": "gc-2", "role": "assistant", "content": "Here is the plan for the storm. The cottage window stays warm while the rain hides the headland; ",
               "pieces": ["the lamp sweeps once every four seconds, and the boat appears only in the last flash."]},
              {"id": "gc-3", "role": "assistant", "content": "", "card_type": "agent_stop"}]}]})")
                                   .replace(QStringLiteral("@"), media);
        const QByteArray card = QByteArrayLiteral(R"({"cards": {"gc-3": {"card_type": "agent_stop", "metadata": {
            "title": "", "text": "The storm scene came out too dark to read. Shall I shoot it again?", "scene_number": 3,
            "options": [{"label": "Reshoot scene 3", "cost_credits": 12, "primary": true, "result_command": "Reshoot scene 3"},
                        {"label": "Brighten it", "cost_credits": 0}]}}}})");
        if (!steerStandIn(QStringLiteral("/__workspace"), thread.toUtf8())
            || !steerStandIn(QStringLiteral("/__directors"), card))
            return std::nullopt;
        // The thread list read a moment ago is reused for a few seconds: the window's own read must see the new one.
        settleFor(std::chrono::milliseconds(3200));
        return QStringLiteral("th-gallery-chat");
    }

    Staged chatWindow()
    {
        const QString thread = stageDirectorChat().value_or(m_film ? m_film->id : QString());
        m_program.controller().openChatWindow(thread);
        ChatWindow *window = m_program.controller().chatWindows().window(thread);
        QPointer<ChatWindow> held(window);
        return Staged{window, std::nullopt, QStringLiteral("window of its own"), [held] {
                          if (held)
                              held->close();
                      }};
    }

    // The top bar's balance open over the home screen: the account on a plan, with the film rate known (the video
    // line), and the stand-in's last five movements. The undo closes it and takes the plan and rate back.
    Staged balancePopover()
    {
        Credits *credits = Credits::of(m_model);
        RootTopBar *bar = m_root.topBar();
        if (!credits || !bar)
            return Staged{};
        m_window.showScreen(QStringLiteral("home"));
        steerStandIn(QStringLiteral("/__billing"),
            R"({"filmCreditsPerSecond":2,"subscription":{"status":"active","plan":"creator monthly"}})");
        QCoro::waitFor(credits->refreshBalance());
        bar->balanceButton()->click();
        QPointer<BalancePopover> popover =
            bar->balancePopover() ? qobject_cast<BalancePopover *>(bar->balancePopover()->content()) : nullptr;
        waitFor([popover] { return !popover || popover->recent().size() == kRecentSpendingRows; },
            std::chrono::seconds(10));
        settle();
        return inWindow([held = QPointer<RootTopBar>(bar), owner = QPointer<Credits>(credits)] {
            if (held && held->balancePopover())
                held->balancePopover()->dismiss();
            steerStandIn(QStringLiteral("/__billing"), R"({"filmCreditsPerSecond":null,"subscription":null})");
            if (owner)
                QCoro::waitFor(owner->refreshBalance());
        });
    }

    Staged settingsTab(const QString &tag)
    {
        // The General tab lists the chat model's folders: one added besides Downloads, allowed always.
        std::function<void()> removeFolder;
        GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(m_model);
        if (tag == u"general" && files && m_sampleFolder.isValid()) {
            const QString projects = QDir(m_sampleFolder.path()).filePath(QStringLiteral("Projects"));
            QDir().mkpath(projects);
            if (files->add(projects)) {
                files->remember(projects);
                QPointer<GeneralChat::ChatFileAccess> access(files);
                removeFolder = [access, projects] {
                    if (access)
                        access->removeFolder(ModelFolder{QStringLiteral("Projects"), projects, {}});
                };
            }
        }
        m_program.controller().openSettingsWindow(tag);
        SettingsWindow *window = m_program.controller().settingsWindow();
        // The Spending tab with the stand-in's first page read (the page reads only when its tab is shown).
        auto *spending = window ? window->findChild<SpendingHistoryView *>() : nullptr;
        if (spending && spending->isVisible()) {
            QPointer<SpendingHistoryView> page(spending);
            waitFor([page] { return !page || (!page->isLoading() && !page->entries().empty()); },
                std::chrono::seconds(10));
        }
        QPointer<SettingsWindow> held(window);
        return Staged{window, std::nullopt, QStringLiteral("window of its own"), [held, removeFolder] {
                          if (held)
                              held->hide();
                          if (removeFolder)
                              removeFolder();
                      }};
    }

    // A sheet over the main window, opened the way the program opens it with a sample subject; a sheet the
    // gallery does not know how to open is shown over the window with the catalogue's view all the same.
    Staged sheet(const ViewSlot &slot)
    {
        m_window.showScreen(QStringLiteral("home"));
        std::function<void()> undo = openSheet(slot.id);
        settleFor(std::chrono::milliseconds(50));
        if (!openSheetOver(m_window)) {
            if (undo)
                undo();
            auto metrics = std::make_shared<WindowMetrics>();
            metrics->setSize(m_window.size());
            ViewContext context{&m_model, m_program.controller().actions(), *metrics, {}};
            auto *sheet = new SheetDialog(&m_window, slot.factory ? slot.factory(context, nullptr) : nullptr);
            sheet->open();
            QPointer<SheetDialog> held(sheet);
            undo = [held, metrics] {
                if (held)
                    held->reject();
            };
        }
        return Staged{&m_window, std::nullopt, QStringLiteral("sheet"), std::move(undo)};
    }

    std::function<void()> openSheet(const QString &id)
    {
        AppModel *model = &m_model;
        ShellRequests *requests = ShellRequests::of(m_model);
        Credits *credits = Credits::of(m_model);
        if (id == u"connection") {
            model->setShowingConnection(true);
            return [model] { model->setShowingConnection(false); };
        }
        if (id == u"quote") {
            model->setGenerationState(GenerationState::needsConfirmation(sampleQuote()));
            model->setShowingQuote(true);
            return [model] {
                model->setShowingQuote(false);
                model->setGenerationState(GenerationState::idle());
            };
        }
        if (id == u"providerManager" && requests) {
            requests->setShowingProviderManager(true);
            return [requests] { requests->setShowingProviderManager(false); };
        }
        if (id == u"generationSettings" && requests) {
            requests->setShowingGenerationSettings(true);
            return [requests] { requests->setShowingGenerationSettings(false); };
        }
        if (AccountSheets *sheets = AccountSheets::of(m_model); sheets && id == u"deleteAccount") {
            sheets->setShowingDeleteAccount(true);
            waitFor([this] {
                const auto views = m_window.findChildren<DeleteAccountSheet *>();
                return !views.isEmpty() && views.first()->terms().has_value();
            }, std::chrono::seconds(10));
            return [sheets] { sheets->setShowingDeleteAccount(false); };
        }
        if (AccountSheets *sheets = AccountSheets::of(m_model); sheets && id == u"reportContent") {
            sheets->setReportTarget(ReportTarget{ReportTarget::Kind::media, QStringLiteral("media-1")});
            return [sheets] { sheets->setReportTarget(std::nullopt); };
        }
        if (id == u"webCredits" && credits) {
            // With the balance known and a started step short of credits: the header's balance and the notice. The
            // sheets closed before go first: one that leaves late forgets the step's need.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            auto reading = std::make_shared<QCoro::Task<std::optional<double>>>(credits->refreshBalance());
            waitFor([credits] { return credits->storyChatBalance().has_value(); }, std::chrono::seconds(10));
            if (const auto balance = credits->storyChatBalance())
                credits->setPurchaseNeed(*balance + 180);
            // The account has the basic plan (managed in the portal): its card says so beside the popular one.
            steerStandIn(QStringLiteral("/__purchases"), R"({"activePlan":"basic"})");
            credits->setShowingWebCredits(true);
            // The sheet reads the offer as it opens.
            waitFor([this] {
                for (auto *sheet : m_window.findChildren<SheetDialog *>()) {
                    QWidget *plans = sheet->isVisible() && sheet->view()
                        ? sheet->view()->findChild<QWidget *>(QStringLiteral("PlansTab.plans"))
                        : nullptr;
                    if (plans && plans->isVisible())
                        return true;
                }
                return false;
            }, std::chrono::seconds(10));
            return [credits, reading] {
                credits->setShowingWebCredits(false);
                credits->setPurchaseNeed(std::nullopt);
                steerStandIn(QStringLiteral("/__purchases"), R"({"activePlan":null})");
            };
        }
        if (id == u"renameFilm" && m_film) {
            m_root.setRenaming(m_film);
            return [this] { m_root.setRenaming(std::nullopt); };
        }
        if (id == u"filmExport" && m_film)
            return openOverStoryboard(id, m_film->project.id);
        if (id == u"fileConsent")
            return openFileConsent();
        if (id == u"serviceToolConsent")
            return openServiceToolConsent();
        if (id == u"musicAction")
            return openMusicAction();
        if (id == u"musicVoice")
            return openMusicVoice();
        if (id == u"musicLyrics")
            return openMusicLyrics();
        if (id == u"narrationPreview" && m_film)
            return openNarrationPreview();
        if (id == u"browserHost" || id == u"browserPage")
            return openBrowserQuestion(id == u"browserPage");
        if (id == u"narrationSetup" && m_film) {
            FilmNarrations *narrations = FilmNarrations::of(m_model);
            if (!narrations)
                return {};
            narrations->setSetupFilm(m_film->project.id);
            QPointer<FilmNarrations> held(narrations);
            return [held] {
                if (held)
                    held->setSetupFilm(std::nullopt);
            };
        }
        if (id == u"toolRun") {
            CatalogueService *catalogue = CatalogueService::of(m_model);
            if (!catalogue)
                return {};
            auto loading = std::make_shared<QCoro::Task<>>(catalogue->loadCatalogTools());
            waitFor([catalogue] { return catalogue->catalogLoaded(); }, std::chrono::seconds(10));
            const QString id = catalogue->catalogTools().empty() ? QStringLiteral("image_upscale")
                                                                 : catalogue->catalogTools().front().id;
            // A picture field filled (as the asset viewer's upscale hands one over), so Run shows its price.
            catalogue->setShowingToolRun(CatalogueToolRun{id,
                {{QStringLiteral("image_url"), JSONValue(QStringLiteral("https://media.vemaris.com/seed/harbour-dusk.png"))}}});
            QPointer<CatalogueService> held(catalogue);
            return [held, loading] {
                if (held)
                    held->setShowingToolRun(std::nullopt);
            };
        }
        if (id == u"trend")
            return openTrend();
        if (id == u"serviceTool")
            return openServiceTool();
        if (id == u"assetDetail" && m_asset) {
            m_root.setNotifiedAsset(m_asset);
            return [this] { m_root.setNotifiedAsset(std::nullopt); };
        }
        return {};
    }

    // The chat model's question about the browser, from a browser of its own screen: whether it may open a site, or
    // read the page of a person's tab on a shop's site. The undo refuses it and lets the browser go.
    std::function<void()> openBrowserQuestion(bool page)
    {
        ChatBrowsers *browsers = ChatBrowsers::of(m_model);
        if (!browsers)
            return {};
        auto screen = std::make_shared<QObject>();
        ChatBrowser *browser = browsers->browserFor(screen.get());
        const AppEnvironment &environment = m_model.environment();
        Defaults &defaults = environment.standardDefaults ? *environment.standardDefaults : *environment.defaults;
        storeModelBrowserMode(defaults, ModelBrowserMode::ask);
        if (page)
            [](QPointer<ChatBrowser> browser) -> QCoro::Task<> {
                if (browser)
                    (void)co_await browser->access().mayReadPersonsPage(QStringLiteral("shop.harbour-goods.co.uk"), false);
            }(browser);
        else
            [](QPointer<ChatBrowser> browser) -> QCoro::Task<> {
                if (browser)
                    (void)co_await browser->access().mayOpen(QStringLiteral("tides.example"));
            }(browser);
        return [screen, browser = QPointer<ChatBrowser>(browser)]() mutable {
            if (browser)
                browser->access().denyAll();
            screen.reset();
        };
    }

    // The preview of the seeded film's last scene with a take over it, both played from the program's own copies
    // (the gallery's stand-in serves its media on plain http, which the preview does not open); the undo lowers it.
    std::function<void()> openNarrationPreview()
    {
        FilmNarrations *narrations = FilmNarrations::of(m_model);
        if (!narrations)
            return {};
        const QString folder = ClipCache::programSettings().folder;
        const auto copied = [&folder](const QString &path) -> std::optional<QUrl> {
            const std::optional<QByteArray> body = readStandIn(path);
            if (!body || !QDir().mkpath(folder))
                return std::nullopt;
            const QString file = ClipCache::filePath(QUrl(QStringLiteral("https://media.vemaris.com") + path), folder);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(*body) != body->size())
                return std::nullopt;
            return QUrl::fromLocalFile(file);
        };
        NarrationPreviewRequest request;
        request.storyboardID = m_film->project.id;
        request.sceneUID = QStringLiteral("scene-seed-4");
        request.video = copied(QStringLiteral("/media/seed/scene-4.mp4")).value_or(QUrl());
        request.voice = copied(QStringLiteral("/media/seed/song-2.mp3")).value_or(QUrl());
        request.take = NarrationPreviewTake{0.5, 3.0, false, 0.32};
        request.volume = 1.0;
        narrations->setPreview(request);
        // The clip's first frame.
        settleFor(std::chrono::milliseconds(1200));
        QPointer<FilmNarrations> held(narrations);
        return [held] {
            if (held)
                held->setPreview(std::nullopt);
        };
    }

    // A sheet of the storyboard screens over the film opened as the storyboard (its project listed and selected),
    // the way those screens find the film their sheets work on; the undo closes both again.
    std::function<void()> openOverStoryboard(const QString &id, const QString &projectID)
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        const ViewSlot *slot = findViewSlot(ViewKind::sheet, id);
        if (!projects || !slot)
            return {};
        const std::optional<QString> before = projects->selectedStoryboardID();
        m_model.openStoryboard().setSelectedStoryboardID(projectID);
        auto loading = projects->loadStoryboardProjects();
        waitFor([projects] { return projects->selectedStoryboardProject() != nullptr; }, std::chrono::seconds(10));
        auto metrics = std::make_shared<WindowMetrics>();
        metrics->setSize(m_window.size());
        ViewContext context{&m_model, m_program.controller().actions(), *metrics, {}};
        auto *sheet = new SheetDialog(&m_window, slot->factory(context, nullptr));
        sheet->open();
        QPointer<SheetDialog> held(sheet);
        AppModel *model = &m_model;
        return [held, metrics, model, before] {
            if (held)
                held->reject();
            model->openStoryboard().setSelectedStoryboardID(before);
        };
    }

    // The two-photo trend's sheet with both photos in (pictures of My work by their https address), 720p chosen and
    // priced, and the rights box ticked; the undo lowers the request.
    // The sheet of a connected service's tool (the stand-in's postcards, reached with the service's own key), its list
    // and object filled, after a confirmed call: its text, picture, embedded text, file and link. The undo closes it and takes the service away again.
    std::function<void()> openServiceTool()
    {
        CatalogueService *catalogue = CatalogueService::of(m_model);
        ProviderConnections *connections = ProviderConnections::of(m_model);
        QUrl endpoint(qEnvironmentVariable("VEMARIS_QA_ENDPOINT"));
        QFile keyFile(qEnvironmentVariable("VEMARIS_QA_KEY_FILE"));
        if (!catalogue || !connections || !endpoint.isValid() || !keyFile.open(QIODevice::ReadOnly))
            return {};
        endpoint.setPath(QStringLiteral("/postcards-mcp"));
        const MCPProvider postcards{QUuid::createUuid(), QStringLiteral("Postcards"), endpoint,
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
        auto providers = m_model.providers();
        providers.push_back(postcards);
        m_model.setProviders(providers);
        MCPStoredCredential key;
        key.secret = QString::fromUtf8(keyFile.readAll()).trimmed();
        auto connecting = std::make_shared<QCoro::Task<>>(connections->connect(postcards.id, key, false));
        waitFor([&] { return m_model.hasClient(postcards.id); }, std::chrono::seconds(10));
        catalogue->setShowingServiceTool(CatalogueServiceTool{postcards.id, QStringLiteral("pack_postcard")});
        ThirdPartyToolSheet *sheet = nullptr;
        waitFor([&] {
            for (auto *dialog : m_window.findChildren<SheetDialog *>()) {
                if (auto *view = dialog->isVisible() ? qobject_cast<ThirdPartyToolSheet *>(dialog->view()) : nullptr)
                    sheet = view;
            }
            return sheet != nullptr;
        }, std::chrono::seconds(5));
        std::shared_ptr<QCoro::Task<>> running;
        if (sheet) {
            if (auto *items = qobject_cast<ProviderListField *>(sheet->fieldControl(QStringLiteral("items")))) {
                items->lines()[0]->setText(QStringLiteral("Rope"));
                items->addRow();
                items->lines()[1]->setText(QStringLiteral("Lantern"));
            }
            if (auto *address = qobject_cast<QPlainTextEdit *>(sheet->fieldControl(QStringLiteral("address"))))
                address->setPlainText(QStringLiteral("{\"street\": \"Quay 4\", \"town\": \"Harbour\"}"));
            running = std::make_shared<QCoro::Task<>>(sheet->run());
            QPointer<ThirdPartyToolSheet> held(sheet);
            waitFor([held] { return !held || !held->running(); }, std::chrono::seconds(10));
        }
        QPointer<CatalogueService> heldCatalogue(catalogue);
        QPointer<AppModel> model(&m_model);
        return [heldCatalogue, model, id = postcards.id, connecting, running] {
            if (heldCatalogue)
                heldCatalogue->setShowingServiceTool(std::nullopt);
            if (!model)
                return;
            if (ProviderConnections *held = ProviderConnections::of(*model))
                held->signOut(id);
            auto list = model->providers();
            std::erase_if(list, [&](const MCPProvider &each) { return each.id == id; });
            model->setProviders(list);
        };
    }

    std::function<void()> openTrend()
    {
        CatalogueService *catalogue = CatalogueService::of(m_model);
        if (!catalogue)
            return {};
        auto loading = std::make_shared<QCoro::Task<>>(catalogue->loadTrends());
        const auto hug = [catalogue]() -> const AppTrend * {
            for (const AppTrend &trend : catalogue->trends()) {
                if (trend.slug == u"hug")
                    return &trend;
            }
            return nullptr;
        };
        waitFor([&] { return hug() != nullptr; }, std::chrono::seconds(10));
        if (!hug())
            return {};
        // Two photos as local pictures (the pipeline reads files; the trend's own addresses are not served here).
        auto pictures = std::make_shared<QTemporaryDir>();
        std::vector<QUrl> photos;
        for (const auto &[name, from, to] : {std::tuple{"first.png", QColor(0xE8, 0x8D, 0x67), QColor(0x5B, 0x3A, 0x8C)},
                 std::tuple{"second.png", QColor(0x4C, 0xA3, 0xC9), QColor(0xF2, 0xD4, 0x7A)}}) {
            QImage image(240, 240, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient fill(0, 0, 240, 240);
            fill.setColorAt(0, from);
            fill.setColorAt(1, to);
            painter.fillRect(image.rect(), fill);
            painter.end();
            const QString path = pictures->filePath(QString::fromLatin1(name));
            if (image.save(path))
                photos.push_back(QUrl::fromLocalFile(path));
        }
        catalogue->setShowingTrend(QStringLiteral("hug"));
        TrendSheet *sheet = nullptr;
        waitFor([&] {
            for (auto *dialog : m_window.findChildren<SheetDialog *>()) {
                if (auto *view = dialog->isVisible() ? qobject_cast<TrendSheet *>(dialog->view()) : nullptr)
                    sheet = view;
            }
            return sheet != nullptr;
        }, std::chrono::seconds(5));
        if (sheet && photos.size() == 2) {
            TrendSheetModel *model = sheet->sheetModel();
            model->setPhoto(0, photos[0]);
            model->setPhoto(1, photos[1]);
            model->setResolution(QStringLiteral("720p"));
            model->setRightsConfirmed(true);
            QPointer<TrendSheetModel> held(model);
            waitFor([held] { return !held || held->price().has_value(); }, std::chrono::seconds(10));
        }
        QPointer<CatalogueService> held(catalogue);
        return [held, loading, pictures] {
            if (held)
                held->setShowingTrend(std::nullopt);
        };
    }

    // The chat model's question whether it may add a note through a connected service, with long arguments, waiting
    // over the window; the undo refuses it.
    std::function<void()> openServiceToolConsent()
    {
        ServiceTools *tools = ServiceTools::of(m_model);
        if (!tools)
            return {};
        JSONValue::Object arguments{{QStringLiteral("folder"), JSONValue(QStringLiteral("Groceries"))},
            {QStringLiteral("text"), JSONValue(QStringLiteral("Buy milk, eggs, bread and a pot of basil"))},
            {QStringLiteral("remind_at"), JSONValue(QStringLiteral("2026-12-18T09:00:00Z"))},
            {QStringLiteral("tags"), JSONValue(JSONValue::Array{JSONValue(QStringLiteral("home")), JSONValue(QStringLiteral("weekly"))})}};
        auto asking = std::make_shared<QCoro::Task<ServiceToolAnswer>>(tools->runServiceTool(
            ServiceToolRoute{QUuid::createUuid(), QStringLiteral("Notes"), QStringLiteral("add_note")}, std::move(arguments)));
        waitFor([tools] { return tools->serviceToolConsent().has_value(); }, std::chrono::seconds(5));
        QPointer<ServiceTools> held(tools);
        return [held, asking] {
            if (held && held->serviceToolConsent())
                held->answerServiceToolConsent(false);
        };
    }

    // The chat model's question about a file in the Downloads folder, waiting, with its sheet over the window; the
    // undo refuses it.
    std::function<void()> openFileConsent()
    {
        GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(m_model);
        const ViewSlot *slot = findViewSlot(ViewKind::sheet, QStringLiteral("fileConsent"));
        if (!files || !slot)
            return {};
        const std::vector<ModelFolder> folders = files->folders();
        const ModelFolder downloads = folders.empty() ? ModelFolder{QStringLiteral("Downloads"), QString(), {}}
                                                      : folders.front();
        auto asking = std::make_shared<QCoro::Task<bool>>(
            files->mayUse(downloads, QStringLiteral("Invoices/2025/march-statement.pdf"), true));
        auto metrics = std::make_shared<WindowMetrics>();
        metrics->setSize(m_window.size());
        ViewContext context{&m_model, m_program.controller().actions(), *metrics, {}};
        auto *sheet = new SheetDialog(&m_window, slot->factory(context, nullptr));
        sheet->open();
        QPointer<SheetDialog> held(sheet);
        QPointer<GeneralChat::ChatFileAccess> access(files);
        return [held, metrics, access, asking] {
            if (access)
                access->denyWaitingQuestion();
            if (held)
                held->reject();
        };
    }

    // The seeded song's section replaced: the form filled (seconds 1.5 to 4 of it, new words, style, title and the
    // lyrics with the new part) and
    // the stand-in's price asked, so the sheet shows its form with the quote and the Confirm button.
    std::function<void()> openMusicAction()
    {
        MusicOperations *music = MusicOperations::of(m_model);
        ProviderConnections *connections = ProviderConnections::of(m_model);
        if (!music || !connections || !connections->refreshRemoteLibrary)
            return {};
        auto reading = std::make_shared<QCoro::Task<>>(connections->refreshRemoteLibrary());
        const auto song = [music]() -> std::optional<GeneratedAsset> {
            for (const GeneratedAsset &track : music->audioAssets()) {
                if (track.remoteID == QStringLiteral("gen-seed-8"))
                    return track;
            }
            return std::nullopt;
        };
        waitFor([&] { return song().has_value() && music->musicActionTool().has_value(); }, std::chrono::seconds(20));
        const std::optional<GeneratedAsset> track = song();
        if (!track)
            return {};
        music->setShowingAction(MusicOperations::ShowingAction{*track, MusicTrackAction::replaceSection, music->audioAssets()});
        MusicActionSheet *sheet = nullptr;
        waitFor([&] {
            sheet = m_window.findChild<MusicActionSheet *>();
            return sheet != nullptr;
        }, std::chrono::seconds(10));
        if (sheet) {
            MusicActionFormValues values;
            values.start = QStringLiteral("1.5");
            values.end = QStringLiteral("4");
            values.fullLyrics = QStringLiteral("Down by the water the boats come in\nThe lights come on, one by one, "
                                               "along the harbour wall\nAnd the keeper counts them home");
            values.prompt = QStringLiteral("The lights come on, one by one, along the harbour wall");
            values.style = QStringLiteral("Folk, warm voice, fiddle");
            values.title = QStringLiteral("Harbour Lights");
            sheet->setValues(values);
            sheet->priceButton()->click();
            waitFor([sheet] { return sheet->run()->stage().which == MusicActionRun::Stage::Case::quoted; },
                std::chrono::seconds(20));
        }
        QPointer<MusicOperations> held(music);
        return [held, reading] {
            if (held)
                held->setShowingAction(std::nullopt);
        };
    }

    // The making of a voice from a recording, asked for by the voice menu: the fields filled and the price named.
    std::function<void()> openMusicVoice()
    {
        MusicOperations *music = MusicOperations::of(m_model);
        if (!music)
            return {};
        music->setShowingVoiceCreation(MusicOperations::VoiceCreationRequest{});
        MusicVoiceCreateView *view = nullptr;
        waitFor([&] {
            view = m_window.findChild<MusicVoiceCreateView *>();
            return view != nullptr;
        }, std::chrono::seconds(10));
        if (view) {
            MusicVoiceForm form = view->creation()->form();
            form.source = MusicVoiceForm::Source::recording;
            form.description = QStringLiteral("Warm folk tenor, a little breathy");
            // The recording's name as the sheet shows it once chosen (a price check would judge the file first).
            form.recording = QStringLiteral("/home/me/Music/harbour-take-3.wav");
            view->creation()->setForm(form);
            for (auto *field : view->findChildren<QLineEdit *>(QStringLiteral("MusicVoiceCreate.name")))
                field->setText(QStringLiteral("My tenor"));
            for (auto *field : view->findChildren<QLineEdit *>(QStringLiteral("MusicVoiceCreate.description")))
                field->setText(form.description);
        }
        QPointer<MusicOperations> held(music);
        return [held] {
            if (held)
                held->setShowingVoiceCreation(std::nullopt);
        };
    }

    // The lyrics writer with an idea priced by the stand-in, its confirmation waiting. (Confirming would spend the
    // seeded account's credits, which the later storyboard scenes read; the variant cards are pictured by the
    // sheet's own test.)
    std::function<void()> openMusicLyrics()
    {
        MusicOperations *music = MusicOperations::of(m_model);
        if (!music)
            return {};
        waitFor([music] { return music->serviceHasTool(QStringLiteral("music_lyrics")); }, std::chrono::seconds(20));
        music->setShowingLyrics(true);
        MusicLyricsRun *run = music->lyricsRun();
        run->setIdea(QStringLiteral("A folk song about the harbour lights coming on at dusk"));
        auto pricing = std::make_shared<QCoro::Task<>>(run->askPrice());
        waitFor([run] { return run->stage().which == MusicLyricsRun::Stage::Case::quoted; }, std::chrono::seconds(10));
        QPointer<MusicOperations> held(music);
        return [held, pricing] {
            if (held)
                held->setShowingLyrics(false);
        };
    }

    static bool openSheetOver(QWidget &window)
    {
        const QList<SheetDialog *> sheets = window.findChildren<SheetDialog *>();
        return std::any_of(sheets.begin(), sheets.end(), [](SheetDialog *sheet) { return sheet->isVisible(); });
    }

    // A banner over the main window, raised the way the program raises it; one the gallery does not know how to
    // raise is pictured on its own.
    Staged banner(const ViewSlot &slot)
    {
        m_window.showScreen(QStringLiteral("home"));
        if (slot.id == u"languageRestart") {
            if (ProviderConnections *connections = ProviderConnections::of(m_model)) {
                connections->setLanguageRestartNeeded(true);
                return inWindow([connections] { connections->setLanguageRestartNeeded(false); });
            }
        }
        if (slot.id == u"ready" && m_asset) {
            if (GenerationRuns *runs = GenerationRuns::of(m_model)) {
                runs->setReadyNotice(m_asset);
                return inWindow([runs] { runs->setReadyNotice(std::nullopt); });
            }
        }
        if (slot.id == u"keepingNotice") {
            if (KeepingNotices *keeping = KeepingNotices::of(m_model)) {
                keeping->add(QStringLiteral("Vemaris could not read library.json and set it aside as "
                                            "library.json.unreadable-20260304T050607Z in ~/.local/share/com.vemaris.tessary."));
                const std::size_t notice = keeping->notices().size() - 1;
                return inWindow([keeping, notice] { keeping->dismiss(notice); });
            }
        }
        return alone(slot);
    }

    // The film's scenes as its storyboard holds them, the storyboard opened for them when another one (or none) is
    // open; whether it was opened here.
    bool readScenes(const StoryboardProject &project, std::vector<StoryboardScene> &scenes)
    {
        StoryboardProjects *projects = StoryboardProjects::of(m_model);
        if (!projects || project.id.isEmpty())
            return false;
        bool opened = false;
        if (projects->selectedStoryboardID() != project.id || projects->storyboardScenes().empty()) {
            opened = true;
            [](QPointer<StoryboardProjects> projects, StoryboardProject project) -> QCoro::Task<> {
                try {
                    if (!projects)
                        co_return;
                    auto selecting = projects->selectStoryboard(std::move(project));
                    co_await selecting;
                } catch (const std::exception &) {
                    // The card then shows a film with nothing shot.
                }
            }(projects, project);
            waitFor([projects, id = project.id] {
                return projects->selectedStoryboardID() == id && !projects->storyboardScenes().empty();
            }, std::chrono::seconds(20));
        }
        if (projects->selectedStoryboardID() == project.id)
            scenes = projects->storyboardScenes();
        return opened;
    }

    [[nodiscard]] std::optional<StoryChatConversation> firstFilm() const
    {
        const StoryChatLists *lists = StoryChatLists::of(m_model);
        if (!lists || lists->storyChatFilms().empty())
            return std::nullopt;
        return lists->storyChatFilms().front();
    }

    // A priced single picture waiting for its confirmation. Like every quote of a draft, it keeps the draft it was
    // made for (a picture's), whatever the Create screen shows meanwhile: the sheet names the kind from it.
    [[nodiscard]] GenerationQuote sampleQuote() const
    {
        const QString prompt = QStringLiteral("A lighthouse at dusk");
        GenerationDraft draft = m_model.draft();
        draft.kind = CreationKind::image;
        draft.prompt = prompt;
        GenerationQuote quote;
        quote.tool.name = QStringLiteral("generate_image");
        quote.arguments = JSONValue::Object{{QStringLiteral("prompt"), prompt}};
        quote.expectedCost = 12;
        quote.operationID = QStringLiteral("gallery-sample-quote");
        quote.message = QStringLiteral("This picture costs 12 credits.");
        quote.providerID = m_model.selectedProviderID();
        quote.draft = draft;
        return quote;
    }

    // A piece of the account's work: one the library holds, else the first the stand-in's library lists, read
    // as the library reads it.
    [[nodiscard]] std::optional<GeneratedAsset> sampleAsset() const
    {
        const LibraryState &library = m_model.library();
        if (!library.remoteLibraryAssets().empty())
            return library.remoteLibraryAssets().front();
        if (!library.assets().empty())
            return library.assets().front();
        const QUuid provider = m_model.selectedProviderID();
        const auto client = m_model.clients().find(provider);
        const auto &providers = m_model.configuration().providers;
        const auto managed = std::find_if(providers.begin(), providers.end(),
            [](const ManagedProviderConfiguration &candidate) { return candidate.library.has_value(); });
        if (client == m_model.clients().end() || !client->second || managed == providers.end())
            return std::nullopt;
        ProviderLibraryParser parser{provider, QStringLiteral("Vemaris (local)"), *managed->library, {}};
        for (const QString &scheme : m_model.configuration().routing.media.allowedSchemes)
            parser.allowedSchemes.insert(scheme.toLower());
        auto page = std::make_shared<std::optional<ProviderLibraryPage>>();
        auto done = std::make_shared<bool>(false);
        [](std::shared_ptr<MCPClient> client, ProviderLibraryParser parser, QString tool,
            std::shared_ptr<std::optional<ProviderLibraryPage>> page, std::shared_ptr<bool> done) -> QCoro::Task<> {
            try {
                const MCPCallResult result = co_await client->callTool(std::move(tool), JSONValue::Object{});
                *page = parser.parse(result);
            } catch (...) {
            }
            *done = true;
        }(client->second, parser, managed->library->listTool, page, done);
        waitFor([done] { return *done; }, std::chrono::seconds(20));
        if (!*page || (*page)->assets.empty())
            return std::nullopt;
        return (*page)->assets.front();
    }

    Program &m_program;
    const GalleryOptions &m_options;
    AppModel &m_model;
    MainWindow &m_window;
    RootView &m_root;
    std::optional<StoryChatConversation> m_film;
    std::optional<GeneratedAsset> m_asset;
    // Where the sample folder of the chat model's folder list lies.
    QTemporaryDir m_sampleFolder;
    // Pictures the gallery attaches in its scenes.
    QTemporaryDir m_scratch;
    // The project the studio scenes share, made by the first of them.
    std::unique_ptr<StudioProject> m_studioProject;
};

// Whether the program is signed in to the stand-in and holds the seeded film; the reason when not.
QString notReadyReason(const Program &program)
{
    AppModel *model = program.model();
    if (!model)
        return QStringLiteral("the program has no model (its configuration could not be read)");
    const auto status = model->connectionStatus().find(model->selectedProviderID());
    if (model->selectedProviderID().isNull() || status == model->connectionStatus().end())
        return QStringLiteral("no service is selected (are VEMARIS_QA_ENDPOINT and VEMARIS_QA_KEY_FILE set?)");
    if (status->second.state != ConnectionStatus::State::connected)
        return QStringLiteral("the stand-in is not connected: ") + status->second.message;
    const StoryChatLists *lists = StoryChatLists::of(*model);
    if (!lists || lists->storyChatFilms().empty())
        return QStringLiteral("the seeded film has not loaded (was the stand-in started with --seed?)");
    return {};
}

void writePicture(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        throw GalleryError("cannot write " + path.toStdString());
}

// Waits until no voice list on show is loading (a shown list asks for its first page at once): its rows are made
// when the page comes, and a place pictured before that shows a list still loading. Only a guard against a hang bounds the wait.
void waitForVoiceLists()
{
    waitFor([] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (const CatalogVoiceField *field : window->findChildren<CatalogVoiceField *>()) {
                if (field->isVisible() && field->isLoading())
                    return false;
            }
        }
        return true;
    }, std::chrono::seconds(30));
}

// Lays out what a view put in place since the event loop last turned (a list's new rows are 0 px high until their
// layout's request is handled), so that the picture and the accessibility walk read it as the next paint shows it.
void layOutPending()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QStringList nameFaultsOnShow()
{
    // What a view let go of while the gallery staged the place (deleted once the event loop it runs in turns) is
    // not on show: only the gallery's own code is on the stack here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList lines;
    for (const AccessibleNameFault &fault : accessibleNameFaultsOfVisibleWindows())
        lines << fault.describe();
    return lines;
}

std::vector<GalleryPicture> pictureEveryPlace(Program &program, const GalleryOptions &options, ColorScheme scheme)
{
    std::vector<GalleryPicture> pictures;
    Visit visit(program, options);
    visit.prepare();
    std::size_t index = 0;
    const QStringList starts = options.only.split(u',', Qt::SkipEmptyParts);
    const auto asked = [&](const QString &id) {
        return starts.isEmpty() || std::any_of(starts.begin(), starts.end(), [&](const QString &start) { return id.startsWith(start); });
    };
    // A place may read the account again as it goes (its films are listed anew): the next one is staged once the
    // program holds them again, as it did when the visit began.
    const auto ready = [&] { waitFor([&] { return notReadyReason(program).isEmpty(); }, options.readyTimeout); };
    for (const ViewSlot &slot : viewCatalog()) {
        if (!picturesIndex(index++, options) || !asked(slot.id))
            continue;
        ready();
        QElapsedTimer took;
        took.start();
        Staged staged = visit.stage(slot);
        visit.settle();
        waitForVoiceLists();
        layOutPending();
        qInfo("gallery: place %s took %lld ms", qUtf8Printable(slot.id), static_cast<long long>(took.elapsed()));
        QImage image;
        if (staged.window) {
            image = pictureWithSheets(*staged.window);
            if (staged.part)
                image = image.copy(*staged.part);
        }
        const QStringList nameFaults = nameFaultsOnShow();
        if (staged.undo)
            staged.undo();
        GalleryPicture picture{slot.kind, slot.id, slot.title, scheme,
            pictureFileName(slot.kind, slot.id, scheme), image.size(), isBlank(image), staged.staging};
        picture.nameFaults = nameFaults;
        writePicture(image, QDir(options.folder).filePath(picture.file));
        pictures.push_back(std::move(picture));
    }
    for (const GalleryScene &scene : galleryScenes()) {
        if (!picturesIndex(index++, options) || !asked(scene.id))
            continue;
        ready();
        QElapsedTimer took;
        took.start();
        Staged staged = visit.scene(scene);
        visit.settle();
        waitForVoiceLists();
        layOutPending();
        qInfo("gallery: scene %s took %lld ms", qUtf8Printable(scene.id), static_cast<long long>(took.elapsed()));
        if (!staged.subject.isEmpty())
            qInfo("gallery: scene %s shows %s", qUtf8Printable(scene.id), qUtf8Printable(staged.subject));
        QImage image;
        if (staged.window)
            image = pictureWithSheets(*staged.window);
        const QStringList nameFaults = nameFaultsOnShow();
        if (staged.undo)
            staged.undo();
        GalleryPicture picture{ViewKind::screen, scene.id, scene.title, scheme, scenePictureFileName(scene.id, scheme),
            image.size(), isBlank(image), staged.staging, true};
        picture.nameFaults = nameFaults;
        writePicture(image, QDir(options.folder).filePath(picture.file));
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

bool picturesIndex(std::size_t index, const GalleryOptions &options)
{
    if (options.parts <= 1)
        return true;
    return index % std::size_t(options.parts) == std::size_t(options.part - 1);
}

std::optional<std::pair<int, int>> parsePart(const QString &text)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    bool partRead = false;
    bool partsRead = false;
    const int part = text.left(slash).toInt(&partRead);
    const int parts = text.mid(slash + 1).toInt(&partsRead);
    if (!partRead || !partsRead || part < 1 || parts < part)
        return std::nullopt;
    return std::make_pair(part, parts);
}

std::vector<GalleryPicture> runScreenGallery(const std::function<AppEnvironment()> &makeEnvironment,
    const GalleryOptions &options)
{
    if (!QDir().mkpath(options.folder))
        throw GalleryError("cannot make " + options.folder.toStdString());
    // Still pictures: nothing in motion halfway.
    Appearance::instance().setReduceMotion(true);
    std::vector<GalleryPicture> pictures;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // The program draws in the appearance in use when it is built.
        Appearance::instance().setColorScheme(scheme);
        auto program = std::make_unique<Program>(makeEnvironment());
        program->start();
        if (!waitFor([&] { return notReadyReason(*program).isEmpty(); }, options.readyTimeout))
            throw GalleryError("the program did not get ready: " + notReadyReason(*program).toStdString());
        std::vector<GalleryPicture> taken = pictureEveryPlace(*program, options, scheme);
        pictures.insert(pictures.end(), taken.begin(), taken.end());
        program.reset();
        // Deferred deletions of the windows before the next program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return pictures;
}

qsizetype writeNameFaults(const QString &folder, const std::vector<GalleryPicture> &pictures)
{
    QString text;
    qsizetype lines = 0;
    for (const GalleryPicture &picture : pictures) {
        for (const QString &fault : picture.nameFaults) {
            text += picture.file + QStringLiteral(": ") + fault + u'\n';
            ++lines;
        }
    }
    QSaveFile file(QDir(folder).filePath(QStringLiteral("accessibility.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw GalleryError("cannot write the name faults in " + folder.toStdString());
    return lines;
}

void writeContactSheet(const QString &folder, const std::vector<GalleryPicture> &pictures)
{
    QString html = QStringLiteral(
        "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Screens</title>\n<style>\n"
        "body { font: 14px sans-serif; margin: 24px; background: #f4f4f4; color: #222; }\n"
        "h2 { margin-top: 32px; } .place { display: flex; gap: 16px; align-items: flex-start; margin: 12px 0; }\n"
        ".name { width: 220px; } .name small { color: #666; display: block; }\n"
        "figure { margin: 0; } figure img { width: 480px; border: 1px solid #ccc; background: #fff; }\n"
        "figcaption { color: #666; font-size: 12px; } .blank { color: #b00; font-weight: bold; }\n"
        "</style></head><body>\n<h1>Screens</h1>\n");
    // Grouped by kind in catalogue order; each place once with its pictures of both appearances.
    // Scenes come after the places, under a heading of their own (their group is -1).
    std::vector<std::pair<int, QString>> places;
    std::map<std::pair<int, QString>, std::vector<const GalleryPicture *>> byPlace;
    for (const GalleryPicture &picture : pictures) {
        const auto key = std::make_pair(picture.scene ? -1 : int(picture.kind), picture.id);
        if (!byPlace.count(key))
            places.push_back(key);
        byPlace[key].push_back(&picture);
    }
    std::optional<int> heading;
    QSet<QString> listed;
    for (const auto &[group, id] : places) {
        if (heading != group) {
            heading = group;
            html += QStringLiteral("<h2>%1</h2>\n")
                        .arg(escaped(group < 0 ? QStringLiteral("scene") : kindName(ViewKind(group))));
        }
        const auto &shots = byPlace[std::make_pair(group, id)];
        html += QStringLiteral("<div class=\"place\"><div class=\"name\">%1<small>%2 · %3</small></div>\n")
                    .arg(escaped(shots.front()->title), escaped(id), escaped(shots.front()->staging));
        for (const GalleryPicture *shot : shots) {
            listed.insert(shot->file);
            html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\" alt=\"%2\"></a><figcaption>%3 · %4×%5%6"
                                   "</figcaption></figure>\n")
                        .arg(escaped(shot->file), escaped(shot->title + u' ' + schemeName(shot->scheme)),
                            schemeName(shot->scheme), QString::number(shot->size.width()),
                            QString::number(shot->size.height()),
                            shot->blank ? QStringLiteral(" <span class=\"blank\">blank</span>") : QString());
        }
        html += QStringLiteral("</div>\n");
    }
    // Pictures the views' own tests wrote here (TESSARY_UI_SCREENSHOTS).
    QStringList others;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        if (!listed.contains(file))
            others.append(file);
    }
    if (!others.isEmpty()) {
        html += QStringLiteral("<h2>From the views' own tests</h2>\n<div class=\"place\" style=\"flex-wrap: wrap\">\n");
        for (const QString &file : others) {
            html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\" alt=\"%1\"></a><figcaption>%1</figcaption>"
                                   "</figure>\n")
                        .arg(escaped(file));
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    QSaveFile file(QDir(folder).filePath(QStringLiteral("index.html")));
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit())
        throw GalleryError("cannot write the contact sheet in " + folder.toStdString());
}

} // namespace tessary::gallery

