#pragma once

#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/script/StoryboardDurations.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <QSize>
#include <QString>
#include <QUrl>

#include <map>

#include <optional>
#include <vector>

// The web scene card's decisions, without a screen: what its price asks are keyed by and when they are made, which
// lengths a scene takes, the status dots, the boxes of each aspect, why a frame or clip cannot be made yet, the
// priced titles, the scene drag's payload and what a drop may move. Pure functions of their arguments; any thread.
namespace tessary {

// --- Card fields and links

// A card field in its display form: a string itself, a number in the locale's format, a bool as "true"/"false";
// none for objects, arrays, null and missing keys.
[[nodiscard]] std::optional<QString> cardFieldText(const JSONValue::Object &fields, const QString &key);
// The scene's closing picture ("last_frame_url"): none when missing, not text or not a valid web address.
[[nodiscard]] std::optional<QUrl> webCardLastFrameURL(const StoryboardScene &scene);

// --- Prices

// uid / hasImage / hasVideo / duration / the snapshot's engine (nothing without a snapshot): "s1/true/false/6/".
[[nodiscard]] QString webCardPriceKey(const StoryboardScene &scene, const std::optional<StoryboardProjectSnapshot> &snapshot);
// The frame's price is asked only of the project engine (the price its start's question asks and its call sends:
// the storyboard's own estimate may differ), when no earlier ask gave one and the scene has a frame prompt.
[[nodiscard]] bool asksFramePrice(const StoryboardScene &scene, std::optional<double> asked,
    const std::optional<GenerationSourceOption> &source);
// The clip's the same way, never for a picture with a voice-over (it has no clip).
[[nodiscard]] bool asksClipPrice(const StoryboardScene &scene, std::optional<double> asked,
    const std::optional<GenerationSourceOption> &source);
// "<title> · <n>": n the price as its question names it and the confirmed start sends it (formatCredits: with the
// fraction the price has), grouped in the interface language; the title alone without a usable price.
[[nodiscard]] QString webCardPriceLabel(const QString &title, std::optional<double> price, const QString &language);

// --- Lengths

[[nodiscard]] qint64 webCardMinimumSeconds(const StoryboardScene &scene, const std::optional<StoryboardProjectSnapshot> &snapshot);
[[nodiscard]] qint64 webCardMaximumSeconds(const StoryboardScene &scene, const std::optional<StoryboardProjectSnapshot> &snapshot);
// A picture with a voice-over: 1-120; engine "veo31": 4, 6, 8 in its lite mode, else 8; "ltx": 6 to 20 by 2;
// otherwise the bounds above (1-15 without limits). The engine is the scene's own, else the film's, else the
// snapshot's; names compare exactly.
[[nodiscard]] StoryboardDurations durationChoices(const StoryboardScene &scene,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const ProjectVideoSettings &projectVideo);

// --- Dialogue

// A narrator's line (no speaker, or "Narrator" in any case) is voiced when the film names a narrator voice; another
// line when a character of that name (any case) has a voice description.
[[nodiscard]] bool lineHasVoice(const StoryboardDialogueLine &line, const JSONValue::Object &projectMetadata,
    const std::vector<StoryboardCharacter> &characters);

// --- Status dots

struct WebCardStatusDot {
    QString label;  // "Image", "Video", "Audio", "Last frame" (English; the view localises)
    QString status; // as the tooltip shows it
    StoryboardColor color = StoryboardColor::grey;

    bool operator==(const WebCardStatusDot &) const = default;
};
struct WebCardBusy {
    bool image = false;
    bool video = false;
    bool audio = false;
};
// Image always; Video unless a picture with a voice-over; Audio in voiced films, for such pictures or once there is
// audio; Last frame in "first_last_frame" films. Busy or "processing" is blue and reads "processing"; "queued"
// orange; a done word the dot's colour; "failed" red; anything else grey.
[[nodiscard]] std::vector<WebCardStatusDot> webCardStatusDots(const StoryboardScene &scene, const QString &outputMode,
    WebCardBusy busy);
[[nodiscard]] bool isDoneStatus(const QString &status);

// --- Shapes

// "9:16" → 293 × 520, "1:1" → 484 × 484, anything else → 484 × 272.
[[nodiscard]] QSize webCardMediaSize(const QString &aspectRatio);
// The frame tiles' width ÷ height: 9/16, 1, else 16/9.
[[nodiscard]] double webCardTileRatio(const QString &aspectRatio);

// --- What the media area shows

// The clip is on view: the scene has one and it is switched on (or there is no frame to switch to).
[[nodiscard]] bool webCardClipOnView(const StoryboardScene &scene, bool showVideo);
enum class WebCardMedia { player, picture, progress, failure, draw };
[[nodiscard]] WebCardMedia webCardMedia(const StoryboardScene &scene, bool showVideo, bool frameBusy);
// The Animate (or Retry) button under a frame without a clip.
[[nodiscard]] bool webCardShowsAnimate(const StoryboardScene &scene, const QString &outputMode, WebCardBusy busy);
// The failure reason of the film's status, shown while the frame or clip failed.
[[nodiscard]] std::optional<QString> webCardFailureReason(const StoryboardScene &scene,
    const std::optional<StoryboardProjectSnapshot> &snapshot);

// --- Guards (English texts; the view localises)

[[nodiscard]] std::optional<QString> frameBlockReason(const StoryboardScene &scene, bool hasImageSource, bool generationBusy);
[[nodiscard]] std::optional<QString> clipBlockReason(const StoryboardScene &scene, bool hasVideoSource, bool generationBusy);
// The one hint under the actions of a scene without a clip: the frame's reason unless a frame is being made, else
// the clip's (never for a picture with a voice-over, nor while a clip is being made); never the "being confirmed"
// text.
[[nodiscard]] std::optional<QString> generationHint(const StoryboardScene &scene, bool hasImageSource,
    bool hasVideoSource, bool generationBusy, WebCardBusy busy);

// --- A start whose answer was lost

// A paid button of the card (the frame's or the clip's). While the scene's project-engine start of that medium is
// kept (its answer was lost) the button is Check again: the kept call goes again as it was sent, nothing priced or
// asked, pressable whenever no generation is being confirmed (a blank prompt or a missing source do not matter to a
// call already sent). Otherwise it is a new priced start, pressable when nothing blocks it.
struct WebCardStartButton {
    bool checkAgain = false;
    bool enabled = false;
    bool operator==(const WebCardStartButton &) const = default;
};
[[nodiscard]] WebCardStartButton webCardStartButton(bool kept, const std::optional<QString> &block, bool generationBusy);

// --- The duration offer

// What the offer holds once the wait of the offer of `seconds` is over: none when it still offers exactly that,
// else what it holds (a newer offer stays for its own wait).
[[nodiscard]] std::optional<qint64> offerAfterWithdrawal(std::optional<qint64> current, qint64 seconds);

// --- Dragging scenes

// The text a scene's drag carries ("vemaris-storyboard-scene:" and the uid) and the private type that marks it as
// this program's own.
[[nodiscard]] QString sceneDragText(const QString &uid);
inline constexpr char kSceneDragMimeType[] = "application/x-tessary-scene-uid";
// The scene a drop moves onto `ownUID`: only the first item is read; it must carry the prefix and a uid (trimmed)
// other than the card's own that `knownUIDs` holds. None: the drop is refused.
[[nodiscard]] std::optional<QString> droppedSceneUID(const QStringList &items, const QString &ownUID,
    const QStringList &knownUIDs);

// --- The header's length

// The length a person typed: only the numeric characters are kept ("12 s" → 12, "1.5" → 15); none when nothing is
// left, when a kept numeral is not an ASCII digit, or past 64 bits.
[[nodiscard]] std::optional<qint64> typedDuration(const QString &text);
// The scenes an offer of `seconds` changes, each with its patch: every scene of another length that is not a picture
// with a voice-over, in the storyboard's order.
[[nodiscard]] std::vector<std::pair<StoryboardScene, JSONValue::Object>> durationEditsForAll(
    const std::vector<StoryboardScene> &scenes, qint64 seconds);

// --- The cast row

struct WebCardCast {
    std::vector<StoryboardCharacter> cast;   // in the storyboard's order, named exactly in the scene's frame
    std::vector<StoryboardCharacter> others; // the rest, in order
    bool hasNarrator = false;                // a line spoken by "Narrator" in any case
};
[[nodiscard]] WebCardCast webCardCast(const StoryboardScene &scene, const std::vector<StoryboardCharacter> &characters);
// The first five reference names as upper-case initials (a name's first character, upper-cased).
[[nodiscard]] QStringList referenceBadges(const QStringList &names);

// --- Chips

inline constexpr const char *kWebCardChipKeys[] = {"shot_type", "camera_movement", "lighting"};
[[nodiscard]] QString chipTitle(const QString &key);
// A chip's value in the detail object, as text and trimmed; none when missing or blank.
[[nodiscard]] std::optional<QString> chipCurrentValue(const std::optional<JSONValue::Object> &detail, const QString &key);
// "low_angle-shot" → "Low angle shot": dashes and underscores as spaces, the first character upper-cased.
[[nodiscard]] QString chipDisplayForm(const QString &value);
// The first `limit` characters as a person sees them (grapheme clusters: an emoji or a letter with its marks is one).
[[nodiscard]] QString firstGraphemes(const QString &text, int limit);
inline constexpr int kChipWordsLimit = 80;

// --- The dialogue section

// The voice-hints switch shows once a line has a voice (the first voiced line ends the search) or while the flag is
// already on, so it can be turned off.
[[nodiscard]] bool showsVoiceHints(const StoryboardScene &scene, const JSONValue::Object &projectMetadata,
    const std::vector<StoryboardCharacter> &characters);
// A narrator line: no speaker, or "Narrator" in any case ("Narrator (V.O.)" is a character's).
[[nodiscard]] bool isNarratorLine(const StoryboardDialogueLine &line);
// Who the scene editor offers as speakers: the cast in order, then the narrator.
[[nodiscard]] QStringList webCardSpeakers(const std::vector<StoryboardCharacter> &characters);

// --- The prompts section

// One prompt of the section, in its order: the image (or first frame) prompt unless the scene is drawn from its
// references, the last frame prompt of a first-and-last-frame film, the video prompt unless the scene is a picture
// with a voice-over. Titles and placeholders in English.
struct WebPromptField {
    QString key;
    QString title;
    QString text;
    QString placeholder;
    // Read only in part: shown, never edited or sent from the card.
    bool partial = false;
    // The agent will not rewrite it (the video prompt's lock).
    bool locked = false;
    bool operator==(const WebPromptField &) const = default;
};
[[nodiscard]] std::vector<WebPromptField> webPromptFields(const StoryboardScene &scene, const QString &outputMode);
// The fields show while the section is open, and always for a scene without an image and a video prompt.
[[nodiscard]] bool webPromptsShowFields(const StoryboardScene &scene, bool open);

// One engine chip of the prompts section: the frame engine ("image_provider") or the video engine ("video_provider")
// of the scene. The label is the scene's own engine (its option's label; an unknown frame id through the film's
// labels, an unknown video id as it is) or "Global: <the film's engine>"; the options in the film's order.
struct WebEngineChip {
    QString key;
    QString label;
    bool overridden = false;
    std::vector<std::pair<QString, QString>> options;
    bool operator==(const WebEngineChip &) const = default;
};
[[nodiscard]] WebEngineChip webEngineChip(const StoryboardScene &scene, bool video,
    const std::vector<SceneImageEngine> &imageEngines, const std::map<QString, QString> &imageLabels,
    const std::optional<QString> &projectImageLabel, const ProjectVideoSettings &projectVideo);

} // namespace tessary
