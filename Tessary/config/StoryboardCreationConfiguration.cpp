/*
 * Reads, writes and checks the form for a new storyboard. Decoding and checking are separate
 * passes: fromJSON throws when a member is missing or has the wrong type, while limits and cross
 * references are tested only by isValid, which fromJSON does not call. Small records share one
 * member table between reading and writing; the field record and the form itself are spelled out
 * in both directions, so a new member there needs a line in each. Validation runs from the top
 * down, as the form gathers the ids of its fields and hands them to each field's own check.
 */
#include "Tessary/config/StoryboardCreationConfiguration.h"

#include "Tessary/config/RecordFields.h"
#include "Tessary/config/TextRules.h"

#include <array>

namespace tessary {

using recordfields::field;

namespace {

// The position of a name is the number of its enumerator: "cards" stands at index 3 and
// StoryboardCreationFieldType::cards is 3. Both lists must change together, in the same order, and
// the size 12 with them.
constexpr std::array<const char *, 12> kFieldTypeNames{"longText", "text", "choice", "cards", "chips", "aspectRatio",
    "styleGallery", "mediaUpload", "scale", "stepper", "duration", "toggle"};

// At most `maximum` characters (empty allowed).
bool atMostCharacters(QStringView text, qsizetype maximum)
{
    return hasLength(text, 0, maximum);
}

// An absent text passes; only a text that is present is measured.
bool optionalAtMost(const std::optional<QString> &text, qsizetype maximum)
{
    return !text || atMostCharacters(*text, maximum);
}

// Has the signature StrictReader::record expects of a reader. An unknown name throws with the path
// of the member, so the dereference at the end happens only with a value.
StoryboardCreationFieldType readFieldType(const JSONValue &json, const QString &path)
{
    const QString text = decoding::readString(json, path);
    auto type = storyboardCreationFieldTypeFromRawValue(text);
    if (!type)
        decoding::fail(path, QStringLiteral("unknown field type \"%1\"").arg(text));
    return *type;
}

} // namespace

// The enumerator is used directly as an index, so type must be one of the declared enumerators.
QString rawValue(StoryboardCreationFieldType type)
{
    return QString::fromLatin1(kFieldTypeNames[size_t(type)]);
}

// The reverse of rawValue. The comparison is case-sensitive: "longText" gives a type, "longtext"
// gives std::nullopt.
std::optional<StoryboardCreationFieldType> storyboardCreationFieldTypeFromRawValue(QStringView text)
{
    for (size_t index = 0; index < kFieldTypeNames.size(); ++index) {
        if (text == QLatin1String(kFieldTypeNames[index]))
            return StoryboardCreationFieldType(index);
    }
    return std::nullopt;
}

// One table serves both fromJSON and toJSON, which keeps the two in step. A member left out here
// would be neither read nor written, although operator== would still compare it.
constexpr std::tuple kStoryboardCreationOptionFields{
    field(u"id", &StoryboardCreationOptionConfiguration::id),
    field(u"label", &StoryboardCreationOptionConfiguration::label),
    field(u"detail", &StoryboardCreationOptionConfiguration::detail),
    field(u"symbol", &StoryboardCreationOptionConfiguration::symbol),
    field(u"thumbnailURL", &StoryboardCreationOptionConfiguration::thumbnailURL),
    field(u"videoURL", &StoryboardCreationOptionConfiguration::videoURL),
    field(u"orientation", &StoryboardCreationOptionConfiguration::orientation),
    field(u"value", &StoryboardCreationOptionConfiguration::value)};

StoryboardCreationOptionConfiguration StoryboardCreationOptionConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardCreationOptionConfiguration>(json, path, kStoryboardCreationOptionFields);
}

JSONValue StoryboardCreationOptionConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardCreationOptionFields);
}

bool StoryboardCreationOptionConfiguration::isValid() const
{
    // The id and label must not be empty; detail may be absent or empty.
    if (!hasLength(id, 1, 100) || !hasLength(label, 1, 160) || !optionalAtMost(detail, 400))
        return false;
    // Both addresses may be absent, but one that is given has to pass isHTTPS.
    if ((thumbnailURL && !isHTTPS(*thumbnailURL)) || (videoURL && !isHTTPS(*videoURL)))
        return false;
    // No orientation is fine; otherwise only these three lower-case words pass.
    return !orientation || *orientation == u"portrait" || *orientation == u"landscape" || *orientation == u"square";
}

constexpr std::tuple kStoryboardCreationUploadFields{
    field(u"kind", &StoryboardCreationUploadConfiguration::kind),
    field(u"maximumBytes", &StoryboardCreationUploadConfiguration::maximumBytes),
    field(u"allowedExtensions", &StoryboardCreationUploadConfiguration::allowedExtensions),
    field(u"allowedMIMETypes", &StoryboardCreationUploadConfiguration::allowedMIMETypes),
    field(u"emptyTitle", &StoryboardCreationUploadConfiguration::emptyTitle),
    field(u"emptySubtitle", &StoryboardCreationUploadConfiguration::emptySubtitle)};

StoryboardCreationUploadConfiguration StoryboardCreationUploadConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardCreationUploadConfiguration>(json, path, kStoryboardCreationUploadFields);
}

JSONValue StoryboardCreationUploadConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardCreationUploadFields);
}

// Checks the upload limits on their own. It is reached through the owning field, and only when
// that field is a mediaUpload.
bool StoryboardCreationUploadConfiguration::isValid() const
{
    if (kind != u"image" && kind != u"video" && kind != u"audio")
        return false;
    // Both ends are included: 1 byte up to 300 * 1024 * 1024 = 314572800 bytes.
    if (maximumBytes < 1 || maximumBytes > kMaximumBytes)
        return false;
    // Between 1 and 16 entries. An empty list is rejected, so it cannot be used to mean "any
    // extension".
    if (allowedExtensions.isEmpty() || allowedExtensions.size() > 16)
        return false;
    for (const auto &extension : allowedExtensions) {
        if (!hasLength(extension, 1, 12))
            return false;
    }
    if (allowedMIMETypes.isEmpty() || allowedMIMETypes.size() > 16)
        return false;
    for (const auto &type : allowedMIMETypes) {
        // The slash is the one test of form: "image/png" passes, "png" does not.
        if (!type.contains(u'/') || !atMostCharacters(type, 80))
            return false;
    }
    return hasLength(emptyTitle, 1, 160) && atMostCharacters(emptySubtitle, 400);
}

constexpr std::tuple kStoryboardCreationVisibilityFields{
    field(u"field", &StoryboardCreationVisibilityConfiguration::field),
    field(u"equals", &StoryboardCreationVisibilityConfiguration::equals)};

StoryboardCreationVisibilityConfiguration StoryboardCreationVisibilityConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardCreationVisibilityConfiguration>(json, path, kStoryboardCreationVisibilityFields);
}

JSONValue StoryboardCreationVisibilityConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardCreationVisibilityFields);
}

// Reads the members one after another. The first bad one throws, so a caller never gets a
// half-filled field.
StoryboardCreationFieldConfiguration StoryboardCreationFieldConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    StoryboardCreationFieldConfiguration f;
    f.id = r.string(u"id");
    f.argument = r.string(u"argument");
    f.type = r.record(u"type", readFieldType);
    f.label = r.string(u"label");
    // For the optional members, a missing key and an explicit null both give std::nullopt. A value
    // of the wrong type still throws.
    f.help = r.optionalString(u"help");
    f.placeholder = r.optionalString(u"placeholder");
    f.required = r.boolean(u"required");
    // Uses value() and not one of the typed readers, because null is allowed here. The key itself
    // must be present: "defaultValue": null decodes, leaving the member out throws.
    f.defaultValue = r.value(u"defaultValue");
    f.options = r.optionalArray(u"options", &StoryboardCreationOptionConfiguration::fromJSON);
    f.minimum = r.optionalNumber(u"minimum");
    f.maximum = r.optionalNumber(u"maximum");
    f.step = r.optionalNumber(u"step");
    f.lowLabel = r.optionalString(u"lowLabel");
    f.highLabel = r.optionalString(u"highLabel");
    f.allowsCustom = r.optionalBoolean(u"allowsCustom");
    f.presentation = r.optionalString(u"presentation");
    f.upload = r.optionalRecord(u"upload", &StoryboardCreationUploadConfiguration::fromJSON);
    f.visibleWhen = r.optionalRecord(u"visibleWhen", &StoryboardCreationVisibilityConfiguration::fromJSON);
    return f;
}

JSONValue StoryboardCreationFieldConfiguration::toJSON() const
{
    ObjectWriter w;
    // defaultValue is written even when it is null, since fromJSON insists on the key. Skipping it
    // would produce a document that cannot be read back.
    w.set(QStringLiteral("id"), id)
        .set(QStringLiteral("argument"), argument)
        .set(QStringLiteral("type"), rawValue(type))
        .set(QStringLiteral("label"), label)
        .setOptional(QStringLiteral("help"), help)
        .setOptional(QStringLiteral("placeholder"), placeholder)
        .set(QStringLiteral("required"), required)
        .set(QStringLiteral("defaultValue"), defaultValue)
        .setOptionalArray(QStringLiteral("options"), options, [](const auto &option) { return option.toJSON(); })
        .setOptional(QStringLiteral("minimum"), minimum)
        .setOptional(QStringLiteral("maximum"), maximum)
        .setOptional(QStringLiteral("step"), step)
        .setOptional(QStringLiteral("lowLabel"), lowLabel)
        .setOptional(QStringLiteral("highLabel"), highLabel)
        .setOptional(QStringLiteral("allowsCustom"), allowsCustom)
        .setOptional(QStringLiteral("presentation"), presentation);
    // Absent records leave no key behind, which fromJSON turns back into std::nullopt.
    if (upload)
        w.set(QStringLiteral("upload"), upload->toJSON());
    if (visibleWhen)
        w.set(QStringLiteral("visibleWhen"), visibleWhen->toJSON());
    return w;
}

// fieldIds must already hold the ids of all fields in the form, not only those of the same step,
// or a valid visibleWhen would be refused. General rules come first, then those that depend on the
// type.
bool StoryboardCreationFieldConfiguration::isValid(const QSet<QString> &fieldIds) const
{
    if (!hasLength(id, 1, 80) || !hasLength(label, 1, 140))
        return false;
    if (!atMostCharacters(argument, 128) || !isNameToken(argument))
        return false;
    // These three argument names are reserved, so no form field can supply them. The match is
    // exact and case-sensitive.
    if (argument == u"op_id" || argument == u"confirm" || argument == u"expected_cost")
        return false;
    // The limit of 96 options holds for any type, even one such as text that needs no options.
    if (!optionalAtMost(help, 500) || !optionalAtMost(placeholder, 300) || (options && options->size() > 96))
        return false;
    if (presentation && *presentation != u"inline" && *presentation != u"disclosure")
        return false;
    // Compared only when both are given, and equal bounds are allowed: 5 and 5 pass, 10 and 5
    // fail.
    if (minimum && maximum && *minimum > *maximum)
        return false;
    // Written as a negated range so that NaN is refused too: both comparisons are false for it,
    // and the negation makes the test true. Turning it into "< 0.001 || > 10000" would let NaN
    // through.
    if (step && !(*step >= 0.001 && *step <= 10000))
        return false;
    // The field referred to may sit in an earlier or a later step.
    if (visibleWhen && !fieldIds.contains(visibleWhen->field))
        return false;
    switch (type) {
    case StoryboardCreationFieldType::longText:
    case StoryboardCreationFieldType::text:
    case StoryboardCreationFieldType::toggle:
        return true;
    case StoryboardCreationFieldType::mediaUpload:
        return upload && upload->isValid();
    // Numeric inputs need both bounds; step stays optional.
    case StoryboardCreationFieldType::scale:
    case StoryboardCreationFieldType::stepper:
    case StoryboardCreationFieldType::duration:
        return minimum && maximum;
    case StoryboardCreationFieldType::choice:
    case StoryboardCreationFieldType::cards:
    case StoryboardCreationFieldType::chips:
    case StoryboardCreationFieldType::aspectRatio:
    case StoryboardCreationFieldType::styleGallery: {
        if (!options || options->empty())
            return false;
        // A set drops repeats, so comparing sizes finds them: the ids a, b, a leave 2 entries for
        // 3 options, and the field is rejected.
        QSet<QString> optionIds;
        for (const auto &option : *options) {
            if (!option.isValid())
                return false;
            optionIds.insert(option.id);
        }
        return optionIds.size() == qsizetype(options->size());
    }
    }
    // Every enumerator returns inside the switch, so only a value outside the enum gets here.
    return false;
}

constexpr std::tuple kStoryboardCreationStepFields{
    field(u"id", &StoryboardCreationStepConfiguration::id),
    field(u"title", &StoryboardCreationStepConfiguration::title),
    field(u"subtitle", &StoryboardCreationStepConfiguration::subtitle),
    field(u"symbol", &StoryboardCreationStepConfiguration::symbol),
    field(u"fields", &StoryboardCreationStepConfiguration::fields)};

StoryboardCreationStepConfiguration StoryboardCreationStepConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardCreationStepConfiguration>(json, path, kStoryboardCreationStepFields);
}

JSONValue StoryboardCreationStepConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardCreationStepFields);
}

// The version is read but not judged here. A document with version 2 decodes, and isValid then
// refuses it.
StoryboardCreationConfiguration StoryboardCreationConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    StoryboardCreationConfiguration c;
    c.version = r.integer(u"version");
    c.title = r.string(u"title");
    c.subtitle = r.string(u"subtitle");
    c.submitLabel = r.string(u"submitLabel");
    c.secondarySubmitLabel = r.optionalString(u"secondarySubmitLabel");
    // Each argument is kept as the JSON value it is, so strings, numbers and nested objects are
    // all possible. The path goes unused because nothing in the lambda can fail.
    c.secondarySubmitArguments = r.optionalObjectMap(u"secondarySubmitArguments",
        [](const JSONValue &value, const QString &) { return value; });
    c.requiredAnyOf = r.optionalStringArray(u"requiredAnyOf");
    c.steps = r.array(u"steps", &StoryboardCreationStepConfiguration::fromJSON);
    return c;
}

JSONValue StoryboardCreationConfiguration::toJSON() const
{
    ObjectWriter w;
    w.set(QStringLiteral("version"), version)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("subtitle"), subtitle)
        .set(QStringLiteral("submitLabel"), submitLabel)
        .setOptional(QStringLiteral("secondarySubmitLabel"), secondarySubmitLabel)
        .setOptional(QStringLiteral("requiredAnyOf"), requiredAnyOf)
        .setArray(QStringLiteral("steps"), steps, [](const auto &step) { return step.toJSON(); });
    // Copied entry by entry into the JSON object type. A map that is set but empty is still
    // written, as {}, and so stays distinct from an absent one.
    if (secondarySubmitArguments)
        w.set(QStringLiteral("secondarySubmitArguments"), JSONValue(JSONValue::Object(secondarySubmitArguments->begin(), secondarySubmitArguments->end())));
    return w;
}

// Returns copies, so changing the result leaves the form as it was.
std::vector<StoryboardCreationFieldConfiguration> StoryboardCreationConfiguration::allFields() const
{
    std::vector<StoryboardCreationFieldConfiguration> fields;
    for (const auto &step : steps)
        fields.insert(fields.end(), step.fields.begin(), step.fields.end());
    return fields;
}

// The cheap checks on the form come first. The id sets are then built from all fields before the
// checks that look things up in them.
bool StoryboardCreationConfiguration::isValid() const
{
    if (version != 1)
        return false;
    if (!hasLength(title, 1, 120) || !atMostCharacters(subtitle, 400) || !hasLength(submitLabel, 1, 80))
        return false;
    if (secondarySubmitLabel && !atMostCharacters(*secondarySubmitLabel, 80))
        return false;
    if (secondarySubmitArguments && secondarySubmitArguments->size() > 12)
        return false;
    if (steps.empty() || steps.size() > 8)
        return false;
    // Step ids must be unique, tested by the same size comparison as for option ids.
    QSet<QString> stepIds;
    for (const auto &step : steps)
        stepIds.insert(step.id);
    if (stepIds.size() != qsizetype(steps.size()))
        return false;
    const auto fields = allFields();
    // This total works along with the limit of 16 fields per step below: three full steps already
    // reach 48, so a form of eight steps has room for six fields each on average.
    if (fields.size() > 48)
        return false;
    QSet<QString> fieldIds;
    // Arguments must be unique as well as ids. The answers become tool arguments by name, so two
    // fields sharing a name would compete for one value.
    QSet<QString> arguments;
    for (const auto &field : fields) {
        fieldIds.insert(field.id);
        arguments.insert(field.argument);
    }
    if (fieldIds.size() != qsizetype(fields.size()) || arguments.size() != qsizetype(fields.size()))
        return false;
    // Absent means there is no such rule, while an empty list is an error. The entries are field
    // ids, not argument names, so a field with id "idea" and argument "prompt" is listed as
    // "idea".
    if (requiredAnyOf) {
        if (requiredAnyOf->isEmpty())
            return false;
        for (const auto &id : *requiredAnyOf) {
            if (!fieldIds.contains(id))
                return false;
        }
    }
    for (const auto &step : steps) {
        // A step without fields passes, as only the upper limit is tested.
        if (!hasLength(step.id, 1, 80) || step.title.isEmpty() || step.fields.size() > 16)
            return false;
    }
    // The set is complete by now, so a visibleWhen can be resolved whatever the order of the
    // fields.
    return std::all_of(fields.begin(), fields.end(), [&](const auto &field) { return field.isValid(fieldIds); });
}

} // namespace tessary
