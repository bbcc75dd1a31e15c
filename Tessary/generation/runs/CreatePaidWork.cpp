/*
 * Derives from a creation's target the key that names the paid work and the place it belongs to.
 * Both functions branch on whether there is a storyboard target: without one, the key rests on
 * provider and kind, and the place stays empty.
 */
#include "Tessary/generation/runs/CreatePaidWork.h"

#include "Tessary/storyboard/data/StoryboardMediaType.h"

namespace tessary {

QString createPaidWorkKey(const QUuid &providerID, CreationKind kind,
    const std::optional<StoryboardAttachmentTarget> &target)
{
    if (!target)
        return QStringLiteral("create|") + providerID.toString(QUuid::WithoutBraces) + u'|' + rawValue(kind);
    // A target that names no destination is keyed as a scene.
    const StoryboardAttachmentDestination destination =
        target->destination.value_or(StoryboardAttachmentDestination::scene);
    QString piece;
    switch (destination) {
    case StoryboardAttachmentDestination::scene:
        piece = target->sceneUID;
        break;
    case StoryboardAttachmentDestination::characterPortrait:
    case StoryboardAttachmentDestination::characterAngle:
        // The uid wins over the name; uid "c1" with field "front" gives "c1/front".
        piece = target->characterUID.value_or(target->characterName.value_or(QString()))
            + u'/' + target->characterImageField.value_or(QString());
        break;
    case StoryboardAttachmentDestination::boardReference:
        piece = target->referenceSlot ? target->referenceSlot->name : target->referenceLabel.value_or(QString());
        break;
    }
    // The provider is not part of this key, so the same piece and media type give the same key on
    // whichever service.
    return QStringLiteral("storyboard|") + target->storyboardID + u'|' + storyboardAttachmentDestinationText(destination)
        + u'|' + piece + u'|' + storyboardMediaTypeText(target->mediaType);
}

PaidWorkPlace createPaidWorkPlace(const std::optional<StoryboardAttachmentTarget> &target)
{
    PaidWorkPlace place;
    if (!target)
        return place;
    place.film = target->storyboardID;
    if (!target->sceneUID.isEmpty())
        place.scene = target->sceneUID;
    // The first one present wins: slot, then label, then character name.
    if (target->referenceSlot)
        place.slot = target->referenceSlot->name;
    else if (target->referenceLabel)
        place.slot = target->referenceLabel;
    else if (target->characterName)
        place.slot = target->characterName;
    return place;
}

} // namespace tessary
