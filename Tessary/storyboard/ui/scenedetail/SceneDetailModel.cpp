/*
 * Holds the state of one scene's editor: the edited values, the chosen sources and their prices,
 * extra inputs for a clip, and the flags of running work. Services::of() binds the program's
 * objects into plain functions, and the model reaches them only through those. appear() starts
 * load(), which must finish once before the setters accept edits; changes then pass through
 * touched() to the dirty state and the changed signal. m_setup.scene stays as the editor was
 * opened, while base() finds the current version. Coroutines hold a weak pointer to the model and
 * test it after waiting, since the editor can be destroyed meanwhile.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/scenedetail/KeptSceneStarts.h"

#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/FileChooser.h"


#include <QPointer>

#include <exception>
#include <stdexcept>

namespace tessary {

SceneFileChoice sceneFileChoice(AppModel &model)
{
    // The captured chooser belongs to this function object, not to the running task, so it is read
    // before the wait; code added after the co_await could not count on it still being there.
    return [chooser = model.environment().fileChooser](QStringList types) -> QCoro::Task<std::optional<QString>> {
        if (!chooser)
            co_return std::nullopt;
        FileChooserRequest request;
        request.fileTypes = std::move(types);
        co_return co_await chooser->openFile(std::move(request));
    };
}

QCoro::Task<std::optional<QString>> chooseUploadFile(const SceneFileChoice &choose, StoryboardMediaType kind)
{
    // A chooser that throws, cancellation included, reads to the caller just like one closed
    // without a choice.
    try {
        co_return co_await choose(sceneUploadFileTypes(kind));
    } catch (...) {
    }
    co_return std::nullopt;
}

SceneMediaUpload sceneMediaUpload(AppModel &model)
{
    // The weak pointer is tested when an upload starts, not when the function is made, so the
    // function may be kept longer than the editing object.
    return [editing = QPointer<StoryboardEditing>(StoryboardEditing::of(model))](
               StoryboardScene scene, QString path, StoryboardMediaType kind) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->uploadSceneMedia(std::move(scene), std::move(path), kind);
    };
}

SceneDetailModel::Services SceneDetailModel::Services::of(AppModel &model)
{
    Services services;
    // The closures below capture weak pointers and test them on each call. With the object gone
    // they do nothing or return an empty or refusing answer, so the editor needs no separate
    // notice of it.
    const QPointer<StoryboardProjects> projects(StoryboardProjects::of(model));
    const QPointer<StoryboardEditing> editing(StoryboardEditing::of(model));
    services.selectScene = [projects](QString sceneID) {
        if (projects)
            projects->setSelectedStoryboardSceneID(std::move(sceneID));
    };
    services.reloadScene = [projects](StoryboardScene scene) -> QCoro::Task<> {
        if (projects)
            co_await projects->reloadScene(std::move(scene));
    };
    services.scenes = [projects] { return projects ? projects->storyboardScenes() : std::vector<StoryboardScene>{}; };
    services.characters = [projects] {
        return projects ? projects->storyboardCharacters() : std::vector<StoryboardCharacter>{};
    };
    services.quoteSceneStart = [editing](StoryboardScene scene, StoryboardMediaType kind) -> QCoro::Task<double> {
        // Thrown instead of returning a number, because any number, zero included, would read as a
        // price.
        if (!editing)
            throw std::runtime_error("The storyboard cannot be priced here.");
        co_return co_await editing->quoteSceneStart(std::move(scene), kind);
    };
    services.deleteScene = [editing](StoryboardScene scene) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->deleteScene(std::move(scene));
    };
    services.saveScene = [editing](StoryboardScene scene, SceneSave save) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->editScene(std::move(scene), save.imagePrompt, save.videoPrompt, save.duration,
            save.dialogue, save.referenceMode, save.ownAudio, save.cast);
    };
    const QPointer<StoryboardRendering> rendering(StoryboardRendering::of(model));
    services.generate = [rendering](StoryboardScene scene, StoryboardMediaType kind, GenerationSourceOption source,
                            SceneModelInputs inputs) {
        if (rendering)
            rendering->generateForScene(scene, kind, source, std::nullopt, std::move(inputs.references),
                std::move(inputs.elements), std::move(inputs.voices), inputs.nativeAudio);
    };
    const QPointer<StoryboardProduction> production(StoryboardProduction::of(model));
    services.sceneDetails = [production](StoryboardScene scene, bool refresh) -> QCoro::Task<std::optional<JSONValue::Object>> {
        if (!production)
            co_return std::nullopt;
        co_return co_await production->sceneDetails(std::move(scene), refresh);
    };
    services.selectSceneTake = [production](StoryboardScene scene, QString url, bool frame) -> QCoro::Task<std::optional<QString>> {
        // For this service a text is the refusal, so a missing production object must answer with
        // one; an empty result would read as success.
        if (!production)
            co_return mcp::clientText("The scene could not be changed.");
        co_return co_await production->selectSceneTake(std::move(scene), std::move(url), frame);
    };
    services.generateSpeech = [rendering](StoryboardScene scene, QString text, QString voiceID,
                                  GenerationSourceOption source) {
        if (rendering)
            rendering->generateSpeech(scene, text, voiceID, source);
    };
    const QPointer<ProviderConnections> connections(ProviderConnections::of(model));
    services.videoCapabilities = [rendering, connections](
                                     GenerationSourceOption source) -> std::optional<VideoToolCapabilities> {
        if (!rendering || !connections || !rendering->videoCapabilities)
            return std::nullopt;
        // Looked up on each call, so the answer follows the provider's present tool list. An
        // unknown provider, or a tool name no longer listed, gives no capabilities.
        const auto info = connections->serverInfo().find(source.providerID);
        if (info == connections->serverInfo().end())
            return std::nullopt;
        for (const MCPTool &tool : info->second.tools) {
            if (tool.name == source.toolName)
                return rendering->videoCapabilities(source.providerID, tool, source.model);
        }
        return std::nullopt;
    };
    services.generationBusy = [rendering] { return rendering && rendering->isGenerationBusy(); };
    // One set of closures is made and its members are moved out one by one; kept is not used after
    // this block.
    KeptSceneStarts kept = KeptSceneStarts::of(model);
    services.startKept = std::move(kept.kept);
    services.checkAgainStart = std::move(kept.checkAgain);
    services.makeAnotherStart = std::move(kept.makeAnother);
    services.heldStart = std::move(kept.held);
    services.putAwayStart = std::move(kept.putAway);
    services.lookInMyWork = std::move(kept.lookInMyWork);
    // Plain pointers, unlike the closures above: the constructor connects to both objects, so they
    // must be alive when the model is made.
    services.keptStarts = &model.savedWork();
    services.generations = &model;
    services.sceneBusy = [projects](StoryboardScene scene, StoryboardMediaType kind) {
        return projects && projects->isSceneBusy(scene, kind);
    };
    services.chooseFile = sceneFileChoice(model);
    services.uploadMedia = sceneMediaUpload(model);
    services.activityText = [held = QPointer<AppModel>(&model)] { return held ? held->activityText() : QString(); };
    services.videoInputModes = [editing] {
        // The allowed modes are read from the edit tool's own description, following the path
        // properties, patch, properties, video_ref_mode, enum. Without the editing object the list
        // is empty.
        return editing ? editing->storyboardToolOptions(QStringLiteral("editScene"), QStringLiteral("edit_scene"),
                             {QStringLiteral("properties"), QStringLiteral("patch"), QStringLiteral("properties"),
                                 QStringLiteral("video_ref_mode"), QStringLiteral("enum")},
                             {})
                       : QStringList();
    };
    services.supportsClipTrimming = [editing] { return editing && editing->supportsClipTrimming(); };
    return services;
}

SceneDetailModel::SceneDetailModel(Setup setup, Services services, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_services(std::move(services))
    , m_edits(sceneEdits(m_setup.scene))
    , m_tab(m_setup.tab)
    , m_imagePromptFromPreview(m_setup.scene.imagePrompt.isEmpty() && !m_setup.scene.promptPreview.isEmpty())
{
    // Kept calls and running generations change outside the editor. Passing their signals on as
    // changed makes the view ask again for button states that are computed on demand, such as
    // startKept() and regenerateBlock().
    if (m_services.keptStarts)
        connect(m_services.keptStarts, &SavedWork::changed, this, &SceneDetailModel::changed);
    if (m_services.generations)
        connect(m_services.generations, &AppModel::generationChanged, this, &SceneDetailModel::changed);
}

void SceneDetailModel::appear()
{
    // The price slots are cancelled before the refreshes below, because refreshPrice() returns
    // early while a slot still carries the same key. This is how a new appearance asks for the
    // prices again.
    m_imagePrice.cancel();
    m_videoPrice.cancel();
    m_load.start([this](CancellationToken) { return load(); });
    refreshImagePrice();
    refreshVideoPrice();
}

QCoro::Task<> SceneDetailModel::load()
{
    // Taken before the first wait: after it, this may point to a destroyed model, and only the
    // weak pointer can tell.
    const QPointer<SceneDetailModel> self(this);
    if (m_services.selectScene)
        m_services.selectScene(m_setup.scene.id);
    try {
        if (m_services.reloadScene)
            co_await m_services.reloadScene(m_setup.scene);
    } catch (...) {
        // A refresh that failed leaves the values the editor was opened with.
        if (isCancellation(std::current_exception()))
            throw;
    }
    // Nothing of the model may be read above this test once the reload has returned.
    if (!self)
        co_return;
    std::optional<StoryboardScene> refreshed;
    if (m_services.scenes) {
        for (const StoryboardScene &scene : m_services.scenes()) {
            if (scene.id == m_setup.scene.id) {
                refreshed = scene;
                break;
            }
        }
    }
    // The edits are replaced as a whole by the refreshed scene. When the scene is not in the list,
    // the opening values stay and only the cast is worked out, since the constructor does not fill
    // it in through sceneCastIDs().
    if (refreshed)
        applyScene(*refreshed);
    else
        m_edits.castIDs = sceneCastIDs(m_setup.scene, m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{});
    // Opens the setters, which refuse until now so that the reload cannot overwrite something
    // typed early. It is set before touched(), whose dirty check takes it into account.
    m_loaded = true;
    const QString image = settledSourceID(m_setup.imageSourceID, m_setup.imageSources);
    const QString video = settledSourceID(m_setup.videoSourceID, m_setup.videoSources);
    // Speech has no price to refresh, so its source is stored directly; the image and video ids go
    // through their setters, which ask for a price when the id changed.
    m_setup.speechSourceID = settledSourceID(m_setup.speechSourceID, m_setup.speechSources);
    setImageSourceID(image);
    setVideoSourceID(video);
    touched();
}

void SceneDetailModel::applyScene(const StoryboardScene &scene)
{
    m_edits = sceneEdits(scene);
    m_edits.castIDs = sceneCastIDs(scene, m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{});
    // Remembers that the scene has no image prompt of its own but does have a preview.
    // setImagePrompt() clears the mark at the first real change, and pendingSave() hands it on to
    // the save.
    m_imagePromptFromPreview = scene.imagePrompt.isEmpty() && !scene.promptPreview.isEmpty();
}

StoryboardScene SceneDetailModel::base() const
{
    // The live list wins over the scene the editor was opened with, so comparisons and later
    // actions see what a save or reload has brought in. A scene missing from the list falls back
    // to the opening copy.
    if (m_services.scenes) {
        for (const StoryboardScene &scene : m_services.scenes()) {
            if (scene.id == m_setup.scene.id)
                return scene;
        }
    }
    return m_setup.scene;
}

bool SceneDetailModel::hasUnsavedChanges() const
{
    // Compared with the current scene, not the opened one, so the result can change without an
    // edit when the film's scene does.
    return tessary::hasUnsavedChanges(m_edits, base(),
        m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{}, m_setup.embedded, m_loaded);
}

bool SceneDetailModel::edit()
{
    return m_loaded;
}

void SceneDetailModel::touched()
{
    const bool dirty = hasUnsavedChanges();
    // dirtyChanged marks a transition, not each edit: the first edit that makes the state dirty
    // emits it, a second one that leaves it dirty emits only changed. Only an embedded editor
    // announces it, though m_dirty is tracked in both cases.
    if (dirty != m_dirty) {
        m_dirty = dirty;
        if (m_setup.embedded)
            emit dirtyChanged(dirty);
    }
    emit changed();
}

bool SceneDetailModel::setImagePrompt(const QString &text)
{
    if (!edit())
        return false;
    // Setting the same text again is accepted but changes nothing, so a view writing its own value
    // back does not start a round of signals.
    if (text != m_edits.imagePrompt) {
        m_edits.imagePrompt = text;
        m_imagePromptFromPreview = false;
        touched();
    }
    return true;
}

bool SceneDetailModel::setVideoPrompt(const QString &text)
{
    if (!edit())
        return false;
    if (text != m_edits.videoPrompt) {
        m_edits.videoPrompt = text;
        touched();
    }
    return true;
}

bool SceneDetailModel::setDuration(qint64 seconds)
{
    if (!edit())
        return false;
    if (seconds != m_edits.duration) {
        m_edits.duration = seconds;
        // The clip's price was for the old length; it is asked again with the next source or appearance.
        m_videoPrice.cancel();
        // The amount and the waiting mark are cleared along with the request, so the view shows
        // neither the old price nor an endless wait.
        m_videoCost.reset();
        m_videoPriceLoading = false;
        touched();
    }
    return true;
}

bool SceneDetailModel::setDialogue(std::vector<StoryboardDialogueLine> dialogue)
{
    if (!edit())
        return false;
    // Stored without comparing, so each accepted call signals, even with equal lines.
    m_edits.dialogue = std::move(dialogue);
    touched();
    return true;
}

bool SceneDetailModel::setReferenceMode(const QString &mode)
{
    if (!edit())
        return false;
    if (mode != m_edits.referenceMode) {
        m_edits.referenceMode = mode;
        // The reference mode drops the clip's price in the same way as the length does; the image
        // price is left alone.
        m_videoPrice.cancel();
        m_videoCost.reset();
        m_videoPriceLoading = false;
        touched();
    }
    return true;
}

bool SceneDetailModel::setOwnAudio(bool own)
{
    if (!edit())
        return false;
    if (own != m_edits.ownAudio) {
        m_edits.ownAudio = own;
        touched();
    }
    return true;
}

bool SceneDetailModel::setCastIDs(QSet<QString> ids)
{
    if (!edit())
        return false;
    if (ids != m_edits.castIDs) {
        m_edits.castIDs = std::move(ids);
        touched();
    }
    return true;
}

std::optional<GenerationSourceOption> SceneDetailModel::selectedImageSource() const
{
    return sourceInEffect(m_setup.imageSourceID, m_setup.imageSources);
}

std::optional<GenerationSourceOption> SceneDetailModel::selectedVideoSource() const
{
    return sourceInEffect(m_setup.videoSourceID, m_setup.videoSources);
}

std::optional<GenerationSourceOption> SceneDetailModel::selectedSpeechSource() const
{
    return sourceInEffect(m_setup.speechSourceID, m_setup.speechSources);
}

std::vector<StoryboardDialogueLine> SceneDetailModel::spokenLines() const
{
    return tessary::spokenLines(m_edits.dialogue);
}

SceneAudioMode SceneDetailModel::audioMode() const
{
    // Works from the edited lines, so adding or removing spoken text changes the mode before
    // anything is saved.
    return sceneAudioMode(m_setup.project.outputMode, m_setup.scene, !spokenLines().empty());
}

std::optional<StoryboardCharacter> SceneDetailModel::voiceCharacter() const
{
    // Uses the cast ticked in the editor, which may differ from the saved one.
    return tessary::voiceCharacter(spokenLines(), characters(), m_edits.castIDs);
}

bool SceneDetailModel::canGenerateVoiceover() const
{
    return m_services.generateSpeech && selectedSpeechSource().has_value() && !spokenLines().empty();
}

void SceneDetailModel::generateVoiceover()
{
    // Repeats the button's condition, which also guarantees that the source dereferenced below
    // exists.
    if (!canGenerateVoiceover())
        return;
    const std::optional<StoryboardCharacter> voice = voiceCharacter();
    // The spoken text comes from the unsaved edits. When no character supplies a voice, the voice
    // id is passed empty.
    m_services.generateSpeech(m_setup.scene, voiceoverText(spokenLines()), voice ? voice->voiceID : QString(),
        *selectedSpeechSource());
}

void SceneDetailModel::setImageSourceID(const QString &id)
{
    if (id == m_setup.imageSourceID)
        return;
    m_setup.imageSourceID = id;
    // A new id need not mean a new price request: if the source in effect is the same, the key in
    // refreshPrice() is unchanged and the shown price stays.
    refreshImagePrice();
    emit changed();
}

void SceneDetailModel::setVideoSourceID(const QString &id)
{
    if (id == m_setup.videoSourceID)
        return;
    m_setup.videoSourceID = id;
    refreshVideoPrice();
    emit changed();
}

void SceneDetailModel::setSpeechSourceID(const QString &id)
{
    if (id == m_setup.speechSourceID)
        return;
    m_setup.speechSourceID = id;
    emit changed();
}

void SceneDetailModel::setSelectedTab(SceneInspectorTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit changed();
}

void SceneDetailModel::refreshImagePrice()
{
    refreshPrice(StoryboardMediaType::image);
}

void SceneDetailModel::refreshVideoPrice()
{
    refreshPrice(StoryboardMediaType::video);
}

void SceneDetailModel::refreshPrice(StoryboardMediaType kind)
{
    const bool image = kind == StoryboardMediaType::image;
    // The references select one of two parallel sets of fields, so the image and clip prices are
    // requested and cancelled independently.
    KeyedTaskSlot<QString> &slot = image ? m_imagePrice : m_videoPrice;
    std::optional<double> &cost = image ? m_imageCost : m_videoCost;
    bool &loading = image ? m_imagePriceLoading : m_videoPriceLoading;
    const std::optional<GenerationSourceOption> source = image ? selectedImageSource() : selectedVideoSource();
    // The key joins the source's identity with a fingerprint of the opened scene. While both are
    // the same, a repeated refresh neither asks again nor clears the price on show.
    const QString key = (source ? source->identity() : QString()) + u'\n' + sceneMediaFingerprint(m_setup.scene);
    if (slot.key() == key)
        return;
    // Only project-engine sources are quoted. For others the slot is emptied too, so that an
    // answer for the previous source cannot appear under the new one.
    if (!source || !source->isProjectEngine() || !m_services.quoteSceneStart) {
        slot.cancel();
        cost.reset();
        loading = false;
        return;
    }
    // The old amount goes before the new request starts, so a price is never shown beside a source
    // it was not quoted for.
    cost.reset();
    loading = true;
    // Copied so that the request works on its own function and its own scene, without reading the
    // model while it runs; only the result handler touches the fields.
    auto quote = m_services.quoteSceneStart;
    slot.start(
        key,
        [quote, scene = m_setup.scene, kind](CancellationToken) { return shownSceneStartPrice(quote, scene, kind); },
        [this, image](std::optional<double> price) {
            (image ? m_imageCost : m_videoCost) = price;
            (image ? m_imagePriceLoading : m_videoPriceLoading) = false;
            emit changed();
        });
}

std::vector<StoryboardCharacter> SceneDetailModel::characters() const
{
    return m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{};
}

QStringList SceneDetailModel::videoInputModes() const
{
    return tessary::videoInputModes(m_services.videoInputModes ? m_services.videoInputModes() : QStringList());
}

bool SceneDetailModel::canTrim() const
{
    // The file has to exist as well as the server's support, which is asked on each call because
    // it can change with the connection.
    return scene().hasVideo && scene().videoURL && m_services.supportsClipTrimming && m_services.supportsClipTrimming();
}

bool SceneDetailModel::canSave() const
{
    return m_loaded && m_services.saveScene && canSaveScene(m_edits, m_saving);
}

SceneSave SceneDetailModel::pendingSave() const
{
    // Built from the edits at the moment of saving and measured against the current scene, not the
    // opened one.
    return sceneSave(m_edits, m_imagePromptFromPreview, base(), characters(), m_setup.embedded);
}

QCoro::Task<bool> SceneDetailModel::runSave()
{
    const QPointer<SceneDetailModel> self(this);
    // Set before the service is called: canSave() and regenerateBlock() both take this flag into
    // account while the save is under way.
    m_saving = true;
    emit changed();
    bool saved = false;
    try {
        saved = co_await m_services.saveScene(m_setup.scene, pendingSave());
    } catch (...) {
        saved = false;
    }
    // Throwing, where false would also be possible, makes save() and saveAndGenerate() leave
    // without touching members of the destroyed model.
    if (!self)
        throw CancellationError();
    m_saving = false;
    emit changed();
    co_return saved;
}

QCoro::Task<bool> SceneDetailModel::save()
{
    if (!canSave())
        co_return false;
    const QPointer<SceneDetailModel> self(this);
    bool saved = false;
    try {
        saved = co_await runSave();
    } catch (const CancellationError &) {
        co_return false;
    }
    // Checked again, as listeners of the changed signal emitted at the end of runSave() may have
    // closed the editor. A failed save leaves it open with its edits.
    if (self && saved)
        emit closeRequested();
    co_return saved;
}

SceneRegenerateBlock SceneDetailModel::regenerateBlock(bool video) const
{
    const StoryboardMediaType kind = video ? StoryboardMediaType::video : StoryboardMediaType::image;
    // A missing generate service counts as having no source.
    const bool hasSource = (video ? selectedVideoSource() : selectedImageSource()).has_value() && m_services.generate;
    const SceneRegenerateBlock block = sceneRegenerateBlock(hasSource, video ? m_edits.videoPrompt : m_edits.imagePrompt,
        m_services.generationBusy && m_services.generationBusy(),
        m_services.sceneBusy && m_services.sceneBusy(m_setup.scene, kind), m_saving || !m_loaded);
    // An input the tool does not take outranks the other blocks, so a busy scene with such a file
    // reports the file. Only a missing source comes first, since there is then no tool to judge
    // the inputs by.
    if (video && block != SceneRegenerateBlock::noSource && untakenInputs())
        return SceneRegenerateBlock::untakenInputs;
    return block;
}

std::optional<QString> SceneDetailModel::untakenInputs() const
{
    // With no source there is nothing to compare the inputs with, so no message is given.
    if (!selectedVideoSource())
        return std::nullopt;
    const std::optional<RouterError> untaken = untakenSceneInputs(m_inputs, selectedVideoCapabilities());
    return untaken ? std::optional<QString>(untaken->message()) : std::nullopt;
}

bool SceneDetailModel::startKept(bool video) const
{
    return m_services.startKept && m_services.startKept(base(), video ? StoryboardMediaType::video : StoryboardMediaType::image);
}

HeldCallButton SceneDetailModel::startHeld(bool video) const
{
    if (!startKept(video))
        return HeldCallButton::none;
    // When the service that picks the button is absent, a kept start offers Check again.
    return m_services.heldStart ? m_services.heldStart(base(), video ? StoryboardMediaType::video : StoryboardMediaType::image)
                                : HeldCallButton::checkAgain;
}

void SceneDetailModel::lookInMyWork(QWidget *from) const
{
    if (m_services.lookInMyWork)
        m_services.lookInMyWork(from);
}

void SceneDetailModel::putAwayStart(bool video)
{
    // Only a call whose button is Look in My work can be put away; one that can still be checked
    // again is left as it is.
    if (startHeld(video) != HeldCallButton::lookInMyWork || !m_services.putAwayStart)
        return;
    m_services.putAwayStart(base(), video ? StoryboardMediaType::video : StoryboardMediaType::image);
    emit changed();
}

bool SceneDetailModel::canCheckAgainStart(bool video) const
{
    // A kept start cannot be sent again while another generation is running.
    return startKept(video) && !(m_services.generationBusy && m_services.generationBusy());
}

void SceneDetailModel::makeAnotherStart(bool video)
{
    // Clears the way for a new start but does not begin one: once startKept() is false,
    // saveAndGenerate() takes its ordinary path.
    if (m_services.makeAnotherStart)
        m_services.makeAnotherStart(base(), video ? StoryboardMediaType::video : StoryboardMediaType::image);
    emit changed();
}

QCoro::Task<bool> SceneDetailModel::saveAndGenerate(bool video)
{
    // Check again: the kept start as it was sent, nothing saved or priced anew; one that is never sent again is
    // looked for in My work instead (its button's own press), nothing sent.
    if (startKept(video)) {
        // The kept start is handled in full inside this branch, so a held call never leads on to
        // the save and the new start below.
        if (startHeld(video) != HeldCallButton::checkAgain)
            co_return false;
        if (!canCheckAgainStart(video) || !m_services.checkAgainStart)
            co_return false;
        co_return m_services.checkAgainStart(base(), video ? StoryboardMediaType::video : StoryboardMediaType::image);
    }
    const std::optional<GenerationSourceOption> source = video ? selectedVideoSource() : selectedImageSource();
    // Checked before the save, so that a press that cannot lead to a generation does not write the
    // scene either.
    if (!source || regenerateBlock(video) != SceneRegenerateBlock::none || !m_services.saveScene)
        co_return false;
    bool saved = false;
    try {
        saved = co_await runSave();
    } catch (const CancellationError &) {
        co_return false;
    }
    // Generation works from the stored scene, so it is not started when the edits did not get
    // there.
    if (!saved)
        co_return false;
    // The tool may have changed while the scene was saved: a file it cannot take stops the clip before its price.
    if (video && untakenInputs()) {
        emit changed();
        co_return false;
    }
    // The scene as the server holds it after the save's reload, with the prompt just saved; a clip takes what the
    // chosen tool accepts, which is all the person gave.
    const SceneModelInputs inputs = video ? sentSceneInputs(m_inputs, selectedVideoCapabilities()) : SceneModelInputs{};
    m_services.generate(base(), video ? StoryboardMediaType::video : StoryboardMediaType::image, *source, inputs);
    co_return true;
}

QCoro::Task<std::optional<QString>> SceneDetailModel::chooseFileOf(StoryboardMediaType kind)
{
    if (!m_services.chooseFile)
        co_return std::nullopt;
    const QPointer<SceneDetailModel> self(this);
    // The refusal of an earlier file is dropped as soon as a new choice begins, so closing the
    // chooser leaves no message behind.
    m_uploadRefusal.reset();
    emit changed();
    const std::optional<QString> file = co_await chooseUploadFile(m_services.chooseFile, kind);
    if (!self || !file)
        co_return std::nullopt;
    // The file is examined before anything is sent or added. A refused one is returned as no file,
    // and its reason is kept in m_uploadRefusal for the view.
    const std::optional<QString> refusal = co_await sceneUploadRefusal(*file, kind);
    if (!self)
        co_return std::nullopt;
    if (refusal) {
        m_uploadRefusal = refusal;
        emit changed();
        co_return std::nullopt;
    }
    co_return file;
}

QCoro::Task<> SceneDetailModel::upload(StoryboardMediaType kind)
{
    // Entries are kept by media kind, so a frame and a clip can upload side by side while a second
    // upload of the same kind is ignored.
    if (uploading(kind) || !m_services.chooseFile || !m_services.uploadMedia)
        co_return;
    const QPointer<SceneDetailModel> self(this);
    // Marked from before the file is chosen until the upload ends, which also prevents a second
    // chooser of that kind.
    m_uploads.insert(int(kind));
    emit changed();
    const std::optional<QString> file = co_await chooseFileOf(kind);
    if (!self)
        co_return;
    if (file) {
        // Noted before sending so that a message already standing there is not taken for this
        // upload's failure. If it read A before and reads B after a failed upload, B is shown; if
        // it still reads A, nothing is added.
        const QString before = m_services.activityText ? m_services.activityText() : QString();
        bool sent = false;
        try {
            sent = co_await m_services.uploadMedia(m_setup.scene, *file, kind);
        } catch (...) {
            // The upload reports its own failure.
        }
        if (!self)
            co_return;
        // Its failure is said here too, where the file was chosen (the status line may be out of sight).
        const QString said = m_services.activityText ? m_services.activityText() : QString();
        if (!sent && !said.isEmpty() && said != before)
            m_uploadRefusal = said;
    }
    // Reached with or without a file and after a failure, so the kind becomes available again
    // whenever the model still exists.
    m_uploads.remove(int(kind));
    emit changed();
}

std::optional<VideoToolCapabilities> SceneDetailModel::selectedVideoCapabilities() const
{
    const std::optional<GenerationSourceOption> source = selectedVideoSource();
    if (!source || !m_services.videoCapabilities)
        return std::nullopt;
    // Not stored: each caller gets the rules of the source selected at that moment.
    return m_services.videoCapabilities(*source);
}

QCoro::Task<> SceneDetailModel::addVideoReference(ReferenceRole role)
{
    // This flag is shared by references, element files and voice samples, so only one chooser for
    // clip inputs is open at a time.
    if (m_choosingInput)
        co_return;
    const QPointer<SceneDetailModel> self(this);
    m_choosingInput = true;
    const std::optional<QString> file = co_await chooseFileOf(sceneInputFileKind(role));
    if (!self)
        co_return;
    m_choosingInput = false;
    // The tool may have changed while the file was chosen: its rules are read now.
    if (file) {
        if (const std::optional<VideoToolCapabilities> capabilities = selectedVideoCapabilities())
            addSceneInputReference(m_inputs, *capabilities, role, QUrl::fromLocalFile(*file));
    }
    emit changed();
}

void SceneDetailModel::removeVideoReference(QUuid id)
{
    removeSceneInputReference(m_inputs, id);
    emit changed();
}

void SceneDetailModel::addKlingElement()
{
    if (const std::optional<VideoToolCapabilities> capabilities = selectedVideoCapabilities()) {
        // Signals only when an element was really added; a refusal by the tool's limits leaves the
        // view as it is.
        if (addSceneInputElement(m_inputs, *capabilities))
            emit changed();
    }
}

void SceneDetailModel::setKlingElementName(QUuid id, const QString &name)
{
    for (KlingElementDraft &element : m_inputs.elements) {
        // An unchanged name is skipped, so a text field writing back its own value causes no
        // signal.
        if (element.id == id && element.name != name) {
            element.name = name;
            emit changed();
        }
    }
}

QCoro::Task<> SceneDetailModel::addKlingElementFile(QUuid elementID, bool video)
{
    // Capabilities are required before the chooser opens and read again afterwards, so the file is
    // judged by the tool selected when it is added.
    if (m_choosingInput || !selectedVideoCapabilities())
        co_return;
    const QPointer<SceneDetailModel> self(this);
    m_choosingInput = true;
    const std::optional<QString> file =
        co_await chooseFileOf(video ? StoryboardMediaType::video : StoryboardMediaType::image);
    if (!self)
        co_return;
    m_choosingInput = false;
    if (file) {
        if (const std::optional<VideoToolCapabilities> capabilities = selectedVideoCapabilities())
            addSceneInputElementFile(m_inputs, *capabilities, elementID, video, QUrl::fromLocalFile(*file));
    }
    emit changed();
}

void SceneDetailModel::removeKlingElement(QUuid id)
{
    removeSceneInputElement(m_inputs, id);
    emit changed();
}

void SceneDetailModel::removeKlingElementFile(QUuid elementID, QUuid id)
{
    removeSceneInputElementFile(m_inputs, elementID, id);
    emit changed();
}

QCoro::Task<> SceneDetailModel::addVoiceSample()
{
    // The limits in effect when the button was pressed.
    const std::optional<VideoToolCapabilities> capabilities = selectedVideoCapabilities();
    // The capabilities were copied above, so a source changed during the choice does not alter the
    // limits for this sample.
    if (m_choosingInput || !capabilities)
        co_return;
    const QPointer<SceneDetailModel> self(this);
    m_choosingInput = true;
    const std::optional<QString> file = co_await chooseFileOf(StoryboardMediaType::audio);
    if (!self)
        co_return;
    m_choosingInput = false;
    if (file)
        addSceneInputVoice(m_inputs, *capabilities, QUrl::fromLocalFile(*file));
    emit changed();
}

void SceneDetailModel::removeVoiceSample(QUuid id)
{
    removeSceneInputVoice(m_inputs, id);
    emit changed();
}

void SceneDetailModel::setNativeAudio(bool on)
{
    if (m_inputs.nativeAudio != on) {
        m_inputs.nativeAudio = on;
        emit changed();
    }
}

void SceneDetailModel::close()
{
    emit closeRequested();
}

QCoro::Task<bool> SceneDetailModel::deleteScene()
{
    // The flag turns a second press into false while the first deletion is still waiting.
    if (m_deleting || !m_services.deleteScene)
        co_return false;
    const QPointer<SceneDetailModel> self(this);
    m_deleting = true;
    emit changed();
    bool removed = false;
    try {
        removed = co_await m_services.deleteScene(m_setup.scene);
    } catch (...) {
        removed = false;
    }
    // The outcome is a local value, so it can still be returned after the model is gone; the flag
    // and the signals cannot be touched any more.
    if (!self)
        co_return removed;
    m_deleting = false;
    emit changed();
    // Closing is asked for only after a real deletion; after a failure the editor stays and the
    // scene can be deleted again.
    if (removed)
        emit closeRequested();
    co_return removed;
}

} // namespace tessary
