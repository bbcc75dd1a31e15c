#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/storychat/StoryChatOptions.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What the film-settings controls offer: the scenario models, languages, styles, aspect ratios, efforts and
// creativity levels with their labels, and the rule that locks the aspect ratio. Pure functions of their inputs,
// evaluated afresh whenever the controls draw; nothing here keeps a cache or reports an error (an empty list means
// the controls offer nothing of that kind).
namespace tessary {

// One offered value of a setting with the text shown for it.
struct SettingChoice {
    QString value;
    QString label;
    bool operator==(const SettingChoice &) const = default;
};

// A fixed table entry: the value kept and sent, and the English text of its label (a key of the language tables).
struct SettingChoiceText {
    const char *value;
    const char *label;
};

inline constexpr SettingChoiceText kEffortChoiceTexts[] = {
    {"low", "Economy"}, {"medium", "Balanced"}, {"high", "Deep"}, {"max", "Maximum"}};
inline constexpr SettingChoiceText kCreativityChoiceTexts[] = {
    {"follow", "Follow you"}, {"balanced", "Balanced"}, {"creative", "Bold"}, {"max", "Surprise me"}};
inline constexpr const char *kIdeaAspectRatios[] = {"9:16", "16:9", "1:1"};

// The film's effort levels and the creativity levels of the next reply, labelled in the interface language.
[[nodiscard]] std::vector<SettingChoice> effortChoices();
[[nodiscard]] std::vector<SettingChoice> creativityChoices();
// "9:16", "16:9", "1:1", each labelled with itself.
[[nodiscard]] std::vector<SettingChoice> aspectRatioChoices();

// The scenario models on offer: the workspace's own story-chat options, else the bundled file at `bundledPath`
// when it reads and passes its validity check, else none. A broken file counts as absent: it offers no model at
// all, never a filtered part of it.
[[nodiscard]] std::vector<StoryChatOptionsConfiguration::Model> ideaModelOptions(
    const std::optional<WorkspaceConfiguration> &workspace,
    const QString &bundledPath = QString::fromLatin1(kBundledStoryChatOptionsPath));
// The label of the model choice "" (the service decides): "Server default" without a preference, else the label of
// the model whose id is the preference, else the preference itself.
[[nodiscard]] QString ideaModelLabel(const std::optional<QString> &modelPreference,
    const std::vector<StoryChatOptionsConfiguration::Model> &models);
// ("", ideaModelLabel) first, then (id, label) of every model in order.
[[nodiscard]] std::vector<SettingChoice> ideaModelChoices(const std::optional<QString> &modelPreference,
    const std::vector<StoryChatOptionsConfiguration::Model> &models);

// The options of the first creation field whose argument is "language" / of the first style-gallery field, over
// all steps in order; empty without a workspace, a creation form or such a field (later fields are never searched,
// even when the first match has no options).
[[nodiscard]] std::vector<StoryboardCreationOptionConfiguration> ideaLanguageFieldOptions(
    const std::optional<WorkspaceConfiguration> &workspace);
[[nodiscard]] std::vector<StoryboardCreationOptionConfiguration> ideaStyleOptions(
    const std::optional<WorkspaceConfiguration> &workspace);

// The text an option stands for: its value as plain text (a number in the locale-independent form, since it is
// stored and sent), none for an object, an array or null.
[[nodiscard]] std::optional<QString> creationOptionValueText(const StoryboardCreationOptionConfiguration &option);

// The style a style option stands for: its value text, else its label (a value that is an object, an array or null).
[[nodiscard]] QString styleValueOf(const StoryboardCreationOptionConfiguration &option);
// A style option is the film's style when it has a value text equal to `style`.
[[nodiscard]] bool isStyleOptionSelected(const StoryboardCreationOptionConfiguration &option, const QString &style);
// A non-empty style that no option's value text equals is the person's own description.
[[nodiscard]] bool isCustomStyleSelected(const QString &style,
    const std::vector<StoryboardCreationOptionConfiguration> &options);
// The caption under the strip: none for an empty style; the translated label of the first option whose value text
// is the style; else the style's own text.
[[nodiscard]] std::optional<QString> styleCaption(const QString &style,
    const std::vector<StoryboardCreationOptionConfiguration> &options,
    const std::function<QString(const QString &key)> &translate);

// A description of one's own style holds at most this many characters, counted as the person sees them (a letter
// with its accents, an emoji: one each), before trimming.
inline constexpr qsizetype kCustomStyleMaximumCharacters = 32000;
[[nodiscard]] qsizetype customStyleCharacterCount(const QString &text);
// The description can be chosen: not blank once trimmed of white space and line breaks, and not too long as typed.
[[nodiscard]] bool isCustomStyleAcceptable(const QString &text);

// The language choices of the compact Language capsule: the creation field's options (value: the option's value
// text, else its id; label: ideaLanguageLabel of the value), else the list the film-creation tools advertise in
// their schema (their codes with the tools' labels), else none: the built-in list of film languages is never
// offered here.
[[nodiscard]] std::vector<SettingChoice> ideaLanguageChoices(const std::optional<WorkspaceConfiguration> &workspace,
    const std::vector<MCPTool> &workspaceTools);
// The name of a language code in that language, each word capitalised ("de" → "Deutsch", "ru" → "Русский"); the
// code itself when the locale data does not know it.
[[nodiscard]] QString ideaLanguageLabel(const QString &code);

// The aspect ratio can no longer change: while the script loads, when the film is expected to have scenes
// (`sceneCountHint` > 0); afterwards, when some scene already has a picture or a video.
[[nodiscard]] bool ideaAspectLocked(bool scriptLoading, qint64 sceneCountHint, bool hasFrames);

// The label of the first choice whose value is `selection` (exact comparison), else the selection itself.
[[nodiscard]] QString choiceLabel(const std::vector<SettingChoice> &choices, const QString &selection);
// The choices as listed: unchanged when one holds the selection, else (selection, selection) first, so a value
// that came from elsewhere is always listed and shown as chosen.
[[nodiscard]] std::vector<SettingChoice> listedChoices(const std::vector<SettingChoice> &choices, const QString &selection);

} // namespace tessary
