#pragma once

#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// When the new-storyboard wizard may be sent, what it sends and what its foot says about the price.
namespace tessary {

// Whether a field's answer counts: a text not blank after trimming, a number within the field's bounds (a missing
// bound does not limit), any boolean, object or array; null or nothing does not.
[[nodiscard]] bool isCreationAnswered(const StoryboardCreationField &field, const JSONValue::Object &answers);

// Whether the form may be sent: every visible required field answered, no visible text answer longer than the
// program's limit of a text it sends (kMaxPromptLength), and, when the form names fields of which one must be
// answered, one of them (visible or not) is; an empty list of them can never be met.
[[nodiscard]] bool canSubmitCreation(const std::optional<StoryboardCreationConfiguration> &configuration,
    const std::vector<StoryboardCreationField> &fields, const JSONValue::Object &answers);

// The creation arguments: each visible field's answer under its argument name, in order (a later field of the same
// argument wins), blank texts left out, other answers exactly as held; then the extra arguments over them.
[[nodiscard]] JSONValue::Object creationArguments(const std::vector<StoryboardCreationField> &visibleFields,
    const JSONValue::Object &answers, const std::optional<JSONValue::Object> &extra);

// The price of the chosen script model (the answer under "model"), when the service named one.
[[nodiscard]] std::optional<ScriptModelPrice> chosenScriptModelPrice(const JSONValue::Object &answers,
    const std::map<QString, ScriptModelPrice> &prices);

// "≈120 cr", "≈62.5 cr": the typical price as formatCredits writes it, marked as an estimate.
[[nodiscard]] QString creationPriceText(double credits, const QString &language);
// The price question's confirming button: `format` ("Confirm · %1 cr", translated) filled with the credits
// `expected_cost` sends, as paidPriceText writes them (12.5 reads 12.5); none when the quote is no price.
[[nodiscard]] std::optional<QString> creationConfirmTitle(const QString &format, double credits, const QString &language);
// The create button's title: "AI is writing your script…" while sending; else the label, with " · ≈120 cr" when
// the script model's typical price is known. `label` comes translated.
[[nodiscard]] QString creationSubmitTitle(const QString &label, const std::optional<ScriptModelPrice> &price,
    bool submitting, const QString &language);
// The confirmation's message: the typical price (with "usually up to" a higher one), or the note that the script
// is billed by its length.
[[nodiscard]] QString creationConfirmationMessage(const std::optional<ScriptModelPrice> &price, bool videoUploaded,
    const QString &language);

// The operation id of a creation: the same one for a repeat of the same arguments until one succeeds or is refused (a
// reply lost on the way makes no second film and no second charge; a refused id is spent), a new one when the
// arguments change.
class CreationOperationIDs {
public:
    [[nodiscard]] QString idFor(const JSONValue::Object &arguments);
    // The creation under the id succeeded or was refused for sure: the next one gets a new id.
    void end();

private:
    std::optional<JSONValue::Object> m_arguments;
    QString m_id;
};

} // namespace tessary
