#pragma once

#include "Tessary/ui/Popover.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tessary {

// One row of a PopoverMenu. A divider and a heading are never entries of their own: they are drawn above the row of
// the item that carries them (divider first).
struct PopoverMenuItem {
    QUuid id = QUuid::createUuid();
    // Shown as given: callers pass texts already translated.
    QString title;
    bool destructive = false;
    bool disabled = false;
    std::optional<QString> section;
    bool divider = false;
    std::function<void()> action;
    // A choice row: set (true or false), the row keeps room for a check mark before its title and shows it when
    // true. None: a plain command row.
    std::optional<bool> checked;
    // A second, smaller line under the title (a hint); shown as given.
    std::optional<QString> detail;
};

// The kinds of the widgets a menu's content holds, top to bottom (for tests and accessibility).
enum class PopoverMenuEntry { divider, heading, row };

// The kind of a menu's entry (none: the widget is no entry of a menu).
[[nodiscard]] std::optional<PopoverMenuEntry> popoverMenuEntryOf(const QWidget *widget);
// The widget holding a menu's entries, top to bottom (for accessibility: a menu lists its entries itself).
[[nodiscard]] bool isPopoverMenuContent(const QWidget *widget);

// A row of the menu: the title in 12.5 px (red when destructive), padded 9 × 5, on the accent at 85 % while the
// pointer is over it or it has the keyboard (the arrows move it among the rows, Return chooses); 40 % opacity when
// disabled, without hover fill. A choice row keeps a gutter for its check mark; a detail line goes under the title in
// 11 px, in the secondary colour.
class PopoverMenuRow final : public QAbstractButton {
    Q_OBJECT

public:
    PopoverMenuRow(const QString &title, bool destructive, QWidget *parent = nullptr);

    [[nodiscard]] bool isDestructive() const { return m_destructive; }
    // None: a command row without a gutter.
    void setChecked(std::optional<bool> checked);
    [[nodiscard]] std::optional<bool> checkMark() const { return m_checkMark; }
    void setDetail(std::optional<QString> detail);
    [[nodiscard]] const std::optional<QString> &detail() const { return m_detail; }
    [[nodiscard]] bool isHovering() const { return m_hovering; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_destructive;
    bool m_hovering = false;
    std::optional<bool> m_checkMark;
    std::optional<QString> m_detail;
};

// A menu drawn by the program: a plain button showing any label that opens a Popover below it, listing the rows of
// `items`, read afresh at every opening. Choosing an enabled row closes the popover first and runs the row's action
// on the next turn of the event loop; a disabled row does nothing and the menu stays open. Clicking the button while
// the menu is open closes it.
class PopoverMenu final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 230;
    static constexpr int kPadding = 5;

    // The label becomes the button's child.
    PopoverMenu(std::function<QList<PopoverMenuItem>()> items, QWidget *label, QWidget *parent = nullptr);

    [[nodiscard]] bool isOpen() const;
    void setOpen(bool open);
    [[nodiscard]] Popover *popover() const { return m_popover; }
    // What the open menu shows, top to bottom.
    [[nodiscard]] QList<PopoverMenuEntry> entries() const;
    // The rows of the open menu, in order.
    [[nodiscard]] QList<PopoverMenuRow *> rows() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void choose(const std::function<void()> &action);

    std::function<QList<PopoverMenuItem>()> m_items;
    QWidget *m_label;
    Popover *m_popover;
};

} // namespace tessary
