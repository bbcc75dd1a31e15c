#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tessary {

// Where a popover of `size` goes for an anchor at `anchor` (global coordinates) on a screen whose usable area is
// `screen`: centred under the anchor, `gap` below it; above it instead when it does not fit below and there is more
// room above; moved sideways (and, failing all, up) to stay on the screen.
[[nodiscard]] QPoint popoverPosition(const QRect &anchor, const QSize &size, const QRect &screen, int gap);

// A small frameless popup anchored to a widget: its content on a rounded studioLevel2 background. It closes on a
// click outside it or on Escape and says so (`closed`). A click on the anchor itself only closes it, so a button
// that toggles the popover does not open it again with the same click.
class Popover final : public QWidget {
    Q_OBJECT

public:
    enum class CloseReason { outsideClick, escape, dismissed };
    Q_ENUM(CloseReason)

    static constexpr int kCornerRadius = 10;
    static constexpr int kGap = 6;

    explicit Popover(QWidget *anchor);

    [[nodiscard]] QWidget *anchor() const { return m_anchor; }
    // The content, replacing (and deleting) the previous one.
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return m_content; }

    // Shows the popover at its place by the anchor.
    void open();
    // Closes it from the program (reason `dismissed`).
    void dismiss();

signals:
    void closed(tessary::Popover::CloseReason reason);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_content;
    std::optional<CloseReason> m_closing;
};

} // namespace tessary
