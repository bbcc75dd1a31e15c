#include "Tessary/ui/SheetDialog.h"

#include "Tessary/ui/VerticalScrollArea.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// What sheets hold: the widgets of each window with a sheet over it. The sheet's modality keeps the pointer and the
// keys from them; a screen reader's actions reach a control without passing its window, and Qt's controls refuse
// them only while disabled. So while accessibility is active (a screen reader is listening) the widgets behind a
// shown sheet are disabled. That disables the windows they hold as well (a sheet opened over one of them, a
// question, a popover): each of those is enabled again on its own, the ones there now at once and those shown later
// as they show.
class SheetHolds final : public QObject, public QAccessible::ActivationObserver {
public:
    static SheetHolds &instance()
    {
        static SheetHolds holds;
        return holds;
    }

    void hold(QWidget *window)
    {
        if (++m_sheets[window] == 1 && m_active)
            disableBehind(window);
    }

    void release(QWidget *window, bool restoreFocus)
    {
        const auto found = m_sheets.find(window);
        if (found == m_sheets.end() || --*found > 0)
            return;
        m_sheets.erase(found);
        enableBehind(window, restoreFocus);
    }

    // An overlay (a widget laid over its parent's other children, with no modality of its own) holds the children
    // below it always, the keyboard's focus chain as much as a screen reader; those above it (raised after it) stay.
    void holdBeside(QWidget *overlay)
    {
        QWidget *parent = overlay->parentWidget();
        if (!parent || m_held.contains(overlay))
            return;
        QList<QWidget *> below;
        for (QObject *child : parent->children()) {
            if (child == overlay)
                break;
            if (auto *widget = qobject_cast<QWidget *>(child))
                below.append(widget);
        }
        disable(overlay, parent->window()->focusWidget(), below);
        if (!overlay->isAncestorOf(QApplication::focusWidget()))
            overlay->setFocus(Qt::OtherFocusReason);
    }

    void releaseBeside(QWidget *overlay, bool restoreFocus) { enableBehind(overlay, restoreFocus); }

    void accessibilityActiveChanged(bool active) override
    {
        if (active == m_active)
            return;
        m_active = active;
        for (auto it = m_sheets.begin(); it != m_sheets.end(); ++it) {
            if (active)
                disableBehind(it.key());
            else
                enableBehind(it.key(), false);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow())
            return false;
        if (type == QEvent::Hide) {
            releaseForQuestion(widget);
            return false;
        }
        if (!widget->isEnabled() && !widget->testAttribute(Qt::WA_ForceDisabled) && liesInHeldWidget(widget))
            widget->setEnabled(true);
        holdForQuestion(widget);
        return false;
    }

private:
    SheetHolds()
        : m_active(QAccessible::isActive())
    {
        QAccessible::installActivationObserver(this);
        qApp->installEventFilter(this);
    }
    ~SheetHolds() override { QAccessible::removeActivationObserver(this); }

    // A question or any other modal window (not a sheet, which holds by itself) holds its window as a sheet does
    // while it is shown; one with no window of its own (modal to the whole program) holds every window shown.
    void holdForQuestion(QWidget *question)
    {
        if (question->windowModality() == Qt::NonModal || qobject_cast<SheetDialog *>(question)
            || m_questions.contains(question))
            return;
        QList<QWidget *> windows;
        if (question->parentWidget() && question->windowModality() == Qt::WindowModal) {
            windows.append(question->parentWidget()->window());
        } else {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window != question && window->isVisible() && !window->isAncestorOf(question)
                    && window->windowType() != Qt::Popup && window->windowModality() == Qt::NonModal)
                    windows.append(window);
            }
            if (question->parentWidget())
                windows.append(question->parentWidget()->window());
        }
        m_questions.insert(question, windows);
        connect(question, &QObject::destroyed, this, [this, question] { releaseForQuestion(question); });
        for (QWidget *window : windows)
            hold(window);
    }

    void releaseForQuestion(QWidget *question)
    {
        const auto found = m_questions.find(question);
        if (found == m_questions.end())
            return;
        const QList<QWidget *> windows = *found;
        m_questions.erase(found);
        for (QWidget *window : windows)
            release(window, true);
    }

    void disableBehind(QWidget *window)
    {
        QList<QWidget *> own;
        for (QObject *child : window->children()) {
            if (auto *widget = qobject_cast<QWidget *>(child))
                own.append(widget);
        }
        disable(window, window->focusWidget(), own);
    }

    // Disables `widgets` for `key` (a window with sheets over it, or an overlay): not the windows among them or
    // inside them (a sheet, a question, a popover), and one already disabled stays as it is and is not enabled
    // again after.
    void disable(QWidget *key, QWidget *focus, const QList<QWidget *> &widgets)
    {
        if (m_held.contains(key))
            return;
        Held held;
        held.focus = focus;
        QList<QWidget *> windows;
        for (QWidget *widget : widgets) {
            if (widget->isWindow() || widget->testAttribute(Qt::WA_ForceDisabled))
                continue;
            for (QWidget *inner : widget->findChildren<QWidget *>()) {
                if (inner->isWindow() && inner->isEnabled())
                    windows.append(inner);
            }
            widget->setEnabled(false);
            held.disabled.append(widget);
        }
        for (QWidget *inner : windows)
            inner->setEnabled(true);
        m_held.insert(key, held);
    }

    void enableBehind(QWidget *window, bool restoreFocus)
    {
        const auto found = m_held.find(window);
        if (found == m_held.end())
            return;
        const Held held = *found;
        m_held.erase(found);
        for (const QPointer<QWidget> &widget : held.disabled) {
            if (widget)
                widget->setEnabled(true);
        }
        if (restoreFocus && held.focus && held.focus->isEnabled())
            held.focus->setFocus(Qt::OtherFocusReason);
    }

    [[nodiscard]] bool liesInHeldWidget(const QWidget *widget) const
    {
        for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            for (const Held &held : m_held) {
                if (held.disabled.contains(parent))
                    return true;
            }
        }
        return false;
    }

    struct Held {
        QList<QPointer<QWidget>> disabled;
        QPointer<QWidget> focus;
    };
    bool m_active;
    // How many sheets and questions are shown over each window; the window of each question shown; what is disabled
    // behind them and beside each shown overlay.
    QHash<QWidget *, int> m_sheets;
    QHash<QWidget *, QList<QWidget *>> m_questions;
    QHash<QWidget *, Held> m_held;
};

} // namespace

void followAccessibilityForSheets()
{
    (void)SheetHolds::instance();
}

namespace {

// Holds what lies beside its overlay while that is shown, and lets it go when the overlay hides or goes.
class OverlayHold final : public QObject {
public:
    explicit OverlayHold(QWidget *overlay)
        : QObject(overlay)
        , m_overlay(overlay)
    {
        overlay->installEventFilter(this);
        if (overlay->isVisible())
            SheetHolds::instance().holdBeside(overlay);
    }
    ~OverlayHold() override { SheetHolds::instance().releaseBeside(m_overlay, true); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_overlay && event->type() == QEvent::Show)
            SheetHolds::instance().holdBeside(m_overlay);
        else if (watched == m_overlay && event->type() == QEvent::Hide)
            SheetHolds::instance().releaseBeside(m_overlay, true);
        return false;
    }

private:
    QWidget *m_overlay;
};

} // namespace

void holdBesideWhileShown(QWidget *overlay)
{
    if (overlay)
        new OverlayHold(overlay);
}

SheetDialog::SheetDialog(QWidget *window, QWidget *view)
    : QDialog(window)
    , m_view(view)
    , m_window(window ? window->window() : nullptr)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view lies in the sheet; once it is taller than the room it moves into a scroll area that takes the sheet's
    // place (hidden until then).
    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sheet.scroll"));
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->hide();
    layout->addWidget(m_scroll);
    if (view) {
        layout->addWidget(view);
        view->installEventFilter(this);
        // Named by its view's title (a screen reader reads it as the dialog's name), as the view changes it.
        setWindowTitle(view->windowTitle());
        connect(view, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    }
}

QRect sheetRoomOver(const QWidget *sheet, const QWidget *over)
{
    over = over ? over->window() : nullptr;
    if (over && (!over->isVisible() || over->isMinimized() || over == sheet))
        over = nullptr;
    const QScreen *screen = over ? over->screen() : sheet->screen();
    if (!screen)
        return {};
    QRect room = screen->availableGeometry();
    // Over the window's content (its title bar and frame are the desktop's).
    if (over && room.intersects(over->geometry()))
        room = room.intersected(over->geometry());
    return room;
}

namespace {

// Moves `window` (of the inner size `size`) to where all of it, frame included, lies in `room`.
void placeWithin(QWidget *window, const QSize &size, const QRect &room)
{
    if (room.isEmpty() || !window->isVisible())
        return;
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    QRect placed(frame.topLeft(), size + (frame.size() - inner.size()));
    placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() + 1 - placed.height())));
    if (placed.topLeft() != frame.topLeft())
        window->move(placed.topLeft());
}

// Keeps its window within its room on every show.
class RoomKeeper final : public QObject {
public:
    explicit RoomKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { keep(); });
        return false;
    }

private:
    void keep()
    {
        if (!m_window->isVisible())
            return;
        const QRect room = sheetRoomOver(m_window, m_window->parentWidget());
        if (room.isEmpty())
            return;
        const QSize border = m_window->frameGeometry().size() - m_window->size();
        const QSize size = m_window->size().boundedTo(room.size() - border).expandedTo(m_window->minimumSize());
        if (size != m_window->size())
            m_window->resize(size);
        placeWithin(m_window, size, room);
    }

    QWidget *m_window;
};

} // namespace

void keepWithinRoom(QWidget *window)
{
    if (window)
        new RoomKeeper(window);
}

QRect SheetDialog::room() const
{
    return sheetRoomOver(this, m_window);
}

int SheetDialog::neededHeight(int width) const
{
    const QWidget &view = *m_view;
    // The view's text wrapped at that width, in full: a label that wraps is as tall as its lines there.
    const int least = view.minimumSizeHint().expandedTo(view.minimumSize()).height();
    const int height = view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
    return std::min(std::max(height, least), view.maximumHeight());
}

void SheetDialog::fitToView()
{
    fitSoon();
}


void SheetDialog::fitNow()
{
    if (!m_view)
        return;
    // A part's layout that was asked to lay out again while the part was not on show (its request handled then, and
    // none made since) stays as it was, and the layout around it keeps the size it read before: such layouts are laid
    // out now, which tells the layouts around them.
    bool stale = false;
    for (QWidget *part : m_view->findChildren<QWidget *>()) {
        if (QLayout *own = part->layout(); own && !part->isWindow() && part->isVisible())
            stale = own->activate() || stale;
    }
    // Measured once the layouts around them have read them again.
    if (stale) {
        fitSoon();
        return;
    }
    const QRect space = room();
    const QRect frame = frameGeometry();
    const QSize border = frame.size() - geometry().size();
    const int roomHeight = space.isEmpty() ? QWIDGETSIZE_MAX : std::max(1, space.height() - border.height());
    const int roomWidth = space.isEmpty() ? QWIDGETSIZE_MAX : std::max(1, space.width() - border.width());
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    const int viewWidth = m_scrolling ? std::max(1, width() - bar) : m_view->width();
    const int needed = neededHeight(viewWidth);
    QSize size = this->size();
    if (needed > roomHeight && !m_scrolling) {
        // Taller than the room: the view scrolls inside the sheet, whose height is the room's.
        m_scrolling = true;
        layout()->removeWidget(m_view);
        m_scroll->setWidget(m_view);
        m_scroll->show();
        size.setWidth(std::min(roomWidth, size.width() + bar));
    }
    if (m_scrolling)
        size.setHeight(std::min(needed, roomHeight));
    else
        size.setHeight(std::min(std::max(size.height(), needed), roomHeight));
    size.setWidth(std::min(size.width(), roomWidth));
    if (size != this->size()) {
        resize(size);
        // A part laid out anew at its new size may ask for another (text that wraps, cards that flow into rows
        // of another length) without saying so: measured again once that is done.
        fitSoon();
    }
    // Within the room: moved up or along to where all of it lies there.
    placeWithin(this, size, space);
}

void SheetDialog::fitSoon()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    // Once the view's layout has settled (its LayoutRequest handled).
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        fitNow();
    });
}

bool SheetDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::LayoutRequest)
        fitSoon();
    return QDialog::eventFilter(watched, event);
}

SheetDialog::~SheetDialog()
{
    holdBehind(false, false);
}

QString sheetHeading(const QWidget &view)
{
    QString heading;
    int largest = 0;
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        const QString shown = label->text().trimmed();
        if (shown.isEmpty() || !label->isVisibleTo(&view) || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)))
            continue;
        const int size = QFontInfo(label->font()).pixelSize();
        if (size > largest) {
            largest = size;
            heading = shown;
        }
    }
    return heading;
}

void SheetDialog::showEvent(QShowEvent *event)
{
    // A view that names itself nothing is named by the heading it shows.
    if (windowTitle().isEmpty() && m_view)
        setWindowTitle(sheetHeading(*m_view));
    QDialog::showEvent(event);
    holdBehind(true);
    fitNow();
}

void SheetDialog::hideEvent(QHideEvent *event)
{
    holdBehind(false);
    QDialog::hideEvent(event);
}

void SheetDialog::holdBehind(bool hold, bool restoreFocus)
{
    if (hold == m_holding || !m_window)
        return;
    m_holding = hold;
    if (hold)
        SheetHolds::instance().hold(m_window);
    else
        SheetHolds::instance().release(m_window, restoreFocus);
}

void SheetDialog::reject()
{
    if (m_view && m_view->property(kRefusesDismissalProperty).toBool())
        return;
    QDialog::reject();
}

SheetBinding::SheetBinding(QWidget *window, Flag flag, std::function<QWidget *()> makeView)
    : QObject(window)
    , m_window(window)
    , m_flag(std::move(flag))
    , m_makeView(std::move(makeView))
{
}

void SheetBinding::sync()
{
    const bool set = m_flag.isSet && m_flag.isSet();
    if (set && !m_sheet) {
        m_sheet = new SheetDialog(m_window, m_makeView ? m_makeView() : nullptr);
        connect(m_sheet, &QDialog::finished, this, &SheetBinding::sheetFinished);
        m_sheet->open();
    } else if (!set && m_sheet) {
        // Closed from the model: finished() still runs, and clearing a flag already clear is harmless.
        m_sheet->reject();
    }
}

void SheetBinding::sheetFinished()
{
    if (m_sheet)
        m_sheet->disconnect(this);
    m_sheet.clear();
    if (m_flag.isSet && m_flag.isSet() && m_flag.clear)
        m_flag.clear();
}

} // namespace tessary
