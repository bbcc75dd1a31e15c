/*
 * Stacks a symbol, a title and a subtitle in the constructor, showing both texts as the caller
 * passed them, with no translation here. Only the symbol's name is kept as a member; title() and
 * subtitle() find their labels by object name and return what these show.
 */
#include "Tessary/app/PlaceholderView.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

PlaceholderView::PlaceholderView(const QString &symbol, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto *glyph = new QLabel(this);
    glyph->setObjectName(QStringLiteral("placeholderSymbol"));
    // A pixmap keeps the colour it was drawn in: drawn again in each appearance.
    followColorScheme(glyph, [glyph, symbol](ColorScheme) { glyph->setPixmap(symbolIcon(symbol).pixmap(40, 40)); });
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setFont(uiFont(22, QFont::DemiBold));
    // Word wrap stays off, so a long subtitle widens the view's minimum width instead of taking a
    // second line.
    auto *detail = new QLabel(subtitle, this);
    detail->setObjectName(QStringLiteral("placeholderSubtitle"));
    detail->setForegroundRole(QPalette::PlaceholderText);

    // Equal stretches above and below share the spare height, which keeps the group in the middle.
    layout->addStretch(1);
    layout->addWidget(glyph, 0, Qt::AlignHCenter);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(detail, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString PlaceholderView::title() const
{
    return findChild<QLabel *>(QStringLiteral("placeholderTitle"))->text();
}

QString PlaceholderView::subtitle() const
{
    // Depends on the object name given in the constructor.
    return findChild<QLabel *>(QStringLiteral("placeholderSubtitle"))->text();
}

} // namespace tessary
