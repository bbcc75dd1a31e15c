/*
 * Builds labels through wrappedLabel, then switches them to plain text so that markup characters
 * in the content show literally.
 */
#include "Tessary/ui/PlainWrappedLabel.h"

#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QLabel>

namespace tessary {

QLabel *plainWrappedLabel(const QString &content, qreal px, QWidget *parent, QFont::Weight weight, bool secondary)
{
    QLabel *made = wrappedLabel(content, uiFont(px, weight), parent, secondary);
    made->setTextFormat(Qt::PlainText);
    return made;
}

QLabel *plainWrappedLabel(const QFont &font, QWidget *parent, const char *name)
{
    QLabel *made = wrappedLabel(QString(), font, parent);
    // The format belongs to the label, so text set later is shown plain too.
    made->setTextFormat(Qt::PlainText);
    if (name)
        made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace tessary
