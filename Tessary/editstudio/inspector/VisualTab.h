#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"

#include <QPointer>
#include <QWidget>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;
class InspectorPages;

// The Video tab of a clip or layer: pages Basic (size, place, turn, mirror, align, blend mode and opacity, fit),
// Cutout (person cut-out, chroma key), Mask (the shape and, with one, its size, place, turn,
// feather and inversion) and Crop; each control bound through the inspector's bindings, live values
// through the placement at the playhead and stored ones through the item's transform. Empty while the target names no
// item. Main thread.
class VisualTab final : public QWidget {
    Q_OBJECT

public:
    VisualTab(editlab::EditLabDocument &document, InspectorBindings &bindings, const EditLabSelection &target,
              QWidget *parent = nullptr);

    [[nodiscard]] const QString &page() const;
    void setPage(const QString &page);

private:
    QWidget *basicPage();
    QWidget *cutoutPage();
    QWidget *maskPage();
    QWidget *cropPage();

    QPointer<editlab::EditLabDocument> m_document;
    InspectorBindings &m_bindings;
    EditLabSelection m_target;
    InspectorPages *m_pages = nullptr;
};

} // namespace tessary::editstudio
