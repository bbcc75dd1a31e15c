#include "Tessary/config/RoutingConfiguration.h"

#include "Tessary/config/StrictDecoding.h"

namespace tessary {

ToolMatchRule ToolMatchRule::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.integer(u"score"), r.stringArray(u"exactNames"), r.stringArray(u"allTerms"), r.stringArray(u"anyTerms")};
}

JSONValue ToolMatchRule::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("score"), score)
        .set(QStringLiteral("exactNames"), exactNames)
        .set(QStringLiteral("allTerms"), allTerms)
        .set(QStringLiteral("anyTerms"), anyTerms);
}

ArgumentAliasConfiguration ArgumentAliasConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    ArgumentAliasConfiguration a;
    a.prompt = r.stringArray(u"prompt");
    a.negativePrompt = r.stringArray(u"negativePrompt");
    a.model = r.stringArray(u"model");
    a.aspectRatio = r.stringArray(u"aspectRatio");
    a.quality = r.optionalStringArray(u"quality");
    a.resolution = r.optionalStringArray(u"resolution");
    a.background = r.optionalStringArray(u"background");
    a.count = r.optionalStringArray(u"count");
    a.duration = r.stringArray(u"duration");
    a.bitrate = r.optionalStringArray(u"bitrate");
    a.instrumental = r.stringArray(u"instrumental");
    a.voice = r.optionalStringArray(u"voice");
    a.referenceArrays = r.stringArray(u"referenceArrays");
    a.referenceImages = r.optionalStringArray(u"referenceImages");
    a.referenceVideos = r.optionalStringArray(u"referenceVideos");
    a.referenceAudios = r.optionalStringArray(u"referenceAudios");
    a.referenceSingle = r.stringArray(u"referenceSingle");
    a.sourceVideo = r.optionalStringArray(u"sourceVideo");
    a.firstFrame = r.stringArray(u"firstFrame");
    a.lastFrame = r.stringArray(u"lastFrame");
    return a;
}

JSONValue ArgumentAliasConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("prompt"), prompt)
        .set(QStringLiteral("negativePrompt"), negativePrompt)
        .set(QStringLiteral("model"), model)
        .set(QStringLiteral("aspectRatio"), aspectRatio)
        .setOptional(QStringLiteral("quality"), quality)
        .setOptional(QStringLiteral("resolution"), resolution)
        .setOptional(QStringLiteral("background"), background)
        .setOptional(QStringLiteral("count"), count)
        .set(QStringLiteral("duration"), duration)
        .setOptional(QStringLiteral("bitrate"), bitrate)
        .set(QStringLiteral("instrumental"), instrumental)
        .setOptional(QStringLiteral("voice"), voice)
        .set(QStringLiteral("referenceArrays"), referenceArrays)
        .setOptional(QStringLiteral("referenceImages"), referenceImages)
        .setOptional(QStringLiteral("referenceVideos"), referenceVideos)
        .setOptional(QStringLiteral("referenceAudios"), referenceAudios)
        .set(QStringLiteral("referenceSingle"), referenceSingle)
        .setOptional(QStringLiteral("sourceVideo"), sourceVideo)
        .set(QStringLiteral("firstFrame"), firstFrame)
        .set(QStringLiteral("lastFrame"), lastFrame);
}

UploadConfiguration UploadConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.stringArray(u"toolNames"), r.integer(u"maxBytes"), r.stringArray(u"base64Fields"),
        r.stringArray(u"dataURIFields"), r.stringArray(u"filenameFields"), r.stringArray(u"mimeTypeFields")};
}

JSONValue UploadConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("toolNames"), toolNames)
        .set(QStringLiteral("maxBytes"), maxBytes)
        .set(QStringLiteral("base64Fields"), base64Fields)
        .set(QStringLiteral("dataURIFields"), dataURIFields)
        .set(QStringLiteral("filenameFields"), filenameFields)
        .set(QStringLiteral("mimeTypeFields"), mimeTypeFields);
}

ConfirmationConfiguration ConfirmationConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.stringArray(u"signalTerms"), r.stringArray(u"ignoredRequiredFields"), r.string(u"confirmField"),
        r.string(u"costField"), r.string(u"operationIDField")};
}

JSONValue ConfirmationConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("signalTerms"), signalTerms)
        .set(QStringLiteral("ignoredRequiredFields"), ignoredRequiredFields)
        .set(QStringLiteral("confirmField"), confirmField)
        .set(QStringLiteral("costField"), costField)
        .set(QStringLiteral("operationIDField"), operationIDField);
}

ResultParsingConfiguration ResultParsingConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    ResultParsingConfiguration c;
    c.mediaURLKeys = r.stringArray(u"mediaURLKeys");
    c.identifierKeys = r.stringArray(u"identifierKeys");
    c.operationIDKeys = r.stringArray(u"operationIDKeys");
    c.jobIDKeys = r.stringArray(u"jobIDKeys");
    c.statusKeys = r.stringArray(u"statusKeys");
    c.costKeys = r.stringArray(u"costKeys");
    c.statusToolNames = r.objectMap(u"statusToolNames", decoding::readStringArray);
    c.statusIDFields = r.stringArray(u"statusIDFields");
    c.failedStatuses = r.stringArray(u"failedStatuses");
    c.completedStatuses = r.stringArray(u"completedStatuses");
    return c;
}

JSONValue ResultParsingConfiguration::toJSON() const
{
    JSONValue::Object toolNames;
    for (const auto &[kind, names] : statusToolNames)
        toolNames.emplace(kind, ObjectWriter::stringArray(names));
    return ObjectWriter()
        .set(QStringLiteral("mediaURLKeys"), mediaURLKeys)
        .set(QStringLiteral("identifierKeys"), identifierKeys)
        .set(QStringLiteral("operationIDKeys"), operationIDKeys)
        .set(QStringLiteral("jobIDKeys"), jobIDKeys)
        .set(QStringLiteral("statusKeys"), statusKeys)
        .set(QStringLiteral("costKeys"), costKeys)
        .set(QStringLiteral("statusToolNames"), JSONValue(std::move(toolNames)))
        .set(QStringLiteral("statusIDFields"), statusIDFields)
        .set(QStringLiteral("failedStatuses"), failedStatuses)
        .set(QStringLiteral("completedStatuses"), completedStatuses);
}

PollingConfiguration PollingConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.integer(u"maxAttempts"), r.integer(u"fastAttempts"), r.number(u"fastIntervalSeconds"),
        r.number(u"steadyIntervalSeconds"), r.integer(u"progressAttempts")};
}

JSONValue PollingConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("maxAttempts"), maxAttempts)
        .set(QStringLiteral("fastAttempts"), fastAttempts)
        .set(QStringLiteral("fastIntervalSeconds"), fastIntervalSeconds)
        .set(QStringLiteral("steadyIntervalSeconds"), steadyIntervalSeconds)
        .set(QStringLiteral("progressAttempts"), progressAttempts);
}

MediaConfiguration MediaConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.stringArray(u"allowedSchemes"), r.stringArray(u"imageExtensions"), r.stringArray(u"videoExtensions"),
        r.stringArray(u"audioExtensions")};
}

JSONValue MediaConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("allowedSchemes"), allowedSchemes)
        .set(QStringLiteral("imageExtensions"), imageExtensions)
        .set(QStringLiteral("videoExtensions"), videoExtensions)
        .set(QStringLiteral("audioExtensions"), audioExtensions);
}

RoutingConfiguration RoutingConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    RoutingConfiguration c;
    c.matchRules = r.objectMap(u"matchRules", [](const JSONValue &rules, const QString &rulesPath) {
        return StrictReader::readElements(rules, rulesPath, &ToolMatchRule::fromJSON);
    });
    c.aliases = r.record(u"aliases", &ArgumentAliasConfiguration::fromJSON);
    c.upload = r.record(u"upload", &UploadConfiguration::fromJSON);
    c.confirmation = r.record(u"confirmation", &ConfirmationConfiguration::fromJSON);
    c.results = r.record(u"results", &ResultParsingConfiguration::fromJSON);
    c.polling = r.record(u"polling", &PollingConfiguration::fromJSON);
    c.media = r.record(u"media", &MediaConfiguration::fromJSON);
    return c;
}

JSONValue RoutingConfiguration::toJSON() const
{
    JSONValue::Object rules;
    for (const auto &[kind, list] : matchRules)
        rules.emplace(kind, ObjectWriter::writeArray(list, [](const ToolMatchRule &rule) { return rule.toJSON(); }));
    return ObjectWriter()
        .set(QStringLiteral("matchRules"), JSONValue(std::move(rules)))
        .set(QStringLiteral("aliases"), aliases.toJSON())
        .set(QStringLiteral("upload"), upload.toJSON())
        .set(QStringLiteral("confirmation"), confirmation.toJSON())
        .set(QStringLiteral("results"), results.toJSON())
        .set(QStringLiteral("polling"), polling.toJSON())
        .set(QStringLiteral("media"), media.toJSON());
}

} // namespace tessary
