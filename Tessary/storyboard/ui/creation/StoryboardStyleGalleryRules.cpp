/*
 * Turns the person's own styles into stored JSON and back, and works out what the style strip
 * shows and where it scrolls. CustomStyleStore keeps no list of its own: each read decodes the
 * text in the user defaults, and add and remove decode it, change the list and write the whole of
 * it back through save. The list functions take and return values, so they can be used without a
 * store. The strip's identities, in card order, are the positions that paging and revealing count
 * in.
 */
#include "Tessary/storyboard/ui/creation/StoryboardStyleGalleryRules.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardRules.h"

#include <algorithm>

namespace tessary {

QString customStyleText(const CustomStyle &style)
{
    return style.description.isEmpty() ? style.name : style.name + QStringLiteral(": ") + style.description;
}

std::optional<std::vector<CustomStyle>> decodeCustomStyles(const QString &raw)
{
    const std::optional<JSONValue> parsed = JSONValue::tryParse(raw.toUtf8());
    // The array pointer points into `parsed`, which therefore has to outlive the loop below.
    const JSONValue::Array *array = parsed ? parsed->asArray() : nullptr;
    if (!array)
        return std::nullopt;
    std::vector<CustomStyle> styles;
    styles.reserve(array->size());
    for (const JSONValue &element : *array) {
        const JSONValue *name = element.find("name");
        const JSONValue *description = element.find("description");
        // One bad element rejects the whole list, so a partly understood list is never shown or
        // written back. Members other than these two are ignored.
        if (!element.isObject() || !name || !name->isString() || !description || !description->isString())
            return std::nullopt;
        styles.push_back(CustomStyle{*name->asString(), *description->asString()});
    }
    return styles;
}

QString encodeCustomStyles(const std::vector<CustomStyle> &styles)
{
    JSONValue::Array array;
    array.reserve(styles.size());
    for (const CustomStyle &style : styles) {
        array.push_back(JSONValue(JSONValue::Object{
            {QStringLiteral("name"), JSONValue(style.name)}, {QStringLiteral("description"), JSONValue(style.description)}}));
    }
    return QString::fromUtf8(JSONValue(std::move(array)).serialized());
}

std::vector<CustomStyle> withCustomStyle(std::vector<CustomStyle> styles, const CustomStyle &style)
{
    // Erasing comes before inserting, else the new entry would match its own name and go too.
    // Adding "noir" to a list holding "Noir" leaves only "noir", in front.
    std::erase_if(styles, [&style](const CustomStyle &entry) {
        return entry.name.compare(style.name, Qt::CaseInsensitive) == 0;
    });
    styles.insert(styles.begin(), style);
    return styles;
}

std::vector<CustomStyle> withoutCustomStyle(std::vector<CustomStyle> styles, const CustomStyle &style)
{
    std::erase(styles, style);
    return styles;
}

std::optional<CustomStyle> enteredCustomStyle(const QString &name, const QString &description)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return std::nullopt;
    // Trimming comes before the cut, so leading blanks use up none of the limit.
    return CustomStyle{firstGraphemes(trimmedName, kCustomStyleTextLimit),
        firstGraphemes(description.trimmed(), kCustomStyleTextLimit)};
}

namespace {

QString storedStyles(const Defaults *defaults)
{
    const QString key = QString::fromLatin1(kCustomStylesKey);
    // A key never written reads as a valid empty list, which keeps a first use from counting as
    // unreadable.
    return defaults && defaults->contains(key) ? defaults->string(key) : QStringLiteral("[]");
}

} // namespace

std::vector<CustomStyle> CustomStyleStore::styles() const
{
    return decodeCustomStyles(storedStyles(m_defaults)).value_or(std::vector<CustomStyle>());
}

bool CustomStyleStore::isUnreadable() const
{
    return !decodeCustomStyles(storedStyles(m_defaults)).has_value();
}

bool CustomStyleStore::hasBackup() const
{
    return m_defaults && m_defaults->contains(QString::fromLatin1(kCustomStylesBackupKey));
}

void CustomStyleStore::add(const CustomStyle &style)
{
    save(withCustomStyle(styles(), style));
}

void CustomStyleStore::remove(const CustomStyle &style)
{
    save(withoutCustomStyle(styles(), style));
}

void CustomStyleStore::save(const std::vector<CustomStyle> &styles)
{
    if (!m_defaults)
        return;
    // The text that could not be read is kept aside once: the person's old styles may still be saved from it.
    if (isUnreadable() && !hasBackup())
        m_defaults->setValue(QString::fromLatin1(kCustomStylesBackupKey), storedStyles(m_defaults));
    // This write replaces the text that isUnreadable and the backup above read, so it has to come
    // last.
    m_defaults->setValue(QString::fromLatin1(kCustomStylesKey), encodeCustomStyles(styles));
}

std::vector<StoryboardCreationOption> galleryStyleOptions(const StoryboardCreationField &field,
    const std::vector<StoryboardCreationOption> &serverStyles)
{
    const std::vector<StoryboardCreationOption> configured = field.options.value_or(std::vector<StoryboardCreationOption>());
    // The lists are never merged, and on equal counts the field's own options win.
    return serverStyles.size() > configured.size() ? serverStyles : configured;
}

QStringList styleStripIdentities(const std::vector<CustomStyle> &customs,
    const std::vector<StoryboardCreationOption> &options)
{
    QStringList identities{QStringLiteral("custom")};
    // The prefix keeps an own style named "custom" apart from the add card.
    for (const CustomStyle &style : customs)
        identities << QStringLiteral("c:") + style.name;
    for (const StoryboardCreationOption &option : options)
        identities << option.id;
    return identities;
}

int previousStylePage(int index, int count)
{
    // From index 2 this gives 0. The outer bound matters when the strip has shrunk: index 7 with 3
    // cards gives 2, not 4.
    return std::min(count - 1, std::max(index - kStylePage, 0));
}

int nextStylePage(int index, int count)
{
    // The last page is cut to the last card: index 3 of 5 gives 4, not 6.
    return std::max(0, std::min(index + kStylePage, count - 1));
}

std::optional<int> revealedStyleIndex(const JSONValue &answer, const std::vector<StoryboardCreationOption> &options,
    const QStringList &identities)
{
    if (answer.isNull())
        return std::nullopt;
    const auto found = std::find_if(options.begin(), options.end(),
        [&answer](const StoryboardCreationOption &option) { return option.value == answer; });
    if (found == options.end())
        return std::nullopt;
    // The position is looked up in the strip, not in the options: with two own styles the first
    // option sits at 3.
    const qsizetype position = identities.indexOf(found->id);
    return position < 0 ? std::nullopt : std::optional<int>(int(position));
}

} // namespace tessary
