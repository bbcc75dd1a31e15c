/*
 * Works out the wizard's fields and answers with free functions that keep no state. Configured
 * fields and an answers object go in; a field, a filtered list or a changed copy of the answers
 * comes out, and the caller's own object stays as it was. initialCreationAnswers supplies the
 * object that the visibility check reads and that the preset and showcase hand-overs build on.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/FilmLanguage.h"

namespace tessary {

// The pointer leads into the caller's vector, so it is valid only while that vector lives and is
// not changed.
const StoryboardCreationField *creationField(const std::vector<StoryboardCreationField> &fields, QStringView id)
{
    for (const StoryboardCreationField &field : fields) {
        if (field.id == id)
            return &field;
    }
    return nullptr;
}

const StoryboardCreationField *creationFieldOfType(const std::vector<StoryboardCreationField> &fields,
    StoryboardCreationFieldType type)
{
    for (const StoryboardCreationField &field : fields) {
        if (field.type == type)
            return &field;
    }
    return nullptr;
}

bool isCreationFieldVisible(const StoryboardCreationField &field, const JSONValue::Object &answers)
{
    if (!field.visibleWhen)
        return true;
    // Only the stored answer counts, not whether the controlling field is itself visible: the
    // answer of a hidden field can still reveal this one.
    const auto answer = answers.find(field.visibleWhen->field);
    return answer != answers.end() && answer->second == field.visibleWhen->equals;
}

std::vector<StoryboardCreationField> visibleCreationFields(const std::vector<StoryboardCreationField> &fields,
    const JSONValue::Object &answers)
{
    std::vector<StoryboardCreationField> visible;
    for (const StoryboardCreationField &field : fields) {
        if (isCreationFieldVisible(field, answers))
            visible.push_back(field);
    }
    return visible;
}

std::vector<StoryboardCreationOption> creationFieldOptions(const StoryboardCreationField &field, bool includeAuto)
{
    std::vector<StoryboardCreationOption> usable;
    if (!field.options)
        return usable;
    for (const StoryboardCreationOption &option : *field.options) {
        const std::optional<QString> text = option.value.plainText();
        if (!text)
            continue;
        // The trimmed view points into text and is used for the tests only; a kept option retains
        // its value with any blanks. " auto " is therefore dropped like "auto", while "Auto"
        // passes.
        const QStringView trimmed = trimmedOfBlanks(*text);
        if (trimmed.isEmpty() || (!includeAuto && trimmed == u"auto"))
            continue;
        usable.push_back(option);
    }
    return usable;
}

std::optional<QString> preferredLanguageAnswer(const StoryboardCreationField &field,
    const QStringList &preferredLanguages)
{
    QList<FilmLanguage> languages;
    // The options left by the filter all have a text, so the empty fallback is not reached.
    for (const StoryboardCreationOption &option : creationFieldOptions(field, false))
        languages.append(FilmLanguage{option.value.plainText().value_or(QString()), option.label});
    if (languages.isEmpty())
        return std::nullopt;
    return FilmLanguage::preferred(languages, preferredLanguages);
}

JSONValue::Object initialCreationAnswers(const std::vector<StoryboardCreationField> &fields,
    const QStringList &preferredLanguages)
{
    JSONValue::Object answers;
    // Hidden fields get their default too. try_emplace leaves an existing entry alone: two fields
    // sharing an id with defaults 1 and 2 start at 1.
    for (const StoryboardCreationField &field : fields)
        answers.try_emplace(field.id, field.defaultValue);
    if (const StoryboardCreationField *language = creationField(fields, u"language")) {
        // insert_or_assign is needed here, as the default is already stored and try_emplace would
        // keep it.
        if (const std::optional<QString> code = preferredLanguageAnswer(*language, preferredLanguages))
            answers.insert_or_assign(language->id, JSONValue(*code));
    }
    return answers;
}

QString styleAnswerKey(const std::vector<StoryboardCreationField> &fields)
{
    const StoryboardCreationField *gallery = creationFieldOfType(fields, StoryboardCreationFieldType::styleGallery);
    return gallery ? gallery->id : QString::fromLatin1(kStyleAnswer);
}

JSONValue::Object answersWithPreset(JSONValue::Object answers, const std::vector<StoryboardCreationField> &fields,
    const JSONValue &style, const QString &idea)
{
    // Written unconditionally, whereas an empty idea leaves an earlier one in place.
    answers.insert_or_assign(styleAnswerKey(fields), style);
    if (!idea.isEmpty()) {
        if (const StoryboardCreationField *field = creationField(fields, u"idea"))
            answers.insert_or_assign(field->id, JSONValue(idea));
    }
    return answers;
}

JSONValue::Object answersWithShowcaseItem(JSONValue::Object answers,
    const std::vector<StoryboardCreationField> &fields, const ShowcaseItem &item, bool *styleSet)
{
    // Read under the fixed key but stored under the form's own: with a style gallery field called
    // "look", the item's "style" ends up in answers["look"].
    const auto style = item.settings.find(QString::fromLatin1(kStyleAnswer));
    const bool hasStyle = style != item.settings.end();
    if (hasStyle)
        answers.insert_or_assign(styleAnswerKey(fields), style->second);
    // Written in both cases, so the caller's flag needs no starting value.
    if (styleSet)
        *styleSet = hasStyle;
    if (!item.prompt.isEmpty()) {
        if (const StoryboardCreationField *field = creationField(fields, u"idea"))
            answers.insert_or_assign(field->id, JSONValue(item.prompt));
    }
    return answers;
}

} // namespace tessary
