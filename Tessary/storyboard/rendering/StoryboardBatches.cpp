/*
 * Turns the missing portraits, frames, videos and voices of the open storyboard, and the
 * references ticked by the user, into a queue of batch items kept in the saved work. Each start
 * builds its items and hands them to enqueueStoryboardBatch, which stores the queue with its
 * approved credits; a deferred step then saves it and resumes the runner. The runner reaches the
 * rendering through the hooks set in attach, and its drop hook takes an item off and goes through
 * the same deferred step to the next. StoryboardProjects and StoryboardRendering must be attached
 * before this feature.
 */
#include "Tessary/storyboard/rendering/StoryboardBatches.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace tessary {

namespace {

// A prompt of the item's own text, trimmed, else the fallback unchanged.
QString promptOr(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

StoryboardBatches::StoryboardBatches(AppModel &model, StoryboardProjects &projects, StoryboardRendering &rendering)
    : QObject(nullptr)
    , m_model(&model)
    , m_projects(&projects)
    , m_rendering(&rendering)
{
}

// Calling it again returns the existing feature and leaves the hooks as they are.
StoryboardBatches *StoryboardBatches::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    auto *rendering = StoryboardRendering::of(model);
    // A missing feature is a mistake in the order of setup, so it throws at once instead of
    // leaving hooks that do nothing.
    if (!projects || !rendering)
        throw std::logic_error("StoryboardBatches needs StoryboardRendering attached first");
    auto *batches = new StoryboardBatches(model, *projects, *rendering);
    model.addFeature(batches);

    // The runner's starts: every item as a manual start would run it, without references or audio of its own.
    QPointer<StoryboardRendering> renders(rendering);
    AppModelHooks &hooks = model.hooks();
    hooks.generateForScene = [renders](const StoryboardScene &scene, CreationKind kind, const GenerationSourceOption &source,
                                 const QString &prompt) {
        // The hooks belong to the model and can be called after the rendering is gone; the guarded
        // pointer then reads null and the call does nothing. Every kind other than video is
        // rendered as an image here, as speech has its own hook.
        if (renders)
            renders->generateForScene(scene, kind == CreationKind::video ? StoryboardMediaType::video : StoryboardMediaType::image,
                source, prompt, {}, {}, {}, false);
    };
    hooks.generateSpeech = [renders](const StoryboardScene &scene, const QString &line, const QString &voiceID,
                               const GenerationSourceOption &source) {
        if (renders)
            renders->generateSpeech(scene, line, voiceID, source);
    };
    hooks.generatePortrait = [renders](const StoryboardCharacter &character, const QString &prompt,
                                 const GenerationSourceOption &source, std::optional<bool> storyboardPicture) {
        // An item that says nothing about a storyboard picture is drawn as an ordinary portrait.
        if (renders)
            renders->generatePortrait(character, prompt, source, false, storyboardPicture.value_or(false));
    };
    hooks.generateReference = [renders](const StoryboardReferenceSlot &slot, const QString &prompt,
                                  const GenerationSourceOption &source) {
        if (renders)
            renders->generateReference(slot.name, slot.prompt, slot.assetType, prompt, source, slot);
    };
    QPointer<StoryboardBatches> self(batches);
    hooks.dropStoryboardBatchItem = [self](const StoryboardBatchItem &item) {
        if (self)
            self->dropStoryboardBatchItem(item.id);
    };
    return batches;
}

StoryboardBatches *StoryboardBatches::of(const AppModel &model)
{
    return model.feature<StoryboardBatches>();
}

// Fills what all kinds of items share. The source is stored as plain fields rather than as a
// reference to an option, and the voice or the storyboard picture flag is added by the callers
// that need it.
StoryboardBatchItem StoryboardBatches::newItem(const QString &storyboardID, StoryboardBatchTargetKind kind,
    const QString &targetUID, qint64 position, const QString &prompt, const GenerationSourceOption &source) const
{
    StoryboardBatchItem item;
    item.id = QUuid::createUuid();
    item.createdAt = m_model->now();
    item.storyboardID = storyboardID;
    item.targetKind = kind;
    item.targetUID = targetUID;
    item.targetPosition = position;
    item.sourceProviderID = source.providerID;
    item.sourceProviderName = source.providerName;
    item.sourceToolName = source.toolName;
    item.sourceModel = source.model;
    item.prompt = prompt;
    return item;
}

// "Missing" depends on what is wanted. For a storyboard picture only the image and the portrait
// count, so a character with just a turnaround is listed; for a portrait, any picture at all,
// including a single angle, takes the character off the list.
std::vector<StoryboardCharacter> StoryboardBatches::charactersWithoutPicture(bool storyboardPicture) const
{
    std::vector<StoryboardCharacter> found;
    for (const StoryboardCharacter &character : m_projects->storyboardCharacters()) {
        const bool missing = storyboardPicture
            ? !character.imageURL && !character.portraitURL
            : !character.portraitURL && !character.imageURL && !character.turnaroundURL && character.angles.empty();
        if (missing)
            found.push_back(character);
    }
    return found;
}

// Gives nothing for a scene that already has audio or has no words to speak, so the caller can
// pass every scene through it.
std::optional<StoryboardBatchItem> StoryboardBatches::voiceBatchItem(const StoryboardScene &scene,
    const QString &storyboardID, const GenerationSourceOption &source) const
{
    if (scene.hasAudio)
        return std::nullopt;
    QStringList lines;
    for (const auto &line : scene.dialogue) {
        if (!line.text.isEmpty())
            lines.append(line.text);
    }
    // The lines are read as one text: "Hello.", an empty line and "Run!" become "Hello. Run!".
    // Lines of nothing but spaces pass the check above and are caught here.
    const auto text = nonEmptyTrimmed(lines.join(QLatin1Char(' ')));
    if (!text)
        return std::nullopt;
    const auto &characters = m_projects->storyboardCharacters();
    // Finds the first character that has a voice and whose name passes the test. Characters
    // without a voice are skipped, so a match always brings a usable voice id.
    const auto voiced = [&](const auto &named) {
        const auto found = std::find_if(characters.begin(), characters.end(),
            [&](const StoryboardCharacter &character) { return !character.voiceID.isEmpty() && named(character.name); });
        return found == characters.end() ? std::optional<QString>() : std::optional<QString>(found->voiceID);
    };
    std::optional<QString> voice;
    // An item carries one voice for the whole text, so only the first speaker is asked; the name
    // is compared without regard to case.
    if (!scene.speakers.isEmpty()) {
        const QString speaker = scene.speakers.front();
        voice = voiced([&](const QString &name) { return name.compare(speaker, Qt::CaseInsensitive) == 0; });
    }
    // When the first speaker is unknown or has no voice, a voiced character in the frame is used.
    // With several, the order of the storyboard's characters decides, not that of the frame.
    if (!voice)
        voice = voiced([&](const QString &name) { return scene.inFrame.contains(name); });
    StoryboardBatchItem item = newItem(storyboardID, StoryboardBatchTargetKind::sceneAudio, scene.uid, scene.position, *text, source);
    // May still be empty when nobody fits; the item is queued all the same.
    item.voiceID = voice;
    return item;
}

void StoryboardBatches::startPortraitBatch(const GenerationSourceOption &source, bool storyboardPicture,
    std::optional<double> approval)
{
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!storyboardID) {
        // With no storyboard open there is nothing to queue and nothing to tell the user, but this
        // call still clears an approval left over from an earlier batch if the queue is empty.
        enqueueStoryboardBatch({}, {}, std::nullopt);
        return;
    }
    std::vector<StoryboardBatchItem> items;
    for (const StoryboardCharacter &character : charactersWithoutPicture(storyboardPicture)) {
        // The prompt is the appearance, else the description, else the name, taking the first that
        // is not blank.
        QString prompt = character.appearance.trimmed();
        if (prompt.isEmpty())
            prompt = promptOr(character.description, character.name);
        StoryboardBatchItem item = newItem(*storyboardID, StoryboardBatchTargetKind::characterPortrait, character.id,
            character.index, prompt, source);
        // Set only when true; otherwise the field stays unset, which the portrait hook reads as
        // false.
        if (storyboardPicture)
            item.storyboardPicture = true;
        items.push_back(std::move(item));
    }
    enqueueStoryboardBatch(std::move(items), QStringLiteral("Every character already has a portrait."), approval);
}

void StoryboardBatches::startSceneBatch(StoryboardMediaType kind, const GenerationSourceOption &source,
    std::optional<double> approval)
{
    // Voices are chosen by dialogue and existing audio, not by the scene selection below, so they
    // take their own path.
    if (kind == StoryboardMediaType::audio) {
        startVoiceBatch(source);
        return;
    }
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!storyboardID) {
        enqueueStoryboardBatch({}, {}, std::nullopt);
        return;
    }
    const auto &scenes = m_projects->storyboardScenes();
    QPointer<StoryboardProjects> projects = m_projects;
    // The project engine does not animate voice-over scenes; another service does.
    const QStringList chosen = batchSceneIDs(scenes, kind,
        [projects](const StoryboardScene &scene, StoryboardMediaType media) { return projects && projects->isSceneBusy(scene, media); },
        source.isProjectEngine());
    const bool frames = kind == StoryboardMediaType::image;
    std::vector<StoryboardBatchItem> items;
    for (const StoryboardScene &scene : scenes) {
        // Going through the scenes and not the chosen ids gives the queue the storyboard's order
        // and has each scene's prompts at hand.
        if (!chosen.contains(scene.uid))
            continue;
        const QString prompt = promptOr(frames ? scene.imagePrompt : scene.videoPrompt, scene.promptPreview);
        items.push_back(newItem(*storyboardID, frames ? StoryboardBatchTargetKind::sceneImage : StoryboardBatchTargetKind::sceneVideo,
            scene.uid, scene.position, prompt, source));
    }
    enqueueStoryboardBatch(std::move(items),
        frames ? QStringLiteral("Every scene already has a frame.") : QStringLiteral("Every scene already has a video."),
        approval);
}

void StoryboardBatches::startVoiceBatch(const GenerationSourceOption &source)
{
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!storyboardID)
        return;
    std::vector<StoryboardBatchItem> items;
    // Scenes that are silent or already voiced drop out here; if all of them do, the message below
    // is shown instead of starting a batch.
    for (const StoryboardScene &scene : m_projects->storyboardScenes()) {
        if (auto item = voiceBatchItem(scene, *storyboardID, source))
            items.push_back(std::move(*item));
    }
    enqueueStoryboardBatch(std::move(items), QStringLiteral("Every scene with dialogue already has a voice track."));
}

void StoryboardBatches::startReferenceBatch(const std::vector<StoryboardReferenceSlot> &ticked,
    const GenerationSourceOption &source)
{
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!storyboardID)
        return;
    std::vector<StoryboardBatchItem> items;
    // A reference has no place among the scenes, so its position is 0 and the slot's id alone
    // names the target.
    for (const StoryboardReferenceSlot &slot : ticked)
        items.push_back(newItem(*storyboardID, StoryboardBatchTargetKind::referenceSlot, slot.id(), 0, slot.prompt, source));
    enqueueStoryboardBatch(std::move(items), QStringLiteral("Choose at least one suggested reference."));
}

// Sets the whole queue rather than adding to it. An empty list leaves a queue that is already
// there untouched, and its approval too, since the items still waiting run under it.
void StoryboardBatches::enqueueStoryboardBatch(std::vector<StoryboardBatchItem> items, const QString &emptyMessage,
    std::optional<double> approval)
{
    SavedWork &saved = m_model->savedWork();
    if (items.empty()) {
        // A confirmed batch whose scenes or characters were all done or busy meanwhile: its approval would let a
        // later batch that approves nothing of its own (the rail's portraits) draw without asking.
        if (saved.storyboardBatchItems().empty())
            m_projects->setBatchApprovedCredits(std::nullopt);
        // An empty message means the caller wants no notice, as when no storyboard is open.
        if (!emptyMessage.isEmpty())
            m_model->setActivityText(m_model->localized(emptyMessage));
        return;
    }
    // Written before the runner takes the first item (on the event loop's next turn).
    m_projects->setBatchApprovedCredits(approval);
    saved.setStoryboardBatchItems(std::move(items));
    // The new queue starts with no item marked as active, because a mark from the previous queue
    // would name an item that is not in this one.
    saved.setActiveStoryboardBatchItemID(std::nullopt);
    saveAndCarryOn();
}

// Works on a copy of the queue and writes it back. An id that is no longer queued removes nothing,
// but the active mark is still cleared and the queue carries on, so dropping an item twice does
// not stall it.
void StoryboardBatches::dropStoryboardBatchItem(const QUuid &id)
{
    SavedWork &saved = m_model->savedWork();
    auto items = saved.storyboardBatchItems();
    std::erase_if(items, [&](const StoryboardBatchItem &item) { return item.id == id; });
    saved.setStoryboardBatchItems(std::move(items));
    saved.setActiveStoryboardBatchItemID(std::nullopt);
    saveAndCarryOn();
}

void StoryboardBatches::saveAndCarryOn()
{
    // From the event loop, not inside the caller, which may be the runner itself. The file is written before the
    // next item starts, so a restart never finds an item that was already taken off.
    QTimer::singleShot(0, this, [this] {
        // The timer has this object as its context, so Qt drops the pending call if the object is
        // destroyed first; this check covers a model or projects that went away before the event
        // loop came round.
        if (!m_model || !m_projects)
            return;
        m_projects->saveStoryboardBatch();
        m_model->savedWork().resumeStoryboardBatch();
    });
}

} // namespace tessary
