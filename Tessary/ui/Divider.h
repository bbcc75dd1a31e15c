#pragma once

// A one-pixel rule between a view's header and its content, in the text colour at 10 % so it stays quiet in both
// appearances (a plain frame line draws in the style's full black or white).
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QFrame>

namespace tessary {

inline QFrame *makeDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    followColorScheme(divider, [divider](ColorScheme scheme) {
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                   .arg(withOpacity(primaryColor(scheme), 0.1).name(QColor::HexArgb)));
    });
    return divider;
}

} // namespace tessary
