// The production view's routing to its sheets: what a scene, a tool or a stage opens (a sheet, a picker, an asset).

#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"

#include "Tessary/directors/AccountDirectorPicker.h"
#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/CompactSceneCardRules.h"
#include "Tessary/storyboard/ui/production/FilmInspector.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/production/ProductionStages.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/SceneToolRules.h"

namespace tessary {

namespace {

// Makes the director the film's own (set_film_agent, free) for the account signed in now.
QCoro::Task<> assignFilmDirector(ScopedToolCall call, std::function<std::optional<QString>()> scope, QString film,
    AccountDirector director)
{
    // The scope is read when a director is chosen, not when the picker opens. An empty reader and
    // a reader without a scope end the same way: the task throws CancellationError before
    // set_film_agent is called. The parameters are taken by value because the coroutine can
    // outlive its caller's arguments.
    const std::optional<QString> current = scope ? scope() : std::nullopt;
    if (!current)
        throw CancellationError();
    JSONValue::Object arguments;
    arguments.emplace(QStringLiteral("storyboard_id"), JSONValue(film));
    arguments.emplace(QStringLiteral("agent_id"), JSONValue(director.id));
    co_await call(QStringLiteral("set_film_agent"), std::move(arguments), *current);
}

} // namespace

void StoryboardProductionView::openDirectorPicker()
{
    // A picker already held in m_directorPicker stops a second one from opening over it, and a
    // hidden view opens none.
    if (!m_model || !isVisible() || m_directorPicker)
        return;
    AppModel &model = *m_model;
    // The film's id is copied into the choice below, so a director picked after the view has moved
    // to another project still goes to the film the picker was opened for.
    const QString film = m_project.id;
    AccountDirectorPickerState::Select select = [call = workspaceToolCall(model), scope = accountScopeReader(model),
                                                     film](AccountDirector director) {
        return assignFilmDirector(call, scope, film, std::move(director));
    };
    auto *picker = new AccountDirectorPicker(model, std::nullopt, std::nullopt, std::move(select), this);
    picker->setObjectName(QStringLiteral("productionDirectorPicker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_directorPicker = picker;
    picker->open();
}

void StoryboardProductionView::openSceneDetails(const StoryboardScene &scene)
{
    // The details have two places. On an embedded frames or videos stage they open under the
    // scene's card; on another stage, or in the stand-alone view, they open as the scene's sheet.
    const QString &stage = m_state->stage().activeStage;
    if (m_options.embeddedStage && (stage == QLatin1String("frames") || stage == QLatin1String("videos"))) {
        // In place under its card (unsaved edits of another scene ask first), and the step scrolls to it.
        m_state->setGuards(requestVideoScene(m_state->guards(), scene.id));
        // The card is registered under the scene's id before the scroll request below names that
        // same id. A scene without a card in the list registers nothing.
        if (CompactSceneCard *card = m_sceneList ? m_sceneList->card(scene.id) : nullptr)
            m_stageScroll->setElement(scene.id, card);
        m_state->editStage([&scene](ProductionState::Stage &shown) { shown.scrollRequest = scene.id; });
        return;
    }
    m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
}

void StoryboardProductionView::toggleSceneDetails(const StoryboardScene &scene)
{
    const ProductionState::Guards &guards = m_state->guards();
    // An empty target asks for closing. With s1 open, toggling s1 requests no scene, while
    // toggling s2 requests s2. Both go through requestVideoScene, so the guards have their say
    // before the open scene changes.
    const std::optional<QString> target = guards.openVideoScene == scene.id ? std::nullopt : std::optional(scene.id);
    m_state->setGuards(requestVideoScene(guards, target));
}

void StoryboardProductionView::openScene(const StoryboardScene &scene)
{
    // Embedding alone decides here: the route is either the inspector or the scene's sheet,
    // whatever stage is active.
    if (openSceneRoute(m_options.embeddedStage.has_value()) == OpenSceneRoute::inspector) {
        inspectScene(scene);
        return;
    }
    m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
}

void StoryboardProductionView::runSceneTool(SceneToolButton::Id id, const StoryboardScene &scene)
{
    using Id = SceneToolButton::Id;
    // The changes passed in hold the scene by reference, so they count on editSheets running them
    // before it returns.
    const auto present = [this](auto change) { m_state->editSheets(change); };
    // Tools that open something write it into the sheets state, and generating, watching and
    // stopping a frame are handed to their own methods. The switch has no default, so a compiler
    // that warns about unhandled enumerators points out a newly added tool.
    switch (id) {
    case Id::reviewScene:
    case Id::inputs:
    case Id::reviewMedia:
    case Id::prompt:
        present([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
        break;
    case Id::clip:
    case Id::frame: {
        // Over a held call the button is Check again: generateScene checks that call as it was, nothing priced or
        // asked.
        generateScene(scene, id == Id::clip ? StoryboardMediaType::video : StoryboardMediaType::image);
        break;
    }
    case Id::watch:
        watchScene(scene);
        break;
    case Id::preparation:
        present([&scene](ProductionState::Sheets &sheets) { sheets.reportScene = scene; });
        break;
    case Id::stop:
        present([&scene](ProductionState::Sheets &sheets) { sheets.stoppingScene = scene; });
        break;
    case Id::stopFrame:
        stopFrame(scene);
        break;
    case Id::shootAnyway:
        // Shooting anyway and editing the clip share the shootSheet slot and differ in the mode,
        // so a later request replaces an earlier one.
        present([&scene](ProductionState::Sheets &sheets) { sheets.shootSheet = ShootRequest{scene, ShootRequest::Mode::force}; });
        break;
    case Id::editClip:
        present([&scene](ProductionState::Sheets &sheets) { sheets.shootSheet = ShootRequest{scene, ShootRequest::Mode::edit}; });
        break;
    // These two ids do nothing when run.
    case Id::storyboard:
    case Id::editClipUnavailable:
        break;
    }
}

void StoryboardProductionView::runSceneOperation(SceneOperation::Id id, const StoryboardScene &scene)
{
    using Id = SceneOperation::Id;
    // The three reference operations open one sheet and differ in the action name it carries. The
    // name is read as Latin-1, so it must stay within that set.
    const auto reference = [this, &scene](const char *action) {
        ReferenceAction request;
        request.scene = scene;
        request.action = QString::fromLatin1(action);
        m_state->editSheets([&request](ProductionState::Sheets &sheets) { sheets.referenceAction = request; });
    };
    switch (id) {
    case Id::uploadFrame:
        uploadSceneFile(scene, StoryboardMediaType::image);
        break;
    case Id::uploadClip:
        uploadSceneFile(scene, StoryboardMediaType::video);
        break;
    case Id::referenceFromClip:
        reference("grab_video_reference");
        break;
    case Id::referenceFromFrame:
        reference("create_reference");
        break;
    case Id::pinFrame:
        reference("film_board_entity_save");
        break;
    case Id::report:
        m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.reportScene = scene; });
        break;
    case Id::insertBefore: {
        // Inserting before a scene has to be worked out from the film's scene list, which
        // insertionBefore receives; inserting after needs just the scene itself. Without a model
        // or its projects the list is empty.
        const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
        const SceneInsertion insertion = insertionBefore(projects ? projects->storyboardScenes() : std::vector<StoryboardScene>{},
            scene.id);
        m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
        break;
    }
    case Id::insertAfter: {
        SceneInsertion insertion;
        insertion.after = scene;
        m_state->editSheets([&insertion](ProductionState::Sheets &sheets) { sheets.insertion = insertion; });
        break;
    }
    case Id::deleteScene:
        // Nothing is deleted here: the scene is noted in the batches state, not the sheets state,
        // as the one whose deletion is asked for.
        m_state->editBatches([&scene](ProductionState::Batches &batches) { batches.deletingCardScene = scene; });
        break;
    case Id::divider:
        break;
    }
}

void StoryboardProductionView::watchScene(const StoryboardScene &scene)
{
    // The route depends on the active stage as well as the scene, so the same scene can open
    // differently from one stage to another.
    const WatchRoute route = watchRoute(m_state->stage().activeStage, scene);
    switch (route.kind) {
    case WatchRoute::Kind::cutPlayer:
        m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.watchingScene = scene; });
        break;
    case WatchRoute::Kind::asset:
        // watchRoute must fill the asset for this kind, as it is read here without a test.
        presentAsset(*route.asset);
        break;
    case WatchRoute::Kind::sceneSheet:
        m_state->editSheets([&scene](ProductionState::Sheets &sheets) { sheets.presentedScene = scene; });
        break;
    }
}

void StoryboardProductionView::openFramePicture(const StoryboardScene &scene)
{
    // A scene that yields no picture asset opens nothing.
    if (std::optional<GeneratedAsset> asset = framePictureAsset(scene))
        presentAsset(std::move(*asset));
}

void StoryboardProductionView::goToStage(const QString &stage)
{
    // The qualified name reaches the free function, which this member would otherwise hide. It is
    // told whether a navigator exists; a navigation it returns wins, and the view's own active
    // stage then stays as it was.
    const StageMove move = tessary::goToStage(stage, bool(m_options.onNavigate));
    if (move.navigate) {
        m_options.onNavigate(*move.navigate);
        return;
    }
    if (move.activeStage) {
        const QString id = *move.activeStage;
        m_state->editStage([&id](ProductionState::Stage &shown) { shown.activeStage = id; });
    }
}

void StoryboardProductionView::runWebStage(const QString &stage)
{
    // The free function decides from the current inputs and the output mode, and this method
    // carries the result out. The effects are tested one by one, so a single result may ask for
    // several.
    const WebStageEffect effect = tessary::runWebStage(stage, m_controller->currentInputs(), m_project.outputMode);
    if (effect.presentCharacter || effect.showExport) {
        // Both sheet changes go into one edit. The inner tests keep a result with just one of them
        // from overwriting the other value.
        m_state->editSheets([&effect](ProductionState::Sheets &sheets) {
            if (effect.presentCharacter)
                sheets.presentedCharacter = effect.presentCharacter;
            if (effect.showExport)
                sheets.showingExport = true;
        });
    }
    if (effect.batchRequest)
        m_state->editStage([&effect](ProductionState::Stage &shown) { shown.batchRequest = effect.batchRequest; });
    // The task is not awaited, so this method returns while the save may still be waiting on its
    // panel.
    if (effect.saveFilm)
        saveFinalVideo(*effect.saveFilm);
}

FinalFilmBlock *StoryboardProductionView::finalFilmBlock() const
{
    return m_filmInspector ? m_filmInspector->finalFilmBlock() : nullptr;
}

void StoryboardProductionView::openFinalFilm(const QUrl &film)
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // The poster is the picture of the first scene that filmScenes keeps. It stays empty when
    // there are no projects or no such scene, and the film opens all the same.
    std::optional<QUrl> poster;
    if (projects) {
        const std::vector<StoryboardScene> scenes = filmScenes(projects->storyboardScenes());
        if (!scenes.empty())
            poster = scenes.front().imageURL;
    }
    // The model's clock is preferred, with the system's UTC time standing in when there is no
    // model.
    const QDateTime now = m_model ? m_model->now() : QDateTime::currentDateTimeUtc();
    presentAsset(finalFilmAsset(film, m_project.title, poster, now));
}

void StoryboardProductionView::presentAsset(GeneratedAsset asset)
{
    // Watching, frame pictures and the final film come through here. The host's viewer takes the
    // asset when one was given; otherwise it becomes this view's own sheet.
    if (m_options.openAsset) {
        m_options.openAsset(asset);
        return;
    }
    m_state->editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedAsset = std::move(asset); });
}

QCoro::Task<> StoryboardProductionView::saveFinalVideo(QUrl film)
{
    if (!m_stageDownload)
        co_return;
    // The downloader and the file name are put in locals before the wait, and nothing after
    // co_await touches the view, so the view's members are not needed once the save is under way.
    // Without a downloader the method ends at once.
    QPointer<MediaDownload> download(m_stageDownload);
    const QString name = suggestedFileName(m_project.title, QStringLiteral("mp4"));
    co_await download->saveWithPanel(std::move(film), name);
}

} // namespace tessary
