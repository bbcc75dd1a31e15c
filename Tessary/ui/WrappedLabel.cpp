#include "Tessary/ui/WrappedLabel.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QLabel>

namespace tessary {

QLabel *wrappedLabel(const QString &text, const QFont &font, QWidget *parent, bool secondary)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
        label->setPalette(palette);
    }
    return label;
}

QLabel *plainWrappedLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace tessary
