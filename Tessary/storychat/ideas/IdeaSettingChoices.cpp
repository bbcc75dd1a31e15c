/*
 * Turns the workspace configuration, the advertised tools and fixed text tables into the value and
 * label pairs that a setting's menu lists, and answers what the current selection means against
 * them. Values are what gets stored and compared; labels are only for display, so a lookup goes
 * from value to label and falls back to the value itself when nothing matches. Configuration
 * lookups return an empty list when the workspace or its creation part is absent. Nothing is kept
 * between calls: a caller holding a list has to ask again after the configuration or the tools
 * change.
 */
#include "Tessary/storychat/ideas/IdeaSettingChoices.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/data/FilmLanguage.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <functional>

namespace tessary {

namespace {

// Walks the half-open range from begin to end. The value is copied unchanged, since selections are
// compared with it, while the label is localized during the call, so a list built earlier keeps
// its earlier wording.
std::vector<SettingChoice> translated(const SettingChoiceText *begin, const SettingChoiceText *end)
{
    std::vector<SettingChoice> choices;
    for (const SettingChoiceText *entry = begin; entry != end; ++entry) {
        choices.push_back({QString::fromLatin1(entry->value), AppLanguage::localized(QString::fromLatin1(entry->label))});
    }
    return choices;
}

std::vector<StoryboardCreationOptionConfiguration> firstFieldOptions(const std::optional<WorkspaceConfiguration> &workspace,
    const std::function<bool(const StoryboardCreationFieldConfiguration &)> &matches)
{
    if (!workspace || !workspace->creation)
        return {};
    for (const StoryboardCreationFieldConfiguration &field : workspace->creation->allFields()) {
        // The first match ends the search even when it has no options: the result is then empty
        // and a later matching field is not consulted.
        if (matches(field))
            return field.options.value_or(std::vector<StoryboardCreationOptionConfiguration>{});
    }
    return {};
}

// Upper-cases the first letter of every word (words are separated by white space), the rest left as it is.
QString capitalisedWords(const QString &text, const QLocale &locale)
{
    QString result;
    result.reserve(text.size());
    // Starts true so that the first letter of the text counts as a word start without a space
    // before it.
    bool wordStart = true;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (character.isSpace()) {
            wordStart = true;
            result.append(character);
            continue;
        }
        if (wordStart) {
            // A surrogate pair is cased as one letter.
            const qsizetype length = character.isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
            // Uses the language's own casing rules, which can differ from the default ones, as
            // with the Turkish dotted i.
            result.append(locale.toUpper(text.mid(index, length)));
            // Skips the second half of a surrogate pair; for a single unit this adds 0 and the
            // loop's own increment moves on.
            index += length - 1;
            wordStart = false;
        } else {
            result.append(character);
        }
    }
    return result;
}

} // namespace

std::vector<SettingChoice> effortChoices()
{
    return translated(std::begin(kEffortChoiceTexts), std::end(kEffortChoiceTexts));
}

std::vector<SettingChoice> creativityChoices()
{
    return translated(std::begin(kCreativityChoiceTexts), std::end(kCreativityChoiceTexts));
}

std::vector<SettingChoice> aspectRatioChoices()
{
    std::vector<SettingChoice> choices;
    // A ratio serves as its own label and is not translated.
    for (const char *ratio : kIdeaAspectRatios)
        choices.push_back({QString::fromLatin1(ratio), QString::fromLatin1(ratio)});
    return choices;
}

std::vector<StoryChatOptionsConfiguration::Model> ideaModelOptions(const std::optional<WorkspaceConfiguration> &workspace,
    const QString &bundledPath)
{
    const std::optional<StoryChatOptionsConfiguration> options = offeredStoryChatOptions(workspace, bundledPath);
    if (!options)
        return {};
    return options->models;
}

QString ideaModelLabel(const std::optional<QString> &modelPreference,
    const std::vector<StoryChatOptionsConfiguration::Model> &models)
{
    if (!modelPreference || modelPreference->isEmpty())
        return AppLanguage::localized(QStringLiteral("Server default"));
    for (const StoryChatOptionsConfiguration::Model &model : models) {
        if (model.id == *modelPreference)
            return model.label;
    }
    // A preference that is not among the models is shown by its id, so the choice stays visible
    // when the model list is empty or no longer has it.
    return *modelPreference;
}

std::vector<SettingChoice> ideaModelChoices(const std::optional<QString> &modelPreference,
    const std::vector<StoryChatOptionsConfiguration::Model> &models)
{
    // The leading row carries an empty value, which ideaModelLabel treats like no preference at
    // all. Its label comes from the preference passed in, so without one it reads "Server
    // default".
    std::vector<SettingChoice> choices{{QString(), ideaModelLabel(modelPreference, models)}};
    for (const StoryChatOptionsConfiguration::Model &model : models)
        choices.push_back({model.id, model.label});
    return choices;
}

std::vector<StoryboardCreationOptionConfiguration> ideaLanguageFieldOptions(const std::optional<WorkspaceConfiguration> &workspace)
{
    return firstFieldOptions(workspace, [](const StoryboardCreationFieldConfiguration &field) {
        return field.argument == QLatin1String("language");
    });
}

std::vector<StoryboardCreationOptionConfiguration> ideaStyleOptions(const std::optional<WorkspaceConfiguration> &workspace)
{
    return firstFieldOptions(workspace, [](const StoryboardCreationFieldConfiguration &field) {
        return field.type == StoryboardCreationFieldType::styleGallery;
    });
}

std::optional<QString> creationOptionValueText(const StoryboardCreationOptionConfiguration &option)
{
    return option.value.plainText();
}

QString styleValueOf(const StoryboardCreationOptionConfiguration &option)
{
    return creationOptionValueText(option).value_or(option.label);
}

bool isStyleOptionSelected(const StoryboardCreationOptionConfiguration &option, const QString &style)
{
    const std::optional<QString> value = creationOptionValueText(option);
    // An option without a plain-text value matches no style, not even an empty one.
    return value && *value == style;
}

// A style is custom when it is not empty and no option has it as its value; with an empty option
// list, any non-empty style is therefore custom.
bool isCustomStyleSelected(const QString &style, const std::vector<StoryboardCreationOptionConfiguration> &options)
{
    if (style.isEmpty())
        return false;
    return std::none_of(options.begin(), options.end(),
        [&](const StoryboardCreationOptionConfiguration &option) { return isStyleOptionSelected(option, style); });
}

std::optional<QString> styleCaption(const QString &style, const std::vector<StoryboardCreationOptionConfiguration> &options,
    const std::function<QString(const QString &key)> &translate)
{
    if (style.isEmpty())
        return std::nullopt;
    for (const StoryboardCreationOptionConfiguration &option : options) {
        // The option's label is translated only when a translate function was given, as an empty
        // one cannot be called. A custom style is the person's own text and is returned below
        // untranslated.
        if (isStyleOptionSelected(option, style))
            return translate ? translate(option.label) : option.label;
    }
    return style;
}

qsizetype customStyleCharacterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0 and each step lands on the end of one grapheme, so steps
    // equal characters as read: "e" followed by a combining accent is two code units but counts 1.
    // Empty text gives 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool isCustomStyleAcceptable(const QString &text)
{
    // Trimming only decides whether the text is blank; the length is measured on the untrimmed
    // text, so surrounding spaces count towards the limit.
    if (text.trimmed().isEmpty())
        return false;
    // Counting graphemes is only needed near the limit: each holds at least one code unit.
    return text.size() <= kCustomStyleMaximumCharacters || customStyleCharacterCount(text) <= kCustomStyleMaximumCharacters;
}

// Options of the workspace's language field take precedence; the tools are consulted only when
// that field is absent or has none.
std::vector<SettingChoice> ideaLanguageChoices(const std::optional<WorkspaceConfiguration> &workspace,
    const std::vector<MCPTool> &workspaceTools)
{
    std::vector<SettingChoice> choices;
    const std::vector<StoryboardCreationOptionConfiguration> fieldOptions = ideaLanguageFieldOptions(workspace);
    if (!fieldOptions.empty()) {
        for (const StoryboardCreationOptionConfiguration &option : fieldOptions) {
            // An option without a text value is identified by its id. The label is derived from
            // that value, not taken from the option's own label.
            const QString value = creationOptionValueText(option).value_or(option.id);
            choices.push_back({value, ideaLanguageLabel(value)});
        }
        return choices;
    }
    const QList<FilmLanguage> advertised =
        FilmLanguage::options(QList<MCPTool>(workspaceTools.begin(), workspaceTools.end()));
    // The built-in list stands for "no tool advertises any": it is not offered here.
    if (advertised == FilmLanguage::builtIn())
        return choices;
    for (const FilmLanguage &language : advertised)
        choices.push_back({language.code, language.label});
    return choices;
}

// Names a language in that language: "fr" gives "français" and then "Français". A code that yields
// no name is returned exactly as passed, including any surrounding spaces.
QString ideaLanguageLabel(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return code;
    const QLocale locale(trimmed);
    // QLocale falls back to the "C" locale for a code it cannot read.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return code;
    const QString name = locale.nativeLanguageName();
    if (name.isEmpty())
        return code;
    return capitalisedWords(name, locale);
}

// While the script loads, only the hint decides and hasFrames is ignored: a hint of 3 locks the
// ratio, 0 leaves it open. After loading, only hasFrames counts.
bool ideaAspectLocked(bool scriptLoading, qint64 sceneCountHint, bool hasFrames)
{
    if (scriptLoading)
        return sceneCountHint > 0;
    return hasFrames;
}

QString choiceLabel(const std::vector<SettingChoice> &choices, const QString &selection)
{
    for (const SettingChoice &choice : choices) {
        if (choice.value == selection)
            return choice.label;
    }
    return selection;
}

// Guarantees that the current selection has a row. With 16:9 and 9:16 listed, selecting 4:3 gives
// 4:3, 16:9, 9:16, the added row using its value as label; a selection already listed returns the
// choices in their order, without a duplicate.
std::vector<SettingChoice> listedChoices(const std::vector<SettingChoice> &choices, const QString &selection)
{
    for (const SettingChoice &choice : choices) {
        if (choice.value == selection)
            return choices;
    }
    std::vector<SettingChoice> listed{{selection, selection}};
    listed.insert(listed.end(), choices.begin(), choices.end());
    return listed;
}

} // namespace tessary
