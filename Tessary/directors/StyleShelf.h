#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/ui/TileButton.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace tessary {

class AccountScopeWatch;
class AppModel;
class CardLiftEffect;
class HoverFade;
class PlayerEngine;
class StyleLoopPlayer;

// The styles the shelf offers: the service's when it lists more than the workspace's creation settings (their first
// style gallery field), else those; only styles with a picture or a clip.
[[nodiscard]] std::vector<StoryboardCreationOptionConfiguration> shelfStyles(
    const std::optional<WorkspaceConfiguration> &workspace,
    const std::vector<StoryboardCreationOptionConfiguration> &serverStyles);

// The grid's columns for a width: as many as fit at 150 px or more with 12 px between them (at least one), each as
// wide as the width shared among them allows but no wider than 230 px.
struct ShelfColumns {
    int count = 1;
    qreal width = 150;
    bool operator==(const ShelfColumns &) const = default;
};
[[nodiscard]] ShelfColumns shelfColumns(int width);

// One style: its picture (200 px high), its loop over it while the pointer rests on it (torn down when it leaves),
// a darkening towards the bottom and its label; a click, Space or Return chooses it. A hover eases in and out over 0.15 s: the
// accent outline, a shadow and a lift of 2 px.
class StyleTile final : public TileButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 200;

    explicit StyleTile(StoryboardCreationOptionConfiguration style, QWidget *parent = nullptr);

    [[nodiscard]] const StoryboardCreationOptionConfiguration &style() const { return m_style; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    // How far the hover look has come, 0 to 1.
    [[nodiscard]] qreal hoverAmount() const;
    [[nodiscard]] HoverFade *hoverFade() const { return m_fade; }
    [[nodiscard]] StyleLoopPlayer *loop() const { return m_loop; }

    // The player engine of the hover loop (Qt Multimedia's when empty).
    std::function<std::unique_ptr<PlayerEngine>()> makeLoopEngine;

signals:
    void chosen(const tessary::StoryboardCreationOptionConfiguration &style);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    StoryboardCreationOptionConfiguration m_style;
    QWidget *m_picture;
    QWidget *m_overlay;
    StyleLoopPlayer *m_loop = nullptr;
    bool m_hovered = false;
    HoverFade *m_fade;
    CardLiftEffect *m_lift;
};

// "Choose your style": the title and its line, "Show all N" / "Show fewer" when there are more styles than
// `limit`, and a grid of style tiles whose columns follow the shelf's width; choosing one opens its style sheet over
// the window. While it has no styles to show it asks the service for them, when first shown and again whenever the
// signed-in account changes.
class StyleShelf final : public QWidget {
    Q_OBJECT

public:
    StyleShelf(AppModel &model, int limit, QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<StyleTile *> &tiles() const { return m_tiles; }
    void setShowingAll(bool showingAll);
    [[nodiscard]] ShelfColumns columns() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void choose(const StoryboardCreationOptionConfiguration &style);
    QCoro::Task<> fetchWhenEmpty();

    QPointer<AppModel> m_model;
    int m_limit;
    bool m_showingAll = false;
    bool m_shownOnce = false;
    QPushButton *m_more;
    QWidget *m_grid;
    AccountScopeWatch *m_scope;
    std::vector<StyleTile *> m_tiles;
};

} // namespace tessary
