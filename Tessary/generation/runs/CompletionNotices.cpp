/*
 * Turns finished media, finished scenes and a low balance into desktop notices. The notify methods
 * build the texts and pass them to postLater, which adds the sound setting and hands the notice to
 * the notifier without waiting. Clicks return through the connection made in the constructor.
 * Without a notifier nothing is posted; without stored defaults the switches count as on.
 */
#include "Tessary/generation/runs/CompletionNotices.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/data/TrackEngine.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Notifier.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QUuid>

#include <utility>

namespace tessary {

bool notificationSettingEnabled(const Defaults &defaults, const QString &key)
{
    const QVariant value = defaults.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString word = value.toString();
        // The comparison is exact: only this lowercase word switches a notice off, so text such as
        // "0" or "no" leaves it on.
        if (word == QLatin1String("false"))
            return false;
    }
    return true;
}

QString readyNoticeTitle(const GeneratedAsset &asset)
{
    switch (asset.kind) {
    case MediaKind::image:
        return QStringLiteral("Image ready");
    case MediaKind::video:
        return QStringLiteral("Video ready");
    case MediaKind::audio:
        return isSong(asset) ? QStringLiteral("Song ready") : QStringLiteral("Sound ready");
    case MediaKind::unknown:
        break;
    }
    return QStringLiteral("Ready");
}

QString noticeImagePath(const GeneratedAsset &asset)
{
    const QMimeDatabase mimeTypes;
    for (const std::optional<AssetLink> &candidate : {asset.localURL, asset.previewURL(), asset.thumbnailURL}) {
        if (!candidate || candidate->isEmpty() || !candidate->isLocalFile())
            continue;
        const QString path = candidate->toLocalFile();
        const QFileInfo file(path);
        if (!file.isFile())
            continue;
        // A finished video on disk is, for example, video/mp4 and is passed over, which lets a
        // local preview or thumbnail serve as the picture.
        if (mimeTypes.mimeTypeForFile(file).name().startsWith(QLatin1String("image/")))
            return file.absoluteFilePath();
    }
    return {};
}

CompletionNotices::CompletionNotices(std::shared_ptr<Notifier> notifier, std::shared_ptr<Defaults> defaults,
    std::function<QString()> language, GenerationRuns *runs)
    : m_notifier(std::move(notifier))
    , m_defaults(std::move(defaults))
    , m_language(std::move(language))
{
    if (!m_notifier || !runs)
        return;
    QPointer<GenerationRuns> target(runs);
    // With runs as the context object, Qt ends this connection when runs is destroyed, even if the
    // notifier is shared and lives on.
    QObject::connect(m_notifier.get(), &Notifier::clicked, runs, [target](const QString &assetID) {
        if (!target)
            return;
        emit target->noticeActivated();
        // Scene and low-credit notices carry an empty asset id, so a click on them stops at
        // noticeActivated.
        if (!assetID.isEmpty())
            emit target->openAsset(assetID);
    });
}

void GenerationRuns::openNotificationSettings()
{
    model().openSettingsWindow(QStringLiteral("notifications"));
}

bool CompletionNotices::notificationSettingEnabled(const QString &key) const
{
    return !m_defaults || tessary::notificationSettingEnabled(*m_defaults, key);
}

QString CompletionNotices::text(const QString &key) const
{
    return applicationText(key, m_language ? m_language() : QStringLiteral("en"));
}

QCoro::Task<bool> CompletionNotices::prepareReadyNotifications()
{
    // notify.ready is tested here and not in notifyAssetReady, which posts whatever that switch
    // says.
    if (!m_notifier || !notificationSettingEnabled(QStringLiteral("notify.ready")))
        co_return false;
    // This copy lives in the coroutine's frame and keeps the notifier alive across the wait, even
    // if this object is destroyed meanwhile.
    const std::shared_ptr<Notifier> notifier = m_notifier;
    co_return co_await notifier->ensureAllowed();
}

void CompletionNotices::postLater(QString identifier, QString title, QString body, QString imagePath, QString assetID)
{
    if (!m_notifier)
        return;
    DesktopNotice notice{std::move(identifier), std::move(title), std::move(body), std::move(imagePath),
        std::move(assetID), notificationSettingEnabled(QStringLiteral("notify.sound"))};
    // The caller never waits; the notifier bounds its own calls.
    [](std::shared_ptr<Notifier> notifier, DesktopNotice notice) -> QCoro::Task<> {
        // The lambda captures nothing: its notifier and notice are parameters, stored in the
        // coroutine's frame, so they outlive the temporary lambda while the post is pending.
        auto posting = notifier->post(std::move(notice));
        co_await std::move(posting);
    }(m_notifier, std::move(notice));
}

void CompletionNotices::notifyAssetReady(const GeneratedAsset &asset)
{
    QString body = asset.prompt.trimmed();
    if (body.isEmpty())
        body = asset.title;
    const QString id = asset.id.toString(QUuid::WithoutBraces);
    postLater(id, text(readyNoticeTitle(asset)), body, noticeImagePath(asset), id);
}

void CompletionNotices::notifyScenesReady(const QList<qint64> &sceneNumbers, const QString &body)
{
    if (sceneNumbers.isEmpty() || !notificationSettingEnabled(QStringLiteral("notify.scenes")))
        return;
    // One scene is named by its number, several by their count: {7} gives "Scene 7 is ready", {2,
    // 5, 9} gives "3 scenes are ready", before translation.
    const QString title = sceneNumbers.size() == 1
        ? text(QStringLiteral("Scene %lld is ready")).replace(QLatin1String("%lld"), QString::number(sceneNumbers.front()))
        : text(QStringLiteral("%lld scenes are ready")).replace(QLatin1String("%lld"), QString::number(sceneNumbers.size()));
    postLater(QUuid::createUuid().toString(QUuid::WithoutBraces), title, body, {}, {});
}

void CompletionNotices::notifyLowCredits(double balance, double lastCost)
{
    if (!notificationSettingEnabled(QStringLiteral("notify.lowCredits")))
        return;
    const QString language = m_language ? m_language() : QStringLiteral("en");
    const QString balanceText = formatCredits(balance, language, CreditFigure::balance);
    const QString costText = formatCredits(lastCost, language);
    // The two placeholders in order: the balance, then the cost.
    QString body = text(QStringLiteral("%@ left; the last piece cost %@"));
    const qsizetype first = body.indexOf(QLatin1String("%@"));
    if (first >= 0) {
        body.replace(first, 2, balanceText);
        // The search resumes after the inserted balance, so nothing inside that text can be taken
        // for the second placeholder. With the English text and a balance shown as "12", the first
        // placeholder is at 0 and the search goes on from 2.
        const qsizetype second = body.indexOf(QLatin1String("%@"), first + balanceText.size());
        if (second >= 0)
            body.replace(second, 2, costText);
    }
    postLater(QStringLiteral("low-credits"), text(QStringLiteral("Credits are running low")), body, {}, {});
}

} // namespace tessary
