#pragma once

class QAbstractButton;
class QWidget;

namespace tessary {

class ChipButton;

// Popovers on the accessibility tree. A popover is a popup window, which the application's tree leaves out: it is
// listed instead under the control it opened from, and its parent is that control. A PopoverMenu is a menu button to
// a screen reader: named by its own name, else the text of its label, else its tooltip, else (a menu that only
// serves the control it lies over, as a chip's) that control's name; expanded while open, with the popover as its
// last child, and pressed or asked for its menu it opens. Every button with a menu (a tool button's or a push
// button's: the account's, the Music form's voice) is a menu button the same way, its menu its child while open, a
// menu given to it after its face was made included (found as it shows); a split button lists its menu itself.
// Installed once, with the program's interface (and by the first popover).
void installPopoverAccessibility();

// Every other button a popover opens from (the balance, the film picker, a chip) is a menu button the same way, the
// open popover its last child: its accessible face is made anew for it (a popover calls this for its anchor).
void followPopoverAnchor(QWidget *anchor);

// A button that makes its menu as it is clicked (a row's "…", a bar's More, a picker) and shows it with
// showButtonMenu: a menu button to a screen reader from the start, pressed or asked for its menu it is clicked (brought
// into view first), the menu it shows its child while open and named by it.
void followMenuButton(QAbstractButton *button);

// A row of a popover's own list of choices (a setting capsule's values): to a screen reader the popover is a menu
// listing such rows itself, the row a radio item of it (a check item alone) checked while `chosen`; pressed, it is
// clicked.
void followChoiceRow(QAbstractButton *row, bool chosen);

// A chip that is a menu is a menu button to a screen reader, its menu's popover its child while open (the menu's own
// button over the chip left off the tree); the chip calls this as it becomes a menu.
void followChipMenu(ChipButton *chip);

} // namespace tessary
