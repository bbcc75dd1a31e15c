#pragma once

// The keys of a sheet that asks a question: Return (or Enter) gives the default answer, Escape the refusal, both only
// without modifiers. True when the key was one of them and its button was clicked.
#include <QAbstractButton>
#include <QKeyEvent>

namespace tessary {

inline bool answerQuestionKey(QKeyEvent *event, QAbstractButton *yes, QAbstractButton *no)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_Escape && no) {
        no->click();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && yes) {
        yes->click();
        return true;
    }
    return false;
}

} // namespace tessary
