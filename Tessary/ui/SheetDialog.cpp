#include "Tessary/ui/SheetDialog.h"

#include <QVBoxLayout>

namespace tessary {

SheetDialog::SheetDialog(QWidget *window, QWidget *view)
    : QDialog(window)
    , m_view(view)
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
