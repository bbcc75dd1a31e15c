/*
 * Builds word-wrapped labels: both plainWrappedLabel overloads go through wrappedLabel, then
 * replace QLabel's default guess at the text format with plain text.
 */
#include "Tessary/ui/WrappedLabel.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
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
        // Read once: the label keeps this colour in its own palette, and nothing here follows a
        // later scheme change.
        palette.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
        label->setPalette(palette);
    }
    return label;
}

QLabel *plainWrappedLabel(const QString &content, qreal px, QWidget *parent, QFont::Weight weight, bool secondary)
{
    QLabel *made = wrappedLabel(content, uiFont(px, weight), parent, secondary);
    made->setTextFormat(Qt::PlainText);
    return made;
}

QLabel *plainWrappedLabel(const QFont &font, QWidget *parent, const char *name)
{
    QLabel *made = wrappedLabel(QString(), font, parent);
    // Fixed while the label is empty, so tags in a text set later show as typed.
    made->setTextFormat(Qt::PlainText);
    if (name)
        made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace tessary
