/*
 * Reads loosely typed service values through the shared storyboard readers, with wholeNumber
 * building on decimalNumber so that a text barred there is barred here too.
 */
#include "Tessary/directors/DirectorValues.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

namespace tessary::directorvalues {

std::optional<QString> memberText(const JSONValue &object, const char *key)
{
    const JSONValue *member = object.find(key);
    return member ? storyboardjson::text(*member) : std::nullopt;
}

std::optional<double> decimalNumber(const JSONValue &value)
{
    // The shared reader takes whatever strtod takes; a director's counts and prices are decimal only (no hex).
    if (const auto text = value.asString()) {
        // Only the characters are checked: "0x10" and "nan" stop here, while "1e3" goes on to the
        // reader, which also has to judge an ill-formed "1-2".
        const bool decimal = std::all_of(text->begin(), text->end(), [](QChar character) {
            const char16_t unit = character.unicode();
            return (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'-' || unit == u'.' || unit == u'e'
                || unit == u'E';
        });
        if (!decimal)
            return std::nullopt;
    }
    return storyboardjson::number(value);
}

std::optional<qint64> wholeNumber(const JSONValue &value)
{
    const auto number = decimalNumber(value);
    // "12.9" gives 12 and "-12.9" gives -12.
    return number ? storyboardjson::truncatedInteger64(*number) : std::nullopt;
}

} // namespace tessary::directorvalues
