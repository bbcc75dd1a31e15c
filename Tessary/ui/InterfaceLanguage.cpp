#include "Tessary/ui/InterfaceLanguage.h"

#include "Tessary/config/AppLanguage.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

namespace tessary {

void applyInterfaceLanguageToWindows()
{
    const bool rightToLeft = QLocale(AppLanguage::current()).textDirection() == Qt::RightToLeft;
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Sent, not posted, so every window has its new texts before the next paint; a widget passes the event on to
    // its children.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(window, &change);
    }
}

void followInterfaceLanguage()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    QObject::connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, qApp,
        [] { applyInterfaceLanguageToWindows(); });
}

} // namespace tessary
