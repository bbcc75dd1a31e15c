/*
 * Gives a tab its shared frame: the constructor stores the context and installs the column, and
 * page() and setPage() pass through to m_pages, which stays null until a subclass sets it.
 */
#include "Tessary/editstudio/inspector/PagedInspectorTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"

#include "Tessary/editstudio/inspector/InspectorPages.h"

#include <QVBoxLayout>

namespace tessary::editstudio {

PagedInspectorTab::PagedInspectorTab(editlab::EditLabDocument &document, InspectorBindings &bindings,
                                     const EditLabSelection &target, const QString &name, int topMargin,
                                     QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_bindings(bindings)
    , m_target(target)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topMargin, 0, 0);
    layout->setSpacing(0);
}

QVBoxLayout *PagedInspectorTab::column() const
{
    // The cast relies on the constructor having installed a QVBoxLayout.
    return static_cast<QVBoxLayout *>(layout());
}

const QString &PagedInspectorTab::page() const
{
    // page() returns a reference, so the empty answer needs storage that outlives the call.
    static const QString none;
    return m_pages ? m_pages->page() : none;
}

void PagedInspectorTab::setPage(const QString &page)
{
    if (m_pages)
        m_pages->setPage(page);
}

} // namespace tessary::editstudio
