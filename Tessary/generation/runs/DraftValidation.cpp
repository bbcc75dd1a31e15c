/*
 * Decides whether the draft can run, answering with the first sentence that stops it, or nothing
 * when no rule does. validateDraft goes from prompt length through the music modes to shots or
 * prompt, and then to the rules for video alone. untakenInputs, which it calls on several of these
 * paths, checks the draft against the engine's capabilities and the router. The order of the
 * checks decides which sentence the person sees when several apply. Both methods only read the
 * draft.
 */
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"

#include <algorithm>

namespace tessary {

namespace {

bool hasRole(const std::vector<ReferenceAsset> &references, ReferenceRole role)
{
    return std::any_of(references.begin(), references.end(),
        [role](const ReferenceAsset &reference) { return reference.role == role; });
}

// The number goes in after localization, because the text looked up contains the placeholder
// itself.
QString withNumber(QString text, qint64 number)
{
    return text.replace(QLatin1String("%lld"), QString::number(number));
}

} // namespace

std::optional<QString> GenerationRuns::validateDraft() const
{
    const GenerationDraft &draft = model().draft();
    // Before anything else, so that nothing of such a draft is priced or sent.
    if (const SentTextLimit limit{draft.longestPromptLength()}; !limit.holds()) {
        // The language callback may be unset; English is used then.
        const auto &interface = model().environment().interfaceLanguage;
        const QString language = interface ? interface() : QStringLiteral("en");
        return limit.refusal(model().localized(QStringLiteral("The prompt is too long: %1 of %2 characters.")), language);
    }
    // Once the draft is whole, what the person gave that the engine has no place for is named (`untakenInputs`),
    // before any price is asked or anything uploaded, with what they see ("This engine takes no first frame: ...").
    const bool music = draft.kind == CreationKind::music;
    if (music && draft.musicMode == MusicMode::sounds && !soundRoute())
        return QStringLiteral("Sounds are coming soon.");
    if (music && !draft.musicInspo.empty() && draft.musicMode != MusicMode::sounds) {
        if (draft.musicMode == MusicMode::advanced)
            return QStringLiteral("Inspo uses the description only.");
        const auto &inspo = draft.musicInspo;
        // An item with neither a URL nor a failure is still uploading. This is asked before
        // failures, so with one of each the person is first told to wait.
        if (std::any_of(inspo.begin(), inspo.end(), [](const MusicInspo &item) { return !item.url && !item.failure; }))
            return QStringLiteral("Wait until the Inspo file is uploaded.");
        if (std::any_of(inspo.begin(), inspo.end(), [](const MusicInspo &item) { return item.failure.has_value(); }))
            return QStringLiteral("Remove the Inspo that did not upload.");
    }
    // Both branches return, as they do for sounds below, so these two modes never reach the check
    // of the general prompt: each is judged by its own text.
    if (music && draft.musicMode == MusicMode::advanced) {
        if (!draft.advancedMusicPrompt().isEmpty())
            return untakenInputs();
        return QStringLiteral("Add lyrics or styles first.");
    }
    if (music && draft.musicMode == MusicMode::sounds) {
        if (!draft.soundPrompt.trimmed().isEmpty())
            return untakenInputs();
        return QStringLiteral("Describe the sound first.");
    }

    // With shots present the general prompt may stay empty, as each shot must carry its own.
    // Without shots it is required.
    if (draft.kind == CreationKind::video && !draft.videoShots.empty()) {
        const auto limit = multiShotLimit();
        if (!limit || *limit < 2)
            return QStringLiteral("This engine makes one shot at a time.");
        const auto shots = qint64(draft.videoShots.size());
        // With a limit of 6, two to six shots pass, while one or seven are refused.
        if (shots < 2 || shots > *limit)
            return withNumber(model().localized(QStringLiteral("Multi-shot needs 2 to %lld shots.")), *limit);
        qint64 seconds = 0;
        for (const auto &shot : draft.videoShots) {
            if (shot.prompt.trimmed().isEmpty())
                return QStringLiteral("Describe every shot.");
            seconds += shot.seconds;
        }
        // The total counts, not the single shot: 5 + 5 + 5 passes, 5 + 5 + 6 is refused.
        if (seconds > 15)
            return QStringLiteral("The shots add up to more than 15 s.");
    } else if (draft.prompt.trimmed().isEmpty()) {
        return QStringLiteral("Enter a prompt");
    }
    // A clip's files come before what is asked of them ("Add a first frame when using Kling elements" says
    // nothing to a person whose engine takes no elements).
    if (const auto untaken = untakenInputs(); untaken || draft.kind != CreationKind::video)
        return untaken;

    // Only video drafts whose files the engine takes get this far.
    if (draft.videoRelaxed) {
        const auto status = relaxedQueueStatus();
        if (!status)
            return QStringLiteral("This engine has no relaxed queue.");
        if (!status->allowed) {
            // Length is blamed only when it is over the stated maximum: with 5 s allowed and 10 s
            // asked, the sentence names 5. Any other refusal is put down to references or shots.
            if (status->maximumSeconds && *status->maximumSeconds < draft.durationSeconds) {
                return withNumber(
                    model().localized(QStringLiteral("Relaxed runs up to %lld s on this engine.")), *status->maximumSeconds);
            }
            return QStringLiteral("Relaxed runs without references or shots.");
        }
    }
    const bool hasFirstFrame = hasRole(draft.references, ReferenceRole::firstFrame);
    // Whether a first frame is a must is read from the tool's own input schema. No tool, a schema
    // that does not parse or no rule for this field means no objection here.
    if (const auto tool = selectedTool(); tool && !hasFirstFrame) {
        const auto inputs = ModelInputs::parse(tool->inputSchema, draft.model);
        if (inputs) {
            const auto rule = inputs->rules.find(QStringLiteral("first_frame_url"));
            if (rule != inputs->rules.end() && rule->second.which == ModelInputs::Rule::Case::required)
                return QStringLiteral("This engine animates a picture: add a first frame.");
        }
    }
    if (!draft.klingElements.empty() && !hasFirstFrame)
        return QStringLiteral("Add a first frame when using Kling elements.");
    for (std::size_t index = 0; index < draft.klingElements.size(); ++index) {
        const auto &references = draft.klingElements[index].references;
        // A clip stands for the whole element, so the picture count does not apply.
        if (hasRole(references, ReferenceRole::klingElementVideo))
            continue;
        const auto pictures = std::count_if(references.begin(), references.end(),
            [](const ReferenceAsset &reference) { return reference.role == ReferenceRole::klingElementImage; });
        // The number shown is the position counted from one, not the element's stored name: a
        // single picture at index 0 gives "Element 1 needs 2–4 image angles."
        if (pictures < 2 || pictures > 4) {
            return withNumber(
                model().localized(QStringLiteral("Element %lld needs 2–4 image angles.")), qint64(index) + 1);
        }
    }
    // addVoiceSample turns sound on by itself, so this catches a draft where it was switched off
    // afterwards.
    if (!draft.klingVoices.empty() && !draft.videoGenerateAudio)
        return QStringLiteral("Turn Sound on when using a voice sample.");
    return untakenInputs();
}

// Asks twice: first the capabilities, for a clip's files, then the router, whose argument check
// reports by throwing. With no tool selected the second step is skipped and nothing is objected
// to.
std::optional<QString> GenerationRuns::untakenInputs() const
{
    const GenerationDraft &draft = model().draft();
    // A clip's files as its page shows the engine (the configured engine too, when no tool is known yet).
    if (draft.kind == CreationKind::video) {
        if (const auto capabilities = selectedToolCapabilities()) {
            if (const auto untaken = untakenVideoFiles(*capabilities, draft.references, draft.klingElements, draft.klingVoices))
                return untaken->message();
        }
    }
    const std::optional<MCPTool> tool = selectedTool();
    if (!tool)
        return std::nullopt;
    try {
        generationRouter(model().selectedProviderID()).checkArguments(draft, *tool);
    } catch (const RouterError &error) {
        // Only these cases become a sentence here. Other router errors are passed over and the
        // answer is nothing; runGeneration makes the same check on the tool it chooses, and there
        // a throw fails the run.
        if (error.errorCase() == RouterError::Case::unsupportedReferences
            || error.errorCase() == RouterError::Case::tooManyReferences
            || error.errorCase() == RouterError::Case::picturesOnlyReferences
            || error.errorCase() == RouterError::Case::textTooLong)
            return error.message();
    }
    return std::nullopt;
}

} // namespace tessary
