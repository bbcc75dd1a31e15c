#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/music/tracks/MusicTrackAction.h"
#include "Tessary/music/tracks/MusicTrackRules.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/QueuedRefresh.h"
#include "Tessary/ui/SheetDialog.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class BrowserOpener;
class ExclusiveChoice;
class Defaults;
class MusicPlayer;
class MusicTrackRow;

// The person's own audio tracks, songs or sounds, one row per pair of variants: the cover plays the track in the
// screen's player, thumbs rate it (kept under "music.ratings"), chips pick the variant, the share menu copies or
// opens its web address, and a track of the music service offers its paid actions with their prices (Remix, Edit,
// Download) and the MP3. Choosing an action or "Create Voice from this track" opens its sheet. The list asks for the
// account library when it first comes on screen and follows the model's library from then on. The header names its
// parts "MusicTrackList.*"; each row is "MusicTrackList.row.<rating key of its first track>" with parts
// "MusicTrackRow.*".
class MusicTrackList final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // The MP3 download (its save panel, its network).
        MediaDownload::Settings download;
        // Where the ratings are kept.
        std::shared_ptr<Defaults> ratings;
        // Opens a track's page ("Open in browser").
        std::shared_ptr<BrowserOpener> browser;
        // Puts a text on the clipboard ("Copy link").
        std::function<void(const QString &)> copyText;

        // The program's: the environment's file chooser, standard settings and browser, the desktop's clipboard.
        [[nodiscard]] static Services program(const AppModel &model);
    };

    MusicTrackList(AppModel &model, MusicPlayer &player, Services services, QWidget *parent = nullptr);
    ~MusicTrackList() override;

    [[nodiscard]] MusicTrackFilter filter() const { return m_filter; }
    void setFilter(MusicTrackFilter filter);
    // The model's audio tracks of the chosen half, in the model's order.
    [[nodiscard]] std::vector<GeneratedAsset> tracks() const;

    [[nodiscard]] bool isActionAvailable(MusicTrackAction action) const;
    // Named by the service, priced or not.
    [[nodiscard]] bool isActionListed(MusicTrackAction action) const;
    [[nodiscard]] QString actionTitle(MusicTrackAction action) const;
    // The items of a service track's "More" menu (and, as submenus, of its context menu): Remix, Edit and Download
    // under their headings, then "Create Voice from this track". An action whose price cannot be read is disabled.
    [[nodiscard]] QList<PopoverMenuItem> trackMenuItems(const GeneratedAsset &track) const;

    // 1 liked, -1 disliked, none.
    [[nodiscard]] std::optional<int> rating(const GeneratedAsset &track) const;
    void setRating(int value, const GeneratedAsset &track);

    // Shows variant `index` of the group whose first track is `groupID`.
    void chooseVariant(const QUuid &groupID, int index);

    // The action whose sheet is open; choosing one opens its sheet.
    [[nodiscard]] const std::optional<std::pair<GeneratedAsset, MusicTrackAction>> &running() const
    {
        return m_running;
    }
    void chooseAction(const GeneratedAsset &track, MusicTrackAction action);
    // The track a voice is being made from.
    [[nodiscard]] const std::optional<GeneratedAsset> &voiceFrom() const { return m_voiceFrom; }
    void chooseVoiceFrom(const GeneratedAsset &track);
    [[nodiscard]] SheetDialog *sheet() const { return m_sheet; }

    // Saves the track's MP3 from `from` where the person chooses.
    QCoro::Task<> saveMP3(GeneratedAsset track, QUrl from);
    [[nodiscard]] MediaDownload &download() const { return *m_download; }
    // Copies the track's web address; opens it in the browser (https only).
    void copyLink(const GeneratedAsset &track) const;
    bool openInBrowser(const GeneratedAsset &track) const;

    [[nodiscard]] MusicPlayer &player() const { return *m_player; }
    [[nodiscard]] AppModel &model() const { return *m_model; }
    [[nodiscard]] QString text(const QString &key) const;

    void retranslate();

Q_SIGNALS:
    void runningChanged();
    void voiceFromChanged();
    void ratingsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void refreshHeader();
    void restyle();
    void loadLibrary();
    void closeSheet();

    AppModel *m_model; // outlives its views
    QPointer<MusicPlayer> m_player;
    Services m_services;
    MediaDownload *m_download;
    MusicTrackFilter m_filter = MusicTrackFilter::songs;
    QHash<QUuid, int> m_variant;
    std::optional<std::pair<GeneratedAsset, MusicTrackAction>> m_running;
    std::optional<GeneratedAsset> m_voiceFrom;
    QPointer<SheetDialog> m_sheet;
    bool m_loadedOnce = false;
    QueuedRefresh m_queuedRebuild{this, [this] { rebuild(); }};

    // What the rows were built from, so that a library change that leaves them as they are keeps them.
    std::vector<std::vector<GeneratedAsset>> m_shownGroups;
    std::map<QString, double> m_shownPrices;
    std::optional<MCPTool> m_shownActionTool;
    bool m_shownVoiceTool = false;

    QLabel *m_title;
    ExclusiveChoice *m_filterChoice;
    QPushButton *m_songs;
    QPushButton *m_sounds;
    QProgressBar *m_progress;
    QPushButton *m_showInFolder;
    QProgressBar *m_spinner;
    QLabel *m_error;
    QLabel *m_empty;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rows;
    std::vector<MusicTrackRow *> m_rowWidgets;
};

} // namespace tessary
