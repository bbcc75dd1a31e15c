#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

#include <QPointer>

namespace tessary {

ReferenceSlotServices ReferenceSlotServices::of(AppModel &model)
{
    const QPointer<GenerationRuns> runs = GenerationRuns::of(model);
    const QPointer<StoryboardRendering> rendering = StoryboardRendering::of(model);
    const QPointer<StoryboardProjects> projects = StoryboardProjects::of(model);
    const std::shared_ptr<FileChooser> chooser = model.environment().fileChooser;
    ReferenceSlotServices services;
    services.quote = [runs](GenerationSourceOption source, QString prompt, QString aspect) -> QCoro::Task<double> {
        if (!runs)
            throw CancellationError();
        co_return co_await runs->quotePortrait(std::move(source), std::move(prompt), std::move(aspect));
    };
    services.generate = [rendering](StoryboardReferenceSlot slot, GenerationSourceOption source, QString prompt) {
        // The generation run prices the picture and asks the person to confirm unless a spend rule covers it.
        if (rendering)
            rendering->generateReference(slot.name, slot.prompt, slot.assetType, prompt, source, slot);
    };
    services.fill = [rendering](StoryboardReferenceSlot slot, QString path, QString storyboardID) -> QCoro::Task<> {
        if (!rendering)
            throw CancellationError();
        co_await rendering->fillReferenceSlot(std::move(slot), std::move(path), std::move(storyboardID));
    };
    services.choosePicture = [chooser]() -> QCoro::Task<std::optional<QString>> {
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

ReferenceSlotState::ReferenceSlotState(StoryboardReferenceSlot slot, QString projectID, QString aspectRatio,
    std::optional<GenerationSourceOption> source, ReferenceSlotServices services, QObject *parent)
    : QObject(parent)
    , m_slot(std::move(slot))
    , m_projectID(std::move(projectID))
    , m_aspectRatio(std::move(aspectRatio))
    , m_source(std::move(source))
    , m_services(std::move(services))
    , m_prompt(m_slot.prompt)
{
}

ReferenceSlotState::~ReferenceSlotState() = default;

void ReferenceSlotState::setPrompt(QString prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = std::move(prompt);
    Q_EMIT changed();
}

void ReferenceSlotState::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT changed();
}

bool ReferenceSlotState::canFillSlots() const
{
    return m_services.canFillSlots && m_services.canFillSlots();
}

bool ReferenceSlotState::canUpload() const
{
    return canFillSlots() && !m_busy;
}

bool ReferenceSlotState::canGenerate() const
{
    return canFillSlots() && m_source && m_price && !m_busy && !m_prompt.trimmed().isEmpty();
}

void ReferenceSlotState::setSource(std::optional<GenerationSourceOption> source)
{
    const bool another = (source ? source->identity() : QString()) != (m_source ? m_source->identity() : QString())
        || source.has_value() != m_source.has_value();
    m_source = std::move(source);
    if (another)
        refreshPrice();
}

void ReferenceSlotState::refreshPrice()
{
    const quint64 token = ++m_quoteToken;
    m_price.reset();
    m_pricing = true;
    if (!m_source || !m_services.quote) {
        m_pricing = false;
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    const QPointer<ReferenceSlotState> self(this);
    const auto quote = m_services.quote;
    [](QPointer<ReferenceSlotState> self, quint64 token, decltype(quote) quote, GenerationSourceOption source,
        QString prompt, QString aspect) -> QCoro::Task<> {
        std::optional<double> price;
        bool failed = false;
        try {
            price = co_await quote(std::move(source), std::move(prompt), std::move(aspect));
        } catch (...) {
            failed = !isCancellation(std::current_exception());
        }
        // An answer to an earlier request (or after the sheet closed) changes nothing.
        if (!self || self->m_quoteToken != token)
            co_return;
        self->m_pricing = false;
        if (price) {
            self->m_price = price;
            Q_EMIT self->changed();
        } else if (failed) {
            self->setError(applicationText(
                QStringLiteral("The server did not provide an image price. Nothing has been generated.")));
        } else {
            Q_EMIT self->changed();
        }
    }(self, token, quote, *m_source, m_prompt, m_aspectRatio);
}

bool ReferenceSlotState::generate()
{
    if (!canGenerate() || !m_services.generate)
        return false;
    if (!m_services.selectedStoryboardID || m_services.selectedStoryboardID() != m_projectID)
        return false;
    m_services.generate(m_slot, *m_source, m_prompt);
    return true;
}

QCoro::Task<bool> ReferenceSlotState::upload()
{
    QPointer<ReferenceSlotState> self(this);
    if (!canUpload() || !m_services.choosePicture || !m_services.fill)
        co_return false;
    std::optional<QString> file;
    try {
        file = co_await m_services.choosePicture();
    } catch (...) {
        file.reset();
    }
    if (!self || !file)
        co_return false;
    // A file that is no picture is refused here: nothing is uploaded for it.
    if (!isPictureFile(*file)) {
        setError(applicationText(QStringLiteral("Choose an image file.")));
        co_return false;
    }
    m_busy = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await m_services.fill(m_slot, *file, m_projectID);
    } catch (...) {
        if (!isCancellation(std::current_exception()))
            failure = actionFailureMessage(std::current_exception());
        else
            failure = QString();
    }
    if (!self)
        co_return !failure.has_value();
    m_busy = false;
    if (failure && !failure->isEmpty())
        setError(failure);
    else
        Q_EMIT changed();
    co_return !failure.has_value();
}

} // namespace tessary
