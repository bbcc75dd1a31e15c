// Values checked against their JSON Schema before another service's tool is run: faults at any depth named by their
// path in the program's words, valid values passing, schemas the validator cannot read checking nothing; and the line
// that names an object's members.
#include "Tessary/tools/runs/ToolArgumentCheck.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/MCPTool.h"
#include "tests/support/HostileSchemas.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

const char kPerson[] = R"({"type":"object","required":["name","age"],"properties":{
    "name":{"type":"string"},"age":{"type":"number"},"nickname":{"type":["string","null"]}}})";
// A person or a company, each named in "$defs".
const char kParties[] = R"("$defs":{
    "Person":{"type":"object","required":["name"],"properties":{"name":{"type":"string"}}},
    "Company":{"type":"object","required":["company"],"properties":{"company":{"type":"string"},"vat":{"type":"string"}}}})";
// A name and an age, each a closed object of its own, as zod writes an intersection.
const QByteArray kClosedPair = R"({"allOf":[
    {"type":"object","additionalProperties":false,"required":["name"],"properties":{"name":{"type":"string"}}},
    {"type":"object","additionalProperties":false,"properties":{"age":{"type":"integer","minimum":0}}}]})";
// A text of 100 allowed names, n0 … n99.
const QByteArray kManyNames = []() -> QByteArray {
    QByteArray names;
    for (int index = 0; index < 100; ++index)
        names += (index ? ",\"n" : "\"n") + QByteArray::number(index) + '"';
    return R"({"type":"object","properties":{"name":{"type":"string","enum":[)" + names + "]}}}";
}();
const QByteArray kUnion = QByteArray(R"({"anyOf":[{"$ref":"#/$defs/Person"},{"$ref":"#/$defs/Company"}],)") + kParties + "}";

} // namespace

TEST(ToolArgumentCheck, FaultsAtAnyDepthAreNamedByTheirPath)
{
    struct Case {
        QByteArray schema;
        const char *value;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {kPerson, R"({"name":"Ana","age":34})", {}},
        {kPerson, R"({"name":"Ana","age":34,"nickname":null})", {}},
        {kPerson, R"({"name":"Ana","age":"34"})", {QStringLiteral("age must be a number.")}},
        {kPerson, R"({"name":"Ana"})", {QStringLiteral("Needs its member “age”.")}},
        {kPerson, R"({"name":"Ana","age":34,"nickname":5})", {QStringLiteral("nickname must be a text or null.")}},
        {R"({"type":"array","items":{"type":"array","items":{"type":"number"}}})", R"([[1,2],[3]])", {}},
        {R"({"type":"array","items":{"type":"array","items":{"type":"number"}}})", R"([[1,"x"]])",
            {QStringLiteral("[1][2] must be a number.")}},
        {R"({"type":"object","properties":{"people":{"type":"array","items":)" "{\"type\":\"object\",\"required\":[\"name\"],\"properties\":{\"name\":{\"type\":\"string\"}}}}}}",
            R"({"people":[{"name":"Ana"},{}]})", {QStringLiteral("people[2] needs its member “name”.")}},
        {R"({"type":"object","properties":{"size":{"type":"integer","enum":[1,2]}}})", R"({"size":3})",
            {QStringLiteral("size must be one of the values the tool names.")}},
        // A long list of texts is looked up, not compared one by one, and reads the same.
        {kManyNames, R"({"name":"n99"})", {}},
        {kManyNames, R"({"name":"n100"})", {QStringLiteral("name must be one of the values the tool names.")}},
        {kManyNames, R"({"name":99})",
            {QStringLiteral("name must be a text."), QStringLiteral("name must be one of the values the tool names.")}},
        // A reference to another document cannot be read here: the server judges.
        {R"({"$ref":"https://schemas.example.com/person.json"})", R"({"age":"34"})", {}},
        // Nor can references that lead round in a loop, naming no schema.
        {R"({"$ref":"#/$defs/a","$defs":{"a":{"$ref":"#/$defs/b"},"b":{"$ref":"#/$defs/a"}}})", R"({"age":"34"})", {}},
        {R"({"$ref":"#/$defs/a","$defs":{"a":{"anyOf":[{"$ref":"#/$defs/a"},{"type":"null"}]}}})", R"({"age":"34"})", {}},
        {R"({"allOf":[{"$ref":"#"}]})", R"({"age":"34"})", {}},
        // An object that fits neither branch of a union of objects is told what each would need.
        {kUnion, R"({"vat":"1"})", {QStringLiteral("Needs its member “name”, or else “company”.")}},
        {QByteArray(R"({"type":"object","properties":{"party":{"anyOf":[{"$ref":"#/$defs/Person"},{"$ref":"#/$defs/Company"}]}},)")
                + kParties + "}",
            R"({"party":{"vat":"1"}})",
            {QStringLiteral("party needs its member “name”, or else “company”.")}},
        {kUnion, R"({"company":"Acme"})", {}},
        {kUnion, R"({"name":3})", {QStringLiteral("name must be a text."), QStringLiteral("Needs its member “company”.")}},
        {kUnion, "3", {QStringLiteral("Must be an object.")}},
        // An intersection of closed objects (zod's `A & B`) takes what both take together, each member's bounds kept,
        // wherever it stands (under a member named as a keyword too).
        {kClosedPair, R"({"name":"Ana","age":3})", {}},
        {kClosedPair, R"({"name":"Ana","pet":1})", {QStringLiteral("Holds a member the tool does not take.")}},
        {kClosedPair, R"({"name":"Ana","age":-1})", {QStringLiteral("age must be at least 0.")}},
        {kClosedPair, R"({"name":"Ana","age":3,"more":1,"most":2})", {QStringLiteral("Holds a member the tool does not take.")}},
        {QByteArray(R"({"type":"object","properties":{"default":)") + kClosedPair + "}}", R"({"default":{"name":"Ana","age":3}})", {}},
        {QByteArray(R"({"type":"array","items":)") + kClosedPair + "}", R"([{"name":"Ana","age":3},{"age":3}])",
            {QStringLiteral("[2] needs its member “name”.")}},
        // What the program has no words of its own for is said without the validator's.
        {R"({"type":"array","contains":{"type":"number"}})", R"(["a"])", {QStringLiteral("Does not fit what the tool takes.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<QString> texts;
        for (const ToolArgumentFault &fault : checkToolArgument(JSONValue::parse(c.schema), JSONValue::parse(c.value)))
            texts.push_back(fault.text());
        EXPECT_EQ(texts, c.texts);
    }
}

// Each constraint a tool's schema may set is said in the program's words with the bound the schema names, never in
// the validator's own ("Failed to match regex …", "greater than or equal to 0.000000").
TEST(ToolArgumentCheck, EachConstraintIsSaidInTheProgramsWordsWithItsBound)
{
    struct Case {
        const char *schema;
        const char *value;
        const char *problem;
    };
    const Case cases[] = {
        {R"({"type":"string","pattern":"^[a-z]+$"})", R"("Ab1")", "must match the pattern ^[a-z]+$"},
        {R"({"type":"number","minimum":0})", "-1", "must be at least 0"},
        {R"({"type":"number","minimum":0.5})", "0.25", "must be at least 0.5"},
        {R"({"type":"number","exclusiveMinimum":0})", "0", "must be more than 0"},
        {R"({"type":"number","maximum":10})", "11", "must be at most 10"},
        {R"({"type":"number","exclusiveMaximum":10})", "10", "must be less than 10"},
        {R"({"type":"number","multipleOf":5})", "12", "must be a multiple of 5"},
        {R"({"type":"string","minLength":3})", R"("ab")", "must be at least 3 characters long"},
        {R"({"type":"string","maxLength":2})", R"("abc")", "must be at most 2 characters long"},
        {R"({"type":"array","minItems":2})", "[1]", "must hold at least 2 items"},
        {R"({"type":"array","maxItems":1})", "[1,2]", "must hold at most 1 item"},
        {R"({"type":"array","uniqueItems":true})", "[1,1]", "must not hold the same item twice"},
        {R"({"type":"object","maxProperties":1})", R"({"a":1,"b":2})", "must have at most 1 member"},
        {R"({"const":"on"})", R"("off")", "must be the value the tool names"},
        // A bound inside a nullable union is found in its choice.
        {R"({"anyOf":[{"type":"number","minimum":1},{"type":"null"}]})", "0", "must be at least 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schema);
        const JSONValue schema = JSONValue::parse(QByteArray(QByteArray(R"({"type":"object","properties":{"value":)") + c.schema + "}}"));
        const JSONValue value = JSONValue::parse(QByteArray(QByteArray(R"({"value":)") + c.value + "}"));
        const std::vector<ToolArgumentFault> faults = checkToolArgument(schema, value);
        ASSERT_FALSE(faults.empty());
        EXPECT_EQ(faults.front().text(), QStringLiteral("value ") + QString::fromUtf8(c.problem) + u'.');
        for (const ToolArgumentFault &fault : faults) {
            EXPECT_FALSE(fault.problem.contains(QLatin1String("Failed"))) << qPrintable(fault.problem);
            EXPECT_FALSE(fault.problem.contains(QLatin1String("000000"))) << qPrintable(fault.problem);
        }
    }
}

// The members in the order the schema writes them (those it was not told of after them, by name), the needed ones
// marked where they stand.
TEST(ToolArgumentCheck, TheMembersLineKeepsTheWrittenOrderAndMarksTheNeededOnes)
{
    // The argument "who" of an input schema, in the order the server wrote its members (none told: by name).
    const auto membersOf = [](const QByteArray &who, const std::map<QString, QStringList> &orders = {}) {
        return toolSchemaMembersText(JSONValue::parse(QByteArray("{\"type\":\"object\",\"properties\":{\"who\":" + who + "}}")),
            QStringLiteral("who"), orders);
    };
    EXPECT_EQ(membersOf(kPerson), QStringLiteral("Members: age (needed), name (needed), nickname"));
    const QStringList written{QStringLiteral("nickname"), QStringLiteral("name")};
    EXPECT_EQ(membersOf(kPerson, {{QStringLiteral("/properties/who/properties"), written}}),
        QStringLiteral("Members: nickname, name (needed), age (needed)"));
    EXPECT_EQ(membersOf(QByteArray(R"({"type":"array","items":)") + kPerson + "}",
                  {{QStringLiteral("/properties/who/items/properties"), written}}),
        QStringLiteral("Members: nickname, name (needed), age (needed)"));
    EXPECT_EQ(membersOf(R"({"type":"array","items":{"type":"number"}})"), QString());
}

// The one check of a call's whole arguments: a bound of a plain argument and the same bound one level down (inside
// an object, or an item of a list) are said in the same words, each at the argument it lies in; a needed argument
// left out is the form's to name, a needed member inside one is not.
TEST(ToolArgumentCheck, TheWholeArgumentsAreCheckedAtEveryLevelInTheSameWords)
{
    struct Case {
        const char *property;
        const char *value;
        const char *problem;
    };
    const Case cases[] = {
        {R"({"type":"string","pattern":"^[a-z]+$"})", R"("ABC")", "must match the pattern ^[a-z]+$"},
        {R"({"type":"string","minLength":3})", R"("ab")", "must be at least 3 characters long"},
        {R"({"type":"string","maxLength":3})", R"("abcdef")", "must be at most 3 characters long"},
        {R"({"type":"number","exclusiveMinimum":0})", "0", "must be more than 0"},
        {R"({"type":"number","exclusiveMaximum":1})", "1", "must be less than 1"},
        {R"({"type":"array","items":{"type":"string"},"maxItems":2})", R"(["a","b","c"])", "must hold at most 2 items"},
    };
    const auto json = [](const QByteArray &text) { return JSONValue::parse(text); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        const QByteArray value(c.value);
        const QString problem = QString::fromUtf8(c.problem);
        const QByteArray property(c.property);
        // Flat: the argument itself.
        const std::vector<ToolArgumentsFault> flat = checkToolArguments(
            json("{\"type\":\"object\",\"properties\":{\"code\":" + property + "}}"),
            *json("{\"code\":" + value + "}").asObject());
        ASSERT_FALSE(flat.empty());
        EXPECT_EQ(flat.front().argument, QStringLiteral("code"));
        EXPECT_EQ(flat.front().fault.path, QString());
        EXPECT_EQ(flat.front().fault.problem, problem);
        // Nested: a member of an object argument, as a JSON box sends it.
        const std::vector<ToolArgumentsFault> nested = checkToolArguments(
            json("{\"type\":\"object\",\"properties\":{\"owner\":{\"type\":\"object\",\"properties\":{\"code\":"
                + property + "}}}}"),
            *json("{\"owner\":{\"code\":" + value + "}}").asObject());
        ASSERT_FALSE(nested.empty());
        EXPECT_EQ(nested.front().argument, QStringLiteral("owner"));
        EXPECT_EQ(nested.front().fault.path, QStringLiteral("code"));
        EXPECT_EQ(nested.front().fault.problem, problem);
        EXPECT_EQ(nested.front().fault.textAfter(QStringLiteral("Owner")), u"Owner: code " + problem + u'.');
    }

    // Within every bound nothing is found. A text argument with no limit of its own, and each text of a list
    // argument, is held to the program's; a text inside an object is the schema's alone.
    const QString tooLong = QString(kMaxPromptLength + 1, u'x');
    const JSONValue schema = JSONValue::parse(R"({"type":"object","required":["label","owner"],"properties":{
        "label":{"type":"string","maxLength":3},"tags":{"type":"array","items":{"type":"string"}},
        "owner":{"$ref":"#/$defs/Owner"}},
        "$defs":{"Owner":{"type":"object","required":["name"],"properties":{"name":{"type":"string","pattern":"^[a-z]+$"}}}}})");
    EXPECT_TRUE(checkToolArguments(schema, *JSONValue::parse(R"({"label":"abc","owner":{"name":"ana"}})").asObject()).empty());
    // A needed argument left out is left to the form ("Label is needed"); inside the argument a needed member is
    // named, at the argument, in a sentence that goes on after its title; a reference is followed for its words.
    const std::vector<ToolArgumentsFault> found = checkToolArguments(schema,
        *json(QByteArray(R"({"owner":{},"tags":[")") + tooLong.toUtf8() + R"("]})").asObject());
    std::vector<QString> texts;
    for (const ToolArgumentsFault &each : found)
        texts.push_back(each.fault.textAfter(each.argument));
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("tags: [1] must be at most 10,000 characters long, the longest text Tessary sends."),
                         QStringLiteral("owner: needs its member “name”.")}));
    EXPECT_EQ(found.back().fault.text(), QStringLiteral("Needs its member “name”."));
    const std::vector<ToolArgumentsFault> pattern
        = checkToolArguments(schema, *JSONValue::parse(R"({"label":"abc","owner":{"name":"ANA"}})").asObject());
    ASSERT_EQ(pattern.size(), 1u);
    EXPECT_EQ(pattern.front().fault.textAfter(QStringLiteral("Owner")), QStringLiteral("Owner: name must match the pattern ^[a-z]+$."));

    // The limit a text field is held to: the schema's, in a union or for a list's items too, else the program's.
    const auto limitOf = [](const QByteArray &text) {
        return toolTextLimit(JSONValue::parse(QByteArray("{\"type\":\"object\",\"properties\":{\"text\":" + text
                                 + R"(},"$defs":{"Short":{"type":"string","maxLength":5}}})")),
            QStringLiteral("text"));
    };
    EXPECT_EQ(limitOf(R"({"type":"string","maxLength":3})"), 3);
    EXPECT_EQ(limitOf(R"({"anyOf":[{"type":"string","maxLength":40},{"type":"null"}]})"), 40);
    EXPECT_EQ(limitOf(R"({"type":"array","items":{"type":"string","maxLength":8}})"), 8);
    EXPECT_EQ(limitOf(R"({"type":"string"})"), kMaxPromptLength);
    EXPECT_EQ(limitOf(R"({"$ref":"#/$defs/Short"})"), 5);
    EXPECT_EQ(limitOf(R"({"type":"array","items":{"$ref":"#/$defs/Short"}})"), 5);
}

// Schemas a server may send that no validator could finish with: references that lead round in a loop at the bottom of
// a deep object, and a union whose branches lead to further unions, whose every branch a wrong value fails (the uses
// double at each level). Each check ends by its own bound and says it checked nothing; a schema of the same kind
// within the bound, and a long chain of references that leads somewhere, are checked as written. A check made once
// serves every check of the arguments after it. Patterns that make a backtracking matcher run for ever or recurse
// past its stack are matched all the same, or left to the server where they cannot be matched as the server would;
// a "required" list of 100,000 names, a description of 10 MB and a definition merged into 1,400 places end too.
TEST(ToolArgumentCheck, EveryCheckEndsWithinItsBoundWhateverTheSchema)
{
    struct Case {
        const char *shape;
        QByteArray schema;
        QByteArray arguments;
        bool unchecked;
        // The faults found, as "argument: fault".
        std::vector<QString> texts;
    };
    const QString notInteger = QStringLiteral("owner: does not fit what the tool takes.");
    const QString notWhole = QStringLiteral("owner: must be a whole number.");
    const auto text = [](const QByteArray &value) -> QByteArray { return R"({"owner":")" + value + R"("})"; };
    const auto unmatched = [](const QString &pattern) -> QString { return QStringLiteral("owner: must match the pattern ") + pattern + u'.'; };
    const QByteArray email = R"(^([a-zA-Z0-9_.+-])+@(([a-zA-Z0-9-])+\\.)+([a-zA-Z0-9]{2,4})+$)";
    const QByteArray longPattern = "^" + QByteArray("(ab|cd)").repeated(40) + "$";
    const QByteArray letters(100000, 'a');
    const QString firstPattern = JSONValue::parse(test::ownPatterns(1, 2200, false))[u"properties"][u"owner"][u"pattern"].asString().value_or(QString());
    const Case cases[] = {
        // A backtracking matcher takes twice as long with each letter: days for 40.
        {"^(a+)+$, 40 letters and a mark", test::patternedText("^(a+)+$"), text(QByteArray(40, 'a') + '!'), false,
            {unmatched(QStringLiteral("^(a+)+$"))}},
        {"^(a+)+$, 40 letters", test::patternedText("^(a+)+$"), text(QByteArray(40, 'a')), false, {}},
        {"a common e-mail pattern, a mistyped address of 55 characters", test::patternedText(email),
            text("ana@" + QByteArray(50, 'b') + '!'), false,
            {unmatched(QStringLiteral(R"(^([a-zA-Z0-9_.+-])+@(([a-zA-Z0-9-])+\.)+([a-zA-Z0-9]{2,4})+$)"))}},
        {"a common e-mail pattern, an address", test::patternedText(email), text("ana@example.com"), false, {}},
        // A recursive matcher overflows its stack on either.
        {"40,000 groups one within another", test::patternedText(test::nestedGroups(40000)), text("b"), true, {}},
        {"100,000 letters under ^[a-z ]*$", test::patternedText("^[a-z ]*$"), text(letters), false, {}},
        {"100,000 letters and a mark under ^[a-z ]*$", test::patternedText("^[a-z ]*$"), text(letters + '!'), false,
            {unmatched(QStringLiteral("^[a-z ]*$"))}},
        {"a date of 100,000 digits", test::hostileInputSchema(R"({"type":"string","maxLength":200000,"format":"date"})"),
            text(QByteArray(100000, '1')), false, {QStringLiteral("owner: must be a date, such as 2026-03-10.")}},
        // Written as ECMA-262 writes it, read as RE2 does.
        {"a character by its code", test::patternedText(R"(^\\u00e9+$)"), text("e"), false, {unmatched(QStringLiteral(R"(^\u00e9+$)"))}},
        {"a character by its code, matched", test::patternedText(R"(^\\u00e9+$)"), text("\xc3\xa9\xc3\xa9"), false, {}},
        // A long pattern is quoted as far as a sentence can hold it.
        {"a pattern of 282 characters", test::patternedText(longPattern), text("x"), false,
            {unmatched(QString::fromLatin1(longPattern.left(79)) + u'…')}},
        // Lookaround and backreferences are JavaScript's, not RE2's: the server judges.
        {"a lookahead", test::patternedText("^(?=.*[0-9]).+$"), text("abc"), true, {}},
        {"a backreference", test::patternedText(R"(^(a)\\1$)"), text("ab"), true, {}},
        // Let through under "not", it would be refused: nothing is checked.
        {"a lookahead under not", test::hostileInputSchema(R"x({"type":"string","not":{"pattern":"^(?=x)"}})x"), R"({"owner":3})",
            true, {}},
        {"pattern properties, a name of 40 letters and a mark",
            test::hostileInputSchema(R"({"type":"object","patternProperties":{"^(a+)+$":{"type":"integer"}},"additionalProperties":false})"),
            R"({"owner":{")" + QByteArray(40, 'a') + R"(!":"x"}})", true, {}},
        {"a required list of 100,000 names", test::longRequiredList(100000), R"({"owner":"x"})", false, {notWhole}},
        {"an intersection of two objects each needing 50,000 members", test::longRequiredIntersection(50000),
            R"({"owner":"x"})", false, {QStringLiteral("owner: must be an object.")}},
        {"a description of 10 MB", test::longDescription(10 * 1024 * 1024), R"({"owner":"x"})", false, {notWhole}},
        // Merged, 1,400 copies of a definition of 1,400 members: past the bound of what is read, the server judges.
        {"1,400 intersections of one definition of 1,400 texts", test::sharedIntersections(1400, 1400),
            R"({"owner":{"own0":"x"}})", true, {}},
        {"3 intersections of one definition of 5 texts", test::sharedIntersections(3, 5), R"({"owner":{"own0":"x"}})", false,
            {QStringLiteral("owner: own0 must be a whole number.")}},
        {"a loop at the bottom of 33 levels", test::deepReferenceLoop(33), R"({"owner":{"n":{}}})", true, {}},
        {"a loop at the bottom of 70 levels", test::deepReferenceLoop(70), R"({"owner":{"n":{"n":{}}}})", true, {}},
        {"unions chained 40 deep, a value no branch takes", test::chainedUnion(40), R"({"owner":"x"})", true, {}},
        {"unions chained 40 deep, a value the first branches take", test::chainedUnion(40), R"({"owner":3})", false, {}},
        {"unions chained 8 deep, a value no branch takes", test::chainedUnion(8), R"({"owner":"x"})", false, {notInteger}},
        {"200 references in a chain", test::referenceChain(200), R"({"owner":"x"})", false, {notInteger}},
        {"200 references in a chain, a value that fits", test::referenceChain(200), R"({"owner":3})", false, {}},
        // A validator follows a chain of references one within another: past any generator's, it is not followed.
        {"2,000 references in a chain", test::referenceChain(2000), R"({"owner":3})", true, {}},
        {"unions chained 2,000 deep", test::chainedUnion(2000), R"({"owner":3})", true, {}},
        // One definition named 5,000 and 10,000 times over is the one definition.
        {"an intersection naming one definition of 100 members 5,000 times", test::repeatedIntersection(100, 5000),
            R"({"owner":"x"})", false, {notWhole}},
        {"an intersection naming one definition of 100 members 10,000 times", test::repeatedIntersection(100, 10000),
            R"({"owner":"x"})", false, {notWhole}},
        // Closed beside their unions, each branch of each takes in the members of a definition: past the bound of
        // what a merged schema holds, the server judges; a few are checked as written.
        {"2,000 objects closed beside a union of two definitions of 2,000 members", test::closedUnions(2000, 2000),
            R"({"owner":{"n":1,"a0":"x"}})", true, {}},
        {"3 objects closed beside a union of two definitions of 5 members", test::closedUnions(3, 5),
            R"({"owner":{"n":1,"a0":"x","b0":"y"}})", false, {QStringLiteral("owner: holds a member the tool does not take.")}},
        {"3 objects closed beside a union of two definitions of 5 members, a value one takes", test::closedUnions(3, 5),
            R"({"owner":{"n":1,"a0":"x"}})", false, {}},
        // The patterns of one schema share one budget: those past it are the server's to judge.
        {"500 texts each with its own pattern of 2,200 characters, the first of them", test::ownPatterns(500, 2200, false),
            R"({"owner":"x"})", false, {unmatched(firstPattern.left(79) + u'…')}},
        {"500 texts each with its own pattern of 2,200 characters, the last of them", test::ownPatterns(500, 2200, true),
            R"({"owner":"x"})", true, {}},
        // A character past the first 65,536, written as its two halves, is one character.
        {"a character by its two halves", test::patternedText(R"(^\\ud83d\\ude00$)"), text("\xf0\x9f\x98\x80"), false, {}},
        {"a character by its two halves, another", test::patternedText(R"(^\\ud83d\\ude00$)"), text("\xf0\x9f\x98\x81"), false,
            {unmatched(QStringLiteral(R"(^\ud83d\ude00$)"))}},
        {"a half of a character alone", test::patternedText(R"(^\\ud83d$)"), text("\xf0\x9f\x98\x80"), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        const ToolArgumentsCheck check(JSONValue::parse(c.schema));
        ASSERT_TRUE(JSONValue::parse(c.arguments).isObject());
        for (int again = 0; again < 3; ++again) {
            const ToolArgumentsCheck::Outcome outcome = check.check(*JSONValue::parse(c.arguments).asObject());
            EXPECT_EQ(outcome.unchecked, c.unchecked);
            std::vector<QString> texts;
            for (const ToolArgumentsFault &each : outcome.faults)
                texts.push_back(each.fault.textAfter(each.argument));
            EXPECT_EQ(texts, c.texts);
        }
    }
}

// What generators write for whole arguments that are a union or a map, checked as their writers mean them: beside a
// union, "additionalProperties" closes each branch beyond its own members (and those beside the union), an
// intersection holding a union is the union of the intersections, and an object that names its members' names is a
// map. Never is every value the server takes refused.
TEST(ToolArgumentCheck, WholeArgumentsThatAreAUnionOrAMapAreCheckedAsTheirWritersMeanThem)
{
    // As a generator publishes `Guest & (Room | Suite)`, a discriminated union, a map of texts and a map whose names
    // follow a pattern, each object closed.
    const QByteArray book = R"({"allOf":[{"type":"object","properties":{"guest":{"type":"string"}},"required":["guest"],"additionalProperties":false},
        {"anyOf":[{"type":"object","properties":{"room":{"type":"integer","minimum":1}},"required":["room"],"additionalProperties":false},
        {"type":"object","properties":{"suite":{"type":"string"}},"required":["suite"],"additionalProperties":false}]}],"additionalProperties":false})";
    const QByteArray ship = R"({"anyOf":[
        {"type":"object","properties":{"kind":{"type":"string","const":"letter"},"pages":{"type":"integer","minimum":1}},"required":["kind","pages"],"additionalProperties":false},
        {"type":"object","properties":{"kind":{"type":"string","const":"parcel"},"weight":{"type":"number"}},"required":["kind","weight"],"additionalProperties":false}],
        "additionalProperties":false})";
    // The same union by reference, with a member beside it that every branch may hold.
    const QByteArray referred = R"({"type":"object","properties":{"note":{"type":"string"}},
        "oneOf":[{"$ref":"#/$defs/Letter"},{"$ref":"#/$defs/Parcel"}],"additionalProperties":false,"$defs":{
        "Letter":{"type":"object","properties":{"pages":{"type":"integer"}},"required":["pages"]},
        "Parcel":{"type":"object","properties":{"weight":{"type":"number"}},"required":["weight"]}}})";
    // A branch whose members cannot be read (a loop of references): its closedness is the server's.
    const QByteArray unreadBranch = R"({"anyOf":[{"$ref":"#/$defs/A"},{"type":"object","properties":{"b":{"type":"string"}}}],
        "additionalProperties":false,"$defs":{"A":{"$ref":"#/$defs/B"},"B":{"$ref":"#/$defs/A"}}})";
    // Deeper in the arguments, a union of which one branch also takes null.
    const QByteArray orNull = R"({"type":"object","properties":{"owner":{"anyOf":[
        {"anyOf":[{"type":"object","properties":{"a":{"type":"string"}}},{"type":"null"}]},
        {"type":"object","properties":{"b":{"type":"string"}}}],"additionalProperties":false}}})";
    const QByteArray label = R"({"type":"object","propertyNames":{"type":"string"},"additionalProperties":false})";
    const QByteArray headers = R"({"type":"object","propertyNames":{"type":"string","pattern":"^x-"},"additionalProperties":false})";
    const QByteArray open = R"({"type":"object","properties":{},"additionalProperties":{}})";
    const QString extra = QStringLiteral(": holds a member the tool does not take.");
    struct Case {
        const char *shape;
        QByteArray schema;
        QByteArray arguments;
        std::vector<QString> texts;
        bool unchecked = false;
    };
    const Case cases[] = {
        {"an intersection holding a union, one branch", book, R"({"guest":"Ana","room":2})", {}},
        {"an intersection holding a union, the other", book, R"({"guest":"Ana","suite":"Sea view"})", {}},
        {"an intersection holding a union, a member neither takes", book, R"({"guest":"Ana","room":2,"pet":"cat"})", {extra}},
        {"an intersection holding a union, members of both branches", book, R"({"guest":"Ana","room":2,"suite":"Sea view"})", {extra}},
        // Out of the room's bound, and a member the suite's branch does not take.
        {"an intersection holding a union, out of its bound", book, R"({"guest":"Ana","room":0})",
            {QStringLiteral("room: must be at least 1."), extra}},
        {"a discriminated union, one branch", ship, R"({"kind":"parcel","weight":2.5})", {}},
        {"a discriminated union, the other", ship, R"({"kind":"letter","pages":3})", {}},
        // Neither branch takes it: the parcel's kind is another, and the letter holds no weight.
        {"a discriminated union, a member of the other branch", ship, R"({"kind":"letter","pages":3,"weight":2})",
            {QStringLiteral("kind: must be the value the tool names."), extra}},
        {"a union by reference with a member beside it", referred, R"({"note":"fragile","weight":2})", {}},
        {"a union by reference, a member no branch takes", referred, R"({"weight":2,"colour":"red"})", {extra}},
        {"a union whose branch cannot be read", unreadBranch, R"({"b":"x","c":"y"})", {}, true},
        {"a union deeper in, null", orNull, R"({"owner":null})", {}},
        {"a union deeper in, a branch's member", orNull, R"({"owner":{"a":"x"}})", {}},
        {"a union deeper in, a member no branch takes", orNull, R"({"owner":{"c":"x"}})",
            {QStringLiteral("owner: holds a member the tool does not take.")}},
        {"a map of texts", label, R"({"front":"Hello","back":"World"})", {}},
        {"a map whose names follow a pattern", headers, R"({"x-count":3})", {}},
        {"a map whose names follow a pattern, another name", headers, R"({"count":3})",
            {QStringLiteral(": does not fit what the tool takes.")}},
        {"an open object", open, R"({"anything":[1,2]})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        const ToolArgumentsCheck check(JSONValue::parse(c.schema));
        const ToolArgumentsCheck::Outcome outcome = check.check(*JSONValue::parse(c.arguments).asObject());
        std::vector<std::string> texts;
        for (const ToolArgumentsFault &each : outcome.faults)
            texts.push_back(each.fault.textAfter(each.argument).toStdString());
        std::vector<std::string> expected;
        for (const QString &each : c.texts)
            expected.push_back(each.toStdString());
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(outcome.unchecked, c.unchecked);
    }
}
