#include "Tessary/ui/ChipButton.h"

#include "Tessary/ui/PopoverAccessibility.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tessary {

namespace {

constexpr qreal kTitleSize = 12;
constexpr int kPictureWidth = 16;
constexpr int kPictureHeight = 13;
constexpr int kGap = 6;
constexpr int kChevronSize = 8;
constexpr qreal kFillOpacity = 0.05;
constexpr qreal kDisabledOpacity = 0.38;

} // namespace

ChipButton::ChipButton(QWidget *parent)
    : QToolButton(parent)
{
    setFont(uiFont(kTitleSize));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_items)
            setMenuOpen(!isMenuOpen());
    });
}

void ChipButton::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    updateGeometry();
    update();
}

void ChipButton::setPicture(const QIcon &picture)
{
    m_picture = picture;
    updateGeometry();
    update();
}

void ChipButton::setColors(std::optional<QColor> ink, std::optional<QColor> fill)
{
    m_ink = std::move(ink);
    m_fill = std::move(fill);
    update();
}

void ChipButton::setMenuItems(std::function<QList<PopoverMenuItem>()> items)
{
    m_items = std::move(items);
    ensureMenu();
    updateGeometry();
    update();
}

void ChipButton::ensureMenu()
{
    if (m_menu)
        return;
    // The menu's own button lies over the chip and takes no clicks: the chip opens it, and its popover is placed
    // under the chip's bounds.
    m_menu = new PopoverMenu([this] { return m_items ? m_items() : QList<PopoverMenuItem>(); }, nullptr, this);
    m_menu->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nor the keyboard: the chip is the Tab stop (the menu's button is no part of the accessibility tree).
    m_menu->setFocusPolicy(Qt::NoFocus);
    m_menu->setGeometry(rect());
    connect(this, &QObject::objectNameChanged, m_menu, [this](const QString &name) {
        m_menu->setObjectName(name + QStringLiteral(".menu"));
    });
    followChipMenu(this);
}

bool ChipButton::isMenuOpen() const
{
    return m_menu && m_menu->isOpen();
}

void ChipButton::setMenuOpen(bool open)
{
    if (!m_menu)
        return;
    m_menu->setGeometry(rect());
    m_menu->setOpen(open);
}

QList<PopoverMenuRow *> ChipButton::menuRows() const
{
    return m_menu ? m_menu->rows() : QList<PopoverMenuRow *>();
}

QList<PopoverMenuEntry> ChipButton::menuEntries() const
{
    return m_menu ? m_menu->entries() : QList<PopoverMenuEntry>();
}

QSize ChipButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 2 * kPadding + metrics.horizontalAdvance(text());
    if (!m_picture.isNull())
        width += kPictureWidth + kGap;
    if (m_items || m_chevron)
        width += kGap + kChevronSize;
    return {width, kHeight};
}

QColor ChipButton::ink() const
{
    return m_ink ? *m_ink : primaryColor(colorSchemeOf(this));
}

void ChipButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor color = ink();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : kDisabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, m_fill ? *m_fill : withOpacity(color, kFillOpacity));
    if (hasFocus())
        painter.strokePath(shape, QPen(withOpacity(namedColor(NamedColor::appAccent, scheme), 0.6), 1));

    int x = kPadding;
    if (!m_picture.isNull()) {
        const QRect place(x, (height() - kPictureHeight) / 2, kPictureWidth, kPictureHeight);
        const QImage picture = m_picture.pixmap(place.size(), devicePixelRatioF()).toImage();
        painter.drawImage(place, m_tintsPicture ? tintedImage(picture, color) : picture);
        x += kPictureWidth + kGap;
    }
    const QFontMetrics metrics(font());
    const int titleWidth = metrics.horizontalAdvance(text());
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, titleWidth + 1, height()), int(Qt::AlignLeading | Qt::AlignVCenter), text());
    x += titleWidth;
    if (m_items || m_chevron) {
        x += kGap;
        const QRect chevron(x, (height() - kChevronSize) / 2, kChevronSize, kChevronSize);
        symbolIcon(QStringLiteral("chevron.down"), secondaryColor(scheme)).paint(&painter, chevron);
    }
}

} // namespace tessary
