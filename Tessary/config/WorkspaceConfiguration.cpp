/*
 * Reads, writes and checks the workspace section of the configuration, and turns its link
 * templates into project addresses. Most records here have one table of fields, which fromJSON and
 * toJSON both hand to the recordfields helpers, so a key is spelled once for both directions.
 * Reading and checking are separate steps: no fromJSON here calls isValid, so a caller that needs
 * the limits must call WorkspaceConfiguration::isValid, which goes on to the voice, story chat and
 * creation sections when they are present. The built-in voices are made in code and pass through
 * neither step.
 */
#include "Tessary/config/WorkspaceConfiguration.h"

#include "Tessary/config/RecordFields.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/config/TextRules.h"

namespace tessary {

using recordfields::field;

namespace {

// Compares code units with ASCII ranges, because QChar::isLetterOrNumber would also accept letters
// and digits of other scripts. "model-4.1_b" passes, "modèle" fails at "è".
bool isStoryChatModelIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_';
}

// Puts every key in a set and compares the sizes: keys a, b, a leave 2 entries for 3 values, so
// the result is false. An empty vector counts as distinct, and "A" and "a" are different keys.
template<typename T, typename Key>
bool distinct(const std::vector<T> &values, Key key)
{
    QSet<QString> seen;
    for (const auto &value : values)
        seen.insert(key(value));
    return seen.size() == qsizetype(values.size());
}

// Stands in for an isValid that the choice type doesn't have; the provider check below applies it
// to languages and genders alike.
bool isChoiceValid(const StoryboardVoiceChoiceConfiguration &choice)
{
    return hasLength(choice.id, 1, 40) && hasLength(choice.label, 1, 100);
}

} // namespace

// The result is filled by position, so the order here must follow the member order of the struct.
// Each model gets its own reader with the path handed in for that element, not the path of the
// whole section.
StoryChatOptionsConfiguration StoryChatOptionsConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.integer(u"version"), r.array(u"models", [](const JSONValue &model, const QString &modelPath) {
                const StrictReader m(model, modelPath);
                return Model{m.string(u"id"), m.string(u"label")};
            })};
}

// Written by hand, without a field table, so a changed key must be changed in fromJSON as well.
JSONValue StoryChatOptionsConfiguration::toJSON() const
{
    return ObjectWriter().set(QStringLiteral("version"), version).setArray(QStringLiteral("models"), models, [](const Model &model) {
        return ObjectWriter().set(QStringLiteral("id"), model.id).set(QStringLiteral("label"), model.label).value();
    });
}

bool StoryChatOptionsConfiguration::isValid() const
{
    // The empty list has to be refused here, since the distinctness test and the loop below would
    // both accept it.
    if (version != 1 || models.empty() || models.size() > 40)
        return false;
    if (!distinct(models, [](const Model &model) { return model.id; }))
        return false;
    for (const auto &model : models) {
        // The empty id needs its own test because all_of is true for an empty range. Since every
        // accepted character is a single code unit, size() is also the number of characters.
        if (model.id.isEmpty() || model.id.size() > 100 || !std::all_of(model.id.begin(), model.id.end(), isStoryChatModelIdCharacter))
            return false;
        if (!hasLength(model.label, 1, 100))
            return false;
    }
    return true;
}

// Pairs each JSON key with its member. A member added to the struct needs an entry here too, or it
// is neither read nor written.
constexpr std::tuple kWorkspaceStageFields{
    field(u"id", &WorkspaceStageConfiguration::id),
    field(u"label", &WorkspaceStageConfiguration::label),
    field(u"symbol", &WorkspaceStageConfiguration::symbol)};

WorkspaceStageConfiguration WorkspaceStageConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<WorkspaceStageConfiguration>(json, path, kWorkspaceStageFields);
}

JSONValue WorkspaceStageConfiguration::toJSON() const
{
    return recordfields::write(*this, kWorkspaceStageFields);
}

constexpr std::tuple kStoryboardVoiceChoiceFields{
    field(u"id", &StoryboardVoiceChoiceConfiguration::id),
    field(u"label", &StoryboardVoiceChoiceConfiguration::label)};

StoryboardVoiceChoiceConfiguration StoryboardVoiceChoiceConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardVoiceChoiceConfiguration>(json, path, kStoryboardVoiceChoiceFields);
}

JSONValue StoryboardVoiceChoiceConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardVoiceChoiceFields);
}

constexpr std::tuple kStoryboardPresetVoiceFields{
    field(u"id", &StoryboardPresetVoiceConfiguration::id),
    field(u"name", &StoryboardPresetVoiceConfiguration::name),
    field(u"detail", &StoryboardPresetVoiceConfiguration::detail),
    field(u"previewURL", &StoryboardPresetVoiceConfiguration::previewURL)};

StoryboardPresetVoiceConfiguration StoryboardPresetVoiceConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardPresetVoiceConfiguration>(json, path, kStoryboardPresetVoiceFields);
}

JSONValue StoryboardPresetVoiceConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardPresetVoiceFields);
}

// A missing detail or preview passes. A detail that is present may be empty, but a preview that is
// present must be https with a host.
bool StoryboardPresetVoiceConfiguration::isValid() const
{
    return hasLength(id, 1, 200) && hasLength(name, 1, 120) && (!detail || hasLength(*detail, 0, 200))
        && (!previewURL || isHTTPSWithHost(*previewURL));
}

constexpr std::tuple kStoryboardVoiceProviderFields{
    field(u"id", &StoryboardVoiceProviderConfiguration::id),
    field(u"label", &StoryboardVoiceProviderConfiguration::label),
    field(u"kind", &StoryboardVoiceProviderConfiguration::kind),
    field(u"catalogToolRole", &StoryboardVoiceProviderConfiguration::catalogToolRole),
    field(u"languages", &StoryboardVoiceProviderConfiguration::languages),
    field(u"genders", &StoryboardVoiceProviderConfiguration::genders),
    field(u"voices", &StoryboardVoiceProviderConfiguration::voices)};

StoryboardVoiceProviderConfiguration StoryboardVoiceProviderConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardVoiceProviderConfiguration>(json, path, kStoryboardVoiceProviderFields);
}

JSONValue StoryboardVoiceProviderConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardVoiceProviderFields);
}

// The kind decides which fields belong together. A "preset" provider brings its own voices and
// must not name a catalog tool role; a "catalog" provider must name one and may also list voices.
bool StoryboardVoiceProviderConfiguration::isValid() const
{
    if (!hasLength(id, 1, 80) || !hasLength(label, 1, 100))
        return false;
    // The comparison is exact, so "Preset" is refused.
    if (kind != u"preset" && kind != u"catalog")
        return false;
    // Only upper limits are tested at this point; a missing list passes, and whether voices may be
    // missing depends on the kind.
    if ((voices && voices->size() > 100) || (languages && languages->size() > 100) || (genders && genders->size() > 12))
        return false;
    if (kind == u"preset" && (!voices || voices->empty() || catalogToolRole))
        return false;
    if (kind == u"catalog" && (!catalogToolRole || !hasLength(*catalogToolRole, 1, 80)))
        return false;
    // Runs for both kinds, so voices listed by a catalog provider must be valid as well.
    if (voices && !std::all_of(voices->begin(), voices->end(), [](const auto &voice) { return voice.isValid(); }))
        return false;
    // Loops over pointers to the two optionals, which avoids copying the lists. This works because
    // both members have the same type.
    for (const auto *choices : {&languages, &genders}) {
        if (*choices && !std::all_of((*choices)->begin(), (*choices)->end(), isChoiceValid))
            return false;
    }
    return true;
}

constexpr std::tuple kStoryboardVoiceFields{
    field(u"version", &StoryboardVoiceConfiguration::version),
    field(u"synthesisModes", &StoryboardVoiceConfiguration::synthesisModes),
    field(u"providers", &StoryboardVoiceConfiguration::providers)};

StoryboardVoiceConfiguration StoryboardVoiceConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<StoryboardVoiceConfiguration>(json, path, kStoryboardVoiceFields);
}

JSONValue StoryboardVoiceConfiguration::toJSON() const
{
    return recordfields::write(*this, kStoryboardVoiceFields);
}

bool StoryboardVoiceConfiguration::isValid() const
{
    if (version != 1 || synthesisModes.isEmpty() || synthesisModes.size() > 16)
        return false;
    // A repeated mode shrinks the set: three modes with one repeated give 2 against 3, and the
    // configuration is refused.
    if (QSet<QString>(synthesisModes.begin(), synthesisModes.end()).size() != synthesisModes.size())
        return false;
    for (const auto &mode : synthesisModes) {
        if (!hasLength(mode, 1, 80))
            return false;
    }
    if (providers.empty() || providers.size() > 12)
        return false;
    // provider() returns the first match, so a second provider with the same id could never be
    // found.
    if (!distinct(providers, [](const auto &provider) { return provider.id; }))
        return false;
    return std::all_of(providers.begin(), providers.end(), [](const auto &provider) { return provider.isValid(); });
}

// The result points into the providers vector, so it holds only while this configuration lives and
// the vector isn't changed. An unknown id gives null, which callers must test for.
const StoryboardVoiceProviderConfiguration *StoryboardVoiceConfiguration::provider(const QString &id) const
{
    for (const auto &candidate : providers) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// Built on the first call and kept until the program ends, so the returned reference may be held.
// The language makes this first construction thread-safe.
const StoryboardVoiceConfiguration &StoryboardVoiceConfiguration::builtIn()
{
    static const StoryboardVoiceConfiguration configuration = [] {
        StoryboardVoiceConfiguration built;
        built.version = 1;
        built.synthesisModes = {QStringLiteral("video_voiceover"), QStringLiteral("voiceover"), QStringLiteral("voice_first"),
            QStringLiteral("first_last_frame")};

        StoryboardVoiceProviderConfiguration grok;
        grok.id = QStringLiteral("grok");
        grok.label = QStringLiteral("Grok");
        grok.kind = QStringLiteral("preset");
        // The columns are id, name and detail. The id also names the preview file: "eve" leads to
        // "/audio/voice_previews/eve.mp3" on the content host.
        const char *presets[][3] = {{"eve", "Eve", "Expressive"}, {"ara", "Ara", "Warm"}, {"rex", "Rex", "Confident"},
            {"sal", "Sal", "Grounded"}, {"leo", "Leo", "Bright"}, {"una", "Una", "Soft"}};
        // The optional must hold a vector before the loop pushes into it; using an empty optional
        // through -> is undefined.
        grok.voices.emplace();
        for (const auto &preset : presets) {
            const QString id = QString::fromLatin1(preset[0]);
            grok.voices->push_back({id, QString::fromLatin1(preset[1]), QString::fromLatin1(preset[2]),
                ConfigurationURL::parse(QStringLiteral("https://") + QLatin1String(kContentHost)
                    + QStringLiteral("/audio/voice_previews/") + id + QStringLiteral(".mp3"))});
        }

        // No voices are listed for this provider, which the "catalog" kind allows as long as a
        // tool role is named.
        StoryboardVoiceProviderConfiguration elevenLabs;
        elevenLabs.id = QStringLiteral("elevenlabs");
        elevenLabs.label = QStringLiteral("ElevenLabs");
        elevenLabs.kind = QStringLiteral("catalog");
        elevenLabs.catalogToolRole = QStringLiteral("listVoices");
        const char *languages[][2] = {{"en-US", "English (USA)"}, {"en-GB", "English (UK)"},
            {"en-AU", "English (Australia)"}, {"en-CA", "English (Canada)"}, {"ja", "Japanese"}, {"zh", "Chinese"},
            {"de", "German"}, {"hi", "Hindi"}, {"fr-FR", "French (France)"}, {"fr-CA", "French (Canada)"},
            {"ko", "Korean"}, {"pt-BR", "Portuguese (Brazil)"}, {"pt-PT", "Portuguese (Portugal)"}, {"it", "Italian"},
            {"es-ES", "Spanish (Spain)"}, {"es-MX", "Spanish (Mexico)"}, {"id", "Indonesian"}, {"nl", "Dutch"},
            {"tr", "Turkish"}, {"fil", "Filipino"}, {"pl", "Polish"}, {"sv", "Swedish"}, {"bg", "Bulgarian"},
            {"ro", "Romanian"}, {"ar-SA", "Arabic (Saudi Arabia)"}, {"ar-AE", "Arabic (UAE)"}, {"cs", "Czech"},
            {"el", "Greek"}, {"fi", "Finnish"}, {"hr", "Croatian"}, {"ms", "Malay"}, {"sk", "Slovak"},
            {"da", "Danish"}, {"ta", "Tamil"}, {"uk", "Ukrainian"}, {"ru", "Russian"}};
        // As with the voices above, the optional is given an empty vector before it is filled. The
        // 36 entries stay under the limit of 100 in isValid.
        elevenLabs.languages.emplace();
        for (const auto &language : languages)
            elevenLabs.languages->push_back({QString::fromLatin1(language[0]), QString::fromLatin1(language[1])});
        elevenLabs.genders = std::vector<StoryboardVoiceChoiceConfiguration>{
            {QStringLiteral("male"), QStringLiteral("Male")}, {QStringLiteral("female"), QStringLiteral("Female")}};

        built.providers = {std::move(grok), std::move(elevenLabs)};
        return built;
    }();
    return configuration;
}

constexpr std::tuple kWorkspaceFields{
    field(u"storyChat", &WorkspaceConfiguration::storyChat),
    field(u"id", &WorkspaceConfiguration::id),
    field(u"kind", &WorkspaceConfiguration::kind),
    field(u"title", &WorkspaceConfiguration::title),
    field(u"providerId", &WorkspaceConfiguration::providerId),
    field(u"enabled", &WorkspaceConfiguration::enabled),
    field(u"requiredTools", &WorkspaceConfiguration::requiredTools),
    field(u"tools", &WorkspaceConfiguration::tools),
    field(u"projectURLTemplates", &WorkspaceConfiguration::projectURLTemplates),
    field(u"voice", &WorkspaceConfiguration::voice),
    field(u"stages", &WorkspaceConfiguration::stages),
    field(u"creation", &WorkspaceConfiguration::creation)};

WorkspaceConfiguration WorkspaceConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<WorkspaceConfiguration>(json, path, kWorkspaceFields);
}

JSONValue WorkspaceConfiguration::toJSON() const
{
    return recordfields::write(*this, kWorkspaceFields);
}

// Stops at the first broken rule and reports only that something failed, not what. The provider
// must be among the ids passed in, so these have to be gathered before workspaces are checked.
bool WorkspaceConfiguration::isValid(const QSet<QUuid> &providerIds) const
{
    // Only the id must be filled; kind and title may be empty.
    if (!hasLength(id, 1, 80) || !hasLength(kind, 0, 80) || !hasLength(title, 0, 120))
        return false;
    if (!providerIds.contains(providerId))
        return false;
    if (requiredTools.size() > 32 || tools.size() > 64)
        return false;
    if (stages.size() > 16 || !distinct(stages, [](const auto &stage) { return stage.id; }))
        return false;
    for (const auto &tool : requiredTools) {
        if (!isToolNameToken(tool))
            return false;
    }
    for (const auto &[role, tool] : tools) {
        if (!isToolNameToken(tool))
            return false;
    }
    if (projectURLTemplates) {
        if (projectURLTemplates->size() > 32)
            return false;
        for (const auto &[key, templateText] : *projectURLTemplates) {
            // A template without "{id}" would give the same address for every project, so it is
            // refused.
            if (!hasLength(key, 1, 80) || !hasLength(templateText, 0, 500) || !templateText.contains(u"{id}"))
                return false;
            // The address can be judged only with the placeholder filled, so a sample id is put
            // in: "/edit/{id}" is tested as "/edit/project". The replacement works on a copy
            // because QString::replace changes its string in place.
            auto url = ConfigurationURL::parse(QString(templateText).replace(QStringLiteral("{id}"), QStringLiteral("project")));
            if (!url || !isHTTPSWithHost(*url))
                return false;
        }
    }
    if (voice && !voice->isValid())
        return false;
    if (storyChat && !storyChat->isValid())
        return false;
    // The creation section is optional, so its absence is valid.
    return !creation || creation->isValid();
}

// The id is checked before it goes into the template, so it can't bring a slash, a question mark
// or a dot that would change the shape of the address.
std::optional<QUrl> WorkspaceConfiguration::projectURL(const QString &projectId, const QString &key) const
{
    if (!hasLength(projectId, 0, 200) || !isNameToken(projectId))
        return std::nullopt;
    if (!projectURLTemplates || projectURLTemplates->empty())
        return std::nullopt;
    // A key without its own template falls back to "default": with templates for "edit" and
    // "default", the key "share" uses the second. Without either there is no address.
    auto found = projectURLTemplates->find(key);
    if (found == projectURLTemplates->end())
        found = projectURLTemplates->find(QStringLiteral("default"));
    if (found == projectURLTemplates->end())
        return std::nullopt;
    // Checked again with the real id, because nothing here requires that isValid was called on
    // this configuration first.
    auto url = ConfigurationURL::parse(QString(found->second).replace(QStringLiteral("{id}"), projectId));
    if (!url || !isHTTPSWithHost(*url))
        return std::nullopt;
    return url->url;
}

} // namespace tessary
