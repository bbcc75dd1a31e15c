#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>

namespace tessary {

// The Create screen's state. Equality is structural: same case, equal payloads.
struct GenerationState {
    enum class Case { idle, running, failed, needsConfirmation };
    Case which = Case::idle;
    QString text;                    // running, failed
    std::optional<double> progress;  // running
    JSONValue quote;                 // needsConfirmation: the quote as the generation runs read it

    static GenerationState idle() { return {}; }
    static GenerationState running(QString text, std::optional<double> progress = std::nullopt)
    {
        return {Case::running, std::move(text), progress, {}};
    }
    static GenerationState failed(QString text) { return {Case::failed, std::move(text), {}, {}}; }
    static GenerationState needsConfirmation(JSONValue quote) { return {Case::needsConfirmation, {}, {}, std::move(quote)}; }
    bool operator==(const GenerationState &) const = default;
};

} // namespace tessary
