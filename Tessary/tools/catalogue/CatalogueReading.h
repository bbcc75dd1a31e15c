#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/tools/runs/CatalogEntries.h"
#include "Tessary/tools/runs/ToolRunCalls.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the catalogue reads the answers of the workspace service's catalogue tools, and the arguments it sends.
// Pure functions: the catalogue service calls them, tests reach them without a service.
namespace tessary {

// The catalogue's tool names and what it says when an answer lacks what it needs.
namespace catalogue {
inline constexpr char kListTools[] = "list_tools";
inline constexpr char kListEffects[] = "list_effects";
inline constexpr char kRunTool[] = "run_tool";
inline constexpr char kRunEffect[] = "run_effect";
inline constexpr char kToolResult[] = "tool_result";
inline constexpr char kListTrends[] = "list_trends";
inline constexpr char kRunTrend[] = "run_trend";
inline constexpr char kVideoResult[] = "video_result";
inline constexpr char kListAgents[] = "list_agents";
inline constexpr char kListVoices[] = "list_voices";
inline constexpr char kDeleteVoice[] = "delete_voice";

inline constexpr char kNoPrice[] = "The server did not name a price for this tool";
inline constexpr char kNoOutcome[] = "The server answered without a result and without a ticket to wait on";

// Time limits, in seconds: reads and polls, quotes, runs.
inline constexpr double kReadSeconds = 20;
inline constexpr double kQuoteSeconds = 60;
inline constexpr double kRunSeconds = 180;

// Voices come a page of this many at a time, whatever the caller shows.
inline constexpr qint64 kVoicePageSize = 30;
} // namespace catalogue

// A scalar as text: a string unchanged, a number in its plain form (12345 stays "12345" in every locale, no
// grouping), true and false as words; none for an object, an array or null. Ids, kinds, cursors and names alike.
[[nodiscard]] std::optional<QString> catalogText(const JSONValue &value);
// A number, or a string that reads whole as one (no white space around it); none otherwise and for values that
// are not finite. A price read here is never guessed: no value is no price.
[[nodiscard]] std::optional<double> catalogNumber(const JSONValue &value);
// catalogNumber truncated toward zero; none outside the range where integers stay exact.
[[nodiscard]] std::optional<qint64> catalogInteger(const JSONValue &value);

// The names of a "groups" or "categories" list: scalars, or objects whose "name" is one; other elements skipped.
// A missing or non-array member gives an empty list.
[[nodiscard]] QStringList catalogNames(const JSONValue &list);

// One "list_tools" answer.
struct CatalogToolsAnswer {
    QStringList groups;
    std::vector<CatalogTool> tools;
    bool operator==(const CatalogToolsAnswer &) const = default;
};
[[nodiscard]] CatalogToolsAnswer readCatalogTools(const JSONValue::Object &answer);

// One "list_effects" page.
struct CatalogEffectsPage {
    QStringList categories;
    std::vector<CatalogEffect> effects;
    std::optional<qint64> total;
    // None when the page held no effect or the answer names no next page.
    std::optional<qint64> nextOffset;
    bool operator==(const CatalogEffectsPage &) const = default;
};
[[nodiscard]] CatalogEffectsPage readCatalogEffectsPage(const JSONValue::Object &answer);

// A quote of "run_effect" or "run_tool" asked without confirmation. The price is "cost_credits"; a tool's quote
// also needs "confirm_required" true. `estimate` is the answer's flag, else true for effects and false for tools.
// Throws MCPClientError::transport(0, the no-price text) when there is no usable price.
[[nodiscard]] ToolQuote readToolQuote(const JSONValue::Object &answer, CatalogEntryKind kind);

// The outcome of a run or a poll: a voice, a text with its timed words, a media result, or a run still going (its
// own run id, else the one polled). `preferStorageHost` picks the regional host for a voice's sample. Throws
// MCPClientError::transport(0, the no-outcome text) when the answer gives none of these.
[[nodiscard]] ToolOutcome readToolOutcome(const JSONValue::Object &answer, const std::optional<QString> &runID,
    const std::optional<QString> &kind, bool preferStorageHost);

// Whether a tool's input schema names `property` among its "properties" (a schema of another shape names none).
[[nodiscard]] bool schemaNamesProperty(const JSONValue &inputSchema, const QString &property);

// The "list_voices" arguments of one page: the provider, the offset (never below 0), the page size, the trimmed
// search text and the filter's non-empty fields; "mine_only" and "facets" only when asked for.
[[nodiscard]] JSONValue::Object catalogueVoiceArguments(const QString &provider, const QString &query, qint64 offset,
    const VoiceFilter &filter, bool facets);

// The kind an upload goes as: "image", "video" and "audio" as named; any other name by the file's extension (a
// video type gives video, an audio type audio, anything else, no extension included, image).
[[nodiscard]] StoryboardMediaType uploadKind(const QString &kindName, const QString &path);

} // namespace tessary
