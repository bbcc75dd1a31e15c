#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>
#include <vector>

// A tool's input schema names a schema it uses twice once, under "$defs" or "definitions", and refers to it ("$ref":
// "#/$defs/Owner"); schema generators also wrap a schema in "allOf" of one member (to give it a description of its
// own) or in "anyOf" with {"type": "null"} (an optional value). Every reader of a property's schema (the form's field,
// its check, the members line under a JSON box, the order of "What will be sent") reads it through this one
// resolution, so that a schema written by reference reads as the same schema written in place.
namespace tessary {

// A schema of a document, with its place in it as a JSON pointer ("/$defs/Owner"; empty for the document itself).
struct PlacedSchema {
    QString place;
    const JSONValue *schema = nullptr;
};

// The schema a reference within the same document names ("#/$defs/Owner", "#/definitions/Party",
// "#/properties/buyer", "#"), with its place; none for a reference to another document or one that leads nowhere.
[[nodiscard]] std::optional<PlacedSchema> referencedSchema(const JSONValue &root, const QString &reference);

// A property's schema as it reads once what stands around it is taken off: every reference followed, "allOf" of one
// member and "anyOf" / "oneOf" with {"type": "null"} (or "null" in a type list) read as the schema inside, with the
// members of the schemas that led to it laid over it (a "description", "title" or "default" beside the reference).
struct ResolvedSchema {
    // The schema itself (an object; the schema as given when it is none).
    JSONValue schema;
    // Where the schema that gives it its "properties" or "items" was written: the written member orders are read
    // there ("/$defs/Owner" + "/properties").
    QString place;
    // It also takes null.
    bool nullable = false;
    // The resolution gave up: a reference led back to one already followed (a loop of references naming no schema at
    // all), led out of the document, or the references and wrappers went on past 128 steps. The schema says nothing a
    // form can read, and the server is the judge of the value.
    bool unresolved = false;
};
[[nodiscard]] ResolvedSchema resolvedSchema(const JSONValue &root, const JSONValue &schema, const QString &place);
// The schema of the input schema's property `name`, resolved.
[[nodiscard]] ResolvedSchema resolvedProperty(const JSONValue &inputSchema, const QString &name);
// A schema's "items" (a list's), resolved; a schema without items gives an empty object.
[[nodiscard]] ResolvedSchema resolvedItems(const JSONValue &root, const ResolvedSchema &list);
// The branches of a union the resolution leaves ("anyOf" or "oneOf" of several schemas besides null), each resolved;
// empty for a schema that is no union.
[[nodiscard]] std::vector<ResolvedSchema> resolvedBranches(const JSONValue &root, const ResolvedSchema &schema);
// The type a resolved schema names: its "type" (none for a list of several), else "object" for one that names members or
// for a union whose every branch is an object; none when it names none.
[[nodiscard]] std::optional<QString> resolvedType(const JSONValue &root, const ResolvedSchema &schema);
// Whether a schema's references lead round in a loop without moving into a member or an item of the value: a
// reference back to itself, "#/$defs/a" naming "#/$defs/b" naming "#/$defs/a", or a schema that is one branch of its
// own union ("a": {"anyOf": [{"$ref": "#/$defs/a"}, ...]}). A validator would follow it for ever. References are
// found at every depth of the document and each schema is walked once, by its address, whatever leads to it.
[[nodiscard]] bool hasReferenceLoop(const JSONValue &root);
// How many schemas a validator applies to one value one within another at most, following references, the branches
// schemas combine, conditions and dependencies: the depth its checking of one value reaches (a reference to the first
// of unions chained d0 … d40, each two references to the next, leads through 82). None when the references lead
// round in a loop.
[[nodiscard]] std::optional<std::size_t> longestSameValueChain(const JSONValue &root);

} // namespace tessary
