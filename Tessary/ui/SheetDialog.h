#pragma once

#include <QDialog>
#include <QPointer>

class QScrollArea;

#include <functional>

namespace tessary {

// A sheet: a window-modal dialog over `window` hosting one view, which it takes, named by the view's window title as
// it changes, else (a view that sets none) by its heading when it shows. While the view's dynamic property
// kRefusesDismissalProperty is true (work under way that must not be left), Escape and the window manager's close do
// not close the sheet; done() still closes it. While a sheet is shown its modality keeps the pointer and the keys
// from what lies behind it (the window's own widgets); while accessibility is active those are disabled too, so
// that a screen reader's actions, which reach a control without passing its window, are refused. The last sheet
// over a window to go enables it again, the focus back where it was.
// The sheet fits its view: as tall as the view's text laid out in full at its width, each time the view's layout
// changes; never larger than its room (the window it is over, within its screen's free area, frames included), where
// it lies, the view scrolling inside it once it is taller than that.
class SheetDialog final : public QDialog {
    Q_OBJECT

public:
    static constexpr char kRefusesDismissalProperty[] = "refusesDismissal";

    SheetDialog(QWidget *window, QWidget *view);
    ~SheetDialog() override;

    [[nodiscard]] QWidget *view() const { return m_view; }
    // What the view scrolls in once it is taller than the room.
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    // Where the sheet may lie, its frame included: its screen's free area and, within it, the window it is over
    // while that one is shown; empty without a screen.
    [[nodiscard]] QRect room() const;
    // Sizes the sheet to its view and puts it within its room, once the view's parts have been measured anew (a
    // view whose content changed without a change of its layout asks for it).
    void fitToView();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitSoon();
    void fitNow();
    // How tall the view is with its text laid out in full at `width`.
    [[nodiscard]] int neededHeight(int width) const;

    // `restoreFocus`: when the sheet goes without being hidden first (deleted with its window), the focus stays.
    void holdBehind(bool hold, bool restoreFocus = true);

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    QScrollArea *m_scroll = nullptr;
    bool m_holding = false;
    bool m_fitPending = false;
    bool m_scrolling = false;
};

// Where a sheet or any other window over `over` may lie, its frame included: the screen's free area and, within it,
// the content of `over`'s window while that one is shown; empty without a screen.
[[nodiscard]] QRect sheetRoomOver(const QWidget *sheet, const QWidget *over);

// A window of its own that lies over another (a dialog made for one view, not a SheetDialog) kept within its room as a
// sheet is: each time it shows, no larger than the room, frame included, and moved into it. Its own scroll areas take
// what no longer fits.
void keepWithinRoom(QWidget *window);

// A sheet's title as it shows it: the text of its view's largest label on show (the first of them), empty without one.
[[nodiscard]] QString sheetHeading(const QWidget &view);

// Has sheets, and every other window-modal window (a question), follow whether accessibility is active from now on:
// while one is shown over a window and a screen reader listens, the window's own widgets are held as a sheet holds
// them (the program's interface does it once).
void followAccessibilityForSheets();

// An overlay laid over its parent's other children (an introduction over the whole window) has no modality: while it
// is shown, the children below it are disabled, so that neither Tab nor a screen reader reaches what it covers, and
// the focus comes into it; once it hides they are enabled again and the focus goes back.
void holdBesideWhileShown(QWidget *overlay);

// Shows a sheet while a flag of a state object is true: when the flag turns true a SheetDialog opens over `window`
// with a view made by `makeView`; any close of the sheet (its view's own button, Escape, the window manager) clears
// the flag; the flag turning false closes the sheet. The binding lives as long as `window`.
class SheetBinding final : public QObject {
    Q_OBJECT

public:
    struct Flag {
        std::function<bool()> isSet;
        std::function<void()> clear;
    };

    // `changed` is a signal of `model` announcing the flag (or the group it belongs to).
    template<typename Model, typename Signal>
    static SheetBinding *bind(QWidget *window, Model *model, Signal changed, Flag flag,
        std::function<QWidget *()> makeView)
    {
        auto *binding = new SheetBinding(window, std::move(flag), std::move(makeView));
        QObject::connect(model, changed, binding, &SheetBinding::sync);
        binding->sync();
        return binding;
    }

    // The open sheet, if any.
    [[nodiscard]] SheetDialog *sheet() const { return m_sheet; }

public slots:
    // Opens or closes the sheet to match the flag.
    void sync();

private:
    SheetBinding(QWidget *window, Flag flag, std::function<QWidget *()> makeView);
    void sheetFinished();

    QWidget *m_window;
    Flag m_flag;
    std::function<QWidget *()> m_makeView;
    QPointer<SheetDialog> m_sheet;
};

} // namespace tessary
