#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/runs/GenerationRuns.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class Defaults;
class Notifier;

// Whether a "notify." switch is on: a missing value, or one that is not a Boolean, counts as on. The settings file
// keeps Booleans as the words "true" and "false", which count as the Booleans they name.
[[nodiscard]] bool notificationSettingEnabled(const Defaults &defaults, const QString &key);
// The title of the finished-media notice for a piece of work: by its kind ("Image ready", "Video ready", "Sound
// ready", else "Ready"), a song (a sound of the song engine) as "Song ready".
[[nodiscard]] QString readyNoticeTitle(const GeneratedAsset &asset);
// The local picture shown with an asset's notice: the first of its local file, its preview and its thumbnail that
// is a picture file on this computer; empty when none is (remote addresses and other files give none).
[[nodiscard]] QString noticeImagePath(const GeneratedAsset &asset);

// The runs' desktop notices: finished media, scenes ready and low credits, each switched by its "notify." setting,
// with the sound switched by "notify.sound". Texts come from the application's language tables in the interface
// language. A click on a notice brings the program forward and, for finished media, opens the asset.
class CompletionNotices final : public GenerationNotices {
public:
    // `runs` hears of clicks (noticeActivated, openAsset); `language` gives the interface language.
    CompletionNotices(std::shared_ptr<Notifier> notifier, std::shared_ptr<Defaults> defaults,
        std::function<QString()> language, GenerationRuns *runs);

    QCoro::Task<bool> prepareReadyNotifications() override;
    void notifyLowCredits(double balance, double lastCost) override;
    [[nodiscard]] bool notificationSettingEnabled(const QString &key) const override;
    void notifyAssetReady(const GeneratedAsset &asset) override;
    void notifyScenesReady(const QList<qint64> &sceneNumbers, const QString &body) override;

private:
    [[nodiscard]] QString text(const QString &key) const;
    void postLater(QString identifier, QString title, QString body, QString imagePath, QString assetID);

    std::shared_ptr<Notifier> m_notifier;
    std::shared_ptr<Defaults> m_defaults;
    std::function<QString()> m_language;
};

} // namespace tessary
