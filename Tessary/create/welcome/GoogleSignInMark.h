#pragma once

#include <QWidget>

namespace tessary {

// The four-colour "G" of "Continue with Google", drawn (no picture file): four arcs of radius 7.5 and width 4 about
// the centre, green from 45° to 135°, yellow to 195°, red to 315°, blue from -45° to 45° (angles from the x axis
// towards y pointing down), and a blue bar at x 10, y 8, 9 × 4. 20 × 20 px; hidden from accessibility tools.
class GoogleSignInMark final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 20;

    explicit GoogleSignInMark(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessary
