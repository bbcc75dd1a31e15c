/*
 * Finds the order in which the members of JSON objects are to be listed, as maps from a place such
 * as "/list/0" to names. One path reads the order of a text through PullReader. The other walks a
 * value in step with its schema and takes the order in which the schema's properties were written,
 * so it needs the first path's result for the schema text. membersInOrder and ordersWithin then
 * query such a map. Places are built alike throughout, a slash and then a name or index, because
 * the lookups compare them as plain text.
 */
#include "Tessary/mcp/JSONInOrder.h"

#include "Tessary/mcp/JSONPullReader.h"
#include "Tessary/mcp/SchemaResolution.h"

#include <QSet>

#include <optional>
#include <vector>

namespace tessary {

namespace json {

void collectWrittenMemberOrders(PullReader::Value &value, const QString &place, std::map<QString, QStringList> &orders)
{
    if (value.kind() == JSONValue::Kind::Object) {
        QStringList names;
        // A repeated name takes the place of its last writing; the names seen are kept apart, so that an object of
        // thousands of members (a schema's properties) is read in one pass rather than searched at each member.
        QSet<QString> seen;
        value.members([&](std::string_view name, PullReader::Value &member) {
            const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
            // For {"a":1,"b":2,"a":3} the second "a" removes the first, leaving b, a. Only a
            // repeat pays for the search through the list.
            if (seen.contains(text))
                names.removeAll(text);
            else
                seen.insert(text);
            names << text;
            collectWrittenMemberOrders(member, place + u'/' + text, orders);
        });
        // An object without members is stored too, with an empty list; scalars leave no entry.
        orders[place] = std::move(names);
    } else if (value.kind() == JSONValue::Kind::Array) {
        qsizetype index = 0;
        value.elements([&](PullReader::Value &element) {
            collectWrittenMemberOrders(element, place + u'/' + QString::number(index), orders);
            ++index;
        });
    }
}

// The schemas that apply where `schemas` do: themselves, what they reference and the branches they combine, each
// once (a reference back to one already taken ends there).
std::vector<PlacedSchema> applyingSchemas(const JSONValue &root, std::vector<PlacedSchema> schemas)
{
    // The list is worked as a queue, so a schema comes before the one it references, and that one
    // before the combined branches. The order matters: in collectSchemaOrders the first schema to
    // name a property fixes its position.
    std::vector<PlacedSchema> applying;
    QSet<QString> taken;
    // A schema nested beyond any sensible depth is read no further.
    constexpr std::size_t kMostSchemas = 256;
    while (!schemas.empty() && applying.size() < kMostSchemas) {
        const PlacedSchema next = schemas.front();
        schemas.erase(schemas.begin());
        if (!next.schema || !next.schema->isObject() || taken.contains(next.place))
            continue;
        taken.insert(next.place);
        applying.push_back(next);
        if (const std::optional<QString> reference = (*next.schema)[u"$ref"].asString()) {
            if (const std::optional<PlacedSchema> target = referencedSchema(root, *reference))
                schemas.push_back(*target);
        }
        for (const char *combined : {"allOf", "anyOf", "oneOf"}) {
            const QString name = QString::fromLatin1(combined);
            if (const JSONValue::Array *branches = (*next.schema)[name].asArray()) {
                for (std::size_t index = 0; index < branches->size(); ++index)
                    schemas.push_back({next.place + u'/' + name + u'/' + QString::number(index), &(*branches)[index]});
            }
        }
    }
    return applying;
}

// `schemas` are those that apply to `value`. Their places lie within `root`, whereas `place` lies
// within the value, so the two must not be mixed. Their pointers lead into the schema's tree,
// which has to stay alive and unchanged during the walk.
void collectSchemaOrders(const JSONValue &value, const QString &place, const JSONValue &root,
    std::vector<PlacedSchema> schemas, const std::map<QString, QStringList> &schemaOrders,
    std::map<QString, QStringList> &orders, int depth)
{
    constexpr int kDeepest = 64;
    // The outermost value has depth 0, so objects down to depth 64 can get an order; deeper ones
    // get no entry and membersInOrder lists them sorted.
    if (depth > kDeepest)
        return;
    const std::vector<PlacedSchema> applying = applyingSchemas(root, std::move(schemas));
    if (const JSONValue::Object *object = value.asObject()) {
        QStringList names;
        for (const PlacedSchema &each : applying) {
            // The schema's own text has an object at "/properties", and the order of its members
            // is the order wanted here. With {"properties":{"b":{},"a":{}}} the entry
            // "/properties" holds b, a, and so the value {"a":1,"b":2} gets b, a at "".
            if (const auto written = schemaOrders.find(each.place + QStringLiteral("/properties")); written != schemaOrders.end()) {
                for (const QString &name : written->second) {
                    if (!names.contains(name))
                        names << name;
                }
            }
        }
        if (!names.isEmpty())
            orders[place] = names;
        // Every applying schema that describes the member is passed down together, since "allOf"
        // branches may each describe a part of it. A member that none describes is not entered.
        for (const auto &[name, member] : *object) {
            std::vector<PlacedSchema> within;
            for (const PlacedSchema &each : applying) {
                if (const JSONValue *property = (*each.schema)[u"properties"].find(name))
                    within.push_back({each.place + QStringLiteral("/properties/") + name, property});
            }
            if (!within.empty())
                collectSchemaOrders(member, place + u'/' + name, root, std::move(within), schemaOrders, orders, depth + 1);
        }
    } else if (const JSONValue::Array *list = value.asArray()) {
        std::vector<PlacedSchema> items;
        for (const PlacedSchema &each : applying) {
            if (const JSONValue *item = each.schema->find(u"items"))
                items.push_back({each.place + QStringLiteral("/items"), item});
        }
        if (items.empty())
            return;
        // `items` is copied for each element because the call consumes its argument.
        for (std::size_t index = 0; index < list->size(); ++index)
            collectSchemaOrders((*list)[index], place + u'/' + QString::number(index), root, items, schemaOrders, orders, depth + 1);
    }
}

} // namespace json

std::map<QString, QStringList> schemaOrdersOfValue(const JSONValue &value, const JSONValue &schema,
    const std::map<QString, QStringList> &schemaOrders)
{
    std::map<QString, QStringList> orders;
    // The schema itself stands at the empty place, which makes the places built from it match the
    // keys of `schemaOrders`.
    json::collectSchemaOrders(value, QString(), schema, {{QString(), &schema}}, schemaOrders, orders, 0);
    return orders;
}

QStringList membersInOrder(const JSONValue::Object &object, const std::map<QString, QStringList> &orders,
    const QString &place)
{
    QStringList names;
    if (const auto written = orders.find(place); written != orders.end()) {
        for (const QString &name : written->second) {
            // Names the object lacks are dropped, and a repeat in the order counts once. With the
            // order c, x, a and the members a, b, c the result is c, a, b.
            if (object.count(name) && !names.contains(name))
                names << name;
        }
    }
    for (const auto &[name, member] : object) {
        if (!names.contains(name))
            names << name;
    }
    return names;
}

std::map<QString, QStringList> ordersWithin(const std::map<QString, QStringList> &orders, const QString &place)
{
    std::map<QString, QStringList> within;
    for (auto found = orders.lower_bound(place); found != orders.end(); ++found) {
        const QString &at = found->first;
        if (!at.startsWith(place))
            break;
        // Keys sharing the prefix are adjacent in the sorted map, but some are only siblings: for
        // "/list", the key "/list-x" sorts before "/list/0" and must be passed over, not end the
        // loop. "/list" itself becomes "" and "/list/0" becomes "/0".
        if (at.size() == place.size() || at.at(place.size()) == u'/')
            within.emplace(at.mid(place.size()), found->second);
    }
    return within;
}

std::map<QString, QStringList> memberOrdersAsWritten(const QByteArray &json)
{
    std::map<QString, QStringList> orders;
    try {
        json::PullReader reader(json);
        reader.read([&](json::PullReader::Value &root) { json::collectWrittenMemberOrders(root, QString(), orders); });
    } catch (const JSONDecodeError &) {
        // A fault may show only after some orders were collected; they are discarded, so a caller
        // never gets part of a text's orders.
        return {};
    }
    return orders;
}

} // namespace tessary
