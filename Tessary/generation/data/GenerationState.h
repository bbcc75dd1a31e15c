#pragma once

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"

#include <QString>

#include <optional>

namespace tessary {

// A priced step waiting for the person's confirmation: what would be sent again, at what price, under which
// operation id. Equal when every field is equal.
struct GenerationQuote {
    MCPTool tool;
    JSONValue::Object arguments; // as sent; the confirmation adds its own fields
    std::optional<double> expectedCost;
    std::optional<QString> operationID;
    QString message;
    // Filled by the project engine's scene start only.
    std::optional<StoryboardAttachmentTarget> storyboardTarget;
    std::optional<double> shareOfBalance; // percent
    std::optional<double> balanceCredits;
    // The provider that quoted and the draft the quote was made from: a confirmation goes to that provider with
    // that draft, whatever the person selected meanwhile. Absent for quotes of the storyboard's own tools.
    std::optional<QUuid> providerID;
    std::optional<GenerationDraft> draft;

    bool operator==(const GenerationQuote &) const = default;
};

// The Create screen's current run. Equal when the case and its payload are equal (a progress that is not a
// number equals nothing).
struct GenerationState {
    enum class Case { preparing, quoting, needsConfirmation, running, failed, idle, completed };
    Case which = Case::idle;
    QString text;                         // preparing, quoting, running, failed
    std::optional<double> progress;       // running, 0 to 1
    std::optional<GenerationQuote> quote; // needsConfirmation

    static GenerationState preparing(QString text) { return {Case::preparing, std::move(text), {}, {}}; }
    static GenerationState quoting(QString text) { return {Case::quoting, std::move(text), {}, {}}; }
    static GenerationState needsConfirmation(GenerationQuote quote)
    {
        return {Case::needsConfirmation, {}, {}, std::move(quote)};
    }
    static GenerationState running(QString text, std::optional<double> progress = std::nullopt)
    {
        return {Case::running, std::move(text), progress, {}};
    }
    static GenerationState failed(QString text) { return {Case::failed, std::move(text), {}, {}}; }
    static GenerationState idle() { return {}; }
    static GenerationState completed() { return {Case::completed, {}, {}, {}}; }

    // A run is under way: no second run may start. The resting states are needsConfirmation, failed, idle and
    // completed (the confirmation sheet itself counts as busy while it is shown).
    [[nodiscard]] bool isBusy() const
    {
        return which == Case::preparing || which == Case::quoting || which == Case::running;
    }

    bool operator==(const GenerationState &) const = default;
};

} // namespace tessary
