#pragma once

#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace tessary {

// What the Create controls' files share: the defaults keys of the size chip and the small pieces their rows are
// made of.
namespace createcontrols {

// The picture and clip sizes the person last picked on the size chip.
inline const QString kPickedImageSizeKey = QStringLiteral("home.imageSize");
inline const QString kPickedVideoSizeKey = QStringLiteral("home.videoSize");

inline void setInk(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, color);
        palette.setColor(QPalette::Disabled, role, withOpacity(color, 0.4));
    }
    widget->setPalette(palette);
}

inline QLabel *smallLabel(qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    label->setFont(uiFont(px, weight));
    return label;
}

inline QString withSeconds(QString text, qint64 seconds)
{
    return text.replace(QLatin1String("%lld"), QString::number(seconds));
}

} // namespace createcontrols

} // namespace tessary
