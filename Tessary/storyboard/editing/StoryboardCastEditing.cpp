/*
 * Changes the cast and reference board of the open storyboard by calling the workspace's tools,
 * and reads full characters and library references. The editing methods describe their change as a
 * Write and hand it to write(), which picks the destination, adds the ids, calls the tool and has
 * the storyboard read again. Methods that take a local file have it judged first and uploaded
 * next, since the tools are given addresses and not files. The two reading methods go past write()
 * and publish what they found through StoryboardProjects, which holds the lists. As the object can
 * be destroyed during a wait, a QPointer taken before the wait tells afterwards whether it is
 * still there.
 */
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/pictures/PictureReader.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/editing/StoryboardToolRoad.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace tessary {

namespace {

// Names a character to the tools by its id alone: a character with id "c7" becomes {"uid": "c7"}.
// The name is not sent, so a caller's copy with an outdated name still points to the same
// character.
JSONValue characterReference(const StoryboardCharacter &character)
{
    return JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue(character.id)}});
}

// The view tools take a list under "image_urls", so a single address is wrapped in an array. The
// fully encoded form keeps the text a valid address, for example with a space written as %20.
// Attaching and detaching both come through here, so one URL gives the same text in both calls.
JSONValue oneURL(const QUrl &url)
{
    return JSONValue(JSONValue::Array{JSONValue(url.toString(QUrl::FullyEncoded))});
}

} // namespace

StoryboardCastEditing::StoryboardCastEditing(AppModel &model, StoryboardProjects &projects)
    : QObject(nullptr)
    , m_model(&model)
    , m_projects(&projects)
{
}

namespace {

// The co_return after the throw is never reached but makes this function a coroutine. The
// exception is therefore kept in the task and comes out where the task is awaited, as with an
// upload that failed on the way; without it the throw would leave the call itself.
QCoro::Task<QUrl> unavailableUpload()
{
    throw MCPClientError::invalidResponse();
    co_return QUrl();
}

} // namespace

StoryboardCastEditing *StoryboardCastEditing::attach(AppModel &model)
{
    // A second call returns the first object unchanged. StoryboardEditing is looked up only on the
    // first call, so attaching it later does not install its upload here.
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    if (!projects)
        throw std::logic_error("StoryboardCastEditing needs StoryboardProjects attached first");
    auto *editing = new StoryboardCastEditing(model, *projects);
    // Pictures go up through the workspace upload when it is attached (the program attaches it first).
    if (StoryboardEditing *uploads = StoryboardEditing::of(model)) {
        // The lambda is a plain function that hands on a task, not a coroutine, so its capture is
        // read before it returns and need not outlive the call. The QPointer turns null when the
        // upload feature is destroyed, and the upload then fails as unavailable.
        editing->uploadToStoryboardWorkspace = [uploads = QPointer<StoryboardEditing>(uploads)](
                                                   QString file, StoryboardMediaType kind) -> QCoro::Task<QUrl> {
            if (!uploads)
                return unavailableUpload();
            return uploads->uploadToStoryboardWorkspace(std::move(file), kind);
        };
    }
    // Added to the model last, so that of() finds the object only with its upload already
    // installed.
    model.addFeature(editing);
    return editing;
}

StoryboardCastEditing *StoryboardCastEditing::of(const AppModel &model)
{
    return model.feature<StoryboardCastEditing>();
}

void StoryboardCastEditing::showFailure(const char *prefix, const std::exception_ptr &error)
{
    showStoryboardFailure(*m_model, prefix, error);
}

// The file is checked here only when no upload function is installed; otherwise refusing it is
// left to that function. Failures leave as exceptions, shown by uploadShowingFailure or, for a
// prepare step, by write().
QCoro::Task<QUrl> StoryboardCastEditing::upload(QString file)
{
    if (uploadToStoryboardWorkspace) {
        auto uploading = uploadToStoryboardWorkspace(std::move(file), StoryboardMediaType::image);
        co_return co_await uploading;
    }
    // Without the workspace upload a refused file still says why; an accepted one cannot go anywhere.
    (void)checkWorkspaceUploadFile(file, StoryboardMediaType::image);
    throw MCPClientError::invalidResponse();
}

// Runs one change from its checks to the reading again. Workspace and storyboard are read once,
// before the first wait, so opening another project meanwhile cannot send the change there. The
// parameter lives in the coroutine's frame, which keeps the prepare function and its captures
// alive while its task is suspended.
QCoro::Task<bool> StoryboardCastEditing::write(Write write)
{
    QPointer<StoryboardCastEditing> self(this);
    if (!m_projects)
        co_return false;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        co_return false;
    const std::optional<QString> storyboardID = m_projects->selectedStoryboardID();
    if (!storyboardID)
        co_return false;
    // Checked before prepare runs, so no picture is uploaded for a tool that the server does not
    // list.
    if (!m_projects->storyboardHasTool(write.role, write.defaultName))
        co_return false;

    JSONValue::Object arguments = std::move(write.arguments);
    // insert_or_assign replaces a value the caller may have put under these names; emplace would
    // keep it.
    arguments.insert_or_assign(QStringLiteral("storyboard_id"), JSONValue(*storyboardID));
    arguments.insert_or_assign(QStringLiteral("op_id"), JSONValue(newStoryboardOperationID()));
    // prepare gets the local arguments by reference and may add to them across its own waits. A
    // failure in it ends the write before the tool is called, with nothing to read again.
    if (write.prepare) {
        auto preparing = wentThroughShowingFailure(write.prepare(arguments), this, *m_model, write.failurePrefix);
        if (!co_await preparing)
            co_return false;
    }
    // Built only after prepare has finished, because the arguments are moved away here and an
    // address it adds, such as "new_url", has to be among them.
    StoryboardToolCall call{storyboardToolName(*workspace, write.role, write.defaultName), std::move(arguments),
        std::nullopt, false, false};
    auto calling = callStoryboardTool(m_projects, *workspace, std::move(call));
    auto waiting = wentThroughShowingFailure(std::move(calling), this, *m_model, write.failurePrefix);
    if (!co_await waiting)
        co_return false;

    // The write went to the project open when it started; that one is read again, keeping the scene selected now.
    if (m_projects) {
        if (write.reload == Reload::refresh) {
            auto refreshing = m_projects->refreshStoryboards();
            co_await refreshing;
        } else {
            const std::optional<QString> sceneID = m_projects->selectedStoryboardSceneID();
            // Loud and quiet take the same path and differ only in this last argument, which is
            // true for quiet.
            auto reloading = m_projects->loadStoryboard(*storyboardID, sceneID, write.reload == Reload::quiet);
            co_await reloading;
        }
    }
    // Set after the reading again, so the message appears once the lists have been reloaded. An
    // empty message, as addCharacter gives, leaves the activity line as it is.
    if (self && !write.successMessage.isEmpty())
        m_model->setActivityText(write.successMessage);
    co_return true;
}

// --- Characters

QCoro::Task<bool> StoryboardCastEditing::addCharacter(QString name, QString description, QString appearance)
{
    // The fields of Write are given by position here and in the methods below. Role and default
    // name are both strings, so swapping them would still compile. The first empty braces mean no
    // success message, the last no prepare step.
    return write({QStringLiteral("addCharacter"), QStringLiteral("add_character"),
        {{QStringLiteral("name"), JSONValue(name)}, {QStringLiteral("description"), JSONValue(description)},
            {QStringLiteral("appearance_prompt"), JSONValue(appearance)}},
        Reload::loud, {}, "Could not add character: ", {}});
}

// A read, so it does without write(): it needs no op_id and changes nothing that would have to be
// loaded again. The caller gets a usable character in each case and cannot tell from the result
// whether the full one was read.
QCoro::Task<StoryboardCharacter> StoryboardCastEditing::loadFullCharacter(StoryboardCharacter character)
{
    QPointer<StoryboardCastEditing> self(this);
    if (!m_projects)
        co_return character;
    const auto target = m_projects->toolDestination(QStringLiteral("readCharacters"), QStringLiteral("read_characters"));
    if (!target)
        co_return character;

    JSONValue::Object object;
    // The exception is kept until it is known that this object still exists, since showing it uses
    // the model held here.
    std::exception_ptr failure;
    try {
        StoryboardToolCall call{target->toolName,
            {{QStringLiteral("storyboard_id"), JSONValue(target->storyboardID)}, {QStringLiteral("detail"), JSONValue("full")},
                {QStringLiteral("character"), characterReference(character)}},
            std::nullopt, false, false};
        auto calling = callStoryboardTool(m_projects, target->workspace, std::move(call));
        const MCPCallResult result = co_await calling;
        object = storyboardObject(result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return character;
    if (failure) {
        showFailure("Could not load the full character: ", failure);
        co_return character;
    }
    const auto found = object.find(QStringLiteral("character"));
    // A reply without "character", or with one that cannot be read, counts as nothing better
    // found: the given character is returned and no message is shown.
    const std::optional<StoryboardCharacter> full =
        found == object.end() ? std::nullopt : StoryboardCharacter::fromJSON(found->second);
    if (!full)
        co_return character;
    // In place, so the cast keeps its order; a list reloaded meanwhile without this character stays as it is.
    if (m_projects) {
        // A copy of the list is changed and handed back whole, so the change goes through the
        // projects' setter.
        std::vector<StoryboardCharacter> characters = m_projects->storyboardCharacters();
        const auto loaded = std::find_if(characters.begin(), characters.end(),
            [&](const StoryboardCharacter &each) { return each.id == character.id; });
        if (loaded != characters.end()) {
            *loaded = *full;
            m_projects->setStoryboardCharacters(std::move(characters));
        }
    }
    // Returned even when the loaded cast no longer has this character.
    co_return *full;
}

// The patch is sent as given. The message uses the name from the caller's copy, so renaming "Mara"
// to "Nia" reports "Mara was updated."
QCoro::Task<bool> StoryboardCastEditing::editCharacter(StoryboardCharacter character, JSONValue::Object patch)
{
    return write({QStringLiteral("editCharacter"), QStringLiteral("edit_character"),
        {{QStringLiteral("character"), characterReference(character)}, {QStringLiteral("patch"), JSONValue(patch)}},
        Reload::loud, character.name + QStringLiteral(" was updated."), "Could not update the character: ", {}});
}

// Looking into the file happens on a pool thread so that a slow disk does not hold up the main
// thread. The lambda captures only a copy of the path and nothing of this object, which may be
// gone before it finishes.
QCoro::Task<bool> StoryboardCastEditing::takesPicture(QString file)
{
    QPointer<StoryboardCastEditing> self(this);
    // A file that is no picture to send, or one too large, is refused before anything goes: said as it is, not as an
    // upload that failed.
    QFuture<std::optional<QString>> judging = QtConcurrent::run([file]() -> std::optional<QString> {
        const QFileInfo info(file);
        const qint64 limit = workspaceUploadLimit(StoryboardMediaType::image);
        // The size comes first, so a file that is too large is refused without its contents being
        // judged. A file of exactly the limit passes, and a path that is no regular file goes on
        // to the picture check.
        if (info.isFile() && info.size() > limit)
            return info.fileName() + QStringLiteral(" is larger than ") + uploadSizeText(limit);
        return chosenPictureFileRefusal(file);
    });
    const std::optional<QString> refusal = co_await judging;
    if (!self)
        co_return false;
    if (refusal)
        m_model->setActivityText(*refusal);
    co_return !refusal;
}

// No address can mean a refused file, which has its own sentence on the activity line, a failed
// upload, shown with the prefix, or this object gone, which shows nothing. Callers only have to
// stop.
QCoro::Task<std::optional<QUrl>> StoryboardCastEditing::uploadShowingFailure(QString file, const char *failurePrefix)
{
    QPointer<StoryboardCastEditing> self(this);
    if (!co_await takesPicture(file) || !self)
        co_return std::nullopt;
    std::optional<QUrl> uploaded;
    try {
        // The path is moved away here, so this has to stay its last use; takesPicture above was
        // given a copy.
        auto uploading = upload(std::move(file));
        uploaded = co_await uploading;
    } catch (...) {
        if (self)
            self->showFailure(failurePrefix, std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    co_return uploaded;
}

QCoro::Task<bool> StoryboardCastEditing::uploadCharacterPortrait(StoryboardCharacter character, QString file,
    bool asMainImage)
{
    auto uploading = uploadShowingFailure(std::move(file), "Could not upload the portrait: ");
    const std::optional<QUrl> uploaded = co_await uploading;
    // No address also covers this object having been destroyed during the upload, so the member
    // call below needs no check of its own.
    if (!uploaded)
        co_return false;
    // The picture becomes a patch with a single key: {"image_url": address} for the main image,
    // {"portrait_url": address} otherwise. From here on the messages are those of editCharacter,
    // so a failure after the upload reads "Could not update the character: ".
    const QString key = asMainImage ? QStringLiteral("image_url") : QStringLiteral("portrait_url");
    auto editing = editCharacter(std::move(character), {{key, JSONValue(uploaded->toString(QUrl::FullyEncoded))}});
    co_return co_await editing;
}

QCoro::Task<bool> StoryboardCastEditing::uploadCharacterView(StoryboardCharacter character, QString file)
{
    auto uploading = uploadShowingFailure(std::move(file), "Could not upload the character view: ");
    const std::optional<QUrl> uploaded = co_await uploading;
    if (!uploaded)
        co_return false;
    // Uploading and attaching are separate steps with their own failure prefixes, so the activity
    // line tells which of them failed.
    auto attaching = attachCharacterView(std::move(character), *uploaded);
    co_return co_await attaching;
}

QCoro::Task<bool> StoryboardCastEditing::attachCharacterView(StoryboardCharacter character, QUrl imageURL)
{
    // One tool serves both directions and "mode" decides: "add" here, "remove" together with
    // "confirm" in detachCharacterView.
    return write({QStringLiteral("setCharacterAngles"), QStringLiteral("set_character_angles"),
        {{QStringLiteral("character"), characterReference(character)}, {QStringLiteral("image_urls"), oneURL(imageURL)},
            {QStringLiteral("mode"), JSONValue("add")}},
        Reload::refresh, QStringLiteral("The extra view is attached to ") + character.name + u'.',
        "Could not attach the character view: ", {}});
}

QCoro::Task<bool> StoryboardCastEditing::detachCharacterView(StoryboardCharacter character, QUrl imageURL)
{
    return write({QStringLiteral("setCharacterAngles"), QStringLiteral("set_character_angles"),
        {{QStringLiteral("character"), characterReference(character)}, {QStringLiteral("image_urls"), oneURL(imageURL)},
            {QStringLiteral("mode"), JSONValue("remove")}, {QStringLiteral("confirm"), JSONValue(true)}},
        Reload::refresh, QStringLiteral("The extra character view was detached."),
        "Could not detach the character view: ", {}});
}

QCoro::Task<bool> StoryboardCastEditing::removeCharacter(StoryboardCharacter character)
{
    // "confirm" is sent as true at once and nothing is asked here, so any question to the user has
    // to come before this call.
    return write({QStringLiteral("removeCharacter"), QStringLiteral("remove_character"),
        {{QStringLiteral("character"), characterReference(character)}, {QStringLiteral("confirm"), JSONValue(true)}},
        Reload::loud, character.name + QStringLiteral(" was removed from the storyboard."),
        "Could not remove the character: ", {}});
}

// --- Reference board and library

QCoro::Task<bool> StoryboardCastEditing::addBoardReference(QUrl imageURL, QString label, QString description,
    QString assetType)
{
    return write({QStringLiteral("addBoardReference"), QStringLiteral("add_board_reference"),
        {{QStringLiteral("image_url"), JSONValue(imageURL.toString(QUrl::FullyEncoded))},
            {QStringLiteral("label"), JSONValue(label)}, {QStringLiteral("description"), JSONValue(description)},
            {QStringLiteral("asset_type"), JSONValue(assetType)}},
        Reload::loud, label + QStringLiteral(" was added to the reference board."), "Could not add the reference: ", {}});
}

// The picture is judged before write() so that a refusal appears as its own sentence, without the
// failure prefix. The upload itself waits in the prepare step, after the checks on project and
// tool.
QCoro::Task<bool> StoryboardCastEditing::replaceBoardReferencePicture(StoryboardReferenceCard reference, QString file)
{
    // The service knows a board reference by its picture's address: without one there is nothing to name.
    if (!reference.imageURL)
        co_return false;
    QPointer<StoryboardCastEditing> self(this);
    if (!co_await takesPicture(file) || !self)
        co_return false;
    auto writing = write({QStringLiteral("updateBoardReference"), QStringLiteral("update_board_reference"),
        {{QStringLiteral("image_url"), JSONValue(reference.imageURL->toString(QUrl::FullyEncoded))}},
        Reload::quiet, reference.title + QStringLiteral(" now uses your picture."), "Could not replace the picture: ",
        [this, file](JSONValue::Object &arguments) -> QCoro::Task<> {
            // upload() is used directly and lets its exception through, because write() already
            // shows a failed prepare step with the prefix; uploadShowingFailure would put up a
            // message of its own. "image_url" keeps naming the old picture, and "new_url" carries
            // its replacement.
            auto uploading = upload(file);
            const QUrl uploaded = co_await uploading;
            arguments.insert_or_assign(QStringLiteral("new_url"), JSONValue(uploaded.toString(QUrl::FullyEncoded)));
        }});
    co_return co_await writing;
}

QCoro::Task<bool> StoryboardCastEditing::updateBoardReference(StoryboardReferenceCard reference, QString label,
    QString description, QString assetType, QString purpose)
{
    if (!reference.imageURL)
        co_return false;
    // All four texts are sent each time, so a caller changing one has to pass the others with
    // their present values; an empty text is sent as empty, not left out.
    auto writing = write({QStringLiteral("updateBoardReference"), QStringLiteral("update_board_reference"),
        {{QStringLiteral("image_url"), JSONValue(reference.imageURL->toString(QUrl::FullyEncoded))},
            {QStringLiteral("label"), JSONValue(label)}, {QStringLiteral("description"), JSONValue(description)},
            {QStringLiteral("asset_type"), JSONValue(assetType)}, {QStringLiteral("reference_purpose"), JSONValue(purpose)}},
        Reload::loud, label + QStringLiteral(" was updated."), "Could not update the reference: ", {}});
    co_return co_await writing;
}

QCoro::Task<bool> StoryboardCastEditing::removeBoardReference(StoryboardReferenceCard reference)
{
    if (!reference.imageURL)
        co_return false;
    // Beyond what write() adds, the picture's address is the only argument; the card's other
    // fields are not sent.
    auto writing = write({QStringLiteral("removeBoardReference"), QStringLiteral("remove_board_reference"),
        {{QStringLiteral("image_url"), JSONValue(reference.imageURL->toString(QUrl::FullyEncoded))}}, Reload::loud,
        reference.title + QStringLiteral(" was removed from this board."), "Could not remove the reference: ", {}});
    co_return co_await writing;
}

QCoro::Task<> StoryboardCastEditing::loadReferenceLibrary(QString query, std::optional<QString> assetType)
{
    QPointer<StoryboardCastEditing> self(this);
    if (!m_projects)
        co_return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const QString role = QStringLiteral("listReferences");
    const QString defaultName = QStringLiteral("list_references");
    if (!workspace || !m_projects->storyboardHasTool(role, defaultName)) {
        // Publishing an empty list removes the hits of an earlier search, which would otherwise
        // stay on show.
        m_projects->setStoryboardLibraryReferences({});
        co_return;
    }
    JSONValue::Object arguments{{QStringLiteral("limit"), JSONValue(40)}};
    // Filters are left out when they say nothing: "  cat " is sent as "cat", while a query of
    // spaces sends no "q". The type is trimmed likewise, and exactly "all" in lower case means no
    // type filter.
    if (const QString text = query.trimmed(); !text.isEmpty())
        arguments.emplace(QStringLiteral("q"), JSONValue(text));
    if (assetType) {
        const QString type = assetType->trimmed();
        if (!type.isEmpty() && type != QLatin1String("all"))
            arguments.emplace(QStringLiteral("asset_type"), JSONValue(type));
    }

    // Declared outside the try block, so a call that throws leaves the list empty and that empty
    // list is published below.
    std::vector<StoryboardReferenceCard> references;
    std::exception_ptr failure;
    try {
        StoryboardToolCall call{storyboardToolName(*workspace, role, defaultName), std::move(arguments), std::nullopt,
            false, false};
        auto calling = callStoryboardTool(m_projects, *workspace, std::move(call));
        const MCPCallResult result = co_await calling;
        const JSONValue found(storyboardObject(result));
        // A reply whose "references" is no array publishes an empty library without a message.
        if (const JSONValue::Array *entries = found["references"].asArray()) {
            // Positions count every element, those that give no card included.
            for (qint64 index = 0; index < qint64(entries->size()); ++index) {
                // With three entries of which the second gives no card, the two cards are read
                // with positions 0 and 2.
                if (auto card = StoryboardReferenceCard::fromJSON((*entries)[size_t(index)], index))
                    references.push_back(std::move(*card));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_projects)
        co_return;
    m_projects->setStoryboardLibraryReferences(std::move(references));
    if (failure)
        showFailure("Could not load the reference library: ", failure);
}

} // namespace tessary
