#include "Tessary/mcp/SchemaResolution.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tessary {

namespace {

// Each step follows a reference to a definition not yet followed or goes inside what wraps the schema, so the
// resolution ends by itself; a chain longer than this (of distinct definitions) names nothing a person could read,
// and the bound keeps a schema that uses such a chain many times from costing each use the whole chain.
constexpr int kMostSteps = 128;

bool isNullSchema(const JSONValue &schema)
{
    return schema.isObject() && schema[u"type"].asString() == QStringLiteral("null");
}

// `inner` with the members of `outer` laid over it, except `except` (the member that led from one to the other).
JSONValue overlaid(const JSONValue &inner, const JSONValue &outer, const QString &except)
{
    JSONValue::Object read = inner.asObject() ? *inner.asObject() : JSONValue::Object();
    for (const auto &[name, value] : *outer.asObject()) {
        if (name != except)
            read.insert_or_assign(name, value);
    }
    return JSONValue(std::move(read));
}

// One step of the resolution: the schema inside `at` and its place, or none when `at` is read as it is.
std::optional<ResolvedSchema> stepInside(const JSONValue &root, const ResolvedSchema &at, QSet<QString> &followed)
{
    const JSONValue &schema = at.schema;
    if (const std::optional<QString> reference = schema[u"$ref"].asString()) {
        const std::optional<PlacedSchema> target = referencedSchema(root, *reference);
        if (!target || !target->schema->isObject() || followed.contains(target->place)) {
            ResolvedSchema left = at;
            left.unresolved = true;
            return left;
        }
        followed.insert(target->place);
        const bool ownMembers = schema.find(u"properties") || schema.find(u"items");
        return ResolvedSchema{overlaid(*target->schema, schema, QStringLiteral("$ref")),
            ownMembers ? at.place : target->place, at.nullable, false};
    }
    if (const JSONValue::Array *all = schema[u"allOf"].asArray(); all && all->size() == 1 && all->front().isObject()) {
        const bool ownMembers = schema.find(u"properties") || schema.find(u"items");
        return ResolvedSchema{overlaid(all->front(), schema, QStringLiteral("allOf")),
            ownMembers ? at.place : at.place + QStringLiteral("/allOf/0"), at.nullable, false};
    }
    for (const char16_t *union_ : {u"anyOf", u"oneOf"}) {
        const JSONValue::Array *choices = schema[QStringView(union_)].asArray();
        if (!choices)
            continue;
        const QString key = QString::fromUtf16(union_);
        JSONValue::Array others;
        qsizetype only = -1;
        for (qsizetype index = 0; index < qsizetype(choices->size()); ++index) {
            if (!isNullSchema((*choices)[std::size_t(index)])) {
                others.push_back((*choices)[std::size_t(index)]);
                only = index;
            }
        }
        if (others.size() == choices->size() || others.empty())
            continue;
        // The null taken off: one schema left is that schema, several stay a union of them.
        if (others.size() == 1 && others.front().isObject()) {
            return ResolvedSchema{overlaid(others.front(), schema, key),
                at.place + u'/' + key + u'/' + QString::number(only), true, false};
        }
        JSONValue::Object read = *schema.asObject();
        read.insert_or_assign(key, JSONValue(std::move(others)));
        return ResolvedSchema{JSONValue(std::move(read)), at.place, true, false};
    }
    if (const JSONValue::Array *types = schema[u"type"].asArray()) {
        JSONValue::Array others;
        for (const JSONValue &type : *types) {
            if (type.asString() != QStringLiteral("null"))
                others.push_back(type);
        }
        if (others.size() == types->size())
            return std::nullopt;
        JSONValue::Object read = *schema.asObject();
        read.insert_or_assign(QStringLiteral("type"), others.size() == 1 ? others.front() : JSONValue(std::move(others)));
        return ResolvedSchema{JSONValue(std::move(read)), at.place, true, false};
    }
    return std::nullopt;
}

// Every object of the document (`referring`: only those that refer to another), at every depth, walked with a list
// of its own, not the stack: a schema may nest as deeply as the reader takes.
std::vector<const JSONValue *> collectObjects(const JSONValue &root, bool referring)
{
    std::vector<const JSONValue *> found;
    std::vector<const JSONValue *> waiting{&root};
    while (!waiting.empty()) {
        const JSONValue *value = waiting.back();
        waiting.pop_back();
        if (const JSONValue::Object *members = value->asObject()) {
            if (!referring || (*value)[u"$ref"].isString())
                found.push_back(value);
            for (const auto &[name, member] : *members)
                waiting.push_back(&member);
        } else if (const JSONValue::Array *elements = value->asArray()) {
            for (const JSONValue &element : *elements)
                waiting.push_back(&element);
        }
    }
    return found;
}

// The schemas a validator applies to the same value as `schema`: what it refers to, the branches it combines, the
// conditions and dependencies it names.
std::vector<const JSONValue *> sameValueSchemas(const JSONValue &root, const JSONValue &schema)
{
    std::vector<const JSONValue *> next;
    if (const std::optional<QString> reference = schema[u"$ref"].asString()) {
        if (const std::optional<PlacedSchema> target = referencedSchema(root, *reference))
            next.push_back(target->schema);
    }
    for (const char16_t *combined : {u"allOf", u"anyOf", u"oneOf"}) {
        if (const JSONValue::Array *branches = schema[QStringView(combined)].asArray()) {
            for (const JSONValue &branch : *branches)
                next.push_back(&branch);
        }
    }
    for (const char16_t *applied : {u"not", u"if", u"then", u"else"}) {
        if (const JSONValue *member = schema.find(QStringView(applied)))
            next.push_back(member);
    }
    if (const JSONValue::Object *dependencies = schema[u"dependencies"].asObject()) {
        for (const auto &[name, dependency] : *dependencies)
            next.push_back(&dependency);
    }
    std::erase_if(next, [](const JSONValue *each) { return !each->isObject(); });
    return next;
}

// The longest way from `start` through the schemas applied to one value, counted in schemas (`start` itself
// included); none when the way leads back to a schema on it. Each schema is walked once by its address in the
// document: `lengths` holds the longest way of each already walked, whichever way reached it first. The way is kept
// in a list of its own, so that a chain of any length is followed to its end.
std::optional<std::size_t> longestWay(const JSONValue &root, const JSONValue *start,
    std::unordered_map<const JSONValue *, std::size_t> &lengths)
{
    struct Visit {
        const JSONValue *schema;
        std::vector<const JSONValue *> next;
        std::size_t taken = 0;
        std::size_t longest = 0;
    };
    if (const auto known = lengths.find(start); known != lengths.end())
        return known->second;
    std::unordered_set<const JSONValue *> onTheWay;
    std::vector<Visit> way;
    const auto enter = [&](const JSONValue *schema) {
        onTheWay.insert(schema);
        way.push_back(Visit{schema, sameValueSchemas(root, *schema)});
    };
    enter(start);
    std::size_t finished = 0;
    while (!way.empty()) {
        Visit &at = way.back();
        if (at.taken == at.next.size()) {
            finished = at.longest + 1;
            onTheWay.erase(at.schema);
            lengths.emplace(at.schema, finished);
            way.pop_back();
            if (!way.empty())
                way.back().longest = std::max(way.back().longest, finished);
            continue;
        }
        const JSONValue *next = at.next[at.taken++];
        if (onTheWay.count(next))
            return std::nullopt;
        if (const auto known = lengths.find(next); known != lengths.end())
            at.longest = std::max(at.longest, known->second);
        else
            enter(next);
    }
    return finished;
}

} // namespace

std::optional<PlacedSchema> referencedSchema(const JSONValue &root, const QString &reference)
{
    if (!reference.startsWith(u'#'))
        return std::nullopt;
    const QString pointer = QUrl::fromPercentEncoding(reference.mid(1).toUtf8());
    if (pointer.isEmpty())
        return PlacedSchema{QString(), &root};
    if (!pointer.startsWith(u'/'))
        return std::nullopt;
    PlacedSchema found{QString(), &root};
    for (QString step : pointer.mid(1).split(u'/')) {
        step.replace(QStringLiteral("~1"), QStringLiteral("/")).replace(QStringLiteral("~0"), QStringLiteral("~"));
        const JSONValue *next = nullptr;
        if (found.schema->isObject()) {
            next = found.schema->find(step);
        } else if (const JSONValue::Array *list = found.schema->asArray()) {
            bool number = false;
            const qsizetype index = step.toLongLong(&number);
            if (number && index >= 0 && index < qsizetype(list->size()))
                next = &(*list)[std::size_t(index)];
        }
        if (!next)
            return std::nullopt;
        found = PlacedSchema{found.place + u'/' + step, next};
    }
    return found;
}

ResolvedSchema resolvedSchema(const JSONValue &root, const JSONValue &schema, const QString &place)
{
    ResolvedSchema at{schema, place, false, false};
    if (!schema.isObject())
        return at;
    QSet<QString> followed{place};
    for (int step = 0; step < kMostSteps; ++step) {
        std::optional<ResolvedSchema> inside = stepInside(root, at, followed);
        if (!inside)
            return at;
        const bool nullable = at.nullable || inside->nullable;
        at = std::move(*inside);
        at.nullable = nullable;
        if (at.unresolved)
            return at;
    }
    at.unresolved = true;
    return at;
}

ResolvedSchema resolvedProperty(const JSONValue &inputSchema, const QString &name)
{
    static const JSONValue none;
    const JSONValue *property = inputSchema[u"properties"].find(name);
    return resolvedSchema(inputSchema, property ? *property : none, QStringLiteral("/properties/") + name);
}

ResolvedSchema resolvedItems(const JSONValue &root, const ResolvedSchema &list)
{
    static const JSONValue noItems{JSONValue::Object()};
    const JSONValue *items = list.schema.find(u"items");
    return resolvedSchema(root, items && items->isObject() ? *items : noItems, list.place + QStringLiteral("/items"));
}

std::vector<ResolvedSchema> resolvedBranches(const JSONValue &root, const ResolvedSchema &schema)
{
    std::vector<ResolvedSchema> branches;
    for (const char16_t *union_ : {u"anyOf", u"oneOf"}) {
        const JSONValue::Array *choices = schema.schema[QStringView(union_)].asArray();
        if (!choices || choices->size() < 2)
            continue;
        // The place of each branch as it was written: the null a nullable union lost still counts in it.
        const JSONValue *written = referencedSchema(root, u'#' + schema.place).value_or(PlacedSchema{}).schema;
        const JSONValue::Array *writtenChoices = written ? (*written)[QStringView(union_)].asArray() : nullptr;
        qsizetype index = 0;
        for (const JSONValue &choice : *choices) {
            if (writtenChoices) {
                while (index < qsizetype(writtenChoices->size()) && (*writtenChoices)[std::size_t(index)] != choice)
                    ++index;
            }
            branches.push_back(resolvedSchema(root, choice,
                schema.place + u'/' + QString::fromUtf16(union_) + u'/' + QString::number(index)));
            ++index;
        }
        return branches;
    }
    return branches;
}

std::optional<QString> resolvedType(const JSONValue &root, const ResolvedSchema &schema)
{
    if (const auto type = schema.schema[u"type"].plainText())
        return type;
    if (schema.schema.find(u"type"))
        return std::nullopt;
    if (schema.schema.find(u"properties"))
        return QStringLiteral("object");
    const std::vector<ResolvedSchema> branches = resolvedBranches(root, schema);
    if (!branches.empty() && std::all_of(branches.begin(), branches.end(), [&](const ResolvedSchema &branch) {
            // A branch's own branches are not followed: a union of unions is read no further.
            return branch.schema[u"type"].plainText() == QStringLiteral("object") || branch.schema.find(u"properties");
        }))
        return QStringLiteral("object");
    return std::nullopt;
}

bool hasReferenceLoop(const JSONValue &root)
{
    // The document itself is a tree: a loop goes through a reference.
    std::unordered_map<const JSONValue *, std::size_t> lengths;
    for (const JSONValue *start : collectObjects(root, true)) {
        if (!longestWay(root, start, lengths))
            return true;
    }
    return false;
}

std::optional<std::size_t> longestSameValueChain(const JSONValue &root)
{
    std::unordered_map<const JSONValue *, std::size_t> lengths;
    std::size_t longest = 0;
    for (const JSONValue *start : collectObjects(root, false)) {
        const std::optional<std::size_t> length = longestWay(root, start, lengths);
        if (!length)
            return std::nullopt;
        longest = std::max(longest, *length);
    }
    return longest;
}

} // namespace tessary
