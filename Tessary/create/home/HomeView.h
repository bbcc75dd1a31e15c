#pragma once

#include "Tessary/create/home/HomeResults.h"
#include "Tessary/create/home/HomeTiles.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/ShellRequests.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <map>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AccountScopeWatch;
class AppModel;
class GrowingTextField;
class HomeChatComposer;
class HomeReelWall;
class HomeShelf;
class ShelfCard;
struct CatalogTool;

// The film the continue strip offers: the first unfinished one (scenes, fewer clips than scenes), else the first;
// none without films.
[[nodiscard]] std::optional<StoryChatConversation> homeContinueFilm(const std::vector<StoryChatConversation> &films);
// The continue strip's pieces: the first eight pictures, clips and sounds of the library, in its order.
[[nodiscard]] std::vector<GeneratedAsset> homeRecentWork(const std::vector<GeneratedAsset> &assets);

// The first screen after sign-in: a chat composer that hands its message over to the chat with example prompts
// under it; the reel wall, the service's trends (each opens its sheet), the kinds of work, the storyboard entry, the
// style and director shelves; the continue strip; the Tools section's groups of tiles with their prices (a tile opens
// its Create screen, its tool's run sheet or the trend picker).
class HomeView final : public QScrollArea {
    Q_OBJECT

public:
    HomeView(AppModel &model, std::function<void(AppTool)> openTool, QWidget *parent = nullptr,
        std::function<void(const StoryChatConversation &film)> openFilm = {});

    [[nodiscard]] HomeChatComposer *chatComposer() const { return m_composer; }
    [[nodiscard]] GrowingTextField *composer() const;
    [[nodiscard]] QPushButton *sendButton() const;
    [[nodiscard]] std::vector<QAbstractButton *> exampleChips() const;
    [[nodiscard]] std::vector<ShelfCard *> trendCards() const;
    [[nodiscard]] std::vector<ShelfCard *> directorCards() const;
    // The Tools section as it stands: its groups and one tile per entry of each, in order.
    [[nodiscard]] const std::vector<HomeTileGroup> &tileGroups() const { return m_groups; }
    [[nodiscard]] std::vector<QAbstractButton *> toolTiles() const;
    [[nodiscard]] QAbstractButton *toolTile(const QString &id) const;
    // The prices known so far by key.
    [[nodiscard]] const std::map<QString, double> &quotes() const { return m_quotes; }
    [[nodiscard]] HomeReelWall *reelWall() const { return m_reelWall; }
    // The kinds-of-work cards in order, and how they stand now.
    [[nodiscard]] const std::vector<ResultCard *> &resultCards() const { return m_resultCards; }
    [[nodiscard]] const std::optional<HomeResultLayout> &resultLayout() const { return m_resultLayout; }
    [[nodiscard]] QGridLayout *resultsGrid() const { return m_results; }
    // The continue strip: the film button (none without films) and one thumbnail per recent piece.
    [[nodiscard]] QAbstractButton *continueButton() const { return m_continue; }
    [[nodiscard]] std::vector<QAbstractButton *> recentThumbnails() const;
    [[nodiscard]] QAbstractButton *storyboardEntry() const { return m_storyboardEntry; }

    // Hands the typed message to the chat and opens it.
    void send();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void startTasks();
    QCoro::Task<> loadQuotes(CancellationToken token);
    void rebuildTrends();
    void rebuildDirectors();
    void loadShelvesLater();
    void rebuildTools();
    void runTile(const HomeTileSpec &tile);
    void pickTrend();
    void rebuildResults();
    void placeResults();
    void loadResultsInView();
    void rebuildContinueStrip();
    void openResult(const HomeResult &result);
    [[nodiscard]] const CatalogTool *lipSyncTool() const;
    void refreshHeader();

    QPointer<AppModel> m_model;
    std::function<void(AppTool)> m_openTool;
    HomeChatComposer *m_composer = nullptr;
    QWidget *m_examples = nullptr;
    HomeShelf *m_trendShelf = nullptr;
    HomeShelf *m_directorShelf = nullptr;
    QWidget *m_toolsBox = nullptr;
    QVBoxLayout *m_tools = nullptr;
    std::vector<HomeTileGroup> m_groups;
    std::map<QString, QAbstractButton *> m_toolTiles;
    std::map<QString, double> m_quotes;
    AccountScopeWatch *m_scope = nullptr;
    KeyedTaskSlot<int> m_catalogueTask;
    KeyedTaskSlot<std::optional<QString>> m_directorsTask;
    KeyedTaskSlot<QString> m_trendsTask;
    KeyedTaskSlot<QString> m_pricesTask;
    QVBoxLayout *m_shelfSlot = nullptr;
    HomeReelWall *m_reelWall = nullptr;
    QWidget *m_resultsBox = nullptr;
    QGridLayout *m_results = nullptr;
    std::vector<HomeResult> m_resultList;
    std::vector<ResultCard *> m_resultCards;
    std::optional<HomeResultLayout> m_resultLayout;
    std::function<void(const StoryChatConversation &)> m_openFilm;
    QWidget *m_continueStrip = nullptr;
    QHBoxLayout *m_continueRow = nullptr;
    QAbstractButton *m_continue = nullptr;
    QAbstractButton *m_storyboardEntry = nullptr;
    bool m_loaded = false;
    bool m_picturesWanted = false;
};

} // namespace tessary
