/*
 * Paints the round colour buttons of the inspector and lets the person pick a colour through one
 * of them. A swatch keeps its colour as recipe text and parses it when painting, while the well
 * also keeps a QColor to start the picker from. A picked colour leaves the well only as a signal:
 * the well keeps showing the old one until showColour is called.
 */
#include "Tessary/editstudio/inspector/ColourSwatch.h"

#include "Tessary/editstudio/kit/StudioColors.h"

#include <QColorDialog>
#include <QPainter>

namespace tessary::editstudio {

namespace {

// One picker shared by all wells, created at first use. It is returned by reference so that
// setPicker can replace it in place; an empty function means the dialog is used.
ColourWell::Picker &picker()
{
    static ColourWell::Picker chosen;
    return chosen;
}

// Alpha is fixed at 1, so any transparency of the colour is dropped from the text.
QString colourText(const QColor &colour)
{
    return editlab::hexString(editlab::RGBAColor{colour.redF(), colour.greenF(), colour.blueF(), 1});
}

} // namespace

std::optional<QColor> recipeColour(const std::optional<QString> &hex)
{
    const std::optional<editlab::RGBAColor> colour = editlab::colorFromHex(hex);
    if (!colour)
        return std::nullopt;
    return QColor::fromRgbF(float(colour->red), float(colour->green), float(colour->blue));
}

ColourSwatch::ColourSwatch(QString value, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(std::move(value))
{
    // The same side for width and height keeps the disc a circle.
    setFixedSize(side, side);
    setCheckable(true);
    makeStudioClickable(*this);
    setToolTip(m_value);
    setAccessibleName(m_value);
}

void ColourSwatch::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void ColourSwatch::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void ColourSwatch::setFaintRing(bool faint)
{
    m_faintRing = faint;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disc and rings share the widget's rectangle. The disc starts 3 px in; the 2 px ring is
    // centred 1 px in and covers 0 to 2, leaving a 1 px gap. With a side of 24 the disc is 18 px
    // wide. The faint 1 px ring, centred at 1.5, ends at the same inner edge.
    const QRectF disc = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.setPen(Qt::NoPen);
    if (!m_symbol.isEmpty()) {
        painter.setBrush(QColor(128, 128, 128, 128));
        painter.drawEllipse(disc);
        drawStudioSymbol(painter, disc, m_symbol, 11, QColor(Qt::white));
    } else {
        painter.setBrush(recipeColour(m_value).value_or(QColor(Qt::white)));
        painter.drawEllipse(disc);
    }
    // Without clearing the brush, the ring's ellipse would be filled and cover the disc.
    painter.setBrush(Qt::NoBrush);
    if (isChecked() || hasFocus()) {
        painter.setPen(QPen(studioColor(StudioColor::accentCoral, this), 2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    } else if (m_faintRing) {
        painter.setPen(QPen(studioColor(StudioColor::strongText, this, 0.2), 1));
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

ColourWell::ColourWell(QString title, int side, QWidget *parent)
    : ColourSwatch(QStringLiteral("#000000"), side, parent)
    , m_title(std::move(title))
{
    // The well is pressed to open a picker and has no on state, so the base class's checkable
    // setting is undone. Its title also replaces the colour text as tooltip and accessible name.
    setCheckable(false);
    setFaintRing(true);
    setToolTip(studioText(m_title));
    setAccessibleName(studioText(m_title));
    connect(this, &QAbstractButton::clicked, this, &ColourWell::pick);
}

void ColourWell::showColour(const std::optional<QColor> &colour)
{
    m_shown = colour.value_or(QColor(Qt::black));
    setValue(colourText(m_shown));
}

void ColourWell::setPicker(Picker chosen)
{
    picker() = std::move(chosen);
}

void ColourWell::pick()
{
    if (picker()) {
        const QColor picked = picker()(m_shown, window(), studioText(m_title));
        if (picked.isValid())
            emit colourPicked(editlab::RGBAColor{picked.redF(), picked.greenF(), picked.blueF(), 1});
        return;
    }
    // Asked over the window without waiting for it: the inspector may replace this page while the dialog is up, and
    // a colour picked then goes nowhere.
    auto *dialog = new QColorDialog(m_shown, window());
    dialog->setObjectName(QStringLiteral("studio.colourDialog"));
    dialog->setWindowTitle(studioText(m_title));
    // The dialog belongs to the window, not to the well, so without this each press would leave a
    // closed dialog behind until the window goes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Passing this as context drops the connection when the well is destroyed, so the lambda
    // cannot run on a dead well.
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &picked) {
        if (picked.isValid())
            emit colourPicked(editlab::RGBAColor{picked.redF(), picked.greenF(), picked.blueF(), 1});
    });
    dialog->open();
}

} // namespace tessary::editstudio
