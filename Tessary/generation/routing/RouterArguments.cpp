/*
 * Turns a draft, a tool's input schema and the uploaded references into the JSON arguments of one
 * tool call. arguments() writes the settings, then the music or speech fields, then the
 * references, and collects what the tool has no place for; it throws on that collection before it
 * strips confirmation fields and looks for missing required ones. checkArguments() applies the
 * model's own rules and then runs the same path with placeholder uploads, so an unfit draft is
 * refused before its files are sent. The argument of a status call is built apart from all this,
 * from the schema and a job id.
 */
#include "Tessary/generation/routing/GenerationRouter.h"

#include "Tessary/generation/routing/SchemaReading.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/mcp/TextTrimming.h"
#include "Tessary/model/ModelInputs.h"
#include "Tessary/platform/TextForms.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

using UploadedReference = GenerationRouter::UploadedReference;

// What a first call may never carry, whatever a schema or an alias names: a first call confirms nothing.
const QStringList &fixedConfirmationFields()
{
    // Stripped in addition to the configured confirmation names, so a configuration that renames
    // those or leaves them empty does not let these three through.
    static const QStringList names{QStringLiteral("confirm"), QStringLiteral("expected_cost"), QStringLiteral("op_id")};
    return names;
}

// For fields without a built-in name here: an unset list becomes an empty one. Compare builtIn in
// arguments(), which falls back to a name.
QStringList namesOrNone(const std::optional<QStringList> &configured)
{
    return configured.value_or(QStringList());
}

// Weirdness and style weight: 0 to 1 in hundredths; nothing for a value that is not a number.
std::optional<double> hundredths(std::optional<double> value)
{
    // NaN has to be caught here, since it fails every comparison below and would come out of the
    // rounding still NaN.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    if (*value <= 0)
        return 0.0;
    // 0.456 becomes 45.6, then 46, then 0.46; 1.7 is first capped and gives 1.
    return std::round(std::min(*value, 1.0) * 100.0) / 100.0;
}

// The person's inputs a tool has no place for, in the words the person knows them by and in the order they are
// found, and whether they come to more than one thing (the refusal says "it" or "them").
struct Untaken {
    QStringList labels;
    // Kept apart from the number of labels because a single label can already be plural: "lyrics"
    // alone needs "them", "voice" alone needs "it".
    bool several = false;

    void add(const QString &label, bool plural)
    {
        labels.append(label);
        several = several || plural || labels.size() > 1;
    }
    void add(const char *label, bool plural) { add(QString::fromLatin1(label), plural); }
};

// The inspirations of a simple song the tool has no place for: all of them as "inspirations" when it takes none
// of the three kinds, else each kind it does not take.
std::vector<std::pair<QString, bool>> untakenInspirations(const std::vector<MusicInspo> &list,
    const JSONValue::Object &properties)
{
    static constexpr std::pair<MusicInspo::Kind, const char *> kinds[] = {{MusicInspo::Kind::image, "picture inspirations"},
        {MusicInspo::Kind::video, "video inspirations"}, {MusicInspo::Kind::audio, "audio inspirations"}};
    const auto key = [](MusicInspo::Kind kind) -> QString { return rawValue(kind) + QStringLiteral("_urls"); };
    std::vector<std::pair<QString, bool>> untaken;
    if (list.empty())
        return untaken;
    // One shared word is enough when no kind has a property; the loop below then has nothing to
    // add.
    if (std::none_of(std::begin(kinds), std::end(kinds), [&](const auto &kind) { return properties.count(key(kind.first)) > 0; })) {
        untaken.emplace_back(QStringLiteral("inspirations"), list.size() > 1);
        return untaken;
    }
    // With only the picture property in the schema, one picture and two videos give a single
    // entry, "video inspirations", marked plural. A kind the person did not use is not reported.
    for (const auto &[kind, words] : kinds) {
        const auto given = std::count_if(list.begin(), list.end(), [kind](const MusicInspo &item) { return item.kind == kind; });
        if (given > 0 && !properties.count(key(kind)))
            untaken.emplace_back(QString::fromLatin1(words), given > 1);
    }
    return untaken;
}

// Keeps the order of the uploads. The image labels written in arguments() depend on it, as they
// match the images by position.
JSONValue valueArray(const std::vector<const UploadedReference *> &uploads)
{
    JSONValue::Array values;
    values.reserve(uploads.size());
    for (const auto *upload : uploads)
        values.emplace_back(upload->value());
    return JSONValue(std::move(values));
}

} // namespace

// Finds the element's files among the uploads by reference id and skips those without one, so the
// image count checked below is that of uploaded images. The index counts from 0 and serves the
// error text alone: index 0 reads "Element 1".
JSONValue klingElementValue(const KlingElementDraft &element, qsizetype index,
    const std::map<QUuid, GenerationRouter::UploadedReference> &uploads)
{
    JSONValue::Array images;
    for (const ReferenceAsset &reference : element.references) {
        if (reference.role != ReferenceRole::klingElementImage)
            continue;
        if (const auto upload = uploads.find(reference.id); upload != uploads.end())
            images.emplace_back(upload->second.value());
    }
    std::optional<QString> video;
    // Only the element's first video reference is looked at; if it has no upload, the element
    // counts as having no video.
    const auto videoReference = std::find_if(element.references.begin(), element.references.end(),
        [](const ReferenceAsset &reference) { return reference.role == ReferenceRole::klingElementVideo; });
    if (videoReference != element.references.end()) {
        if (const auto upload = uploads.find(videoReference->id); upload != uploads.end())
            video = upload->second.value();
    }
    // A video lifts the rule on the number of images. Without one, 1 or 5 images throw and 2, 3 or
    // 4 pass.
    if (!video && (images.size() < 2 || images.size() > 4))
        throw RouterError::invalidKlingElement(
            QStringLiteral("Element %1 needs either 2–4 image angles or one video.").arg(index + 1));
    JSONValue::Object value{{QStringLiteral("name"), JSONValue(element.name)}};
    if (video)
        value[QStringLiteral("video_url")] = JSONValue(*video);
    // An element with a video alone goes without this member instead of carrying an empty list.
    if (!images.empty())
        value[QStringLiteral("image_urls")] = JSONValue(std::move(images));
    return JSONValue(std::move(value));
}

// Writes straight into the caller's arguments and reports a list the tool has no property for
// through unsupported instead of throwing, so that arguments() can name it together with its other
// findings. It stops at the first such list: with both properties absent, only the elements are
// reported.
void GenerationRouter::klingArguments(const GenerationDraft &draft, const std::vector<UploadedReference> &uploads,
    const JSONValue::Object &properties, JSONValue::Object &arguments, QStringList &unsupported) const
{
    // A run's reference ids are unique; should one repeat, its first upload stands.
    std::map<QUuid, UploadedReference> byReference;
    for (const UploadedReference &upload : uploads)
        byReference.emplace(upload.source.id, upload);

    if (!draft.klingElements.empty()) {
        const QString key = QStringLiteral("kling_elements");
        if (!properties.count(key)) {
            unsupported.append(QStringLiteral("Kling elements"));
            return;
        }
        JSONValue::Array elements;
        for (qsizetype index = 0; index < qsizetype(draft.klingElements.size()); ++index)
            elements.push_back(klingElementValue(draft.klingElements[index], index, byReference));
        arguments[key] = JSONValue(std::move(elements));
    }
    if (!draft.klingVoices.empty()) {
        const QString key = QStringLiteral("kling_voice_urls");
        if (!properties.count(key)) {
            unsupported.append(QStringLiteral("Kling voice samples"));
            return;
        }
        JSONValue::Array voices;
        for (const ReferenceAsset &voice : draft.klingVoices) {
            // Voices keep the draft's order, and one without an upload adds nothing.
            if (const auto upload = byReference.find(voice.id); upload != byReference.end())
                voices.emplace_back(upload->second.value());
        }
        arguments[key] = JSONValue(std::move(voices));
    }
}

// Builds the whole call or throws a RouterError; no partial result is returned. An input with no
// place in the schema is either dropped, for plain settings, or noted in untaken, for content the
// person supplied, and untaken is thrown once everything has been looked at. Values that break a
// count or a length limit throw on the spot.
JSONValue::Object GenerationRouter::arguments(const GenerationDraft &draft, const MCPTool &tool,
    const std::vector<UploadedReference> &uploads) const
{
    const JSONValue::Object &properties = propertiesObject(tool.inputSchema);
    const ArgumentAliasConfiguration &configured = m_configuration.aliases;
    JSONValue::Object arguments;
    Untaken untaken;

    const auto names = [&](const char *key, const QStringList &defaults) {
        return aliases(QString::fromLatin1(key), defaults, tool.name);
    };
    // Returns false when the schema has none of the candidates. Callers that hold the person's
    // content turn that into an untaken label; callers that ignore it let the setting go.
    const auto setFirstPresent = [&](const QStringList &candidates, JSONValue value) {
        const auto key = firstPresentKey(candidates, properties);
        if (key)
            arguments[*key] = std::move(value);
        return key.has_value();
    };
    // Gives no answer, so a caller that must report a missing property has to test hasProperty
    // itself, as the lyrics do.
    const auto setIfPresent = [&](const char *name, JSONValue value) {
        const QString key = QString::fromLatin1(name);
        if (properties.count(key))
            arguments[key] = std::move(value);
    };
    // Trims before it cuts, so outer spaces do not use up the limit, and leaves the argument out
    // for blank text.
    const auto setTrimmedText = [&](const QString &text, const char *name, qsizetype limit) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            setIfPresent(name, JSONValue(graphemePrefix(trimmed, limit)));
    };
    const auto hasProperty = [&properties](const char *name) { return properties.count(QString::fromLatin1(name)) > 0; };

    const bool music = draft.kind == CreationKind::music;
    const bool sounds = music && draft.musicMode == MusicMode::sounds;
    // A simple song is music with both sounds and advanced false; it is handled by the innermost
    // else branch below.
    const bool advanced = music && draft.musicMode == MusicMode::advanced;

    // Settings.
    const QStringList promptNames = names("prompt", configured.prompt);
    // Written even when empty. For a video with shots and a blank prompt, the joined shot prompts
    // overwrite it later.
    setFirstPresent(promptNames, JSONValue(advanced ? draft.advancedMusicPrompt() : sounds ? draft.soundPrompt : draft.prompt));
    // What to avoid goes under the engine's own name for it; a song's engine may take it only as the styles to leave
    // out (negative_tags, below); an engine with no place for it is named, never sent without it.
    bool avoidAsExcludedStyles = false;
    // The second half of the condition also does the writing: the body runs only when there are
    // words to avoid and no name for them was found in the schema.
    if (!draft.negativePrompt.trimmed().isEmpty()
        && !setFirstPresent(names("negativePrompt", configured.negativePrompt), JSONValue(draft.negativePrompt))) {
        // Direct names have already failed at this point, so true can only mean a music tool with
        // negative_tags.
        if (takesAvoidWords(tool, draft.kind))
            avoidAsExcludedStyles = true;
        else
            untaken.add(QStringLiteral("“Avoid” words"), true);
    }
    if (!draft.model.isEmpty()) {
        const QStringList offered = modelOptions(tool);
        // With no options listed, the model's name goes through unchecked. With a list that lacks
        // it, the argument is left out: "a" against "b" and "c" sends no model.
        if (offered.isEmpty() || offered.contains(draft.model))
            setFirstPresent(names("model", configured.model), JSONValue(draft.model));
    }
    // The person's choice wins over the schema's default, and a field with neither stays out.
    // These go under the field's own name as text, without the alias lookup used for the other
    // settings.
    for (const ToolFormField &field : extraOptionFields(tool, draft.model, draft.modelOptions)) {
        std::optional<QString> value;
        if (const auto chosen = draft.modelOptions.find(field.name); chosen != draft.modelOptions.end())
            value = chosen->second;
        else if (field.defaultValue)
            value = field.defaultValue->plainText();
        if (value)
            arguments[field.name] = JSONValue(*value);
    }
    if (!draft.aspectRatio.isEmpty())
        setFirstPresent(names("aspectRatio", configured.aspectRatio), JSONValue(draft.aspectRatio));

    // Each shot carries its own seconds, so once the shots are written the overall duration below
    // must stay out.
    bool shotsWritten = false;
    switch (draft.kind) {
    case CreationKind::image:
        setFirstPresent(names("quality", namesOrNone(configured.quality)), JSONValue(draft.imageQuality));
        // Resolution is skipped when empty, while quality, background and count are written
        // whenever the tool has a name for them.
        if (!draft.imageResolution.isEmpty())
            setFirstPresent(names("resolution", namesOrNone(configured.resolution)), JSONValue(draft.imageResolution));
        setFirstPresent(names("background", namesOrNone(configured.background)), JSONValue(draft.imageBackground));
        setFirstPresent(names("count", namesOrNone(configured.count)), JSONValue(draft.imageCount));
        break;
    case CreationKind::video: {
        if (!draft.videoResolution.isEmpty())
            setFirstPresent(names("resolution", namesOrNone(configured.resolution)), JSONValue(draft.videoResolution));
        if (!draft.videoBitrate.isEmpty())
            setFirstPresent(names("bitrate", namesOrNone(configured.bitrate)), JSONValue(draft.videoBitrate));
        setIfPresent("is_public", JSONValue(draft.videoIsPublic));
        // Sent only when switched on, unlike is_public above, which is sent as true or false.
        if (draft.videoRelaxed)
            setIfPresent("relaxed", JSONValue(true));
        if (!draft.videoShots.empty() && hasProperty("multi_prompt")) {
            JSONValue::Array shots;
            QStringList shotPrompts;
            for (const VideoShot &shot : draft.videoShots) {
                shots.push_back(JSONValue::object({{QStringLiteral("prompt"), JSONValue(shot.prompt)},
                    {QStringLiteral("duration"), JSONValue(shot.seconds)}}));
                shotPrompts.append(shot.prompt);
            }
            arguments[QStringLiteral("multi_prompt")] = JSONValue(std::move(shots));
            shotsWritten = true;
            // Two shots "A dog runs" and "It sleeps" give the prompt "A dog runs / It sleeps". A
            // prompt the person wrote is kept as it is.
            if (draft.prompt.trimmed().isEmpty())
                setFirstPresent(promptNames, JSONValue(shotPrompts.join(QStringLiteral(" / "))));
        } else if (!draft.videoShots.empty()) {
            // The shots are what the person wrote: a tool with no place for them is named, never sent the prompt alone.
            untaken.add("shots", true);
        }
        // Both true and false are sent, so switching the sound off reaches the tool as well.
        setFirstPresent(nativeAudioPropertyNames(), JSONValue(draft.videoGenerateAudio));
        break;
    }
    // Both get their own fields after the switch, once the duration is settled.
    case CreationKind::music:
    case CreationKind::speech:
        break;
    }
    // Covers video without written shots, songs, sounds and speech; a picture has no duration.
    if (draft.kind != CreationKind::image && !shotsWritten)
        setFirstPresent(names("duration", configured.duration), JSONValue(draft.durationSeconds));

    if (sounds) {
        setIfPresent("loop", JSONValue(draft.soundLoop));
        // Out of range values are pulled in, not refused: 0 becomes 1 and 480 becomes 300. An
        // unset tempo sends nothing.
        if (draft.soundTempo)
            setIfPresent("tempo", JSONValue(std::clamp<qint64>(*draft.soundTempo, 1, 300)));
        // "Any" stands for no choice of key and is expressed by leaving the argument out.
        if (draft.soundKey != QLatin1String("Any"))
            setIfPresent("key", JSONValue(draft.soundKey));
    } else if (music) {
        // The same value is sent to the tool and decides below whether lyrics and vocal gender are
        // looked at, so the two cannot disagree.
        const bool instrumental = draft.effectiveInstrumental();
        setFirstPresent(names("instrumental", configured.instrumental), JSONValue(instrumental));
        // The singing voice, the lyrics and the inspirations are what the person gave the song: an engine with no
        // place for one is named, never sent without it.
        if (!draft.musicVoiceID.isEmpty()) {
            if (hasProperty("persona_id"))
                arguments[QStringLiteral("persona_id")] = JSONValue(draft.musicVoiceID);
            else
                untaken.add("voice", false);
        }
        if (advanced) {
            // Style and title are cut to their limits without an error, and are dropped quietly
            // when the tool has no property for them.
            setTrimmedText(draft.musicStyle, "style", 1000);
            setTrimmedText(draft.musicTitle, "title", 80);
            // An instrumental song leaves out lyrics and vocal gender even if the draft still
            // holds them, and is not refused on their account.
            if (!instrumental) {
                // Needs its own test because setTrimmedText does not tell whether the property
                // exists.
                if (!draft.lyrics.trimmed().isEmpty() && !hasProperty("lyrics"))
                    untaken.add("lyrics", true);
                setTrimmedText(draft.lyrics, "lyrics", 5000);
                if (!draft.vocalGender.isEmpty())
                    setIfPresent("vocal_gender", JSONValue(draft.vocalGender));
            }
            if (const auto weirdness = hundredths(draft.weirdness))
                setIfPresent("weirdness_constraint", JSONValue(*weirdness));
            if (const auto styleWeight = hundredths(draft.styleWeight))
                setIfPresent("style_weight", JSONValue(*styleWeight));
        } else {
            for (const auto &[words, several] : untakenInspirations(draft.musicInspo, properties))
                untaken.add(words, several);
            // Kinds without a property were put in untaken just above, so skipping them here does
            // not lose them: the call is refused at the end.
            for (const auto &[key, urls] : MusicInspo::urlArguments(draft.musicInspo)) {
                if (!properties.count(key))
                    continue;
                JSONValue::Array values;
                for (const QString &url : urls)
                    values.emplace_back(url);
                arguments[key] = JSONValue(std::move(values));
            }
        }
    }
    // Stands outside the branches above because words to avoid may come with any music mode,
    // sounds included; the draft's own styles to leave out count in advanced mode alone.
    if (music) {
        QStringList excluded;
        if (advanced && !draft.negativeTags.trimmed().isEmpty())
            excluded << draft.negativeTags.trimmed();
        // Styles "drums" and avoided words "shouting" become "drums, shouting".
        if (avoidAsExcludedStyles)
            excluded << draft.negativePrompt.trimmed();
        // Joined, the two may pass what the engine takes: they are never sent cut.
        const QString joined = excluded.join(QStringLiteral(", "));
        constexpr qsizetype kExcludedStylesTaken = 1000;
        // Tested before the write, since setTrimmedText would cut the text silently. Styles of 600
        // characters and avoided words of 500 pass singly, but with the separator they make 1102
        // and throw; the message names whichever of the two took part.
        if (hasProperty("negative_tags") && graphemeCount(joined) > kExcludedStylesTaken) {
            throw RouterError::textTooLong(advanced && !draft.negativeTags.trimmed().isEmpty() && avoidAsExcludedStyles
                    ? QStringLiteral("“Avoid” words and styles to leave out")
                    : avoidAsExcludedStyles ? QStringLiteral("“Avoid” words") : QStringLiteral("styles to leave out"),
                graphemeCount(joined), kExcludedStylesTaken);
        }
        setTrimmedText(joined, "negative_tags", kExcludedStylesTaken);
    }
    // An empty voice is no choice. Should the schema require one, the check for missing fields at
    // the end reports it.
    if (draft.kind == CreationKind::speech && !draft.voiceID.isEmpty()) {
        // A configured list replaces these three names altogether; they are not added to it.
        const QStringList builtInVoice{QStringLiteral("voice_id"), QStringLiteral("voice"), QStringLiteral("voice_name")};
        if (!setFirstPresent(names("voice", configured.voice.value_or(builtInVoice)), JSONValue(draft.voiceID)))
            untaken.add("voice", false);
    }

    // References: the Kling lists' files serve only the Kling arguments.
    QSet<QUuid> klingIDs;
    // Collected by id and not by role, so a file in a Kling list stays out of the general lists
    // whatever role it carries.
    for (const KlingElementDraft &element : draft.klingElements) {
        for (const ReferenceAsset &reference : element.references)
            klingIDs.insert(reference.id);
    }
    for (const ReferenceAsset &voice : draft.klingVoices)
        klingIDs.insert(voice.id);
    // These point into uploads, which stays unchanged for the whole call, so no upload with its
    // possibly large data URI is copied for the sorting.
    std::vector<const UploadedReference *> general, images, videos, audios;
    const UploadedReference *sourceVideo = nullptr;
    const UploadedReference *firstFrame = nullptr;
    const UploadedReference *lastFrame = nullptr;
    for (const UploadedReference &upload : uploads) {
        if (klingIDs.contains(upload.source.id))
            continue;
        switch (upload.source.role) {
        case ReferenceRole::reference: general.push_back(&upload); break;
        case ReferenceRole::referenceImage: images.push_back(&upload); break;
        case ReferenceRole::referenceVideo: videos.push_back(&upload); break;
        case ReferenceRole::referenceAudio: audios.push_back(&upload); break;
        // A role with room for one file keeps the first upload; later ones of the same role are
        // passed over.
        case ReferenceRole::sourceVideo: sourceVideo = sourceVideo ? sourceVideo : &upload; break;
        case ReferenceRole::firstFrame: firstFrame = firstFrame ? firstFrame : &upload; break;
        case ReferenceRole::lastFrame: lastFrame = lastFrame ? lastFrame : &upload; break;
        // Kling roles have no list here: klingArguments() finds its files through the draft's own
        // elements and voices.
        case ReferenceRole::klingElementImage:
        case ReferenceRole::klingElementVideo:
        case ReferenceRole::klingVoice: break;
        }
    }

    if (draft.kind == CreationKind::video) {
        // The limits depend on the chosen model as well as on the tool.
        const VideoToolCapabilities limits = capabilities(tool, draft.model);
        const std::pair<qint64, qint64> checks[] = {
            {qint64(general.size()), limits.maximumReferences},
            {qint64(images.size()), maximumCount(limits, ReferenceRole::referenceImage)},
            {qint64(videos.size()), maximumCount(limits, ReferenceRole::referenceVideo)},
            {qint64(audios.size()), maximumCount(limits, ReferenceRole::referenceAudio)},
            {qint64(draft.klingElements.size()), limits.maximumElements},
            {qint64(draft.klingVoices.size()), limits.maximumVoiceReferences},
        };
        // Exactly the maximum is allowed: with a limit of 3, three files pass and a fourth throws.
        // The first limit exceeded in the order above is the one reported.
        for (const auto &[attached, maximum] : checks) {
            if (attached > maximum)
                throw RouterError::tooManyReferences(tool.name, attached, maximum);
        }
    }

    // A list of its own, because klingArguments() reports names alone while untaken also needs to
    // know whether they are plural.
    QStringList kling;
    klingArguments(draft, uploads, properties, arguments, kling);
    for (const QString &label : kling)
        untaken.add(label, true);

    const auto setReferenceList = [&](const std::vector<const UploadedReference *> &list, const QStringList &candidates,
                                      const char *label) {
        // An empty list is no finding and writes nothing. One upload without a place is recorded
        // as singular, two as plural.
        if (!list.empty() && !setFirstPresent(candidates, valueArray(list)))
            untaken.add(label, list.size() > 1);
    };
    // Unlike namesOrNone, an unset configuration still leaves one name to try.
    const auto builtIn = [](const std::optional<QStringList> &configuredNames, const char *name) {
        return configuredNames.value_or(QStringList{QString::fromLatin1(name)});
    };
    setReferenceList(images, names("referenceImages", builtIn(configured.referenceImages, "reference_image_urls")),
        "reference images");
    if (draft.kind == CreationKind::video && !images.empty() && hasProperty("reference_image_labels")) {
        const auto rules = ModelInputs::parse(tool.inputSchema, draft.model);
        const bool labelled = std::any_of(images.begin(), images.end(),
            [](const UploadedReference *image) { return !trimmedOfSpacesAndTabs(image->source.label).isEmpty(); });
        // The labels are an extra: without a clear yes from the model's rules, or with all of them
        // blank, they are left out and nothing is refused.
        if (rules && rules->accepts(QStringLiteral("reference_image_labels")) == true && labelled) {
            JSONValue::Array labels;
            // Unlabelled images get an empty text so that positions keep matching: with only the
            // second image labelled "hat", the list is an empty text followed by "hat".
            for (const auto *image : images)
                labels.emplace_back(trimmedOfSpacesAndTabs(image->source.label));
            arguments[QStringLiteral("reference_image_labels")] = JSONValue(std::move(labels));
        }
    }
    setReferenceList(videos, names("referenceVideos", builtIn(configured.referenceVideos, "reference_video_urls")),
        "reference videos");
    setReferenceList(audios, names("referenceAudios", builtIn(configured.referenceAudios, "reference_audio_urls")),
        "reference audio");
    if (!general.empty()) {
        // Both kinds of place are looked up first, because a list is preferred even for one file
        // and the single place is used only when there is no list.
        const auto singleName = firstPresentKey(singleReferenceNames(tool), properties);
        const auto arrayName = firstPresentKey(referenceArrayNames(tool), properties);
        // A place named for pictures takes pictures: a clip or a sound given as a reference is named before anything
        // is uploaded, never sent there as one.
        const std::optional<QString> place = arrayName ? arrayName : singleName;
        // The name of the place is the only sign of what it takes, so a place without "image" in
        // its name gets no such check.
        if (place && draft.kind == CreationKind::video && place->contains(QLatin1String("image"), Qt::CaseInsensitive)) {
            QStringList others;
            for (const UploadedReference *reference : general) {
                const QUrl &source = reference->source.url;
                // Judged by the file's detected type, not its role. A link has no local file to
                // look at and is passed over.
                if (source.isLocalFile() && !mimeTypeForFile(source.toLocalFile()).startsWith(QLatin1String("image/")))
                    others.append(source.fileName());
            }
            if (!others.isEmpty())
                throw RouterError::picturesOnlyReferences(modelLabel(draft.model, tool).value_or(QString()), others);
        }
        if (arrayName) {
            arguments[*arrayName] = valueArray(general);
        } else if (!singleName) {
            // A tool with no place for a reference at all takes none: "up to 1" would promise one.
            untaken.add(general.size() > 1 ? "reference images" : "reference image", general.size() > 1);
        } else if (general.size() > 1) {
            // Thrown at once instead of being noted as untaken: the tool does take a reference,
            // but only one.
            throw RouterError::tooManyReferences(tool.name, qint64(general.size()), 1);
        } else {
            arguments[*singleName] = JSONValue(general.front()->value());
        }
    }
    // A null upload means the draft has no such file, so nothing is written or reported.
    const auto setSingle = [&](const UploadedReference *upload, const QStringList &candidates, const char *label) {
        if (upload && !setFirstPresent(candidates, JSONValue(upload->value())))
            untaken.add(label, false);
    };
    setSingle(sourceVideo, names("sourceVideo", namesOrNone(configured.sourceVideo)), "source video");
    setSingle(firstFrame, names("firstFrame", configured.firstFrame), "first frame");
    setSingle(lastFrame, names("lastFrame", configured.lastFrame), "last frame");
    // Placed after the last input is looked at, so one error names all the labels gathered. It
    // must come before the check for missing fields, which would otherwise hide the clearer
    // reason.
    if (!untaken.labels.isEmpty())
        throw RouterError::unsupportedReferences(tool.name, untaken.labels, untaken.several);

    // A schema or an alias may name a confirmation field; only the confirmed call adds those, so none leaves here.
    const ConfirmationConfiguration &confirmation = m_configuration.confirmation;
    // Must run after the last write, since an extra model option or an alias could have put such a
    // field in, and before the missing check, so that a stripped field does not count as filled.
    for (const QString &field : QStringList{confirmation.confirmField, confirmation.costField, confirmation.operationIDField}
             + fixedConfirmationFields()) {
        // A configured name may be empty, in which case there is nothing to erase.
        if (!field.isEmpty())
            arguments.erase(field);
    }

    QStringList missing;
    // Presence is what counts, not content: an empty prompt that was written satisfies a required
    // "prompt". Stripped confirmation fields show up as missing unless the configuration lists
    // them as ignored.
    for (const QString &name : requiredProperties(tool.inputSchema)) {
        if (!arguments.count(name) && !confirmation.ignoredRequiredFields.contains(name))
            missing.append(name);
    }
    if (!missing.isEmpty())
        throw RouterError::missingRequiredFields(missing);
    return arguments;
}

// Tells whether avoided words have any place in the tool. arguments() leans on it for the fallback
// to negative_tags, so the names tried here have to stay the same as the ones tried there.
bool GenerationRouter::takesAvoidWords(const MCPTool &tool, CreationKind kind) const
{
    const JSONValue::Object &properties = propertiesObject(tool.inputSchema);
    if (firstPresentKey(aliases(QStringLiteral("negativePrompt"), m_configuration.aliases.negativePrompt, tool.name), properties))
        return true;
    // The styles to leave out stand in for avoided words in music alone; another kind with that
    // property still gets false.
    return kind == CreationKind::music && properties.count(QStringLiteral("negative_tags")) > 0;
}

// Returns quietly when the draft fits and throws the same kind of RouterError as arguments() when
// it does not. The model's rules for files and shots come first, then the full run of arguments()
// on placeholders.
void GenerationRouter::checkArguments(const GenerationDraft &draft, const MCPTool &tool) const
{
    // What the engine takes as the page shows it: a file kept from another engine that this one has no room for is
    // named here, never sent to it or left out of its call.
    const auto modelRule = [&tool](const QString &model, const char *argument) -> std::optional<ModelInputs::Rule> {
        // The result is empty both when no rules can be read and when they do not mention the
        // argument. The callers treat that differently: shots need a rule that allows them, while
        // pictures pass without one.
        const auto rules = ModelInputs::parse(tool.inputSchema, model);
        if (!rules)
            return std::nullopt;
        const auto found = rules->rules.find(QString::fromLatin1(argument));
        return found == rules->rules.end() ? std::nullopt : std::optional<ModelInputs::Rule>(found->second);
    };
    if (draft.kind == CreationKind::video) {
        // The helper hands back the error instead of throwing it; an empty result means the files
        // fit.
        if (auto untaken = untakenVideoFiles(capabilities(tool, draft.model), draft.references, draft.klingElements,
                draft.klingVoices, tool.name))
            throw *untaken;
        // Several shots only where the model says it makes them.
        const auto shots = modelRule(draft.model, "multi_prompt");
        // Even one shot needs a model whose maximum is at least 2; a maximum of 1, another case or
        // no rule at all refuses it.
        if (!draft.videoShots.empty() && !(shots && shots->which == ModelInputs::Rule::Case::maximum && shots->maximum >= 2))
            throw RouterError::unsupportedReferences(tool.name, {QStringLiteral("shots")}, true);
    }
    if (draft.kind == CreationKind::image && !draft.references.empty()) {
        // A draft without a model is measured against the tool's default one, and with no default
        // either, against an empty name.
        const QString model = draft.model.isEmpty() ? defaultModel(tool).value_or(QString()) : draft.model;
        const std::optional<ModelInputs::Rule> rule = modelRule(model, "reference_image_urls");
        const qint64 given = qint64(draft.references.size());
        if (rule && rule->which == ModelInputs::Rule::Case::notTaken)
            throw RouterError::unsupportedReferences(tool.name,
                {given > 1 ? QStringLiteral("reference images") : QStringLiteral("reference image")}, given > 1);
        // The maximum itself still fits: with 4 allowed, four pictures pass and five throw.
        if (rule && rule->which == ModelInputs::Rule::Case::maximum && given > rule->maximum)
            throw RouterError::tooManyReferences(tool.name, given, rule->maximum);
    }
    // Stand-ins for the uploads: what the arguments take from an upload is its text alone, so the draft's files
    // meet the same rules before any of them is read or sent as they would after.
    std::vector<UploadedReference> standIns;
    for (ReferenceAsset &reference : draft.allReferences())
        standIns.push_back(UploadedReference{std::move(reference), std::nullopt, std::nullopt, QStringLiteral("data:,")});
    (void)arguments(draft, tool, standIns);
}

// Makes the single argument of a status call: the job id under the name the schema suggests.
JSONValue::Object GenerationRouter::statusArguments(const JSONValue &schema, const QString &jobID) const
{
    // A configured name found in the schema wins, then the first required property, then plain
    // "id". A schema that knows none of the configured names and requires "task" gives "task" with
    // the job id as its value.
    QString key = firstPresentKey(m_configuration.results.statusIDFields, propertiesObject(schema)).value_or(QString());
    if (key.isEmpty()) {
        const QStringList required = requiredProperties(schema);
        key = required.isEmpty() ? QStringLiteral("id") : required.front();
    }
    return {{key, JSONValue(jobID)}};
}

} // namespace tessary
