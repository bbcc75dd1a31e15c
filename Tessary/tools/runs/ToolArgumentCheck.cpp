#include "Tessary/tools/runs/ToolArgumentCheck.h"

#include "Tessary/mcp/MCPTool.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <valijson/adapters/qtjson_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <exception>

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

// The schema a path leads to, as far as properties and items lead (none past that).
const JSONValue *schemaAt(const JSONValue &schema, const std::vector<Step> &steps)
{
    const JSONValue *at = &schema;
    for (const Step &step : steps) {
        const JSONValue *next = nullptr;
        if (step.item >= 0)
            next = at->find(u"items");
        else if (const JSONValue *properties = at->find(u"properties"))
            next = properties->find(step.member);
        if (!next || !next->isObject())
            return nullptr;
        at = next;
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

// What the schema at the fault asks for, in words: "must be a number", "must be a text or null".
QString expectedType(const JSONValue *schema)
{
    if (!schema)
        return {};
    QStringList types;
    if (const auto type = (*schema)[u"type"].asString())
        types << typeWords(*type);
    else if (const auto *list = (*schema)[u"type"].asArray()) {
        for (const JSONValue &each : *list) {
            if (const auto type = each.asString())
                types << typeWords(*type);
        }
    }
    for (const char *key : {"anyOf", "oneOf"}) {
        if (const auto *choices = (*schema)[key].asArray()) {
            for (const JSONValue &choice : *choices) {
                if (const auto type = choice[u"type"].asString())
                    types << typeWords(*type);
            }
        }
    }
    if (types.isEmpty())
        return {};
    return QStringLiteral("must be ") + types.join(QStringLiteral(" or "));
}

// The program's sentence for one of the validator's, where it says one; its own words (without the final stop)
// otherwise.
QString problemOf(const QString &description, const JSONValue *schema)
{
    static const QString missing = QStringLiteral("Missing required property '");
    if (description.startsWith(missing)) {
        const QString name = description.mid(missing.size()).section(u'\'', 0, 0);
        return QStringLiteral("needs its member “%1”").arg(name);
    }
    if (description.contains(QLatin1String("'type' constraint")) || description.contains(QLatin1String("any of the"))
        || description.contains(QLatin1String("exactly one of"))) {
        if (const QString expected = expectedType(schema); !expected.isEmpty())
            return expected;
    }
    if (description.contains(QLatin1String("enum")))
        return QStringLiteral("must be one of the values the tool names");
    if (description.contains(QLatin1String("Additional properties")) || description.contains(QLatin1String("additional property")))
        return QStringLiteral("holds a member the tool does not take");
    QString own = description.trimmed();
    if (own.endsWith(u'.'))
        own.chop(1);
    return QStringLiteral("does not fit what the tool takes (%1)").arg(own);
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

std::vector<ToolArgumentFault> checkToolArgument(const JSONValue &schema, const JSONValue &value)
{
    if (!schema.isObject())
        return {};
    std::vector<ToolArgumentFault> faults;
    try {
        const QJsonValue schemaJSON = qtJSON(schema);
        const QJsonValue valueJSON = qtJSON(value);
        valijson::Schema parsed;
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        const valijson::adapters::QtJsonAdapter schemaAdapter(schemaJSON);
        parser.populateSchema(schemaAdapter, parsed);
        valijson::Validator validator;
        valijson::ValidationResults results;
        const valijson::adapters::QtJsonAdapter valueAdapter(valueJSON);
        if (validator.validate(parsed, valueAdapter, &results))
            return {};
        valijson::ValidationResults::Error error;
        std::vector<ToolArgumentFault> wrappers;
        while (results.popError(error)) {
            const QString description = QString::fromStdString(error.description);
            const std::vector<Step> steps = stepsOf(error.context);
            ToolArgumentFault fault{pathText(steps), problemOf(description, schemaAt(schema, steps))};
            if (std::find(faults.begin(), faults.end(), fault) != faults.end())
                continue;
            (isWrapper(description) ? wrappers : faults).push_back(std::move(fault));
        }
        // The innermost faults say what is wrong; the ones around them only that something inside is.
        std::sort(faults.begin(), faults.end(), [](const ToolArgumentFault &a, const ToolArgumentFault &b) {
            return a.path.count(u'.') + a.path.count(u'[') > b.path.count(u'.') + b.path.count(u'[');
        });
        if (faults.empty())
            faults = std::move(wrappers);
    } catch (const std::exception &) {
        return {};
    }
    return faults;
}

QString toolSchemaMembersText(const JSONValue &schema)
{
    const JSONValue *object = &schema;
    if ((*object)[u"type"].asString() == QStringLiteral("array") && (*object)[u"items"].isObject())
        object = object->find(u"items");
    const JSONValue::Object *properties = (*object)[u"properties"].asObject();
    if (!properties || properties->empty())
        return {};
    const QStringList required = requiredProperties(*object);
    QStringList members;
    // Needed members first, each group as the schema's object keeps them.
    for (const bool needed : {true, false}) {
        for (const auto &[name, property] : *properties) {
            if (required.contains(name) == needed)
                members << (needed ? name + QStringLiteral(" (needed)") : name);
        }
    }
    return QStringLiteral("Members: ") + members.join(QStringLiteral(", "));
}

} // namespace tessary
