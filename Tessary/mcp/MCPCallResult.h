#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// The result of one tool call: the JSON-RPC result of "tools/call" and whether the server marked it as an error.
struct MCPCallResult {
    // One picture, sound or video carried in a result, inline or by address (at least one of the two).
    struct Media {
        QString mimeType; // never empty
        std::optional<QByteArray> data;
        std::optional<QUrl> url; // http or https only

        bool operator==(const Media &) const = default;
        friend size_t qHash(const Media &media, size_t seed = 0)
        {
            return qHashMulti(seed, media.mimeType, media.data.value_or(QByteArray()), media.data.has_value(),
                              media.url.value_or(QUrl()));
        }

        // The media of one content item, if it is one: an image/audio/video MIME type (or an "image"/"audio"
        // item), inline base64 "data" (or "blob") read strictly, and/or an http(s) "uri".
        [[nodiscard]] static std::optional<Media> fromContentItem(const JSONValue &item);
    };

    // One part of a result as it is shown, in the order of its content items: a text (an embedded text resource's
    // among them), a picture, sound or clip, a file sent inline (an embedded resource that is no media, offered to
    // save under its name and type), or a link's name with its address.
    struct Part {
        enum class Kind { text, media, file, link };
        Kind kind = Kind::text;
        // The text; the name of a file or a link.
        QString text;
        std::optional<Media> media;
        // A file's type (may be empty) and bytes.
        QString mimeType;
        QByteArray data;
        // The address of a link or a resource, as the server wrote it.
        QString address;

        bool operator==(const Part &) const = default;
    };

    JSONValue payload;
    bool isError = false;
    // The order the server wrote the members of the structured content's objects in (a JSON value keeps them
    // sorted), by each object's place: "" for the content itself, "/name", "/list/0" inside it. Empty when not told.
    std::map<QString, QStringList> memberOrders;

    bool operator==(const MCPCallResult &) const = default;
    friend size_t qHash(const MCPCallResult &result, size_t seed = 0)
    {
        return qHashMulti(seed, result.payload, result.isError);
    }

    // A result as received: `isError` is true only when the payload's "isError" is the bool true.
    [[nodiscard]] static MCPCallResult fromPayload(JSONValue payload);

    // The readable text: the texts of the content items joined with "\n"; the empty text when there are none but
    // there is media; otherwise the pretty JSON of the whole payload.
    [[nodiscard]] QString text() const;
    // What an error result says to a person: the texts of its parts (its structured content as readable lines where
    // no text carries it, so that a "retry_after" the server gave only there is read too); text() when none says
    // anything.
    [[nodiscard]] QString failureText() const;
    // The media of the content items, in order.
    [[nodiscard]] std::vector<Media> media() const;
    // What one content item contributes to text(): a "text" item its text, any other item its "uri".
    [[nodiscard]] static std::optional<QString> itemText(const JSONValue &item);
    // The parts to show a person, in order. A text that is only the JSON of the "structuredContent" beside it shows
    // as that content's readable list; structured content that no text carries (none, or texts that say something
    // else) follows the content's parts as its readable list.
    [[nodiscard]] std::vector<Part> parts() const;
    // The parts of the content items alone, as the server wrote them (a text as its text, whatever it holds).
    [[nodiscard]] std::vector<Part> contentParts() const;
    // The "structuredContent" (an object or a list) as compact JSON in the order the server wrote it; none without it.
    [[nodiscard]] std::optional<QString> structuredJSON() const;
    // Whether a text is only the JSON of the structured content (its members in any order, any blanks).
    [[nodiscard]] bool isStructuredContentText(const QString &text) const;
    // A JSON value as readable lines: "name: value" for members, "- value" for elements, what is nested indented by
    // two blanks; texts as they are, numbers in their plain form.
    [[nodiscard]] static QString readableList(const JSONValue &value,
        const std::map<QString, QStringList> &memberOrders = {});
    // The member orders of the structured content in a tools/call reply's own text (for memberOrders); none for a
    // reply without one or that cannot be read so.
    [[nodiscard]] static std::map<QString, QStringList> writtenMemberOrders(const QByteArray &reply);
};

} // namespace tessary
