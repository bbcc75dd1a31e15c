#pragma once

#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

// The service's catalogue of tools and effects as the program holds it. Entries are read leniently: every key but
// the identifier has a fixed fallback, a value of the wrong JSON kind counts as absent, and an entry without its
// identifier gives nothing (the lists skip it). Nothing here throws.
namespace tessary {

// The current values of a schema-built form, by field name.
using ToolFormValues = std::map<QString, JSONValue>;

// One tool of the catalogue.
struct CatalogTool {
    // How the catalogue opens the tool.
    struct Run {
        enum class Kind {
            // The entry stands for the named service tool, which may have a screen of the program's own.
            screen,
            // The tool runs through the run sheet's schema-built form.
            form,
        };
        Kind kind = Kind::form;
        // screen: the service tool's name.
        QString screen;

        [[nodiscard]] static Run form() { return {}; }
        [[nodiscard]] static Run screenFor(QString name) { return {Kind::screen, std::move(name)}; }
        bool operator==(const Run &) const = default;
    };

    // Never empty.
    QString id;
    QString group;
    // Through the application's string tables.
    QString title;
    QString summary;
    // A symbol name.
    QString icon;
    // The kind of result the service names ("image", "video", "text", ...).
    QString result;
    Run run;
    std::optional<QString> mcpTool;
    // The input schema exactly as sent (a JSON null included); absent only without the key.
    std::optional<JSONValue> schema;
    // The tariff line (toolPriceText); absent without a price, or with an array or null there.
    std::optional<QString> priceNote;
    // The price says the tool is free.
    bool isFree = false;
    // Credits per option value of the tool's priced choice field.
    std::map<QString, double> priceByChoice;
    // The service's own word on whether a run needs consent for a face or voice.
    std::optional<bool> faceConsentFlag;

    // One entry of a "tools" list; none without a non-empty "id" or when the entry is not an object.
    [[nodiscard]] static std::optional<CatalogTool> fromJSON(const JSONValue &entry);

    // The service's flag when it gave one; otherwise by the id ("lip_sync", "motion_control", or one holding
    // "face", "avatar", "lipsync" or "lip_", in any case).
    [[nodiscard]] bool needsFaceConsent() const;
    // Whether a run with these values costs nothing: a free tool, or the first shown choice field that the price
    // table prices has a chosen value (or default) that costs exactly 0.
    [[nodiscard]] bool isFreeRun(const ToolFormValues &values, const std::vector<ToolFormField> &fields) const;
    // The fields of the tool's form (none without a schema).
    [[nodiscard]] std::vector<ToolFormField> formFields() const;

    bool operator==(const CatalogTool &) const = default;
};

// One effect of the effects catalogue.
struct CatalogEffect {
    // Never empty.
    QString slug;
    QString name;
    QString tagline;
    QString category;
    // https only.
    std::optional<QUrl> thumbnail;
    std::optional<QUrl> previewVideo;
    std::optional<double> creditsEstimate;
    bool isNew = false;
    bool available = true;
    std::optional<QString> unavailableReason;
    bool requiresSubscription = false;
    std::optional<JSONValue> schema;

    // One entry of an "effects" list; none without a non-empty "slug" or when the entry is not an object.
    [[nodiscard]] static std::optional<CatalogEffect> fromJSON(const JSONValue &entry);
    [[nodiscard]] std::vector<ToolFormField> formFields() const;

    bool operator==(const CatalogEffect &) const = default;
};

// The entries of an object whose value is a finite number or a numeric text, as credits by key.
[[nodiscard]] std::map<QString, double> creditTable(const JSONValue::Object &object);

// The usable entries of a list, in order: the elements that decode, the others skipped.
[[nodiscard]] std::vector<CatalogTool> catalogTools(const JSONValue &list);
[[nodiscard]] std::vector<CatalogEffect> catalogEffects(const JSONValue &list);

} // namespace tessary
