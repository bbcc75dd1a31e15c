/*
 * Builds a fixed column of symbol, title and explanation in the constructor and sets no text
 * afterwards. The labels carry object names, and title() and detail() read the shown text back
 * through them, so there is no second copy to keep in step.
 */
#include "Tessary/app/PlaceUnavailableView.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

PlaceUnavailableView::PlaceUnavailableView(const QString &symbol, const QString &title, Reason reason, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_reason(reason)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto *glyph = new QLabel(this);
    glyph->setObjectName(QStringLiteral("unavailableSymbol"));
    // A pixmap keeps the colour it was drawn in: drawn again in each appearance.
    followColorScheme(glyph, [glyph, symbol](ColorScheme) { glyph->setPixmap(symbolIcon(symbol).pixmap(40, 40)); });
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("unavailableTitle"));
    heading->setFont(uiFont(22, QFont::DemiBold));
    // Any reason but settingsUnreadable gets the second text, so a value added to Reason would
    // too. The text is looked up once, in the language of this moment.
    auto *detail = new QLabel(reason == Reason::settingsUnreadable
            ? AppLanguage::localized(QStringLiteral("Tessary could not read its settings, so this cannot open. Quit and start it again."))
            : AppLanguage::localized(QStringLiteral("There is nothing to show here now.")),
        this);
    detail->setObjectName(QStringLiteral("unavailableDetail"));
    detail->setWordWrap(true);
    // The layout centres the label as a box; this centres the wrapped lines inside it.
    detail->setAlignment(Qt::AlignHCenter);
    detail->setForegroundRole(QPalette::PlaceholderText);

    layout->addStretch(1);
    layout->addWidget(glyph, 0, Qt::AlignHCenter);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(detail, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString PlaceUnavailableView::title() const
{
    // Change this name together with the constructor's: findChild gives null for an unknown one.
    return findChild<QLabel *>(QStringLiteral("unavailableTitle"))->text();
}

QString PlaceUnavailableView::detail() const
{
    return findChild<QLabel *>(QStringLiteral("unavailableDetail"))->text();
}

} // namespace tessary
