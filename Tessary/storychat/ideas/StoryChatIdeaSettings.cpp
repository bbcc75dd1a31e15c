/*
 * Maps the five film settings between three forms: the project document of the service, the
 * parameters of its update action, and the record kept on this computer. Reading a project is
 * lenient and falls back to defaults, while reading the stored form is strict and fails as a
 * whole. The two use different key names, so their readers cannot stand in for each other.
 */
#include "Tessary/storychat/ideas/StoryChatIdeaSettings.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

namespace tessary {

namespace {

// A setting goes back to the service as it came: strings as they are, numbers in plain form.
void readSetting(const JSONValue::Object &object, const char *key, QString &setting)
{
    // The setting is written only when a text was found, so it must already hold its default when
    // this is called.
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end())
        return;
    if (const auto text = found->second.plainText())
        setting = *text;
}

} // namespace

StoryChatIdeaSettings StoryChatIdeaSettings::fromProject(const JSONValue::Object &project)
{
    StoryChatIdeaSettings settings;
    readSetting(project, "aspect_ratio", settings.aspect);
    readSetting(project, "language", settings.language);
    const auto metadata = project.find(QStringLiteral("metadata"));
    if (metadata != project.end()) {
        // Without a metadata object the style, model and effort keep their defaults, and the
        // aspect and language read above still count.
        if (const JSONValue::Object *members = metadata->second.asObject()) {
            readSetting(*members, "style", settings.style);
            readSetting(*members, "scenario_model", settings.model);
            readSetting(*members, "ai_effort", settings.effort);
        }
    }
    return settings;
}

JSONValue::Object StoryChatIdeaSettings::parameters(const StoryChatIdeaSettings &saved) const
{
    // With 9:16 and "ru" saved and 16:9 and "ru" chosen, only "aspect_ratio" is entered. An empty
    // result means that no update action is needed, and Save::steps then leaves it out.
    JSONValue::Object changed;
    if (aspect != saved.aspect)
        changed.insert_or_assign(QStringLiteral("aspect_ratio"), JSONValue(aspect));
    if (language != saved.language)
        changed.insert_or_assign(QStringLiteral("language"), JSONValue(language));
    if (style != saved.style)
        changed.insert_or_assign(QStringLiteral("style"), JSONValue(style));
    if (model != saved.model && !model.isEmpty())
        changed.insert_or_assign(QStringLiteral("scenario_model"), JSONValue(model));
    return changed;
}

JSONValue StoryChatIdeaSettings::toJSON() const
{
    return JSONValue::object({{QStringLiteral("aspect"), aspect}, {QStringLiteral("language"), language},
        {QStringLiteral("style"), style}, {QStringLiteral("model"), model}, {QStringLiteral("effort"), effort}});
}

StoryChatIdeaSettings StoryChatIdeaSettings::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "StoryChatIdeaSettings");
    // The values are matched to the fields by position: aspect, language, style, model, effort.
    // All are strings, so a changed order of the fields would still compile and silently swap
    // settings.
    return StoryChatIdeaSettings{reader.string("aspect"), reader.string("language"), reader.string("style"),
        reader.string("model"), reader.string("effort")};
}

std::optional<StoryChatIdeaSettings> StoryChatIdeaSettings::fromJSON(const JSONValue &value)
{
    return decodedOrNone<StoryChatIdeaSettings>(value);
}

} // namespace tessary
