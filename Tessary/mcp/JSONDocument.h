#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QByteArrayView>

#include <simdjson.h>

#include <memory>
#include <string_view>

namespace tessary {

namespace json {
class ValueBuilder;
}

// A JSON text parsed once and read in place. A reader of a large reply walks the elements it needs and turns only
// those into JSONValues, where JSONValue::parse would first build (and later free) the whole tree. The text is
// accepted or refused, and its numbers read, exactly as JSONValue::parse does; like there, of several members
// with the same name the last one counts, which a reader walking the members keeps by letting a later one win.
// Elements are valid while the document lives; a document is for the thread that made it.
class JSONDocument {
public:
    using Element = simdjson::dom::element;

    // Throws JSONDecodeError.
    explicit JSONDocument(QByteArrayView utf8);
    ~JSONDocument();
    JSONDocument(const JSONDocument &) = delete;
    JSONDocument &operator=(const JSONDocument &) = delete;

    [[nodiscard]] Element root() const { return m_root; }
    // The element as JSONValue::parse would have built it. Repeated short texts share one QString.
    [[nodiscard]] JSONValue value(Element element);
    // A member name as a JSONValue key (one QString shared by its repeats).
    [[nodiscard]] QString name(std::string_view utf8);

private:
    class Parser;
    std::unique_ptr<Parser> m_parser;
    Element m_root;
    std::unique_ptr<json::ValueBuilder> m_builder;
};

} // namespace tessary
