#pragma once

#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Lenient readers of tool input schemas: a member of the wrong kind, a missing member or an unreadable number is
// passed over and a default stands; nothing here fails. Schema values that go back to a server (enum values,
// defaults, property names) are taken in their plain, locale-independent text form.
namespace tessary {

// The property names of a native-audio switch, in the order they are tried; not configurable.
[[nodiscard]] const QStringList &nativeAudioPropertyNames();

// The schema's "properties" when the schema is an object and that member is an object; otherwise an empty object.
[[nodiscard]] const JSONValue::Object &propertiesObject(const JSONValue &schema);

// The first candidate that is a key of `properties`, with that property's schema.
[[nodiscard]] std::optional<std::pair<QString, JSONValue>> firstPresentProperty(const QStringList &candidates,
    const JSONValue::Object &properties);
[[nodiscard]] std::optional<QString> firstPresentKey(const QStringList &candidates, const JSONValue::Object &properties);

// Whether a property looks like a reference input of the JSON type `type` ("array" or "string"): its lower-cased
// name holds "reference", "image" or "init", holds no frame mark ("first", "last", "start", "end") and no inline
// data mark ("base64", "data_uri"), and its "type" is exactly `type`.
[[nodiscard]] bool isReferenceField(const QString &name, const JSONValue &schema, const QString &type);
// The reference fields of a type, sorted by name.
[[nodiscard]] QStringList referenceFields(const JSONValue &schema, const QString &type);

// A whole number from a number or a numeric text, cut toward zero; none when not finite or beyond ±2^53.
[[nodiscard]] std::optional<qint64> schemaWholeNumber(const JSONValue &value);
// The "maxItems" of the first present candidate (default when it has none readable), at least 1; 1 without one.
[[nodiscard]] qint64 maxItemsLimit(const QStringList &candidates, const JSONValue::Object &properties, qint64 fallback);
// The property's "enum" texts as choices: the value itself, labelled with "_" as blanks and each word capitalised.
[[nodiscard]] std::vector<StudioChoiceConfiguration> schemaChoices(const JSONValue &property);

// The default a description names after the word "default" ("Model version. Default: V4_5." gives V4_5).
[[nodiscard]] std::optional<QString> defaultValue(const QString &description);
// A readable name of a version-style model id: V4_5_PLUS gives "v4.5 Plus"; none unless it starts with V and a digit.
[[nodiscard]] std::optional<QString> humanizedModelName(const QString &model);
// Music engine versions below V6 are dropped once any V6 value is offered; V6, V6_WILD, V6_MINI lead, in that order.
[[nodiscard]] QStringList orderMusicModels(const QStringList &models);

} // namespace tessary
