#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

// JSON in an order of its own: a JSON value keeps an object's members sorted, but a person reads them as a server
// or a form wrote them. An order is given by place: "" for the value itself, "/name" for a member and "/list/0" for
// an element inside it (as MCPCallResult::memberOrders has them); members an order does not name follow, sorted.
namespace tessary {

// Indented JSON as JSONValue::prettyJSONText writes it (`"name" : value`; `"name": value` when `attached`), in the
// given orders.
enum class MemberColon { spaced, attached };
[[nodiscard]] QString prettyJSONInOrder(const JSONValue &value, const std::map<QString, QStringList> &memberOrders,
    MemberColon colon = MemberColon::spaced);
// Compact JSON as JSONValue::serialized writes it, in the given orders; throws JSONEncodeError as it does.
[[nodiscard]] QByteArray compactJSONInOrder(const JSONValue &value, const std::map<QString, QStringList> &memberOrders);
// The names of an object's members in the order `orders` gives for `place` (those it names that the object has),
// the members it does not name after them by name.
[[nodiscard]] QStringList membersInOrder(const JSONValue::Object &object, const std::map<QString, QStringList> &orders,
    const QString &place);
// The orders of the value at `place` inside the one `orders` were read from, by places within it.
[[nodiscard]] std::map<QString, QStringList> ordersWithin(const std::map<QString, QStringList> &orders, const QString &place);
// The orders a JSON text (an object or a list) writes its objects' members in; none for a text that cannot be read.
[[nodiscard]] std::map<QString, QStringList> memberOrdersAsWritten(const QByteArray &json);
// The orders of a value given under a JSON Schema, as the schema writes its members: each object of the value in the
// order its schema's "properties" were written (`schemaOrders`, by places within `schema` as memberOrdersAsWritten
// has them), at every depth: inside a property, a list's "items", the branches of "anyOf", "oneOf" and "allOf", and
// a "$ref" to a schema of its own document. By places within the value; none for objects the schema says nothing of.
[[nodiscard]] std::map<QString, QStringList> schemaOrdersOfValue(const JSONValue &value, const JSONValue &schema,
    const std::map<QString, QStringList> &schemaOrders);

} // namespace tessary
