/*
 * Turns the JSON answers of the catalogue service into the program's own values, and builds the
 * arguments of a voice request. The readers look fields up through one helper that yields an empty
 * value for a missing key, then pass them to the shared text, number and address converters, which
 * return nothing for what they cannot use. Lists skip entries they cannot read, while a quote
 * without a price or an outcome without a result or run id throws. Nothing here keeps state
 * between calls.
 */
#include "Tessary/tools/catalogue/CatalogueReading.h"

#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/tools/runs/TranscriptSubtitles.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <cmath>

namespace tessary {

namespace {

// Returns a reference into `object`, so the object must outlive the result. A missing key gives
// one shared empty value, which lets callers chain a conversion without testing for the key first.
const JSONValue &member(const JSONValue::Object &object, const char *key)
{
    static const JSONValue none;
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? none : found->second;
}

// The comparison is with an optional, so a value that yields no boolean counts as not true.
bool isTrue(const JSONValue &value)
{
    return value.asBool() == true;
}

// A media address from the service: https, or http to this computer; nothing else.
std::optional<QUrl> mediaAddress(const JSONValue &value)
{
    const std::optional<QString> text = catalogText(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    return httpsURL(*text);
}

} // namespace

std::optional<QString> catalogText(const JSONValue &value)
{
    return value.plainText();
}

std::optional<double> catalogNumber(const JSONValue &value)
{
    // Other kinds, booleans among them, are refused here before any conversion is tried.
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    const std::optional<double> number = value.doubleValue();
    // NaN and infinity are dropped, so callers can compare or truncate the result without checking
    // again.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

std::optional<qint64> catalogInteger(const JSONValue &value)
{
    const std::optional<double> number = catalogNumber(value);
    return number ? truncatedInteger(*number) : std::nullopt;
}

QStringList catalogNames(const JSONValue &list)
{
    QStringList names;
    const JSONValue::Array *elements = list.asArray();
    if (!elements)
        return names;
    for (const JSONValue &element : *elements) {
        // An element may be the name itself or an object that carries it under "name". Elements
        // without a text are skipped, so the result can be shorter than the list; order and
        // duplicates stay.
        const JSONValue &named = element.isObject() ? element[u"name"] : element;
        if (const std::optional<QString> name = catalogText(named))
            names << *name;
    }
    return names;
}

CatalogToolsAnswer readCatalogTools(const JSONValue::Object &answer)
{
    CatalogToolsAnswer read;
    read.groups = catalogNames(member(answer, "groups"));
    if (const JSONValue::Array *tools = member(answer, "tools").asArray()) {
        for (const JSONValue &entry : *tools) {
            if (auto tool = CatalogTool::fromJSON(entry))
                read.tools.push_back(std::move(*tool));
        }
    }
    return read;
}

CatalogEffectsPage readCatalogEffectsPage(const JSONValue::Object &answer)
{
    CatalogEffectsPage page;
    page.categories = catalogNames(member(answer, "categories"));
    if (const JSONValue::Array *effects = member(answer, "effects").asArray()) {
        for (const JSONValue &entry : *effects) {
            if (auto effect = CatalogEffect::fromJSON(entry))
                page.effects.push_back(std::move(*effect));
        }
    }
    page.total = catalogInteger(member(answer, "total"));
    // The offset is read only when at least one effect was readable. An answer with no effects and
    // a next_offset of 40 therefore offers no further page, and paging cannot go on through empty
    // pages.
    if (!page.effects.empty())
        page.nextOffset = catalogInteger(member(answer, "next_offset"));
    return page;
}

ToolQuote readToolQuote(const JSONValue::Object &answer, CatalogEntryKind kind)
{
    const auto noPrice = [] { return MCPClientError::transport(0, mcp::clientText(catalogue::kNoPrice)); };
    // A tool's answer counts as a quote only with this flag, whatever price it holds: cost_credits
    // 12 without confirm_required still throws. Effects need the price alone.
    if (kind == CatalogEntryKind::tool && !isTrue(member(answer, "confirm_required")))
        throw noPrice();
    const std::optional<double> price = catalogNumber(member(answer, "cost_credits"));
    if (!price)
        throw noPrice();
    ToolQuote quote;
    quote.credits = *price;
    quote.opID = catalogText(member(answer, "op_id"));
    // When the answer does not say, an effect's price is taken as an estimate and a tool's as
    // exact.
    quote.estimate = member(answer, "estimate").asBool().value_or(kind == CatalogEntryKind::effect);
    return quote;
}

// The cases run from finished to unfinished, and the first that fits wins. A ready answer whose
// result cannot be read falls through to the run ids: ready with kind "text", no text, no url and
// run_id "r7" is reported as still running under "r7".
ToolOutcome readToolOutcome(const JSONValue::Object &answer, const std::optional<QString> &runID,
    const std::optional<QString> &kind, bool preferStorageHost)
{
    // The answer's own kind comes first, then the caller's, then "image".
    const QString resultKind = catalogText(member(answer, "kind")).value_or(kind.value_or(QStringLiteral("image")));
    const bool ready = isTrue(member(answer, "ready"));
    // A ready voice always ends here, even with no preview or name; the name falls back to the
    // voice id, then to an empty string.
    if (ready && resultKind == QLatin1String("voice")) {
        const QString name = catalogText(member(answer, "name"))
                                 .value_or(catalogText(member(answer, "voice_id")).value_or(QString()));
        std::optional<QUrl> preview = mediaAddress(member(answer, "preview_url"));
        if (preview)
            preview = regionalMediaURL(*preview, preferStorageHost);
        return ToolOutcome::voice(name, std::move(preview));
    }
    if (ready && resultKind == QLatin1String("text")) {
        if (const std::optional<QString> text = catalogText(member(answer, "text"))) {
            std::vector<TranscriptWord> words;
            if (const JSONValue::Array *list = member(answer, "words").asArray()) {
                for (const JSONValue &element : *list) {
                    if (auto word = transcriptWordFromJSON(element))
                        words.push_back(std::move(*word));
                }
            }
            return ToolOutcome::textResult(*text, std::move(words));
        }
    }
    if (ready) {
        if (std::optional<QUrl> url = mediaAddress(member(answer, "url")))
            return ToolOutcome::ready(std::move(*url), resultKind);
    }
    // A run id in the answer takes precedence over the one the caller already held.
    if (const std::optional<QString> ticket = catalogText(member(answer, "run_id")))
        return ToolOutcome::running(*ticket, resultKind);
    if (runID)
        return ToolOutcome::running(*runID, resultKind);
    throw MCPClientError::transport(0, mcp::clientText(catalogue::kNoOutcome));
}

bool schemaNamesProperty(const JSONValue &inputSchema, const QString &property)
{
    const JSONValue::Object *properties = inputSchema[u"properties"].asObject();
    return inputSchema.isObject() && properties && properties->find(property) != properties->end();
}

// Optional arguments are left out rather than sent empty or false. An offset of -5 with the query
// " warm " sends offset 0 and q "warm"; a query of spaces sends no q.
JSONValue::Object catalogueVoiceArguments(const QString &provider, const QString &query, qint64 offset,
    const VoiceFilter &filter, bool facets)
{
    JSONValue::Object arguments{
        {QStringLiteral("provider"), JSONValue(provider)},
        {QStringLiteral("offset"), JSONValue(double(std::max<qint64>(offset, 0)))},
        {QStringLiteral("limit"), JSONValue(double(catalogue::kVoicePageSize))},
    };
    if (const QString trimmed = query.trimmed(); !trimmed.isEmpty())
        arguments.emplace(QStringLiteral("q"), JSONValue(trimmed));
    if (!filter.language.isEmpty())
        arguments.emplace(QStringLiteral("language"), JSONValue(filter.language));
    if (!filter.gender.isEmpty())
        arguments.emplace(QStringLiteral("gender"), JSONValue(filter.gender));
    if (!filter.accent.isEmpty())
        arguments.emplace(QStringLiteral("accent"), JSONValue(filter.accent));
    if (filter.mineOnly)
        arguments.emplace(QStringLiteral("mine_only"), JSONValue(true));
    if (facets)
        arguments.emplace(QStringLiteral("facets"), JSONValue(true));
    return arguments;
}

StoryboardMediaType uploadKind(const QString &kindName, const QString &path)
{
    if (const auto named = storyboardMediaTypeFromText(kindName))
        return *named;
    // By the name alone: the file's contents never decide what the person said they were sending.
    if (QFileInfo(path).suffix().isEmpty())
        return StoryboardMediaType::image;
    // Matching by extension leaves the file unopened, so it need not be readable.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const auto isOf = [&type](const QString &prefix) {
        if (type.name().startsWith(prefix))
            return true;
        // A type whose own name lacks the prefix still counts when one it inherits from has it.
        for (const QString &parent : type.allAncestors()) {
            if (parent.startsWith(prefix))
                return true;
        }
        return false;
    };
    // Video is tested before audio, so a type related to both is video. "clip.mp4" gives video,
    // and "notes.txt" matches neither and ends as an image.
    if (isOf(QStringLiteral("video/")))
        return StoryboardMediaType::video;
    if (isOf(QStringLiteral("audio/")))
        return StoryboardMediaType::audio;
    return StoryboardMediaType::image;
}

} // namespace tessary
