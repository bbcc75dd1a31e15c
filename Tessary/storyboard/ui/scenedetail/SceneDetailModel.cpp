#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"

#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QPointer>

#include <exception>
#include <stdexcept>

namespace tessary {

SceneDetailModel::Services SceneDetailModel::Services::of(AppModel &model)
{
    Services services;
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
        if (!editing)
            throw std::runtime_error("The storyboard cannot be priced here.");
        co_return co_await editing->quoteSceneStart(std::move(scene), kind);
    };
    services.deleteScene = [editing](StoryboardScene scene) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->deleteScene(std::move(scene));
    };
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
}

void SceneDetailModel::appear()
{
    m_imagePrice.cancel();
    m_videoPrice.cancel();
    m_load.start([this](CancellationToken) { return load(); });
    refreshImagePrice();
    refreshVideoPrice();
}

QCoro::Task<> SceneDetailModel::load()
{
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
    if (refreshed)
        applyScene(*refreshed);
    else
        m_edits.castIDs = sceneCastIDs(m_setup.scene, m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{});
    m_loaded = true;
    const QString image = settledSourceID(m_setup.imageSourceID, m_setup.imageSources);
    const QString video = settledSourceID(m_setup.videoSourceID, m_setup.videoSources);
    m_setup.speechSourceID = settledSourceID(m_setup.speechSourceID, m_setup.speechSources);
    setImageSourceID(image);
    setVideoSourceID(video);
    touched();
}

void SceneDetailModel::applyScene(const StoryboardScene &scene)
{
    m_edits = sceneEdits(scene);
    m_edits.castIDs = sceneCastIDs(scene, m_services.characters ? m_services.characters() : std::vector<StoryboardCharacter>{});
    m_imagePromptFromPreview = scene.imagePrompt.isEmpty() && !scene.promptPreview.isEmpty();
}

StoryboardScene SceneDetailModel::base() const
{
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

void SceneDetailModel::setImageSourceID(const QString &id)
{
    if (id == m_setup.imageSourceID)
        return;
    m_setup.imageSourceID = id;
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
    KeyedTaskSlot<QString> &slot = image ? m_imagePrice : m_videoPrice;
    std::optional<double> &cost = image ? m_imageCost : m_videoCost;
    bool &loading = image ? m_imagePriceLoading : m_videoPriceLoading;
    const std::optional<GenerationSourceOption> source = image ? selectedImageSource() : selectedVideoSource();
    const QString key = (source ? source->identity() : QString()) + u'\n' + sceneMediaFingerprint(m_setup.scene);
    if (slot.key() == key)
        return;
    if (!source || !source->isProjectEngine() || !m_services.quoteSceneStart) {
        slot.cancel();
        cost.reset();
        loading = false;
        return;
    }
    cost.reset();
    loading = true;
    auto quote = m_services.quoteSceneStart;
    slot.start(
        key,
        [quote, scene = m_setup.scene, kind](CancellationToken) -> QCoro::Task<std::optional<double>> {
            try {
                co_return co_await quote(scene, kind);
            } catch (...) {
                if (isCancellation(std::current_exception()))
                    throw;
                co_return std::nullopt; // a price that cannot be had shows none
            }
        },
        [this, image](std::optional<double> price) {
            (image ? m_imageCost : m_videoCost) = price;
            (image ? m_imagePriceLoading : m_videoPriceLoading) = false;
            emit changed();
        });
}

void SceneDetailModel::close()
{
    emit closeRequested();
}

QCoro::Task<bool> SceneDetailModel::deleteScene()
{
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
    if (!self)
        co_return removed;
    m_deleting = false;
    emit changed();
    if (removed)
        emit closeRequested();
    co_return removed;
}

} // namespace tessary
