/*
 * Holds the editable copy of a board reference's values and the rules that decide what can be
 * saved and which texts are shown. of() fills it from the card, the sheet writes each edit into
 * it, and the untouched card stays beside the edits to identify the reference.
 */
#include "Tessary/storyboard/ui/sheets/ReferenceDetailForm.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

namespace tessary {

ReferenceDetailForm ReferenceDetailForm::of(const StoryboardReferenceCard &card)
{
    ReferenceDetailForm form;
    form.card = card;
    form.label = card.title;
    form.description = card.description;
    form.assetType = card.kind;
    form.purpose = card.purpose;
    return form;
}

QStringList ReferenceDetailForm::assetTypePath()
{
    return {QStringLiteral("properties"), QStringLiteral("asset_type"), QStringLiteral("enum")};
}

QStringList ReferenceDetailForm::purposePath()
{
    return {QStringLiteral("properties"), QStringLiteral("reference_purpose"), QStringLiteral("enum")};
}

QStringList ReferenceDetailForm::assetTypeFallback()
{
    return {QStringLiteral("location"), QStringLiteral("prop"), QStringLiteral("vehicle"),
        QStringLiteral("style_reference"), QStringLiteral("character"), QStringLiteral("general")};
}

QStringList ReferenceDetailForm::purposeFallback()
{
    return {QStringLiteral("primary_environment"), QStringLiteral("continuity_only"), QStringLiteral("set_detail"),
        QStringLiteral("style_only")};
}

// With the fallback types "prop" gives 1, while an empty or unknown value gives -1.
int ReferenceDetailForm::optionIndex(const QStringList &options, const QString &value)
{
    return int(options.indexOf(value));
}

bool ReferenceDetailForm::canSave() const
{
    // A label of two spaces cannot be saved, though headerTitle() still shows it as typed.
    return !saving && nonEmptyTrimmed(label).has_value();
}

QString ReferenceDetailForm::headerTitle() const
{
    return label.isEmpty() ? QStringLiteral("Reference") : label;
}

const char *ReferenceDetailForm::purposeExplanation() const
{
    if (purpose == u"continuity_only")
        return "Keeps materials, palette and spatial continuity without introducing another location.";
    if (purpose == u"set_detail")
        return "Treats the image as a detail of the existing environment.";
    if (purpose == u"style_only")
        return "Uses palette and finish only; objects and location are not copied.";
    // Reached for "primary_environment" and also for an empty or unlisted purpose.
    return "Defines the principal environment used by the selected scenes.";
}

// The first obstacle wins: with no open storyboard and no picture, only the storyboard is named.
std::optional<QString> ReferenceDetailForm::unavailableReason(bool storyboardOpen, bool toolOffered) const
{
    if (!storyboardOpen)
        return QStringLiteral("Open the storyboard again to change its references.");
    if (!card.imageURL)
        return QStringLiteral("This reference has no picture, so the board cannot name it.");
    if (!toolOffered)
        return QStringLiteral("The service does not offer this change for board references.");
    return std::nullopt;
}

} // namespace tessary
