/*
 * Describes a form as nested value types: the form owns steps, a step owns fields, and a field may
 * own options, an upload rule and a visibility condition. The usual order is fromJSON, then
 * isValid on the whole form, then use. Decoding alone does not enforce the limits, and a single
 * field can be checked only with the ids of the entire form.
 */
#pragma once

#include "Tessary/config/StrictDecoding.h"
#include "Tessary/mcp/JSONValue.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The new-storyboard form a workspace may carry: steps of fields whose answers become the arguments of the
// workspace's create-project tool.
namespace tessary {

// The order is tied to the table of names in the source file, which is indexed by these numbers.
// Add or move an enumerator in both places.
enum class StoryboardCreationFieldType {
    longText, text, choice, cards, chips, aspectRatio, styleGallery, mediaUpload, scale, stepper, duration, toggle
};

[[nodiscard]] QString rawValue(StoryboardCreationFieldType type);
[[nodiscard]] std::optional<StoryboardCreationFieldType> storyboardCreationFieldTypeFromRawValue(QStringView text);

struct StoryboardCreationOptionConfiguration {
    QString id;
    QString label;
    std::optional<QString> detail;
    std::optional<QString> symbol;
    std::optional<ConfigurationURL> thumbnailURL;
    std::optional<ConfigurationURL> videoURL;
    std::optional<QString> orientation;
    // Any JSON value, not just text, so an option can stand for a number or an object.
    JSONValue value;

    bool operator==(const StoryboardCreationOptionConfiguration &) const = default;
    [[nodiscard]] static StoryboardCreationOptionConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] bool isValid() const;
};

struct StoryboardCreationUploadConfiguration {
    // The ceiling for maximumBytes, itself still allowed. The LL suffix makes the multiplication
    // 64-bit.
    static constexpr qint64 kMaximumBytes = 300LL * 1024 * 1024;

    QString kind;
    qint64 maximumBytes = 0;
    QStringList allowedExtensions;
    QStringList allowedMIMETypes;
    QString emptyTitle;
    QString emptySubtitle;

    bool operator==(const StoryboardCreationUploadConfiguration &) const = default;
    [[nodiscard]] static StoryboardCreationUploadConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] bool isValid() const;
};

struct StoryboardCreationVisibilityConfiguration {
    // The id of another field of the form, not its argument name.
    QString field;
    JSONValue equals;

    bool operator==(const StoryboardCreationVisibilityConfiguration &) const = default;
    [[nodiscard]] static StoryboardCreationVisibilityConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

// One struct covers all field types, so which optionals are needed depends on type: options for
// choice, cards, chips, aspectRatio and styleGallery, both bounds for scale, stepper and duration,
// upload for mediaUpload.
struct StoryboardCreationFieldConfiguration {
    QString id;
    // Must be unique across the whole form, as must id.
    QString argument;
    StoryboardCreationFieldType type = StoryboardCreationFieldType::text;
    QString label;
    std::optional<QString> help;
    std::optional<QString> placeholder;
    bool required = false;
    JSONValue defaultValue;
    std::optional<std::vector<StoryboardCreationOptionConfiguration>> options;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> step;
    std::optional<QString> lowLabel;
    std::optional<QString> highLabel;
    std::optional<bool> allowsCustom;
    std::optional<QString> presentation;
    std::optional<StoryboardCreationUploadConfiguration> upload;
    std::optional<StoryboardCreationVisibilityConfiguration> visibleWhen;

    bool operator==(const StoryboardCreationFieldConfiguration &) const = default;
    [[nodiscard]] static StoryboardCreationFieldConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    // Pass the ids of all steps' fields; visibleWhen is looked up there.
    [[nodiscard]] bool isValid(const QSet<QString> &fieldIds) const;
};

struct StoryboardCreationStepConfiguration {
    QString id;
    QString title;
    QString subtitle;
    QString symbol;
    std::vector<StoryboardCreationFieldConfiguration> fields;

    bool operator==(const StoryboardCreationStepConfiguration &) const = default;
    [[nodiscard]] static StoryboardCreationStepConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

struct StoryboardCreationConfiguration {
    // 1 is the only version isValid accepts.
    qint64 version = 1;
    QString title;
    QString subtitle;
    QString submitLabel;
    std::optional<QString> secondarySubmitLabel;
    std::optional<std::map<QString, JSONValue>> secondarySubmitArguments;
    // Field ids. When set, it must name at least one field.
    std::optional<QStringList> requiredAnyOf;
    std::vector<StoryboardCreationStepConfiguration> steps;

    bool operator==(const StoryboardCreationConfiguration &) const = default;
    [[nodiscard]] static StoryboardCreationConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;

    // The fields of all steps, step by step, in order.
    [[nodiscard]] std::vector<StoryboardCreationFieldConfiguration> allFields() const;
    // Covers steps, fields, options and uploads in one call. It returns only yes or no, without
    // telling which rule failed.
    [[nodiscard]] bool isValid() const;
};

} // namespace tessary
