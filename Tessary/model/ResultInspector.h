#pragma once

#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/mcp/JSONValue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

struct ConfirmationConfiguration;
struct MCPCallResult;
struct MCPTool;
struct MediaConfiguration;
struct ResultParsingConfiguration;
struct RoutingConfiguration;

// The readable text of a tool result: the "text" items of its "content" list joined by new lines; empty when the
// content holds only media; otherwise the payload's JSON text.
[[nodiscard]] QString readableResultText(const JSONValue &payload);

// Reads any tool result through the configuration's key lists: media links, values under keys, readable text,
// cost and price quotes. Texts that hold a JSON document (a server's embedded answer) are read as that document
// too. One walk of the payload, made on first use and shared by copies, serves the text, the values, the cost and
// the links, and reads each such text once; allStrings of any other value parses its texts once more, through
// JSONValue. An inspector belongs to one thread.
class ResultInspector {
public:
    ResultInspector(JSONValue payload, QString fallbackText, const ResultParsingConfiguration &results,
        const MediaConfiguration &media);

    // Keys whose links are pictures about the media, never the media.
    [[nodiscard]] static const QSet<QString> &thumbnailKeys();

    // Every text in `value`, in document order, each text followed by the texts of the JSON it holds.
    [[nodiscard]] QStringList allStrings(const JSONValue &value) const;
    // The fallback text, then every text of the payload, each once, joined by line feeds.
    [[nodiscard]] QString text() const;
    // Every value under `keys` (compared in lower case) anywhere in the payload, embedded JSON included: texts as
    // they are, numbers in plain form (ids and costs go back to servers, so never the locale's form), bools
    // "true"/"false"; an object's own matches before those inside its members; each once.
    [[nodiscard]] QStringList values(const QStringList &keys) const;
    [[nodiscard]] std::optional<QString> firstValue(const QStringList &keys) const;
    // The first value under the cost keys as credits: a JSON number as it is; a text by its digits and full
    // stops ("1,250 credits" is 1250). None when unreadable, not finite or negative: a price that cannot be read
    // is never zero.
    [[nodiscard]] std::optional<double> cost() const;
    // Links under the media keys (no extension needed), then any other text of the payload that is a link as a
    // whole with a listed extension, thumbnails excluded; allowed schemes only (where https is allowed, plain http
    // to a loopback host too), each once.
    [[nodiscard]] std::vector<QUrl> mediaURLs() const;

    // The price quote a first call answered with, or none: a signal term in the readable text or an operation id
    // makes a quote, unless the result already holds media or a job id (the work is done or started).
    [[nodiscard]] std::optional<GenerationQuote> quote(const MCPTool &tool, const JSONValue::Object &arguments,
        const ConfirmationConfiguration &confirmation) const;
    [[nodiscard]] static std::optional<GenerationQuote> quote(const MCPCallResult &result, const MCPTool &tool,
        const JSONValue::Object &arguments, const RoutingConfiguration &routing);
    // The new price a confirmed call was answered with instead of its work: a quote (above) that names a price or
    // asks for a confirmation ("confirm_required" or "price_changed" true, or a signal term). An operation id alone
    // names the call's own operation, never a new price.
    [[nodiscard]] static std::optional<GenerationQuote> newPrice(const MCPCallResult &result, const MCPTool &tool,
        const JSONValue::Object &arguments, const RoutingConfiguration &routing);

private:
    struct Parses;
    struct Walk;
    class Walker;
    // The payload's walk, made once: its texts in walk order, and its scalar members in lookup order.
    [[nodiscard]] const Walk &walk() const;
    // The JSON document a text holds, parsed once; nullptr when it holds none.
    [[nodiscard]] const JSONValue *embeddedDocument(const QString &text) const;
    void collectStrings(const JSONValue &value, QStringList &out, int depth) const;
    [[nodiscard]] std::vector<JSONValue> matches(const QStringList &keys) const;
    [[nodiscard]] bool beginsWithAllowedScheme(QStringView text) const;
    [[nodiscard]] std::optional<QUrl> allowedURL(const QString &text) const;
    // The media links, or only the first one (enough to tell that there are any) when `firstOnly`.
    [[nodiscard]] std::vector<QUrl> mediaLinks(bool firstOnly) const;

    JSONValue m_payload;
    QString m_fallbackText;
    QStringList m_mediaURLKeys;
    QStringList m_costKeys;
    QStringList m_operationIDKeys;
    QStringList m_jobIDKeys;
    QStringList m_allowedSchemes;
    QStringList m_mediaExtensions;
    qsizetype m_longestScheme = 0;
    std::shared_ptr<Parses> m_parses;
    std::shared_ptr<std::optional<Walk>> m_walk;
};

// The entries without repeats, first occurrence kept, in order.
[[nodiscard]] QStringList uniqued(const QStringList &texts);
[[nodiscard]] std::vector<QUrl> uniqued(const std::vector<QUrl> &urls);
// A cost written as text: the one number in it, with unit words around it ("12.5 cr", "1,250 credits"). The
// number is ASCII digits, grouped by thousands with ",", a no-break or a narrow no-break space only between groups
// of three, with at most one decimal point. None for a second number anywhere, a sign before it, a separator
// elsewhere, a numeric character that is not an ASCII digit, or a number that is not finite.
[[nodiscard]] std::optional<double> costFromText(const QString &text);

// Searches a JSON value for `key` down to depth 5 (the call itself is depth 0): an object's own member when it
// reads as non-empty text, else its members' values; a list's elements in order; a text that contains the key
// in double quotes is parsed as JSON and searched one level deeper. Numbers read in plain form.
[[nodiscard]] std::optional<QString> findTextValue(const JSONValue &value, const QString &key, int depth = 0);
// The same search for "media_id".
[[nodiscard]] std::optional<QString> findMediaID(const JSONValue &payload);

} // namespace tessary
