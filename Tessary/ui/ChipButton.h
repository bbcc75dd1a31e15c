#pragma once

#include "Tessary/ui/PopoverMenu.h"

#include <QColor>
#include <QIcon>
#include <QToolButton>

#include <functional>
#include <optional>

namespace tessary {

// The face of a setting in a control row: an optional leading picture (a symbol or a ratio's outline), the title on
// one line in 12 px, and, for a menu, a small bold chevron 6 px after it; padded 10 px at the sides, 30 px high, on a
// rounded rectangle (radius 9) of its ink at 5 %. A toggle chip sets its own ink and fill to show its state. With
// items, a click opens them in a PopoverMenu anchored under the chip; the items are read afresh at every opening.
class ChipButton final : public QToolButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 30;
    static constexpr int kPadding = 10;
    static constexpr qreal kRadius = 9;

    explicit ChipButton(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const { return text(); }
    // A picture before the title (none: no picture), drawn in the chip's ink.
    void setPicture(const QIcon &picture);
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }
    // Whether the picture is drawn in the chip's ink (a symbol) or in its own colours (a brand mark); ink unless set.
    void setTintsPicture(bool tints)
    {
        m_tintsPicture = tints;
        update();
    }
    // The chip's ink (none: the primary colour) and fill (none: the ink at 5 %).
    void setColors(std::optional<QColor> ink, std::optional<QColor> fill);
    // Makes the chip a menu; the chevron shows.
    void setMenuItems(std::function<QList<PopoverMenuItem>()> items);
    [[nodiscard]] bool isMenu() const { return bool(m_items); }
    // Shows the chevron without items, for a chip that opens a popover of its own on click.
    void setShowsChevron(bool shows)
    {
        m_chevron = shows;
        updateGeometry();
        update();
    }
    [[nodiscard]] bool showsChevron() const { return m_chevron || bool(m_items); }
    [[nodiscard]] bool isMenuOpen() const;
    void setMenuOpen(bool open);
    // The rows of the open menu (for tests and accessibility).
    [[nodiscard]] QList<PopoverMenuRow *> menuRows() const;
    [[nodiscard]] QList<PopoverMenuEntry> menuEntries() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QColor ink() const;
    void ensureMenu();

    QIcon m_picture;
    std::optional<QColor> m_ink;
    std::optional<QColor> m_fill;
    std::function<QList<PopoverMenuItem>()> m_items;
    // The menu is the chip's own: an invisible button whose popover opens under the chip.
    PopoverMenu *m_menu = nullptr;
    bool m_chevron = false;
    bool m_tintsPicture = true;
};

} // namespace tessary
