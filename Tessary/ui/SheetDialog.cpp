#include "Tessary/ui/SheetDialog.h"

#include <QHash>
#include <QList>
#include <QVBoxLayout>

namespace tessary {

namespace {

// How many sheets are over a window, what they disabled and where its focus was.
constexpr char kSheetsOverProperty[] = "tessary.sheetsOver";

struct HeldWindow {
    QList<QPointer<QWidget>> disabled;
    QPointer<QWidget> focus;
};

QHash<QWidget *, HeldWindow> &heldWindows()
{
    static QHash<QWidget *, HeldWindow> held;
    return held;
}

} // namespace

SheetDialog::SheetDialog(QWidget *window, QWidget *view)
    : QDialog(window)
    , m_view(view)
    , m_window(window ? window->window() : nullptr)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view) {
        layout->addWidget(view);
        setWindowTitle(view->windowTitle());
    }
}

SheetDialog::~SheetDialog()
{
    holdBehind(false, false);
}

void SheetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    holdBehind(true);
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
    QWidget *window = m_window;
    const int over = window->property(kSheetsOverProperty).toInt() + (hold ? 1 : -1);
    window->setProperty(kSheetsOverProperty, over);
    if (hold && over == 1) {
        HeldWindow held;
        held.focus = window->focusWidget();
        // The window's own widgets, not the windows it holds (this sheet among them); one already disabled stays
        // as it is and is not enabled again after.
        for (QObject *child : window->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (!widget || widget->isWindow() || widget->testAttribute(Qt::WA_ForceDisabled))
                continue;
            widget->setEnabled(false);
            held.disabled.append(widget);
        }
        heldWindows().insert(window, held);
    } else if (!hold && over == 0) {
        const HeldWindow held = heldWindows().take(window);
        for (const QPointer<QWidget> &widget : held.disabled) {
            if (widget)
                widget->setEnabled(true);
        }
        if (restoreFocus && held.focus && held.focus->isEnabled())
            held.focus->setFocus(Qt::OtherFocusReason);
    }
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
