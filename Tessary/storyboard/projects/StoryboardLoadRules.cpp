/*
 * Decides, without any state of its own, when the paged reads of a storyboard go on and which
 * scenes count as busy. A page loop passes in its current offset and the number of further pages
 * so far, and goes on only with an offset that moves forward. An odd offset ends the scene list
 * quietly but makes the reference board throw. The busy tests share one word comparison that
 * ignores letter case.
 */
#include "Tessary/storyboard/projects/StoryboardLoadRules.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/data/StoryboardReading.h"

#include <cmath>

namespace tessary {

namespace {

// The number of a "next_offset": a JSON number, or a text that reads wholly as one.
std::optional<double> nextOffsetNumber(const JSONValue::Object &page)
{
    const JSONValue *value = storyboardjson::member(page, u"next_offset");
    // Other kinds, a Boolean among them, count as no offset.
    if (!value || !(value->isNumber() || value->isString()))
        return std::nullopt;
    return value->doubleValue();
}

bool isOneOf(const QString &word, std::initializer_list<const char *> words)
{
    const QString lowered = word.toLower();
    for (const char *candidate : words) {
        if (lowered == QLatin1String(candidate))
            return true;
    }
    return false;
}

} // namespace

std::optional<qint64> nextScenesOffset(const JSONValue::Object &page)
{
    const auto number = nextOffsetNumber(page);
    return number ? storyboardjson::truncatedInteger64(*number) : std::nullopt;
}

bool readsAnotherScenesPage(std::optional<qint64> nextOffset, qint64 offset, int furtherPagesRequested,
    qsizetype pageSceneCount)
{
    // The limit of 50 calls includes the first page: with 48 further pages behind it one more is
    // allowed, and at 49 the list ends. An offset that does not grow would read the same page
    // again and again.
    return nextOffset && *nextOffset > offset && furtherPagesRequested < kStoryboardScenesMaximumCalls - 1
        && pageSceneCount > 0;
}

std::optional<qint64> nextReferenceBoardOffset(const JSONValue::Object &page, qint64 offset, int furtherPagesRequested)
{
    const auto number = nextOffsetNumber(page);
    if (!number)
        return std::nullopt;
    const double x = *number;
    // With offset 100, the value 200 passes, while 100, 150.5 and 1,000,000 throw. What passes is
    // whole and below the limit, so the cast to an integer loses nothing.
    if (!std::isfinite(x) || std::trunc(x) != x || x <= double(offset) || x >= double(kReferenceBoardOffsetLimit)
        || furtherPagesRequested >= kReferenceBoardMaximumCalls - 1)
        throw MCPClientError::invalidResponse();
    return qint64(x);
}

bool isWorkingStatus(const QString &status)
{
    return isOneOf(status, {"queued", "processing", "generating", "running"});
}

bool isSceneBusy(const StoryboardScene &scene, StoryboardMediaType media,
    const std::vector<PendingGeneration> &pendingGenerations, const std::vector<PendingStoryboardImport> &pendingImports)
{
    // Any medium that is neither image nor video is judged by the audio status.
    const QString &status = media == StoryboardMediaType::image ? scene.imageStatus
        : media == StoryboardMediaType::video                   ? scene.videoStatus
                                                                : scene.audioStatus;
    if (isWorkingStatus(status))
        return true;
    const auto targets = [&](const StoryboardAttachmentTarget &target) {
        return target.sceneUID == scene.uid && target.mediaType == media;
    };
    for (const auto &pending : pendingGenerations) {
        // A generation without a storyboard target belongs to no scene and is passed over.
        if (pending.storyboardTarget && targets(*pending.storyboardTarget))
            return true;
    }
    for (const auto &pending : pendingImports) {
        if (targets(pending.target))
            return true;
    }
    return false;
}

QSet<QString> busySceneUIDs(const std::vector<StoryboardScene> &scenes)
{
    QSet<QString> uids;
    for (const auto &scene : scenes) {
        if (isWorkingStatus(scene.imageStatus) || isWorkingStatus(scene.videoStatus))
            uids.insert(scene.uid);
    }
    return uids;
}

bool isLastFrameBusy(const StoryboardScene &scene)
{
    const JSONValue *status = storyboardjson::member(scene.cardFields, u"last_frame_status");
    // A missing field, or one that gives no string, counts as not busy.
    const auto text = status ? status->stringValue() : std::nullopt;
    return text && isWorkingStatus(*text);
}

bool isStatusAssembling(const QString &status)
{
    return isOneOf(status, {"exporting", "stitching", "assembling"});
}

QString unsupportedModeSentence(const QString &mode)
{
    // Only underscores change: "talking_head" becomes "talking head", and the letter case stays.
    QString word = mode;
    word.replace(u'_', u' ');
    return u"This project uses the " + word + u" workflow, which is not available in the native Storyboard workspace yet.";
}

} // namespace tessary
