#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace tessary {

class AppModel;
class PlayerEngine;
class StyleLoopPlayer;

// The styles the shelf offers: the service's when it lists more than the workspace's creation settings (their first
// style gallery field), else those; only styles with a picture or a clip.
[[nodiscard]] std::vector<StoryboardCreationOptionConfiguration> shelfStyles(
    const std::optional<WorkspaceConfiguration> &workspace,
    const std::vector<StoryboardCreationOptionConfiguration> &serverStyles);

// One style: its picture (200 px high), its loop over it while the pointer rests on it (torn down when it leaves),
// a darkening towards the bottom and its label; a click chooses it.
class StyleTile final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 200;

    explicit StyleTile(StoryboardCreationOptionConfiguration style, QWidget *parent = nullptr);

    [[nodiscard]] const StoryboardCreationOptionConfiguration &style() const { return m_style; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    [[nodiscard]] StyleLoopPlayer *loop() const { return m_loop; }

    // The player engine of the hover loop (Qt Multimedia's when empty).
    std::function<std::unique_ptr<PlayerEngine>()> makeLoopEngine;

signals:
    void chosen(const tessary::StoryboardCreationOptionConfiguration &style);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    StoryboardCreationOptionConfiguration m_style;
    QWidget *m_picture;
    QWidget *m_overlay;
    StyleLoopPlayer *m_loop = nullptr;
    bool m_hovered = false;
};

// "Choose your style": the title and its line, "Show all N" / "Show fewer" when there are more styles than
// `limit`, and a grid of style tiles; choosing one opens its style sheet over the window.
class StyleShelf final : public QWidget {
    Q_OBJECT

public:
    StyleShelf(AppModel &model, int limit, QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<StyleTile *> &tiles() const { return m_tiles; }
    void setShowingAll(bool showingAll);

private:
    void rebuild();
    void choose(const StoryboardCreationOptionConfiguration &style);

    QPointer<AppModel> m_model;
    int m_limit;
    bool m_showingAll = false;
    QPushButton *m_more;
    QGridLayout *m_grid;
    std::vector<StyleTile *> m_tiles;
};

} // namespace tessary
