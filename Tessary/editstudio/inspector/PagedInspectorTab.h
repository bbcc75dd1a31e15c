#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;
class InspectorPages;

// An inspector tab of one item shown on pages: the document, the inspector's bindings, the item, and the pages once
// the tab has made them (none while the item names nothing). Its column has no margins but `topMargin` above, and no
// spacing. Main thread.
class PagedInspectorTab : public QWidget {
    Q_OBJECT

public:
    // The page shown; empty without pages.
    [[nodiscard]] const QString &page() const;
    // Shows a page; nothing without pages.
    void setPage(const QString &page);

protected:
    PagedInspectorTab(editlab::EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
                      const QString &name, int topMargin, QWidget *parent);

    [[nodiscard]] QVBoxLayout *column() const;

    QPointer<editlab::EditLabDocument> m_document;
    InspectorBindings &m_bindings;
    EditLabSelection m_target;
    InspectorPages *m_pages = nullptr;
};

} // namespace tessary::editstudio
