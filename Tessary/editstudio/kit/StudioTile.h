#pragma once

#include "Tessary/ui/NamedColors.h"

#include <QAbstractButton>

namespace tessary::editstudio {

// A library tile: the caller's art in a 72 px picture well (rounded 8, clipped) over a one-line caption. Selected, the
// well has a 2 px coral border; under the pointer a faint 1 px border and a coral "plus" badge in its bottom-right
// corner. An optional badge text sits in the top-right corner. A click (or the accessible press) announces
// `activated`.
class StudioTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWellHeight = 72;
    static constexpr int kSpacing = 5;

    // The tile takes `art` (none: an empty well).
    StudioTile(const QString &name, QWidget *art, QWidget *parent = nullptr);

    void setName(const QString &name);
    // A text key, or empty for no badge.
    void setBadge(const QString &badge);
    [[nodiscard]] const QString &badge() const { return m_badge; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool isHovering() const { return m_hovering; }
    // The well's rectangle in the tile.
    [[nodiscard]] QRect wellRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Overlay;
    void retranslate();
    void placeArt();
    [[nodiscard]] int captionHeight() const;

    QString m_name;
    QString m_badge;
    bool m_selected = false;
    bool m_hovering = false;
    QWidget *m_art = nullptr;
    QWidget *m_overlay = nullptr;
};

// A tile's art of one symbol, centred in the well at `px` in `color`; it lets the pointer through to the tile.
[[nodiscard]] QWidget *studioSymbolArt(const QString &symbol, NamedColor color, qreal px = 18);

// What a symbol sticker is called wherever it is named (its tile, its block on the timeline), in the interface
// language: "Star" for "star.fill"; a symbol of no known name is called by the words of its own name.
[[nodiscard]] QString stickerSymbolName(const QString &symbol);

} // namespace tessary::editstudio
