#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tessary {

// The work a confirmed call of the generation runs makes, as its receipt names it (the Create screen's image, video,
// music and voice, and every storyboard render that runs as one: a scene's frame, clip or speech, a portrait, a
// character view, a board reference).

// "create|<provider>|<kind>" for the Create screen's own work; for a storyboard render the film, what it fills (the
// scene, the character and its picture field, the reference slot) and the kind of media.
[[nodiscard]] QString createPaidWorkKey(const QUuid &providerID, CreationKind kind,
    const std::optional<StoryboardAttachmentTarget> &target);
// Where that work lives: the film, the scene and the slot (a character's name, a reference's label) of a storyboard
// render; nothing for the Create screen's own work.
[[nodiscard]] PaidWorkPlace createPaidWorkPlace(const std::optional<StoryboardAttachmentTarget> &target);

} // namespace tessary
