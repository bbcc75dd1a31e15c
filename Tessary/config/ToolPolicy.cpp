/*
 * Decodes tool policies and video capability settings, checks the limits of the latter, and
 * applies both to the tools a server offers. Each optional setting that is absent means "leave the
 * existing value alone", and this runs through decoding, validation and `applyTo`. A policy is
 * found by tool name; it can hide the tool, change its description or schema, and supply argument
 * names that go ahead of the routing ones. `isValid` and `applyTo` are separate steps, and
 * `applyTo` does not check the limits itself.
 */
#include "Tessary/config/ToolPolicy.h"

#include "Tessary/config/StrictDecoding.h"

#include <algorithm>

namespace tessary {

namespace {

// An absent value passes, and both bounds are included.
bool withinRange(const std::optional<qint64> &value, qint64 minimum, qint64 maximum)
{
    return !value || (*value >= minimum && *value <= maximum);
}

// An absent list passes. The cast lets the same test serve Qt lists, whose size is signed, and
// standard vectors, whose size is not.
template<typename T>
bool atMost(const std::optional<T> &list, size_t maximum)
{
    return !list || size_t(list->size()) <= maximum;
}

const auto kChoiceToJSON = [](const StudioChoiceConfiguration &choice) { return choice.toJSON(); };

} // namespace

// Absent keys stay empty rather than becoming false or zero, because `applyTo` treats an explicit
// false differently from no value. Ranges are not checked here but in `isValid`.
VideoCapabilityConfiguration VideoCapabilityConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    VideoCapabilityConfiguration c;
    c.label = r.optionalString(u"label");
    c.family = r.optionalString(u"family");
    c.familyLabel = r.optionalString(u"familyLabel");
    c.variantLabel = r.optionalString(u"variantLabel");
    c.authoritativeInputs = r.optionalBoolean(u"authoritativeInputs");
    c.references = r.optionalBoolean(u"references");
    c.referenceImages = r.optionalBoolean(u"referenceImages");
    c.referenceVideos = r.optionalBoolean(u"referenceVideos");
    c.referenceAudios = r.optionalBoolean(u"referenceAudios");
    c.sourceVideo = r.optionalBoolean(u"sourceVideo");
    c.firstFrame = r.optionalBoolean(u"firstFrame");
    c.lastFrame = r.optionalBoolean(u"lastFrame");
    c.nativeAudio = r.optionalBoolean(u"nativeAudio");
    c.elements = r.optionalBoolean(u"elements");
    c.elementVideos = r.optionalBoolean(u"elementVideos");
    c.voiceReferences = r.optionalBoolean(u"voiceReferences");
    c.maximumReferences = r.optionalInteger(u"maximumReferences");
    c.maximumReferenceImages = r.optionalInteger(u"maximumReferenceImages");
    c.maximumReferenceVideos = r.optionalInteger(u"maximumReferenceVideos");
    c.maximumReferenceAudios = r.optionalInteger(u"maximumReferenceAudios");
    c.maximumElements = r.optionalInteger(u"maximumElements");
    c.maximumElementImages = r.optionalInteger(u"maximumElementImages");
    c.maximumVoiceReferences = r.optionalInteger(u"maximumVoiceReferences");
    // A list of lists of names. They stay plain strings at this point, so an unknown name decodes
    // and is refused later by `isValid`.
    c.exclusiveReferenceGroups = r.optionalArray(u"exclusiveReferenceGroups", decoding::readStringArray);
    c.aspectRatios = r.optionalStringArray(u"aspectRatios");
    c.durations = r.optionalArray(u"durations", decoding::readInteger);
    c.minimumDuration = r.optionalInteger(u"minimumDuration");
    c.maximumDuration = r.optionalInteger(u"maximumDuration");
    c.supportsResolution = r.optionalBoolean(u"supportsResolution");
    c.resolutions = r.optionalArray(u"resolutions", &StudioChoiceConfiguration::fromJSON);
    c.supportsBitrate = r.optionalBoolean(u"supportsBitrate");
    c.bitrates = r.optionalArray(u"bitrates", &StudioChoiceConfiguration::fromJSON);
    return c;
}

// The keys must match those in `fromJSON`. A new setting has to be added to both, and to `applyTo`
// if it is to have an effect.
JSONValue VideoCapabilityConfiguration::toJSON() const
{
    ObjectWriter w;
    w.setOptional(QStringLiteral("label"), label)
        .setOptional(QStringLiteral("family"), family)
        .setOptional(QStringLiteral("familyLabel"), familyLabel)
        .setOptional(QStringLiteral("variantLabel"), variantLabel)
        .setOptional(QStringLiteral("authoritativeInputs"), authoritativeInputs)
        .setOptional(QStringLiteral("references"), references)
        .setOptional(QStringLiteral("referenceImages"), referenceImages)
        .setOptional(QStringLiteral("referenceVideos"), referenceVideos)
        .setOptional(QStringLiteral("referenceAudios"), referenceAudios)
        .setOptional(QStringLiteral("sourceVideo"), sourceVideo)
        .setOptional(QStringLiteral("firstFrame"), firstFrame)
        .setOptional(QStringLiteral("lastFrame"), lastFrame)
        .setOptional(QStringLiteral("nativeAudio"), nativeAudio)
        .setOptional(QStringLiteral("elements"), elements)
        .setOptional(QStringLiteral("elementVideos"), elementVideos)
        .setOptional(QStringLiteral("voiceReferences"), voiceReferences)
        .setOptional(QStringLiteral("maximumReferences"), maximumReferences)
        .setOptional(QStringLiteral("maximumReferenceImages"), maximumReferenceImages)
        .setOptional(QStringLiteral("maximumReferenceVideos"), maximumReferenceVideos)
        .setOptional(QStringLiteral("maximumReferenceAudios"), maximumReferenceAudios)
        .setOptional(QStringLiteral("maximumElements"), maximumElements)
        .setOptional(QStringLiteral("maximumElementImages"), maximumElementImages)
        .setOptional(QStringLiteral("maximumVoiceReferences"), maximumVoiceReferences)
        .setOptionalArray(QStringLiteral("exclusiveReferenceGroups"), exclusiveReferenceGroups, &ObjectWriter::stringArray)
        .setOptional(QStringLiteral("aspectRatios"), aspectRatios)
        .setOptionalArray(QStringLiteral("durations"), durations, [](qint64 seconds) { return JSONValue(seconds); })
        .setOptional(QStringLiteral("minimumDuration"), minimumDuration)
        .setOptional(QStringLiteral("maximumDuration"), maximumDuration)
        .setOptional(QStringLiteral("supportsResolution"), supportsResolution)
        .setOptionalArray(QStringLiteral("resolutions"), resolutions, kChoiceToJSON)
        .setOptional(QStringLiteral("supportsBitrate"), supportsBitrate)
        .setOptionalArray(QStringLiteral("bitrates"), bitrates, kChoiceToJSON);
    return w;
}

// Settings that are absent pass, so an object with nothing set is valid.
bool VideoCapabilityConfiguration::isValid() const
{
    // The list holds pointers so that the optionals are not copied. Zero is accepted here,
    // although `applyTo` later raises it to 1.
    for (const auto *maximum : {&maximumReferences, &maximumReferenceImages, &maximumReferenceVideos,
             &maximumReferenceAudios, &maximumElements, &maximumElementImages, &maximumVoiceReferences}) {
        if (!withinRange(*maximum, 0, 100))
            return false;
    }
    if (durations) {
        if (durations->size() > 60)
            return false;
        // Each duration must lie from 1 to 300. An empty list passes this test; `applyTo` reads it
        // as no listed durations on offer.
        if (!std::all_of(durations->begin(), durations->end(), [](qint64 d) { return d >= 1 && d <= 300; }))
            return false;
    }
    if (!atMost(aspectRatios, 16) || !atMost(resolutions, 16) || !atMost(bitrates, 16))
        return false;
    // At most 4 groups of at most 8 names, and every name must map to a known role; a single
    // unknown one fails the whole configuration.
    if (exclusiveReferenceGroups) {
        if (exclusiveReferenceGroups->size() > 4)
            return false;
        for (const auto &group : *exclusiveReferenceGroups) {
            if (group.size() > 8)
                return false;
            for (const auto &name : group) {
                if (!referenceRoleFromAliasKey(name))
                    return false;
            }
        }
    }
    return true;
}

// Lays these settings over the capabilities already in `c`, which may hold values from elsewhere.
// The order of the blocks matters, because later ones overwrite flags set by earlier ones.
void VideoCapabilityConfiguration::applyTo(VideoToolCapabilities &c) const
{
    // Switches all input flags off first, so that the ones named below are the full list. With
    // this set and `firstFrame` alone true, `supportsFirstFrame` ends up as the sole input flag
    // that is on. It must run before the flag table, or it would erase what the table sets.
    // Maximums, ratios, durations and resolutions are not reset.
    if (authoritativeInputs.value_or(false)) {
        c.supportsReferences = c.supportsReferenceImages = c.supportsReferenceVideos = c.supportsReferenceAudios = false;
        c.supportsSourceVideo = c.supportsFirstFrame = c.supportsLastFrame = c.supportsNativeAudio = false;
        c.supportsElements = c.supportsElementVideos = c.supportsVoiceReferences = false;
        c.exclusiveReferenceGroups.clear();
    }
    // Pairs each setting with its target. A new input flag belongs both here and in the reset
    // above; otherwise an authoritative configuration would leave its old value standing.
    const std::pair<const std::optional<bool> *, bool *> flags[] = {
        {&references, &c.supportsReferences},
        {&referenceImages, &c.supportsReferenceImages},
        {&referenceVideos, &c.supportsReferenceVideos},
        {&referenceAudios, &c.supportsReferenceAudios},
        {&sourceVideo, &c.supportsSourceVideo},
        {&firstFrame, &c.supportsFirstFrame},
        {&lastFrame, &c.supportsLastFrame},
        {&nativeAudio, &c.supportsNativeAudio},
        {&elements, &c.supportsElements},
        {&elementVideos, &c.supportsElementVideos},
        {&voiceReferences, &c.supportsVoiceReferences},
    };
    // The test is for presence, not for true, so an explicit false switches a flag off.
    for (const auto &[from, to] : flags) {
        if (*from)
            *to = **from;
    }
    const std::pair<const std::optional<qint64> *, qint64 *> maximums[] = {
        {&maximumReferences, &c.maximumReferences},
        {&maximumReferenceImages, &c.maximumReferenceImages},
        {&maximumReferenceVideos, &c.maximumReferenceVideos},
        {&maximumReferenceAudios, &c.maximumReferenceAudios},
        {&maximumElements, &c.maximumElements},
        {&maximumElementImages, &c.maximumElementImages},
        {&maximumVoiceReferences, &c.maximumVoiceReferences},
    };
    for (const auto &[from, to] : maximums) {
        // A maximum of 0 becomes 1 and 5 stays 5. The maximum does not touch the matching support
        // flag, so an input is switched off through its flag and not by a zero here.
        if (*from)
            *to = std::max<qint64>(**from, 1);
    }
    // Replaces the earlier groups as a whole instead of adding to them; an empty list therefore
    // removes them all.
    if (exclusiveReferenceGroups) {
        c.exclusiveReferenceGroups.clear();
        for (const auto &names : *exclusiveReferenceGroups) {
            std::vector<ReferenceRole> group;
            for (const auto &name : names) {
                // Unknown names are skipped, and a group left with no role is dropped below, so
                // this also copes with settings that have not been through `isValid`.
                if (auto role = referenceRoleFromAliasKey(name))
                    group.push_back(*role);
            }
            if (!group.empty())
                c.exclusiveReferenceGroups.push_back(std::move(group));
        }
    }
    // The list decides the support flag as well: an empty list clears the ratios and turns the
    // choice off.
    if (aspectRatios) {
        c.aspectRatios = *aspectRatios;
        c.supportsAspectRatio = !aspectRatios->isEmpty();
    }
    if (durations) {
        c.durations = *durations;
        c.supportsDuration = !durations->empty();
    }
    if (minimumDuration)
        c.minimumDuration = minimumDuration;
    if (maximumDuration)
        c.maximumDuration = maximumDuration;
    // Has to follow the `durations` block. An empty list there sets the flag to false, but with a
    // `maximumDuration` of 10 the range still offers a choice, so the flag becomes true again.
    if (minimumDuration || maximumDuration)
        c.supportsDuration = true;
    if (supportsResolution)
        c.supportsResolution = *supportsResolution;
    // Runs after the explicit flag and overrides it: `supportsResolution` false with one listed
    // resolution ends as true, and true with an empty list ends as false.
    if (resolutions) {
        c.resolutions = *resolutions;
        c.supportsResolution = !resolutions->empty();
    }
    if (supportsBitrate)
        c.supportsBitrate = *supportsBitrate;
    // Same precedence as for resolutions: a present list outweighs `supportsBitrate`.
    if (bitrates) {
        c.bitrates = *bitrates;
        c.supportsBitrate = !bitrates->empty();
    }
}

// The name, the enabled switch and the argument aliases are read with the non-optional calls; the
// other members may be absent.
MCPToolPolicy MCPToolPolicy::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    MCPToolPolicy p;
    p.name = r.string(u"name");
    p.enabled = r.boolean(u"enabled");
    p.kind = r.optionalRecord(u"kind", creationKindFromJSON);
    p.priority = r.optionalInteger(u"priority");
    p.descriptionOverride = r.optionalString(u"descriptionOverride");
    // Kept as raw JSON, because `applyToolPolicies` merges it into the tool's own schema later.
    p.inputSchemaPatch = r.optionalValue(u"inputSchemaPatch");
    p.argumentAliases = r.objectMap(u"argumentAliases", decoding::readStringArray);
    p.videoCapabilities = r.optionalRecord(u"videoCapabilities", &VideoCapabilityConfiguration::fromJSON);
    p.modelVideoCapabilities = r.optionalObjectMap(u"modelVideoCapabilities", &VideoCapabilityConfiguration::fromJSON);
    return p;
}

// The aliases are written even when empty, since `fromJSON` reads that key with a non-optional
// call.
JSONValue MCPToolPolicy::toJSON() const
{
    JSONValue::Object aliases;
    for (const auto &[role, names] : argumentAliases)
        aliases.emplace(role, ObjectWriter::stringArray(names));
    ObjectWriter w;
    w.set(QStringLiteral("name"), name).set(QStringLiteral("enabled"), enabled);
    if (kind)
        w.set(QStringLiteral("kind"), rawValue(*kind));
    w.setOptional(QStringLiteral("priority"), priority)
        .setOptional(QStringLiteral("descriptionOverride"), descriptionOverride)
        .setOptional(QStringLiteral("inputSchemaPatch"), inputSchemaPatch)
        .set(QStringLiteral("argumentAliases"), JSONValue(std::move(aliases)));
    if (videoCapabilities)
        w.set(QStringLiteral("videoCapabilities"), videoCapabilities->toJSON());
    if (modelVideoCapabilities) {
        w.set(QStringLiteral("modelVideoCapabilities"),
            ObjectWriter::writeMap(*modelVideoCapabilities, [](const VideoCapabilityConfiguration &c) { return c.toJSON(); }));
    }
    return w;
}

// The result points into this policy, so it must not outlive it. Null means that there is no entry
// for the model, not that the model lacks capabilities.
const VideoCapabilityConfiguration *MCPToolPolicy::modelCapabilities(const QString &modelValue) const
{
    if (!modelVideoCapabilities)
        return nullptr;
    // An exact match is tried first, so keys that differ just in case can coexist and each still
    // finds its own entry. The scan below is the fallback: a lookup of "model-a" finds a key
    // "Model-A", and if several keys would fit, the first one met is taken.
    if (const auto found = modelVideoCapabilities->find(modelValue); found != modelVideoCapabilities->end())
        return &found->second;
    for (const auto &[key, capabilities] : *modelVideoCapabilities) {
        if (key.compare(modelValue, Qt::CaseInsensitive) == 0)
            return &capabilities;
    }
    return nullptr;
}

// Matches the name exactly, including case, and returns the first hit or null. The pointer refers
// into `policies`, so the vector must stay alive and unchanged while it is used.
const MCPToolPolicy *policyForTool(const std::vector<MCPToolPolicy> &policies, const QString &toolName)
{
    const auto found = std::find_if(policies.begin(), policies.end(), [&](const auto &p) { return p.name == toolName; });
    return found == policies.end() ? nullptr : &*found;
}

// Returns a new list in the order of `tools` and leaves the input untouched. A policy whose name
// matches no tool has no effect, so policies can hide or adjust tools but not add any.
std::vector<MCPTool> applyToolPolicies(const std::vector<MCPTool> &tools, const std::vector<MCPToolPolicy> &policies)
{
    std::vector<MCPTool> result;
    result.reserve(tools.size());
    for (const auto &tool : tools) {
        const MCPToolPolicy *policy = policyForTool(policies, tool.name);
        // A tool without a policy is kept as it is; hiding one takes a policy that is explicitly
        // disabled.
        if (!policy) {
            result.push_back(tool);
            continue;
        }
        if (!policy->enabled)
            continue;
        MCPTool adjusted = tool;
        if (policy->descriptionOverride)
            adjusted.description = policy->descriptionOverride;
        // The patch is merged into the tool's schema rather than replacing it, so a patch needs to
        // hold just the parts that differ.
        if (policy->inputSchemaPatch)
            adjusted.inputSchema = tool.inputSchema.deepMerged(*policy->inputSchemaPatch);
        result.push_back(std::move(adjusted));
    }
    return result;
}

// Builds the candidate argument names for a role in order of preference, with the policy's aliases
// ahead of the general routing names. Aliases img, image and routing names image, picture give
// img, image, picture. With a null policy, or one with no entry for the role, the routing names
// remain.
QStringList argumentNames(const MCPToolPolicy *policy, const QString &role, const QStringList &routingNames)
{
    QStringList names;
    const auto add = [&names](const QStringList &list) {
        for (const auto &name : list) {
            // Keeps the first occurrence, so a name present in both lists holds its earlier place.
            // The comparison respects case, and repeats within one list are dropped too.
            if (!names.contains(name))
                names.append(name);
        }
    };
    if (policy) {
        if (const auto found = policy->argumentAliases.find(role); found != policy->argumentAliases.end())
            add(found->second);
    }
    add(routingNames);
    return names;
}

} // namespace tessary
