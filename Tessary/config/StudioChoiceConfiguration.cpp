/*
 * Reads, writes and hashes one menu choice, going through StrictReader and ObjectWriter.
 */
#include "Tessary/config/StudioChoiceConfiguration.h"

#include "Tessary/config/StrictDecoding.h"

namespace tessary {

StudioChoiceConfiguration StudioChoiceConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader reader(json, path);
    // Braced initialisers run left to right, so when both `value` and `label` are missing the
    // error names `value`.
    return {reader.string(u"value"), reader.string(u"label"), reader.optionalString(u"detail")};
}

JSONValue StudioChoiceConfiguration::toJSON() const
{
    return ObjectWriter().set(QStringLiteral("value"), value).set(QStringLiteral("label"), label)
        .setOptional(QStringLiteral("detail"), detail);
}

// Mixes in the three members that operator== compares, so equal choices hash alike under the same
// seed.
size_t qHash(const StudioChoiceConfiguration &choice, size_t seed)
{
    // The presence marker keeps an absent detail apart from an empty one.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, choice.value);
    seed = combine(seed, choice.label);
    seed = combine(seed, choice.detail ? 1 : 0);
    if (choice.detail)
        seed = combine(seed, *choice.detail);
    return seed;
}

} // namespace tessary
