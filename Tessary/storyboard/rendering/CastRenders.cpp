// Renders for the cast, the reference board and a scene's voice on a chosen service: each start names where the
// finished file goes (the attachment target) and hands the request to the external render; the generation run
// attaches the result. Also the upload that fills a suggested reference slot with a picture of the person's own.
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QDateTime>
#include <QFileInfo>

namespace tessary {

namespace {

// Pictures carry a duration too, since startExternalRender copies durationSeconds into the draft
// for pictures and speech alike.
constexpr qint64 kPictureSeconds = 5;

// What every start names: the service, the prompt, the kind of file and where the finished file goes.
ExternalRenderRequest renderRequest(StoryboardAttachmentTarget target, const GenerationSourceOption &source,
    const QString &prompt, StoryboardMediaType media, QString uid, qint64 position,
    StoryboardAttachmentDestination destination)
{
    // The target is moved in first and five of its fields are then written over, so a caller's own
    // uid, position, media type or destination would be lost, while storyboard placement and
    // character fields survive. The media kind goes in twice: request.media picks the kind of
    // creation, target.mediaType travels with the attachment.
    ExternalRenderRequest request;
    request.source = source;
    request.prompt = prompt;
    request.media = media;
    request.target = std::move(target);
    request.target.sceneUID = std::move(uid);
    request.target.scenePosition = position;
    request.target.mediaType = media;
    request.target.destination = destination;
    return request;
}

} // namespace

// A portrait belongs to no scene, so the character's id and index take the places of scene uid and
// position. Its destination also keeps it off the render packet route, which leaves firstFrame as
// the way a picture reaches the service.
void StoryboardRendering::generatePortrait(const StoryboardCharacter &character, const QString &prompt,
    const GenerationSourceOption &source, bool usePictureAsReference, bool storyboardPicture)
{
    ExternalRenderRequest request = renderRequest({}, source, prompt, StoryboardMediaType::image, character.id,
        character.index, StoryboardAttachmentDestination::characterPortrait);
    request.target.characterUID = character.id;
    request.target.characterIndex = character.index;
    // Named in what is kept of the call (Activity's "Portrait · Anna").
    request.target.characterName = character.name;
    // The character fields must be set before this call: on a refusal, renderDestination builds
    // the batch hold from this target. Returning here also leaves a running generation alone, as
    // only runExternalRenderTask cancels it.
    const auto destination = renderDestination(QStringLiteral("Open a storyboard before generating a portrait."), request.target);
    if (!destination)
        return;
    request.target = placedIn(std::move(request.target), destination->first, destination->second);
    request.aspectRatio = QStringLiteral("4:5");
    request.durationSeconds = kPictureSeconds;
    // Left unset for a plain portrait; set, it names the character field meant for the finished
    // picture.
    if (storyboardPicture)
        request.target.characterImageField = QStringLiteral("image_url");
    // For an image, startExternalRender passes this picture on as a reference, not as a first
    // frame, and a failed download does not stop the render: it goes on from the prompt alone.
    if (usePictureAsReference) {
        // The storyboard picture is the character's main picture, else its portrait; any picture otherwise.
        request.firstFrame = storyboardPicture ? (character.imageURL ? character.imageURL : character.portraitURL)
                                               : character.pictureURL();
    }
    runExternalRenderTask(std::move(request));
}

void StoryboardRendering::generateCharacterAngle(const StoryboardCharacter &character, const QString &prompt,
    const GenerationSourceOption &source)
{
    const auto destination = renderDestination(QStringLiteral("Open a storyboard before generating a character view."));
    if (!destination)
        return;
    // Placement comes first here and renderRequest fills in the rest. The prefix keeps a view
    // apart from the same character's portrait: for id "c7" the uid is "character-angle-c7", where
    // the portrait uses "c7".
    ExternalRenderRequest request = renderRequest(placedIn({}, destination->first, destination->second), source, prompt,
        StoryboardMediaType::image, QStringLiteral("character-angle-") + character.id, character.index,
        StoryboardAttachmentDestination::characterAngle);
    request.aspectRatio = destination->second.aspectRatio;
    request.durationSeconds = kPictureSeconds;
    request.firstFrame = character.pictureURL();
    request.target.characterUID = character.id;
    request.target.characterIndex = character.index;
    request.target.characterName = character.name;
    runExternalRenderTask(std::move(request));
}

void StoryboardRendering::generateReference(const QString &label, const QString &description,
    const QString &assetType, const QString &prompt, const GenerationSourceOption &source,
    std::optional<StoryboardReferenceSlot> slot)
{
    // Every board reference shares this uid and position 0, so the label, description, asset type
    // and slot set below are what tell one from another. They are filled in before
    // renderDestination, which needs the whole target if it refuses.
    ExternalRenderRequest request = renderRequest({}, source, prompt, StoryboardMediaType::image,
        QStringLiteral("board-reference"), 0, StoryboardAttachmentDestination::boardReference);
    request.target.referenceLabel = label;
    request.target.referenceDescription = description;
    request.target.referenceAssetType = assetType;
    request.target.referenceSlot = std::move(slot);
    const auto destination = renderDestination(QStringLiteral("Open a storyboard before generating a reference."), request.target);
    if (!destination)
        return;
    request.target = placedIn(std::move(request.target), destination->first, destination->second);
    request.aspectRatio = destination->second.aspectRatio;
    request.durationSeconds = kPictureSeconds;
    runExternalRenderTask(std::move(request));
}

void StoryboardRendering::generateSpeech(const StoryboardScene &scene, const QString &text, const QString &voiceID,
    const GenerationSourceOption &source)
{
    // The spoken text travels as the prompt. Although the destination is a scene, audio never
    // takes the render packet route, so text, voice and duration reach the draft as given here.
    ExternalRenderRequest request = renderRequest({}, source, text, StoryboardMediaType::audio, scene.uid,
        scene.position, StoryboardAttachmentDestination::scene);
    const auto destination = renderDestination(QStringLiteral("Open a storyboard before generating speech."), request.target);
    if (!destination)
        return;
    request.target = placedIn(std::move(request.target), destination->first, destination->second);
    request.durationSeconds = scene.duration;
    request.voiceID = voiceID;
    runExternalRenderTask(std::move(request));
}

// Failures are thrown to the caller instead of being put in the generation state. The parameters
// are taken by value because they are used after the first suspension, when a caller's own strings
// may be gone.
QCoro::Task<> StoryboardRendering::fillReferenceSlot(StoryboardReferenceSlot slot, QString imagePath, QString storyboardID)
{
    QPointer<StoryboardRendering> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto selected = m_projects->selectedStoryboardID();
    // The person may have moved on to another storyboard since choosing the file: nothing is sent for it.
    if (!selected || *selected != storyboardID || !workspace)
        throw MCPClientError::invalidResponse();
    // Connecting comes before the upload, so a workspace that cannot be reached fails before the
    // picture is sent.
    auto connecting = m_projects->storyboardClient(*workspace);
    const std::shared_ptr<MCPClient> client = co_await connecting;
    // The order of the test matters: m_projects may be read only once self is known to be alive.
    if (!self || !m_projects)
        throw CancellationError();

    QUrl url;
    if (uploadPicture) {
        auto uploading = uploadPicture(imagePath);
        url = co_await uploading;
    } else {
        auto *editing = StoryboardEditing::of(*m_model);
        if (!editing)
            throw MCPClientError::invalidResponse();
        auto uploading = editing->uploadToStoryboardWorkspace(imagePath, StoryboardMediaType::image);
        url = co_await uploading;
    }
    // The selection may have changed during the upload; stopping here leaves the slot unfilled,
    // though the picture has been uploaded. No selection at all counts as a change.
    if (!self || !m_projects || m_projects->selectedStoryboardID() != std::optional<QString>(storyboardID))
        throw CancellationError();

    // One request per slot and file, however often it is tried: a changed file is another request.
    const QFileInfo file(imagePath);
    // The separator keeps neighbouring parts distinct: "ab" with "c" and "a" with "bc" would
    // otherwise give the same key.
    const QString fillKey = QStringList{storyboardID, slot.id(), slot.assetType, file.absoluteFilePath(),
        QString::number(file.size()), QString::number(file.lastModified().toMSecsSinceEpoch())}.join(u'\x1f');
    // An entry outlives a failed attempt, so trying again sends the same op_id.
    auto known = m_slotFillOperations.find(fillKey);
    if (known == m_slotFillOperations.end())
        known = m_slotFillOperations.emplace(fillKey, uuidText(QUuid::createUuid())).first;
    const JSONValue::Object arguments{
        {QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
        {QStringLiteral("slot"), slot.jsonValue()},
        {QStringLiteral("image_url"), JSONValue(url.toString(QUrl::FullyEncoded))},
        {QStringLiteral("op_id"), JSONValue(known->second)},
    };
    // This token is not the generation task's, so a render started meanwhile does not cancel the
    // fill.
    auto calling = m_projects->callTool(client,
        StoryboardToolCall{QStringLiteral("fill_reference_slot"), arguments, std::nullopt}, CancellationToken());
    const MCPCallResult result = co_await calling;
    if (!self || !m_projects)
        co_return;
    // Thrown before the erase below, so the operation id is kept for the next try.
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    // Once the fill has succeeded its id is spent: filling the slot with the same file later is a
    // new request.
    m_slotFillOperations.erase(fillKey);
    // Read after the call, so the reload keeps the scene selected now, not the one selected when
    // the fill began.
    const auto scene = m_projects->selectedStoryboardSceneID();
    auto reloading = m_projects->loadStoryboard(storyboardID, scene, true);
    co_await reloading;
}

} // namespace tessary
