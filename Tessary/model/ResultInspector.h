#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

struct MediaConfiguration;
struct ResultParsingConfiguration;

// The readable text of a tool result: the "text" items of its "content" list joined by new lines; empty when the
// content holds only media; otherwise the payload's JSON text.
[[nodiscard]] QString readableResultText(const JSONValue &payload);

// Reads what a generation tool's result says: the media it links to and the values under configured keys.
// Keys compare without regard to letter case; text members that hold JSON (a server's embedded answer) are
// searched too. The generation routing part of the program extends this reader.
class ResultInspector {
public:
    ResultInspector(JSONValue payload, QString fallbackText, const ResultParsingConfiguration &results,
        const MediaConfiguration &media);

    // Media URLs under the configured media keys whose scheme is allowed, in the order found, each once.
    [[nodiscard]] std::vector<QUrl> mediaURLs() const;
    // The texts found under any of `keys` (strings, numbers in plain form, bools), in the order found.
    [[nodiscard]] QStringList values(const QStringList &keys) const;
    [[nodiscard]] std::optional<QString> firstValue(const QStringList &keys) const;

private:
    JSONValue m_payload;
    QString m_fallbackText;
    QStringList m_mediaURLKeys;
    QStringList m_allowedSchemes;
};

// Searches a JSON value for `key` down to depth 5 (the call itself is depth 0): an object's own member when it
// reads as non-empty text, else its members' values; a list's elements in order; a text that contains the key
// in double quotes is parsed as JSON and searched one level deeper. Numbers read in plain form.
[[nodiscard]] std::optional<QString> findTextValue(const JSONValue &value, const QString &key, int depth = 0);
// The same search for "media_id".
[[nodiscard]] std::optional<QString> findMediaID(const JSONValue &payload);

} // namespace tessary
