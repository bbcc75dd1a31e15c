/*
 * Builds the widget card of one scene and keeps it in step with its WebSceneCardState. The
 * constructor lays out the sections, connects the state's changed() to refresh() and ends with
 * retranslate(), which sets the fixed texts and refreshes in turn. From then on pointer, show and
 * hide events are passed to the state, and refresh() copies the state back into the widgets. The
 * rings around the card are painted straight from the state. Small helpers draw symbols and clear
 * rows, and WebCardCapsule paints the card's coloured buttons.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace webscenecard {

QColor atOpacity(QColor color, qreal opacity)
{
    // `color` is a copy, so the caller's colour keeps its own alpha. `opacity` runs from 0 to 1.
    color.setAlphaF(opacity);
    return color;
}

void drawSymbol(QPainter &painter, const QWidget *widget, const QString &name, const QColor &color, const QRectF &box)
{
    // The glyph is requested for the widget's pixel ratio and its full pixel rectangle is then
    // drawn into the logical `box`: a 14 by 14 box at ratio 2 is filled from up to 28 by 28 pixels
    // and stays sharp.
    const QPixmap glyph = symbolIcon(name, color).pixmap(box.size().toSize(), widget->devicePixelRatioF());
    painter.drawPixmap(box, glyph, QRectF(glyph.rect()));
}

// Takes a widget of a row that is made again out of sight at once (nothing finds it among the card's children) and
// deletes it once the events under way, a menu's among them, are over.
void discard(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    // Without a parent nothing else would free the widget, so this call is what releases it.
    widget->deleteLater();
}

// takeAt() hands over the layout item but not its widget, which is why the two are released
// separately; a spacer has only the item. Widgets are expected directly in the row, as those
// inside a nested layout would not be discarded.
void discardRow(QLayout *row)
{
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discard(widget);
        delete item;
    }
}

// A plain symbol button of the header.
QToolButton *symbolButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, SymbolTone::secondary));
    button->setIconSize(QSize(12, 12));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace webscenecard

using webscenecard::atOpacity;
using webscenecard::drawSymbol;

namespace {

// A dot of the header: a filled circle of its colour whose tooltip names the medium and its status.
class StatusDotView final : public QWidget {
public:
    StatusDotView(QColor color, QWidget *parent)
        : QWidget(parent)
        , m_color(std::move(color))
    {
        setFixedSize(8, 8);
    }
    [[nodiscard]] const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

} // namespace

// --- WebCardCapsule

WebCardCapsule::WebCardCapsule(qreal fontPx, QMargins padding, QWidget *parent)
    : QAbstractButton(parent)
    , m_padding(padding)
{
    setFont(uiFont(fontPx, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
}

// Leaving out `second` passes an invalid colour, which paintEvent() takes as a plain fill. A call
// with one colour therefore also ends an earlier gradient.
void WebCardCapsule::setFill(QColor color, QColor second)
{
    m_fill = std::move(color);
    m_second = std::move(second);
    update();
}

// The symbol is a square as high as the font, with a gap of 5. With a font height of 14, a text
// width of 60 and padding of 10 at the sides and 5 above and below, the hint is 10 + 19 + 60 + 10
// = 99 wide and 24 high.
QSize WebCardCapsule::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : metrics.height() + 5;
    return {m_padding.left() + symbol + metrics.horizontalAdvance(text()) + m_padding.right(),
        m_padding.top() + metrics.height() + m_padding.bottom()};
}

void WebCardCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the fill, symbol and text fade together. A negative
    // m_dimmed means no opacity was chosen, and 0.45 is used.
    if (!isEnabled())
        painter.setOpacity(m_dimmed >= 0 ? m_dimmed : 0.45);
    const QRectF area(rect());
    QPainterPath shape;
    // A negative m_radius means none was chosen. Half the height then rounds the ends fully: 12
    // for a button 24 high.
    const qreal radius = m_radius >= 0 ? m_radius : area.height() / 2;
    shape.addRoundedRect(area, radius, radius);
    if (m_second.isValid()) {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, m_fill);
        gradient.setColorAt(1, m_second);
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, m_fill);
    }
    const QFontMetricsF metrics(font());
    const qreal side = metrics.height();
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal content = (m_symbol.isEmpty() ? 0 : side + 5) + textWidth;
    // Centres symbol and text as one block in the actual width; the padding counts only in
    // sizeHint(). In a button 120 wide, content of 79 starts at 20.5 and its text at 39.5. The
    // measures here must match those of sizeHint(), or the text may not fit.
    qreal x = (width() - content) / 2;
    if (!m_symbol.isEmpty()) {
        drawSymbol(painter, this, m_symbol, m_textColor, QRectF(x, (height() - side) / 2, side, side));
        x += side + 5;
    }
    painter.setPen(m_textColor);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- StoryboardWebSceneCard

StoryboardWebSceneCard::StoryboardWebSceneCard(WebSceneCardState::Inputs inputs, WebSceneCardState::Services services,
    Openers openers, Media media, QWidget *parent)
    : QWidget(parent)
    , m_state(new WebSceneCardState(std::move(inputs), std::move(services), this))
    , m_openers(std::move(openers))
    , m_media(std::move(media))
    , m_playhead(new TrimPlayhead(m_media.playhead, this))
{
    setObjectName(QStringLiteral("webSceneCard"));
    setFixedWidth(kWidth);
    setAcceptDrops(true);
    // Focus comes by Tab and not by a click, so clicking the card does not leave the focus ring on
    // it.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the card when the pointer enters or leaves, which the ring in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(14);
    // Ties the card's size limits to its layout, so its height follows the sections as they are
    // shown and hidden.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    buildHeader(column);
    buildMedia(column);
    buildChips(column);
    buildClipTools(column);
    buildDialogue(column);
    buildActions(column);
    buildPrompts(column);

    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("webSceneCard.failure"));
    m_failure->setFont(uiFont(11));
    m_failure->setWordWrap(true);
    // Markup in a message is shown as it is written instead of being rendered.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_failure, StoryboardPalette::red());
    column->addWidget(m_failure);

    connect(m_state, &WebSceneCardState::changed, this, &StoryboardWebSceneCard::refresh);
    followColorScheme(this, [this](ColorScheme) { refresh(); });
    // Has to follow every build step and the failure label: retranslate() and the refresh() at its
    // end use those widgets without checking, and many of the pointers have no value until they
    // are built.
    retranslate();
}

StoryboardWebSceneCard::~StoryboardWebSceneCard() = default;

QString StoryboardWebSceneCard::text(const QString &english) const
{
    // A language given in Media overrides the application's for all of the card's texts, not just
    // its prices.
    return m_media.language.isEmpty() ? applicationText(english) : applicationText(english, m_media.language);
}

QString StoryboardWebSceneCard::text(const char *english) const
{
    return text(QString::fromUtf8(english));
}

QString StoryboardWebSceneCard::priceLabel(const char *title, bool video) const
{
    return webCardPriceLabel(text(title), m_state->shownPrice(video),
        m_media.language.isEmpty() ? AppLanguage::current() : m_media.language);
}

QString StoryboardWebSceneCard::startLabel(const char *title, bool video) const
{
    return m_state->startKept(video) ? text(heldCallButtonTitle(m_state->startHeld(video))) : priceLabel(title, video);
}

void StoryboardWebSceneCard::setInputs(WebSceneCardState::Inputs inputs)
{
    m_state->setInputs(std::move(inputs));
    // What the storyboard holds besides the scene (busy work, prices) may have moved without it.
    refresh();
}

void StoryboardWebSceneCard::open()
{
    // The opener is optional; without one, opening does nothing.
    if (m_openers.open)
        m_openers.open(m_state->scene());
}

QList<QWidget *> StoryboardWebSceneCard::statusDots() const
{
    return m_dots;
}

// Sets the texts that do not depend on the scene. Those that mix in scene data, such as the card's
// accessible name and the dots' tooltips, are left to the refresh() at the end, so one call brings
// the whole card to a new language.
void StoryboardWebSceneCard::retranslate()
{
    m_handle->setToolTip(text("Drag onto another scene to move it there"));
    m_open->setToolTip(text("Open scene"));
    setControlName(*m_earlier, text("Move earlier"));
    setControlName(*m_later, text("Move later"));
    m_delete->setToolTip(text("Delete scene"));
    m_delete->setAccessibleName(text("Delete scene"));
    m_open->setAccessibleName(text("Open scene"));
    m_durationField->setAccessibleName(text("Length in seconds"));
    m_imageSwitch->setText(text("Image"));
    m_videoSwitch->setText(text("Video"));
    m_uploadImage->setText(text("Upload image"));
    m_uploadVideo->setText(text("Upload video"));
    // The label is found by its object name and used unchecked, so the dialogue section must keep
    // a QLabel called "heading".
    m_dialogue->findChild<QLabel *>(QStringLiteral("heading"))->setText(text("DIALOGUE"));
    m_voiceHints->setText(QStringLiteral("\U0001F3A4 ") + text("Voice"));
    m_pencil->setToolTip(text("Edit dialogue and prompts"));
    m_pencil->setAccessibleName(text("Edit dialogue and prompts"));
    m_noLines->setText(text("No lines in this scene."));
    m_clipToggle->setText(text("Clip tools"));
    m_promptsHeader->setText(text("Image Prompt / Video Prompt"));
    // Emptied before the closing refresh(), so refreshPrompts() does not meet the record of
    // prompts made in the old language. m_linesMade is emptied below for the dialogue in the same
    // way.
    m_promptsMade.clear();
    // Null unless the button has been made, so it is the one widget here that needs a check.
    if (m_editClip)
        m_editClip->setText(text("Edit clip…"));
    m_linesMade.clear();
    refresh();
}

// Rewrites the whole card from the state and keeps no note of what changed. It runs on each state
// change, new inputs, a colour scheme change and a language change, sometimes twice in a row, so
// each step must give the same result when repeated.
void StoryboardWebSceneCard::refresh()
{
    const StoryboardScene &scene = m_state->scene();
    const QString outputMode = m_state->inputs().project.outputMode;
    m_number->setText(QString::number(sceneNumber(scene.position)));
    // The card is a Tab stop of its own (Return opens the scene).
    setAccessibleName(text("Scene %lld").replace(QStringLiteral("%lld"), QString::number(sceneNumber(scene.position))));
    m_duration->setText(QString::number(scene.duration) + QLatin1Char('s'));
    // Light coral reads on the dark card; on the light one the deeper coral does.
    setTextColor(m_duration, colorSchemeOf(this) == ColorScheme::dark ? StoryboardPalette::coralLight()
                                                                       : StoryboardPalette::coralDeep());
    refreshHeader();
    refreshCast();
    // The dots are made again: there are at most four.
    for (QWidget *dot : std::as_const(m_dots))
        delete dot;
    // Deleting a dot also takes it out of the row's layout, but the list would still hand out the
    // dead pointers through statusDots().
    m_dots.clear();
    for (const WebCardStatusDot &dot : m_state->statusDots()) {
        auto *view = new StatusDotView(storyboardColor(dot.color), this);
        view->setToolTip(text("%@: %@").replace(QStringLiteral("%@: %@"), text(dot.label) + QStringLiteral(": ") + dot.status));
        m_dotsRow->addWidget(view);
        m_dots << view;
    }

    // There is something to switch between only when the scene has both a frame and a clip.
    const bool both = scene.hasImage && scene.hasVideo;
    m_switch->setVisible(both);
    const bool video = m_state->showVideo();
    // The side on view gets a solid colour with white text; the other gets white at 15 of 255,
    // about 6 percent, with the scheme's secondary text colour.
    m_imageSwitch->setFill(video ? QColor(255, 255, 255, 15) : StoryboardPalette::coral());
    m_imageSwitch->setTextColor(video ? secondaryColor(colorSchemeOf(this)) : QColor(Qt::white));
    m_videoSwitch->setFill(video ? StoryboardPalette::orange() : QColor(255, 255, 255, 15));
    m_videoSwitch->setTextColor(video ? QColor(Qt::white) : secondaryColor(colorSchemeOf(this)));

    const bool firstLast = outputMode == QLatin1String("first_last_frame");
    m_framePair->setVisible(firstLast);
    if (firstLast) {
        // The kind is set before the tile refreshes, so the tile already knows whether its picture
        // comes from a linked scene. In other modes the tiles are hidden and not refreshed.
        m_firstFrame->setKind(m_state->inputs().placement.linkedFrom ? WebCardFrameTile::Kind::linked
                                                                     : WebCardFrameTile::Kind::first);
        m_firstFrame->refresh();
        m_lastFrame->refresh();
    }
    // In a "first_last_frame" film the two tiles take the place of the main box until there is a
    // clip; in the other modes the box is always there.
    m_mediaArea->setVisible(!firstLast || scene.hasVideo);
    m_mediaArea->refresh();
    refreshTrimmer();

    const std::optional<QString> reason = m_state->failureReason();
    m_reason->setVisible(reason.has_value());
    m_reason->setText(reason.value_or(QString()));
    refreshVersions();
    refreshChips();
    refreshClipTools();
    refreshDialogue();
    refreshActions();
    refreshPrompts();

    // Only an upload locks the two upload buttons; other work on the scene leaves them enabled.
    const bool uploading = m_state->busy() == QStringLiteral("upload");
    m_uploadImage->setEnabled(!uploading);
    m_uploadVideo->setEnabled(!uploading);
    m_uploadVideo->setVisible(scene.sceneType != QLatin1String("image_voiceover"));

    m_failure->setVisible(m_state->failure().has_value());
    m_failure->setText(m_state->failure().value_or(QString()));
    // The hover and drop rings are painted by the card itself and belong to no child widget, so a
    // state change shows in them only after a repaint.
    update();
}

void StoryboardWebSceneCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the outer half of the 2 px drop ring, which is centred on
    // this edge and would otherwise be cut off.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    paintStoryboardCard(painter, area, 24, colorSchemeOf(this));
    if (m_state->hovering() || hasFocus()) {
        painter.setPen(QPen(atOpacity(StoryboardPalette::coral(), 0.25), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 24, 24);
    }
    // Drawn last, so the solid drop ring covers the faint hover ring when both apply.
    if (m_state->dropTarget()) {
        painter.setPen(QPen(StoryboardPalette::coral(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 24, 24);
    }
}

void StoryboardWebSceneCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_state->hoverChanged(true);
}

void StoryboardWebSceneCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Moving onto a child such as a button sends the card no leave event, so it counts as hovered
    // until the pointer is outside it altogether.
    m_state->hoverChanged(false);
}

void StoryboardWebSceneCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Paired with disappear() in hideEvent(). Qt can send both many times in a card's life, for
    // instance when its window is minimised and restored.
    m_state->appear();
}

void StoryboardWebSceneCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_state->disappear();
}

void StoryboardWebSceneCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void StoryboardWebSceneCard::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the keypad's key. Presses that a focused child ignores arrive here as well,
    // since Qt passes them on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tessary
