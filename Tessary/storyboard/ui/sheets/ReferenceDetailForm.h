#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceCard.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessary {

// The form of the reference detail sheet, apart from its widgets: one board reference's label, description, asset
// type and purpose, saved or removed as a whole. Pure.
struct ReferenceDetailForm {
    StoryboardReferenceCard card;
    QString label;
    QString description;
    // Kept as they are even when the offered options do not list them.
    QString assetType;
    QString purpose;
    bool saving = false;

    // The fields as the card holds them.
    [[nodiscard]] static ReferenceDetailForm of(const StoryboardReferenceCard &card);

    // What the update tool's schema is read for, and what is offered when it names nothing, in this order.
    [[nodiscard]] static QStringList assetTypePath();
    [[nodiscard]] static QStringList purposePath();
    [[nodiscard]] static QStringList assetTypeFallback();
    [[nodiscard]] static QStringList purposeFallback();
    // The index of `value` among `options`; -1 (no entry chosen) for a value they do not list.
    [[nodiscard]] static int optionIndex(const QStringList &options, const QString &value);

    // A label that is not blank, and no save running.
    [[nodiscard]] bool canSave() const;
    // The header's title: the label as typed (blanks too), or the English "Reference" while it is empty (looked up
    // by the caller).
    [[nodiscard]] QString headerTitle() const;
    // The English sentence explaining the current purpose (looked up by the caller).
    [[nodiscard]] const char *purposeExplanation() const;

    // Why saving or removing cannot be done now, the English text of the buttons' tooltip; none when it can. Without
    // an open storyboard, without the card's picture, or without the tool the server would be asked with, the
    // operation would send nothing: the button says why instead of seeming to do nothing.
    [[nodiscard]] std::optional<QString> unavailableReason(bool storyboardOpen, bool toolOffered) const;
};

} // namespace tessary
