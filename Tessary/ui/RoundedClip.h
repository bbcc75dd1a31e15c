#pragma once

#include <QWidget>

namespace tessary {

// A frame whose content is clipped to rounded corners of `radius` (its mask follows its size).
class RoundedClip : public QWidget {
public:
    RoundedClip(qreal radius, QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal m_radius;
};

} // namespace tessary
