#pragma once

#include "Tessary/mcp/SchemaResolution.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// What a form reads of a schema beyond its resolution: the shapes schema generators write for an object or a list
// that a form can still lay out. An intersection of objects ("allOf" of several objects, as a generator writes
// `A & B` it did not merge) reads as one object; a union whose branches are unions (a union of registered unions)
// reads as the union of all their branches; a tuple (an "items" list, or "prefixItems") names the schema of each
// place. Where the shapes lead further than a form can follow (references chained past the resolution's reach,
// unions of unions without end), the form gives up on the schema, and the server is the judge of the value.
namespace tessary {

// A schema resolved, then read as one object where it is an "allOf" of objects: their "properties" in the members'
// order (a member named by several members is each of its schemas, "allOf" of them), their "required" joined, other
// members left out where any of them leaves them out ("additionalProperties": false), and each member's other bounds
// kept in an "allOf" of them. So the objects of `A & B` as a generator writes them, each closed to the other's
// members, take what both take together. Members that are no objects (a text, a number) leave the schema as
// resolved.
[[nodiscard]] ResolvedSchema shapedSchema(const JSONValue &root, const JSONValue &schema, const QString &place);
// The same for an already resolved schema.
[[nodiscard]] ResolvedSchema shapedSchema(const JSONValue &root, const ResolvedSchema &resolved);
// The input schema's property `name`, shaped.
[[nodiscard]] ResolvedSchema shapedProperty(const JSONValue &inputSchema, const QString &name);
// A list's "items", shaped (an empty object for a list without items of one schema).
[[nodiscard]] ResolvedSchema shapedItems(const JSONValue &root, const ResolvedSchema &list);

// The members of an "allOf" of objects, each shaped, in order; empty for a schema that is none.
[[nodiscard]] std::vector<ResolvedSchema> intersectedObjects(const JSONValue &root, const ResolvedSchema &schema);

// The branches of a union, each shaped, with a branch that is itself a union (and nothing besides) read as its own
// branches, as deep as unions of unions go; empty for a schema that is no union. None when the branches are too many
// or too deep to list (a union chained into itself by reference): the form then gives up on the schema.
[[nodiscard]] std::optional<std::vector<ResolvedSchema>> flattenedBranches(const JSONValue &root,
    const ResolvedSchema &schema);
// The type a shaped schema names: resolvedType's, "object" for an intersection of objects and for a union whose every
// (flattened) branch is an object.
[[nodiscard]] std::optional<QString> shapedType(const JSONValue &root, const ResolvedSchema &schema);

// The schema of each place of a tuple: "prefixItems", else an "items" list, each shaped; empty for a list of items
// of one schema.
[[nodiscard]] std::vector<ResolvedSchema> tupleItems(const JSONValue &root, const ResolvedSchema &list);
// The schema of a tuple's items after its places ("items" beside "prefixItems", "additionalItems" beside an "items"
// list); none when the schema names none.
[[nodiscard]] std::optional<ResolvedSchema> tupleRest(const JSONValue &root, const ResolvedSchema &list);

// The most schemas a document holds once its intersections are merged that is merged and checked at all: past it,
// merging it would take seconds and gigabytes (1,400 properties, each the intersection of one definition of 1,400
// members and a small object, merge into nearly two million schemas), and the server judges the arguments.
inline constexpr std::size_t kMostMergedSchemas = 100000;
// How many schemas a document holds once its intersections are merged, as far as `most` and one past it: each object
// and list once (and each plain value too where `values` is set), a member of an "allOf" that is a reference once
// more for each intersection that merges it (a definition it names several times once). As the merge does, an
// intersection is followed into the definitions it names a few levels deep, and never into one it is already inside.
[[nodiscard]] std::size_t mergedSchemaCount(const JSONValue &root, std::size_t most, bool values);

// A whole document with every intersection of objects in it merged as shapedSchema merges it (nested as deep as 200
// levels), for a validator to check a value against what the form offers, and what generators write read as they mean
// it: an intersection holding a union as the union of the intersections (`A & (B | C)` as `(A & B) | (A & C)`),
// "additionalProperties" beside a union as closing each branch beyond its own members (and those beside the union),
// and a closed object that names a rule for its members' names as a map. None where what that copies into the
// branches would pass the bound of a merged document (kMostMergedSchemas): the server judges the values then.
[[nodiscard]] std::optional<JSONValue> withIntersectionsMerged(const JSONValue &root);

// Whether the form gives up on a schema: its references lead nowhere the resolution reaches (a loop, a chain longer
// than it follows, another document) or its unions go deeper than they can be listed.
[[nodiscard]] bool formGivesUp(const JSONValue &root, const ResolvedSchema &schema);

} // namespace tessary
