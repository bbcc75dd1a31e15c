#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace tessary {

// A soft shadow under a rounded `shape`: the shape grown ring by ring to `spread`, `drop` lower, each ring adding
// the same faint black, so that the rings pile up to `opacity` under the shape and thin out towards the edge.
void paintSoftShadow(QPainter &painter, const QRectF &shape, qreal cornerRadius, qreal opacity, int spread, int drop);

// The rounded card a screen's prompt box sits on: the card colour, corner radius 22, a 1 px outline of the primary
// colour (22 % while the watched field has the keyboard, 12 % otherwise) and a soft shadow (black 18 %, 16 px wide,
// 6 px down) in the margins it keeps around itself. Its children go in `content()`, the layout of its `face()`, the
// widget that covers exactly the card's rounded rectangle (what a spotlight rings).
class ComposerCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 22;
    static constexpr qreal kFocusedOutline = 0.22;
    static constexpr qreal kRestingOutline = 0.12;
    static constexpr qreal kShadowOpacity = 0.18;
    static constexpr int kShadowSpread = 16;
    static constexpr int kShadowDrop = 6;

    explicit ComposerCard(QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *content() const { return m_content; }
    [[nodiscard]] QWidget *face() const { return m_face; }
    // The field whose keyboard focus brightens the outline.
    void watchFocusOf(QWidget *field);
    // The card's own rounded rectangle, inside the shadow's margins.
    [[nodiscard]] QRectF cardRect() const;
    [[nodiscard]] bool showsFocus() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_face;
    QVBoxLayout *m_content;
    QPointer<QWidget> m_field;
};

} // namespace tessary
