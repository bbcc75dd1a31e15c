/*
 * Reads the project-status reply into a StoryboardProjectSnapshot, with the engine limits as a
 * nested record. A missing object is replaced by a shared empty one, so the readers run
 * unconditionally, each field finds its own default and the reading never fails as a whole. Values
 * come from the top level, "counts" and "settings", and some have a second key or place that is
 * tried when the first gives nothing. filmShape later weighs the snapshot's shape against the
 * project list's.
 */
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"

#include "Tessary/storyboard/data/StoryboardReading.h"

namespace tessary {

using namespace storyboardjson;

namespace {

// The result refers either to the caller's object or to the static empty one, so it may be held
// for as long as the parsed reply exists.
const JSONValue::Object &objectOrEmpty(const JSONValue::Object *object)
{
    static const JSONValue::Object none;
    return object ? *object : none;
}

// A key whose value does not read as an integer does not hide the next key, but a readable 0 ends
// the search.
qint64 firstInteger(const JSONValue::Object &object, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        if (const auto value = integer(object, key))
            return *value;
    }
    return 0;
}

} // namespace

StoryboardEngineLimits StoryboardEngineLimits::fromJSON(const JSONValue *value)
{
    const JSONValue::Object &object = objectOrEmpty(value ? value->asObject() : nullptr);
    const JSONValue::Object &clip = objectOrEmpty(objectMember(object, u"clip_seconds"));
    StoryboardEngineLimits limits;
    // Each bound falls back separately: {"max": 8} reads as 1 to 8 seconds.
    limits.minimumSeconds = integer(clip, u"min").value_or(1);
    limits.maximumSeconds = integer(clip, u"max").value_or(15);
    limits.resolutions = textList(object, u"resolutions");
    limits.audioMode = text(object, u"audio").value_or(QStringLiteral("unknown"));
    limits.referenceImages = integer(object, u"reference_images").value_or(0);
    limits.referenceVideos = integer(object, u"reference_videos").value_or(0);
    limits.aspectRatios = textList(object, u"aspect_ratios");
    return limits;
}

QString filmShape(const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio)
{
    // A shape of blanks counts as not stated. A stated one is returned untrimmed, as the status
    // gave it.
    if (snapshot && !snapshot->aspectRatio.trimmed().isEmpty())
        return snapshot->aspectRatio;
    return projectRatio;
}

StoryboardProjectSnapshot StoryboardProjectSnapshot::fromJSON(const JSONValue::Object &top)
{
    const JSONValue::Object &counts = objectOrEmpty(objectMember(top, u"counts"));
    const JSONValue::Object &settings = objectOrEmpty(objectMember(top, u"settings"));

    StoryboardProjectSnapshot snapshot;
    // Must be read before the total, which borrows it: a target of 30 without "total_duration"
    // gives a total of 30, and with neither the total is 0.
    snapshot.targetDuration = integer(settings, u"target_duration");
    snapshot.status = text(top, u"status").value_or(QStringLiteral("unknown"));
    snapshot.totalDuration = integer(top, u"total_duration").value_or(snapshot.targetDuration.value_or(0));
    snapshot.sceneCount = firstInteger(counts, {u"scenes"});
    snapshot.imageCount = firstInteger(counts, {u"with_image", u"image"});
    snapshot.videoCount = firstInteger(counts, {u"with_video", u"video"});
    snapshot.audioCount = firstInteger(counts, {u"with_audio", u"audio"});
    // Empty when the status leaves it out: the film list's shape stands then (filmShape).
    snapshot.aspectRatio = text(settings, u"aspect_ratio").value_or(QString());
    snapshot.style = text(settings, u"style").value_or(QString());
    snapshot.engine = text(settings, u"engine").value_or(QStringLiteral("grok"));
    snapshot.imageProvider = firstText(settings, {u"image_provider", u"image_engine"}).value_or(QString());
    snapshot.resolution = text(settings, u"video_resolution").value_or(QString());
    auto music = flag(settings, u"music");
    // "audio" is consulted only when "music" is not a JSON bool; an explicit false in "music" is
    // final.
    if (!music)
        music = flag(settings, u"audio");
    snapshot.musicEnabled = music.value_or(false);
    snapshot.finalVideoURL = mediaURL(top, u"final_video_url");

    // The settings' limits win whenever the key is there, even when its value is not an object.
    const JSONValue *limits = member(settings, u"engine_limits");
    if (!limits)
        limits = member(top, u"engine_limits");
    snapshot.limits = StoryboardEngineLimits::fromJSON(limits);

    if (const auto logline = text(top, u"logline"))
        snapshot.logline = nonEmptyTrimmed(*logline);
    if (const JSONValue::Array *failures = arrayMember(top, u"failures")) {
        for (const JSONValue &failure : *failures) {
            const JSONValue::Object *object = failure.asObject();
            if (!object)
                continue;
            const auto uid = text(*object, u"uid");
            const auto error = text(*object, u"error");
            const auto reason = error ? nonEmptyTrimmed(*error) : std::nullopt;
            if (!uid || !reason)
                continue;
            // When two failures name the same scene, the later reason replaces the earlier one.
            snapshot.failureReasons[*uid] = *reason;
        }
    }
    return snapshot;
}

} // namespace tessary
