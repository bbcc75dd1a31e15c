#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tessary {

// What the chat's hand-off cards share (the film offered by the model, the service it asks to connect): the card's
// rounded ground in the card colour, its words set again at every language change, and the one question it may
// have open over the window.
class ChatHandoffCard : public QWidget {
    Q_OBJECT

public:
    // The question while it is open, and its button of that title.
    [[nodiscard]] QMessageBox *confirmation() const { return m_confirmation; }
    [[nodiscard]] QAbstractButton *confirmationButton(const QString &title) const;

protected:
    using QWidget::QWidget;

    // The card's column of parts (made once, in the constructor): in a place wider than the card's largest width, its
    // height is the one it has at that width, as it is laid out there (a layout asks each part's height at its own
    // width, whatever the part's largest width: a card of wrapped words would get too few lines' room).
    QVBoxLayout *makeColumn();

    // Sets the card's words and colours.
    virtual void retranslate() = 0;
    // The question now open (it replaces the one before, which the card no longer follows).
    void setConfirmation(QMessageBox *question) { m_confirmation = question; }

    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPointer<QMessageBox> m_confirmation;
};

} // namespace tessary
