#pragma once

#include "Tessary/ui/TessaryStyle.h"

#include <QPushButton>

namespace tessary {

// A push button of one of the program's kinds: tagged for TessaryStyle (and drawn as its kind under any application
// style), in Inter Medium 13 (16 for the compact icon button), taking clicks only inside its rounded shape. A
// selected compact icon button casts its soft shadow.
class TessaryButton final : public QPushButton {
    Q_OBJECT

public:
    explicit TessaryButton(ButtonKind kind, QWidget *parent = nullptr);
    TessaryButton(ButtonKind kind, const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] ButtonKind kind() const { return m_kind; }
    void setKind(ButtonKind kind);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The label's size in pixels (13 unless a caller needs 11, 11.5 or 12).
    void setLabelSize(qreal px);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &position) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateShadow();

    ButtonKind m_kind;
    bool m_selected = false;
};

} // namespace tessary
