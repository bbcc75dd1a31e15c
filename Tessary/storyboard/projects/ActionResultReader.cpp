/*
 * Gathers a text page by page and parses it once at the end, since a single page need not be valid
 * JSON by itself. The loop in actionResult requests one offset at a time, and nextOffset reads
 * from each answer whether and where to go on. The text so far and the offset live in the
 * coroutine's frame, so separate calls share nothing.
 */
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include "Tessary/mcp/MCPClientError.h"

#include <cmath>

namespace tessary {

namespace {

constexpr qint64 kMaximumPages = 128;
constexpr qsizetype kMaximumBytes = 2000000;

// Where the next page starts; none when this page is the last.
std::optional<qint64> nextOffset(const JSONValue::Object &page)
{
    const auto found = page.find(QStringLiteral("next_offset"));
    if (found == page.end() || !(found->second.isNumber() || found->second.isString()))
        return std::nullopt;
    // A string that is not a number ends the result like a missing offset.
    const auto number = found->second.doubleValue();
    if (!number)
        return std::nullopt;
    // 2^63 itself does not fit; the cast below would be undefined for it and beyond.
    if (!std::isfinite(*number) || *number >= 9223372036854775808.0 || *number < -9223372036854775808.0)
        throw MCPClientError::invalidResponse();
    // The fraction is dropped before the caller compares offsets: after offset 12, a next offset
    // of 12.9 becomes 12 and counts as no advance.
    return qint64(std::trunc(*number));
}

} // namespace

QCoro::Task<JSONValue::Object> actionResult(QString turnID, WorkspaceToolCaller toolCaller)
{
    QByteArray text;
    qint64 offset = 0;
    qint64 pages = 0;
    for (;;) {
        JSONValue::Object arguments{{QStringLiteral("turn_id"), JSONValue(turnID)},
            {QStringLiteral("offset"), JSONValue(double(offset))}};
        auto calling = toolCaller(QStringLiteral("storychat_action_result"), std::move(arguments));
        const JSONValue::Object page = co_await calling;

        const auto available = page.find(QStringLiteral("available"));
        if (available == page.end() || available->second.asBool() != std::optional<bool>(true))
            throw MCPClientError::invalidResponse();
        const auto content = page.find(QStringLiteral("content"));
        if (content == page.end())
            throw MCPClientError::invalidResponse();
        const auto piece = content->second.plainText();
        if (!piece)
            throw MCPClientError::invalidResponse();
        text += piece->toUtf8();
        // Counted in UTF-8 bytes after each page, so an oversized result stops before another
        // call; exactly 2,000,000 still passes.
        if (text.size() > kMaximumBytes)
            throw MCPClientError::invalidResponse();

        const auto next = nextOffset(page);
        if (!next)
            break;
        // Strict growth rules out repeated pages and endless loops, and also negative offsets, as
        // the first page starts at 0.
        if (*next <= offset)
            throw MCPClientError::invalidResponse();
        offset = *next;
        // Reached only when another page is due: a 128th page that ends the result is accepted,
        // one that names a further offset throws.
        if (++pages >= kMaximumPages)
            throw MCPClientError::invalidResponse();
    }

    JSONValue result = JSONValue::parse(text);
    const auto *object = result.asObject();
    if (!object)
        throw JSONDecodeError("The action result is not a JSON object.");
    co_return *object;
}

} // namespace tessary
