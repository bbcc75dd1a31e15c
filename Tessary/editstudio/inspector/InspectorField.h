#pragma once

#include <QWidget>

namespace tessary::editstudio {

// A text field, text editor or menu of the inspector on the ground the number fields have (the Studio's base fill at
// 80 %, rounded): the field keeps no frame and ground of its own and writes in the Studio's strong text, and a menu's
// list opens on the panel's fill; both follow a change of appearance. The field becomes this widget's child.
class InspectorField final : public QWidget {
    Q_OBJECT

public:
    InspectorField(QWidget *field, int radius, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *field() const { return m_field; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void colourField();

    QWidget *m_field;
    int m_radius;
};

} // namespace tessary::editstudio
