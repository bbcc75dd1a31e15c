/*
 * Shows the production view's sheets by keeping open dialogs in step with the sheet fields of
 * `ProductionState`. A table gives each sheet a reader of its identity, a function that clears its
 * field and, where there is one, a factory for its widget. `ProductionSheetPresenter` compares
 * wanted with shown identities on each change of the sheets, then closes, replaces or opens
 * dialogs; a dialog closed by the person clears its field in return. The same code also builds the
 * scene editor and version strips that sit inside the view, from the setup the scene sheet uses.
 */
#include "Tessary/storyboard/ui/production/ProductionSheets.h"

#include "Tessary/config/CreationKind.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/ProductionSheetRequests.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/cast/CastLibrarySheet.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotSheet.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/storyboard/ui/scenecard/SceneCutWatchSheet.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"
#include "Tessary/storyboard/ui/scenedetail/StoryboardTrimSheet.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReportView.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/sheets/AddCharacterSheet.h"
#include "Tessary/storyboard/ui/sheets/AddReferenceSheet.h"
#include "Tessary/storyboard/ui/sheets/AddSceneSheet.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailSheet.h"
#include "Tessary/storyboard/ui/sheets/ReferenceDetailSheet.h"
#include "Tessary/storyboard/ui/sheets/SceneReferencesSheet.h"
#include "Tessary/storyboard/ui/sheets/StoryboardNarratorSheet.h"
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace tessary {

namespace {

using Sheets = ProductionState::Sheets;

// The script review as a sheet: room for the header card and a few scenes over the bar.
constexpr QSize kScriptSheetSize(760, 640);

// Builds the identity reader of a sheet whose field holds a value: none while the field is empty,
// else the text `identity` makes of it. The presenter compares these texts, so storing a changed
// value with the same identity leaves the open dialog as it is, while another identity replaces
// it.
template<typename Value, typename Identity>
std::function<std::optional<QString>(const Sheets &)> byValue(std::optional<Value> Sheets::*field, Identity identity)
{
    return [field, identity](const Sheets &sheets) -> std::optional<QString> {
        const auto &value = sheets.*field;
        return value ? std::optional<QString>(identity(*value)) : std::nullopt;
    };
}

// A raised flag gives the same present value each time and a lowered one gives none, so a flag
// sheet opens and closes but is not replaced by another of its kind.
std::function<std::optional<QString>(const Sheets &)> byFlag(bool Sheets::*flag)
{
    return [flag](const Sheets &sheets) { return sheets.*flag ? std::optional<QString>(QString()) : std::nullopt; };
}

// The counterpart of `byValue`. It changes the `Sheets` it is handed, which is a copy in the
// presenter's code; nothing takes effect until that copy goes back through `setSheets`.
template<typename Value>
std::function<void(Sheets &)> clearing(std::optional<Value> Sheets::*field)
{
    return [field](Sheets &sheets) { (sheets.*field).reset(); };
}

// The counterpart of `byFlag`, working on the caller's copy in the same way.
std::function<void(Sheets &)> lowering(bool Sheets::*flag)
{
    return [flag](Sheets &sheets) { sheets.*flag = false; };
}

// Shared by the rows whose field holds a scene: the dialog stays while the scene's `id` stays,
// whatever else in the scene changes.
const auto sceneID = [](const StoryboardScene &scene) { return scene.id; };

// An editing sheet's close request closes the dialog that holds it.
QWidget *closingItsDialog(EditingSheet *sheet)
{
    // The window is looked up when the signal fires, not here, because the sheet may be built
    // without a parent and put in its dialog later. Where the window is not a dialog, the request
    // does nothing.
    QObject::connect(sheet, &EditingSheet::closeRequested, sheet, [sheet] {
        if (auto *dialog = qobject_cast<QDialog *>(sheet->window()))
            dialog->reject();
    });
    return sheet;
}

// The operation of one sheet belongs to the model, so closing the sheet lets it finish; it goes once it is over
// and its sheet is gone.
SheetOperation *modelOperation(AppModel &model, QObject *sheet)
{
    // The model as parent lets a running operation outlive its sheet. The two connections below
    // share the clean-up, and whichever event comes last deletes: a sheet closed during a run
    // leaves the operation to `finished`, and one closed while idle lets `destroyed` delete it.
    auto *operation = new SheetOperation(&model);
    const QPointer<QObject> held(sheet);
    // With the sheet still open the operation is kept after a run, so the sheet can go on using
    // it.
    QObject::connect(operation, &SheetOperation::finished, operation, [operation, held] {
        if (!held)
            operation->deleteLater();
    });
    QObject::connect(sheet, &QObject::destroyed, operation, [operation] {
        if (!operation->isRunning())
            operation->deleteLater();
    });
    return operation;
}

// The storyboard's sources of still images (none without rendering).
std::vector<GenerationSourceOption> imageSources(AppModel &model)
{
    const StoryboardRendering *rendering = StoryboardRendering::of(model);
    return rendering ? rendering->storyboardGenerationSources(CreationKind::image) : std::vector<GenerationSourceOption>{};
}

// The image source the reference sheets draw with: the view's chosen one, else the first of the storyboard's.
std::optional<GenerationSourceOption> referenceSource(AppModel &model, const ProductionSheetContext &context)
{
    const std::vector<GenerationSourceOption> sources = imageSources(model);
    // The view's choice may name a source the storyboard does not offer, for example one from the
    // providers' list; then the first of the storyboard's sources is used.
    const auto chosen = std::find_if(sources.begin(), sources.end(),
        [&context](const GenerationSourceOption &source) { return source.identity() == context.sources.imageSourceID; });
    if (chosen != sources.end())
        return *chosen;
    return sources.empty() ? std::nullopt : std::optional<GenerationSourceOption>(sources.front());
}

// A sheet that asks to close itself (dismissRequested) closes its dialog.
template<typename Sheet>
QWidget *dismissingItsDialog(Sheet *sheet)
{
    // The same as `closingItsDialog`, as a template because the sheets with this signal are passed
    // here by their own types.
    QObject::connect(sheet, &Sheet::dismissRequested, sheet, [sheet] {
        if (auto *dialog = qobject_cast<QDialog *>(sheet->window()))
            dialog->reject();
    });
    return sheet;
}

// The add-scene sheet inserting after `after` (none: at the start).
QWidget *addSceneSheet(AppModel &model, std::optional<StoryboardScene> after, QWidget *parent)
{
    // The sheet's constructor needs the operation, and the operation needs an object whose end it
    // can watch, so a bare holder stands in for the sheet that does not exist yet. Once it becomes
    // the sheet's child below, it is destroyed with the sheet and fires the clean-up in
    // `modelOperation`. Without that step the holder would live on and an idle operation would
    // never be deleted.
    auto *holder = new QObject;
    SheetOperation *operation = modelOperation(model, holder);
    auto *sheet = new AddSceneSheet(std::move(after), AddSceneSheet::Services::of(model), operation, parent);
    holder->setParent(sheet);
    return closingItsDialog(sheet);
}

// What the scene editor of the production view is made with: the storyboard's sources (pictures fall back to the
// providers' list), the view's chosen ones and the first tab of the step on show.
SceneDetailModel::Setup sceneDetailSetup(AppModel &model, const StoryboardProject &project,
    const ProductionState::Sources &sources, const QString &activeStage, const StoryboardScene &scene, bool embedded)
{
    SceneDetailModel::Setup setup;
    setup.scene = scene;
    setup.project = project;
    // Without rendering all three lists stay empty, while the chosen ids below are still handed
    // over as they are.
    if (const StoryboardRendering *rendering = StoryboardRendering::of(model)) {
        setup.imageSources = rendering->storyboardGenerationSources(CreationKind::image);
        // Pictures alone have this fallback; an empty list of video sources stays empty.
        if (setup.imageSources.empty())
            setup.imageSources = rendering->providerGenerationSources(CreationKind::image);
        setup.videoSources = rendering->storyboardGenerationSources(CreationKind::video);
        setup.speechSources = rendering->providerGenerationSources(CreationKind::speech);
    }
    setup.imageSourceID = sources.imageSourceID;
    setup.videoSourceID = sources.videoSourceID;
    setup.speechSourceID = sources.speechSourceID;
    // The step on show and the embedded flag together pick the tab, so the same scene can open on
    // different tabs as a sheet and inside the view.
    setup.tab = firstSceneTab(activeStage, embedded);
    setup.embedded = embedded;
    return setup;
}

// The library references of one scene; it closes its dialog.
QWidget *sceneReferencesSheet(AppModel &model, const StoryboardScene &scene, QWidget *parent)
{
    // The holder ties the operation to the sheet as in `addSceneSheet`.
    auto *holder = new QObject;
    SheetOperation *operation = modelOperation(model, holder);
    auto *sheet = new SceneReferencesSheet(scene, SceneReferencesSheet::Services::of(model), operation, parent);
    holder->setParent(sheet);
    return closingItsDialog(sheet);
}

// The scene editor as a sheet; it closes its dialog, and its references button opens the scene's references over it.
QWidget *sceneDetailSheet(AppModel &model, const ProductionSheetContext &context, const StoryboardScene &scene,
    QWidget *parent)
{
    auto *detail = new SceneDetailModel(
        sceneDetailSetup(model, context.project, context.sources, context.activeStage, scene, false),
        SceneDetailModel::Services::of(model));
    auto *sheet = new SceneDetailDialog(detail, context.openAsset, askSceneDeletion, parent);
    QObject::connect(sheet, &SceneDetailDialog::closeRequested, sheet, [sheet] {
        if (auto *dialog = qobject_cast<QDialog *>(sheet->window()))
            dialog->reject();
    });
    // The buttons may be pressed long after this function returned, so the model is held weakly
    // and the scene is captured by value; the context passed in may be gone by then.
    const QPointer<AppModel> held(&model);
    QObject::connect(sheet->body().contentPage(), &SceneContentPage::referencesRequested, sheet, [held, sheet, scene] {
        if (!held)
            return;
        // Opened over the scene's own dialog, outside the presenter's table: no field of the state
        // stands for it, and closing it clears none.
        auto *references = new SheetDialog(sheet->window(), sceneReferencesSheet(*held, scene, nullptr));
        references->setObjectName(QStringLiteral("sceneReferencesOverScene"));
        references->open();
    });
    // The clip cutter over the sheet, for the scene as the film holds it now.
    QObject::connect(sheet->body().mediaPage(), &SceneMediaPage::trimRequested, sheet, [held, sheet, scene] {
        if (!held)
            return;
        const StoryboardProjects *projects = StoryboardProjects::of(*held);
        // Starts from the scene the sheet was opened with and takes the film's copy if one has the
        // same `uid`. A scene that left the film is therefore still cut from the captured values.
        StoryboardScene current = scene;
        if (projects) {
            for (const StoryboardScene &each : projects->storyboardScenes()) {
                if (each.uid == scene.uid)
                    current = each;
            }
        }
        auto *trim = new SheetDialog(sheet->window(), StoryboardTrimSheet::make(*held, current, nullptr));
        trim->setObjectName(QStringLiteral("trimSheetOverScene"));
        trim->open();
    });
    return sheet;
}

// Each row lists the sheet, its English name, the identity reader, the clearing function and the
// factory. The row order is the order in which `sync` visits the sheets. The factories capture
// nothing and take what they need from the context, so one table can serve every presenter.
std::vector<ProductionSheetEntry> buildTable()
{
    using enum ProductionSheet;
    std::vector<ProductionSheetEntry> table{
        {asset, "Piece of work", byValue(&Sheets::presentedAsset, [](const GeneratedAsset &asset) {
             return asset.id.toString(QUuid::WithoutBraces);
         }),
            clearing(&Sheets::presentedAsset), {}},
        {character, "Character", byValue(&Sheets::presentedCharacter, [](const StoryboardCharacter &character) {
             return character.id;
         }),
            clearing(&Sheets::presentedCharacter),
            // Over the storyboard's image sources, the view's chosen one preselected.
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                // A factory answers null when the model or the field it needs is missing, and
                // `ProductionSheets::make` then shows the placeholder. The rows below follow the
                // same rule.
                if (!context.model || !context.sheets.presentedCharacter)
                    return nullptr;
                AppModel &model = *context.model;
                // `standAlone` of the context arrives as `portraitOnly` of the request, and the
                // film's output mode comes from the project, not from the character.
                const CharacterSheetRequest request = characterSheetRequest(*context.sheets.presentedCharacter,
                    context.project, context.sources, context.standAlone);
                return closingItsDialog(CharacterDetailSheet::make(model, request.character, imageSources(model),
                    request.selectedSourceID, request.outputMode, request.portraitOnly, context.openAsset, parent));
            }},
        {reference, "Reference", byValue(&Sheets::presentedReference, [](const StoryboardReferenceCard &card) {
             return card.id;
         }),
            clearing(&Sheets::presentedReference),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.presentedReference)
                    return nullptr;
                AppModel &model = *context.model;
                // The operation is made before the sheet, through a holder that becomes the
                // sheet's child afterwards, as in `addSceneSheet`.
                auto *holder = new QObject;
                SheetOperation *operation = modelOperation(model, holder);
                auto *sheet = new ReferenceDetailSheet(*context.sheets.presentedReference,
                    ReferenceDetailSheet::Services::of(model), operation, parent);
                holder->setParent(sheet);
                return closingItsDialog(sheet);
            }},
        // A slot has no id of its own: the slot as a whole is its identity (a QString made at once: the pieces of
        // the concatenation die with the function).
        {referenceSlot, "Reference slot",
            byValue(&Sheets::selectedReferenceSlot, [](const StoryboardReferenceSlot &slot) -> QString {
             // A slot with id "a", type "prop" and scenes 2 and 5 gives the three parts "a",
             // "prop" and "2,5" with a control character between them. If the same slot is stored
             // with scenes 2 and 6, the identity differs and the sheet is built anew.
             QStringList scenes;
             for (const qint64 index : slot.sceneIndices)
                 scenes.append(QString::number(index));
             return slot.id() + u'\x1f' + slot.assetType + u'\x1f' + scenes.join(u',');
         }),
            clearing(&Sheets::selectedReferenceSlot),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.selectedReferenceSlot)
                    return nullptr;
                AppModel &model = *context.model;
                // The proposal as the board holds it now; one that left the board meanwhile cannot be shown.
                const StoryboardProjects *projects = StoryboardProjects::of(model);
                if (!projects)
                    return nullptr;
                const std::vector<StoryboardReferenceSlot> &board = projects->storyboardReferenceBoard().referenceSlots;
                // The search goes by the slot's id alone, not by the full identity above, so a
                // slot whose type or scenes changed on the board is still found and shown with its
                // present content.
                const QString wanted = context.sheets.selectedReferenceSlot->id();
                const auto found = std::find_if(board.begin(), board.end(),
                    [&wanted](const StoryboardReferenceSlot &slot) { return slot.id() == wanted; });
                if (found == board.end())
                    return nullptr;
                return dismissingItsDialog(new ReferenceSlotSheet(model, *found, context.project.id, parent));
            }},
        {suggestions, "Reference suggestions", byFlag(&Sheets::showingSuggestions), lowering(&Sheets::showingSuggestions),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                AppModel &model = *context.model;
                // Unlike the character row, the sheet gets a single resolved source, possibly
                // none, and not the list to choose from. The batch callbacks come straight from
                // the context.
                return dismissingItsDialog(new ReferenceSuggestionsSheet(model, context.project.id,
                    referenceSource(model, context), context.startReferenceBatch, context.openReferenceSlot,
                    context.referenceBatch, parent));
            }},
        {scene, "Scene", byValue(&Sheets::presentedScene, sceneID), clearing(&Sheets::presentedScene),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.presentedScene)
                    return nullptr;
                return sceneDetailSheet(*context.model, context, *context.sheets.presentedScene, parent);
            }},
        {watch, "Watch the scene", byValue(&Sheets::watchingScene, sceneID), clearing(&Sheets::watchingScene),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                // No model is asked for here: the watch sheet is made from the scene alone.
                if (!context.sheets.watchingScene)
                    return nullptr;
                return new SceneCutWatchSheet(*context.sheets.watchingScene, parent);
            }},
        {trim, "Trim", byValue(&Sheets::trimmingScene, sceneID), clearing(&Sheets::trimmingScene),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.trimmingScene)
                    return nullptr;
                return StoryboardTrimSheet::make(*context.model, *context.sheets.trimmingScene, parent);
            }},
        {cardReferences, "Scene references", byValue(&Sheets::cardReferencesScene, sceneID),
            clearing(&Sheets::cardReferencesScene),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.cardReferencesScene)
                    return nullptr;
                return sceneReferencesSheet(*context.model, *context.sheets.cardReferencesScene, parent);
            }},
        {insertion, "Add scene", byValue(&Sheets::insertion, [](const SceneInsertion &insertion) {
             return insertion.id.toString(QUuid::WithoutBraces);
         }),
            clearing(&Sheets::insertion),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.insertion)
                    return nullptr;
                // `after` may be unset, which `addSceneSheet` takes as inserting at the start; it
                // differs from an unset `insertion`, which means no sheet at all.
                return addSceneSheet(*context.model, context.sheets.insertion->after, parent);
            }},
        {referenceAction, "Scene reference", byValue(&Sheets::referenceAction, [](const ReferenceAction &action) {
             return action.id.toString(QUuid::WithoutBraces);
         }),
            clearing(&Sheets::referenceAction),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.referenceAction)
                    return nullptr;
                const ReferenceAction &request = *context.sheets.referenceAction;
                return makeSceneReferenceActionSheet(*context.model, request.scene, request.action, parent);
            }},
        // The scene's shooting state cleared: the take sheet without a take.
        {stopping, "Take", byValue(&Sheets::stoppingScene, sceneID), clearing(&Sheets::stoppingScene),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.stoppingScene)
                    return nullptr;
                return makeSceneTakeActionSheet(*context.model, *context.sheets.stoppingScene, std::nullopt, parent);
            }},
        {shoot, "Shoot", byValue(&Sheets::shootSheet, [](const ShootRequest &request) { return request.identity(); }),
            clearing(&Sheets::shootSheet),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.shootSheet)
                    return nullptr;
                const ShootRequest &request = *context.sheets.shootSheet;
                // Translates the request's mode into the shoot model's own enum; whatever is not
                // `edit` becomes `force`, so a further mode in `ShootRequest` needs its own case
                // here.
                return makeSceneShootSheet(*context.model, request.scene,
                    request.mode == ShootRequest::Mode::edit ? SceneShootModel::Mode::edit : SceneShootModel::Mode::force,
                    parent);
            }},
        {report, "Preparation log", byValue(&Sheets::reportScene, sceneID), clearing(&Sheets::reportScene),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model || !context.sheets.reportScene)
                    return nullptr;
                return makePreparationLogSheet(*context.model, *context.sheets.reportScene, parent);
            }},
        {addCharacter, "Add character", byFlag(&Sheets::showingAddCharacter), lowering(&Sheets::showingAddCharacter),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                return closingItsDialog(AddCharacterSheet::make(*context.model, parent));
            }},
        // Over the storyboard's image sources, the view's chosen one preselected.
        {addReference, "Add reference", byFlag(&Sheets::showingAddReference), lowering(&Sheets::showingAddReference),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                AppModel &model = *context.model;
                // Without rendering the list is empty and the sheet is still made, with the chosen
                // id passed along.
                std::vector<GenerationSourceOption> sources = imageSources(model);
                auto *holder = new QObject;
                SheetOperation *operation = modelOperation(model, holder);
                auto *sheet = new AddReferenceSheet(std::move(sources), context.sources.imageSourceID,
                    AddReferenceSheet::Services::of(model), operation, parent);
                holder->setParent(sheet);
                return closingItsDialog(sheet);
            }},
        // A scene added at the end: after the last scene of the film, or at the start of an empty one.
        {addScene, "Add scene", byFlag(&Sheets::showingAddScene), lowering(&Sheets::showingAddScene),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                const StoryboardProjects *projects = StoryboardProjects::of(*context.model);
                // A missing projects feature gives the same result as a film without scenes: no
                // predecessor, so the new scene goes to the start.
                return addSceneSheet(*context.model,
                    projects ? addScenePredecessor(projects->storyboardScenes()) : std::nullopt, parent);
            }},
        {exportFilm, "Export Settings", byFlag(&Sheets::showingExport), lowering(&Sheets::showingExport),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                auto *sheet = StoryboardExportSheet::make(*context.model, context.project, parent);
                // Closes through the dialog's `reject`, so the presenter's `finished` runs and
                // lowers the flag; hiding the sheet alone would leave the flag raised.
                QObject::connect(sheet, &StoryboardExportSheet::dismissRequested, sheet, [sheet] {
                    if (auto *dialog = qobject_cast<QDialog *>(sheet->window()))
                        dialog->reject();
                });
                return sheet;
            }},
        // The film's script for review, following the model's scenes and cast; "Continue to Production" closes it.
        {script, "Script", byFlag(&Sheets::showingScript), lowering(&Sheets::showingScript),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                auto *preview = new StoryboardScriptPreview(*context.model, context.project, parent);
                preview->setMinimumSize(kScriptSheetSize);
                // Continuing closes the sheet the same way as dismissing it; the handler changes
                // neither the film nor the stage.
                preview->setOnContinue([preview] {
                    if (auto *dialog = qobject_cast<QDialog *>(preview->window()))
                        dialog->reject();
                });
                return preview;
            }},
        // Characters of the person's other films, for the view's own project; a completed import closes it.
        {castLibrary, "Characters from your films", byFlag(&Sheets::showingCastLibrary),
            lowering(&Sheets::showingCastLibrary),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                auto *sheet = new CastLibrarySheet(*context.model, context.project.id, parent);
                QObject::connect(sheet, &CastLibrarySheet::dismissRequested, sheet, [sheet] {
                    if (auto *dialog = qobject_cast<QDialog *>(sheet->window()))
                        dialog->reject();
                });
                return sheet;
            }},
        // The film's narrator voice, read from its settings each time the sheet opens.
        {narrator, "Narrator Voice", byFlag(&Sheets::showingNarrator), lowering(&Sheets::showingNarrator),
            [](const ProductionSheetContext &context, QWidget *parent) -> QWidget * {
                if (!context.model)
                    return nullptr;
                // `narratorSaved` comes from the context, so the view that supplied it decides
                // what follows a save.
                return closingItsDialog(
                    StoryboardNarratorSheet::make(*context.model, context.project, context.narratorSaved, parent));
            }},
    };
    return table;
}

} // namespace

// Builds the scene editor that sits in the view rather than in a dialog. Its close request cannot
// reject a dialog, so it is turned into a change of the state's guards, and its unsaved-changes
// flag is mirrored there too. The state is held weakly, since the editor's signals may arrive
// after it is gone.
SceneDetailEmbedded *makeEmbeddedSceneEditor(AppModel &model, ProductionState &state, const StoryboardProject &project,
    const StoryboardScene &scene, QWidget *parent)
{
    auto *detail = new SceneDetailModel(
        sceneDetailSetup(model, project, state.sources(), state.stage().activeStage, scene, true),
        SceneDetailModel::Services::of(model));
    auto *editor = new SceneDetailEmbedded(detail, askSceneDeletion, parent);
    const QPointer<ProductionState> held(&state);
    QObject::connect(detail, &SceneDetailModel::closeRequested, editor, [held] {
        if (!held)
            return;
        // Guards are read, changed and stored as a whole, so the guards not named here keep their
        // values. The open scene and the dirty flag go back in one store; in two, a reader between
        // them could see a closed editor still marked as dirty.
        ProductionState::Guards guards = held->guards();
        guards.openVideoScene.reset();
        guards.videoDirty = false;
        held->setGuards(std::move(guards));
    });
    QObject::connect(detail, &SceneDetailModel::dirtyChanged, editor, [held](bool dirty) {
        if (!held)
            return;
        // Read afresh on each signal: a copy kept from an earlier one would write back outdated
        // values of the other guards.
        ProductionState::Guards guards = held->guards();
        guards.videoDirty = dirty;
        held->setGuards(std::move(guards));
    });
    return editor;
}

// Puts two version strips of one scene in a column. Both work on one `SceneDetailModel`, set up as
// for the embedded editor, so they share its state instead of each loading its own.
QWidget *makeSceneVersionStrips(AppModel &model, ProductionState &state, const StoryboardProject &project,
    const StoryboardScene &scene, QWidget *parent)
{
    auto *strips = new QWidget(parent);
    strips->setObjectName(QStringLiteral("sceneVersionStrips"));
    // The container is passed along as the model's parent, so the model is destroyed with the
    // strips that refer to it.
    auto *detail = new SceneDetailModel(
        sceneDetailSetup(model, project, state.sources(), state.stage().activeStage, scene, true),
        SceneDetailModel::Services::of(model), strips);
    auto *column = new QVBoxLayout(strips);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new SceneVersionStrip(*detail, true, strips));
    column->addWidget(new SceneVersionStrip(*detail, false, strips));
    return strips;
}

const std::vector<ProductionSheetEntry> &ProductionSheets::table()
{
    // Built on the first call and kept until the program ends, so references to its entries, as
    // `entry` returns them, stay valid.
    static const std::vector<ProductionSheetEntry> table = buildTable();
    return table;
}

// Finds the row of a sheet by a linear search. Every value of `ProductionSheet` passed in needs a
// row in `buildTable`; a value added to the enum without one ends in the exception below.
const ProductionSheetEntry &ProductionSheets::entry(ProductionSheet sheet)
{
    for (const ProductionSheetEntry &entry : table()) {
        if (entry.sheet == sheet)
            return entry;
    }
    throw std::logic_error("a production sheet without an entry");
}

// Makes the widget of a sheet and falls back to the placeholder, so the caller gets a widget to
// put in its dialog in either case.
QWidget *ProductionSheets::make(ProductionSheet sheet, const ProductionSheetContext &context, QWidget *parent)
{
    const ProductionSheetEntry &found = entry(sheet);
    // Two cases lead past this block to the placeholder: a row without a factory, and a factory
    // that answers null because its subject is gone.
    if (found.factory) {
        if (QWidget *view = found.factory(context, parent))
            return view;
    }
    const QString name = QString::fromUtf8(found.name);
    // The row's English name is the lookup key for the translation and is shown as it stands when
    // there is no model.
    return makeProductionSheetPlaceholder(context.model ? context.model->localized(name) : name, context.model, parent);
}

QWidget *makeProductionSheetPlaceholder(const QString &name, const AppModel *model, QWidget *parent)
{
    // Only the placeholder's own sentences go through this; `name` arrives already translated from
    // `ProductionSheets::make` and must not be looked up a second time.
    const auto text = [model](const char *english) {
        const QString key = QString::fromUtf8(english);
        return model ? model->localized(key) : key;
    };
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("productionSheetPlaceholder"));
    view->setWindowTitle(name);
    view->setMinimumWidth(420);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(10);
    auto *title = new QLabel(name, view);
    title->setObjectName(QStringLiteral("productionSheetPlaceholder.title"));
    title->setFont(uiFont(18, QFont::DemiBold));
    // Reached only when what the sheet was asked for cannot be shown (it went meanwhile, or its part is missing).
    auto *detail = new QLabel(text("What this sheet was opened for cannot be shown any more."), view);
    detail->setObjectName(QStringLiteral("productionSheetPlaceholder.detail"));
    detail->setWordWrap(true);
    detail->setForegroundRole(QPalette::PlaceholderText);
    auto *close = new TessaryButton(ButtonKind::secondary, text("Close"), view);
    close->setObjectName(QStringLiteral("productionSheetPlaceholder.close"));
    // The dialog is searched for at the click, because the placeholder too is put in its dialog
    // after it is made.
    QObject::connect(close, &QPushButton::clicked, view, [view] {
        if (auto *dialog = qobject_cast<QDialog *>(view->window()))
            dialog->reject();
    });
    layout->addWidget(title);
    layout->addWidget(detail);
    layout->addSpacing(8);
    layout->addWidget(close, 0, Qt::AlignRight);
    return view;
}

// Ties the presenter to the window as its parent and starts following the state. The state is held
// by reference, so it must outlive the presenter. `context` is a function and not a value because
// the project and model are asked for again whenever a sheet opens.
ProductionSheetPresenter::ProductionSheetPresenter(QWidget *window, ProductionState &state,
    std::function<ProductionSheetContext()> context)
    : QObject(window)
    , m_window(window)
    , m_state(state)
    , m_context(std::move(context))
{
    connect(&m_state, &ProductionState::changed, this, [this](ProductionState::Aspect aspect) {
        // Changes of other aspects, such as the stage or the sources, do not touch open sheets; a
        // sheet keeps the values it was made with.
        if (aspect == ProductionState::Aspect::sheets)
            sync();
    });
    // Opens what was already asked for before the presenter existed, since no signal will come for
    // those fields.
    sync();
}

SheetDialog *ProductionSheetPresenter::sheet(ProductionSheet sheet) const
{
    const auto found = m_open.find(sheet);
    // Null both for a sheet that was not opened and for one whose dialog was destroyed while its
    // entry remained.
    return found == m_open.end() ? nullptr : found->second.dialog.data();
}

std::optional<QString> ProductionSheetPresenter::presentedIdentity(ProductionSheet sheet) const
{
    const auto found = m_open.find(sheet);
    // An entry whose dialog was destroyed counts as not shown, so `sync` opens the sheet again if
    // its field is still set.
    if (found == m_open.end() || !found->second.dialog)
        return std::nullopt;
    return found->second.identity;
}

// Counts how often a sheet was opened, replacements included; closing does not lower it.
int ProductionSheetPresenter::presentations(ProductionSheet sheet) const
{
    const auto found = m_presentations.find(sheet);
    return found == m_presentations.end() ? 0 : found->second;
}

// Brings the dialogs in line with the fields, one table row at a time. Shown "a" and wanted "a" is
// left alone; shown "a" and wanted "b" closes one dialog and opens another; shown "a" and wanted
// none closes; shown none and wanted "a" opens. It can be called at any time, as rows that already
// agree are skipped.
void ProductionSheetPresenter::sync()
{
    for (const ProductionSheetEntry &entry : ProductionSheets::table()) {
        const std::optional<QString> wanted = entry.identity(m_state.sheets());
        const std::optional<QString> shown = presentedIdentity(entry.sheet);
        if (wanted == shown)
            continue;
        // Comes before the test below, so that a cleared field and a replaced identity both close
        // the old dialog; with nothing open it does nothing.
        close(entry.sheet);
        if (!wanted)
            continue;
        ProductionSheetContext context = m_context ? m_context() : ProductionSheetContext{};
        if (context.project.id.isEmpty()) {
            // Every sheet belongs to a film: with none open nothing is shown, and the field goes back down so that
            // the sheet does not spring up when a film opens later.
            ProductionState::Sheets sheets = m_state.sheets();
            // Works on a copy and clears this row's field alone, so the other requests in it are
            // kept.
            entry.clear(sheets);
            m_state.setSheets(std::move(sheets));
            return;
        }
        // Sheets, sources and stage are taken from the state and overwrite whatever the context
        // function put there, so the factory sees the same field the identity was read from.
        context.sheets = m_state.sheets();
        context.sources = m_state.sources();
        context.activeStage = m_state.stage().activeStage;
        auto *dialog = new SheetDialog(m_window, ProductionSheets::make(entry.sheet, context, nullptr));
        // Recorded before `open`, so that a dialog that finishes early is found by `finished` and
        // a lookup meanwhile reports it as shown.
        m_open[entry.sheet] = Open{dialog, *wanted};
        ++m_presentations[entry.sheet];
        const ProductionSheet which = entry.sheet;
        // The dialog travels with the signal because the sheet's name is not enough: after a
        // replacement the same sheet has a different dialog.
        connect(dialog, &QDialog::finished, this, [this, which, dialog] { finished(which, dialog); });
        dialog->open();
    }
}

// Closes a dialog on behalf of the state, in contrast to `finished`, which reacts to a dialog that
// closed by itself.
void ProductionSheetPresenter::close(ProductionSheet sheet)
{
    const auto found = m_open.find(sheet);
    if (found == m_open.end())
        return;
    // Copied out first, because erasing the entry destroys the pointer it holds.
    const QPointer<SheetDialog> dialog = found->second.dialog;
    m_open.erase(found);
    if (dialog) {
        // Closed for a new identity or a cleared field: the field is not ours to clear. The state closes it even
        // while its view refuses to be dismissed.
        dialog->disconnect(this);
        dialog->done(QDialog::Rejected);
    }
}

// Runs when a dialog ends without the presenter having closed it, by the person or by the sheet's
// own request, and carries that back into the state by clearing the field.
void ProductionSheetPresenter::finished(ProductionSheet sheet, SheetDialog *dialog)
{
    const auto found = m_open.find(sheet);
    // Ignores a dialog that is no longer the recorded one, so a late signal cannot clear the field
    // of its successor.
    if (found == m_open.end() || found->second.dialog != dialog)
        return;
    // Must precede `setSheets`: a `sync` started by that change then finds nothing shown and
    // nothing wanted. With the entry still there it would try to close a dialog that is already
    // finishing.
    m_open.erase(found);
    const ProductionSheetEntry &entry = ProductionSheets::entry(sheet);
    ProductionState::Sheets sheets = m_state.sheets();
    // Clears this sheet's field in a copy and stores the whole, so other sheets that are open or
    // asked for stay as they are.
    entry.clear(sheets);
    m_state.setSheets(std::move(sheets));
}

} // namespace tessary
