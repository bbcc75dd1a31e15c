/*
 * Builds the JSON documents that the configuration tests start from, and edits copies of them by
 * dotted path. The builders parse fixed text on each call, so a test can change its document
 * without touching another's. withValue and without split the path and hand it to one recursive
 * helper, which copies each level it passes through and returns the rebuilt root. The workspace
 * names the same provider id as the document, so the two can be combined.
 */
#include "tests/config/ConfigurationFixtures.h"

#include <QStringList>

namespace tessary::test {

namespace {

// Takes the first path element, then either edits the member here or recurses into it with the
// rest. An empty `value` means removal. `path` is a copy, so taking from it leaves the caller's
// list alone; it must hold at least one element. For "providers.0.endpoint" the calls see an
// object, an array and an object, and each puts its changed child into its own copy.
std::optional<JSONValue> replaced(const JSONValue &node, QStringList path, const std::optional<JSONValue> &value)
{
    const QString head = path.takeFirst();
    bool isIndex = false;
    const int index = head.toInt(&isIndex);
    // A number is an index only where the node is an array; in an object, "0" is an ordinary
    // member name. The index must exist already, since arrays are not extended.
    if (isIndex && node.isArray()) {
        JSONValue::Array elements = *node.asArray();
        if (path.isEmpty()) {
            if (value)
                elements.at(size_t(index)) = *value;
            else
                elements.erase(elements.begin() + index);
        } else {
            // Every return of this function holds a value, so the result can be dereferenced
            // without a check.
            elements.at(size_t(index)) = *replaced(elements.at(size_t(index)), path, value);
        }
        return JSONValue(std::move(elements));
    }
    // A node that is not an object, such as null or a text, is replaced by an empty object here,
    // so a path may lead through it and its old value is lost.
    JSONValue::Object members = node.asObject() ? *node.asObject() : JSONValue::Object{};
    if (path.isEmpty()) {
        if (value)
            members.insert_or_assign(head, *value);
        else
            members.erase(head);
    } else {
        // A missing member is treated as an empty object and stored after the recursion. Removing
        // "a.b" where "a" is absent therefore leaves an empty "a" behind, while removing an absent
        // last member changes nothing.
        const auto found = members.find(head);
        const JSONValue child = found == members.end() ? JSONValue(JSONValue::Object{}) : found->second;
        members.insert_or_assign(head, *replaced(child, path, value));
    }
    return JSONValue(std::move(members));
}

} // namespace

JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

JSONValue withValue(const JSONValue &root, const QString &path, const JSONValue &value)
{
    // Splitting gives at least one element even for an empty path, as the helper requires. A
    // member whose own name contains "." cannot be reached this way.
    return *replaced(root, path.split(u'.'), value);
}

JSONValue without(const JSONValue &root, const QString &path)
{
    return *replaced(root, path.split(u'.'), std::nullopt);
}

JSONValue minimalDocument()
{
    // Optional members such as localizations, workspaces and the quality alias are left out, and
    // tests rely on that. The Video duration range is there although only Image is enabled,
    // because the decoding cases edit it.
    return json(R"({
      "schemaVersion": 1,
      "revision": "7",
      "refreshIntervalSeconds": 600,
      "providers": [{
        "id": "0B7C3E58-6A1D-4F2B-9E4C-1D2A3B4C5D6E",
        "name": "Vemaris",
        "endpoint": "https://vemaris.com/api/mcp",
        "authentication": {"type": "providerBootstrap"},
        "enabled": true,
        "toolPolicies": []
      }],
      "routing": {
        "matchRules": {"Image": [{"score": 10, "exactNames": [], "allTerms": ["image"], "anyTerms": []}]},
        "aliases": {"prompt": ["prompt"], "negativePrompt": [], "model": ["model"], "aspectRatio": ["aspect_ratio"],
                    "duration": ["duration"], "instrumental": [], "referenceArrays": [], "referenceSingle": [],
                    "firstFrame": [], "lastFrame": []},
        "upload": {"toolNames": [], "maxBytes": 1048576, "base64Fields": [], "dataURIFields": [],
                   "filenameFields": [], "mimeTypeFields": []},
        "confirmation": {"signalTerms": [], "ignoredRequiredFields": [], "confirmField": "confirm",
                         "costField": "expected_cost", "operationIDField": "op_id"},
        "results": {"mediaURLKeys": ["url"], "identifierKeys": [], "operationIDKeys": [], "jobIDKeys": [],
                    "statusKeys": ["status"], "costKeys": [], "statusToolNames": {}, "statusIDFields": [],
                    "failedStatuses": ["failed"], "completedStatuses": ["completed"]},
        "polling": {"maxAttempts": 10, "fastAttempts": 2, "fastIntervalSeconds": 1.5, "steadyIntervalSeconds": 4,
                    "progressAttempts": 10},
        "media": {"allowedSchemes": ["https"], "imageExtensions": ["png"], "videoExtensions": ["mp4"],
                  "audioExtensions": ["mp3"]}
      },
      "ui": {
        "enabledCreationKinds": ["Image"],
        "aspectRatios": ["16:9"],
        "durationRanges": {"Video": {"minimum": 5, "maximum": 10, "defaultValue": 5}},
        "defaultPrompts": {},
        "headlines": {"Image": "Make a picture"}
      },
      "features": {"customProviders": true, "referenceImages": true, "videoFirstLastFrames": false,
                   "creditConfirmation": true}
    })");
}

JSONValue minimalWorkspace(const QString &id, bool enabled)
{
    auto workspace = json(R"({
      "id": "storyboard", "kind": "storyboard", "title": "Storyboards",
      "providerId": "0B7C3E58-6A1D-4F2B-9E4C-1D2A3B4C5D6E", "enabled": true,
      "requiredTools": ["create_project"], "tools": {"createProject": "create_project"},
      "projectURLTemplates": {"default": "https://vemaris.com/storyboards/{id}"},
      "stages": []
    })");
    // The id and enabled flag in the text above are placeholders; both are overwritten with the
    // arguments.
    workspace = withValue(workspace, QStringLiteral("id"), id);
    return withValue(workspace, QStringLiteral("enabled"), enabled);
}

JSONValue minimalCreationForm()
{
    // One step with one required field is enough here; the default value is written out as null
    // rather than left out.
    return json(R"({
      "version": 1, "title": "New storyboard", "subtitle": "", "submitLabel": "Create",
      "steps": [{"id": "idea", "title": "Idea", "subtitle": "", "symbol": "lightbulb", "fields": [
        {"id": "idea", "argument": "prompt", "type": "longText", "label": "Idea", "required": true,
         "defaultValue": null}
      ]}]
    })");
}

} // namespace tessary::test
