/*
 * Converts the routing records between JSON and C++ structs. Each record has one constant table
 * that pairs JSON keys with member pointers, and its fromJSON and toJSON hand that same table to
 * the shared record reader and writer. Because both directions use one table, a key can't be
 * spelled one way on reading and another on writing. The functions keep no state and add no checks
 * of their own, so what happens on a missing key or a wrong type is decided by the shared reader.
 */
#include "Tessary/config/RoutingConfiguration.h"

#include "Tessary/config/RecordFields.h"

namespace tessary {

using recordfields::field;

// A key is text and a member is a pointer, so renaming the C++ member leaves the JSON format
// alone, while changing the string changes what documents must contain. The tuple's type is
// deduced from its entries, which lets one table mix members of different types.
constexpr std::tuple kToolMatchRuleFields{
    field(u"score", &ToolMatchRule::score),
    field(u"exactNames", &ToolMatchRule::exactNames),
    field(u"allTerms", &ToolMatchRule::allTerms),
    field(u"anyTerms", &ToolMatchRule::anyTerms)};

ToolMatchRule ToolMatchRule::fromJSON(const JSONValue &json, const QString &path)
{
    // The path is passed through unchanged, so the caller decides where in the document this
    // record is said to be.
    return recordfields::read<ToolMatchRule>(json, path, kToolMatchRuleFields);
}

JSONValue ToolMatchRule::toJSON() const
{
    return recordfields::write(*this, kToolMatchRuleFields);
}

// Check each pair when editing. If the key "firstFrame" were tied to the lastFrame member and the
// reverse, and both had the same type, it would still compile, and a write followed by a read
// would still give back the original value, because both directions would make the same swap. Only
// a document with known content would show it.
constexpr std::tuple kArgumentAliasFields{
    field(u"prompt", &ArgumentAliasConfiguration::prompt),
    field(u"negativePrompt", &ArgumentAliasConfiguration::negativePrompt),
    field(u"model", &ArgumentAliasConfiguration::model),
    field(u"aspectRatio", &ArgumentAliasConfiguration::aspectRatio),
    field(u"quality", &ArgumentAliasConfiguration::quality),
    field(u"resolution", &ArgumentAliasConfiguration::resolution),
    field(u"background", &ArgumentAliasConfiguration::background),
    field(u"count", &ArgumentAliasConfiguration::count),
    field(u"duration", &ArgumentAliasConfiguration::duration),
    field(u"bitrate", &ArgumentAliasConfiguration::bitrate),
    field(u"instrumental", &ArgumentAliasConfiguration::instrumental),
    field(u"voice", &ArgumentAliasConfiguration::voice),
    field(u"referenceArrays", &ArgumentAliasConfiguration::referenceArrays),
    field(u"referenceImages", &ArgumentAliasConfiguration::referenceImages),
    field(u"referenceVideos", &ArgumentAliasConfiguration::referenceVideos),
    field(u"referenceAudios", &ArgumentAliasConfiguration::referenceAudios),
    field(u"referenceSingle", &ArgumentAliasConfiguration::referenceSingle),
    field(u"sourceVideo", &ArgumentAliasConfiguration::sourceVideo),
    field(u"firstFrame", &ArgumentAliasConfiguration::firstFrame),
    field(u"lastFrame", &ArgumentAliasConfiguration::lastFrame)};

ArgumentAliasConfiguration ArgumentAliasConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<ArgumentAliasConfiguration>(json, path, kArgumentAliasFields);
}

JSONValue ArgumentAliasConfiguration::toJSON() const
{
    // The writer receives just this object and the table, so a member without an entry would not
    // reach the output.
    return recordfields::write(*this, kArgumentAliasFields);
}

// A new setting needs a member in the struct and one entry here; neither conversion function has
// to change.
constexpr std::tuple kUploadFields{
    field(u"toolNames", &UploadConfiguration::toolNames),
    field(u"maxBytes", &UploadConfiguration::maxBytes),
    field(u"base64Fields", &UploadConfiguration::base64Fields),
    field(u"dataURIFields", &UploadConfiguration::dataURIFields),
    field(u"filenameFields", &UploadConfiguration::filenameFields),
    field(u"mimeTypeFields", &UploadConfiguration::mimeTypeFields)};

UploadConfiguration UploadConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<UploadConfiguration>(json, path, kUploadFields);
}

JSONValue UploadConfiguration::toJSON() const
{
    return recordfields::write(*this, kUploadFields);
}

// Abbreviations keep their capitals in the keys, as in "operationIDField"; the spelling is part of
// the document format.
constexpr std::tuple kConfirmationFields{
    field(u"signalTerms", &ConfirmationConfiguration::signalTerms),
    field(u"ignoredRequiredFields", &ConfirmationConfiguration::ignoredRequiredFields),
    field(u"confirmField", &ConfirmationConfiguration::confirmField),
    field(u"costField", &ConfirmationConfiguration::costField),
    field(u"operationIDField", &ConfirmationConfiguration::operationIDField)};

ConfirmationConfiguration ConfirmationConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<ConfirmationConfiguration>(json, path, kConfirmationFields);
}

JSONValue ConfirmationConfiguration::toJSON() const
{
    return recordfields::write(*this, kConfirmationFields);
}

// The keys here name lists of names and statuses to look for in results, so these values are
// themselves data for other code and are not interpreted during conversion.
constexpr std::tuple kResultParsingFields{
    field(u"mediaURLKeys", &ResultParsingConfiguration::mediaURLKeys),
    field(u"identifierKeys", &ResultParsingConfiguration::identifierKeys),
    field(u"operationIDKeys", &ResultParsingConfiguration::operationIDKeys),
    field(u"jobIDKeys", &ResultParsingConfiguration::jobIDKeys),
    field(u"statusKeys", &ResultParsingConfiguration::statusKeys),
    field(u"costKeys", &ResultParsingConfiguration::costKeys),
    field(u"statusToolNames", &ResultParsingConfiguration::statusToolNames),
    field(u"statusIDFields", &ResultParsingConfiguration::statusIDFields),
    field(u"failedStatuses", &ResultParsingConfiguration::failedStatuses),
    field(u"completedStatuses", &ResultParsingConfiguration::completedStatuses)};

ResultParsingConfiguration ResultParsingConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<ResultParsingConfiguration>(json, path, kResultParsingFields);
}

JSONValue ResultParsingConfiguration::toJSON() const
{
    return recordfields::write(*this, kResultParsingFields);
}

// Nothing here relates the entries to each other: fastAttempts is not compared with maxAttempts,
// and the intervals are passed on as numbers, in seconds by their key names.
constexpr std::tuple kPollingFields{
    field(u"maxAttempts", &PollingConfiguration::maxAttempts),
    field(u"fastAttempts", &PollingConfiguration::fastAttempts),
    field(u"fastIntervalSeconds", &PollingConfiguration::fastIntervalSeconds),
    field(u"steadyIntervalSeconds", &PollingConfiguration::steadyIntervalSeconds),
    field(u"progressAttempts", &PollingConfiguration::progressAttempts)};

PollingConfiguration PollingConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<PollingConfiguration>(json, path, kPollingFields);
}

JSONValue PollingConfiguration::toJSON() const
{
    return recordfields::write(*this, kPollingFields);
}

constexpr std::tuple kMediaFields{
    field(u"allowedSchemes", &MediaConfiguration::allowedSchemes),
    field(u"imageExtensions", &MediaConfiguration::imageExtensions),
    field(u"videoExtensions", &MediaConfiguration::videoExtensions),
    field(u"audioExtensions", &MediaConfiguration::audioExtensions)};

MediaConfiguration MediaConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<MediaConfiguration>(json, path, kMediaFields);
}

JSONValue MediaConfiguration::toJSON() const
{
    return recordfields::write(*this, kMediaFields);
}

// The outer record works like the others, but its entries are whole sections. The key is the
// section's name in the document, so "polling" and "media" sit side by side under the routing
// object.
constexpr std::tuple kRoutingFields{
    field(u"matchRules", &RoutingConfiguration::matchRules),
    field(u"aliases", &RoutingConfiguration::aliases),
    field(u"upload", &RoutingConfiguration::upload),
    field(u"confirmation", &RoutingConfiguration::confirmation),
    field(u"results", &RoutingConfiguration::results),
    field(u"polling", &RoutingConfiguration::polling),
    field(u"media", &RoutingConfiguration::media)};

RoutingConfiguration RoutingConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    // This table is defined last, after those of the other records, and needs none of them by
    // name; the sections are reached through the member types alone.
    return recordfields::read<RoutingConfiguration>(json, path, kRoutingFields);
}

JSONValue RoutingConfiguration::toJSON() const
{
    return recordfields::write(*this, kRoutingFields);
}

} // namespace tessary
