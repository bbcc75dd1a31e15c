#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// One rule or lesson of a director's passport.
struct AgentPassportEntry {
    QString id;
    QString text;
    QString scope = QStringLiteral("write"); // "write", "edit", "check"; other server texts stay as they are
    bool enabled = true;
    bool removed = false; // marked for removal; it leaves the passport only when the draft is saved
    bool isNew = false;
    std::optional<QString> film; // a lesson's film

    // None for a non-object or an element without an id text.
    [[nodiscard]] static std::optional<AgentPassportEntry> parse(const JSONValue &value);
    bool operator==(const AgentPassportEntry &) const = default;
};

// The editable copy of a director's passport (rules, lessons and the spending limit) and what saving it sends.
struct AgentPassportDraft {
    static constexpr qsizetype kTextLimit = 4000;
    static constexpr qsizetype kRuleChangeLimit = 300;

    std::vector<AgentPassportEntry> rules;
    std::vector<AgentPassportEntry> lessons;
    QString budget; // the limit field as typed, in credits
    std::optional<double> originalBudget;
    std::vector<AgentPassportEntry> originalRules;
    std::vector<AgentPassportEntry> originalLessons;

    // From a read_agent answer; never fails.
    [[nodiscard]] static AgentPassportDraft parse(const JSONValue::Object &answer);

    // Appends an empty rule of the "write" stage under a fresh upper-case UUID.
    void addRule();
    // The "patch" of edit_agent: new non-blank rules, changes of rules and lessons as read, a changed limit; empty
    // when nothing changed.
    [[nodiscard]] JSONValue::Object patch() const;
    [[nodiscard]] bool hasChanges() const { return !patch().empty(); }
    // Non-blank texts of at most 4000 characters, a whole limit from 0 to 2^63 when there is one, and at most 300
    // rule changes.
    [[nodiscard]] bool isValid() const;

    bool operator==(const AgentPassportDraft &) const = default;
};

} // namespace tessary
