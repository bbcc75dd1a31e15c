#include "Tessary/ui/ApplicationUi.h"

#include "Tessary/ui/InterfaceLanguage.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/PopoverAccessibility.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/UiResources.h"
#include "Tessary/ui/WindowAccessibility.h"

#include <QApplication>
#include <QIcon>

namespace tessary {

void installApplicationUi(bool followDesktop)
{
    ensureUiResources();
    registerBundledFonts();
    QApplication::setFont(uiFont(13));
    // The application owns the style it is given.
    if (!qobject_cast<TessaryStyle *>(QApplication::style()))
        QApplication::setStyle(new TessaryStyle);
    QApplication::setPalette(paletteFor(Appearance::instance().colorScheme()));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/BrandOrb.svg")));
    // Before any control is asked for its accessible face, or a screen reader comes.
    installPopoverAccessibility();
    installItemGridAccessibility();
    installWindowAccessibility();
    followAccessibilityForSheets();
    followInterfaceLanguage();
    if (followDesktop)
        Appearance::instance().followPortal(QDBusConnection::sessionBus());
}

} // namespace tessary
