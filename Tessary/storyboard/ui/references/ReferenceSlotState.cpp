/*
 * Binds the sheet of one reference slot to the film's services and carries out the upload of a
 * chosen picture. ReferenceSlotServices::of wraps the model's objects in callbacks, and
 * ReferenceSlotState tests a callback before calling it, so an empty one turns its feature off. An
 * upload passes from the file chooser through a check of the file's contents to the fill call,
 * with m_busy set during the fill alone. A draw is not sent from here: drawParameters and
 * drawTarget supply its request and key. Prompt, busy state and error share the one changed
 * signal.
 */
#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"

#include "Tessary/generation/data/GenerationDraft.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

#include <QPointer>

#include <algorithm>

namespace tessary {

ReferenceSlotServices ReferenceSlotServices::of(AppModel &model)
{
    // The callbacks can outlive these objects, so they hold QPointers that turn null when the
    // object is destroyed, and each callback tests its own before use.
    const QPointer<StoryboardRendering> rendering = StoryboardRendering::of(model);
    const QPointer<StoryboardProjects> projects = StoryboardProjects::of(model);
    const QPointer<StoryboardProduction> production = StoryboardProduction::of(model);
    const std::shared_ptr<FileChooser> chooser = model.environment().fileChooser;
    ReferenceSlotServices services;
    services.imageModel = [production]() -> std::optional<SceneImageEngine> {
        if (!production)
            return std::nullopt;
        // The film's image model, as the references batch and the board's own draws take it.
        const std::vector<SceneImageEngine> &engines = production->projectImageEngines();
        const std::optional<QString> value =
            chosenImageProvider(std::nullopt, production->projectImageProvider(), engines);
        if (!value)
            return std::nullopt;
        // A provider missing from the engine list is still used, with its id in both fields: an
        // unlisted "abc" gives {"abc", "abc"}.
        const auto named = std::find_if(engines.begin(), engines.end(),
            [&value](const SceneImageEngine &engine) { return engine.value == *value; });
        return named != engines.end() ? *named : SceneImageEngine{*value, *value};
    };
    services.fill = [rendering](StoryboardReferenceSlot slot, QString path, QString storyboardID) -> QCoro::Task<> {
        // Thrown as a cancellation so that upload() ends with false and shows no error text.
        if (!rendering)
            throw CancellationError();
        co_await rendering->fillReferenceSlot(std::move(slot), std::move(path), std::move(storyboardID));
    };
    services.choosePicture = [chooser]() -> QCoro::Task<std::optional<QString>> {
        // Without a chooser the answer is the same as for a cancelled choice.
        if (!chooser)
            co_return std::nullopt;
        FileChooserRequest request;
        request.fileTypes = characterPictureFileTypes();
        co_return co_await chooser->openFile(std::move(request));
    };
    services.canFillSlots = [projects] {
        return projects
            && projects->storyboardHasTool(QStringLiteral("fillReferenceSlot"), QStringLiteral("fill_reference_slot"));
    };
    services.selectedStoryboardID = openStoryboardID(projects);
    return services;
}

// The prompt is copied from m_slot, since the slot parameter has been moved from by then. This
// relies on m_slot being declared before m_prompt.
ReferenceSlotState::ReferenceSlotState(StoryboardReferenceSlot slot, QString projectID, ReferenceSlotServices services,
    QObject *parent)
    : QObject(parent)
    , m_slot(std::move(slot))
    , m_projectID(std::move(projectID))
    , m_services(std::move(services))
    , m_prompt(m_slot.prompt)
{
}

ReferenceSlotState::~ReferenceSlotState() = default;

// Only the editable copy changes; m_slot keeps its proposed prompt, and upload() sends that slot.
void ReferenceSlotState::setPrompt(QString prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = std::move(prompt);
    Q_EMIT changed();
}

// Emits even when the text is the same, because upload() counts on this signal to announce the end
// of its busy state too.
void ReferenceSlotState::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT changed();
}

bool ReferenceSlotState::canFillSlots() const
{
    // Calling an empty std::function would throw, so a missing callback counts as no.
    return m_services.canFillSlots && m_services.canFillSlots();
}

bool ReferenceSlotState::canUpload() const
{
    return canFillSlots() && !m_busy;
}

bool ReferenceSlotState::canDraw() const
{
    // Blankness is judged on the trimmed prompt, so three spaces are refused, while the limit is
    // measured on the prompt as typed.
    return canFillSlots() && !m_busy && !m_prompt.trimmed().isEmpty() && SentTextLimit::of(m_prompt).holds();
}

std::optional<SceneImageEngine> ReferenceSlotState::imageModel() const
{
    return m_services.imageModel ? m_services.imageModel() : std::nullopt;
}

JSONValue::Object ReferenceSlotState::drawParameters() const
{
    // The slot as the batch sends it, with the prompt as typed.
    JSONValue suggestion = m_slot.jsonValue();
    // asObject gives read-only members, so they are copied, the prompt entry is replaced and the
    // value is built again.
    if (const JSONValue::Object *members = suggestion.asObject()) {
        JSONValue::Object typed = *members;
        typed.insert_or_assign(QStringLiteral("prompt"), JSONValue(m_prompt));
        suggestion = JSONValue(std::move(typed));
    }
    const std::optional<SceneImageEngine> model = imageModel();
    return referenceDrawParameters(suggestion, model ? std::optional(model->value) : std::nullopt, std::nullopt);
}

QString ReferenceSlotState::drawTarget() const
{
    return referenceReceiptKey(m_slot.id());
}

// The sheet may be destroyed during any wait, so self is tested after each co_await before a
// member is touched.
QCoro::Task<bool> ReferenceSlotState::upload()
{
    QPointer<ReferenceSlotState> self(this);
    if (!canUpload() || !m_services.choosePicture || !m_services.fill)
        co_return false;
    std::optional<QString> file;
    try {
        file = co_await m_services.choosePicture();
    } catch (...) {
        // A chooser that fails is treated like a cancelled choice: no file, no message.
        file.reset();
    }
    if (!self || !file)
        co_return false;
    // A file that is no picture is refused here, by its contents and in words: nothing is uploaded for it.
    const ChosenFileJudgement judged = co_await checkChosenFile(*file, ChosenFileKind::picture);
    if (!self)
        co_return false;
    if (!judged.file) {
        setError(judged.refusal);
        co_return false;
    }
    m_busy = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await m_services.fill(m_slot, *file, m_projectID);
    } catch (...) {
        // failure has three states: no value means filled, an empty string means cancelled, and
        // text is a message to show. The last two both make the result false.
        if (!isCancellation(std::current_exception()))
            failure = actionFailureMessage(std::current_exception());
        else
            failure = QString();
    }
    // With the sheet gone the outcome is still returned, but no member is written.
    if (!self)
        co_return !failure.has_value();
    // Cleared before the signal so that listeners already see the sheet as idle. Each branch below
    // emits changed once.
    m_busy = false;
    if (failure && !failure->isEmpty())
        setError(failure);
    else
        Q_EMIT changed();
    co_return !failure.has_value();
}

} // namespace tessary
