#pragma once

#include <QWidget>

class QHBoxLayout;
class QLineEdit;

namespace tessary {

// The framed dark input of the sign-in steps and of the language search: a faint white fill in a rounded
// rectangle (radius 9), 42 px high, its content padded 12 px left and right in Inter 14; the edge is the accent at
// 80 % and 1.5 px while a field inside has the focus, white at 18 % and 1 px otherwise (the size never changes).
class SignInField final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 42;

    explicit SignInField(QWidget *parent = nullptr);
    ~SignInField() override;

    // Adds a widget to the row inside (the first one stretches); a line edit gets the field's look.
    void addContent(QWidget *content, int stretch = 0);
    // A line edit in the field's look: no frame, transparent, white text, the prompt in white at 35 %.
    static void styleLineEdit(QLineEdit *edit);

    // A widget inside has the keyboard focus.
    [[nodiscard]] bool isFocused() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
    bool m_focused = false;
    // The application's focus changes, followed until this field starts to go (its children lose the focus then).
    QMetaObject::Connection m_focusChanges;
};

} // namespace tessary
