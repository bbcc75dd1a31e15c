#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace tessary {

// Where finished media goes when it is not for the scene itself. Stored as the case name.
enum class StoryboardAttachmentDestination { scene, characterPortrait, characterAngle, boardReference };

[[nodiscard]] QString storyboardAttachmentDestinationText(StoryboardAttachmentDestination destination);
[[nodiscard]] std::optional<StoryboardAttachmentDestination> storyboardAttachmentDestinationFromText(QStringView text);

// The provider name of media a person uploaded for a scene (their own frame, clip or voice track), as the upload hands
// it to the attach step: it was never rendered, and its failure to attach is said as an upload's.
inline constexpr char kUploadedMediaProvider[] = "Uploaded";

// What is said of a person's own picture, clip or voice track for the scene numbered `sceneNumber`: when the service
// lists no tool that attaches it (said before anything is uploaded: "Vemaris cannot attach a picture of yours to scene
// 2, so nothing was uploaded."), and when the upload went but the attach did not ("The picture was uploaded, but
// Vemaris could not attach it to scene 2.").
[[nodiscard]] QString uploadedMediaUnattachableText(StoryboardMediaType kind, qint64 sceneNumber);
[[nodiscard]] QString uploadedMediaUnattachedText(StoryboardMediaType kind, qint64 sceneNumber);

// Where a finished picture, clip or sound is to be attached. Stored inside pending imports and pending
// generations, so its JSON form is fixed: the field names as keys, absent optionals left out.
struct StoryboardAttachmentTarget {
    QString workspaceID;
    QUuid workspaceProviderID;
    QString storyboardID;
    QString storyboardTitle;
    QString sceneUID;
    qint64 scenePosition = 0; // shown to a person as sceneNumber(scenePosition)
    StoryboardMediaType mediaType = StoryboardMediaType::image;
    std::optional<StoryboardAttachmentDestination> destination; // absent means the scene
    std::optional<QString> characterUID;
    std::optional<qint64> characterIndex;
    std::optional<QString> characterName;
    std::optional<QString> referenceLabel;
    std::optional<QString> referenceDescription;
    std::optional<QString> referenceAssetType;
    std::optional<StoryboardReferenceSlot> referenceSlot;
    std::optional<QString> renderPacketID;
    std::optional<QString> characterImageField;

    // Strict: none when a required key is missing, null or of another type, or an optional one has the wrong type.
    static std::optional<StoryboardAttachmentTarget> fromJSON(const JSONValue &value);
    [[nodiscard]] JSONValue toJSON() const;

    bool operator==(const StoryboardAttachmentTarget &) const = default;
};

} // namespace tessary
