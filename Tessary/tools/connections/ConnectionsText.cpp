/*
 * Builds the Connections screens' labels, colours their text and looks up their sentences, falling
 * back to the English source when there is no model.
 */
#include "Tessary/tools/connections/ConnectionsText.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QLabel>

namespace tessary::connectionsui {

QLabel *label(const QString &content, qreal px, QWidget *parent, QFont::Weight weight, bool secondary)
{
    return plainWrappedLabel(content, px, parent, weight, secondary);
}

void setInk(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // Set without a colour group, each role takes the colour in the disabled and inactive states
    // too; the palette's other roles stay.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

QString localized(const AppModel *model, const char *key)
{
    const QString source = QString::fromUtf8(key);
    return model ? model->localized(source) : source;
}

} // namespace tessary::connectionsui
