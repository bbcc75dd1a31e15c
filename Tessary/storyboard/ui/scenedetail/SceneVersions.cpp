/*
 * Turns the loosely typed list of takes or frames in a scene's detail object into typed versions.
 * No object, no list or a list of the wrong type gives an empty result, and an entry that cannot
 * be used is skipped without ending the walk.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneVersions.h"

#include "Tessary/mcp/JSONNumbers.h"

namespace tessary {

std::vector<SceneVersion> sceneVersions(const std::optional<JSONValue::Object> &detail, bool clip)
{
    std::vector<SceneVersion> versions;
    if (!detail)
        return versions;
    const auto member = detail->find(clip ? QStringLiteral("takes") : QStringLiteral("frames"));
    if (member == detail->end())
        return versions;
    const JSONValue::Array *entries = member->second.asArray();
    if (!entries)
        return versions;
    for (const JSONValue &entry : *entries) {
        if (!entry.isObject())
            continue;
        const std::optional<QString> url = entry["url"].plainText();
        if (!url)
            continue;
        SceneVersion version;
        version.url = *url;
        const JSONValue &number = entry["v"];
        // The type is asked first, so a bool or null never reaches doubleValue(); such an entry is
        // still listed, with number 0.
        if (number.isNumber() || number.isString()) {
            if (const std::optional<double> value = number.doubleValue())
                version.number = truncatedInteger(*value).value_or(0);
        }
        version.current = entry["current"].asBool() == true;
        versions.push_back(std::move(version));
    }
    return versions;
}

} // namespace tessary
