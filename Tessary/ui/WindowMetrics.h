#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace tessary {

// Whether the side rail draws compact (icons only) and whether the window counts as narrow, for a screen area of
// `width` pixels: below kRailCompactWidth and below kWindowNarrowWidth.
inline constexpr qreal kRailCompactWidth = 1060;
inline constexpr qreal kWindowNarrowWidth = 1240;
[[nodiscard]] constexpr bool isRailCompact(qreal width) { return width < kRailCompactWidth; }
// The width of the compact rail: its symbols alone, without their labels.
inline constexpr int kCompactRailWidth = 58;
[[nodiscard]] constexpr bool isWindowNarrow(qreal width) { return width < kWindowNarrowWidth; }

// The size of the window a view lives in and the width of its screen area, for views that lay themselves out by
// them. One per window, owned by its root view; any view inside finds it with `of`.
class WindowMetrics final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // The metrics of the window `widget` is in (the nearest ancestor's, itself included); none outside a root.
    [[nodiscard]] static WindowMetrics *of(const QWidget *widget);

    [[nodiscard]] QSize size() const { return m_size; }
    void setSize(QSize size);
    [[nodiscard]] qreal screenAreaWidth() const { return m_screenAreaWidth; }
    void setScreenAreaWidth(qreal width);
    [[nodiscard]] bool railCompact() const { return isRailCompact(m_screenAreaWidth); }
    [[nodiscard]] bool windowNarrow() const { return isWindowNarrow(m_screenAreaWidth); }

Q_SIGNALS:
    void sizeChanged();
    // After a change of the screen area's width that changed railCompact or windowNarrow.
    void widthClassChanged();

private:
    QSize m_size;
    qreal m_screenAreaWidth = kWindowNarrowWidth;
};

} // namespace tessary
