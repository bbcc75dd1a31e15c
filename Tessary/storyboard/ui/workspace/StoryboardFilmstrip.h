#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPropertyAnimation;
class QScrollArea;

namespace tessary {

class CachedImageView;

// The plain card of a scene in the filmstrip, for a strip given no card of its own: the scene's picture (a
// placeholder while there is none) over its number and summary, in the card look.
class StoryboardFilmstripCard final : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardFilmstripCard(const StoryboardScene &scene, QWidget *parent = nullptr);

    void setScene(const StoryboardScene &scene);
    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    // No picture to show: the placeholder stands in its place.
    [[nodiscard]] bool showsPlaceholder() const;
    [[nodiscard]] CachedImageView *picture() const { return m_picture; }
    // What a click on the card, or Return or Space while it has the focus, does with its scene; none: the card is
    // only a picture and takes no focus.
    void setOnOpen(std::function<void(const StoryboardScene &scene)> open);
    // Opens the card's scene as a click does (nothing without an opener).
    void open();

    [[nodiscard]] QSize sizeHint() const override { return {kWidth, kHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 300;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate();

    StoryboardScene m_scene;
    std::function<void(const StoryboardScene &scene)> m_open;
    bool m_pressed = false;
    CachedImageView *m_picture;
    QLabel *m_title;
    QLabel *m_summary;
};

// A horizontal strip of scene cards for the web-style editor: every scene's card with a small insert button after
// it, an "Add scene" tile at the end, and back and forward arrows over the edges that step the strip one scene at a
// time. The cards come from the caller; each is made once per scene id, when it first comes near the visible part
// of the strip, and is kept (and updated) across reloads of the scenes. It calls nothing but the card functions and
// `insertAfter`.
class StoryboardFilmstrip final : public QWidget {
    Q_OBJECT

public:
    // How the strip gets its cards: `make` builds the card of a scene (once per scene id); `update`, when set, gives
    // a kept card its scene again after a reload.
    struct Cards {
        std::function<QWidget *(const StoryboardScene &scene)> make;
        std::function<void(QWidget *card, const StoryboardScene &scene)> update;
    };
    // Asks for a new scene after the given one; none when there are no scenes.
    using InsertAfter = std::function<void(const std::optional<StoryboardScene> &after)>;

    // A strip of StoryboardFilmstripCard.
    explicit StoryboardFilmstrip(QWidget *parent = nullptr);
    explicit StoryboardFilmstrip(Cards cards, QWidget *parent = nullptr);
    ~StoryboardFilmstrip() override;

    void setScenes(std::vector<StoryboardScene> scenes);
    [[nodiscard]] const std::vector<StoryboardScene> &scenes() const { return m_scenes; }
    void setInsertAfter(InsertAfter insertAfter) { m_insertAfter = std::move(insertAfter); }

    // The scene the arrows last stepped to (0 at first); scrolling by hand leaves it.
    [[nodiscard]] int index() const { return m_index; }
    void stepBack();
    void stepForward();

    // The pieces, for the views' tests.
    [[nodiscard]] QAbstractButton *backArrow() const { return m_back; }
    [[nodiscard]] QAbstractButton *forwardArrow() const { return m_forward; }
    [[nodiscard]] QAbstractButton *addSceneTile() const { return m_tile; }
    [[nodiscard]] QAbstractButton *insertButton(const QString &sceneUID) const;
    // The card of a scene; none until it was made.
    [[nodiscard]] QWidget *card(const QString &sceneUID) const;
    [[nodiscard]] int madeCardCount() const;
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    // Where the strip scrolls to (the end of a running step animation).
    [[nodiscard]] int scrollTarget() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int kTileWidth = 160;
    static constexpr int kTileHeight = 300;
    static constexpr int kInsertOffset = 120;
    static constexpr int kArrowSide = 36;
    static constexpr int kArrowOverhang = 8;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Slot;

    void step(bool forward);
    void requestInsert(const std::optional<StoryboardScene> &after);
    void makeVisibleCards();
    void updateArrows();
    void placeOverlay();
    [[nodiscard]] QSize cardEstimate() const;

    Cards m_cards;
    InsertAfter m_insertAfter;
    std::vector<StoryboardScene> m_scenes;
    // Keyed by scene uid; a slot holds the scene's card (once made) and its insert button.
    QHash<QString, Slot *> m_slots;
    int m_index = 0;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QAbstractButton *m_tile;
    QAbstractButton *m_back;
    QAbstractButton *m_forward;
    QPointer<QPropertyAnimation> m_scrolling;
};

} // namespace tessary
