#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary {

class AllowEverythingButton;
class TessaryButton;

// The frame of a sheet that asks whether the chat model may do something: a title and a detail line (plain text,
// never rich), whatever the sheet puts between them and the buttons, then "Don't allow" (Escape), a stretch,
// "Allow once" (Return, the primary button, focused when shown), the sheet's further answers and last its
// "Allow everything…". Return and Escape are the sheet's own whichever button holds the focus. A sheet fills in its
// words in retranslate(), which runs at once, at every language change and whenever the sheet calls it; the title
// is also the window's title. Object names are "<prefix>.title", ".detail", ".deny" and ".once".
class ConsentQuestionSheet : public QWidget {
    Q_OBJECT

public:
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] TessaryButton *denyButton() const { return m_deny; }
    [[nodiscard]] TessaryButton *onceButton() const { return m_once; }
    [[nodiscard]] AllowEverythingButton *everythingButton() const { return m_everything; }

protected:
    ConsentQuestionSheet(const QString &objectName, const QString &prefix, int width, QWidget *parent);

    // Between the detail and the buttons.
    void addContent(QWidget *content);
    // A further answer after "Allow once" (its Return default is switched off).
    void addAnswer(TessaryButton *button);
    // The widest answer, last in the row; the sheet's own to make, since each asks its own question.
    void setEverythingButton(AllowEverythingButton *button);
    // Sets the fixed words of the frame ("Don't allow", "Allow once") and the window title, then lays out again;
    // a sheet calls it at the end of its own retranslate().
    void finishRetranslate();
    // The title in the primary colour, the detail in the secondary one; a sheet with more to colour adds to it.
    virtual void applyColors();
    virtual void retranslate() = 0;
    // For the constructor of a sheet, once its parts are in: its colours now and whenever the appearance changes, and
    // its words.
    void start();

    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_column;
    QHBoxLayout *m_buttons;
    QLabel *m_title;
    QLabel *m_detail;
    TessaryButton *m_deny;
    TessaryButton *m_once;
    AllowEverythingButton *m_everything = nullptr;
};

// A widget's text in `color` (its window text and its text roles).
void setConsentForeground(QWidget *widget, const QColor &color);

} // namespace tessary
