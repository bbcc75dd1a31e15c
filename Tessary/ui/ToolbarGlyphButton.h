#pragma once

#include "Tessary/ui/NamedColors.h"

#include <optional>

#include <QAbstractButton>

namespace tessary {

// The colour of a toolbar glyph: the accent while its function is on (enabled or not), else the primary colour at
// 80 % when enabled and 30 % when not.
[[nodiscard]] QColor toolbarGlyphColor(bool on, bool enabled, ColorScheme scheme);
// The fill behind it: the primary colour at 7 % while hovered and enabled, else none.
[[nodiscard]] std::optional<QColor> toolbarGlyphFill(bool hovering, bool enabled, ColorScheme scheme);

// The small symbol button of the window's top bar and of other bars: a 15 px symbol centred in 28 × 28, a rounded
// fill (radius 6) under the pointer. Clicks behave as any button's. A button given `on` is a toggle of something its
// owner holds: the colour says whether it is on, and so does its checked state to a screen reader; a click leaves that
// state to the owner, who sets it again.
class ToolbarGlyphButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSide = 28;
    static constexpr int kSymbolSize = 15;
    static constexpr qreal kRadius = 6;

    explicit ToolbarGlyphButton(const QString &symbol, QWidget *parent = nullptr);

    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    [[nodiscard]] bool isOn() const { return m_on; }
    void setOn(bool on);
    [[nodiscard]] bool isHovering() const { return m_hovering; }

    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override {}

private:
    QString m_symbol;
    bool m_on = false;
    bool m_hovering = false;
};

} // namespace tessary
