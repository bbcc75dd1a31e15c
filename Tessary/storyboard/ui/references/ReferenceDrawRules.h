#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The rules of drawing a film's board references, without a screen.

// The id of a proposal given as JSON: its "name", one NUL character and its "prompt" (each in its plain text form,
// empty when absent or not a text); a lone NUL for anything but an object. Equals StoryboardReferenceSlot::id() for
// a slot's own JSON.
[[nodiscard]] QString referenceSuggestionID(const JSONValue &suggestion);
// The suggestion that draws a board card again: its title as "name", its description (else its title) as
// "prompt", its kind as "asset_type".
[[nodiscard]] JSONValue referenceSuggestion(const StoryboardReferenceCard &card);

// The receipt key of a draw, the same for every button that draws that reference (the batch, the card, the
// inspector), whatever model it picked: "ref:" and the proposal id through defaultsKeyPart (its SHA-256 hex: the id
// holds a NUL and a whole prompt, which must not enter a key). The paid action's key adds the account and the film.
[[nodiscard]] QString referenceReceiptKey(const QString &suggestionID);
// Whether a paid action's key is such a reference's key.
[[nodiscard]] bool isReferenceReceiptKey(const QString &key);

// The image model a draw uses: the one picked in the panel, else the project's, else the first offered; none.
[[nodiscard]] std::optional<QString> chosenImageProvider(const std::optional<QString> &picked,
    const std::optional<QString> &projectImageProvider, const std::vector<SceneImageEngine> &engines);
// The parameters of generate_reference: the suggestion, "image_provider" when there is a model, "replace_url" (the
// old picture's address) for a redraw.
[[nodiscard]] JSONValue::Object referenceDrawParameters(const JSONValue &suggestion,
    const std::optional<QString> &imageProvider, const std::optional<QUrl> &replaceURL);
// Whether the drawn picture has yet to reach the board: the proposal is still among the slots, or (a redraw) a card
// still shows the old picture.
[[nodiscard]] bool referenceStillWaiting(const StoryboardReferenceBoard &board, const JSONValue &suggestion,
    const std::optional<QUrl> &replaceURL);

// How a pricing pass takes one proposal's price: the credits to add, or the failure that ends the pass.
struct ReferencePriceStep {
    std::optional<double> credits;
    QString failure;

    bool operator==(const ReferencePriceStep &) const = default;
};
// An exact price or an estimate that is a finite number of at least 0 is taken; an unavailable price ends with its
// reason; anything else (no named price, a figure that cannot be a price) ends with "The server did not name a
// price for every reference. Nothing was started.".
[[nodiscard]] ReferencePriceStep referencePriceStep(const ScenePaidAction::Price &price);
// The total the person confirms: the sum of the whole credits each item sends as expected_cost.
[[nodiscard]] double referenceBatchTotal(const std::vector<double> &credits);
// "1 reference · 4 cr" / "3 references · 12 cr": the batch's row.
[[nodiscard]] QString referenceBatchSummary(qsizetype count, double total, const QString &language);

// The question that confirms a priced batch: its title, message and the confirming button's text with the whole
// credits the items send ("Draw 3 references · 30 cr").
struct ReferenceBatchQuestion {
    QString title;
    QString message;
    QString confirm;
    bool operator==(const ReferenceBatchQuestion &) const = default;
};
[[nodiscard]] ReferenceBatchQuestion referenceBatchQuestion(qsizetype count, double total, const QString &language);

// What the production view shows of its batch: a failure (until the next pricing pass), the pricing pass, or the
// run's progress ("Drawing references · 1 of 3"); nothing while idle.
struct ReferenceBatchProgress {
    QString text;
    bool running = false;
    bool failed = false;
    bool operator==(const ReferenceBatchProgress &) const = default;
};
[[nodiscard]] std::optional<ReferenceBatchProgress> referenceBatchProgress(bool busy, int done, qsizetype count,
    const std::optional<QString> &failure, const QString &language);

// Whether every priced proposal is still among the board's proposals; the items of a board read again without
// them are not drawn.
[[nodiscard]] bool referenceBatchStillProposed(const std::vector<StoryboardReferenceSlot> &priced,
    const std::vector<StoryboardReferenceSlot> &board);

} // namespace tessary
