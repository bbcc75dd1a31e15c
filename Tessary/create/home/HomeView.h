#pragma once

#include "Tessary/create/home/HomeResults.h"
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
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class HomeReelWall;
struct CatalogTool;

// What the home screen's chat composer may send: a text that is not blank, while no picture is still uploading.
[[nodiscard]] bool homeCanSend(const QString &text, bool uploading);
// The price line of a creation tile: "from N cr" for a known price, none while unknown.
[[nodiscard]] std::optional<QString> homeTilePrice(std::optional<double> credits);

// The film the continue strip offers: the first unfinished one (scenes, fewer clips than scenes), else the first;
// none without films.
[[nodiscard]] std::optional<StoryChatConversation> homeContinueFilm(const std::vector<StoryChatConversation> &films);
// The continue strip's pieces: the first eight pictures, clips and sounds of the library, in its order.
[[nodiscard]] std::vector<GeneratedAsset> homeRecentWork(const std::vector<GeneratedAsset> &assets);

// The first screen after sign-in: a chat composer that hands its message over to the chat, the service's trends
// (each opens its sheet), the style shelf, the program's creation tiles with their prices and the catalogue's tools
// (each opens its run sheet or its destination).
class HomeView final : public QScrollArea {
    Q_OBJECT

public:
    HomeView(AppModel &model, std::function<void(AppTool)> openTool, QWidget *parent = nullptr,
        std::function<void(const StoryChatConversation &film)> openFilm = {});

    [[nodiscard]] QLineEdit *composer() const { return m_composer; }
    [[nodiscard]] QPushButton *sendButton() const { return m_send; }
    [[nodiscard]] std::vector<QToolButton *> trendCards() const;
    [[nodiscard]] std::vector<QAbstractButton *> creationTiles() const;
    [[nodiscard]] std::vector<QAbstractButton *> toolTiles() const;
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
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void rebuildTrends();
    void rebuildTools();
    void rebuildResults();
    void placeResults();
    void loadResultsInView();
    void rebuildContinueStrip();
    void openResult(const HomeResult &result);
    [[nodiscard]] const CatalogTool *lipSyncTool() const;
    void refreshPrices();
    void refreshSend();

    QPointer<AppModel> m_model;
    std::function<void(AppTool)> m_openTool;
    QLineEdit *m_composer = nullptr;
    QPushButton *m_send = nullptr;
    QWidget *m_trendsBox = nullptr;
    QHBoxLayout *m_trends = nullptr;
    QWidget *m_toolsBox = nullptr;
    QGridLayout *m_tools = nullptr;
    QGridLayout *m_creationGrid = nullptr;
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
    std::map<CreationKind, QAbstractButton *> m_creation;
    std::map<CreationKind, double> m_prices;
    bool m_loaded = false;
};

} // namespace tessary
