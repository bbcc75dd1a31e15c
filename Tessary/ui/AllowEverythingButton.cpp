/*
 * Puts a question between a click and the action that click asks for. The button's click reaches
 * confirm, which opens the box through askAllowEverything and remembers it for as long as it is
 * unanswered. The stored action runs from the box's finished signal, and only when the allowing
 * button was the one clicked. Texts travel as keys and are looked up when they are put on screen.
 */
#include "Tessary/ui/AllowEverythingButton.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

// Returns a key for text(), not display text. It is a string literal, so the bare pointer the
// button keeps stays valid.
static const char *allowEverythingQuestion(bool files)
{
    return files ? "Let the model read files without asking?" : "Let the model read any page without asking?";
}

static const char *allowEverythingDetail(bool files)
{
    return files ? "Only in the folders you gave it, and only to read. Hidden files and keys stay closed."
                 : "It can read any page you have open, including where you're signed in. This computer and your "
                   "local network stay closed to it.";
}

QMessageBox *askAllowEverything(QWidget *over, bool files, std::function<void()> action)
{
    return askAllowEverything(over, allowEverythingQuestion(files), allowEverythingDetail(files), std::move(action));
}

QMessageBox *askAllowEverything(QWidget *over, const char *questionKey, const char *detailKey,
    std::function<void()> action)
{
    auto *question = new QMessageBox(over);
    question->setObjectName(QStringLiteral("allowEverything.confirmation"));
    // The box deletes itself on closing, so a caller that keeps the returned pointer needs a
    // guarded one.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    // The title shows in the body as well: a window manager may hide a dialog's title.
    const QString title = text(questionKey);
    question->setWindowTitle(title);
    question->setText(title);
    question->setInformativeText(text(detailKey));
    QPushButton *allow = question->addButton(text("Allow everything"), QMessageBox::DestructiveRole);
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Return nor Escape allows
    // anything by accident.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    // finished arrives however the box closes, so the clicked button decides and not the result
    // code.
    QObject::connect(question, &QDialog::finished, question, [question, allow, action = std::move(action)] {
        if (question->clickedButton() == allow && action)
            action();
    });
    // open() returns at once; the answer comes later through the signal.
    question->open();
    return question;
}

AllowEverythingButton::AllowEverythingButton(bool files, std::function<void()> action, QWidget *parent)
    : AllowEverythingButton(allowEverythingQuestion(files), allowEverythingDetail(files), std::move(action), parent)
{
}

AllowEverythingButton::AllowEverythingButton(const char *questionKey, const char *detailKey,
    std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_questionKey(questionKey)
    , m_detailKey(detailKey)
    , m_action(std::move(action))
    , m_button(new TessaryButton(ButtonKind::secondary, this))
{
    setObjectName(QStringLiteral("allowEverything"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    // Return belongs to the sheet that holds the button.
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, &AllowEverythingButton::confirm);
    retranslate();
}

void AllowEverythingButton::confirm()
{
    // One question at a time: a click while it is still open does nothing.
    if (m_confirmation)
        return;
    // This call connects its finished handler before the one below, so the action runs while
    // isConfirming() is still true.
    m_confirmation = askAllowEverything(this, m_questionKey, m_detailKey, [self = QPointer<AllowEverythingButton>(this)] {
        if (self && self->m_action)
            self->m_action();
    });
    // Answered: no longer confirming, even before the question is deleted.
    connect(m_confirmation, &QDialog::finished, this, [this] { m_confirmation.clear(); });
}

// Sets only the button's label; a question already open keeps the texts it was built with.
void AllowEverythingButton::retranslate()
{
    m_button->setText(text("Allow everything…"));
}

void AllowEverythingButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
