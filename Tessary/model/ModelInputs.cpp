/*
 * Reads, from a tool's input schema, what one model accepts for each argument, and applies it to
 * the capabilities of a video tool. ModelInputs::parse finds the model's entry and turns each
 * value into a Rule; values, accepts and resolutionChoices answer questions from those rules, and
 * apply uses the first two to overwrite capabilities. An argument without a rule gives an empty
 * optional throughout, meaning that the schema says nothing, which is different from a rule that
 * refuses it.
 */
#include "Tessary/model/ModelInputs.h"

#include <QRegularExpression>

#include <cmath>

namespace tessary {

namespace {

constexpr char kExtensionKey[] = "x-model-inputs";
constexpr char kCeilingsKey[] = "resolution_ceiling_by_aspect";

std::optional<ModelInputs::Rule> ruleFromNumber(double number)
{
    // Beyond the 64-bit range (or not a number at all) there is no sensible count: no rule.
    if (!std::isfinite(number) || number >= 9.2e18 || number <= -9.2e18)
        return std::nullopt;
    if (number <= 0)
        return ModelInputs::Rule::notTaken();
    // The range check above keeps this cast defined. 3.7 becomes at most 3, while 0.5 is cut to 0
    // and so counts as not taken below.
    const auto count = qint64(std::trunc(number));
    if (count <= 0)
        return ModelInputs::Rule::notTaken();
    return ModelInputs::Rule::atMost(count);
}

} // namespace

// The kind of JSON value picks the rule: true or false is taken or not taken, a number is a
// maximum, the text "required" is its own rule, a numeric text such as "4" is read like the
// number, and an array lists the allowed values. Null, objects and other texts give no rule.
std::optional<ModelInputs::Rule> ModelInputs::Rule::fromJSON(const JSONValue &json)
{
    if (const auto flag = json.asBool())
        return *flag ? taken() : notTaken();
    if (const auto number = json.asNumber())
        return ruleFromNumber(*number);
    if (const auto text = json.asString()) {
        if (*text == QLatin1String("required"))
            return required();
        if (const auto number = json.doubleValue())
            return ruleFromNumber(*number);
        return std::nullopt;
    }
    if (const auto *array = json.asArray()) {
        QStringList list;
        for (const auto &element : *array) {
            // Values go back to the tool as arguments: their plain text, never the locale's number form.
            if (element.isString() || element.isNumber() || element.isBool())
                list << *element.plainText();
        }
        return listOf(list);
    }
    return std::nullopt;
}

// The first property that carries the extension as an object decides: if the model is not listed
// there, the result is empty and later properties are not looked at.
std::optional<ModelInputs> ModelInputs::parse(const JSONValue &inputSchema, const QString &model)
{
    if (model.isEmpty())
        return std::nullopt;
    const JSONValue *properties = inputSchema.find(u"properties");
    if (!properties || !properties->asObject())
        return std::nullopt;
    for (const auto &[name, property] : *properties->asObject()) {
        const JSONValue *extension = property.find(QString::fromLatin1(kExtensionKey));
        if (!extension || !extension->asObject())
            continue;
        const JSONValue::Object &models = *extension->asObject();
        const JSONValue *entry = nullptr;
        if (const auto exact = models.find(model); exact != models.end() && exact->second.asObject()) {
            entry = &exact->second;
        } else {
            // No usable exact key, so the first key that differs at most in case is taken. If its
            // value is not an object, the parse ends without a result.
            for (const auto &[key, value] : models) {
                if (key.compare(model, Qt::CaseInsensitive) == 0) {
                    if (!value.asObject())
                        return std::nullopt;
                    entry = &value;
                    break;
                }
            }
        }
        if (!entry)
            return std::nullopt;
        ModelInputs inputs;
        for (const auto &[argument, value] : *entry->asObject()) {
            // Values that make no rule are left out, so their arguments count as not mentioned.
            // The table of ceilings is an object and drops out here in the same way; it is read
            // separately below.
            if (auto rule = Rule::fromJSON(value))
                inputs.rules.emplace(argument, std::move(*rule));
        }
        if (const JSONValue *ceilings = entry->find(QString::fromLatin1(kCeilingsKey)); ceilings && ceilings->asObject()) {
            for (const auto &[aspect, value] : *ceilings->asObject()) {
                if (value.isString() || value.isNumber() || value.isBool())
                    inputs.resolutionCeilings.emplace(aspect, *value.plainText());
            }
        }
        return inputs;
    }
    return std::nullopt;
}

// A list rule gives its list, and an argument not taken gives an empty list. A maximum, taken or
// required rule names no values, so it gives none, just like a missing rule.
std::optional<QStringList> ModelInputs::values(const QString &argument) const
{
    const auto found = rules.find(argument);
    if (found == rules.end())
        return std::nullopt;
    if (found->second.which == Rule::Case::values)
        return found->second.values;
    if (found->second.which == Rule::Case::notTaken)
        return QStringList();
    return std::nullopt;
}

// Cuts the list after the ceiling, which relies on the schema listing resolutions from lowest to
// highest. With 480p, 720p, 1080p and a ceiling of 720p for the aspect, 480p and 720p remain. A
// ceiling that is not in the list cuts nothing.
std::optional<QStringList> ModelInputs::resolutionChoices(const QString &aspect) const
{
    auto list = values(QStringLiteral("resolution"));
    if (!list)
        return std::nullopt;
    if (const auto ceiling = resolutionCeilings.find(aspect); ceiling != resolutionCeilings.end()) {
        const qsizetype index = list->indexOf(ceiling->second);
        if (index >= 0)
            return list->mid(0, index + 1);
    }
    return list;
}

std::optional<bool> ModelInputs::accepts(const QString &argument) const
{
    const auto found = rules.find(argument);
    if (found == rules.end())
        return std::nullopt;
    switch (found->second.which) {
    // An empty list allows no value, so the argument counts as not accepted.
    case Rule::Case::values:
        return !found->second.values.isEmpty();
    case Rule::Case::notTaken:
        return false;
    case Rule::Case::maximum:
    case Rule::Case::taken:
    case Rule::Case::required:
        break;
    }
    return true;
}

// Overwrites only what the rules speak of; capabilities without a rule keep the values they came
// with.
void ModelInputs::apply(VideoToolCapabilities &capabilities) const
{
    const auto flag = [this](const char *argument, bool &target, qint64 *maximum = nullptr) {
        const QString name = QString::fromLatin1(argument);
        const auto accepted = accepts(name);
        if (!accepted)
            return;
        target = *accepted;
        // accepts() gave an answer, so the rule exists and at() cannot throw. A 4 for
        // reference_image_urls turns the support on and sets the maximum to 4; a plain true turns
        // it on and keeps the earlier maximum.
        const auto &rule = rules.at(name);
        if (maximum && rule.which == Rule::Case::maximum && rule.maximum > 0)
            *maximum = rule.maximum;
    };
    flag("first_frame_url", capabilities.supportsFirstFrame);
    flag("last_frame_url", capabilities.supportsLastFrame);
    flag("source_video_url", capabilities.supportsSourceVideo);
    flag("reference_image_urls", capabilities.supportsReferenceImages, &capabilities.maximumReferenceImages);
    flag("reference_video_urls", capabilities.supportsReferenceVideos, &capabilities.maximumReferenceVideos);
    flag("reference_audio_urls", capabilities.supportsReferenceAudios, &capabilities.maximumReferenceAudios);
    flag("kling_elements", capabilities.supportsElements, &capabilities.maximumElements);
    flag("kling_voice_urls", capabilities.supportsVoiceReferences, &capabilities.maximumVoiceReferences);
    flag("generate_audio", capabilities.supportsNativeAudio);

    // An argument not taken arrives as an empty list, which turns the support off and clears the
    // choices. A rule without a list leaves both alone.
    if (const auto list = values(QStringLiteral("aspect_ratio"))) {
        capabilities.supportsAspectRatio = !list->isEmpty();
        capabilities.aspectRatios = *list;
    }
    if (const auto list = values(QStringLiteral("duration"))) {
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        capabilities.supportsDuration = !list->isEmpty();
        capabilities.durations.clear();
        for (const QString &entry : *list) {
            // Durations are whole seconds: entries such as "auto" or "5.5" are skipped.
            if (!wholeNumber.match(entry).hasMatch())
                continue;
            bool ok = false;
            const qint64 seconds = entry.toLongLong(&ok);
            // Digits beyond the 64-bit range pass the pattern but fail the conversion, and are
            // dropped.
            if (ok)
                capabilities.durations.push_back(seconds);
        }
    }
    if (const auto list = values(QStringLiteral("resolution"))) {
        capabilities.supportsResolution = !list->isEmpty();
        // Built apart from capabilities.resolutions, which is still searched in the loop. A value
        // already configured there keeps its whole entry, a new one is made from the value itself,
        // and the order is that of the schema.
        std::vector<StudioChoiceConfiguration> choices;
        for (const QString &value : *list) {
            const auto existing = std::find_if(capabilities.resolutions.begin(), capabilities.resolutions.end(),
                [&value](const StudioChoiceConfiguration &choice) { return choice.value == value; });
            choices.push_back(existing != capabilities.resolutions.end() ? *existing
                                                                         : StudioChoiceConfiguration{value, value, std::nullopt});
        }
        capabilities.resolutions = std::move(choices);
    }
}

} // namespace tessary
