#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"

#include <QCoroTask>
#include <QUuid>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class GenerationRuns;

// The Create screen's decisions without a screen: the engine list, the price key and the Create button, which
// setting controls show, the music rows and the shot rules. Everything here reads the draft and the generation
// runs' queries and changes nothing; the views only bind to these results.

// --- Engine choice

// One alternative of the engine menu: one model value of one ranked tool of one provider.
struct ModelOption {
    QUuid providerID;
    QString toolName;
    QString model;
    QString label;
    // The engine the draft uses now (the provider is the selected one and the value is the effective model; the
    // tool is not compared).
    bool selected = false;
    // The tool takes the confirmation field, so its price can be asked before anything is spent.
    bool quotable = false;
    std::optional<QString> hint;
    // The value is the tool's default.
    bool recommended = false;
    // The value needs a first frame.
    bool photoOnly = false;

    // "<PROVIDER UUID>/<tool>/<model>": how menu sections refer to an option.
    [[nodiscard]] QString id() const;
    // A row can be chosen unless it is neither quotable nor the one in use.
    [[nodiscard]] bool enabled() const { return quotable || selected; }
    bool operator==(const ModelOption &) const = default;
};

// Whether a tool's input schema names the confirmation field among its properties.
[[nodiscard]] bool toolTakesConfirmation(const MCPTool &tool, const QString &confirmField);
// The model value the draft will use: the draft's own when the selected tool lists it (or lists none), else the
// tool's default when listed, else its first value; the draft's own when no tool serves the draft.
[[nodiscard]] QString effectiveModel(const GenerationRuns &runs);
// Whether a model value of a tool needs a first frame: its input rules require "first_frame_url", or the schema's
// "model" property lists "first_frame_url" among the value's "x-enum-requires".
[[nodiscard]] bool needsFirstFrame(const JSONValue &schema, const QString &model);
// Every provider in stored order, its tools ranked for the draft's kind, each tool's model values.
[[nodiscard]] std::vector<ModelOption> engineOptions(const GenerationRuns &runs);
// The label of the first selected option; none when no option is selected (the face then reads "Model").
[[nodiscard]] std::optional<QString> engineTitle(const std::vector<ModelOption> &options);

namespace ModelGrouping {

// A section of the engine menu: its title (a text key; empty for the one ungrouped section) and option ids.
struct Section {
    QString title;
    QStringList ids;
    bool operator==(const Section &) const = default;
};

inline constexpr char kPhotoOnlyTitle[] = "Photo only · needs a first frame";

// Long video lists (7 or more options) by family of the model value's lower-cased prefix ("Kling", "Seedance",
// "Grok", "Veo", else "Other"), the photo-only options in a last section of their own; empty sections left out.
// Any other list is one untitled section in list order.
[[nodiscard]] std::vector<Section> sections(const std::vector<ModelOption> &options, bool isVideo);

} // namespace ModelGrouping

// --- Price key and the Create button

// What the price key is made of, gathered from the model (priceKeyInputs) or set by a test.
struct PriceKeyInputs {
    // None: the films page, whose key is "film".
    std::optional<CreationKind> pageKind;
    bool connected = false;
    qint64 toolCount = 0;
    QString effectiveModel;
    QUuid providerID;
    GenerationDraft draft;
};

[[nodiscard]] PriceKeyInputs priceKeyInputs(const GenerationRuns &runs, std::optional<CreationKind> pageKind);
// "film" on the films page; otherwise 17 parts joined by "|": page kind, connection, tool count, model, tool,
// provider, music mode, both resolutions, quality, shape, length, picture count, sound, visibility, shot lengths
// ("5+5") and the model options sorted by key ("a=1,b=2"). Numbers are written in the plain form, whatever the
// locale. Nothing else of the draft (prompt, references, relaxed queue, music texts) enters it.
[[nodiscard]] QString settingsKey(const PriceKeyInputs &inputs);

// Where the price of the current key stands.
struct PriceStatus {
    enum class Case { price, notApplicable, failed, asking };
    Case which = Case::asking;
    double credits = 0; // price

    static PriceStatus priced(double credits) { return {Case::price, credits}; }
    static PriceStatus notApplicable() { return {Case::notApplicable, 0}; }
    static PriceStatus failed() { return {Case::failed, 0}; }
    static PriceStatus asking() { return {Case::asking, 0}; }
    [[nodiscard]] std::optional<double> price() const
    {
        return which == Case::price ? std::optional(credits) : std::nullopt;
    }
    bool operator==(const PriceStatus &) const = default;
};

// What the Create button and a press decide on.
struct CreateButtonInputs {
    // The page's own run is preparing, quoting or running.
    bool busy = false;
    // Another page's run or the storyboard's is under way: no start now (one run at a time), but the button tells
    // nothing of that run as its own.
    bool busyElsewhere = false;
    // That run is the storyboard's (a scene of a film being made), not another page's.
    bool busyWithFilm = false;
    // The draft's check (validateDraft) found a problem.
    bool invalid = false;
    // A tool serves the draft.
    bool hasTool = false;
    CreationKind kind = CreationKind::image;
    bool videoRelaxed = false;
    qint64 durationSeconds = 0;
    std::vector<qint64> shotSeconds;
    PriceStatus status;
    std::optional<double> balance;
    bool hasPricingPage = false;
};

// A video in the relaxed queue is free and never priced on the button.
[[nodiscard]] bool relaxedFree(const CreateButtonInputs &inputs);
// The credits missing for the shown price; none when free, unpriced or the balance is unknown.
[[nodiscard]] std::optional<double> shortfall(const CreateButtonInputs &inputs);
// Whether a start may be made now: not busy, a valid draft with a tool, and free, priced or not priced at all.
[[nodiscard]] bool canSubmit(const CreateButtonInputs &inputs);

using CreateTexts = std::function<QString(const QString &key)>;
// The button's label, first rule that applies: "Creating"; "Create · free, relaxed"; "Buy credits · %@ cr short";
// "Create · %lld s · %@ cr" for a priced video (the shots' sum with shots); "Create · %@ cr"; "Create". Keys go
// through `texts` before the numbers are put in; prices are written for `language`.
// The studio composer's button says "Generate" where the Create screen's says "Create".
enum class ButtonVerb { create, generate };
[[nodiscard]] QString createButtonTitle(const CreateButtonInputs &inputs, const CreateTexts &texts, const QString &language,
    ButtonVerb verb = ButtonVerb::create);
// Why the button cannot start while another run is under way (one run at a time), a text key: a film's scene being
// made, or another page's work; none while nothing else runs.
[[nodiscard]] std::optional<QString> createBusyElsewhereText(const CreateButtonInputs &inputs);
// The Create screen's progress line while a run prepares, quotes or runs: that run's own words when it is the page's
// (`ofThisPage`), else why the page waits (createBusyElsewhereText, a text key, for the storyboard's work when
// `storyboardWork`); empty while nothing runs.
[[nodiscard]] QString createProgressLineText(const GenerationState &state, bool ofThisPage, bool storyboardWork,
    const CreateTexts &texts);
// The label of "one more with the same settings".
[[nodiscard]] QString anotherVariantTitle(const CreateButtonInputs &inputs, const CreateTexts &texts, const QString &language);

// What a press does: take the person to buy credits for the whole price, or start the run with the price shown
// (none when there is none to show).
struct SubmitDecision {
    enum class Case { buyCredits, start };
    Case which = Case::start;
    std::optional<double> price;
    bool operator==(const SubmitDecision &) const = default;
};
[[nodiscard]] SubmitDecision submitDecision(const CreateButtonInputs &inputs);

// The count under the prompt once the draft's longest prompt field comes near its limit (from kPromptCountFrom
// characters): "8,000 / 10,000", digits as `language` writes them; none before.
inline constexpr qsizetype kPromptCountFrom = kTextCountFrom;
[[nodiscard]] std::optional<QString> promptCountText(qsizetype length, const QString &language);

// The line under the prompt when the price of the current key is unknown: with no engine for the draft, that the
// chosen service makes none of it where the page offers another's engines, else that no engine of the connected
// services makes it; otherwise that the price is unknown, naming another engine only when
// the page offers a choice of engines. A text key.
[[nodiscard]] QString priceNoticeText(bool hasTool, bool engineChoice);

// --- The run's line

// What the page says of the run: the state's text while it prepares, quotes or runs (with its progress); the
// failure's text (read for its kind, with its detail and the action that fixes it) until the draft changes after it; else, while a paid call to the selected provider waits for its
// lost answer, the lost-answer text; else the work of the page's kind being made. Check again is offered while such
// a call is kept or saved work could not be followed, and can be pressed unless a call is being sent again or a run
// is under way; over a kept call that is never sent again (no operation id) "Look in My work" and "Put away" are.
// Where a failed run can be fixed: buying credits (only with a pricing page), the spending limit in the settings,
// the activity destination (the service may still be working), or the provider manager to reconnect. None for a
// failure nothing on this side fixes.
enum class FailureAction { buyCredits, openSpendingLimit, openActivity, reconnect };
[[nodiscard]] std::optional<FailureAction> failureAction(GenerationFailure::Kind kind, bool hasPricingPage);
// The button's text key, and whether it is the page's primary button.
[[nodiscard]] QString failureActionTitle(FailureAction action);
[[nodiscard]] bool isPrimaryFailureAction(FailureAction action);

struct RunLineInputs {
    GenerationState state;
    // The account can buy credits on a pricing page (the credits failure offers it only then).
    bool hasPricingPage = false;
    // The draft changed since the failure was shown.
    bool failureDismissed = false;
    // The lost-answer text of the selected provider's newest kept call of the page's kind (the call sent last); none
    // when none is kept.
    std::optional<QString> keptCallText;
    // That kept call carries an operation id, so Check again may ask for it (one without is never sent again).
    bool keptCallRepeatable = true;
    // Its receipt, which the person may put away once they looked for what it made (one without an operation id).
    std::optional<QUuid> keptCallID;
    bool checkingAgain = false;
    // Saved work of the provider whose status could not be read (Check again follows it again).
    bool stalledWork = false;
    // What the page says of saved work of its kind being made on the service ("Making: Video · 0:12 · usually
    // about 3 min"); none when none is.
    std::optional<QString> makingText;
    // Why the library kept on this computer could not be written: the newest result is not kept yet.
    std::optional<QString> libraryWriteFailure;
};
struct RunLine {
    enum class Case { none, working, failed };
    Case which = Case::none;
    QString text;
    std::optional<double> progress;
    bool offersCheckAgain = false;
    bool checkAgainEnabled = false;
    // A failure's own words when they say more than its text; and what fixes it.
    std::optional<QString> detail;
    std::optional<FailureAction> action;
    // The page's kept call is never sent again (it carries no operation id): in place of Check again the line
    // offers "Look in My work" and "Put away", which forgets the receipt of `keptCallID`.
    bool offersLookInMyWork = false;
    std::optional<QUuid> keptCallID;
    // The kept call the line speaks of, when its Check again asks for it: that call is sent, and no other.
    std::optional<QUuid> checkAgainCallID;
    bool operator==(const RunLine &) const = default;
};
[[nodiscard]] RunLine runLine(const RunLineInputs &inputs);

// The user-defaults key of the closed notifications-off note.
inline constexpr char kNotificationsOffNoteClosedKey[] = "create.notificationsOffNoteClosed";
// Whether the page says that it cannot announce the finished work: work of the page's kind is being made, no ready
// notice is due, the desktop is known to refuse the program's notices (never asked or allowed: no note), the
// "notify.ready" setting is on and the person has not closed the note.
[[nodiscard]] bool showsNotificationsOffNote(bool pendingOfKind, bool announcesReady, std::optional<bool> noticesAllowed,
    bool readySettingOn, bool closed);

// --- Attachments

// The prompt's placeholder for a page (a text key).
[[nodiscard]] const char *promptPlaceholder(CreationKind kind);
// What the Create pages take as attachments: pictures, and for a clip pictures and clips; the chooser's extensions.
[[nodiscard]] ChosenFileKinds createAttachKinds(CreationKind kind);
[[nodiscard]] QStringList createAttachFileTypes(CreationKind kind);
// Dropped or picked files split into the files on this computer (in their order) and the names of the others (web
// addresses); what the files are, their contents say at the gate (judgeAttachments).
struct AttachSplit {
    QList<QUrl> accepted;
    QStringList refused;
    bool operator==(const AttachSplit &) const = default;
};
[[nodiscard]] AttachSplit splitFiles(const QList<QUrl> &urls);
// Whether a video engine takes inputs of its own (roles, elements or voices), which the video inputs panel shows
// in place of the plain attachments.
[[nodiscard]] bool showsInputsStrip(CreationKind kind, const std::optional<VideoToolCapabilities> &caps);
// The same for a draft: also while the draft holds files its engine takes none of (kept from another engine), which
// the panel shows with their remove controls.
[[nodiscard]] bool showsInputsStrip(const GenerationDraft &draft, const std::optional<VideoToolCapabilities> &caps);
// The extensions of pictures, clips and sounds that can be attached (the gate's lists).
[[nodiscard]] QStringList pictureFileTypes();
[[nodiscard]] QStringList clipFileTypes();
[[nodiscard]] QStringList soundFileTypes();
// The kinds a list of those extensions names.
[[nodiscard]] ChosenFileKinds fileKindsOf(const QStringList &fileTypes);
// What the file panel offers for an input: lower-case extensions, and whether several files may be picked.
struct ImportRule {
    QStringList fileTypes;
    bool severalFiles = true;
    bool operator==(const ImportRule &) const = default;
};
// What an input of a draft takes, by its role: plain references of a video draft pictures, clips and sounds, of any
// other draft pictures; frames and a source clip one file. A drop on a page is judged by the same rule as the chooser
// of the input it lands in.
[[nodiscard]] ImportRule roleImportRule(ReferenceRole role, CreationKind kind);
// Dropped or picked files judged by their contents (the one gate of chosen files, off the main thread): the files of
// `kinds` in their order, the names of those that are no files on this computer, and the sentences of the files
// refused ("photo.png is not a picture.", "poster.tif is larger than 50 MB" past `largestBytes`, the most a
// reference may be sent as; 0 for no such limit).
struct AttachJudgement {
    QList<QUrl> accepted;
    QStringList refusedNames;
    QString refusals;
    bool operator==(const AttachJudgement &) const = default;
};
QCoro::Task<AttachJudgement> judgeAttachments(QList<QUrl> urls, ChosenFileKinds kinds, qint64 largestBytes = 0);
// The problem line for files left out ("Not attached: a.pdf, b.txt. Only pictures can be attached here."); empty
// for none. `localized` looks the keys up.
[[nodiscard]] QString refusedAttachmentsText(const QStringList &names, CreationKind kind,
    const std::function<QString(const QString &key)> &localized);
// The attach button's state: full while an image engine's limit of pictures is reached; its tooltip key and the
// limit to fill in ("%lld").
struct AttachButtonState {
    bool full = false;
    QString help;
    bool operator==(const AttachButtonState &) const = default;
};
[[nodiscard]] AttachButtonState attachButtonState(CreationKind kind, std::optional<qint64> limit, std::size_t attached);

// --- Prompt improvement

// The improve button shows for picture and clip drafts; it can be pressed unless an improvement runs, the prompt is
// blank, or the clip is made of shots.
[[nodiscard]] bool offersImprove(CreationKind kind);
[[nodiscard]] bool canImprove(const GenerationDraft &draft, bool improving);
// What the service rewrites the prompt for: "video" for a clip, "edit" for a picture with references, else "image".
[[nodiscard]] QString improveMode(const GenerationDraft &draft);
// The improved text replaces the draft's prompt only while it still is the one that was sent.
[[nodiscard]] bool takesImprovement(const QString &sent, const QString &now);
// The line after an improvement: the credits it cost, written with at most one fraction digit in `language`
// ("Prompt improved · 2.5 cr"), or without a price when the service named none; `localized` looks the keys up.
[[nodiscard]] QString improvedNote(std::optional<double> credits, const QString &language,
    const std::function<QString(const QString &key)> &localized);

// --- Setting controls

// Which controls of the control row show for the draft and its engine.
struct SettingControls {
    QStringList aspectRatios;       // shape: shown with two or more
    std::vector<StudioChoiceConfiguration> sizes; // size: shown when not empty
    std::vector<ToolFormField> optionFields;      // the engine's choice fields only
    std::vector<qint64> durations;  // length: a video with two or more
    bool shotMode = false;          // a video whose engine makes two or more shots
    std::optional<qint64> shotLimit;
    bool visibility = false;        // a video whose engine takes "is_public"
    bool relaxed = false;           // the relaxed queue is offered
    [[nodiscard]] bool showsShape() const { return aspectRatios.size() >= 2; }
    [[nodiscard]] bool showsSize() const { return !sizes.empty(); }
    [[nodiscard]] bool showsLength() const { return durations.size() >= 2; }
};
[[nodiscard]] SettingControls settingControls(const GenerationRuns &runs);

// The value an engine choice shows: the draft's, else the field's default in plain form, else the first option's.
[[nodiscard]] QString modelOptionValue(const ToolFormField &field, const GenerationDraft &draft);
// "Auto" for "auto" in any case, else the ratio itself.
[[nodiscard]] QString aspectRatioTitle(const QString &ratio);

// --- Music options

struct MusicRows {
    bool style = false;
    bool voice = false;
    bool lyrics = false;
    // The vocal gender labels ("x-enum-labels" of "vocal_gender"); null when absent.
    JSONValue voiceLabels;
    [[nodiscard]] bool panel() const { return style || lyrics; }
};
// The music panel's rows for the selected tool's schema: style when named; voice and lyrics when named and the
// music is not instrumental; none of them without "style" or "lyrics", or when "properties" is not an object.
[[nodiscard]] MusicRows musicRows(const std::optional<MCPTool> &tool, bool instrumental);
// A voice button's title: "Any" for the empty value; a label of `labels` (text as written, a number in the display
// form, a Bool as "true"/"false"); else the value in upper case.
[[nodiscard]] QString vocalGenderTitle(const QString &value, const JSONValue &labels, const CreateTexts &texts);

// --- Shots

inline constexpr qint64 kShotMinimumSeconds = 3;
inline constexpr qint64 kShotMaximumSeconds = 15;
inline constexpr qint64 kShotsTotalLimit = 15;
inline constexpr qint64 kNewShotSeconds = 5;

[[nodiscard]] qint64 shotsTotal(const std::vector<VideoShot> &shots);
// Two 5 s shots, the first holding the trimmed prompt.
[[nodiscard]] std::vector<VideoShot> multiShotStart(const QString &prompt);
// Whether "Add shot" shows (fewer than `maximum` shots) and whether it is enabled (room for a 3 s shot).
[[nodiscard]] bool showsAddShot(const std::vector<VideoShot> &shots, qint64 maximum);
[[nodiscard]] bool canAddShot(const std::vector<VideoShot> &shots, qint64 maximum);
// The shots with one more of 15 − total seconds, kept within 3 to 5; unchanged when there is no room.
[[nodiscard]] std::vector<VideoShot> addShot(std::vector<VideoShot> shots, qint64 maximum);
// Without the shot of `id`; unchanged when only two remain.
[[nodiscard]] std::vector<VideoShot> removeShot(std::vector<VideoShot> shots, const QUuid &id);
// The shot of `id` set to `seconds` within 3 to 15; unchanged when the id is gone.
[[nodiscard]] std::vector<VideoShot> setShotSeconds(std::vector<VideoShot> shots, const QUuid &id, qint64 seconds);
[[nodiscard]] std::vector<VideoShot> setShotPrompt(std::vector<VideoShot> shots, const QUuid &id, const QString &prompt);

// --- First appearance

// What the Image page's first showing in a screen state knows.
struct FirstAppearance {
    bool promptHandedOver = false;
    bool sizePicked = false;
    bool libraryEmpty = false;
    CreationKind kind = CreationKind::image;
    std::vector<StudioChoiceConfiguration> imageResolutions;
};
// The picture size a newcomer's first price is asked for: "1K", the smallest, when nothing was handed over, no size
// was ever picked, the library holds no piece, the page makes pictures and the engine offers "1K"; none otherwise
// (the draft stays as it is).
[[nodiscard]] std::optional<QString> firstAppearanceImageResolution(const FirstAppearance &first);

// The size the person picked before (kept in the defaults), to put back in the draft when the page opens: the
// stored value when it is one of the choices offered now and not what the draft holds already; none otherwise
// (a size the engine no longer offers is left to the draft's own fitting).
[[nodiscard]] std::optional<QString> restoredPickedSize(const QVariant &stored, const QString &current,
    const std::vector<StudioChoiceConfiguration> &choices);

} // namespace tessary
