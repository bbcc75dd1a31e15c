#include "Tessary/mcp/SchemaShapes.h"

#include "Tessary/mcp/MCPTool.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>

namespace tessary {

namespace {

// Intersections inside intersections, and unions inside unions, are read this deep; a schema that goes deeper
// (one chained into itself by reference) is not laid out.
constexpr int kDeepestShape = 8;
// A union of unions lists at most this many branches.
constexpr std::size_t kMostBranches = 64;
// An intersection reads at most this many members of the intersections inside it: members that each name the same
// intersection again would otherwise be read over and over. The members of the outermost one are read each once,
// however many it has (a generator writes a model made of hundreds of objects so).
constexpr int kMostMembers = 256;

bool namesObject(const JSONValue &schema)
{
    return schema[u"type"].plainText() == QStringLiteral("object") || schema.find(u"properties");
}

bool isUnion(const JSONValue &schema)
{
    for (const char16_t *union_ : {u"anyOf", u"oneOf"}) {
        if (const JSONValue::Array *choices = schema[QStringView(union_)].asArray(); choices && choices->size() >= 2)
            return true;
    }
    return false;
}

ResolvedSchema shaped(const JSONValue &root, const ResolvedSchema &resolved, int depth, int &budget);

// The members of an "allOf" of two or more, each shaped; none when one is no object (or names a union of its own), or
// the intersection goes too deep. A member the resolution could not read is kept: the whole then cannot be read.
std::optional<std::vector<ResolvedSchema>> objectMembers(const JSONValue &root, const ResolvedSchema &schema, int depth,
    int &budget)
{
    const JSONValue::Array *all = schema.schema[u"allOf"].asArray();
    if (!all || all->size() < 2 || schema.unresolved || depth > kDeepestShape)
        return std::nullopt;
    const std::optional<QString> ownType = schema.schema[u"type"].plainText();
    if (ownType && *ownType != QStringLiteral("object"))
        return std::nullopt;
    std::vector<ResolvedSchema> members;
    bool anObject = namesObject(schema.schema);
    // A member of the outermost intersection written again as it was (the same reference named thousands of times)
    // adds nothing to it: it is read once. (Inner intersections are held to the budget instead.)
    QSet<JSONValue> written;
    for (std::size_t index = 0; index < all->size(); ++index) {
        if (depth == 0) {
            if (written.contains((*all)[index]))
                continue;
            written.insert((*all)[index]);
        }
        // Past the budget a member of an inner intersection counts as one the resolution could not read.
        if (depth > 0 && --budget < 0) {
            ResolvedSchema unread = schema;
            unread.unresolved = true;
            members.push_back(unread);
            break;
        }
        const ResolvedSchema member = shaped(root,
            resolvedSchema(root, (*all)[index], schema.place + QStringLiteral("/allOf/") + QString::number(qsizetype(index))),
            depth + 1, budget);
        if (!member.unresolved) {
            const std::optional<QString> type = member.schema[u"type"].plainText();
            if ((type && *type != QStringLiteral("object")) || member.schema[u"type"].isArray() || isUnion(member.schema))
                return std::nullopt;
            anObject = anObject || namesObject(member.schema);
        }
        members.push_back(member);
    }
    // A member that cannot be read leaves the whole unread, object or not.
    if (!anObject && std::none_of(members.begin(), members.end(), [](const ResolvedSchema &each) { return each.unresolved; }))
        return std::nullopt;
    return members;
}

// A member of an intersection without what the merged object takes over from it: what is left are its own bounds
// (minProperties, patternProperties, ...); none when nothing is.
std::optional<JSONValue> memberBounds(const JSONValue &member)
{
    JSONValue::Object left = *member.asObject();
    for (const char *merged : {"type", "properties", "required", "additionalProperties", "title", "description", "$ref",
             "id", "$id", "default"})
        left.erase(QString::fromLatin1(merged));
    if (left.empty())
        return std::nullopt;
    return JSONValue(std::move(left));
}

ResolvedSchema shaped(const JSONValue &root, const ResolvedSchema &resolved, int depth, int &budget)
{
    const std::optional<std::vector<ResolvedSchema>> members = objectMembers(root, resolved, depth, budget);
    if (!members)
        return resolved;
    JSONValue::Object merged = *resolved.schema.asObject();
    merged.erase(QStringLiteral("allOf"));
    const JSONValue::Object *ownProperties = resolved.schema[u"properties"].asObject();
    // Gathered by name, then set in one go (an object's members are a sorted list: thousands of names inserted one
    // by one would move the rest at each).
    std::map<QString, JSONValue> properties;
    if (ownProperties)
        properties.insert(ownProperties->begin(), ownProperties->end());
    QStringList required = requiredProperties(resolved.schema);
    // Looked up, never searched: a member may need 100,000 names.
    QSet<QString> needed(required.begin(), required.end());
    // Members none of them names are left out where any of them leaves them out, as a member of the merged object
    // (zod writes each side of `A & B` as a closed object: each closed to the other's members, the two would take no
    // value at all).
    std::optional<JSONValue> extras;
    if (const JSONValue *own = resolved.schema.find(u"additionalProperties"))
        extras = *own;
    JSONValue::Array bounds;
    // The schemas of each member named by several members, gathered in one list each and set once all are read
    // (rebuilt at every member, the lists would cost the square of the members).
    std::map<QString, JSONValue::Array> joined;
    // Every member's properties count against the bound of what a merged schema holds.
    std::size_t mergedProperties = properties.size();
    for (const ResolvedSchema &member : *members) {
        if (member.unresolved) {
            ResolvedSchema unread = resolved;
            unread.unresolved = true;
            return unread;
        }
        if (const JSONValue::Object *own = member.schema[u"properties"].asObject()) {
            mergedProperties += own->size();
            if (mergedProperties > kMostMergedSchemas) {
                ResolvedSchema unread = resolved;
                unread.unresolved = true;
                return unread;
            }
            for (const auto &[name, property] : *own) {
                const auto already = properties.find(name);
                if (already == properties.end()) {
                    properties.emplace(name, property);
                    continue;
                }
                // Named by several members: the value is held to each of its schemas.
                JSONValue::Array &each = joined[name];
                if (each.empty()) {
                    if (const JSONValue::Array *written = already->second[u"allOf"].asArray();
                        written && already->second.asObject()->size() == 1)
                        each = *written;
                    else
                        each.push_back(already->second);
                }
                each.push_back(property);
            }
        }
        for (const QString &name : requiredProperties(member.schema)) {
            if (!needed.contains(name)) {
                needed.insert(name);
                required << name;
            }
        }
        if (const JSONValue *own = member.schema.find(u"additionalProperties")) {
            // Closed wins over open; of two schemas for the extra members, the first.
            if (!extras || own->asBool() == false || extras->asBool() == true)
                extras = *own;
        }
        if (std::optional<JSONValue> kept = memberBounds(member.schema))
            bounds.push_back(std::move(*kept));
    }
    for (auto &[name, each] : joined)
        properties.insert_or_assign(name, JSONValue::object({{"allOf", JSONValue(std::move(each))}}));
    JSONValue::Object::Storage sortedProperties;
    sortedProperties.reserve(properties.size());
    for (auto &[name, property] : properties)
        sortedProperties.emplace_back(name, std::move(property));
    JSONValue::Array requiredList;
    for (const QString &name : std::as_const(required))
        requiredList.push_back(JSONValue(name));
    merged.insert_or_assign(QStringLiteral("type"), JSONValue(QStringLiteral("object")));
    merged.insert_or_assign(QStringLiteral("properties"),
        JSONValue(JSONValue::Object::fromSorted(std::move(sortedProperties))));
    if (!requiredList.empty())
        merged.insert_or_assign(QStringLiteral("required"), JSONValue(std::move(requiredList)));
    if (extras)
        merged.insert_or_assign(QStringLiteral("additionalProperties"), *extras);
    if (!bounds.empty())
        merged.insert_or_assign(QStringLiteral("allOf"), JSONValue(std::move(bounds)));
    return ResolvedSchema{JSONValue(std::move(merged)), resolved.place, resolved.nullable, false};
}

ResolvedSchema shapedOnce(const JSONValue &root, const ResolvedSchema &resolved)
{
    int budget = kMostMembers;
    return shaped(root, resolved, 0, budget);
}

// What a merge of a whole document may still do: the members its reading of unions copies into their branches, counted
// against the bound of what a merged document holds (kMostMergedSchemas); past it the merge gives up.
struct MergeWork {
    std::size_t left = kMostMergedSchemas;
    bool exhausted = false;
    // Takes `cost` from what is left; false, and the merge given up, when it is past it.
    bool take(std::size_t cost)
    {
        if (exhausted || cost > left) {
            exhausted = true;
            return false;
        }
        left -= cost;
        return true;
    }
};

// The properties a schema names itself (its references followed), as a count.
std::size_t ownPropertyCount(const JSONValue &root, const JSONValue &schema)
{
    const JSONValue::Object *properties = resolvedSchema(root, schema, QString()).schema[u"properties"].asObject();
    return properties ? properties->size() : 0;
}

// The union an intersection holding a union stands for, as a generator means `A & (B | C)`: `(A & B) | (A & C)`, each
// branch the intersection of the members that are no union with one branch of each union (whose objects then merge
// as any intersection's do); none where no member is a union, where a union member holds more than its branches, or
// where the branches would be more than a union lists.
std::optional<JSONValue> distributedIntersection(const JSONValue &root, const JSONValue &schema, const QString &place,
    MergeWork &work)
{
    const JSONValue::Array *all = schema[u"allOf"].asArray();
    if (!all || all->size() < 2 || schema.find(u"anyOf") || schema.find(u"oneOf"))
        return std::nullopt;
    JSONValue::Array others;
    std::vector<const JSONValue::Array *> unions;
    bool exactlyOne = false;
    for (std::size_t index = 0; index < all->size(); ++index) {
        const ResolvedSchema read = resolvedSchema(root, (*all)[index], place + QStringLiteral("/allOf/") + QString::number(qsizetype(index)));
        if (read.unresolved || read.nullable)
            return std::nullopt;
        const JSONValue::Array *choices = nullptr;
        for (const char16_t *union_ : {u"anyOf", u"oneOf"}) {
            if (const JSONValue::Array *each = read.schema[QStringView(union_)].asArray(); each && each->size() >= 2) {
                choices = each;
                exactlyOne = exactlyOne || union_ == std::u16string_view(u"oneOf");
            }
        }
        if (!choices) {
            others.push_back((*all)[index]);
            continue;
        }
        // Only the union and what describes it: anything beside it would be lost from the branches.
        for (const auto &[name, member] : *read.schema.asObject()) {
            if (name != u"anyOf" && name != u"oneOf" && name != u"description" && name != u"title"
                && !(name == u"type" && member.asString() == QStringLiteral("object")))
                return std::nullopt;
        }
        unions.push_back(choices);
    }
    // Exactly one of the branches of several unions at once is no union of their intersections.
    if (unions.empty() || (exactlyOne && unions.size() > 1))
        return std::nullopt;
    std::size_t count = 1;
    for (const JSONValue::Array *choices : unions) {
        count *= choices->size();
        if (count > kMostBranches)
            return std::nullopt;
    }
    // Each branch merges the members beside the unions with one branch of each: what that copies counts.
    std::size_t members = 0;
    for (const JSONValue &other : others)
        members += 1 + ownPropertyCount(root, other);
    for (const JSONValue::Array *choices : unions) {
        std::size_t largest = 0;
        for (const JSONValue &choice : *choices)
            largest = std::max(largest, 1 + ownPropertyCount(root, choice));
        members += largest;
    }
    if (!work.take(count * members))
        return std::nullopt;
    JSONValue::Array branches;
    for (std::size_t combination = 0; combination < count; ++combination) {
        JSONValue::Array members = others;
        std::size_t rest = combination;
        for (const JSONValue::Array *choices : unions) {
            members.push_back((*choices)[rest % choices->size()]);
            rest /= choices->size();
        }
        branches.push_back(JSONValue::object({{"allOf", JSONValue(std::move(members))}}));
    }
    JSONValue::Object read = *schema.asObject();
    read.erase(QStringLiteral("allOf"));
    read.insert_or_assign(exactlyOne ? QStringLiteral("oneOf") : QStringLiteral("anyOf"), JSONValue(std::move(branches)));
    return JSONValue(std::move(read));
}

// "additionalProperties" beside a union of objects, read as its writer means it: closed beyond each branch's own
// members (and those named beside the union), as beside an intersection. Taken as written it names only the members
// beside the union, and would refuse every value that holds a branch's. Each branch is then held to it with its own
// members named; where a branch's members cannot be read, its closedness is left to the server. None where nothing
// is to be read so.
std::optional<JSONValue> closedBesideUnion(const JSONValue &root, const JSONValue &schema, const QString &place,
    MergeWork &work)
{
    const JSONValue *extras = schema.find(u"additionalProperties");
    if (!extras || extras->asBool() == true || schema.find(u"patternProperties"))
        return std::nullopt;
    const JSONValue::Array *choices = nullptr;
    QString key;
    for (const char16_t *union_ : {u"anyOf", u"oneOf"}) {
        if (const JSONValue::Array *each = schema[QStringView(union_)].asArray(); each && each->size() >= 2) {
            choices = each;
            key = QString::fromUtf16(union_);
            break;
        }
    }
    if (!choices)
        return std::nullopt;
    QSet<QString> outer;
    if (const JSONValue::Object *properties = schema[u"properties"].asObject()) {
        for (const auto &[name, property] : *properties)
            outer.insert(name);
    }
    JSONValue::Object read = *schema.asObject();
    read.erase(QStringLiteral("additionalProperties"));
    JSONValue::Array branches;
    for (std::size_t index = 0; index < choices->size(); ++index) {
        const JSONValue &choice = (*choices)[index];
        const ResolvedSchema branch = shapedOnce(root,
            resolvedSchema(root, choice, place + u'/' + key + u'/' + QString::number(qsizetype(index))));
        // A branch that is a union or an intersection still is no list of members.
        if (branch.unresolved || isUnion(branch.schema) || branch.schema.find(u"allOf"))
            return JSONValue(std::move(read));
        // The branch as read, the members named beside the union added as taking any value (their schemas beside it
        // still hold them), closed as the branch or the schema beside it is (closed wins over open).
        if (!branch.schema.isObject())
            return JSONValue(std::move(read));
        JSONValue::Object opened = *branch.schema.asObject();
        if (!outer.isEmpty()) {
            const JSONValue::Object *own = branch.schema[u"properties"].asObject();
            if (!work.take((own ? own->size() : 0) + std::size_t(outer.size())))
                return std::nullopt;
            std::map<QString, JSONValue> properties;
            if (own)
                properties.insert(own->begin(), own->end());
            for (const QString &name : std::as_const(outer))
                properties.try_emplace(name, JSONValue(JSONValue::Object()));
            JSONValue::Object::Storage sorted(properties.begin(), properties.end());
            opened.insert_or_assign(QStringLiteral("properties"), JSONValue(JSONValue::Object::fromSorted(std::move(sorted))));
        }
        if (!branch.schema.find(u"additionalProperties") || extras->asBool() == false)
            opened.insert_or_assign(QStringLiteral("additionalProperties"), *extras);
        // A branch that also takes null still does.
        if (branch.nullable) {
            branches.push_back(JSONValue::object({{"anyOf",
                JSONValue(JSONValue::Array{JSONValue(std::move(opened)), JSONValue::object({{"type", "null"}})})}}));
        } else {
            branches.push_back(JSONValue(std::move(opened)));
        }
    }
    read.insert_or_assign(key, JSONValue(std::move(branches)));
    return JSONValue(std::move(read));
}

// An object that names a rule for its members' names ("propertyNames") and no member, closed beside it, as its
// writer means it: a map whose members are those names. Taken as written, it would take only the empty object.
std::optional<JSONValue> mapBesideNames(const JSONValue &schema)
{
    const JSONValue::Object *properties = schema[u"properties"].asObject();
    if (schema[u"additionalProperties"].asBool() != false || !schema.find(u"propertyNames")
        || (properties && !properties->empty()) || schema.find(u"patternProperties"))
        return std::nullopt;
    JSONValue::Object read = *schema.asObject();
    read.erase(QStringLiteral("additionalProperties"));
    return JSONValue(std::move(read));
}

// Nesting of the document read this deep; what lies deeper is checked as written.
constexpr int kDeepestMerge = 200;

// `value` (at `place` of the document) with every intersection of objects in it merged, or none when it holds none.
// `names`: the value is an object of schemas by name ("properties", "$defs"), whose members are all schemas.
std::optional<JSONValue> mergedWithin(const JSONValue &root, const JSONValue &value, const QString &place, int depth,
    MergeWork &work, bool names = false)
{
    if (depth > kDeepestMerge)
        return std::nullopt;
    if (const JSONValue::Array *elements = value.asArray()) {
        std::optional<JSONValue::Array> changed;
        for (std::size_t index = 0; index < elements->size(); ++index) {
            std::optional<JSONValue> inner
                = mergedWithin(root, (*elements)[index], place + u'/' + QString::number(qsizetype(index)), depth + 1, work);
            if (!inner)
                continue;
            if (!changed)
                changed = *elements;
            (*changed)[index] = std::move(*inner);
        }
        return changed ? std::optional(JSONValue(std::move(*changed))) : std::nullopt;
    }
    const JSONValue::Object *members = value.asObject();
    if (!members)
        return std::nullopt;
    std::optional<JSONValue> self;
    if (!names)
        self = distributedIntersection(root, value, place, work);
    if (const JSONValue::Array *all = value[u"allOf"].asArray(); !names && !self && all && all->size() >= 2) {
        const ResolvedSchema read = shapedOnce(root, ResolvedSchema{value, place, false, false});
        if (!read.unresolved && read.schema != value)
            self = read.schema;
    }
    if (!names) {
        if (std::optional<JSONValue> opened = closedBesideUnion(root, self ? *self : value, place, work))
            self = std::move(opened);
        else if (std::optional<JSONValue> map = mapBesideNames(self ? *self : value))
            self = std::move(map);
    }
    const JSONValue::Object &from = self ? *self->asObject() : *members;
    std::optional<JSONValue::Object> changed;
    for (const auto &[name, member] : from) {
        // Values, not schemas: what they hold is data.
        if (!names && (name == u"enum" || name == u"const" || name == u"default" || name == u"examples"))
            continue;
        const bool byName = !names
            && (name == u"properties" || name == u"$defs" || name == u"definitions" || name == u"patternProperties"
                || name == u"dependencies");
        std::optional<JSONValue> inner = mergedWithin(root, member, place + u'/' + name, depth + 1, work, byName);
        if (!inner)
            continue;
        if (!changed)
            changed = from;
        changed->insert_or_assign(name, std::move(*inner));
    }
    if (changed)
        return JSONValue(std::move(*changed));
    return self;
}

bool flatten(const JSONValue &root, const ResolvedSchema &schema, int depth, std::vector<ResolvedSchema> &into)
{
    if (depth > kDeepestShape)
        return false;
    for (const ResolvedSchema &branch : resolvedBranches(root, schema)) {
        const ResolvedSchema read = shapedOnce(root, branch);
        // A branch that is a union and nothing besides stands for its own branches.
        if (!read.unresolved && isUnion(read.schema) && !read.schema.find(u"properties")) {
            if (!flatten(root, read, depth + 1, into))
                return false;
            continue;
        }
        if (into.size() >= kMostBranches)
            return false;
        into.push_back(read);
    }
    return true;
}

ResolvedSchema shapedList(const JSONValue &root, const QString &place, const JSONValue &schema)
{
    return shapedOnce(root, resolvedSchema(root, schema, place));
}

} // namespace

ResolvedSchema shapedSchema(const JSONValue &root, const ResolvedSchema &resolved)
{
    return shapedOnce(root, resolved);
}

ResolvedSchema shapedSchema(const JSONValue &root, const JSONValue &schema, const QString &place)
{
    return shapedOnce(root, resolvedSchema(root, schema, place));
}

ResolvedSchema shapedProperty(const JSONValue &inputSchema, const QString &name)
{
    return shapedOnce(inputSchema, resolvedProperty(inputSchema, name));
}

ResolvedSchema shapedItems(const JSONValue &root, const ResolvedSchema &list)
{
    return shapedOnce(root, resolvedItems(root, list));
}

std::vector<ResolvedSchema> intersectedObjects(const JSONValue &root, const ResolvedSchema &schema)
{
    int budget = kMostMembers;
    return objectMembers(root, schema, 0, budget).value_or(std::vector<ResolvedSchema>());
}

std::optional<std::vector<ResolvedSchema>> flattenedBranches(const JSONValue &root, const ResolvedSchema &schema)
{
    std::vector<ResolvedSchema> branches;
    if (!flatten(root, schema, 0, branches))
        return std::nullopt;
    return branches;
}

std::optional<QString> shapedType(const JSONValue &root, const ResolvedSchema &schema)
{
    if (const auto type = schema.schema[u"type"].plainText())
        return type;
    if (schema.schema.find(u"type"))
        return std::nullopt;
    if (schema.schema.find(u"properties") || !intersectedObjects(root, schema).empty())
        return QStringLiteral("object");
    const std::optional<std::vector<ResolvedSchema>> branches = flattenedBranches(root, schema);
    if (branches && !branches->empty() && std::all_of(branches->begin(), branches->end(), [](const ResolvedSchema &branch) {
            return !branch.unresolved && namesObject(branch.schema);
        }))
        return QStringLiteral("object");
    return std::nullopt;
}

std::vector<ResolvedSchema> tupleItems(const JSONValue &root, const ResolvedSchema &list)
{
    std::vector<ResolvedSchema> places;
    for (const char16_t *key : {u"prefixItems", u"items"}) {
        const JSONValue::Array *items = list.schema[QStringView(key)].asArray();
        if (!items)
            continue;
        for (std::size_t index = 0; index < items->size(); ++index) {
            places.push_back(shapedList(root,
                list.place + u'/' + QString::fromUtf16(key) + u'/' + QString::number(qsizetype(index)), (*items)[index]));
        }
        break;
    }
    return places;
}

std::optional<ResolvedSchema> tupleRest(const JSONValue &root, const ResolvedSchema &list)
{
    const bool prefixed = list.schema[u"prefixItems"].isArray();
    if (!prefixed && !list.schema[u"items"].isArray())
        return std::nullopt;
    const char16_t *key = prefixed ? u"items" : u"additionalItems";
    const JSONValue *rest = list.schema.find(QStringView(key));
    if (!rest || !rest->isObject())
        return std::nullopt;
    return shapedList(root, list.place + u'/' + QString::fromUtf16(key), *rest);
}

std::optional<JSONValue> withIntersectionsMerged(const JSONValue &root)
{
    MergeWork work;
    std::optional<JSONValue> merged = mergedWithin(root, root, QString(), 0, work);
    if (work.exhausted)
        return std::nullopt;
    return merged ? std::move(*merged) : root;
}

std::size_t mergedSchemaCount(const JSONValue &root, std::size_t most, bool values)
{
    constexpr int kDeepestFollowed = 8;
    // The definitions an intersection was followed into on the way to a schema, the innermost first.
    struct Followed {
        const JSONValue *definition;
        std::shared_ptr<const Followed> outer;
        int depth;
    };
    struct Waiting {
        const JSONValue *value;
        std::shared_ptr<const Followed> followed;
    };
    std::size_t count = 0;
    std::vector<Waiting> waiting{{&root, nullptr}};
    while (!waiting.empty() && count <= most) {
        const Waiting at = waiting.back();
        waiting.pop_back();
        ++count;
        const auto take = [&](const JSONValue &value, std::shared_ptr<const Followed> followed) {
            if (value.isObject() || value.isArray())
                waiting.push_back({&value, std::move(followed)});
            else if (values)
                ++count;
        };
        if (const JSONValue::Object *members = at.value->asObject()) {
            for (const auto &[name, member] : *members)
                take(member, at.followed);
            const JSONValue::Array *all = (*at.value)[u"allOf"].asArray();
            if (!all || all->size() < 2 || (at.followed && at.followed->depth >= kDeepestFollowed))
                continue;
            // A definition the intersection names several times is merged once.
            QSet<const JSONValue *> merged;
            for (const JSONValue &member : *all) {
                // A chain of references leads to what is merged; one that leads nowhere merges nothing.
                const JSONValue *target = &member;
                for (int step = 0; target && step < 16; ++step) {
                    const std::optional<QString> reference = (*target)[u"$ref"].asString();
                    if (!reference)
                        break;
                    const std::optional<PlacedSchema> placed = referencedSchema(root, *reference);
                    target = placed ? placed->schema : nullptr;
                }
                if (!target || target == &member || merged.contains(target))
                    continue;
                merged.insert(target);
                bool inside = false;
                for (const Followed *outer = at.followed.get(); outer && !inside; outer = outer->outer.get())
                    inside = outer->definition == target;
                if (!inside) {
                    take(*target, std::make_shared<const Followed>(
                                      Followed{target, at.followed, at.followed ? at.followed->depth + 1 : 1}));
                }
            }
        } else if (const JSONValue::Array *elements = at.value->asArray()) {
            for (const JSONValue &element : *elements)
                take(element, at.followed);
        }
    }
    return count;
}


bool formGivesUp(const JSONValue &root, const ResolvedSchema &schema)
{
    if (schema.unresolved)
        return true;
    if (!isUnion(schema.schema))
        return false;
    const std::optional<std::vector<ResolvedSchema>> branches = flattenedBranches(root, schema);
    return !branches
        || std::any_of(branches->begin(), branches->end(), [](const ResolvedSchema &branch) { return branch.unresolved; });
}

} // namespace tessary
