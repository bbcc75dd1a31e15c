/*
 * Turns the model's saved work and library into what is shown for running and just-finished
 * generations. Pending entries are filtered into standalone runs, each of which can be given a
 * label, an elapsed time and a usual duration. Finished assets are picked by age and count, then
 * given a banner title and button text. The functions keep no state, and lists are returned as
 * copies.
 */
#include "Tessary/generation/runs/RunningWork.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/CompletionNotices.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"

namespace tessary {

QString formatElapsed(const QDateTime &since, const QDateTime &now)
{
    // Whole seconds, rounded toward zero; anything short of a second (or negative) is none.
    const qint64 milliseconds = since.msecsTo(now);
    const qint64 seconds = milliseconds < 1000 ? 0 : milliseconds / 1000;
    // Minutes are not carried into hours: 125 seconds gives "2:05", 3725 gives "62:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString usualDurationText(CreationKind kind, const QString &language)
{
    switch (kind) {
    case CreationKind::image:
        return applicationText(QStringLiteral("usually about 1 min"), language);
    case CreationKind::video:
        return applicationText(QStringLiteral("usually about 3 min"), language);
    case CreationKind::music:
        return applicationText(QStringLiteral("usually about 2 min"), language);
    // Shares the return below the switch, which also covers a value outside the enum.
    case CreationKind::speech:
        break;
    }
    return applicationText(QStringLiteral("usually under a minute"), language);
}

QString runningLabel(const PendingGeneration &pending)
{
    if (!pending.prompt.isEmpty())
        return pending.prompt;
    return rawValue(pending.kind);
}

std::vector<PendingGeneration> standalonePendingGenerations(const AppModel &model)
{
    std::vector<PendingGeneration> running;
    const QSet<QUuid> &stalled = model.savedWork().stalledGenerationIDs();
    for (const PendingGeneration &pending : model.savedWork().pendingGenerations()) {
        // Runs with a storyboard target or a stalled id are left out.
        if (!pending.storyboardTarget && !stalled.contains(pending.id))
            running.push_back(pending);
    }
    return running;
}

std::vector<GeneratedAsset> recentlyFinishedAssets(const std::vector<GeneratedAsset> &assets, const QDateTime &now)
{
    const QDateTime cutoff = now.addSecs(-kRecentlyFinishedSeconds);
    std::vector<GeneratedAsset> finished;
    for (const GeneratedAsset &asset : assets) {
        // Stops at the first matches in list order, so which assets make the cut depends on how
        // the caller sorted them.
        if (finished.size() == kRecentlyFinishedCount)
            break;
        // An asset exactly at the cutoff is already too old; one without a status counts as
        // finished.
        if (asset.createdAt > cutoff && asset.status.value_or(QString()) != QLatin1String("processing"))
            finished.push_back(asset);
    }
    return finished;
}

std::vector<GeneratedAsset> recentlyFinishedAssets(const AppModel &model)
{
    return recentlyFinishedAssets(model.library().assets(), model.now());
}

QString readyBannerTitle(const GeneratedAsset &asset)
{
    // An unknown kind is worded as an image and never reaches readyNoticeTitle.
    return asset.kind == MediaKind::unknown ? QStringLiteral("Image ready") : readyNoticeTitle(asset);
}

QString readyBannerOpenText(MediaKind kind)
{
    return kind == MediaKind::video ? QStringLiteral("Watch") : QStringLiteral("Open");
}

} // namespace tessary
