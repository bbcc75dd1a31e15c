#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// What the cast panel of the web-style storyboard editor shows and offers, and the rules it decides by, without a
// screen. Pure functions of their arguments (texts in the interface language in force); any thread unless noted.
namespace tessary {

class Defaults;
struct AppEnvironment;

// The user-defaults key of the panel's open flag, shared by every cast panel of every film.
inline constexpr char kCastPanelOpenKey[] = "storyboard.castPanelOpen";

// The narrator card: whether it shows, the narrator's description and the name of its voice.
struct CastPanelNarrator {
    bool shown = false;
    QString description;
    QString voice;

    bool operator==(const CastPanelNarrator &) const = default;
};

// Everything the panel shows and every action it offers. The host builds one from the open storyboard whenever it
// changes and hands it to the panel; the panel keeps no data of its own. An optional action is left empty when the
// host cannot offer it, and its control is then not shown.
struct CastPanelModel {
    using CharacterAction = std::function<void(const StoryboardCharacter &character)>;
    using ReferenceAction = std::function<void(const StoryboardReferenceCard &card)>;
    // Removes a card from the board; true when it was removed.
    using RemoveReference = std::function<QCoro::Task<bool>(StoryboardReferenceCard card)>;
    // Gives a card a new title; true when it was renamed.
    using RenameReference = std::function<QCoro::Task<bool>(StoryboardReferenceCard card, QString title)>;

    std::vector<StoryboardCharacter> characters; // shown in this order
    CastPanelNarrator narrator;
    std::function<void()> openNarrator;
    std::vector<StoryboardReferenceCard> references; // shown in this order
    bool analyzing = false; // the board is being analysed: a spinner beside the references' title
    CharacterAction openCharacter;
    std::function<void()> addCharacter;
    std::function<void()> takeFromFilm;
    ReferenceAction openReference;
    std::function<void()> addReference; // the upload tile; the host picks and uploads the file
    std::function<void()> suggestReferences;
    std::function<void()> generateAll; // optional: draws every missing portrait
    qint64 missingPortraits = 0;
    CharacterAction generateOne; // optional
    // Whether a character's drawn picture has a held paid call (its answer lost): its generate button reads Check
    // again, and generateOne asks for that call. Optional: none held.
    std::function<bool(const StoryboardCharacter &character)> portraitHeld;
    // Whether that held call is never sent again (the rule of kept calls): the button reads Look in My work and
    // generateOne sends nothing. Optional: every held call may be checked.
    std::function<bool(const StoryboardCharacter &character)> portraitNeverSentAgain;
    // Whether a picture drawn for the character (paid for, in My work) could not be attached: its generate button
    // offers it, and generateOne attaches it at no new charge. Optional: none.
    std::function<bool(const StoryboardCharacter &character)> portraitUnattached;
    CharacterAction uploadOne; // optional; the host picks and uploads the file
    // Why the file last chosen for a character's upload was not taken or not sent, under the cast; none: nothing.
    std::optional<QString> uploadRefusal;
    CharacterAction stopOne; // optional
    RemoveReference removeReference; // optional: no remove button without it
    RenameReference renameReference; // optional: no renaming without it
};

// The three looks of a character card.
enum class CastCardState {
    noPicture, // not drawing and no picture
    picture, // not drawing, a picture to show
    drawing, // a portrait is being drawn: the picture there is, darkened, with a spinner
};

// The card's state: drawing while `imageStatus` is "processing", "queued" or "generating" in any letter case (any
// other status, a failed one included, is told by the picture alone), else picture or no picture by
// castPictureURL.
[[nodiscard]] CastCardState castDrawingState(const StoryboardCharacter &character);
// The panel's own picture of a character: its main picture, else its portrait; none without either, or when the
// address is not one a picture may be read from (https, or http to a loopback host). Differs on purpose from
// StoryboardCharacter::pictureURL and from the production steps' choices.
[[nodiscard]] std::optional<QUrl> castPictureURL(const StoryboardCharacter &character);
// How many characters have neither a main picture nor a portrait (what "Generate Characters (N)" counts).
[[nodiscard]] qint64 castMissingPortraits(const std::vector<StoryboardCharacter> &characters);
// Whether the narrator card shows: the film has a narrator set, or a scene lists the speaker "Narrator" in any
// letter case.
[[nodiscard]] bool narratorShown(bool narratorSet, const std::vector<StoryboardScene> &scenes);
// The small pictures of the collapsed header: the first five characters (fewer when there are fewer), in order.
[[nodiscard]] std::vector<StoryboardCharacter> collapsedPortraits(const std::vector<StoryboardCharacter> &characters);
inline constexpr std::size_t kCollapsedPortraitLimit = 5;
// The prompt of one portrait: the appearance, else the description (each trimmed, taken only when something is
// left), else the name unchanged.
[[nodiscard]] QString generateOnePrompt(const StoryboardCharacter &character);
// The name on a card: the name, or "?" when it is blank.
[[nodiscard]] QString castCardName(const StoryboardCharacter &character);
// A card's tooltip: the appearance summary when there is an appearance, else the name.
[[nodiscard]] QString castCardTooltip(const StoryboardCharacter &character);
// The title of a character's generate button in place of "Generate" (an English key): "Check again" over a held
// paid call ("Look in My work" over one that is never sent again), else "Attach the drawn picture" over one drawn and not attached; none otherwise.
[[nodiscard]] const char *castGenerateTitle(const CastPanelModel &model, const StoryboardCharacter &character);
// Whether "Generate Characters (N)" shows: the action is offered and a portrait is missing.
[[nodiscard]] bool generateAllShown(const CastPanelModel &model);
// "Generate Characters (N)".
[[nodiscard]] QString generateAllTitle(qint64 missing);

// The title a rename sends: the edited text trimmed; none when it is empty or equals the old title exactly (nothing
// is sent then).
[[nodiscard]] std::optional<QString> renameCommit(const QString &oldTitle, const QString &text);
// The question before a removal: "Remove <title> from the board?", naming "this reference" for a blank title.
[[nodiscard]] QString removeConfirmationTitle(const StoryboardReferenceCard &card);
// The title under a thumbnail: the card's title, or "Describe…" when it is blank.
[[nodiscard]] QString referenceThumbTitle(const StoryboardReferenceCard &card);
// The picture's tooltip: the kind, ": ", then the description, or the title when there is no description.
[[nodiscard]] QString referenceThumbTooltip(const StoryboardReferenceCard &card);
// The spinner over a thumbnail's picture: while a rename or removal runs, or while the card's analysis is "pending"
// or "analyzing" (any letter case).
[[nodiscard]] bool referenceThumbBusy(const StoryboardReferenceCard &card, bool working);

// The accent of the panel: the header symbol and the outline of a card whose portrait is being drawn.
[[nodiscard]] QColor castPanelAmber();
// The ring around a character's picture.
[[nodiscard]] QColor castPictureRing();

// The open flag: true when the key is absent or its value cannot be read as a Boolean (and without a store).
[[nodiscard]] bool castPanelOpen(const Defaults *defaults);
void setCastPanelOpen(Defaults *defaults, bool open);
// The store the flag lives in: the program's standard defaults, else the environment's defaults.
[[nodiscard]] std::shared_ptr<Defaults> castPanelDefaults(const AppEnvironment &environment);

} // namespace tessary
