/*
 * Turns library entries and character records into the texts, keys, parameters and lists that the
 * cast panels show or send. Single entries are read through member(), so a malformed one gives an
 * empty or absent value instead of a failure. importableCharacters() filters a document with
 * isImportable(); for an entry that passes, importKey() gives the name of its import and
 * importParameters() the raw values to send. The price key and the priced title serve the picture
 * panel in the same way, without any state of their own.
 */
#include "Tessary/storyboard/ui/cast/CastRules.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardReading.h"

#include <cmath>

namespace tessary::cast {

namespace {

const QString kFilmKey = QStringLiteral("storyboard_id");
const QString kIndexKey = QStringLiteral("index");

// Null stands both for an absent member and for a value that is no object, so callers need a
// single test.
const JSONValue *member(const JSONValue &character, const QString &key)
{
    return character.isObject() ? character.find(key) : nullptr;
}

} // namespace

QString libraryText(const JSONValue &character, const char *key)
{
    const JSONValue *value = member(character, QString::fromLatin1(key));
    return value ? value->plainText().value_or(QString()) : QString();
}

std::optional<double> libraryIndex(const JSONValue &character)
{
    const JSONValue *value = member(character, kIndexKey);
    const std::optional<double> index = value ? value->doubleValue() : std::nullopt;
    // "inf" and "nan" read as numbers but name no place in a cast.
    if (!index || !std::isfinite(*index))
        return std::nullopt;
    return index;
}

std::optional<QUrl> libraryPicture(const JSONValue &character)
{
    const QString text = libraryText(character, "image_url");
    return text.isEmpty() ? std::nullopt : httpsURL(text);
}

bool isImportable(const JSONValue &character, const QString &projectID)
{
    if (!character.isObject())
        return false;
    const JSONValue *film = member(character, kFilmKey);
    // The id is compared in its text form, so an id given as a number is still recognised as the
    // project's own.
    const std::optional<QString> filmID = film ? film->plainText() : std::nullopt;
    // A character of the open project itself is never offered to it.
    if (!filmID || filmID->isEmpty() || *filmID == projectID)
        return false;
    return libraryIndex(character).has_value();
}

std::optional<JSONValue::Array> importableCharacters(const JSONValue &library, const QString &projectID)
{
    const JSONValue::Array *entries = library.asArray();
    if (!entries)
        return std::nullopt;
    // Stays empty when no entry passes, which differs from none: load() shows an empty list for
    // the first and an error for the second.
    JSONValue::Array offered;
    for (const JSONValue &entry : *entries) {
        if (isImportable(entry, projectID))
            offered.push_back(entry);
    }
    return offered;
}

QString importKey(const JSONValue &character)
{
    // An index given as the number 2 or as the string "2" leads to the same key, since both are
    // read as a double first.
    const double index = libraryIndex(character).value_or(-1);
    // A whole index keeps its ".0", as a double is written; any other in its shortest plain form.
    QString number = plainNumberText(index);
    // For film "a1", index 2 reads "2", is whole and has no point, so the key becomes "a1.2.0";
    // 2.5 gives "a1.2.5". A text with an exponent is left as it is.
    if (std::trunc(index) == index && !number.contains(u'e') && !number.contains(u'.'))
        number += QStringLiteral(".0");
    return libraryText(character, "storyboard_id") + u'.' + number;
}

std::optional<JSONValue::Object> importParameters(const JSONValue &character)
{
    const JSONValue *film = member(character, kFilmKey);
    const JSONValue *index = member(character, kIndexKey);
    // Only presence is tested here; that the index is a finite number was settled by
    // isImportable() when the entry was offered.
    if (!film || !index)
        return std::nullopt;
    return JSONValue::Object{{QStringLiteral("source_storyboard_id"), *film}, {QStringLiteral("character_index"), *index}};
}

QString portraitPrompt(const StoryboardCharacter &character)
{
    if (const std::optional<QString> appearance = nonEmptyTrimmed(character.appearance))
        return *appearance;
    if (const std::optional<QString> description = nonEmptyTrimmed(character.description))
        return *description;
    return character.name;
}

// The key follows the prompt, not the whole record: with an appearance filled in, a new
// description leaves the key as it was, while a new appearance changes it.
QString portraitPriceKey(const StoryboardCharacter &character, const std::optional<GenerationSourceOption> &source)
{
    // The parts are joined with a character no id holds, so that no two keys read alike.
    return character.id + u'\x1f' + (source ? source->identity() : QString()) + u'\x1f' + portraitPrompt(character);
}

QString pricedDrawTitle(const QString &title, std::optional<double> price, const QString &language,
    const std::function<QString(const QString &)> &localize)
{
    // Only an absent price gives the bare title; a price of 0 is still written out.
    if (!price)
        return title;
    const QString format = QStringLiteral("%@ · %@ cr");
    return mcp::fillFormat(localize ? localize(format) : format,
        {title, paidPriceText(PaidCallQuote{*price, std::nullopt, std::nullopt}, language)});
}

const QStringList &portraitFileTypes()
{
    // Built at the first call and kept, so the returned reference stays valid for callers.
    static const QStringList types = chosenFileTypes(ChosenFileKind::picture);
    return types;
}

QStringList readinessMarks(const StoryboardCharacter &character, const std::function<QString(const QString &)> &localize)
{
    // The format is looked up before it is filled, so the lookup key stays the same whichever mark
    // goes in. The mark says that a link is present, not that its picture loads.
    const auto mark = [&localize](const char *format, const std::optional<QUrl> &picture) {
        const QString key = QString::fromUtf8(format);
        return mcp::fillFormat(localize ? localize(key) : key,
            {picture ? QStringLiteral("\u2713") : QStringLiteral("\u2014")});
    };
    return {mark("Full body %@", character.imageURL), mark("Portrait %@", character.portraitURL),
        mark("Sheet %@", character.turnaroundURL)};
}

} // namespace tessary::cast
