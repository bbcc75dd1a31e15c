// A finished result ordered for a storyboard: made reachable by the storyboard server and put in place by one of
// four roads (into a scene, as a character's portrait or extra view, onto the reference board). A tracked job can
// be delivered again after a quit; its writes carry an operation id made from the job, the road and the target,
// so the server applies a repeated delivery once.
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QPointer>

namespace tessary {

namespace {

// The namespace of the attachment operation ids (any fixed UUID serves; this one is the program's own).
const QUuid kAttachmentNamespace(QStringLiteral("{6f1c2d3e-8a4b-5c6d-9e0f-7a8b9c0d1e2f}"));

// A workspace may give a tool its own name under a role. A missing or empty entry yields the
// fallback: the role "attachMedia" without an entry becomes "attach_scene_media".
QString toolFor(const WorkspaceConfiguration &workspace, const char *role, const char *fallback)
{
    const auto found = workspace.tools.find(QString::fromLatin1(role));
    return found != workspace.tools.end() && !found->second.isEmpty() ? found->second : QString::fromLatin1(fallback);
}

// Blank text counts as absent, so a caller's value_or covers both cases: "  Hero " gives "Hero",
// and three spaces give nothing.
std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Uses the client's own error type, so a refusal found in attachResult takes the same catch and
// reporting path as a failed connection.
[[noreturn]] void failWith(const QString &text)
{
    throw MCPClientError::transport(0, text);
}

} // namespace

// The media URL takes no part in the id: when the same job is uploaded again under another URL,
// the id stays the same. Any difference in the target's JSON gives another id, so its serialised
// form has to stay stable between launches.
QString attachmentOperationID(const GeneratedAsset &asset, const QString &road, const StoryboardAttachmentTarget &target)
{
    // Without a job there is nothing stable to derive from; each call then gets a random id, and a
    // repeated delivery counts as a new write.
    if (!asset.generationID)
        return uuidText(QUuid::createUuid());
    // The road is part of the name, so one job sent by two roads, say "portrait" and "view", gets
    // two different ids.
    const QByteArray name = asset.generationID->toByteArray(QUuid::WithoutBraces) + '|' + road.toUtf8() + '|'
        + target.toJSON().serialized();
    return uuidText(QUuid::createUuidV5(kAttachmentNamespace, name));
}

// The arguments are taken by value, since the coroutine's frame must own them across every wait.
// The result is true once the server has made the change or, for a scene, has accepted an import
// that is still under way. Failures inside the try come back as false with an activity text;
// cancellation and a vanished owner give a plain false.
QCoro::Task<bool> GenerationRuns::attachResult(GeneratedAsset asset, StoryboardAttachmentTarget target, QString providerName,
    QString modelName, std::optional<QString> jobID)
{
    // This object and the projects can both be destroyed while the coroutine waits. Weak pointers
    // make that visible, and they must be tested after each wait before any member or model() is
    // used.
    QPointer<GenerationRuns> self(this);
    QPointer<StoryboardProjects> projects = StoryboardProjects::of(model());
    if (!projects)
        co_return false;
    // The workspace in effect when it is the target's: it follows the provider the person signed in with, where
    // the configuration's entry names the provider it was written for.
    const std::optional<WorkspaceConfiguration> current = projects->currentStoryboardWorkspace();
    std::optional<WorkspaceConfiguration> workspace;
    if (current && current->id == target.workspaceID)
        workspace = current;
    // When the current workspace is not the target's, the configuration is searched for the
    // target's id.
    if (const auto &workspaces = model().configuration().workspaces; !workspace && workspaces) {
        for (const auto &candidate : *workspaces) {
            if (candidate.id == target.workspaceID) {
                workspace = candidate;
                break;
            }
        }
    }
    // If the id is not found there either, the current workspace is used as a last resort, and
    // only its absence ends the attempt.
    if (!workspace)
        workspace = current;
    if (!workspace)
        co_return false;
    // Asks for the selection at the moment of each call, because the person may have switched
    // storyboards during a wait. A reload is wanted only while the target's storyboard is the
    // selected one.
    const auto isOpen = [&] {
        const auto open = projects ? projects->selectedStoryboardID() : std::nullopt;
        return open && *open == target.storyboardID;
    };

    // C++ does not allow co_await inside a catch handler, so the error and the wish to reload are
    // carried out of the try block and dealt with below it.
    std::exception_ptr failure;
    bool reload = false;
    try {
        auto connecting = projects->storyboardClient(*workspace);
        const std::shared_ptr<MCPClient> client = co_await std::move(connecting);
        if (!self || !projects)
            co_return false;
        // An installed upload function takes precedence. Without one, reachableMedia accepts only
        // an asset whose source the server can fetch, and throws otherwise.
        auto uploading = uploadGeneratedMedia ? uploadGeneratedMedia(asset, client, *workspace)
                                              : reachableMedia(asset, client, *workspace);
        const QUrl media = co_await std::move(uploading);
        if (!self || !projects)
            co_return false;
        // The server gets a fully percent-encoded address, with a space sent as %20.
        const QString mediaURL = media.toString(QUrl::FullyEncoded);
        const auto call = [&](QString tool, JSONValue::Object arguments) {
            return projects->callTool(client, StoryboardToolCall{std::move(tool), std::move(arguments), std::nullopt}, {});
        };
        const JSONValue storyboardID(target.storyboardID);
        // A target that names no destination means a scene; the failure wording further down
        // applies the same default.
        const auto destination = target.destination.value_or(StoryboardAttachmentDestination::scene);

        // The scene road is the only one that may end in a background import, and on success it
        // returns from inside this block without reaching the shared steps after the try.
        if (destination == StoryboardAttachmentDestination::scene) {
            JSONValue::Object arguments{{QStringLiteral("storyboard_id"), storyboardID},
                {QStringLiteral("scene"), JSONValue::object({{"uid", target.sceneUID}})},
                {QStringLiteral("media_type"), JSONValue(storyboardMediaTypeText(target.mediaType))},
                {QStringLiteral("source_url"), JSONValue(mediaURL)},
                {QStringLiteral("provider_name"), JSONValue(providerName)},
                {QStringLiteral("model_name"), JSONValue(modelName)},
                {QStringLiteral("external_generation_id"), JSONValue(jobID.value_or(QString()))},
                {QStringLiteral("op_id"), JSONValue(attachmentOperationID(asset, QStringLiteral("scene"), target))}};
            // The key is left out altogether when there is no packet, not sent empty.
            if (target.renderPacketID)
                arguments[QStringLiteral("render_packet_id")] = JSONValue(*target.renderPacketID);
            auto calling = call(toolFor(*workspace, "attachMedia", "attach_scene_media"), std::move(arguments));
            const MCPCallResult result = co_await std::move(calling);
            if (!self || !projects)
                co_return false;
            // A tool's refusal arrives as an ordinary result, not as an exception; throwing it
            // here sends it down the common failure path.
            if (result.isError)
                failWith(refusalText(result.text()));
            const JSONValue answer(storyboardObject(result));
            // The media is already in the scene, so no import has to be followed and a refresh is
            // enough.
            if (answer[QStringLiteral("status")].stringValue() == QLatin1String("completed")) {
                auto refreshing = projects->refreshStoryboards();
                co_await std::move(refreshing);
                co_return true;
            }
            const JSONValue &importValue = answer[QStringLiteral("import_id")];
            // The id may come as a number, a boolean or a string and is kept as text; null, an
            // object or an array counts as no id.
            const auto importID = importValue.asNumber() || importValue.asBool() || importValue.asString()
                ? importValue.stringValue()
                : std::nullopt;
            // Without an id the import could not be followed later, so the answer is treated as a
            // failure although the call itself went through.
            if (!importID)
                failWith(QStringLiteral("Vemaris accepted the media without returning an import id."));
            auto &savedWork = model().savedWork();
            // This is a copy, so changes take effect only when the list is handed back with
            // setPendingStoryboardImports.
            auto imports = savedWork.pendingStoryboardImports();
            // A repeated delivery can be answered with an import id that is already queued; a
            // second entry would follow the same import twice.
            const bool queued = std::any_of(imports.begin(), imports.end(),
                [&](const PendingStoryboardImport &entry) { return entry.importID == *importID; });
            if (!queued) {
                // The entry carries the full target along with the provider and model names, so it
                // describes the import without this coroutine.
                imports.push_back({QUuid::createUuid(), model().now(), workspace->providerId, *importID, target,
                    providerName, modelName});
                savedWork.setPendingStoryboardImports(imports);
                try {
                    // A failed save does not fail the attachment: the list in memory is already
                    // set, and the method goes on to resume the imports.
                    savedWork.pendingStoryboardImportStore().save(imports);
                } catch (const std::exception &error) {
                    model().setActivityText(QString::fromUtf8(error.what()));
                }
            }
            model().setActivityText(asset.title + QStringLiteral(" is ready. Vemaris is saving it into scene ")
                + QString::number(sceneNumber(target.scenePosition)) + u'.');
            savedWork.resumePendingStoryboardImports(workspace->providerId);
            // True here means accepted and queued; the media may not be in the scene yet.
            co_return true;
        }

        if (destination == StoryboardAttachmentDestination::characterPortrait) {
            if (!target.characterUID)
                failWith(QStringLiteral("The portrait finished without a character destination."));
            // Only the exact value "image_url" selects the main picture; any other value, or none,
            // goes to "portrait_url". unattachedCharacterPicture divides the kept results by the
            // same test, so the two must change together.
            const QString field = target.characterImageField == QStringLiteral("image_url") ? QStringLiteral("image_url")
                                                                                            : QStringLiteral("portrait_url");
            // The patch names this single field and no other part of the character.
            JSONValue::Object patch{{field, JSONValue(mediaURL)}};
            auto calling = call(toolFor(*workspace, "editCharacter", "edit_character"),
                {{QStringLiteral("storyboard_id"), storyboardID},
                    {QStringLiteral("character"), JSONValue::object({{"uid", *target.characterUID}})},
                    {QStringLiteral("patch"), JSONValue(std::move(patch))},
                    {QStringLiteral("op_id"), JSONValue(attachmentOperationID(asset, QStringLiteral("portrait"), target))}});
            const MCPCallResult result = co_await std::move(calling);
            if (!self || !projects)
                co_return false;
            if (result.isError)
                failWith(refusalText(result.text()));
            model().setActivityText(QStringLiteral("The portrait is ready and attached to the character."));
            reload = isOpen();
        } else if (destination == StoryboardAttachmentDestination::characterAngle) {
            if (!target.characterUID)
                failWith(QStringLiteral("The generated view finished without a character destination."));
            const QString name = target.characterName.value_or(QStringLiteral("the character"));
            // The mode "add" goes with a list holding just the new view.
            auto calling = call(toolFor(*workspace, "setCharacterAngles", "set_character_angles"),
                {{QStringLiteral("storyboard_id"), storyboardID},
                    {QStringLiteral("character"), JSONValue::object({{"uid", *target.characterUID}})},
                    {QStringLiteral("image_urls"), JSONValue::array({mediaURL})}, {QStringLiteral("mode"), JSONValue(QStringLiteral("add"))},
                    {QStringLiteral("op_id"), JSONValue(attachmentOperationID(asset, QStringLiteral("view"), target))}});
            const MCPCallResult result = co_await std::move(calling);
            if (!self || !projects)
                co_return false;
            if (result.isError) {
                model().setActivityText(QStringLiteral("Could not attach the character view: ") + refusalText(result.text()));
                failWith(model().activityText());
            }
            model().setActivityText(QStringLiteral("The extra view is attached to ") + name);
        } else if (target.referenceSlot) {
            // A slot takes precedence over adding a new reference. This tool name is fixed; the
            // workspace's own tool names are not consulted.
            auto calling = call(QStringLiteral("fill_reference_slot"),
                {{QStringLiteral("storyboard_id"), storyboardID}, {QStringLiteral("slot"), target.referenceSlot->jsonValue()},
                    {QStringLiteral("image_url"), JSONValue(mediaURL)},
                    {QStringLiteral("op_id"), JSONValue(attachmentOperationID(asset, QStringLiteral("slot"), target))}});
            const MCPCallResult result = co_await std::move(calling);
            if (!self || !projects)
                co_return false;
            if (result.isError)
                failWith(refusalText(result.text()));
            reload = isOpen();
        } else {
            // With a blank label and no description, both are sent as "Generated reference", and a
            // missing asset type is sent as "general".
            const QString label = trimmedText(target.referenceLabel).value_or(QStringLiteral("Generated reference"));
            auto calling = call(toolFor(*workspace, "addBoardReference", "add_board_reference"),
                {{QStringLiteral("storyboard_id"), storyboardID}, {QStringLiteral("image_url"), JSONValue(mediaURL)},
                    {QStringLiteral("label"), JSONValue(label)},
                    {QStringLiteral("description"), JSONValue(target.referenceDescription.value_or(label))},
                    {QStringLiteral("asset_type"), JSONValue(target.referenceAssetType.value_or(QStringLiteral("general")))},
                    {QStringLiteral("op_id"), JSONValue(attachmentOperationID(asset, QStringLiteral("reference"), target))}});
            const MCPCallResult result = co_await std::move(calling);
            if (!self || !projects)
                co_return false;
            if (result.isError)
                failWith(refusalText(result.text()));
            model().setActivityText(label + QStringLiteral(" is now on the reference board."));
            reload = isOpen();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception may have come out of a wait during which the owners were destroyed, so they are
    // tested again before the member list is touched.
    if (!self || !projects)
        co_return false;
    // The target's earlier unattached result is replaced by this one's outcome.
    const auto sameTarget = [&target](const UnattachedResult &kept) { return kept.target == target; };
    // Must be read before the erase, which removes the only trace; it decides later whether
    // listeners are told.
    const bool wasUnattached = std::any_of(m_unattached.begin(), m_unattached.end(), sameTarget);
    std::erase_if(m_unattached, sameTarget);
    if (failure) {
        // A cancelled attempt is not reported as a failure, so no failure text is written.
        if (isCancellation(failure)) {
            if (wasUnattached)
                emit unattachedResultsChanged();
            co_return false;
        }
        // A person's own file was never rendered: said as their upload, in the program's words, never the service's
        // protocol error.
        const bool uploaded = providerName == QLatin1String(kUploadedMediaProvider)
            && target.destination.value_or(StoryboardAttachmentDestination::scene) == StoryboardAttachmentDestination::scene;
        // Example: a failed import of the person's own file for a scene uses the upload wording
        // with that scene's number, while any other failure puts the error's text after the
        // general sentence.
        QString said = uploaded ? uploadedMediaUnattachedText(target.mediaType, sceneNumber(target.scenePosition))
                                : QStringLiteral("The render finished, but it could not be attached to the storyboard: ")
                + runErrorText(failure);
        // A portrait without a character id is not kept here, because the lookup by character
        // could never find it.
        const bool character = target.destination == StoryboardAttachmentDestination::characterPortrait && target.characterUID;
        if (character) {
            // Paid for and kept in My work: the character's picture buttons offer it again, at no new charge.
            m_unattached.push_back({asset, target, providerName, modelName, jobID});
            // Closes the error text before another sentence follows, without doubling a full stop
            // that is already there.
            if (!said.endsWith(u'.'))
                said += u'.';
            said += QStringLiteral(" ")
                + model().localized(QStringLiteral("It is kept in My work, and the character offers it again at no new charge."));
        }
        model().setActivityText(said);
        // One signal covers both changes to the list, the removed entry and the new one.
        if (wasUnattached || character)
            emit unattachedResultsChanged();
        // An error does not prove that the server changed nothing, since the answer may have been
        // lost after the write; an open storyboard is therefore read again.
        reload = isOpen();
    } else if (wasUnattached) {
        // The attachment worked, so views still offering the earlier result must learn that it is
        // gone.
        emit unattachedResultsChanged();
    }
    // Stands outside the try, so an error in this refresh is not taken for a failed attachment; it
    // passes to whoever awaits the task.
    if (reload) {
        auto refreshing = projects->refreshStoryboards();
        co_await std::move(refreshing);
    }
    // Only a local value is used after the last wait, so the owners need no further test.
    co_return !failure;
}

// Finds the result a character's picture button can offer again, within the selected storyboard
// only; with none selected there is nothing to offer. The caller gets a copy, and the kept entry
// stays until an attachment to the same target is tried.
std::optional<GenerationRuns::UnattachedResult> GenerationRuns::unattachedCharacterPicture(const QString &characterUID,
    bool mainPicture) const
{
    const StoryboardProjects *projects = StoryboardProjects::of(model());
    const std::optional<QString> film = projects ? projects->selectedStoryboardID() : std::nullopt;
    if (!film)
        return std::nullopt;
    const QString &storyboardID = *film;
    // New entries are appended, so walking backwards returns the latest match when several are
    // kept.
    for (auto kept = m_unattached.rbegin(); kept != m_unattached.rend(); ++kept) {
        const StoryboardAttachmentTarget &target = kept->target;
        // For the main picture the field must be exactly "image_url"; the other picture matches
        // every other value, including a missing one, as attachResult does when it chooses the
        // field.
        if (target.destination == StoryboardAttachmentDestination::characterPortrait && target.storyboardID == storyboardID
            && target.characterUID == characterUID && (target.characterImageField == QStringLiteral("image_url")) == mainPicture)
            return *kept;
    }
    return std::nullopt;
}

// Starts the attachment and returns without waiting. The outcome reaches the person through the
// activity text and the signal that attachResult gives, and for a tracked job the unchanged target
// leads to the same operation id as before.
void GenerationRuns::attachAgain(UnattachedResult result)
{
    // The pointer and the result are parameters, not captures: parameters are moved into the
    // coroutine's frame, while captures would die with this temporary lambda at the first wait.
    [](QPointer<GenerationRuns> self, UnattachedResult result) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto attaching = self->attachResult(std::move(result.asset), std::move(result.target),
            std::move(result.providerName), std::move(result.modelName), std::move(result.jobID));
        co_await std::move(attaching);
    }(QPointer<GenerationRuns>(this), std::move(result));
}

// The client and workspace are unnamed because this road does not need them; they keep the call
// interchangeable with uploadGeneratedMedia.
QCoro::Task<QUrl> GenerationRuns::reachableMedia(GeneratedAsset asset, std::shared_ptr<MCPClient>, WorkspaceConfiguration)
{
    // A source the server can fetch itself; sending a local file belongs to the workspace upload.
    if (const std::optional<QUrl> source = asset.serverFetchableURL())
        co_return *source;
    // Thrown while attachResult awaits it inside its try, so it ends as a failed attachment with
    // an activity text.
    throw MCPClientError::transport(0, QStringLiteral("The generated media has no durable URL to import."));
}

} // namespace tessary
