#pragma once

class QWidget;

namespace tessary {

// A part put in place after its window was made (a page's state built on its own and added, a card made again) is
// reached by Tab where it lies among the window's widgets, not after everything else as Qt leaves it: its Tab stops
// come right after the last Tab stop before it in the window's widget tree, in the order of that tree, where the
// widgets a layout holds come in the layout's order (a part added to a layout after the page was made lies there),
// and a splitter's columns in its order.
void takeTabPlace(QWidget *part);

} // namespace tessary
