/*
 * Holds the open storyboard's selection and content for AppModel, reading the kept selection once
 * at construction and announcing later updates through one shared changed() signal.
 */
#include "Tessary/model/OpenStoryboard.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/StateAssign.h"
#include "Tessary/platform/Defaults.h"

namespace tessary {

namespace {

constexpr char kSelectedStoryboardKey[] = "tessary.selectedStoryboard";

} // namespace

OpenStoryboard::OpenStoryboard(AppModel &model)
{
    const auto &defaults = model.environment().defaults;
    // Checked first so that a selection never stored stays empty rather than becoming whatever
    // text a missing key yields.
    if (defaults && defaults->contains(QString::fromLatin1(kSelectedStoryboardKey)))
        m_selectedStoryboardID = defaults->string(QString::fromLatin1(kSelectedStoryboardKey));
}

void OpenStoryboard::setSelectedStoryboardID(std::optional<QString> id)
{
    if (assignChanged(m_selectedStoryboardID, std::move(id)))
        emit changed();
}

void OpenStoryboard::setStoryboardContent(std::vector<StoryboardScene> scenes,
    std::vector<StoryboardCharacter> characters, std::vector<StoryboardReferenceSlot> referenceSlots)
{
    m_scenes = std::move(scenes);
    m_characters = std::move(characters);
    m_referenceSlots = std::move(referenceSlots);
    // Sent once all three lists are replaced, so listeners never see a mix of old and new content.
    emit changed();
}

} // namespace tessary
