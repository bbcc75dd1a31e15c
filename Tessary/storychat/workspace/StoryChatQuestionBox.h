#pragma once

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>

#include <functional>

namespace tessary {

// A question of the film screen: a window-modal box over `parent` with the question icon, `title` and `message`.
// The asker adds its buttons and deletes the box once answered.
[[nodiscard]] QPointer<QMessageBox> storyChatQuestionBox(QWidget *parent, const QString &objectName,
    const QString &title, const QString &message);

// Opens `box` and waits until it is answered or gone: the button pressed, none when the box went first. `tie` may
// bind the box to more ends (a dropped request that rejects it); what it connects to the context it is given lasts
// as long as the wait.
QCoro::Task<QAbstractButton *> storyChatAnswer(QPointer<QMessageBox> box,
    std::function<void(QObject &context)> tie = {});

} // namespace tessary
