/*
 * Opens a message box without blocking and suspends the coroutine until one Completion receives
 * the answer. The finished signal reports whether Open was the button clicked, and the destroyed
 * signal says no for a box that goes without finishing, for instance with its parent window.
 */
#include "Tessary/browser/OpenElsewhereQuestion.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/async/Completion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

QCoro::Task<bool> askToOpenElsewhere(QUrl address)
{
    QWidget *window = QApplication::activeWindow();
    // A hidden window is not used as the parent; without one the box becomes application-modal.
    if (window && !window->isVisible())
        window = nullptr;
    QPointer<QMessageBox> question = new QMessageBox(window);
    question->setObjectName(QStringLiteral("openElsewhereQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    question->setIcon(QMessageBox::Question);
    question->setWindowTitle(text("Open in another application"));
    question->setTextFormat(Qt::PlainText);
    question->setText(text("The page wants to open this address in another application:"));
    question->setInformativeText(address.toDisplayString());
    QPushButton *open = question->addButton(text("Open"), QMessageBox::AcceptRole);
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    Completion<bool> answered;
    QObject::connect(question, &QDialog::finished, question, [answered, question, open]() mutable {
        answered.complete(question && question->clickedButton() == open);
    });
    // WA_DeleteOnClose makes this fire after an ordinary close too, so the answer from finished
    // has to come first and be the one that counts.
    QObject::connect(question, &QObject::destroyed, [answered]() mutable { answered.complete(false); });
    question->open();
    co_return co_await answered.take();
}

} // namespace tessary
