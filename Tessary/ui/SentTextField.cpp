#include "Tessary/ui/SentTextField.h"

#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace tessary {

SentTextField::SentTextField(qsizetype sentLimit, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_mostHeld(std::max<qsizetype>(1, sentLimit) * kHeldFactor)
{
}

void SentTextField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QTextCursor cursor = textCursor();
    const qsizetype kept = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    const QString text = source->text();
    const QString fitting = fittingInsertion(text, kept, m_mostHeld);
    if (fitting.size() == text.size()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData cut;
    cut.setText(fitting);
    QPlainTextEdit::insertFromMimeData(&cut);
}

QString fittingInsertion(const QString &inserted, qsizetype kept, qsizetype most)
{
    const qsizetype room = std::max<qsizetype>(0, most - kept);
    if (inserted.size() <= room)
        return inserted;
    qsizetype end = room;
    if (end > 0 && inserted.at(end - 1).isHighSurrogate())
        --end;
    return inserted.left(end);
}

} // namespace tessary
