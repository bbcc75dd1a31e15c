#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editstudio/library/RailPanel.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace tessary::editstudio {

// One style of a new title: the tile's caption and the look the title gets (3 s from 0, no fade, centred unless the
// style says otherwise).
struct TextStyle {
    QString name;
    EditRecipe::Overlay overlay;
};

// The "Add text" page's six plain styles and the "Text templates" page's eight, made once.
[[nodiscard]] const std::vector<TextStyle> &basicTextStyles();
[[nodiscard]] const std::vector<TextStyle> &templateTextStyles();
// What a style's tile shows of its text: its first two words ("Once upon a time…" → "Once upon"), "Aa" without one.
[[nodiscard]] QString textStylePreviewText(const EditRecipe::Overlay &overlay);

// The picture of a style on its tile: the style's preview text drawn by the title renderer at 44 pt, fitted into the
// tile 8 points in, over a dark vertical gradient (the gradient alone when nothing can be drawn).
class TextStylePreview final : public QWidget {
    Q_OBJECT

public:
    explicit TextStylePreview(EditRecipe::Overlay overlay, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EditRecipe::Overlay m_overlay;
};

// The library's Text panel: its rail's "Add text" (the plain styles), "Text templates" (fonts, outlines, boxes and
// animations) and "Auto captions" (the Captions panel). A style's tile puts a title in that style at the playhead
// (the document snaps it to the frame and finds it a free title track, and selects it); dragged onto the timeline it
// goes where it is dropped. Opens on "Add text" each time it is shown anew. Main thread.
class TextPanel final : public RailPanel {
    Q_OBJECT

public:
    explicit TextPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);

    void showPage(const QString &page) { showGroup(page); }

private:
    [[nodiscard]] QWidget *makeGroup(const QString &page) override;
};

} // namespace tessary::editstudio
