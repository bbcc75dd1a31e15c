#pragma once

#include "Tessary/storyboard/data/StoryboardBatchItem.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class StoryboardProjects;
class StoryboardRendering;

// Storyboard batches: many pieces of one kind made in a row on one source (portraits for the cast without a
// picture, frames or clips for the scenes without one, voice tracks for the scenes with dialogue, pictures for the
// suggested reference slots the person ticked). The queue lives in the core's saved work and its file; the core's
// runner starts its first item through the starts installed here, one at a time. A feature object attached after
// the rendering. Main thread only.
class StoryboardBatches final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and installs the runner's starts and its drop of a vanished target into the core
    // (std::logic_error when StoryboardRendering is not attached).
    static StoryboardBatches *attach(AppModel &model);
    [[nodiscard]] static StoryboardBatches *of(const AppModel &model);

    // The starts: nothing without an open storyboard; otherwise the items of the open storyboard in the order of
    // its lists, handed to enqueueStoryboardBatch with the kind's empty message. `approval` is the credits the
    // person confirmed for this batch (none: each item asks, or goes under the person's spend rule).
    void startPortraitBatch(const GenerationSourceOption &source, bool storyboardPicture,
        std::optional<double> approval = std::nullopt);
    // `audio` is the voice batch.
    void startSceneBatch(StoryboardMediaType kind, const GenerationSourceOption &source,
        std::optional<double> approval = std::nullopt);
    void startVoiceBatch(const GenerationSourceOption &source);
    void startReferenceBatch(const std::vector<StoryboardReferenceSlot> &ticked, const GenerationSourceOption &source);

    // No items: the empty message on the status line, the queue left alone (with its approval; without a queue no
    // approval is left). Otherwise the queue is replaced, `approval` becomes the batch's (an earlier one never carries
    // over), the active item cleared, and in a task the file written before the runner starts the first item.
    void enqueueStoryboardBatch(std::vector<StoryboardBatchItem> items, const QString &emptyMessage,
        std::optional<double> approval = std::nullopt);
    // Takes every item with the id off the queue, clears the active item, then in a task saves and carries on.
    void dropStoryboardBatchItem(const QUuid &id);

    // The cast a portrait batch makes pictures for: with the flag, those without a main picture or portrait;
    // without it, those with no picture at all.
    [[nodiscard]] std::vector<StoryboardCharacter> charactersWithoutPicture(bool storyboardPicture) const;
    // A scene's voice item: none when it has a voice track or no spoken text. The voice is the first speaker's
    // (names compared ignoring case), else the first in-frame character's (names exact), of those with a voice.
    [[nodiscard]] std::optional<StoryboardBatchItem> voiceBatchItem(const StoryboardScene &scene,
        const QString &storyboardID, const GenerationSourceOption &source) const;

private:
    StoryboardBatches(AppModel &model, StoryboardProjects &projects, StoryboardRendering &rendering);

    [[nodiscard]] StoryboardBatchItem newItem(const QString &storyboardID, StoryboardBatchTargetKind kind,
        const QString &targetUID, qint64 position, const QString &prompt, const GenerationSourceOption &source) const;
    // Saves the queue as it is, then runs the core's runner step (whether the write worked or not).
    void saveAndCarryOn();

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<StoryboardRendering> m_rendering;
};

} // namespace tessary
