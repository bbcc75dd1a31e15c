/*
 * Turns the service's JSON lists of tools and effects into plain structs, and works out from a
 * tool whether a run is free or needs consent. Control goes from a list function to fromJSON for
 * each element, which reads members through the small lenient readers below. The schema is kept as
 * raw JSON and parsed when formFields is called; those fields then go into isFreeRun with the
 * form's current values.
 */
#include "Tessary/tools/runs/CatalogEntries.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/tools/runs/ToolPriceTexts.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// A plain text (ids, names the program matches): a string, a number in plain form, a bool.
std::optional<QString> plainMember(const JSONValue &entry, const char *key)
{
    const JSONValue *member = entry.find(key);
    return member ? member->plainText() : std::nullopt;
}

// A text shown to the person: a string, a number as the interface shows numbers, a bool.
std::optional<QString> shownMember(const JSONValue &entry, const char *key)
{
    const JSONValue *member = entry.find(key);
    return member ? member->stringValue() : std::nullopt;
}

// Stays optional so that a caller can tell a false from no answer: faceConsentFlag keeps that
// difference, while the effect's flags settle it with value_or.
std::optional<bool> boolMember(const JSONValue &entry, const char *key)
{
    const JSONValue *member = entry.find(key);
    return member ? member->asBool() : std::nullopt;
}

// A picture or clip of the catalogue: an https address, else none.
std::optional<QUrl> httpsMember(const JSONValue &entry, const char *key)
{
    const auto text = plainMember(entry, key);
    return text ? httpsURL(*text) : std::nullopt;
}

std::optional<double> finiteNumber(const JSONValue &value)
{
    const auto number = value.doubleValue();
    // NaN and infinity count as no number. A stored NaN would also make an entry unequal to its
    // own copy under the defaulted operator==.
    return number && std::isfinite(*number) ? number : std::nullopt;
}

} // namespace

std::map<QString, double> creditTable(const JSONValue::Object &object)
{
    std::map<QString, double> table;
    for (const auto &[key, value] : object) {
        if (const auto credits = finiteNumber(value))
            table.emplace(key, *credits);
    }
    return table;
}

std::optional<CatalogTool> CatalogTool::fromJSON(const JSONValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    // The identifier is read first because the title and the screen name below fall back to it.
    const auto id = plainMember(entry, "id");
    if (!id || id->isEmpty())
        return std::nullopt;
    CatalogTool tool;
    tool.id = *id;
    tool.group = plainMember(entry, "group").value_or(QString());
    tool.title = AppLanguage::localized(shownMember(entry, "title").value_or(*id));
    tool.summary = AppLanguage::localized(shownMember(entry, "summary").value_or(QString()));
    tool.icon = plainMember(entry, "icon").value_or(QStringLiteral("wand.and.stars"));
    tool.result = plainMember(entry, "result").value_or(QStringLiteral("image"));
    tool.mcpTool = plainMember(entry, "mcp_tool");
    // Only this exact text leaves the default form run. An entry with id "upscale" and no
    // "mcp_tool" name gets the screen "upscale", while mcpTool itself stays empty.
    if (plainMember(entry, "run") == QStringLiteral("mcp_tool"))
        tool.run = Run::screenFor(tool.mcpTool.value_or(*id));
    if (const JSONValue *schema = entry.find("schema"))
        tool.schema = *schema;
    const JSONValue *price = entry.find("price");
    // The pointer goes in before the object check, null included, so a price that is not an object
    // can still give a note.
    tool.priceNote = toolPriceText(price);
    if (price && price->isObject()) {
        tool.isFree = (*price)["kind"].plainText() == QStringLiteral("free");
        if (const auto *credits = (*price)["credits"].asObject())
            tool.priceByChoice = creditTable(*credits);
    }
    tool.faceConsentFlag = boolMember(entry, "face_consent");
    return tool;
}

bool CatalogTool::needsFaceConsent() const
{
    // The flag wins both ways: an id "face_swap" with the flag false needs no consent.
    if (faceConsentFlag)
        return *faceConsentFlag;
    const QString lower = id.toLower();
    if (lower == QLatin1String("lip_sync") || lower == QLatin1String("motion_control"))
        return true;
    // Matched anywhere in the lower-cased id: "Talking_Avatar" needs consent through "avatar".
    // "motion_control" holds none of these words, hence the whole-id test above.
    static const char *const words[] = {"face", "avatar", "lipsync", "lip_"};
    return std::any_of(std::begin(words), std::end(words), [&](const char *word) { return lower.contains(QLatin1String(word)); });
}

bool CatalogTool::isFreeRun(const ToolFormValues &values, const std::vector<ToolFormField> &fields) const
{
    if (isFree)
        return true;
    if (priceByChoice.empty())
        return false;
    // With prices {"480p": 0, "720p": 5}, a visible choice set to "480p" makes the run free and
    // "720p" does not. A hidden field has no say.
    for (const ToolFormField &field : visibleToolFormFields(fields, values)) {
        if (field.kind != ToolFormField::Kind::choice)
            continue;
        // One priced option is enough to make this the priced field; a choice with no option in
        // the table, such as a style, is passed over.
        const bool priced = std::any_of(field.options.begin(), field.options.end(),
            [&](const ToolFormField::Option &option) { return priceByChoice.count(option.value) > 0; });
        if (!priced)
            continue;
        // The first priced choice decides, by its value, else its default.
        const auto price = priceByChoice.find(currentToolFormText(field.name, fields, values).value_or(QString()));
        // Returns for the first priced field whatever the answer, so later ones are not looked at.
        // A value missing from the table counts as not free.
        return price != priceByChoice.end() && price->second == 0;
    }
    return false;
}

std::vector<ToolFormField> CatalogTool::formFields() const
{
    return schema ? parseToolFormFields(*schema) : std::vector<ToolFormField>();
}

std::optional<CatalogEffect> CatalogEffect::fromJSON(const JSONValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    // The slug is the one required member, and it stands in for a missing name.
    const auto slug = plainMember(entry, "slug");
    if (!slug || slug->isEmpty())
        return std::nullopt;
    CatalogEffect effect;
    effect.slug = *slug;
    effect.name = shownMember(entry, "name").value_or(*slug);
    effect.tagline = shownMember(entry, "tagline").value_or(QString());
    effect.category = plainMember(entry, "category").value_or(QString());
    effect.thumbnail = httpsMember(entry, "thumbnail_url");
    effect.previewVideo = httpsMember(entry, "preview_video_url");
    if (const JSONValue *estimate = entry.find("credits_estimate"))
        effect.creditsEstimate = finiteNumber(*estimate);
    effect.isNew = boolMember(entry, "is_new").value_or(false);
    // An effect is usable unless the service says false; a missing or non-boolean member leaves it
    // available.
    effect.available = boolMember(entry, "available").value_or(true);
    effect.unavailableReason = shownMember(entry, "unavailable_reason");
    effect.requiresSubscription = boolMember(entry, "requires_subscription").value_or(false);
    if (const JSONValue *schema = entry.find("schema"))
        effect.schema = *schema;
    return effect;
}

std::vector<ToolFormField> CatalogEffect::formFields() const
{
    return schema ? parseToolFormFields(*schema) : std::vector<ToolFormField>();
}

std::vector<CatalogTool> catalogTools(const JSONValue &list)
{
    std::vector<CatalogTool> tools;
    // Anything but an array gives an empty list. Identifiers are not compared, so two entries with
    // the same id both stay.
    if (const auto *entries = list.asArray()) {
        for (const JSONValue &entry : *entries) {
            if (auto tool = CatalogTool::fromJSON(entry))
                tools.push_back(std::move(*tool));
        }
    }
    return tools;
}

std::vector<CatalogEffect> catalogEffects(const JSONValue &list)
{
    std::vector<CatalogEffect> effects;
    if (const auto *entries = list.asArray()) {
        for (const JSONValue &entry : *entries) {
            if (auto effect = CatalogEffect::fromJSON(entry))
                effects.push_back(std::move(*effect));
        }
    }
    return effects;
}

} // namespace tessary
