/*
 * Turns a trends feed into AppTrend values, reads the state of a trend job, builds the library
 * record of its video and keeps feed answers by language. An element that lacks a required part is
 * dropped on its own, while other bad fields fall back to defaults, so one faulty entry does not
 * cost the whole feed. The cache holds the raw feed object, the same form AppTrend::list takes, so
 * a kept answer is parsed again after each load. Loads and saves share one map in memory, which
 * answers before the disk.
 */
#include "Tessary/tools/catalogue/AppTrend.h"

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/StoreFiles.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/tools/catalogue/CatalogueReading.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

namespace tessary {

namespace {

// One feed of a few dozen trends; far more is not this cache's file.
constexpr qint64 kLargestTrendsFileBytes = qint64(4) * 1024 * 1024;

Q_LOGGING_CATEGORY(lcTrends, "tessary.catalogue.trends")

constexpr char kVideoNotMade[] = "The video could not be made.";

// Text as the feed gives it (ids and labels alike, in their plain form).
std::optional<QString> text(const JSONValue &value)
{
    return catalogText(value);
}

std::optional<QUrl> previewAddress(const JSONValue &value)
{
    const std::optional<QString> address = value.asString();
    if (!address)
        return std::nullopt;
    // Previews play from the service's media hosts: https, or plain http only to a service on this computer, as every
    // other media link.
    return httpsURL(*address);
}

// Keyed by the full file path, so caches on different folders do not mix, while two TrendsCache
// objects on the same folder see each other's saves.
std::map<QString, JSONValue::Object> &memoryCopies()
{
    static std::map<QString, JSONValue::Object> copies;
    return copies;
}

// The language becomes a file name, so a slash or a dot must not get through: "pt-BR" passes,
// "../x" and an empty text do not.
bool isSafeLanguage(const QString &language)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    return safe.match(language).hasMatch();
}

} // namespace

std::optional<AppTrend> AppTrend::fromJSON(const JSONValue &element)
{
    if (!element.isObject())
        return std::nullopt;
    AppTrend trend;
    const std::optional<QString> slug = text(element[u"slug"]);
    const std::optional<QString> title = text(element[u"title"]);
    if (!slug || slug->isEmpty() || !title || title->isEmpty())
        return std::nullopt;
    trend.slug = *slug;
    trend.title = *title;
    if (const JSONValue::Array *photos = element[u"photos"].asArray()) {
        for (const JSONValue &photo : *photos) {
            if (!photo.isObject())
                continue;
            if (const std::optional<QString> label = text(photo[u"label"]))
                trend.photoLabels << *label;
        }
    }
    // Counted after the unlabelled photos are skipped: four photos of which one has no label leave
    // three and pass. A missing list leaves none, and the element is dropped.
    if (trend.photoLabels.isEmpty() || trend.photoLabels.size() > 3)
        return std::nullopt;
    trend.tagline = text(element[u"tagline"]).value_or(QString());
    const JSONValue &preview = element[u"preview"];
    trend.previewVideo = previewAddress(preview[u"video_url"]);
    trend.previewPoster = previewAddress(preview[u"poster_url"]);
    const std::optional<QString> previewRatio = text(preview[u"aspect_ratio"]);
    // The two ratios look in opposite orders. The trend's own ratio comes first here and the
    // preview's first in previewAspect, so "1:1" with a preview of "9:16" makes a square video
    // whose preview is still laid out at 9:16.
    trend.aspectRatio = text(element[u"aspect_ratio"]).value_or(previewRatio.value_or(QStringLiteral("9:16")));
    trend.previewAspect = aspectRatioValue(previewRatio ? previewRatio : std::optional<QString>(trend.aspectRatio));
    trend.duration = catalogInteger(element[u"duration"]);
    trend.sound = element[u"sound"].asBool().value_or(true);
    QStringList resolutions;
    if (const JSONValue::Array *list = element[u"resolutions"].asArray()) {
        for (const JSONValue &entry : *list) {
            if (const std::optional<QString> resolution = text(entry))
                resolutions << *resolution;
        }
    }
    // An absent or empty list leaves the struct's own default in place, which is why front() below
    // has an element to return.
    if (!resolutions.isEmpty())
        trend.resolutions = resolutions;
    const std::optional<QString> preferred = text(element[u"default_resolution"]);
    // The feed's default counts only if the list offers it: with 720p and 1080p on offer, a
    // default of 480p gives 720p.
    trend.defaultResolution = preferred && trend.resolutions.contains(*preferred) ? *preferred : trend.resolutions.front();
    if (const JSONValue::Object *prices = element[u"prices"].asObject()) {
        for (const auto &[resolution, value] : *prices) {
            const std::optional<double> credits = catalogNumber(value);
            // An unreadable or negative price leaves the resolution without an entry, which stays
            // distinct from a price of 0.
            if (credits && *credits >= 0)
                trend.prices[resolution] = *credits;
        }
    }
    // Stays empty when the feed does not say, so "unknown" can be told from "no".
    trend.appStore = element[u"app_store"].asBool();
    return trend;
}

std::vector<AppTrend> AppTrend::list(const JSONValue::Object &feed)
{
    std::vector<AppTrend> trends;
    const auto found = feed.find(QStringLiteral("trends"));
    if (found == feed.end() || !found->second.isArray())
        return trends;
    QSet<QString> slugs;
    for (const JSONValue &element : *found->second.asArray()) {
        std::optional<AppTrend> trend = fromJSON(element);
        if (!trend || slugs.contains(trend->slug))
            continue;
        // Has to come before the push, which moves the trend and its slug away.
        slugs.insert(trend->slug);
        trends.push_back(std::move(*trend));
    }
    return trends;
}

TrendProgress TrendProgress::fromJSON(const JSONValue::Object &answer)
{
    const JSONValue whole(answer);
    TrendProgress progress;
    // "ready" alone is not enough: without a usable address the answer falls through to the checks
    // below and counts as failed or still running.
    if (whole[u"ready"].asBool() == true) {
        const std::optional<QString> address = text(whole[u"video_url"]);
        if (std::optional<QUrl> video = address ? httpsURL(*address) : std::nullopt) {
            progress.which = Case::ready;
            progress.video = *video;
            if (const std::optional<QString> thumbnail = text(whole[u"thumbnail_url"]))
                progress.thumbnail = httpsURL(*thumbnail);
            progress.mediaID = text(whole[u"media_id"]);
            return progress;
        }
    }
    if (text(whole[u"status"]) == QStringLiteral("failed")) {
        progress.which = Case::failed;
        progress.failure = text(whole[u"detail"]).value_or(mcp::clientText(kVideoNotMade));
        return progress;
    }
    progress.percent = catalogInteger(whole[u"progress"]).value_or(0);
    return progress;
}

GeneratedAsset trendAsset(const AppTrend &trend, const std::optional<QString> &mediaID, const QUrl &video,
    const std::optional<QUrl> &thumbnail, const std::optional<QUuid> &sourceProviderID, const QDateTime &now)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.createdAt = now;
    asset.sourceProviderID = sourceProviderID;
    asset.remoteID = mediaID;
    asset.kind = MediaKind::video;
    asset.title = trend.title;
    asset.sourceURL = video;
    asset.thumbnailURL = thumbnail;
    asset.providerName = QStringLiteral("Vemaris");
    asset.prompt = trend.title;
    asset.status = QStringLiteral("completed");
    // A trend without a duration leaves the record's own default untouched.
    if (trend.duration)
        asset.duration = double(*trend.duration);
    asset.aspectRatio = trend.aspectRatio;
    return asset;
}

// Does not check the language itself; load() and save() do so before they call it.
QString TrendsCache::filePath(const QString &language) const
{
    return QDir(m_folder).filePath(language + QStringLiteral(".json"));
}

std::optional<JSONValue::Object> TrendsCache::load(const QString &language) const
{
    if (!isSafeLanguage(language))
        return std::nullopt;
    const QString path = filePath(language);
    auto &copies = memoryCopies();
    if (const auto found = copies.find(path); found != copies.end())
        return found->second;
    // Read as every kept file is: a regular file only, without waiting, never past the limit. Anything else in its
    // place is set aside, so the next save writes a file of its own rather than through it.
    const keptfiles::ReadResult read = keptfiles::read(path, kLargestTrendsFileBytes);
    // Having no file yet is normal and ends quietly. Any other outcome that yields no JSON object
    // is logged and the file moved aside.
    if (read.outcome == keptfiles::ReadResult::Outcome::missing)
        return std::nullopt;
    const std::optional<JSONValue> value = read.outcome == keptfiles::ReadResult::Outcome::read
        ? JSONValue::tryParse(read.bytes)
        : std::nullopt;
    if (!value || !value->isObject()) {
        qCWarning(lcTrends) << "the kept trends are unreadable:" << (read.failure.isEmpty() ? QStringLiteral("not a feed") : read.failure);
        storefiles::moveAside(path, QDateTime::currentDateTimeUtc());
        return std::nullopt;
    }
    // Only a good object is remembered. A miss is not, so the next load looks at the disk again.
    copies[path] = *value->asObject();
    return *value->asObject();
}

bool TrendsCache::save(const JSONValue::Object &feed, const QString &language) const
{
    if (!isSafeLanguage(language))
        return false;
    const QString path = filePath(language);
    // Set before the write, so later loads in this process get the new feed even if encoding or
    // writing it fails.
    memoryCopies()[path] = feed;
    // Only an encoding error becomes false here; any other exception goes on to the caller.
    try {
        const QByteArray bytes = JSONValue(feed).serialized();
        // Made owner-only, its folders too, like every cache of the program.
        if (const std::optional<QString> failure = keptfiles::replace(path, bytes)) {
            qCWarning(lcTrends) << "the trends could not be kept:" << *failure;
            return false;
        }
        return true;
    } catch (const JSONEncodeError &) {
        return false;
    }
}

} // namespace tessary
