#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

class AppModel;

// The storyboard that is open: its id (kept across launches in "tessary.selectedStoryboard") and the scenes,
// characters and reference slots the batch reads. Owned by AppModel (`model.openStoryboard()`).
class OpenStoryboard final : public QObject {
    Q_OBJECT

public:
    // Reads the kept selection from the model's settings.
    explicit OpenStoryboard(AppModel &model);

    [[nodiscard]] const std::optional<QString> &selectedStoryboardID() const { return m_selectedStoryboardID; }
    void setSelectedStoryboardID(std::optional<QString> id);
    [[nodiscard]] const std::vector<StoryboardScene> &storyboardScenes() const { return m_scenes; }
    [[nodiscard]] const std::vector<StoryboardCharacter> &storyboardCharacters() const { return m_characters; }
    [[nodiscard]] const std::vector<StoryboardReferenceSlot> &storyboardReferenceSlots() const { return m_referenceSlots; }
    [[nodiscard]] bool isEmpty() const { return m_scenes.empty() && m_characters.empty(); }
    void setStoryboardContent(std::vector<StoryboardScene> scenes, std::vector<StoryboardCharacter> characters,
        std::vector<StoryboardReferenceSlot> referenceSlots);

signals:
    void changed();

private:
    std::optional<QString> m_selectedStoryboardID;
    std::vector<StoryboardScene> m_scenes;
    std::vector<StoryboardCharacter> m_characters;
    std::vector<StoryboardReferenceSlot> m_referenceSlots;
};

} // namespace tessary
