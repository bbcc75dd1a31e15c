#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/generation/runs/DraftLimits.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>

namespace tessary {

namespace {

const std::vector<StudioChoiceConfiguration> &builtInImageQualities()
{
    static const std::vector<StudioChoiceConfiguration> list{
        {QStringLiteral("low"), QStringLiteral("Low"), QStringLiteral("Fastest and lightest")},
        {QStringLiteral("medium"), QStringLiteral("Medium"), QStringLiteral("Balanced detail")},
        {QStringLiteral("high"), QStringLiteral("High"), QStringLiteral("Best visual fidelity")},
    };
    return list;
}

const std::vector<StudioChoiceConfiguration> &builtInImageBackgrounds()
{
    static const std::vector<StudioChoiceConfiguration> list{
        {QStringLiteral("auto"), QStringLiteral("Auto"), std::nullopt},
        {QStringLiteral("opaque"), QStringLiteral("Opaque"), std::nullopt},
        {QStringLiteral("transparent"), QStringLiteral("Transparent"), std::nullopt},
    };
    return list;
}

void fit(QString &value, const std::vector<StudioChoiceConfiguration> &choices)
{
    if (std::any_of(choices.begin(), choices.end(), [&](const auto &choice) { return choice.value == value; }))
        return;
    value = choices.empty() ? QString() : choices.front().value;
}

void fit(QString &value, const QStringList &choices)
{
    if (!choices.contains(value))
        value = choices.isEmpty() ? QString() : choices.front();
}

} // namespace

bool supportsRole(const VideoToolCapabilities &engine, ReferenceRole role)
{
    switch (role) {
    case ReferenceRole::reference:
        return engine.supportsReferences;
    case ReferenceRole::referenceImage:
        return engine.supportsReferenceImages;
    case ReferenceRole::referenceVideo:
        return engine.supportsReferenceVideos;
    case ReferenceRole::referenceAudio:
        return engine.supportsReferenceAudios;
    case ReferenceRole::sourceVideo:
        return engine.supportsSourceVideo;
    case ReferenceRole::firstFrame:
        return engine.supportsFirstFrame;
    case ReferenceRole::lastFrame:
        return engine.supportsLastFrame;
    case ReferenceRole::klingElementImage:
    case ReferenceRole::klingElementVideo:
        return engine.supportsElements;
    case ReferenceRole::klingVoice:
        return engine.supportsVoiceReferences;
    }
    return false;
}

QString referenceLimitText(const AppModel &model, qint64 limit)
{
    return model.localized(QStringLiteral("This engine takes up to %lld reference pictures."))
        .replace(QLatin1String("%lld"), QString::number(limit));
}

void GenerationRuns::conformDraftToEngine()
{
    const auto &ui = model().configuration().ui;
    updateDraft([&](GenerationDraft &draft) {
        fit(draft.imageQuality, ui.imageQualities ? *ui.imageQualities : builtInImageQualities());
    });
    const auto resolutions = imageResolutionChoices();
    updateDraft([&](GenerationDraft &draft) {
        fit(draft.imageResolution, resolutions);
        fit(draft.imageBackground, ui.imageBackgrounds ? *ui.imageBackgrounds : builtInImageBackgrounds());
        const qint64 upper = ui.maximumImageCount ? std::max<qint64>(*ui.maximumImageCount, 1) : 4;
        draft.imageCount = std::min(std::max<qint64>(draft.imageCount, 1), upper);
    });
    if (workingDraft().kind != CreationKind::image)
        return;
    const QStringList aspects = aspectRatioChoices();
    updateDraft([&](GenerationDraft &draft) { fit(draft.aspectRatio, aspects); });
    // The pictures stay, however many the engine takes: the page shows them with its count ("5/3"), and the draft
    // is refused before its price while it holds more (`untakenInputs`), so none goes unsaid.
}

void GenerationRuns::applySourceSelection()
{
    if (workingDraft().kind != CreationKind::video)
        return;
    if (workingDraft().model.isEmpty()) {
        const auto families = videoModelFamilies();
        // The first engine of the service the draft is made on. Only the person chooses the program's service: when
        // it makes no clip, the page offers the others' engines to pick. A copy being fitted may name another
        // service for its own call; the program's choice stays.
        const QUuid providerID = workingProviderID();
        auto chosen = std::find_if(families.begin(), families.end(), [&](const VideoModelFamilyOption &family) {
            return family.providerID == providerID && !family.variants.empty();
        });
        if (chosen == families.end() && m_working && !families.empty() && !families.front().variants.empty())
            chosen = families.begin();
        if (chosen != families.end()) {
            const auto &family = *chosen;
            if (m_working)
                m_working->providerID = family.providerID;
            updateDraft([&](GenerationDraft &draft) {
                draft.toolName = family.toolName;
                draft.model = family.variants.front().model;
            });
        }
    }
    const auto capabilities = selectedToolCapabilities();
    if (!capabilities)
        return;
    const VideoToolCapabilities &engine = *capabilities;
    // The files (references, elements, voice samples) stay whatever the engine takes: the page shows each with its
    // remove control, and `validateDraft` names those it cannot take before any price, so none is dropped unsaid.
    const QStringList aspects = engine.aspectRatios.isEmpty() ? model().configuration().ui.aspectRatios : engine.aspectRatios;
    updateDraft([&](GenerationDraft &draft) {
        if (engine.supportsAspectRatio)
            fit(draft.aspectRatio, aspects);
        else
            draft.aspectRatio.clear();
    });
    if (engine.supportsDuration) {
        const auto &durations = engine.durations;
        const qint64 current = workingDraft().durationSeconds;
        if (!durations.empty() && std::find(durations.begin(), durations.end(), current) == durations.end()) {
            updateDraft([&](GenerationDraft &draft) { draft.durationSeconds = durations.front(); });
        } else if (const auto range = durationChoices()) {
            updateDraft([&](GenerationDraft &draft) {
                draft.durationSeconds = std::min(std::max(draft.durationSeconds, range->minimum), range->maximum);
            });
        }
    }
    const auto resolutions = engine.supportsResolution ? videoResolutionChoices() : std::vector<StudioChoiceConfiguration>{};
    const auto bitrates = engine.supportsBitrate ? videoBitrateChoices() : std::vector<StudioChoiceConfiguration>{};
    updateDraft([&](GenerationDraft &draft) {
        fit(draft.videoResolution, resolutions);
        fit(draft.videoBitrate, bitrates);
        if (!engine.supportsNativeAudio)
            draft.videoGenerateAudio = false;
        else if (!draft.videoSoundChosen)
            draft.videoGenerateAudio = true;
    });
    if (!relaxedQueueStatus())
        updateDraft([](GenerationDraft &draft) { draft.videoRelaxed = false; });
    // The shots stay too: "This engine makes one shot at a time." names them until the person goes back to a single
    // shot or to an engine that takes them.
}

void GenerationRuns::restoreSourceSelection(CreationKind kind)
{
    const auto &defaults = model().environment().defaults;
    const QString stored = defaults ? defaults->string(defaultModelKey(kind)) : QString();
    if (stored.isEmpty())
        return;
    const QUuid providerID = workingProviderID();
    const GenerationRouter router = generationRouter(providerID);
    for (const auto &tool : rankedTools(kind, providerID)) {
        if (!router.modelOptions(tool).contains(stored))
            continue;
        updateDraft([&](GenerationDraft &draft) {
            draft.toolName = tool.name;
            draft.model = stored;
        });
        conformDraftToEngine();
        applySourceSelection();
        return;
    }
}

void GenerationRuns::setReferenceLabel(const QString &label, const QUuid &referenceID)
{
    updateDraft([&](GenerationDraft &draft) {
        const auto found = std::find_if(draft.references.begin(), draft.references.end(),
            [&](const ReferenceAsset &reference) { return reference.id == referenceID; });
        if (found != draft.references.end())
            found->label = label;
    });
}

void GenerationRuns::selectSource(const QUuid &providerID, const QString &toolName, const QString &model)
{
    // The person's pick is the page's engine now: one stored at the last launch no longer waits for its service.
    m_enginesAwaitingService.erase(this->model().draft().kind);
    if (providerID != this->model().selectedProviderID()) {
        if (auto *connections = ProviderConnections::of(this->model()))
            connections->selectProvider(providerID);
        else
            this->model().setSelectedProviderID(providerID);
    }
    updateDraft([&](GenerationDraft &draft) { draft.toolName = toolName; });
    updateDraft([&](GenerationDraft &draft) { draft.model = model; });
    conformDraftToEngine();
    applySourceSelection();
}

} // namespace tessary
