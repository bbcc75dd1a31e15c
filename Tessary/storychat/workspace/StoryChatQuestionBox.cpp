/*
 * Builds a window-modal question box and turns its end into an awaited answer; the asker adds its
 * buttons between the two calls.
 */
#include "Tessary/storychat/workspace/StoryChatQuestionBox.h"

#include "Tessary/platform/async/Completion.h"

namespace tessary {

QPointer<QMessageBox> storyChatQuestionBox(QWidget *parent, const QString &objectName, const QString &title,
    const QString &message)
{
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setObjectName(objectName);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setText(title);
    box->setInformativeText(message);
    return box;
}

QCoro::Task<QAbstractButton *> storyChatAnswer(QPointer<QMessageBox> box, std::function<void(QObject &context)> tie)
{
    Completion<> answered;
    QObject context;
    QObject::connect(box, &QMessageBox::finished, &context, [answered]() mutable { answered.complete(); });
    // A box destroyed with its parent ends the wait too; the QPointer is null by then, so the
    // answer is nullptr.
    QObject::connect(box, &QObject::destroyed, &context, [answered]() mutable { answered.complete(); });
    if (tie)
        tie(context);
    box->open();
    co_await answered.wait();
    co_return box ? box->clickedButton() : nullptr;
}

} // namespace tessary
