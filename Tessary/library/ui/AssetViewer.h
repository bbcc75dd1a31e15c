#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/runs/AssetReuse.h"
#include "Tessary/library/core/AssetViewerState.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class AssetDetailPreview;
class ImagePipeline;
class Sleeper;
class TessaryButton;

// The price keys of the viewer's rail.
namespace viewerprices {
inline constexpr char kImage[] = "image";
inline constexpr char kVideo[] = "video";
inline constexpr char kUpscale[] = "upscale";
} // namespace viewerprices

// What the viewer reaches outside itself. `of(model)` fills what the library reaches; the shell adds the catalogue's
// (the upscale's tool ids, quote and sheet) and the report sheet. Any member may be empty: the viewer offers less.
struct AssetViewerServices {
    // The price of a standard picture or video creation; none when it cannot be told (may throw).
    std::function<QCoro::Task<std::optional<double>>(CreationKind kind)> previewPrice;
    // The upscale of a piece, when the catalogue offers it; its price asked without confirmation (may throw); its
    // run sheet, which shows the price again before anything runs.
    std::function<std::optional<UpscaleRequest>(const GeneratedAsset &asset)> upscaleRequest;
    std::function<QCoro::Task<std::optional<double>>(UpscaleRequest request)> quoteUpscale;
    std::function<void(const UpscaleRequest &request)> openUpscale;
    // The creation actions (they change the Create draft and ask for its screen; nothing is sent).
    std::function<void(const GeneratedAsset &asset)> moreLikeThis;
    std::function<void(const GeneratedAsset &asset)> animatePicture;
    std::function<void(const GeneratedAsset &asset)> editPicture;
    std::function<void(const GeneratedAsset &asset)> useAsReference;
    // The https address a soundtrack would be made from, when the music route offers one for the piece; its start.
    std::function<std::optional<QUrl>(const GeneratedAsset &asset)> soundtrackSource;
    std::function<void(const GeneratedAsset &asset, const QUrl &video)> makeSoundtrack;
    // The library's actions.
    std::function<bool()> supportsDeleteMedia;
    std::function<bool(const GeneratedAsset &asset)> isFavorite;
    std::function<void(const GeneratedAsset &asset)> toggleFavorite;
    // Removes the piece from My work as one undo step named `title` on the window's stack of `where`.
    std::function<void(const GeneratedAsset &asset, const QString &title, QWidget *where)> remove;
    // Reporting: whether the service takes reports, and the report sheet for a target.
    std::function<bool()> canReportContent;
    std::function<void(const ReportTarget &target)> report;
    // The piece's file in the preview dialog over `over` (fetched first when it is not on this computer).
    std::function<void(const GeneratedAsset &asset, QWidget *over)> quickLook;
    // The piece's detail sheet over `over` (its prompt and facts, Download to a chosen place, Reuse prompt).
    std::function<void(const GeneratedAsset &asset, QWidget *over)> showDetails;
    // Announces a change of the favourites or of what the service offers (the rail follows).
    std::function<void(QObject *receiver, std::function<void()> changed)> watchChanges;
    // Asked first when Escape is pressed; true: the key was taken (the opener cleared its selection) and the viewer
    // stays.
    std::function<bool()> takeEscape;
    // The primary and file actions.
    AssetActionServices actions;
    // The waits of the price task.
    std::shared_ptr<Sleeper> sleeper;
    // The preview's pictures (the program's pipeline when none).
    QPointer<ImagePipeline> pipeline;
    // The strip's thumbnails (the program's pipeline when empty).
    std::function<QCoro::Task<std::optional<QImage>>(QUrl url, double maxPixel)> loadImage;
    // Texts of the application's tables, and the interface language.
    std::function<QString(const QString &key)> localized;
    std::function<QString()> language;

    [[nodiscard]] static AssetViewerServices of(AppModel &model);
};

// One piece shown large over a list the opener hands in: a top bar (back, title, "n / m", previous and next), the
// preview beside a 260 px rail of actions, and a strip of thumbnails (only those in view are loaded, at 160 px).
// ← and → step, Esc closes, Space opens the piece in the preview dialog. The rail's paid actions show their prices:
// a standard picture's and video's at once, the upscale's quote only once a piece stayed 400 ms (a piece passed over
// costs no quote). Removing a piece from the rail moves to its neighbour, or closes when none is left.
class AssetViewer final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // The place Back returns to ("My work", "Back").
        QString backTitle = QStringLiteral("Back");
        // Opened from a chat (the removal and favourite rules).
        bool fromChat = false;
    };

    AssetViewer(AssetViewerServices services, Options options, QWidget *parent = nullptr);
    ~AssetViewer() override;

    [[nodiscard]] const AssetViewerState &state() const { return m_state; }
    [[nodiscard]] const std::optional<GeneratedAsset> &current() const { return m_state.current(); }
    [[nodiscard]] const std::map<QString, double> &prices() const { return m_prices; }

    // The opener's list, and the piece it shows (none closes the viewer).
    void setAssets(std::vector<GeneratedAsset> assets);
    void setCurrent(std::optional<GeneratedAsset> asset);
    void step(int by);
    void close();
    void quickLook();
    // Shows `asset` of `list` over the whole of the parent (the opener keeps the geometry when it resizes), focused.
    void present(std::vector<GeneratedAsset> list, const GeneratedAsset &asset);
    void removeCurrent();

    // The rail's children as built for the shown piece, and one of its buttons by child name ("variations",
    // "upscale", "delete", "favorite", …; object name "asset.viewer.rail.<name>").
    [[nodiscard]] const std::vector<RailChild> &railChildren() const { return m_children; }
    [[nodiscard]] TessaryButton *railButton(const QString &name) const;
    [[nodiscard]] QListView *strip() const { return m_strip; }
    [[nodiscard]] TessaryButton *previousButton() const { return m_previous; }
    [[nodiscard]] TessaryButton *nextButton() const { return m_next; }
    [[nodiscard]] QLabel *counterLabel() const { return m_counter; }
    // The strip's thumbnail loads asked for so far, and the thumbnails it holds now (only those near its view).
    [[nodiscard]] int thumbnailRequests() const;
    [[nodiscard]] int thumbnailsHeld() const;

    [[nodiscard]] QSize sizeHint() const override { return {1180, 780}; }

signals:
    // The shown piece changed (none: the viewer closed).
    void currentChanged();
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class StripModel;

    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] QString priceText(const char *key) const;
    void shownChanged();
    void refreshBar();
    void rebuildRail();
    void refreshRailLabels();
    void startPrices();
    QCoro::Task<> loadPrices(GeneratedAsset asset, CancellationToken token);
    void scrollStripToCurrent(bool animated);
    void trimStrip();
    TessaryButton *addRailButton(QVBoxLayout *layout, const QString &name, const char *title, const char *symbol,
        const char *help, const char *priceKey, std::function<void()> run);

    AssetViewerServices m_services;
    Options m_options;
    AssetViewerState m_state;
    std::map<QString, double> m_prices;
    KeyedTaskSlot<QUuid> m_priceTask;
    std::vector<RailChild> m_children;
    std::map<QString, QPointer<TessaryButton>> m_railButtons;
    std::map<QString, const char *> m_railPriceKeys;

    TessaryButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_counter = nullptr;
    TessaryButton *m_previous = nullptr;
    TessaryButton *m_next = nullptr;
    QWidget *m_stage = nullptr;
    QPointer<AssetDetailPreview> m_preview;
    QScrollArea *m_railScroll = nullptr;
    QListView *m_strip = nullptr;
    StripModel *m_stripModel = nullptr;
};

} // namespace tessary
