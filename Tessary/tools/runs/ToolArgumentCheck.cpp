#include "Tessary/tools/runs/ToolArgumentCheck.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/SchemaResolution.h"
#include "Tessary/mcp/SchemaShapes.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <re2/re2.h>

#include "lazy/tessary_tools_re2.h"

#include <valijson/adapters/qtjson_adapter.hpp>
#include <valijson/constraint_builder.hpp>
#include <valijson/constraints/concrete_constraints.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tessary {

namespace {

QJsonValue qtJSON(const JSONValue &value)
{
    // Wrapped in a list: QJsonDocument reads only objects and lists.
    const QByteArray text = JSONValue(JSONValue::Array{value}).serialized();
    return QJsonDocument::fromJson(text).array().at(0);
}

// The step of a validator's context as a path part: "[name]" of a member, "[3]" of an item; none for the root.
struct Step {
    QString member;
    qsizetype item = -1;
};

std::vector<Step> stepsOf(const std::vector<std::string> &context)
{
    std::vector<Step> steps;
    for (const std::string &part : context) {
        const QString text = QString::fromStdString(part);
        if (!text.startsWith(u'[') || !text.endsWith(u']'))
            continue;
        const QString inner = text.mid(1, text.size() - 2);
        if (inner.startsWith(u'"') && inner.endsWith(u'"') && inner.size() >= 2) {
            steps.push_back({inner.mid(1, inner.size() - 2), -1});
            continue;
        }
        bool whole = false;
        const qsizetype index = inner.toLongLong(&whole);
        if (whole)
            steps.push_back({QString(), index});
        else
            steps.push_back({inner, -1});
    }
    return steps;
}

QString pathText(const std::vector<Step> &steps)
{
    QString path;
    for (const Step &step : steps) {
        if (step.item >= 0)
            path += u'[' + QString::number(step.item + 1) + u']';
        else
            path += (path.isEmpty() ? QString() : QStringLiteral(".")) + step.member;
    }
    return path;
}

// The branches of a union as a form reads them (a union of unions as all their branches), or as the resolution leaves
// them where there are too many to list.
std::vector<ResolvedSchema> unionBranches(const JSONValue &root, const ResolvedSchema &schema)
{
    std::optional<std::vector<ResolvedSchema>> flat = flattenedBranches(root, schema);
    return flat ? std::move(*flat) : resolvedBranches(root, schema);
}

// The schema a path leads to, resolved, as far as properties (of the schema or of one branch of its union) and items
// lead; none past that.
std::optional<ResolvedSchema> schemaAt(const JSONValue &root, const std::vector<Step> &steps)
{
    ResolvedSchema at = resolvedSchema(root, root, QString());
    for (const Step &step : steps) {
        if (at.unresolved)
            return std::nullopt;
        if (step.item >= 0) {
            if (!at.schema.find(u"items"))
                return std::nullopt;
            at = resolvedItems(root, at);
            continue;
        }
        // An intersection of objects holds the members of all its objects, each held to every schema that names it.
        std::vector<ResolvedSchema> holders{shapedSchema(root, at)};
        for (ResolvedSchema &branch : unionBranches(root, at))
            holders.push_back(std::move(branch));
        const auto holder = std::find_if(holders.begin(), holders.end(),
            [&](const ResolvedSchema &each) { return each.schema[u"properties"].find(step.member) != nullptr; });
        if (holder == holders.end()) {
            // A member of a map: the schema of the members the object does not name.
            const JSONValue &extras = holders.front().schema[u"additionalProperties"];
            if (!extras.isObject())
                return std::nullopt;
            at = resolvedSchema(root, extras, holders.front().place + QStringLiteral("/additionalProperties"));
            continue;
        }
        at = resolvedSchema(root, *holder->schema[u"properties"].find(step.member),
            holder->place + QStringLiteral("/properties/") + step.member);
    }
    return at;
}

QString typeWords(const QString &type)
{
    if (type == u"string")
        return QStringLiteral("a text");
    if (type == u"number")
        return QStringLiteral("a number");
    if (type == u"integer")
        return QStringLiteral("a whole number");
    if (type == u"boolean")
        return QStringLiteral("true or false");
    if (type == u"object")
        return QStringLiteral("an object");
    if (type == u"array")
        return QStringLiteral("a list");
    if (type == u"null")
        return QStringLiteral("null");
    return type;
}

// What the schema at the fault asks for, in words: "must be a number", "must be a text or null"; each type once.
QString expectedType(const JSONValue &root, const std::optional<ResolvedSchema> &schema)
{
    if (!schema)
        return {};
    QStringList types;
    const auto typesOf = [&](const ResolvedSchema &each) {
        if (const auto *list = each.schema[u"type"].asArray()) {
            for (const JSONValue &type : *list) {
                if (const auto name = type.asString())
                    types << typeWords(*name);
            }
        } else if (const auto type = shapedType(root, each)) {
            types << typeWords(*type);
        }
    };
    typesOf(*schema);
    if (types.isEmpty()) {
        for (const ResolvedSchema &branch : unionBranches(root, *schema))
            typesOf(branch);
    }
    if (schema->nullable)
        types << typeWords(QStringLiteral("null"));
    types.removeDuplicates();
    types.removeAll(QString());
    if (types.isEmpty())
        return {};
    return QStringLiteral("must be ") + types.join(QStringLiteral(" or "));
}

// A bound or pattern of a schema, as the schema wrote it (a number in its plain form), or of a branch of its union;
// none when it does not name it.
std::optional<QString> constraintIn(const JSONValue &root, const JSONValue &schema, const char16_t *key, int depth)
{
    const JSONValue &value = schema[QStringView(key)];
    if (value.isNumber() || value.isString())
        return value.plainText();
    // A union names it in one of its choices ("anyOf": [{"type": "number", "minimum": 0}, {"type": "null"}]), each
    // choice read through its references (as deep as a few unions go: a union may name itself).
    if (depth > 4)
        return std::nullopt;
    for (const char16_t *union_ : {u"anyOf", u"oneOf", u"allOf"}) {
        if (const auto *choices = schema[QStringView(union_)].asArray()) {
            for (const JSONValue &choice : *choices) {
                const ResolvedSchema read = resolvedSchema(root, choice, QString());
                if (const std::optional<QString> found = constraintIn(root, read.schema, key, depth + 1))
                    return found;
            }
        }
    }
    return std::nullopt;
}

// The schema at a fault, resolved within the document it is part of (none past where the schema leads).
struct AtFault {
    const JSONValue &root;
    std::optional<ResolvedSchema> schema;
};

std::optional<QString> constraint(const AtFault &at, const char16_t *key)
{
    return at.schema ? constraintIn(at.root, at.schema->schema, key, 0) : std::nullopt;
}

// "must be at least 0", or without the bound where the schema at the fault does not name it ("must be at least the
// tool's lowest value").
QString bounded(const char *words, const AtFault &at, const char16_t *key, const char *unknown, const char *unit)
{
    const std::optional<QString> bound = constraint(at, key);
    if (!bound)
        return QString::fromUtf8(words) + u' ' + QString::fromUtf8(unknown);
    QString counted = QString::fromUtf8(unit);
    // A count (characters, items, members) as the interface language writes a whole number: "10,000".
    QString written = *bound;
    bool whole = false;
    if (const double count = bound->toDouble(&whole); !counted.isEmpty() && whole && count == std::floor(count))
        written = localeformat::wholeNumber(count, AppLanguage::current());
    // One item, one member, one character.
    if (*bound == u"1")
        counted.replace(QStringLiteral("items"), QStringLiteral("item"))
            .replace(QStringLiteral("members"), QStringLiteral("member"))
            .replace(QStringLiteral("characters"), QStringLiteral("character"));
    return QString::fromUtf8(words) + u' ' + written + counted;
}

// Beside the "maxLength" the program sets on a text the tool leaves unbounded: the bound is the program's own, and
// said as such.
constexpr char16_t kOwnLengthKey[] = u"x-tessary-own-length";

// The longest pattern a fault's sentence quotes: a generated one may run to pages.
constexpr qsizetype kLongestQuotedPattern = 80;

// The program's sentence for one of the validator's constraints, or none for one it does not name.
std::optional<QString> constraintProblem(const QString &description, const AtFault &at)
{
    const auto says = [&](const char *words) { return description.contains(QLatin1String(words)); };
    // The validator names the bound of an exclusive one as the plain minimum or maximum of an older draft.
    const bool exclusiveMinimum = constraint(at, u"exclusiveMinimum").has_value();
    const bool exclusiveMaximum = constraint(at, u"exclusiveMaximum").has_value();
    if (says("'pattern' constraint")) {
        const std::optional<QString> pattern = constraint(at, u"pattern");
        return pattern ? QStringLiteral("must match the pattern %1").arg(shownToolText(*pattern, kLongestQuotedPattern))
                       : QStringLiteral("must match the pattern the tool names");
    }
    // The bounds: what the validator says, the program's words, the schema's bound and what stands for it unnamed.
    struct Bound {
        const char *said;
        const char *words;
        const char16_t *key;
        const char *unknown;
        const char *unit;
    };
    const Bound bounds[] = {
        {"Expected number greater than or equal to", "must be at least", u"minimum", "the tool's lowest value", ""},
        {"Expected number greater than", "must be more than", exclusiveMinimum ? u"exclusiveMinimum" : u"minimum",
            "the tool's lowest value", ""},
        {"Expected number less than or equal to", "must be at most", u"maximum", "the tool's highest value", ""},
        {"Expected number less than", "must be less than", exclusiveMaximum ? u"exclusiveMaximum" : u"maximum",
            "the tool's highest value", ""},
        {"multiple of", "must be a multiple of", u"multipleOf", "the tool's step", ""},
        {"String should be no more than", "must be at most", u"maxLength", "the tool's longest text", " characters long"},
        {"String should be no fewer than", "must be at least", u"minLength", "the tool's shortest text", " characters long"},
        {"Array should contain no more than", "must hold at most", u"maxItems", "the items the tool takes", " items"},
        {"Array should contain no fewer than", "must hold at least", u"minItems", "the items the tool needs", " items"},
        {"Object should have no more than", "must have at most", u"maxProperties", "the members the tool takes", " members"},
        {"Object should have no fewer than", "must have at least", u"minProperties", "the members the tool needs", " members"},
    };
    if (says("String should be no more than") && constraint(at, kOwnLengthKey)) {
        return QStringLiteral("must be at most %1 characters long, the longest text Tessary sends")
            .arg(localeformat::wholeNumber(double(kMaxPromptLength), AppLanguage::current()));
    }
    for (const Bound &bound : bounds) {
        if (says(bound.said))
            return bounded(bound.words, at, bound.key, bound.unknown, bound.unit);
    }
    if (says("uniqueness constraint"))
        return QStringLiteral("must not hold the same item twice");
    if (says("'const' constraint") || says("comparison value are not equal"))
        return QStringLiteral("must be the value the tool names");
    if (says("'not' constraint"))
        return QStringLiteral("is a value the tool does not take");
    if (says("more items than allowed") || description.startsWith(QLatin1String("Cannot validate item #")))
        return QStringLiteral("holds more items than the tool takes");
    if (says("valid date-time"))
        return QStringLiteral("must be a date and time, such as 2026-03-10T12:00:00Z");
    if (says("valid date"))
        return QStringLiteral("must be a date, such as 2026-03-10");
    if (says("valid time"))
        return QStringLiteral("must be a time, such as 12:00:00Z");
    static const QString dependency = QStringLiteral("Missing dependency '");
    if (description.startsWith(dependency))
        return QStringLiteral("needs its member “%1” too").arg(description.mid(dependency.size()).section(u'\'', 0, 0));
    return std::nullopt;
}

// The program's sentence for one of the validator's: what it names in the program's words, else that the value does
// not fit (a validator's own English never reaches the person).
QString problemOf(const QString &description, const AtFault &at)
{
    static const QString missing = QStringLiteral("Missing required property '");
    if (description.startsWith(missing)) {
        const QString name = description.mid(missing.size()).section(u'\'', 0, 0);
        return QStringLiteral("needs its member “%1”").arg(name);
    }
    if (std::optional<QString> said = constraintProblem(description, at))
        return *said;
    if (description.contains(QLatin1String("'type' constraint")) || description.contains(QLatin1String("any of the"))
        || description.contains(QLatin1String("exactly one of")) || description.contains(QLatin1String("anyOf"))
        || description.contains(QLatin1String("oneOf"))) {
        if (const QString expected = expectedType(at.root, at.schema); !expected.isEmpty())
            return expected;
    }
    if (description.contains(QLatin1String("enum")))
        return QStringLiteral("must be one of the values the tool names");
    if (description.contains(QLatin1String("Additional properties")) || description.contains(QLatin1String("additional property"))
        || description.contains(QLatin1String("'additionalProperties' constraints")))
        return QStringLiteral("holds a member the tool does not take");
    return QStringLiteral("does not fit what the tool takes");
}

// A validator's error that only says an inner one failed (its own words name no constraint of its own).
bool isWrapper(const QString &description)
{
    return description.startsWith(QLatin1String("Failed to validate")) || description.contains(QLatin1String("did not match"));
}

} // namespace

QString ToolArgumentFault::text() const
{
    if (path.isEmpty()) {
        QString sentence = problem;
        if (!sentence.isEmpty())
            sentence[0] = sentence[0].toUpper();
        return sentence + u'.';
    }
    return path + u' ' + problem + u'.';
}

namespace {

// One fault as the validator found it: its steps from the value checked, the program's words, and whether it only
// says that something inside failed.
struct FoundFault {
    std::vector<Step> steps;
    ToolArgumentFault fault;
    bool wrapper = false;
};

// The value a path leads to inside `value`; none past where it leads.
const JSONValue *valueAt(const JSONValue &value, const std::vector<Step> &steps)
{
    const JSONValue *at = &value;
    for (const Step &step : steps) {
        if (!at)
            return nullptr;
        if (step.item < 0)
            at = at->find(step.member);
        else
            at = at->isArray() && step.item < qsizetype(at->asArray()->size()) ? &at->at(step.item) : nullptr;
    }
    return at;
}

// An object that fits no branch of a union of objects for want of members is told what each branch would need, in one
// fault: "needs its member “name”, or else “company”" (the validator names the members each branch misses, as if all
// were needed). Where a branch misses nothing, what is wrong lies elsewhere and the faults stay.
void mergeUnionMissing(const JSONValue &schema, const JSONValue &value, std::vector<FoundFault> &found)
{
    // Each place once, however many members it lacks.
    QSet<QString> read;
    for (std::size_t index = 0; index < found.size(); ++index) {
        if (!found[index].fault.missingMember || read.contains(found[index].fault.path))
            continue;
        read.insert(found[index].fault.path);
        const std::vector<Step> steps = found[index].steps;
        const std::optional<ResolvedSchema> at = schemaAt(schema, steps);
        const JSONValue *object = valueAt(value, steps);
        if (!at || !object || !object->isObject())
            continue;
        const std::vector<ResolvedSchema> branches = unionBranches(schema, *at);
        if (branches.size() < 2)
            continue;
        QStringList wanted;
        bool fitsOne = false;
        for (const ResolvedSchema &branch : branches) {
            QStringList missing;
            for (const QString &member : requiredProperties(branch.schema)) {
                if (!object->find(member))
                    missing << u'“' + member + u'”';
            }
            fitsOne = fitsOne || missing.isEmpty();
            if (missing.isEmpty())
                break;
            const QString last = missing.takeLast();
            wanted << (missing.isEmpty() ? last : missing.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
        }
        if (fitsOne)
            continue;
        const bool several = wanted.front().contains(QStringLiteral(" and "));
        const QString problem = QStringLiteral("needs its member") + (several ? QStringLiteral("s ") : QStringLiteral(" "))
            + wanted.join(QStringLiteral(", or else "));
        const QString path = pathText(steps);
        std::erase_if(found, [&](const FoundFault &each) { return each.fault.missingMember && each.fault.path == path; });
        found.insert(found.begin() + qsizetype(std::min(index, found.size())),
            FoundFault{steps, {path, problem, true}, false});
    }
}

// Every use of a schema on a value is counted as the validator makes it: each schema of the document is given a
// first member of "allOf" that holds only this member, which the validator reads as a check of its own that counts
// down the uses left to the check under way. "allOf" is the first of a schema's checks the validator makes, and the
// counting schema the first of its members, so that a use is counted before anything in it can fail.
constexpr char kCountedKey[] = "x-tessary-counted-use";

// The most uses of a schema on a value one check makes. A union whose branches lead to further unions (by reference,
// d0 … d40, each two references to the next) is tried branch by branch, the uses doubling at each level, and a value
// that no branch takes would be tried for ever and its faults kept by the million; an ordinary schema meets a typed
// value in a few hundred uses. The check first asks only whether the value fits, which stops at the first fault of
// each branch and keeps nothing; only a value that does not fit is checked again for what is wrong with it, which
// keeps every fault of every branch tried and hands each up through every union around it, and so is held to far
// fewer uses. Past either bound the check stops and the server judges the value.
constexpr std::size_t kMostSchemaUses = 20000;
// The most schemas applied to one value one within another (references, the branches of unions) that a check
// follows.
constexpr std::size_t kLongestChain = 256;
constexpr std::size_t kMostSchemaUsesNamingFaults = 2000;

// Thrown by the counted use past the bound: the check under way ends there, keeping nothing.
struct CheckBoundReached {
};

thread_local std::size_t *t_usesLeft = nullptr;

class CountedUse : public valijson::constraints::PolyConstraint {
public:
    bool validate(const valijson::adapters::Adapter &, const std::vector<std::string> &,
        valijson::ValidationResults *) const override
    {
        if (t_usesLeft) {
            if (*t_usesLeft == 0)
                throw CheckBoundReached();
            --*t_usesLeft;
        }
        return true;
    }

private:
    Constraint *cloneInto(void *place) const override { return new (place) CountedUse(*this); }
    std::size_t sizeOf() const override { return sizeof(CountedUse); }
};

class CountedUseBuilder : public valijson::ConstraintBuilder {
public:
    valijson::constraints::Constraint *make(const valijson::adapters::Adapter &) const override { return new CountedUse; }
};

// A long list of allowed texts ("enum" of thousands of names) is looked up by hash instead of compared value by value
// with each (the validator's own way, about 100 ms for 250,000 texts at each check): the counted document names it
// under this member.
constexpr char kTextChoicesKey[] = "x-tessary-text-choices";
constexpr std::size_t kLongestComparedChoices = 64;

class TextChoices : public valijson::constraints::PolyConstraint {
public:
    explicit TextChoices(std::shared_ptr<const QSet<QString>> texts) : m_texts(std::move(texts)) {}
    bool validate(const valijson::adapters::Adapter &target, const std::vector<std::string> &context,
        valijson::ValidationResults *results) const override
    {
        std::string text;
        if (target.isString() && target.getString(text) && m_texts->contains(QString::fromStdString(text)))
            return true;
        // The validator's own words for it, which the program's words are read from.
        if (results)
            results->pushError(context, "Failed to match against any enum values.");
        return false;
    }

private:
    Constraint *cloneInto(void *place) const override { return new (place) TextChoices(*this); }
    std::size_t sizeOf() const override { return sizeof(TextChoices); }
    std::shared_ptr<const QSet<QString>> m_texts;
};

class TextChoicesBuilder : public valijson::ConstraintBuilder {
public:
    valijson::constraints::Constraint *make(const valijson::adapters::Adapter &choices) const override
    {
        auto texts = std::make_shared<QSet<QString>>();
        choices.applyToArray([&](const valijson::adapters::Adapter &choice) {
            std::string text;
            if (choice.getString(text))
                texts->insert(QString::fromStdString(text));
            return true;
        });
        return new TextChoices(std::move(texts));
    }
};

// Whether an "enum" is a long list of texts alone.
bool isLongTextList(const JSONValue &choices)
{
    const JSONValue::Array *list = choices.asArray();
    return list && list->size() > kLongestComparedChoices
        && std::all_of(list->begin(), list->end(), [](const JSONValue &each) { return each.isString(); });
}

// A server's "pattern" is never handed to the validator, whose matcher (the standard library's) backtracks without
// bound ("^(a+)+$" doubles its time with each letter) and recurses once per character of the text (100,000 letters
// under "^[a-z ]*$" overflow the stack). The counted document names a pattern the check can match under this member,
// matched by RE2: time linear in the text, no recursion, whatever the pattern.
constexpr char kPatternKey[] = "x-tessary-pattern";
// A pattern the check cannot match the way the server does (lookaround and backreferences, which RE2 does not have;
// groups nested deeper than kDeepestPatternGroups; a pattern longer than kLongestPattern; a half of a character
// alone; one past the memory its schema's patterns share; RE2 not installed) is left
// to the server: the counted document names it under this member, and a text that meets it is not checked here.
constexpr char kPatternLeftKey[] = "x-tessary-pattern-left";
// The validator matches "patternProperties" with its own matcher too: they are left to the server (with the
// "additionalProperties" beside them, which depend on what they match), and an object that meets them is not checked
// here.
constexpr char kPatternPropertiesLeftKey[] = "x-tessary-pattern-properties-left";
// The dates and times of "format", which the validator matches with its own matcher as well.
constexpr char kFormatKey[] = "x-tessary-format";
constexpr int kDeepestPatternGroups = 100;
constexpr qsizetype kLongestPattern = 10000;

// A pattern as JSON Schema writes it (ECMA-262) in RE2's syntax, where the two write the same thing differently
// ("\u00e9" is "\x{00e9}" there); none for one the check does not match (too long, its groups nested too deep).
std::optional<std::string> re2Syntax(const QString &pattern)
{
    if (pattern.size() > kLongestPattern)
        return std::nullopt;
    QString written;
    written.reserve(pattern.size() + 8);
    int depth = 0;
    bool inClass = false;
    const auto hexDigits = [&](qsizetype from) {
        if (from + 4 > pattern.size())
            return false;
        for (qsizetype at = from; at < from + 4; ++at) {
            if (!isxdigit(pattern[at].unicode()) || pattern[at].unicode() > 0x7f)
                return false;
        }
        return true;
    };
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        const QChar each = pattern[at];
        if (each == u'\\' && at + 1 < pattern.size()) {
            if (pattern[at + 1] == u'u' && hexDigits(at + 2)) {
                // A character past the first 65,536 is written as its two halves ("\ud83d\ude00" for one emoji),
                // which are one character of the text; a half alone names no character RE2 can match.
                const char32_t unit = pattern.mid(at + 2, 4).toUInt(nullptr, 16);
                char32_t code = unit;
                if (QChar::isHighSurrogate(unit)) {
                    if (at + 7 >= pattern.size() || pattern[at + 6] != u'\\' || pattern[at + 7] != u'u' || !hexDigits(at + 8))
                        return std::nullopt;
                    const char32_t low = pattern.mid(at + 8, 4).toUInt(nullptr, 16);
                    if (!QChar::isLowSurrogate(low))
                        return std::nullopt;
                    code = QChar::surrogateToUcs4(char16_t(unit), char16_t(low));
                    at += 6;
                } else if (QChar::isLowSurrogate(unit)) {
                    return std::nullopt;
                }
                written += QStringLiteral("\\x{") + QString::number(uint(code), 16) + u'}';
                at += 5;
            } else {
                written += each;
                written += pattern[++at];
            }
            continue;
        }
        if (inClass) {
            inClass = each != u']';
        } else if (each == u'[') {
            inClass = true;
        } else if (each == u'(') {
            if (++depth > kDeepestPatternGroups)
                return std::nullopt;
        } else if (each == u')') {
            depth = std::max(depth - 1, 0);
        }
        written += each;
    }
    return written.toStdString();
}

// The memory RE2 may take for the patterns of one schema together, and for one of them: each is given memory for
// its length (kLeastPatternMemory, and kPatternMemoryPerCharacter more for each character), never more than
// kMostPatternMemory, from what its schema has left; a pattern the rest cannot give as much is left to the server.
// So 500 texts each held to its own pattern of 2,200 characters cost at most the schema's share, in time as in
// memory (each compiled as large as the memory it is given allows), where each at RE2's own 8 MB cost a gigabyte.
constexpr std::int64_t kPatternsMemory = 64 << 20;
constexpr std::int64_t kLeastPatternMemory = 256 << 10;
constexpr std::int64_t kPatternMemoryPerCharacter = 256;
constexpr std::int64_t kMostPatternMemory = 2 << 20;

// A server's pattern compiled once: whether the check matches it, and whether a text holds a match (anywhere in it,
// as JSON Schema reads a pattern). `memoryLeft`: what its schema's patterns have left, which it takes its share of.
class PatternMatcher {
public:
    PatternMatcher(const QString &pattern, std::int64_t &memoryLeft)
    {
        if (tessary_lazy_tessary_tools_re2_missing())
            return;
        const std::optional<std::string> syntax = re2Syntax(pattern);
        if (!syntax)
            return;
        const std::int64_t share = std::min(kMostPatternMemory,
            kLeastPatternMemory + kPatternMemoryPerCharacter * std::int64_t(syntax->size()));
        if (share > memoryLeft)
            return;
        memoryLeft -= share;
        re2::RE2::Options options;
        options.set_log_errors(false);
        options.set_never_capture(true);
        options.set_max_mem(share);
        auto compiled = std::make_unique<const re2::RE2>(re2::StringPiece(*syntax), options);
        if (compiled->ok())
            m_expression = std::move(compiled);
    }
    [[nodiscard]] bool checks() const { return m_expression != nullptr; }
    [[nodiscard]] bool found(const std::string &text) const
    {
        return m_expression->Match(text, 0, text.size(), re2::RE2::UNANCHORED, nullptr, 0);
    }

private:
    std::unique_ptr<const re2::RE2> m_expression;
};

// The patterns of one schema, each compiled once however often the schema names it.
class PatternMatchers {
public:
    std::shared_ptr<const PatternMatcher> matcher(const QString &pattern)
    {
        const std::lock_guard lock(m_mutex);
        std::shared_ptr<const PatternMatcher> &compiled = m_compiled[pattern];
        if (!compiled)
            compiled = std::make_shared<const PatternMatcher>(pattern, m_memoryLeft);
        return compiled;
    }

private:
    std::mutex m_mutex;
    std::int64_t m_memoryLeft = kPatternsMemory;
    std::map<QString, std::shared_ptr<const PatternMatcher>> m_compiled;
};

class PatternConstraint : public valijson::constraints::PolyConstraint {
public:
    explicit PatternConstraint(std::shared_ptr<const PatternMatcher> matcher) : m_matcher(std::move(matcher)) {}
    bool validate(const valijson::adapters::Adapter &target, const std::vector<std::string> &context,
        valijson::ValidationResults *results) const override
    {
        std::string text;
        if (!target.isString() || !target.getString(text) || m_matcher->found(text))
            return true;
        // The validator's own words for it, which the program's words are read from.
        if (results)
            results->pushError(context, "Failed to match regex specified by 'pattern' constraint.");
        return false;
    }

private:
    Constraint *cloneInto(void *place) const override { return new (place) PatternConstraint(*this); }
    std::size_t sizeOf() const override { return sizeof(PatternConstraint); }
    std::shared_ptr<const PatternMatcher> m_matcher;
};

class PatternBuilder : public valijson::ConstraintBuilder {
public:
    explicit PatternBuilder(std::shared_ptr<PatternMatchers> matchers) : m_matchers(std::move(matchers)) {}
    valijson::constraints::Constraint *make(const valijson::adapters::Adapter &pattern) const override
    {
        std::string text;
        pattern.getString(text);
        return new PatternConstraint(m_matchers->matcher(QString::fromStdString(text)));
    }

private:
    std::shared_ptr<PatternMatchers> m_matchers;
};

// Set while a check runs: whether the value met a part of the schema left to the server.
thread_local bool *t_leftToServer = nullptr;

// A pattern, or pattern properties, left to the server: a value of the kind they apply to is not checked here.
class LeftToServer : public valijson::constraints::PolyConstraint {
public:
    explicit LeftToServer(bool objects) : m_objects(objects) {}
    bool validate(const valijson::adapters::Adapter &target, const std::vector<std::string> &,
        valijson::ValidationResults *) const override
    {
        if (t_leftToServer && (m_objects ? target.isObject() : target.isString()))
            *t_leftToServer = true;
        return true;
    }

private:
    Constraint *cloneInto(void *place) const override { return new (place) LeftToServer(*this); }
    std::size_t sizeOf() const override { return sizeof(LeftToServer); }
    bool m_objects;
};

class LeftToServerBuilder : public valijson::ConstraintBuilder {
public:
    explicit LeftToServerBuilder(bool objects) : m_objects(objects) {}
    valijson::constraints::Constraint *make(const valijson::adapters::Adapter &) const override
    {
        return new LeftToServer(m_objects);
    }

private:
    bool m_objects;
};

// Whether a text is a date, a time or a date and time as the validator reads "format" ("2026-03-10",
// "12:00:00Z", "2026-03-10T12:00:00+02:00"), a day within its month; any text for another format.
bool fitsFormat(const std::string &format, const QString &text)
{
    static const QString dateForm = QStringLiteral("([0-9]+)-(0[1-9]|1[012])-(0[1-9]|[12][0-9]|3[01])");
    static const QString timeForm
        = QStringLiteral(R"(([01][0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9]|60)(\.[0-9]+)?(([Zz])|([\+|\-]([01][0-9]|2[0-3]):[0-5][0-9])))");
    static const QRegularExpression date(QRegularExpression::anchoredPattern(dateForm));
    static const QRegularExpression time(QRegularExpression::anchoredPattern(timeForm));
    static const QRegularExpression dateTime(QRegularExpression::anchoredPattern(dateForm + QStringLiteral("[Tt]") + timeForm));
    const auto withinMonth = [](const QRegularExpressionMatch &match) {
        constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return match.hasMatch() && match.captured(3).toInt() <= kDays[match.captured(2).toInt() - 1];
    };
    if (format == "date")
        return withinMonth(date.match(text));
    if (format == "time")
        return time.match(text).hasMatch();
    if (format == "date-time")
        return withinMonth(dateTime.match(text));
    return true;
}

class FormatConstraint : public valijson::constraints::PolyConstraint {
public:
    explicit FormatConstraint(std::string format) : m_format(std::move(format)) {}
    bool validate(const valijson::adapters::Adapter &target, const std::vector<std::string> &context,
        valijson::ValidationResults *results) const override
    {
        std::string text;
        if (!target.isString() || !target.getString(text) || fitsFormat(m_format, QString::fromStdString(text)))
            return true;
        // The validator's own words for it.
        if (results)
            results->pushError(context, "String should be a valid " + m_format);
        return false;
    }

private:
    Constraint *cloneInto(void *place) const override { return new (place) FormatConstraint(*this); }
    std::size_t sizeOf() const override { return sizeof(FormatConstraint); }
    std::string m_format;
};

class FormatBuilder : public valijson::ConstraintBuilder {
public:
    valijson::constraints::Constraint *make(const valijson::adapters::Adapter &format) const override
    {
        std::string text;
        format.getString(text);
        return new FormatConstraint(std::move(text));
    }
};

// Members whose values are values the schema names ("enum": [{"a": 1}]), not schemas.
bool holdsValues(const QString &key)
{
    return key == u"enum" || key == u"const" || key == u"default" || key == u"examples";
}

// Members that name schemas by name ("properties": {"age": {…}}): each of their values is a schema.
bool namesSchemas(const QString &key)
{
    return key == u"properties" || key == u"patternProperties" || key == u"definitions" || key == u"$defs"
        || key == u"dependencies";
}

// The first member of each schema's "allOf": a reference to the one schema that counts a use, kept in the document
// under the counted member (the validator reads a schema referred to many times once).
const JSONValue &countingSchema()
{
    static const JSONValue counting = JSONValue::object({{QStringLiteral("$ref"), JSONValue(u"#/" + QString::fromLatin1(kCountedKey))}});
    return counting;
}

// Whether a schema of a counted document counts its uses.
bool countsUses(const JSONValue &schema)
{
    const JSONValue::Array *all = schema[u"allOf"].asArray();
    return all && !all->empty() && all->front() == countingSchema();
}

// What the counting of a document needs and finds beyond the schemas themselves.
struct Counting {
    // The document's patterns, each compiled once.
    std::shared_ptr<PatternMatchers> patterns;
    // A part left to the server lies where letting a value through could refuse it instead ("not", the condition of
    // "if", a branch of "oneOf", which takes a value that exactly one branch takes): the document is not checked.
    bool unreadable = false;
};

// A schema with every schema inside it (at any depth, in any member but those holding values) counting its uses,
// its patterns and formats matched by the program's own matchers, what the check cannot match left to the server.
// Unknown members are walked as schemas too: they may be the target of a reference, and the validator reads nothing
// else of them. `exact`: the schema lies where a part left to the server makes the document unreadable.
JSONValue counted(const JSONValue &schema, Counting &counting, bool exact = false)
{
    if (const JSONValue::Array *elements = schema.asArray()) {
        JSONValue::Array each;
        each.reserve(elements->size());
        for (const JSONValue &element : *elements)
            each.push_back(counted(element, counting, exact));
        return JSONValue(std::move(each));
    }
    const JSONValue::Object *members = schema.asObject();
    if (!members)
        return schema;
    JSONValue::Object::Storage read;
    read.reserve(members->size() + 1);
    // Members of the program's own, set after the sorted ones.
    std::vector<std::pair<QString, JSONValue>> own;
    bool extrasLeft = false;
    for (const auto &[name, member] : *members) {
        if (holdsValues(name)) {
            read.emplace_back(name, member);
        } else if (name == u"pattern" && member.isString()) {
            if (counting.patterns->matcher(*member.asString())->checks()) {
                own.emplace_back(QString::fromLatin1(kPatternKey), member);
            } else {
                counting.unreadable = counting.unreadable || exact;
                own.emplace_back(QString::fromLatin1(kPatternLeftKey), JSONValue(true));
            }
        } else if (name == u"format" && member.isString()) {
            own.emplace_back(QString::fromLatin1(kFormatKey), member);
        } else if (const JSONValue::Object *named = member.asObject();
                   name == u"patternProperties" && named && !named->empty()) {
            counting.unreadable = counting.unreadable || exact;
            own.emplace_back(QString::fromLatin1(kPatternPropertiesLeftKey), JSONValue(true));
            extrasLeft = true;
        } else if (named && namesSchemas(name)) {
            JSONValue::Object::Storage schemas;
            schemas.reserve(named->size());
            for (const auto &[schemaName, each] : *named)
                schemas.emplace_back(schemaName, counted(each, counting, exact));
            read.emplace_back(name, JSONValue(JSONValue::Object::fromSorted(std::move(schemas))));
        } else {
            read.emplace_back(name, counted(member, counting, exact || name == u"not" || name == u"if" || name == u"oneOf"));
        }
    }
    JSONValue::Object object = JSONValue::Object::fromSorted(std::move(read));
    for (auto &[name, value] : own)
        object.insert_or_assign(name, std::move(value));
    if (extrasLeft)
        object.erase(QStringLiteral("additionalProperties"));
    if (const auto choices = object.find(QStringView(u"enum")); choices != object.end() && isLongTextList(choices->second)) {
        JSONValue texts = choices->second;
        object.erase(choices);
        object.insert_or_assign(QString::fromLatin1(kTextChoicesKey), std::move(texts));
    }
    JSONValue::Array all{countingSchema()};
    if (const auto written = object.find(QStringView(u"allOf")); written != object.end() && written->second.isArray())
        all.insert(all.end(), written->second.asArray()->begin(), written->second.asArray()->end());
    object.insert_or_assign(QStringLiteral("allOf"), JSONValue(std::move(all)));
    return JSONValue(std::move(object));
}

// Whether every reference of a counted document stays within it and leads to a counted schema (or to none, which the
// validator refuses): a reference into a value ("#/properties/a/default") would be followed uncounted.
bool everyReferenceCounted(const JSONValue &document)
{
    std::vector<const JSONValue *> waiting{&document};
    while (!waiting.empty()) {
        const JSONValue *value = waiting.back();
        waiting.pop_back();
        if (const JSONValue::Object *members = value->asObject()) {
            if (const std::optional<QString> reference = (*value)[u"$ref"].asString()) {
                // A reference to another document (or to this one by its address) is one the loop search cannot
                // follow; the validator could fetch nothing for it anyway.
                if (!reference->startsWith(u'#'))
                    return false;
                if (*value == countingSchema())
                    continue;
                const std::optional<PlacedSchema> target = referencedSchema(document, *reference);
                if (target && target->schema->isObject() && !countsUses(*target->schema))
                    return false;
            }
            for (const auto &[name, member] : *members)
                waiting.push_back(&member);
        } else if (const JSONValue::Array *elements = value->asArray()) {
            for (const JSONValue &element : *elements)
                waiting.push_back(&element);
        }
    }
    return true;
}

// The faults a check found, and whether it checked at all.
struct Validation {
    std::vector<FoundFault> found;
    // The schema could not be read, or the check reached its bound: the server is the judge of the value.
    bool unchecked = false;
};

} // namespace

// A schema read once for every check of a value against it: the validator's own form of it, each of its schemas
// counted.
struct PreparedToolSchema {
    // The schema as checked (what faults are read against).
    JSONValue schema;
    // None when the schema cannot be checked: no object, references that lead round in a loop (which the validator
    // would follow for ever) or out of the document, a reference the count cannot follow.
    std::unique_ptr<valijson::Schema> parsed;
};

namespace {

std::unique_ptr<PreparedToolSchema> prepared(JSONValue schema)
{
    auto read = std::make_unique<PreparedToolSchema>();
    read->schema = std::move(schema);
    if (!read->schema.isObject())
        return read;
    // References that lead round in a loop name no schema: the validator would follow them for ever. A chain of
    // schemas applied to one value is followed by the validator one within another, on the stack: a longer one than
    // any generator writes is not checked.
    const std::optional<std::size_t> chain = longestSameValueChain(read->schema);
    if (!chain || *chain > kLongestChain)
        return read;
    try {
        Counting counting{std::make_shared<PatternMatchers>()};
        JSONValue::Object countedMembers = *counted(read->schema, counting).asObject();
        if (counting.unreadable)
            return read;
        countedMembers.insert_or_assign(QString::fromLatin1(kCountedKey), JSONValue::object({{QString::fromLatin1(kCountedKey), true}}));
        const JSONValue countedSchema(std::move(countedMembers));
        if (!everyReferenceCounted(countedSchema))
            return read;
        const QJsonValue schemaJSON = qtJSON(countedSchema);
        auto parsed = std::make_unique<valijson::Schema>();
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        parser.addConstraintBuilder(kCountedKey, new CountedUseBuilder);
        parser.addConstraintBuilder(kTextChoicesKey, new TextChoicesBuilder);
        parser.addConstraintBuilder(kPatternKey, new PatternBuilder(counting.patterns));
        parser.addConstraintBuilder(kPatternLeftKey, new LeftToServerBuilder(false));
        parser.addConstraintBuilder(kPatternPropertiesLeftKey, new LeftToServerBuilder(true));
        parser.addConstraintBuilder(kFormatKey, new FormatBuilder);
        const valijson::adapters::QtJsonAdapter schemaAdapter(schemaJSON);
        parser.populateSchema(schemaAdapter, *parsed);
        read->parsed = std::move(parsed);
    } catch (const std::exception &) {
    }
    return read;
}

// Every fault of a value under a prepared schema, once each; none, unchecked, where the schema cannot be read or the
// check reaches its bound.
Validation validated(const PreparedToolSchema &prepared, const JSONValue &value)
{
    if (!prepared.parsed)
        return {{}, true};
    const JSONValue &schema = prepared.schema;
    std::size_t usesLeft = kMostSchemaUses;
    std::size_t *const outer = t_usesLeft;
    t_usesLeft = &usesLeft;
    bool leftToServer = false;
    bool *const outerLeft = t_leftToServer;
    t_leftToServer = &leftToServer;
    const auto restore = qScopeGuard([outer, outerLeft] {
        t_usesLeft = outer;
        t_leftToServer = outerLeft;
    });
    std::vector<FoundFault> found;
    try {
        const QJsonValue valueJSON = qtJSON(value);
        const valijson::adapters::QtJsonAdapter valueAdapter(valueJSON);
        if (valijson::Validator().validate(*prepared.parsed, valueAdapter, nullptr))
            return {{}, leftToServer};
        usesLeft = kMostSchemaUsesNamingFaults;
        valijson::Validator validator;
        valijson::ValidationResults results;
        validator.validate(*prepared.parsed, valueAdapter, &results);
        static const QString missing = QStringLiteral("Missing required property '");
        // The validator says the same of one place many times (once for each branch of a union that failed there):
        // each is read into the program's words once. An object may lack thousands of needed members (a "required"
        // list of 100,000 names): each fault is looked up, never compared with every one found before it.
        QSet<QString> seen;
        QSet<QString> kept;
        valijson::ValidationResults::Error error;
        while (results.popError(error)) {
            const QString description = QString::fromStdString(error.description);
            std::vector<Step> steps = stepsOf(error.context);
            const QString path = pathText(steps);
            const QString said = path + u'\n' + QString::number(steps.size()) + u'\n' + description;
            if (seen.contains(said))
                continue;
            seen.insert(said);
            const bool lacksMember = description.startsWith(missing);
            // A missing member is named as such wherever it lies: the schema at its place is not read for it.
            ToolArgumentFault fault{path,
                lacksMember ? problemOf(description, AtFault{schema, std::nullopt})
                            : problemOf(description, AtFault{schema, schemaAt(schema, steps)}),
                lacksMember};
            const QString key = fault.path + u'\n' + fault.problem + (fault.missingMember ? u'+' : u'-');
            if (kept.contains(key))
                continue;
            kept.insert(key);
            // "Must be an object" of an object (a branch that takes null refused it) names nothing wrong with it: it
            // is said only where nothing else is.
            const JSONValue *at = valueAt(value, steps);
            const bool saysItsOwnType = at && fault.problem.startsWith(QLatin1String("must be "))
                && fault.problem.mid(8).split(QStringLiteral(" or ")).contains(typeWords(schemaTypeOf(*at)));
            const bool wrapper = isWrapper(description) || saysItsOwnType;
            found.push_back({std::move(steps), std::move(fault), wrapper});
        }
        // The validator names nothing for some refusals (a member's name that does not fit "propertyNames"): the
        // value is still refused, in words of its own.
        if (found.empty())
            found.push_back({{}, {QString(), QStringLiteral("does not fit what the tool takes"), false}, false});
        mergeUnionMissing(schema, value, found);
    } catch (const CheckBoundReached &) {
        return {{}, true};
    } catch (const std::exception &) {
        return {{}, true};
    }
    return {std::move(found), leftToServer};
}

// The faults that say what is wrong, the innermost first; only when there are none, the ones around them that say
// that something inside is.
template <typename Fault> std::vector<Fault> innermostFirst(std::vector<Fault> faults, std::vector<Fault> wrappers,
    const std::function<int(const Fault &)> &depth)
{
    std::stable_sort(faults.begin(), faults.end(), [&](const Fault &a, const Fault &b) { return depth(a) > depth(b); });
    return faults.empty() ? wrappers : faults;
}

int pathDepth(const ToolArgumentFault &fault)
{
    return int(fault.path.count(u'.') + fault.path.count(u'[')) + (fault.path.isEmpty() ? 0 : 1);
}

// A text schema (or a list of texts, or a union with a text) with the program's own limit where it names none.
JSONValue withTextLimit(const JSONValue &schema, bool intoItems)
{
    const JSONValue::Object *members = schema.asObject();
    if (!members)
        return schema;
    JSONValue::Object limited = *members;
    QStringList types;
    if (const auto type = schema[u"type"].asString())
        types << *type;
    else if (const auto *list = schema[u"type"].asArray()) {
        for (const JSONValue &each : *list)
            types << each.asString().value_or(QString());
    }
    if (types.contains(QStringLiteral("string")) && !schema.find(u"maxLength")) {
        limited.insert_or_assign(QStringLiteral("maxLength"), JSONValue(kMaxPromptLength));
        limited.insert_or_assign(QString::fromUtf16(kOwnLengthKey), JSONValue(kMaxPromptLength));
    }
    if (intoItems && types.contains(QStringLiteral("array")) && schema[u"items"].isObject())
        limited.insert_or_assign(QStringLiteral("items"), withTextLimit(schema[u"items"], false));
    for (const char16_t *union_ : {u"anyOf", u"oneOf"}) {
        if (const auto *choices = schema[QStringView(union_)].asArray()) {
            JSONValue::Array each;
            for (const JSONValue &choice : *choices)
                each.push_back(withTextLimit(choice, intoItems));
            limited.insert_or_assign(QString::fromUtf16(union_), JSONValue(std::move(each)));
        }
    }
    return JSONValue(std::move(limited));
}

// The input schema with every text argument, and the texts of every list argument, held to the program's own limit
// where the schema names none.
JSONValue withProgramTextLimits(const JSONValue &inputSchema)
{
    const JSONValue::Object *properties = inputSchema[u"properties"].asObject();
    if (!properties)
        return inputSchema;
    JSONValue::Object limited;
    for (const auto &[name, property] : *properties) {
        JSONValue read = withTextLimit(property, true);
        // A text given by reference (or a list of such texts) is held to the limit as its resolved schema, which
        // stands in for it (still taking null where it did).
        const ResolvedSchema resolved = resolvedSchema(inputSchema, property, QStringLiteral("/properties/") + name);
        if (read == property && !resolved.unresolved && resolved.schema != property) {
            JSONValue::Object inPlace = resolved.schema.asObject() ? *resolved.schema.asObject() : JSONValue::Object();
            if (resolved.schema.find(u"items"))
                inPlace.insert_or_assign(QStringLiteral("items"), resolvedItems(inputSchema, resolved).schema);
            const JSONValue candidate = withTextLimit(JSONValue(inPlace), true);
            if (candidate != JSONValue(std::move(inPlace))) {
                const JSONValue orNull(JSONValue::Array{candidate, JSONValue::object({{"type", "null"}})});
                read = resolved.nullable ? JSONValue::object({{"anyOf", orNull}}) : candidate;
            }
        }
        limited.insert_or_assign(name, std::move(read));
    }
    JSONValue::Object schema = *inputSchema.asObject();
    schema.insert_or_assign(QStringLiteral("properties"), JSONValue(std::move(limited)));
    return JSONValue(std::move(schema));
}

// The schema read for a check of a call's whole arguments (or of one value), its intersections merged; nothing to
// check with where merged it would hold more than kMostMergedSchemas schemas (counted as its intersections and the
// branches of its unions take their members).
std::unique_ptr<PreparedToolSchema> preparedMerged(const JSONValue &schema, bool programTextLimits)
{
    // An intersection of objects is checked as the one object the form offers for it: past the bound of what a merged
    // schema holds, nothing is checked.
    std::optional<JSONValue> mergedOrNone;
    if (mergedSchemaCount(schema, kMostMergedSchemas, false) <= kMostMergedSchemas)
        mergedOrNone = withIntersectionsMerged(schema);
    if (!mergedOrNone) {
        auto unread = std::make_unique<PreparedToolSchema>();
        unread->schema = schema;
        return unread;
    }
    const JSONValue &merged = *mergedOrNone;
    if (!programTextLimits)
        return prepared(merged);
    // The arguments' own needed members are the form's to name, never the check's: they are not checked again at
    // every change (a list of 100,000 names would be).
    JSONValue arguments = withProgramTextLimits(merged);
    if (const JSONValue::Object *members = arguments.asObject(); members && members->find(QStringView(u"required")) != members->end()) {
        JSONValue::Object withoutNeeded = *members;
        withoutNeeded.erase(QStringLiteral("required"));
        arguments = JSONValue(std::move(withoutNeeded));
    }
    return prepared(std::move(arguments));
}

} // namespace

QString ToolArgumentFault::textAfter(const QString &title) const
{
    return title + QStringLiteral(": ") + (path.isEmpty() ? problem : path + u' ' + problem) + u'.';
}

std::vector<ToolArgumentFault> checkToolArgument(const JSONValue &schema, const JSONValue &value)
{
    std::vector<ToolArgumentFault> faults;
    std::vector<ToolArgumentFault> wrappers;
    for (FoundFault &found : validated(*preparedMerged(schema, false), value).found)
        (found.wrapper ? wrappers : faults).push_back(std::move(found.fault));
    return innermostFirst<ToolArgumentFault>(std::move(faults), std::move(wrappers), pathDepth);
}

ToolArgumentsCheck::ToolArgumentsCheck(const JSONValue &inputSchema)
    : m_prepared(preparedMerged(inputSchema, true))
{
}

ToolArgumentsCheck::~ToolArgumentsCheck() = default;

ToolArgumentsCheck::Outcome ToolArgumentsCheck::check(const JSONValue::Object &arguments) const
{
    std::vector<ToolArgumentsFault> faults;
    std::vector<ToolArgumentsFault> wrappers;
    Validation validation = validated(*m_prepared, JSONValue(arguments));
    for (FoundFault &found : validation.found) {
        // A needed argument left empty is the form's to name.
        if (found.steps.empty() && found.fault.missingMember)
            continue;
        ToolArgumentsFault fault;
        if (!found.steps.empty() && found.steps.front().item < 0) {
            fault.argument = found.steps.front().member;
            found.steps.erase(found.steps.begin());
        }
        fault.fault = std::move(found.fault);
        fault.fault.path = pathText(found.steps);
        (found.wrapper ? wrappers : faults).push_back(std::move(fault));
    }
    return {innermostFirst<ToolArgumentsFault>(std::move(faults), std::move(wrappers),
                [](const ToolArgumentsFault &each) { return pathDepth(each.fault) + (each.argument.isEmpty() ? 0 : 1); }),
        validation.unchecked};
}

namespace {

// The characters of a document's patterns, as far as `most` and past it (what compiling them costs grows with them).
qsizetype patternCharacters(const JSONValue &root, qsizetype most)
{
    qsizetype count = 0;
    std::vector<const JSONValue *> waiting{&root};
    while (!waiting.empty() && count <= most) {
        const JSONValue *value = waiting.back();
        waiting.pop_back();
        if (const JSONValue::Object *members = value->asObject()) {
            for (const auto &[name, member] : *members) {
                if (name == u"pattern" && member.isString())
                    count += member.asString()->size();
                else if (!holdsValues(name))
                    waiting.push_back(&member);
            }
        } else if (const JSONValue::Array *elements = value->asArray()) {
            for (const JSONValue &element : *elements)
                waiting.push_back(&element);
        }
    }
    return count;
}

} // namespace

bool ToolArgumentsCheck::readsAtOnce(const JSONValue &inputSchema)
{
    constexpr std::size_t kMostValuesReadAtOnce = 20000;
    constexpr qsizetype kMostPatternCharactersReadAtOnce = 20000;
    return mergedSchemaCount(inputSchema, kMostValuesReadAtOnce, true) <= kMostValuesReadAtOnce
        && patternCharacters(inputSchema, kMostPatternCharactersReadAtOnce) <= kMostPatternCharactersReadAtOnce;
}

std::vector<ToolArgumentsFault> checkToolArguments(const JSONValue &inputSchema, const JSONValue::Object &arguments)
{
    return ToolArgumentsCheck(inputSchema).check(arguments).faults;
}

qsizetype toolTextLimit(const JSONValue &inputSchema, const QString &name)
{
    const ResolvedSchema property = resolvedProperty(inputSchema, name);
    const ResolvedSchema texts = property.schema[u"type"].asString() == QStringLiteral("array")
        ? resolvedItems(inputSchema, property)
        : property;
    const std::optional<QString> most = constraintIn(inputSchema, texts.schema, u"maxLength", 0);
    bool whole = false;
    const qsizetype limit = most ? most->toLongLong(&whole) : 0;
    return whole && limit >= 0 ? limit : kMaxPromptLength;
}

QString toolSchemaMembersText(const JSONValue &inputSchema, const QString &name,
    const std::map<QString, QStringList> &schemaOrders)
{
    // As written (an intersection of objects still its members) and as the form reads it.
    ResolvedSchema written = resolvedProperty(inputSchema, name);
    if (shapedSchema(inputSchema, written).schema[u"type"].asString() == QStringLiteral("array")
        && written.schema[u"items"].isObject())
        written = resolvedItems(inputSchema, written);
    const ResolvedSchema property = shapedSchema(inputSchema, written);
    if (formGivesUp(inputSchema, property))
        return {};
    // A union of objects names the members of each.
    std::vector<ResolvedSchema> objects{property};
    if (!property.schema.find(u"properties")) {
        objects = flattenedBranches(inputSchema, property).value_or(std::vector<ResolvedSchema>());
        if (objects.size() < 2 || !std::all_of(objects.begin(), objects.end(), [](const ResolvedSchema &each) {
                return each.schema.find(u"properties") != nullptr;
            }))
            return {};
    }
    QStringList lines;
    for (const ResolvedSchema &object : objects) {
        const JSONValue::Object *properties = object.schema[u"properties"].asObject();
        if (!properties || properties->empty())
            return {};
        const QStringList required = requiredProperties(object.schema);
        // An intersection of objects names its members as each member wrote them, in the members' order (the members
        // written beside the intersection after them).
        std::vector<ResolvedSchema> writers;
        if (objects.size() == 1)
            writers = intersectedObjects(inputSchema, written);
        writers.push_back(object);
        QStringList members;
        QSet<QString> named;
        for (const ResolvedSchema &writer : writers) {
            const JSONValue::Object *own = writer.schema[u"properties"].asObject();
            if (!own)
                continue;
            for (const QString &member : membersInOrder(*own, schemaOrders, writer.place + QStringLiteral("/properties"))) {
                if (named.contains(member))
                    continue;
                named.insert(member);
                members << (required.contains(member) ? member + QStringLiteral(" (needed)") : member);
            }
        }
        lines << members.join(QStringLiteral(", "));
    }
    return QStringLiteral("Members: ") + lines.join(QStringLiteral("; or: "));
}

} // namespace tessary
