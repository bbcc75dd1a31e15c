#include "Tessary/music/tracks/MusicTrackTexts.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/routing/SchemaReading.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace tessary {

namespace {

constexpr double kVariantPairSeconds = 120;
// Beyond this the minutes would no longer be a whole number a person reads (and would overflow the integer).
constexpr double kLongestTrackSeconds = 1e12;

} // namespace

QString formatTrackTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("0:00");
    // Halves go to the even second, as the desktop's duration formatting rounds.
    const double whole = std::nearbyint(std::min(seconds, kLongestTrackSeconds));
    // 187.4 s rounds to 187, which is 3 minutes and 7 seconds, padded to "3:07".
    const auto total = qint64(whole);
    return QString::number(total / 60) + u':' + QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString trackTitle(const GeneratedAsset &track)
{
    return track.title.isEmpty() ? AppLanguage::localized(QStringLiteral("Untitled")) : track.title;
}

std::optional<QString> musicVersionLabel(const GeneratedAsset &track)
{
    const std::optional<QString> engine = musicEngineParts(track).engine;
    if (!engine || !isServiceEngine(*engine))
        return std::nullopt;
    // Matches "-v", a digit and further word characters at the very end: "kie-sounds-v5" gives
    // "-v5", mid(1) drops the dash and toUpper hands "V5" to humanizedModelName.
    static const QRegularExpression suffix(QStringLiteral(R"(-v\d\w*$)"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = suffix.match(*engine);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QString> version = humanizedModelName(match.captured().mid(1).toUpper());
    if (!version)
        return std::nullopt;
    if (engine->startsWith(QLatin1String("kie-sounds")))
        return *version + QStringLiteral(" \u00B7 ") + AppLanguage::localized(QStringLiteral("Sound"));
    return version;
}

std::vector<std::vector<GeneratedAsset>> musicVariantGroups(const std::vector<GeneratedAsset> &tracks)
{
    std::vector<std::vector<GeneratedAsset>> groups;
    for (const GeneratedAsset &track : tracks) {
        bool joined = false;
        if (!track.title.isEmpty() && track.createdAt.isValid()) {
            for (auto &group : groups) {
                // A full pair is passed over, so of four equal titles made within seconds the
                // first two pair up and the last two form a second group. The gap is absolute, so
                // either track may be the older, and exactly 120 s still joins.
                if (group.size() != 1 || group.front().title != track.title || !group.front().createdAt.isValid())
                    continue;
                const double apart = std::abs(double(group.front().createdAt.msecsTo(track.createdAt))) / 1000;
                if (apart > kVariantPairSeconds)
                    continue;
                group.push_back(track);
                joined = true;
                break;
            }
        }
        if (!joined)
            groups.push_back({track});
    }
    return groups;
}

} // namespace tessary
