/*
 * Builds the pieces of a banner and puts two banners together from them. Styling comes first,
 * because it gives the banner the object name and the row layout that the glyph, text and button
 * helpers then use. Those helpers append to the row, so the order of the calls is the order on
 * screen, from glyph to text to close button. A click on close only changes the model's state; the
 * banner neither hides nor deletes itself here.
 */
#include "Tessary/app/RootBanners.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/KeepingNotices.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace tessary {

void styleBannerCapsule(QWidget *banner, const QString &name)
{
    banner->setObjectName(name);
    // A plain QWidget or a subclass of it paints a style sheet background only with this
    // attribute.
    banner->setAttribute(Qt::WA_StyledBackground);
    // In a style sheet selector a dot starts a class name, so it is escaped: "a.b" becomes "a\.b"
    // and still matches the object name.
    followColorScheme(banner, [banner, selector = QString(name).replace(QLatin1Char('.'), QStringLiteral("\\."))](
                                  ColorScheme scheme) {
        // The ID selector keeps the fill and border off the child widgets. HexArgb writes the
        // alpha too; the default name() would drop it and draw the outline opaque.
        banner->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                                  .arg(selector, namedColor(NamedColor::studioLevel2, scheme).name(QColor::HexArgb),
                                      withOpacity(primaryColor(scheme), 0.1).name(QColor::HexArgb)));
    });
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);
}

QWidget *bannerCapsule(const char *name, QWidget *parent)
{
    auto *banner = new QWidget(parent);
    styleBannerCapsule(banner, QString::fromLatin1(name));
    return banner;
}

QLabel *bannerGlyph(const QString &symbol, const QColor &tint, QWidget *banner)
{
    auto *glyph = new QLabel(banner);
    glyph->setPixmap(symbolIcon(symbol, tint).pixmap(14, 14));
    banner->layout()->addWidget(glyph);
    return glyph;
}

QLabel *bannerText(const QString &text, QWidget *banner)
{
    auto *label = new QLabel(text, banner);
    // Derived from the banner's name, for example "keepingBanner.text".
    label->setObjectName(banner->objectName() + QStringLiteral(".text"));
    label->setFont(uiFont(12.5));
    banner->layout()->addWidget(label);
    return label;
}

QToolButton *bannerButton(const QString &symbol, const QString &text, const QString &help, QWidget *banner)
{
    auto *button = new QToolButton(banner);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The symbol is used only without a text; with one, the button shows the text alone.
    if (text.isEmpty()) {
        button->setIcon(symbolIcon(symbol, SymbolTone::secondary));
        // An icon alone: the help names it.
        button->setAccessibleName(help);
    } else {
        button->setText(text);
    }
    button->setToolTip(help);
    banner->layout()->addWidget(button);
    return button;
}

LanguageRestartBanner::LanguageRestartBanner(AppModel &model, QWidget *parent)
    : QWidget(parent)
{
    styleBannerCapsule(this, QStringLiteral("languageBanner"));
    bannerGlyph(QStringLiteral("globe"), namedColor(NamedColor::appAccent), this);
    bannerText(model.localized(QStringLiteral("Restart Vemaris to finish switching the language.")), this);
    QToolButton *close = bannerButton(QStringLiteral("xmark"), {}, model.localized(QStringLiteral("Close")), this);
    close->setObjectName(QStringLiteral("languageBanner.close"));
    // The guarded pointer turns the click into a no-op once the connections are gone.
    connect(close, &QToolButton::clicked, this, [connections = QPointer<ProviderConnections>(ProviderConnections::of(model))] {
        if (connections)
            connections->setLanguageRestartNeeded(false);
    });
}

KeepingNoticeBanner::KeepingNoticeBanner(AppModel &model, std::size_t notice, QWidget *parent)
    : QWidget(parent)
{
    styleBannerCapsule(this, QStringLiteral("keepingBanner"));
    KeepingNotices *notices = KeepingNotices::of(model);
    bannerGlyph(QStringLiteral("exclamationmark.triangle"), namedColor(NamedColor::appCoral), this);
    // Without notices, or with an index past the end (2 when there are two), the label stays
    // empty. The text is read once, here.
    QLabel *text = bannerText(notices && notice < notices->notices().size() ? notices->notices()[notice].text : QString(), this);
    text->setWordWrap(true);
    text->setMaximumWidth(560);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QToolButton *close = bannerButton(QStringLiteral("xmark"), {}, model.localized(QStringLiteral("Close")), this);
    close->setObjectName(QStringLiteral("keepingBanner.close"));
    connect(close, &QToolButton::clicked, this, [notices = QPointer<KeepingNotices>(notices), notice] {
        if (notices)
            notices->dismiss(notice);
    });
}

} // namespace tessary
