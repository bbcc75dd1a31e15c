/*
 * Works out what a scene card shows from the values passed in, keeping no state between calls.
 * Status and badge are chosen by the first test that matches, so the order of the tests is the
 * rule. The kept bar first settles the clip's length, then scales each cut window to pixels by it.
 * The action row is built in three parts: a primary group that depends on the step and on running
 * or held work, then the secondary buttons, then the menu.
 */
#include "Tessary/storyboard/ui/scenecard/SceneVideoCardRules.h"

#include "Tessary/model/PaidCall.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Case is folded first, so "Queued" matches. An empty or unknown word is not busy, and the caller
// moves on to its next test.
bool isBusyWord(const QString &status)
{
    const QString word = status.toLower();
    return word == u"queued" || word == u"processing" || word == u"preparing" || word == u"generating"
        || word == u"running";
}

bool isFailedWord(const QString &status)
{
    const QString word = status.toLower();
    return word == u"failed" || word == u"error";
}

bool isFrames(const QString &stage)
{
    return stage == QLatin1String(kSceneCardFramesStage);
}

bool isVideos(const QString &stage)
{
    return stage == QLatin1String(kSceneCardVideosStage);
}

// A missing key and a value that yields no string both come back as an empty string, so callers
// need only one isEmpty() test.
QString cardFieldString(const StoryboardScene &scene, const char *key)
{
    const auto found = scene.cardFields.find(QString::fromLatin1(key));
    if (found == scene.cardFields.end())
        return {};
    return found->second.stringValue().value_or(QString());
}

} // namespace

SceneCardStatus sceneCardStatus(const QString &stage, const StoryboardScene &scene)
{
    using Color = SceneCardStatusColor;
    // Running work is tested before failure, and failure before the picture itself. A scene that
    // has a frame and is being redrawn therefore reads "Being drawn", and one whose redraw failed
    // reads "Failed", not "Drawn".
    if (isFrames(stage)) {
        if (isBusyWord(scene.imageStatus))
            return {QStringLiteral("Being drawn"), Color::busy};
        if (isFailedWord(scene.imageStatus))
            return {QStringLiteral("Failed"), Color::failed};
        if (scene.hasImage)
            return {QStringLiteral("Drawn"), Color::done};
        if (scene.hasVideo)
            return {QStringLiteral("Shot"), Color::done};
        return {QStringLiteral("Not drawn"), Color::notDrawn};
    }
    if (isBusyWord(scene.videoStatus))
        return {QStringLiteral("Being shot"), Color::busy};
    if (isFailedWord(scene.videoStatus))
        return {QStringLiteral("Failed"), Color::failed};
    if (!scene.hasVideo)
        return {QStringLiteral("Not shot yet"), Color::secondary};
    return {QStringLiteral("Shot"), Color::done};
}

SceneCardBadge sceneCardBadge(const QString &stage, const StoryboardScene &scene, bool frameBusy)
{
    // Redrawing an existing frame shows no spinner. A scene with a clip but no frame can show
    // "clip" together with the spinner while its frame is drawn.
    const bool spinner = frameBusy && !scene.hasImage;
    if (scene.hasVideo && (isVideos(stage) || !scene.hasImage))
        return {QStringLiteral("clip"), spinner};
    if (scene.hasImage)
        return {QStringLiteral("frame"), spinner};
    return {frameBusy ? QStringLiteral("drawing…") : QStringLiteral("no frame yet"), spinner};
}

double sceneCutWindowsSeconds(const std::vector<StoryboardCut> &cuts)
{
    double kept = 0;
    for (const StoryboardCut &cut : cuts) {
        const double length = cut.end - cut.start;
        // The finite test keeps one NaN or infinite window from spoiling the whole sum. Windows 0
        // to 2, 5 to 4 and 6 to 9 give 2 + 0 + 3 = 5 seconds. Overlapping windows are not merged,
        // so shared seconds count twice.
        if (std::isfinite(length) && length > 0)
            kept += length;
    }
    return kept;
}

SceneKeptBar sceneKeptBar(const StoryboardScene &scene, std::optional<double> clipDuration, double barWidth,
    double minimumWidth)
{
    SceneKeptBar bar;
    // An unknown or non-finite measured length counts as 0, leaving the scene's duration and the
    // cuts to decide. Measured 8, duration 5 and a last window end of 9 give a bar of 9, so no
    // finite window ends beyond the bar.
    double length = clipDuration && std::isfinite(*clipDuration) ? *clipDuration : 0;
    length = std::max(length, double(scene.duration));
    for (const StoryboardCut &cut : scene.cuts) {
        if (std::isfinite(cut.end))
            length = std::max(length, cut.end);
    }
    bar.length = std::max(0.0, length);
    bar.keptSeconds = sceneCutWindowsSeconds(scene.cuts);
    // The length is the divisor below, so a zero length returns here with no spans, though
    // keptSeconds is already filled in.
    if (bar.length <= 0)
        return bar;
    for (const StoryboardCut &cut : scene.cuts) {
        // A skipped window leaves no placeholder, so an index into spans need not match the same
        // index in scene.cuts.
        if (!std::isfinite(cut.start) || !std::isfinite(cut.end))
            continue;
        const double x = cut.start * barWidth / bar.length;
        // On a 200 px bar of 10 seconds, a window from 2 to 5 gets x = 40 and width 60. One from 4
        // to 4.05 would be 1 px wide and is raised to the default minimum of 2. A reversed window
        // also gets the minimum width, though it adds no kept seconds.
        const double width = std::max(minimumWidth, std::max(0.0, cut.end - cut.start) * barWidth / bar.length);
        bar.spans.emplace_back(x, width);
    }
    return bar;
}

bool sceneCardShowsKeptBar(const QString &stage, const StoryboardScene &scene)
{
    return isVideos(stage) && scene.hasVideo && !scene.cuts.empty();
}

bool sceneCardTrimsOnPicture(const QString &stage, const StoryboardScene &scene, const SceneCardContext &context)
{
    // Unlike the kept bar, this does not ask for an existing window, so the first cut can be made
    // on the picture too.
    return isVideos(stage) && scene.hasVideo && context.supportsSceneCuts;
}

namespace {

// Over a held paid call the card's paid button stands for that call, with no price of its own: Check again, or Look
// in My work over a call that is never sent again.
SceneCardButton heldOr(SceneCardButton button, bool held, bool looksInMyWork, const SceneCardContext &context)
{
    if (!held)
        return button;
    // The id and symbol stay as they were, so the button is still found under the same action.
    // Enabling is set afresh: a held call needs no image or video source, only that no submission
    // is running.
    button.title = heldCallButtonTitle(looksInMyWork ? HeldCallButton::lookInMyWork : HeldCallButton::checkAgain);
    button.priced = false;
    button.firstAction = true;
    button.enabled = !context.submissionBusy;
    button.toolTip = looksInMyWork ? paidCallUnrepeatableText() : paidCallLostText();
    return button;
}

} // namespace

// Parts are appended in display order. In the button initialisers below, the three booleans after
// the symbol are enabled, priced and firstAction, in that order.
SceneCardActionRowModel sceneCardActionRow(const SceneCardInput &input, const SceneCardContext &context,
    bool offersEditClip, bool offersShootAnyway)
{
    using Id = SceneCardButton::Id;
    const StoryboardScene &scene = input.scene;
    const QString frameUploadHelp = QStringLiteral("Free. Uses your own picture as this scene's frame.");
    const SceneCardButton upload{Id::uploadFrame, QStringLiteral("Upload frame"), QStringLiteral("square.and.arrow.up"),
        true, false, false, frameUploadHelp};
    SceneCardActionRowModel row;

    // Running work replaces only the primary group; the secondary buttons and the menu are still
    // built below.
    if (input.busy) {
        row.primary.push_back({Id::stop, QStringLiteral("Stop"), QStringLiteral("stop.circle"), true, false, false, {}});
    } else if (isFrames(context.stage)) {
        SceneCardButton frame{Id::drawFrame, scene.hasImage ? QStringLiteral("Redraw frame") : QStringLiteral("Draw frame"),
            QStringLiteral("photo"), context.hasImageSource && !context.submissionBusy, true, !scene.hasImage,
            QStringLiteral("Draws this scene's first frame. The server shows its price before anything is charged.")};
        row.primary.push_back(heldOr(std::move(frame), input.frameHeld, input.frameLooksInMyWork, context));
        row.primary.push_back(upload);
        if (context.supportsLastFrame) {
            // The ending counts as drawn once its address is a non-empty string, which changes
            // only the title. A redraw stays possible.
            const bool drawn = !cardFieldString(scene, "last_frame_url").isEmpty();
            SceneCardButton ending{Id::drawEnding, drawn ? QStringLiteral("Redraw the ending") : QStringLiteral("Draw the ending"),
                QStringLiteral("photo.on.rectangle"), true, false, false, {}};
            // The ending button stays in the row but disabled until there is a first frame, with
            // the tooltip giving the reason.
            if (!scene.hasImage) {
                ending.enabled = false;
                ending.toolTip = QStringLiteral("Draw the first frame first.");
            } else {
                ending.toolTip = QStringLiteral("Draws the scene's last frame. The server shows its price before anything is charged.");
                // Status words are compared in lower case everywhere on the card, this one too.
                const QString status = cardFieldString(scene, "last_frame_status").toLower();
                const bool running = status == u"queued" || status == u"processing" || status == u"running"
                    || status == u"generating";
                ending.enabled = !context.submissionBusy && !running;
            }
            row.primary.push_back(ending);
        }
    } else {
        switch (shootReadiness(scene, context.projectVideo.engine, input.frameBusy, input.previousHasSeam)) {
        case SceneShootGate::drawingFrame:
            // The primary group stays empty here; the flag alone tells the view to show its
            // capsule.
            row.drawingFrame = true;
            break;
        case SceneShootGate::needsFrameToRedo:
            row.primary.push_back({Id::redoNeedsFrame, QStringLiteral("Redo clip"), QStringLiteral("arrow.clockwise"),
                !context.submissionBusy, false, false, {}});
            break;
        case SceneShootGate::needsFrame:
            // This button pays for a frame, so it follows the frame's held flags, while the shoot
            // button below follows the clip's.
            row.primary.push_back(heldOr({Id::drawFrameFirst, QStringLiteral("Draw the frame first"), QStringLiteral("photo"),
                context.hasImageSource && !context.submissionBusy, false, false,
                QStringLiteral("This engine animates the scene from its first frame. Draw the frame, then animate it. "
                               "The server shows its price before anything is charged.")}, input.frameHeld, input.frameLooksInMyWork, context));
            row.primary.push_back(upload);
            break;
        case SceneShootGate::ready:
            row.primary.push_back(heldOr({Id::shoot, scene.hasVideo ? QStringLiteral("Redo clip") : QStringLiteral("Animate"),
                QStringLiteral("play.fill"), context.hasVideoSource && !context.submissionBusy, true, !scene.hasVideo,
                scene.hasVideo ? QStringLiteral("Shoots this scene again. The server shows its price before anything is charged.")
                               : QStringLiteral("Shoots this scene. The server shows its price before anything is charged.")},
                input.clipHeld, input.clipLooksInMyWork, context));
            break;
        }
    }

    if (!isFrames(context.stage) && scene.hasVideo && offersEditClip)
        row.secondary.push_back({Id::editClip, QStringLiteral("Edit clip"), QStringLiteral("wand.and.stars"), true, false,
            false, QStringLiteral("Say what to change; the server's price is shown before anything is charged.")});
    if (scene.imageURL)
        row.secondary.push_back({Id::openFrame, QStringLiteral("Open the frame"), QStringLiteral("photo"), true, false,
            false, {}});
    row.secondary.push_back({Id::details, QStringLiteral("Details"),
        input.open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), true, false, false,
        QStringLiteral("Scene text, lines and cast; frame and clip prompts, models and trimming; audio")});
    row.secondary.push_back({Id::preparation, QStringLiteral("Preparation"), QStringLiteral("list.bullet.clipboard"),
        true, false, false, QStringLiteral("What the agent did to this scene before the shoot")});

    using Entry = SceneCardMenuEntry::Id;
    // After the title, an entry takes its number, then disabled, divider and destructive. Entries
    // that cannot be used now are mostly kept and disabled, so the menu keeps its shape; only the
    // shoot-anyway and continuation entries are left out.
    row.menu.push_back({Entry::uploadFrame, QStringLiteral("Upload frame…")});
    row.menu.push_back({Entry::uploadClip, QStringLiteral("Upload clip…")});
    row.menu.push_back({Entry::referenceFromClip, QStringLiteral("Reference from clip…"), std::nullopt, !scene.hasVideo, true});
    row.menu.push_back({Entry::referenceFromFrame, QStringLiteral("Reference from frame"), std::nullopt, !scene.hasImage});
    row.menu.push_back({Entry::pinFrame, QStringLiteral("Pin frame as world view"), std::nullopt, !scene.hasImage});
    row.menu.push_back({Entry::report, QStringLiteral("Preparation report")});
    if (offersShootAnyway)
        row.menu.push_back({Entry::shootAnyway, QStringLiteral("Shoot anyway…")});
    // Without a following scene there is no number to put in the title, so the entry is dropped.
    // With one, it is enabled only if this scene has a clip and scenes can be edited.
    if (input.followingPosition)
        row.menu.push_back({Entry::continuation, QStringLiteral("Make scene %1 a continuation of this one"),
            sceneNumber(*input.followingPosition), !scene.hasVideo || !context.canEditScene});
    row.menu.push_back({Entry::insertBefore, QStringLiteral("Insert scene before"), std::nullopt, !context.canInsertScene, true});
    row.menu.push_back({Entry::insertAfter, QStringLiteral("Insert scene after"), std::nullopt, !context.canInsertScene});
    row.menu.push_back({Entry::deleteScene, QStringLiteral("Delete scene"), std::nullopt, !context.canDeleteScene, true, true});
    return row;
}

} // namespace tessary
