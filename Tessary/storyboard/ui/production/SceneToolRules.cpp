/*
 * Decides from a scene, the step's name and a SceneToolInputs value which buttons, menu entries,
 * prices and Watch destination a scene gets, as plain values with no widget touched. The action
 * row and the clip grid share clipButton, and both paid buttons end in heldOr, so a held call
 * overrides title, price and enabling in the same way everywhere. The functions for the scene open
 * in place pass the guards to opensceneguard under the video key and return the result, which the
 * caller has to store.
 */
#include "Tessary/storyboard/ui/production/SceneToolRules.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/production/OpenSceneGuard.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"

#include <algorithm>
#include <initializer_list>

namespace tessary {

namespace {

using Id = SceneToolButton::Id;

// The comparison is exact and case-sensitive, so the caller lowers the value first.
bool isOneOf(const QString &value, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&value](const char *word) { return value == QLatin1String(word); });
}

// Starts from the struct's defaults: secondary, enabled, without price or tooltip. Callers then
// change only what differs. The text is read as UTF-8 because some titles hold "…" or "·".
SceneToolButton opener(Id id, const char *title, const char *symbol)
{
    SceneToolButton button;
    button.id = id;
    button.title = QString::fromUtf8(title);
    button.symbol = QString::fromUtf8(symbol);
    return button;
}

// Over a held paid call the scene's paid button stands for that call, with no price of its own: Check again, or
// Look in My work over a call that is never sent again.
SceneToolButton heldOr(SceneToolButton button, bool held, bool looksInMyWork, bool busy, const SceneToolInputs &inputs)
{
    if (!held)
        return button;
    button.title = heldCallButtonTitle(looksInMyWork ? HeldCallButton::lookInMyWork : HeldCallButton::checkAgain);
    button.primary = true;
    button.showsPrice = false;
    button.credits.reset();
    // Replaces the builder's own rule, so a source is no longer required: a scene with a clip, no
    // video source and a held call gets an enabled primary "Check again" instead of a disabled
    // "Redo clip".
    button.enabled = !inputs.generationBusy && !busy;
    // The specific line about the held call comes first; the general texts stand in only when
    // there is none.
    button.toolTip = inputs.heldLine ? *inputs.heldLine : looksInMyWork ? paidCallUnrepeatableText() : paidCallLostText();
    return button;
}

// The clip of the scene at its server price: primary until there is a clip, waiting without a source, while a
// generation runs or while this clip is under way.
SceneToolButton clipButton(const StoryboardScene &scene, const SceneToolInputs &inputs, const char *symbol)
{
    SceneToolButton button = opener(Id::clip, scene.hasVideo ? "Redo clip" : "Animate", symbol);
    button.primary = !scene.hasVideo;
    button.showsPrice = true;
    button.credits = inputs.clipPrice;
    button.enabled = inputs.hasVideoSource && !inputs.generationBusy && !inputs.clipBusy;
    // Has to come last, as heldOr overwrites the title, price and enabling set above.
    return heldOr(std::move(button), inputs.clipHeld, inputs.clipLooksInMyWork, inputs.clipBusy, inputs);
}

// The frame's counterpart of clipButton: primary until there is a frame, and disabled without a
// source, during a generation or while this frame is under way.
SceneToolButton frameButton(const StoryboardScene &scene, const SceneToolInputs &inputs)
{
    SceneToolButton button = opener(Id::frame, scene.hasImage ? "Redo frame" : "Create frame", "photo");
    button.primary = !scene.hasImage;
    button.showsPrice = true;
    button.credits = inputs.framePrice;
    button.enabled = inputs.hasFrameSource && !inputs.generationBusy && !inputs.frameBusy;
    return heldOr(std::move(button), inputs.frameHeld, inputs.frameLooksInMyWork, inputs.frameBusy, inputs);
}

SceneOperation operation(SceneOperation::Id id, const char *title, bool enabled = true)
{
    // The closing false is the destructive flag; sceneOperationsMenu sets it afterwards for the
    // delete entry.
    return {id, QString::fromUtf8(title), enabled, false};
}

} // namespace

std::vector<SceneToolButton> sceneActionRow(const QString &stage, const StoryboardScene &scene,
    const SceneToolInputs &inputs)
{
    if (stage == QLatin1String("characters"))
        return {opener(Id::reviewScene, "Review scene", "slider.horizontal.3")};
    if (stage == QLatin1String("videos"))
        return {clipButton(scene, inputs, "play.fill"), opener(Id::inputs, "Inputs", "paperclip")};
    if (stage == QLatin1String("export"))
        return {opener(Id::reviewMedia, "Review media", "play.rectangle.on.rectangle")};
    // Reached by "frames" and also by any stage name not matched above, so an unknown step still
    // gets the frame button and Prompt.
    std::vector<SceneToolButton> row{frameButton(scene, inputs), opener(Id::prompt, "Prompt", "text.alignleft")};
    if (stage == QLatin1String("frames"))
        row.push_back(opener(Id::storyboard, "Draw scene storyboard", "square.grid.3x3"));
    return row;
}

// Has to agree with sceneActionRow on every stage, the fallback included: an unknown stage gets
// the frame button there and the image medium here. Otherwise a row would show a price for the
// wrong medium.
std::optional<StoryboardMediaType> actionRowPricedMedium(const QString &stage)
{
    if (stage == QLatin1String("characters") || stage == QLatin1String("export"))
        return std::nullopt;
    return stage == QLatin1String("videos") ? StoryboardMediaType::video : StoryboardMediaType::image;
}

std::optional<double> sceneCardPrice(const SceneStartPrice &start, std::optional<double> listed)
{
    // A question still open or failed also falls back to the list price: with 12 listed and the
    // state asking, the card reads 12, where inspectedScenePrice gives no credits.
    return start.state == SceneStartPrice::State::priced ? start.credits : listed;
}

InspectedScenePrice inspectedScenePrice(const SceneStartPrice &start, std::optional<double> listed,
    const PricingProgress &film)
{
    using State = SceneStartPrice::State;
    // Once the start tool was asked, its state alone decides and the film's progress is ignored.
    // Asking and failed drop the list price, so the button can't show an amount the tool has not
    // confirmed. Only none leaves the switch.
    switch (start.state) {
    case State::priced:
        return {start.credits, PricingProgress{true, false, false}};
    case State::asking:
        return {std::nullopt, PricingProgress{false, true, false}};
    case State::failed:
        return {std::nullopt, PricingProgress{true, false, true}};
    case State::none:
        break;
    }
    // Here the state is none, so sceneCardPrice returns the listed price.
    return {sceneCardPrice(start, listed), film};
}

std::vector<SceneToolButton> clipToolGrid(const StoryboardScene &scene, const SceneToolInputs &inputs)
{
    // Paid clip editing needs the server's quote, which this action has none of: the cell stays disabled.
    SceneToolButton editClip = opener(Id::editClipUnavailable, "Edit clip · price unavailable", "film");
    editClip.enabled = false;
    editClip.toolTip = QStringLiteral("This service gives no price in credits for it. No paid request can be confirmed here.");
    SceneToolButton watch = opener(Id::watch, "Watch", "play");
    // Goes by the scene's flags, while watchRoute goes by its addresses; a flag without an address
    // still leads somewhere, to the scene sheet.
    watch.enabled = scene.hasVideo || scene.hasImage;
    SceneToolButton clip = clipButton(scene, inputs, "arrow.clockwise");
    // Set after clipButton, which makes the button secondary once there is a clip: "Redo clip" is
    // primary in this grid but secondary in the action row.
    clip.primary = true;
    SceneToolButton stop = opener(Id::stop, "Stop generation", "stop.circle");
    // Lowered first, so "Queued" matches as well; a status outside these four leaves Stop
    // disabled.
    stop.enabled = isOneOf(scene.videoStatus.toLower(), {"preparing", "processing", "running", "queued"});
    return {opener(Id::prompt, "Prompt", "text.alignleft"), editClip, watch,
        opener(Id::preparation, "Preparation", "list.bullet.clipboard"), clip, stop};
}

SituationalActions situationalActions(const StoryboardScene &scene, const SceneToolInputs &inputs)
{
    SituationalActions actions;
    if (inputs.frameBusy)
        actions.buttons.push_back(opener(Id::stopFrame, "Stop the frame", "stop.circle"));
    // Either medium's failure counts for the line below, whereas Shoot anyway looks at the clip's
    // status alone.
    const bool failed = scene.imageStatus.toLower() == u"failed" || scene.videoStatus.toLower() == u"failed";
    // A reason without a failed status is passed over, and the held call's line may take its
    // place. With a reason given and the clip "processing", no reason is shown, yet Shoot anyway
    // still appears if force is accepted.
    if (inputs.failureReason && failed)
        actions.failureLine = inputs.failureReason;
    else if (inputs.heldLine && (inputs.frameHeld || inputs.clipHeld))
        actions.failureLine = inputs.heldLine;
    if (inputs.acceptsForce && (scene.videoStatus.toLower() == u"failed" || inputs.failureReason))
        actions.buttons.push_back(opener(Id::shootAnyway, "Shoot anyway…", "exclamationmark.arrow.triangle.2.circlepath"));
    if (inputs.acceptsEdit && scene.hasVideo)
        actions.buttons.push_back(opener(Id::editClip, "Edit clip…", "wand.and.stars"));
    // Needs both the flag and the address, as either can be there without the other.
    actions.clipTools = scene.hasVideo && scene.videoURL.has_value();
    return actions;
}

std::vector<SceneOperation> sceneOperationsMenu(const StoryboardScene &scene, const SceneToolInputs &inputs)
{
    using Op = SceneOperation::Id;
    SceneOperation remove = operation(Op::deleteScene, "Delete scene", inputs.canDelete);
    remove.destructive = true;
    // An empty {} is a default SceneOperation, whose id is divider; changing that default would
    // break the menu's separators.
    return {operation(Op::uploadFrame, "Upload frame…"), operation(Op::uploadClip, "Upload clip…"), {},
        operation(Op::referenceFromClip, "Reference from clip…", scene.hasVideo),
        operation(Op::referenceFromFrame, "Reference from frame", scene.hasImage),
        operation(Op::pinFrame, "Pin frame as world view", scene.hasImage), operation(Op::report, "Preparation report"),
        {}, operation(Op::insertBefore, "Insert scene before", inputs.canInsert),
        operation(Op::insertAfter, "Insert scene after", inputs.canInsert), {}, remove};
}

SceneInsertion insertionBefore(const std::vector<StoryboardScene> &scenes, const QString &sceneID)
{
    SceneInsertion insertion;
    const auto found = std::find_if(scenes.begin(), scenes.end(),
        [&sceneID](const StoryboardScene &scene) { return scene.id == sceneID; });
    // The test against begin also protects std::prev, which must not step before the first
    // element. For scenes A, B, C, inserting before C sets after to B; before A, or before an
    // unknown id, after stays as constructed.
    if (found != scenes.end() && found != scenes.begin())
        insertion.after = *std::prev(found);
    return insertion;
}

WatchRoute watchRoute(const QString &stage, const StoryboardScene &scene, const QDateTime &now)
{
    // Without a clip address these steps fall through to the frame below, so the later clip check
    // matters only for the other steps.
    if ((stage == QLatin1String("videos") || stage == QLatin1String("export")) && scene.videoURL) {
        if (!scene.cuts.empty())
            return {WatchRoute::Kind::cutPlayer, std::nullopt};
        return {WatchRoute::Kind::asset, sceneMediaAsset(scene, *scene.videoURL, MediaKind::video, scene.videoPrompt, now)};
    }
    // Off the clip steps the frame wins even when the scene also has a clip.
    if (scene.imageURL)
        return {WatchRoute::Kind::asset, sceneMediaAsset(scene, *scene.imageURL, MediaKind::image, scene.imagePrompt, now)};
    // A clip is shown as the video it is, also off the clip steps.
    if (scene.videoURL)
        return {WatchRoute::Kind::asset, sceneMediaAsset(scene, *scene.videoURL, MediaKind::video, scene.videoPrompt, now)};
    return {WatchRoute::Kind::sceneSheet, std::nullopt};
}

std::optional<GeneratedAsset> framePictureAsset(const StoryboardScene &scene, const QDateTime &now)
{
    if (!scene.imageURL)
        return std::nullopt;
    // Built with the same arguments as the picture in watchRoute, so both describe the frame
    // alike.
    return sceneMediaAsset(scene, *scene.imageURL, MediaKind::image, scene.imagePrompt, now);
}

ProductionState::Guards requestVideoScene(ProductionState::Guards guards, const std::optional<QString> &target)
{
    return opensceneguard::request(std::move(guards), opensceneguard::kVideo, target);
}

DiscardedVideoEdits discardVideoEdits(ProductionState::Guards guards)
{
    // The list scrolls to a scene the switch opens; a closing switch, or none, scrolls nowhere.
    const std::optional<QString> target = guards.videoSwitch ? guards.videoSwitch->target : std::nullopt;
    // The guards are moved away here, so the target has to be copied out beforehand.
    return {opensceneguard::discard(std::move(guards), opensceneguard::kVideo), target};
}

ProductionState::Guards keepVideoEdits(ProductionState::Guards guards)
{
    // No scroll target is returned, unlike in discardVideoEdits, because no other scene opens.
    return opensceneguard::keep(std::move(guards), opensceneguard::kVideo);
}

ProductionState::Guards closeVideoScene(ProductionState::Guards guards)
{
    // Uses close and not a request with an empty target, since a request would leave a switch
    // pending while there are unsaved edits.
    return opensceneguard::close(std::move(guards), opensceneguard::kVideo);
}

} // namespace tessary
