#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One trend of the service's feed: a ready-made video template that makes a short video of the person's photos.
struct AppTrend {
    QString slug;
    QString title;
    QString tagline;
    // https only.
    std::optional<QUrl> previewVideo;
    std::optional<QUrl> previewPoster;
    // Width over height of the preview.
    double previewAspect = 9.0 / 16.0;
    QString aspectRatio = QStringLiteral("9:16");
    std::optional<qint64> duration;
    // One label per photo slot, one to three.
    QStringList photoLabels;
    bool sound = true;
    // Never empty.
    QStringList resolutions{QStringLiteral("480p")};
    QString defaultResolution = QStringLiteral("480p");
    // Credits by resolution.
    std::map<QString, double> prices;
    std::optional<bool> appStore;

    // One element of the feed; none unless an object with a slug, a title and one to three labelled photos.
    [[nodiscard]] static std::optional<AppTrend> fromJSON(const JSONValue &element);
    // The "trends" of a feed answer in feed order, the first of each slug only; empty without the list.
    [[nodiscard]] static std::vector<AppTrend> list(const JSONValue::Object &feed);

    bool operator==(const AppTrend &) const = default;
};

// The state of one trend job, from a "video_result" answer.
struct TrendProgress {
    enum class Case { running, ready, failed };
    Case which = Case::running;
    qint64 percent = 0;                // running
    QUrl video;                        // ready
    std::optional<QUrl> thumbnail;     // ready
    std::optional<QString> mediaID;    // ready
    QString failure;                   // failed

    // Ready when "ready" is true and "video_url" is a media address; failed when "status" is "failed" (the text of
    // "detail", else the fixed text); running otherwise, with "progress" cut to a whole number (0 without one).
    [[nodiscard]] static TrendProgress fromJSON(const JSONValue::Object &answer);

    bool operator==(const TrendProgress &) const = default;
};

// The library record of a finished trend video: a new id, made now, kind video, completed, the trend's title as
// title and prompt, its duration and aspect ratio, the service as provider.
[[nodiscard]] GeneratedAsset trendAsset(const AppTrend &trend, const std::optional<QString> &mediaID, const QUrl &video,
    const std::optional<QUrl> &thumbnail, const std::optional<QUuid> &sourceProviderID, const QDateTime &now);

// The kept feed answers, one file per interface language ("<folder>/<language>.json"), written whole and
// atomically; a process-wide memory copy answers first.
class TrendsCache {
public:
    explicit TrendsCache(QString folder) : m_folder(std::move(folder)) {}

    // The kept answer for a language; none when there is none or the file cannot be read as an object.
    [[nodiscard]] std::optional<JSONValue::Object> load(const QString &language) const;
    // Keeps the answer in memory and writes the file; false when the file could not be written (the memory copy
    // stays).
    bool save(const JSONValue::Object &feed, const QString &language) const;

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] QString filePath(const QString &language) const;

private:
    QString m_folder;
};

} // namespace tessary
