#pragma once

// Input schemas no sensible generator writes, as a server may still send them, each with its argument "owner" beside
// a needed "title" (filled by its default): for the tests of the argument check and the tool sheet, and the benchmark
// of both.

#include <QByteArray>

namespace tessary::test {

inline QByteArray hostileInputSchema(const QByteArray &owner, const QByteArray &defs = "{}")
{
    return R"({"type":"object","required":["title"],"properties":{"title":{"type":"string","default":"Deed"},"owner":)"
        + owner + R"(},"$defs":)" + defs + "}";
}

// "owner" nests objects `levels` deep (each with one member "n"), and at the bottom two members refer to each other:
// p names q, q names p.
inline QByteArray deepReferenceLoop(int levels)
{
    QByteArray place = "#/properties/owner";
    QByteArray owner;
    for (int level = 1; level < levels; ++level) {
        owner += R"({"type":"object","properties":{"n":)";
        place += "/properties/n";
    }
    owner += R"({"type":"object","properties":{"p":{"$ref":")" + place + R"(/properties/q"},"q":{"$ref":")" + place
        + R"(/properties/p"}}})";
    for (int level = 1; level < levels; ++level)
        owner += "}}";
    return hostileInputSchema(owner);
}

// "owner" is d0 of a chain of unions d0 … d`levels`: each "anyOf" of two references to the next, an integer at the end.
inline QByteArray chainedUnion(int levels)
{
    QByteArray defs = "{";
    for (int level = 0; level < levels; ++level) {
        const QByteArray next = "\"#/$defs/d" + QByteArray::number(level + 1) + '"';
        defs += "\"d" + QByteArray::number(level) + R"(":{"anyOf":[{"$ref":)" + next + R"(},{"$ref":)" + next + "}]},";
    }
    defs += "\"d" + QByteArray::number(levels) + R"(":{"type":"integer"}})";
    return hostileInputSchema(R"({"$ref":"#/$defs/d0"})", defs);
}

// "owner" is r0 of a chain of `length` distinct references r0 → r1 → …, an integer at the end: long, but no loop.
inline QByteArray referenceChain(int length)
{
    QByteArray defs = "{";
    for (int step = 0; step < length; ++step)
        defs += "\"r" + QByteArray::number(step) + R"(":{"$ref":"#/$defs/r)" + QByteArray::number(step + 1) + "\"},";
    defs += "\"r" + QByteArray::number(length) + R"(":{"type":"integer"}})";
    return hostileInputSchema(R"({"$ref":"#/$defs/r0"})", defs);
}

// A tool's input schema nested `levels` deep, object in object, as one line of a listing.
inline QByteArray nestedSchema(int levels)
{
    QByteArray schema;
    for (int level = 0; level < levels; ++level)
        schema += R"({"type":"object","properties":{"n":)";
    schema += R"({"type":"string"})";
    for (int level = 0; level < levels; ++level)
        schema += "}}";
    return schema;
}

// "owner" a text held to `pattern` (written into the schema as a JSON text: its backslashes doubled), with room for
// a text of 200,000 characters.
inline QByteArray patternedText(const QByteArray &pattern)
{
    return hostileInputSchema(R"({"type":"string","maxLength":200000,"pattern":")" + pattern + R"("})");
}

// A pattern of `depth` groups one within another around one letter: "((((a))))".
inline QByteArray nestedGroups(int depth)
{
    return QByteArray(depth, '(') + 'a' + QByteArray(depth, ')');
}

// The arguments' own "required" list names "title" and `count` more members the schema does not name, beside
// "owner", a whole number.
inline QByteArray longRequiredList(int count)
{
    QByteArray names = R"("title")";
    for (int index = 0; index < count; ++index)
        names += ",\"m" + QByteArray::number(index) + '"';
    return R"({"type":"object","required":[)" + names
        + R"(],"properties":{"title":{"type":"string","default":"Deed"},"owner":{"type":"integer"}}})";
}

// "owner" the intersection of two objects, each needing `count` members of its own besides "n", a whole number.
inline QByteArray longRequiredIntersection(int count)
{
    QByteArray member[2];
    for (int side = 0; side < 2; ++side) {
        QByteArray names = R"("n")";
        for (int index = 0; index < count; ++index)
            names += ",\"" + QByteArray(1, char('a' + side)) + QByteArray::number(index) + '"';
        member[side] = R"({"type":"object","required":[)" + names + R"(],"properties":{"n":{"type":"integer"}}})";
    }
    return hostileInputSchema(R"({"allOf":[)" + member[0] + ',' + member[1] + "]}");
}

// "owner" a whole number whose description is `bytes` letters long.
inline QByteArray longDescription(int bytes)
{
    return hostileInputSchema(R"({"type":"integer","description":")" + QByteArray(bytes, 'd') + R"("})");
}

// `count` properties p0 …, each the intersection of one definition of `members` texts and a small object of its own
// ("owner" among them): merged, every property holds a copy of the whole definition.
inline QByteArray sharedIntersections(int count, int members)
{
    QByteArray shared;
    for (int index = 0; index < members; ++index)
        shared += (index ? ",\"s" : "\"s") + QByteArray::number(index) + R"(":{"type":"string"})";
    QByteArray properties;
    for (int index = 0; index < count; ++index) {
        properties += ",\"" + (index ? "p" + QByteArray::number(index) : QByteArray("owner"))
            + R"(":{"allOf":[{"$ref":"#/$defs/Shared"},{"type":"object","properties":{"own)" + QByteArray::number(index)
            + R"(":{"type":"integer"}}}]})";
    }
    return R"({"type":"object","required":["title"],"properties":{"title":{"type":"string","default":"Deed"})" + properties
        + R"(},"$defs":{"Shared":{"type":"object","properties":{)" + shared + "}}}}";
}

// `count` texts, each held to a pattern of its own of about `length` characters (written into the schema as a JSON
// text), beside the needed "title": "owner" and `count` - 1 more, named so that "owner" comes first in name order
// ("p1" …) or last ("a1" …). Each pattern reads dotted words with counted repetitions, which RE2 compiles large.
inline QByteArray ownPatterns(int count, int length, bool ownerLast)
{
    const auto pattern = [length](int index) -> QByteArray {
        QByteArray written = "^(?:" + QByteArray::number(index) + "-";
        while (written.size() < length)
            written += R"([a-z]{1,8}(?:-[0-9]{1,4})?\\.)";
        return written + ")$";
    };
    QByteArray properties = R"("title":{"type":"string","default":"Deed"},"owner":{"type":"string","pattern":")" + pattern(0) + R"("})";
    for (int index = 1; index < count; ++index) {
        properties += ",\"" + QByteArray(ownerLast ? "a" : "p") + QByteArray::number(index) + R"(":{"type":"string","pattern":")"
            + pattern(index) + R"("})";
    }
    return R"({"type":"object","required":["title"],"properties":{)" + properties + "}}";
}

// The whole arguments an intersection that names one definition `times` times: the definition's `properties`
// members are "title" (needed, with its default), "owner", a whole number, and texts m2 …
inline QByteArray repeatedIntersection(int properties, int times)
{
    QByteArray members = R"("title":{"type":"string","default":"Deed"},"owner":{"type":"integer"})";
    for (int index = 2; index < properties; ++index)
        members += ",\"m" + QByteArray::number(index) + R"(":{"type":"string"})";
    QByteArray all;
    for (int time = 0; time < times; ++time)
        all += (time ? "," : "") + QByteArray(R"({"$ref":"#/$defs/Deed"})");
    return R"({"allOf":[)" + all + R"(],"$defs":{"Deed":{"type":"object","required":["title"],"properties":{)" + members
        + "}}}}";
}

// `count` properties ("owner" the first, p1 …), each an object closed beside a union of two definitions of `members`
// texts each and a member of its own: read as the writer means it, each branch of each takes in its members.
inline QByteArray closedUnions(int count, int members)
{
    QByteArray shared[2];
    for (int side = 0; side < 2; ++side) {
        for (int index = 0; index < members; ++index)
            shared[side] += (index ? ",\"" : "\"") + QByteArray(1, char('a' + side)) + QByteArray::number(index) + R"(":{"type":"string"})";
    }
    QByteArray properties;
    for (int index = 0; index < count; ++index) {
        properties += ",\"" + (index ? "p" + QByteArray::number(index) : QByteArray("owner"))
            + R"(":{"type":"object","properties":{"n":{"type":"integer"}},"anyOf":[{"$ref":"#/$defs/A"},{"$ref":"#/$defs/B"}],)"
              R"("additionalProperties":false})";
    }
    return R"({"type":"object","required":["title"],"properties":{"title":{"type":"string","default":"Deed"})" + properties
        + R"(},"$defs":{"A":{"type":"object","properties":{)" + shared[0] + R"(}},"B":{"type":"object","properties":{)"
        + shared[1] + "}}}}";
}

} // namespace tessary::test
