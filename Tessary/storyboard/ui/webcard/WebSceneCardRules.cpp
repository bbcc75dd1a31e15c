/*
 * Turns a scene, the project snapshot and the film's settings into the small values a scene card
 * draws or acts on: keys, lengths, dots, block reasons, labels and edits. Nothing is kept between
 * calls, so the caller passes busy flags, earlier price answers and the current offer in each
 * time. The functions lean on one another: the block reasons feed the hint and the start button,
 * the length bounds feed the duration choices, and the drag text is parsed back by the drop check.
 * Two settings shape many results: the picture-with-voice-over scene type, which drops
 * clip-related parts, and the "first_last_frame" output mode, which adds a closing picture.
 */
#include "Tessary/storyboard/ui/webcard/WebSceneCardRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include <QLocale>

#include <algorithm>

namespace tessary {

namespace {

// webPromptFields spells this value out again, so a change here has to be made there too, or such
// scenes would get a video prompt back.
const QString kImageVoiceover = QStringLiteral("image_voiceover");
// Written by sceneDragText and stripped by droppedSceneUID; sharing one constant keeps the two in
// step, the closing colon included.
const QString kScenePrefix = QStringLiteral("vemaris-storyboard-scene:");

bool isVoiceover(const StoryboardScene &scene)
{
    return scene.sceneType == kImageVoiceover;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString lastFrameStatusText(const StoryboardScene &scene)
{
    // A missing or non-text status reads "pending", which dot() has no branch for and so paints
    // grey.
    return cardFieldText(scene.cardFields, QStringLiteral("last_frame_status")).value_or(QStringLiteral("pending"));
}

// Comparisons use the lower-cased copy, while the returned status keeps its own spelling for the
// tooltip: "Queued" turns orange and still reads "Queued".
WebCardStatusDot dot(const QString &label, const QString &status, bool busy, StoryboardColor done)
{
    const QString lower = status.toLower();
    // Tested first so that running work hides the stored status: a "failed" frame being made again
    // shows blue, not red.
    if (busy || lower == QLatin1String("processing"))
        return {label, QStringLiteral("processing"), StoryboardColor::blue};
    if (lower == QLatin1String("queued"))
        return {label, status, StoryboardColor::orange};
    if (isDoneStatus(status))
        return {label, status, done};
    if (lower == QLatin1String("failed"))
        return {label, status, StoryboardColor::red};
    return {label, status, StoryboardColor::grey};
}

} // namespace

std::optional<QString> cardFieldText(const JSONValue::Object &fields, const QString &key)
{
    const auto found = fields.find(key);
    if (found == fields.end())
        return std::nullopt;
    return found->second.stringValue();
}

std::optional<QUrl> webCardLastFrameURL(const StoryboardScene &scene)
{
    const std::optional<QString> text = cardFieldText(scene.cardFields, QStringLiteral("last_frame_url"));
    // Only an absent or non-text field stops here; an empty string goes on and is left to httpsURL
    // to judge.
    if (!text)
        return std::nullopt;
    return httpsURL(text->trimmed());
}

QString webCardPriceKey(const StoryboardScene &scene, const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    // A change in any of the five parts gives a new key, so a price kept under the old one no
    // longer matches: going from 6 to 8 seconds turns "s1/true/false/6/ltx" into
    // "s1/true/false/8/ltx". No snapshot and a snapshot with an empty engine give the same key.
    return QStringList{scene.uid, boolText(scene.hasImage), boolText(scene.hasVideo), QString::number(scene.duration),
        snapshot ? snapshot->engine : QString()}
        .join(QLatin1Char('/'));
}

bool asksFramePrice(const StoryboardScene &scene, std::optional<double> asked,
    const std::optional<GenerationSourceOption> &source)
{
    // `!asked` tests whether an answer exists, not its value, so an earlier price of 0 still
    // counts as asked and prevents a second ask.
    return !asked && source && source->isProjectEngine() && !scene.imagePrompt.isEmpty();
}

bool asksClipPrice(const StoryboardScene &scene, std::optional<double> asked,
    const std::optional<GenerationSourceOption> &source)
{
    // Unlike the frame's ask, this does not look at the prompt: a scene with an empty video prompt
    // is still priced.
    return !asked && source && source->isProjectEngine() && !isVoiceover(scene);
}

QString webCardPriceLabel(const QString &title, std::optional<double> price, const QString &language)
{
    if (!price || !isUsablePrice(*price))
        return title;
    // The figure the start's question names and its call sends, a tenth where the price has one.
    return title + QStringLiteral(" \u00B7 ") + formatCredits(*price, language);
}

qint64 webCardMinimumSeconds(const StoryboardScene &scene, const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    if (isVoiceover(scene) || !snapshot)
        return 1;
    // Limits of zero or less are raised to 1, so a zero-length clip is never offered.
    return std::max<qint64>(1, snapshot->limits.minimumSeconds);
}

qint64 webCardMaximumSeconds(const StoryboardScene &scene, const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    if (isVoiceover(scene))
        return 120;
    const qint64 minimum = webCardMinimumSeconds(scene, snapshot);
    // The upper bound is lifted to the lower one when the limits cross, so the range never runs
    // backwards: a minimum of 10 with a maximum of 5 gives 10 to 10. Without a snapshot the bounds
    // are 1 and 15.
    return std::max(minimum, snapshot ? snapshot->limits.maximumSeconds : qint64(15));
}

StoryboardDurations durationChoices(const StoryboardScene &scene,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const ProjectVideoSettings &projectVideo)
{
    if (isVoiceover(scene))
        return StoryboardDurations::range(1, 120);
    // Each fallback runs only while the name is still empty, so a blank scene field or an empty
    // film engine passes the choice on. Only the scene's own value is trimmed.
    QString engine = cardFieldText(scene.cardFields, QStringLiteral("video_provider")).value_or(QString()).trimmed();
    if (engine.isEmpty() && projectVideo.engine)
        engine = *projectVideo.engine;
    if (engine.isEmpty() && snapshot)
        engine = snapshot->engine;
    if (engine == QLatin1String("veo31")) {
        // An absent mode compares unequal to "lite", so a film without this setting gets the
        // single length 8.
        const bool lite = cardFieldText(projectVideo.engineSettings, QStringLiteral("veo_mode")) == QStringLiteral("lite");
        return lite ? StoryboardDurations::choices({4, 6, 8}) : StoryboardDurations::choices({8});
    }
    if (engine == QLatin1String("ltx"))
        return StoryboardDurations::choices({6, 8, 10, 12, 14, 16, 18, 20});
    return StoryboardDurations::range(webCardMinimumSeconds(scene, snapshot), webCardMaximumSeconds(scene, snapshot));
}

bool lineHasVoice(const StoryboardDialogueLine &line, const JSONValue::Object &projectMetadata,
    const std::vector<StoryboardCharacter> &characters)
{
    // Returns before the cast is searched, so a character who happens to be called "Narrator" has
    // no say in a narrator line.
    if (line.speaker.isEmpty() || line.speaker.compare(QLatin1String("Narrator"), Qt::CaseInsensitive) == 0)
        return !cardFieldText(projectMetadata, QStringLiteral("narrator_voice")).value_or(QString()).isEmpty();
    // Names may repeat in the cast; one match with a usable voice is enough, even if an earlier
    // namesake has none.
    return std::any_of(characters.begin(), characters.end(), [&](const StoryboardCharacter &character) {
        if (character.name.compare(line.speaker, Qt::CaseInsensitive) != 0)
            return false;
        const QString voice = character.voiceDescription;
        // A description made only of spaces and tabs counts as no voice; any other character makes
        // it one.
        return std::any_of(voice.begin(), voice.end(), [](QChar c) { return c != QLatin1Char(' ') && c != QLatin1Char('\t'); });
    });
}

bool isDoneStatus(const QString &status)
{
    const QString lower = status.toLower();
    return lower == QLatin1String("completed") || lower == QLatin1String("uploaded") || lower == QLatin1String("ready");
}

std::vector<WebCardStatusDot> webCardStatusDots(const StoryboardScene &scene, const QString &outputMode, WebCardBusy busy)
{
    std::vector<WebCardStatusDot> dots;
    // The order of these pushes is the order of the dots on the card.
    dots.push_back(dot(QStringLiteral("Image"), scene.imageStatus, busy.image, StoryboardColor::green));
    if (!isVoiceover(scene))
        dots.push_back(dot(QStringLiteral("Video"), scene.videoStatus, busy.video, StoryboardColor::green));
    // Two further conditions let the audio dot appear in films outside this list, so sound that
    // already exists keeps its status in view.
    static const QStringList voiced{QStringLiteral("voiceover"), QStringLiteral("video_voiceover"), QStringLiteral("voice_first")};
    if (voiced.contains(outputMode) || isVoiceover(scene) || scene.hasAudio)
        dots.push_back(dot(QStringLiteral("Audio"), scene.audioStatus, busy.audio, StoryboardColor::violet));
    // No busy flag covers the last frame, so this dot turns blue only through a stored
    // "processing".
    if (outputMode == QLatin1String("first_last_frame"))
        dots.push_back(dot(QStringLiteral("Last frame"), lastFrameStatusText(scene), false, StoryboardColor::pink));
    return dots;
}

QSize webCardMediaSize(const QString &aspectRatio)
{
    if (aspectRatio == QLatin1String("9:16"))
        return {293, 520};
    if (aspectRatio == QLatin1String("1:1"))
        return {484, 484};
    return {484, 272};
}

double webCardTileRatio(const QString &aspectRatio)
{
    if (aspectRatio == QLatin1String("9:16"))
        return 9.0 / 16.0;
    if (aspectRatio == QLatin1String("1:1"))
        return 1.0;
    // The floating-point literals matter: whole-number division would give 1 here and 0 for the
    // 9:16 case.
    return 16.0 / 9.0;
}

bool webCardClipOnView(const StoryboardScene &scene, bool showVideo)
{
    // Without a frame there is nothing to switch back to, so the clip counts as on view even when
    // showVideo is false.
    return scene.hasVideo && (showVideo || !scene.hasImage);
}

WebCardMedia webCardMedia(const StoryboardScene &scene, bool showVideo, bool frameBusy)
{
    // The tests run from the most finished result to the least. A clip on view that has no address
    // yet falls through to the picture instead of opening an empty player.
    if (webCardClipOnView(scene, showVideo) && scene.videoURL)
        return WebCardMedia::player;
    if (scene.imageURL)
        return WebCardMedia::picture;
    // Reached only without a picture address, so making a frame again leaves the old picture on
    // view instead of the progress state.
    if (frameBusy)
        return WebCardMedia::progress;
    if (scene.imageStatus == QLatin1String("failed"))
        return WebCardMedia::failure;
    return WebCardMedia::draw;
}

bool webCardShowsAnimate(const StoryboardScene &scene, const QString &outputMode, WebCardBusy busy)
{
    if (!scene.hasImage || scene.hasVideo || isVoiceover(scene) || busy.image || busy.video)
        return false;
    // A first-and-last-frame film also needs a usable closing picture before its clip can be
    // started.
    return outputMode != QLatin1String("first_last_frame") || webCardLastFrameURL(scene).has_value();
}

std::optional<QString> webCardFailureReason(const StoryboardScene &scene,
    const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    if (!snapshot)
        return std::nullopt;
    const auto found = snapshot->failureReasons.find(scene.uid);
    if (found == snapshot->failureReasons.end())
        return std::nullopt;
    // An entry for the scene is not enough: the reason stays hidden unless the frame or the clip
    // currently reads "failed", so it disappears once a retry changes the status.
    if (scene.imageStatus.toLower() != QLatin1String("failed") && scene.videoStatus.toLower() != QLatin1String("failed"))
        return std::nullopt;
    return found->second;
}

std::optional<QString> frameBlockReason(const StoryboardScene &scene, bool hasImageSource, bool generationBusy)
{
    // The order decides which reason is seen: what the person can mend comes first, and the
    // passing "being confirmed" text comes last, so it is returned only when nothing else blocks.
    if (scene.imagePrompt.isEmpty()) {
        return scene.referenceMode == QLatin1String("references")
            ? QStringLiteral("This scene is shot from references and has no frame prompt.")
            : QStringLiteral("Please write an image prompt before generating");
    }
    if (!hasImageSource)
        return QStringLiteral("No frame engine is available on the connected service.");
    if (generationBusy)
        return QStringLiteral("Another generation is being confirmed.");
    return std::nullopt;
}

std::optional<QString> clipBlockReason(const StoryboardScene &scene, bool hasVideoSource, bool generationBusy)
{
    if (!hasVideoSource)
        return QStringLiteral("No video engine is available on the connected service.");
    // A clip can start from a frame, from an existing clip being made again, or from references;
    // only a scene with none of these is held back.
    if (!scene.hasImage && !scene.hasVideo && scene.referenceMode != QLatin1String("references"))
        return QStringLiteral("Generate image first");
    if (generationBusy)
        return QStringLiteral("Another generation is being confirmed.");
    return std::nullopt;
}

std::optional<QString> generationHint(const StoryboardScene &scene, bool hasImageSource, bool hasVideoSource,
    bool generationBusy, WebCardBusy busy)
{
    if (scene.hasVideo)
        return std::nullopt;
    // Has to match the text in frameBlockReason and clipBlockReason letter for letter, since it is
    // recognised by comparison; a rewording in one place alone would let it through as a hint.
    const QString confirming = QStringLiteral("Another generation is being confirmed.");
    if (!busy.image) {
        const std::optional<QString> frame = frameBlockReason(scene, hasImageSource, generationBusy);
        // A dropped "being confirmed" text does not end the search. With a prompt, a source, no
        // picture and a generation being confirmed, the frame yields nothing and the clip's
        // "Generate image first" is shown.
        if (frame && *frame != confirming)
            return frame;
    }
    if (!isVoiceover(scene) && !busy.video) {
        const std::optional<QString> clip = clipBlockReason(scene, hasVideoSource, generationBusy);
        if (clip && *clip != confirming)
            return clip;
    }
    return std::nullopt;
}

WebCardStartButton webCardStartButton(bool kept, const std::optional<QString> &block, bool generationBusy)
{
    // `block` is deliberately ignored on this path; only a generation being confirmed disables the
    // button.
    if (kept)
        return {true, !generationBusy};
    return {false, !block && !generationBusy};
}

std::optional<qint64> offerAfterWithdrawal(std::optional<qint64> current, qint64 seconds)
{
    // If the offer is now 8 when the wait for 6 ends, 8 stays. An empty offer matches no number
    // and is returned empty.
    if (current == seconds)
        return std::nullopt;
    return current;
}

QString sceneDragText(const QString &uid)
{
    return kScenePrefix + uid;
}

std::optional<QString> droppedSceneUID(const QStringList &items, const QString &ownUID, const QStringList &knownUIDs)
{
    if (items.isEmpty() || !items.front().startsWith(kScenePrefix))
        return std::nullopt;
    // Trimmed before the comparisons, so stray spaces around the uid cannot slip a card's own
    // scene past the check below.
    const QString uid = items.front().mid(kScenePrefix.size()).trimmed();
    if (uid.isEmpty() || uid == ownUID || !knownUIDs.contains(uid))
        return std::nullopt;
    return uid;
}

std::optional<qint64> typedDuration(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        // isNumber also accepts numerals outside 0-9, such as "½". Keeping them lets the next loop
        // refuse the whole text, where dropping them would quietly read "1½" as 1. Signs are
        // dropped, so "-5" gives 5.
        if (c.isNumber())
            kept.append(c);
    }
    if (kept.isEmpty())
        return std::nullopt;
    for (const QChar c : std::as_const(kept)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Digits alone can fail only by overflowing. No length bounds are applied, so "0" comes back
    // as 0 and the caller has to check the range.
    const qint64 value = kept.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::vector<std::pair<StoryboardScene, JSONValue::Object>> durationEditsForAll(const std::vector<StoryboardScene> &scenes,
    qint64 seconds)
{
    std::vector<std::pair<StoryboardScene, JSONValue::Object>> edits;
    for (const StoryboardScene &scene : scenes) {
        // Scenes already at this length are left out, so applying the same offer twice yields no
        // edits the second time.
        if (scene.duration == seconds || isVoiceover(scene))
            continue;
        edits.emplace_back(scene, JSONValue::Object{{QStringLiteral("duration"), JSONValue(double(seconds))}});
    }
    return edits;
}

WebCardCast webCardCast(const StoryboardScene &scene, const std::vector<StoryboardCharacter> &characters)
{
    WebCardCast made;
    for (const StoryboardCharacter &character : characters) {
        // Case counts here, unlike in lineHasVoice, so "anna" in the frame does not bring "Anna"
        // into the cast.
        if (scene.inFrame.contains(character.name, Qt::CaseSensitive))
            made.cast.push_back(character);
        else
            made.others.push_back(character);
    }
    // Only the word itself sets the flag; a line with an empty speaker does not, although
    // isNarratorLine accepts it.
    made.hasNarrator = std::any_of(scene.dialogue.begin(), scene.dialogue.end(), [](const StoryboardDialogueLine &line) {
        return line.speaker.compare(QLatin1String("Narrator"), Qt::CaseInsensitive) == 0;
    });
    return made;
}

QStringList referenceBadges(const QStringList &names)
{
    QStringList badges;
    for (const QString &name : names) {
        // Checked before adding, so the sixth name is never read. Equal initials are kept, one
        // badge per name.
        if (badges.size() == 5)
            break;
        badges << firstGraphemes(name, 1).toUpper();
    }
    return badges;
}

QString chipTitle(const QString &key)
{
    if (key == QLatin1String("shot_type"))
        return QStringLiteral("Shot");
    if (key == QLatin1String("camera_movement"))
        return QStringLiteral("Camera");
    if (key == QLatin1String("lighting"))
        return QStringLiteral("Lighting");
    // An unknown key serves as its own title, so a new chip still shows a label.
    return key;
}

std::optional<QString> chipCurrentValue(const std::optional<JSONValue::Object> &detail, const QString &key)
{
    if (!detail)
        return std::nullopt;
    const QString value = cardFieldText(*detail, key).value_or(QString()).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QString chipDisplayForm(const QString &value)
{
    QString shown = value;
    shown.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!shown.isEmpty()) {
        const QString first = firstGraphemes(shown, 1);
        // The first character may span several UTF-16 units and may change length when upper-cased
        // ("ß" becomes "SS"), so the old length is replaced instead of a single position.
        shown.replace(0, first.size(), first.toUpper());
    }
    return shown;
}

QString firstGraphemes(const QString &text, int limit)
{
    return graphemePrefix(text, limit);
}

bool showsVoiceHints(const StoryboardScene &scene, const JSONValue::Object &projectMetadata,
    const std::vector<StoryboardCharacter> &characters)
{
    for (const StoryboardDialogueLine &line : scene.dialogue) {
        if (lineHasVoice(line, projectMetadata, characters))
            return true;
    }
    // Reached when no line is voiced, an empty dialogue included.
    return scene.voiceHints;
}

bool isNarratorLine(const StoryboardDialogueLine &line)
{
    // The same test opens lineHasVoice; the two have to agree, or a line would be shown as the
    // narrator's and voiced as a character's.
    return line.speaker.isEmpty() || line.speaker.compare(QLatin1String("Narrator"), Qt::CaseInsensitive) == 0;
}

QStringList webCardSpeakers(const std::vector<StoryboardCharacter> &characters)
{
    QStringList speakers;
    for (const StoryboardCharacter &character : characters)
        speakers << character.name;
    // Added even when the cast is empty, and spelled as the narrator checks expect it.
    speakers << QStringLiteral("Narrator");
    return speakers;
}

std::vector<WebPromptField> webPromptFields(const StoryboardScene &scene, const QString &outputMode)
{
    const bool firstLast = outputMode == QLatin1String("first_last_frame");
    std::vector<WebPromptField> fields;
    // A scene shot from references in a first-and-last-frame film therefore starts with the last
    // frame prompt.
    if (scene.referenceMode != QLatin1String("references")) {
        fields.push_back({QStringLiteral("image_prompt"),
            firstLast ? QStringLiteral("FIRST FRAME PROMPT") : QStringLiteral("IMAGE PROMPT"), scene.imagePrompt,
            QStringLiteral("Describe what the scene looks like…"), scene.imagePromptPartial, false});
    }
    if (firstLast) {
        fields.push_back({QStringLiteral("last_frame_prompt"), QStringLiteral("LAST FRAME PROMPT"), scene.lastFramePrompt,
            QStringLiteral("Describe how the scene ends…"), false, false});
    }
    if (scene.sceneType != QLatin1String("image_voiceover")) {
        const auto locks = scene.cardFields.find(QStringLiteral("locks"));
        // The end check has to come before the iterator is used. A missing or non-object "locks"
        // gives a null pointer, which leaves the prompt unlocked.
        const JSONValue *lock = locks != scene.cardFields.end() && locks->second.isObject()
            ? locks->second.find("video_prompt")
            : nullptr;
        fields.push_back({QStringLiteral("video_prompt"), QStringLiteral("VIDEO PROMPT"), scene.videoPrompt,
            QStringLiteral("Describe camera movement and action…"), scene.videoPromptPartial,
            lock && lock->asBool() == true});
    }
    return fields;
}

bool webPromptsShowFields(const StoryboardScene &scene, bool open)
{
    // A last frame prompt does not count: a scene that has only that one still shows its fields
    // while the section is closed.
    return open || (scene.imagePrompt.isEmpty() && scene.videoPrompt.isEmpty());
}

WebEngineChip webEngineChip(const StoryboardScene &scene, bool video, const std::vector<SceneImageEngine> &imageEngines,
    const std::map<QString, QString> &imageLabels, const std::optional<QString> &projectImageLabel,
    const ProjectVideoSettings &projectVideo)
{
    WebEngineChip chip;
    chip.key = video ? QStringLiteral("video_provider") : QStringLiteral("image_provider");
    if (video) {
        for (const VideoEngineChoice &engine : projectVideo.engines)
            chip.options.emplace_back(engine.value, engine.label);
    } else {
        for (const SceneImageEngine &engine : imageEngines)
            chip.options.emplace_back(engine.value, engine.label);
    }
    const auto field = scene.cardFields.find(chip.key);
    // A blank or non-text value becomes empty, which is treated as having no engine of its own.
    const QString override = field == scene.cardFields.end() ? QString()
                                                             : field->second.stringValue().value_or(QString()).trimmed();
    if (override.isEmpty()) {
        const std::optional<QString> project = video ? projectVideo.engineLabel : projectImageLabel;
        // An absent and an empty project label both fall back to the generic wording, so the chip
        // never reads "Global:" with nothing after it.
        const QString engine = project && !project->isEmpty() ? *project : applicationText(QStringLiteral("project engine"));
        chip.label = mcp::fillFormat(applicationText(QStringLiteral("Global: %@")), {engine});
        return chip;
    }
    chip.overridden = true;
    const auto named = std::find_if(chip.options.begin(), chip.options.end(),
        [&](const std::pair<QString, QString> &option) { return option.first == override; });
    // `overridden` is already set by now, so an engine missing from the options is still shown as
    // the scene's own. The raw id is the last resort, which keeps the label from being blank.
    if (named != chip.options.end()) {
        chip.label = named->second;
    } else if (video) {
        chip.label = override;
    } else {
        const auto label = imageLabels.find(override);
        chip.label = label != imageLabels.end() ? label->second : override;
    }
    return chip;
}

} // namespace tessary
