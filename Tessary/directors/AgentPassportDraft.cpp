/*
 * Turns a read_agent answer into an editable draft, and the draft back into a patch of what
 * changed. parse() keeps two copies of the rules and lessons, the working ones and the originals;
 * patch() pairs them by id and writes out the differences, while new rules travel separately.
 * isValid() builds on patch() to count the rule changes. Since patch() silently leaves out a limit
 * it cannot read, a caller has to check isValid() before sending the result.
 */
#include "Tessary/directors/AgentPassportDraft.h"

#include "Tessary/directors/DirectorValues.h"
#include "Tessary/platform/TextForms.h"

#include <cmath>

namespace tessary {

namespace {

// A limit typed or sent as text: a decimal number in the C locale, the whole text, nothing else.
std::optional<double> budgetNumber(const QString &text)
{
    return directorvalues::decimalNumber(JSONValue(text));
}

// None means there is nothing to send: a new entry goes through add_rules instead, and an entry
// equal to its original, or without one, has no change. A change names the id and only the fields
// that differ.
std::optional<JSONValue::Object> changeObject(const AgentPassportEntry &entry,
    const std::vector<AgentPassportEntry> &originals, bool ruleMode)
{
    if (entry.isNew)
        return std::nullopt;
    const auto original = std::find_if(originals.begin(), originals.end(),
        [&](const AgentPassportEntry &candidate) { return candidate.id == entry.id; });
    if (original == originals.end() || *original == entry)
        return std::nullopt;
    JSONValue::Object change{{QStringLiteral("id"), JSONValue(entry.id)}};
    // Removal outranks edits: a rule reworded and then marked sends just its id and "remove".
    if (entry.removed) {
        change.emplace(QStringLiteral("remove"), JSONValue(true));
        return change;
    }
    if (entry.text != original->text)
        change.emplace(QStringLiteral("text"), JSONValue(entry.text));
    if (ruleMode && entry.scope != original->scope)
        change.emplace(QStringLiteral("scope"), JSONValue(entry.scope));
    if (ruleMode && entry.enabled != original->enabled)
        change.emplace(QStringLiteral("enabled"), JSONValue(entry.enabled));
    return change;
}

JSONValue::Array changes(const std::vector<AgentPassportEntry> &entries, const std::vector<AgentPassportEntry> &originals,
    bool ruleMode)
{
    JSONValue::Array list;
    for (const AgentPassportEntry &entry : entries) {
        if (auto change = changeObject(entry, originals, ruleMode))
            list.emplace_back(std::move(*change));
    }
    return list;
}

std::vector<AgentPassportEntry> entriesOf(const JSONValue::Object &answer, const char *key)
{
    std::vector<AgentPassportEntry> entries;
    const auto found = answer.find(QString::fromLatin1(key));
    if (found == answer.end() || !found->second.isArray())
        return entries;
    for (const JSONValue &element : *found->second.asArray()) {
        if (auto entry = AgentPassportEntry::parse(element))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

// An entry marked for removal passes whatever its text. Otherwise the length is counted in
// graphemes, not UTF-16 units, so an emoji built from several code units takes one of the 4000
// places.
bool isValidText(const AgentPassportEntry &entry)
{
    return entry.removed || (!entry.text.trimmed().isEmpty() && graphemeCount(entry.text) <= AgentPassportDraft::kTextLimit);
}

} // namespace

std::optional<AgentPassportEntry> AgentPassportEntry::parse(const JSONValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    AgentPassportEntry entry;
    const auto id = directorvalues::memberText(value, "id");
    if (!id || id->isEmpty())
        return std::nullopt;
    entry.id = *id;
    entry.text = directorvalues::memberText(value, "text").value_or(QString());
    entry.scope = directorvalues::memberText(value, "scope").value_or(QStringLiteral("write"));
    entry.enabled = value["enabled"].asBool().value_or(true);
    entry.film = directorvalues::memberText(value, "film");
    return entry;
}

AgentPassportDraft AgentPassportDraft::parse(const JSONValue::Object &answer)
{
    AgentPassportDraft draft;
    draft.rules = entriesOf(answer, "rules");
    draft.lessons = entriesOf(answer, "lessons");
    const auto budget = answer.find(QStringLiteral("budget_credits"));
    std::optional<double> limit;
    // The limit may come as a finite number or as text. With neither, originalBudget stays empty,
    // and patch() and isValid() then ignore the limit field altogether.
    if (budget != answer.end()) {
        if (const auto number = budget->second.asNumber(); number && std::isfinite(*number))
            limit = number;
        else if (const auto text = budget->second.asString())
            limit = budgetNumber(*text);
    }
    if (limit) {
        draft.originalBudget = limit;
        draft.budget = QString::asprintf("%.0f", *limit);
    }
    // Copied only after both lists are filled: this is the baseline patch() compares with, and
    // untouched entries must equal it.
    draft.originalRules = draft.rules;
    draft.originalLessons = draft.lessons;
    return draft;
}

void AgentPassportDraft::addRule()
{
    AgentPassportEntry rule;
    // The id lets the editor find the rule among the others; patch() does not send it.
    rule.id = newUUIDText();
    rule.isNew = true;
    rules.push_back(std::move(rule));
}

JSONValue::Object AgentPassportDraft::patch() const
{
    JSONValue::Object patch;
    JSONValue::Array added;
    for (const AgentPassportEntry &rule : rules) {
        // A new rule that was marked as removed or left blank is simply not sent, as there is
        // nothing to delete for it.
        if (rule.isNew && !rule.removed && !rule.text.trimmed().isEmpty())
            added.push_back(JSONValue::object({{QStringLiteral("text"), rule.text}, {QStringLiteral("scope"), rule.scope}}));
    }
    if (!added.empty())
        patch.emplace(QStringLiteral("add_rules"), JSONValue(std::move(added)));
    if (auto ruleChanges = changes(rules, originalRules, true); !ruleChanges.empty())
        patch.emplace(QStringLiteral("rules"), JSONValue(std::move(ruleChanges)));
    if (auto lessonChanges = changes(lessons, originalLessons, false); !lessonChanges.empty())
        patch.emplace(QStringLiteral("lessons"), JSONValue(std::move(lessonChanges)));
    if (originalBudget) {
        if (const auto typed = budgetNumber(budget); typed && *typed != *originalBudget)
            patch.emplace(QStringLiteral("budget_credits"), JSONValue(*typed));
    }
    return patch;
}

bool AgentPassportDraft::isValid() const
{
    if (!std::all_of(rules.begin(), rules.end(), isValidText) || !std::all_of(lessons.begin(), lessons.end(), isValidText))
        return false;
    if (originalBudget) {
        const auto typed = budgetNumber(budget);
        // A limit of 12 passes, 12.5 fails the rounding test, and text that is no number fails
        // first.
        if (!typed || *typed < 0 || *typed > 9223372036854775808.0 || std::round(*typed) != *typed)
            return false;
    }
    const JSONValue::Object changed = patch();
    qsizetype ruleChanges = 0;
    // Changed and added rules share one limit: 200 changed with 100 added pass, while 101 added
    // make 301 and fail. Lesson changes are not counted.
    for (const char *key : {"rules", "add_rules"}) {
        if (const auto found = changed.find(QString::fromLatin1(key)); found != changed.end())
            ruleChanges += qsizetype(found->second.asArray()->size());
    }
    return ruleChanges <= kRuleChangeLimit;
}

} // namespace tessary
