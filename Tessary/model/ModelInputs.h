#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace tessary {

// The argument rules that one model of a generation tool states in the tool's input schema (the
// "x-model-inputs" extension of a property): which values an argument takes, how many items, whether the model
// takes it at all. A plain value; no state.
struct ModelInputs {
    struct Rule {
        enum class Case { values, maximum, notTaken, taken, required };
        Case which = Case::taken;
        QStringList values; // values
        qint64 maximum = 0; // maximum

        static Rule listOf(QStringList list) { return {Case::values, std::move(list), 0}; }
        static Rule atMost(qint64 count) { return {Case::maximum, {}, count}; }
        static Rule notTaken() { return {Case::notTaken, {}, 0}; }
        static Rule taken() { return {Case::taken, {}, 0}; }
        static Rule required() { return {Case::required, {}, 0}; }
        bool operator==(const Rule &) const = default;

        // true, false, "required", a number (or a string that is wholly a C-locale number): above 0 a maximum
        // truncated toward zero, else not taken; an array: its strings, numbers (plain text) and booleans as
        // values. Anything else, and a number that is not finite or does not fit 64 bits, gives none.
        [[nodiscard]] static std::optional<Rule> fromJSON(const JSONValue &json);
    };

    std::map<QString, Rule> rules;
    // Per aspect ratio (spelled as in the schema), the highest resolution allowed.
    std::map<QString, QString> resolutionCeilings;
    bool operator==(const ModelInputs &) const = default;

    // The rules of one model: from the first property whose "x-model-inputs" is an object, the model's entry
    // (exact key first, then the first key equal ignoring case). None when there is no such entry.
    [[nodiscard]] static std::optional<ModelInputs> parse(const JSONValue &inputSchema, const QString &model);

    // The values the argument may take: the list, empty when not taken, none when unrestricted or unknown.
    [[nodiscard]] std::optional<QStringList> values(const QString &argument) const;
    // The resolutions for an aspect ratio: the list up to and including the ratio's ceiling when it is listed.
    [[nodiscard]] std::optional<QStringList> resolutionChoices(const QString &aspect) const;
    // Whether the model takes the argument; none without a rule.
    [[nodiscard]] std::optional<bool> accepts(const QString &argument) const;
    // Overrides what the capabilities say wherever this model has a rule.
    void apply(VideoToolCapabilities &capabilities) const;
};

} // namespace tessary
