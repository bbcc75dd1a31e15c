#pragma once

#include <QLabel>

namespace tessary {

// A chat's words as a label: plain text, wrapped, selectable with the mouse.
inline QLabel *chatPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace tessary
