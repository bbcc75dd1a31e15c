/*
 * Builds the collapsible panel that shows a film's cast and reference pictures and offers the
 * actions on them. setModel stores a CastPanelModel, and the update methods then bring the header,
 * the character strip and the reference strip in line with it. Cards and thumbs are kept in hashes
 * by id and reused between models, so a rebuild re-lays the rows without making the surviving
 * widgets again. Clicks travel the other way: handlers look up the action, and where needed the
 * character or reference, in the model held at the time of the click. Actions are copied before
 * they are called, because a call may replace the model that holds them. The open state is read
 * from and written to the Defaults object, and showOpen applies it to the body.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/workspace/CastCardHoverActions.h"
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardReferenceThumb.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace tessary {

namespace {

constexpr int kPadding = 18;
constexpr int kSpacing = 14;
constexpr qreal kPanelRadius = 20;
constexpr qreal kCardRadius = 16;
constexpr int kCardPadding = 12;
constexpr int kCardSpacing = 8;
constexpr int kTextBoxHeight = 28;
constexpr int kHeaderPortraitSide = 26;
// Neighbouring header portraits start 26 − 6 = 20 px apart.
constexpr int kHeaderPortraitOverlap = 6;
constexpr int kAddTileHeight = 200;
constexpr int kStopSide = 24;
// The distance from the portrait's centre to the stop button's centre, both to the right and
// downwards.
constexpr int kStopOffset = 42;

QString localized(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

void colourLabel(QLabel *label, const QColor &color)
{
    // The palette is copied and one role replaced, so the label's other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A colour of the appearance in effect (castPrimaryText and its kin).
using Tone = QColor (*)();

// A label in `tone`, coloured again at every change of appearance.
QLabel *textLabel(const QFont &font, Tone tone, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Inside a button a label would take the button's text role, which the light appearance draws dark.
    label->setForegroundRole(QPalette::WindowText);
    label->setFont(font);
    followColorScheme(label, [label, tone](ColorScheme) { colourLabel(label, tone()); });
    // Mouse events on the text go to the widget beneath, so a press on a card's name or
    // description presses the card itself.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A card's description, added to its column: centred, in a box of kTextBoxHeight whatever its length.
QLabel *addDescription(QVBoxLayout *column, const QFont &font, QWidget *card)
{
    QLabel *description = textLabel(font, castSecondaryText, card);
    description->setObjectName(QStringLiteral("description"));
    description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    description->setFixedHeight(kTextBoxHeight);
    column->addWidget(description);
    return description;
}

// `text` in at most two lines of `width`, the second elided; new lines in the text count as spaces.
QString twoLines(const QString &text, const QFont &font, int width)
{
    // simplified() turns each run of white space, line breaks included, into one space and trims
    // the ends. All positions used below refer to this flattened text, not to the original.
    const QString flat = text.simplified();
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, and thereby where the next createLine()
        // starts, so it has to be set before the loop goes on.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line is given all the remaining text rather than the part that fits,
            // since elidedText adds the ellipsis only when it sees an overflow. A remainder that
            // fits comes back unchanged.
            lines.append(QFontMetricsF(font).elidedText(flat.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // The first line may end with the space it was broken at; trimming it keeps centred text
        // from sitting off centre.
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

// A symbol on its own, optionally turned; shows a tooltip when it has one. Its colour is read at each paint.
class SymbolView final : public QWidget {
public:
    SymbolView(const QString &symbol, qreal side, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_side(side)
        , m_color(std::move(color))
    {
        // A widget has whole pixels, so a fractional side is rounded up to keep the symbol from
        // being cut off.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    }
    // For a colour that does not depend on the appearance: it is captured by value and handed out
    // at each paint.
    SymbolView(const QString &symbol, qreal side, const QColor &color, QWidget *parent)
        : SymbolView(symbol, side, [color] { return color; }, parent)
    {
    }

    void setRotation(qreal degrees)
    {
        m_rotation = degrees;
        update();
    }
    [[nodiscard]] qreal rotation() const { return m_rotation; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the origin in the middle, the rotation turns the symbol on the spot, and its
        // rectangle runs from minus half the side to plus half.
        painter.translate(QRectF(rect()).center());
        painter.rotate(m_rotation);
        drawCastSymbol(painter, this, m_symbol, m_color(), QRectF(-m_side / 2, -m_side / 2, m_side, m_side));
    }

private:
    QString m_symbol;
    qreal m_side;
    std::function<QColor()> m_color;
    qreal m_rotation = 0;
};

// A capsule button of the action row: outlined in coral, or filled with the coral gradient.
class CapsuleButton final : public QAbstractButton {
public:
    // The fixed size policy makes the layout use sizeHint() exactly, so the capsule is as wide as
    // its title needs.
    CapsuleButton(const QString &symbol, bool filled, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_filled(filled)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Symbol, a gap of 6, title and padding on both sides: a title 60 px wide gives 12 + 6 +
        // 60 + 24 = 102 when filled and 98 when outlined. paintEvent adds up the same symbol, gap
        // and title, so a change of the gap belongs in both places.
        const qreal width = kSymbolSide + 6 + metrics.horizontalAdvance(text()) + 2 * paddingX();
        return {int(std::ceil(width)), int(std::ceil(metrics.height() + 2 * kPaddingY))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the 1 px outline falls on whole pixels and is not cut
        // at the widget's edge.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        QColor ink = StoryboardPalette::coral();
        if (m_filled) {
            painter.fillPath(capsule, StoryboardPalette::coralGradient(bounds, layoutDirection()));
            ink = QColor(Qt::white);
        } else {
            painter.setPen(QPen(withOpacity(StoryboardPalette::coral(), 0.5), 1));
            painter.drawPath(capsule);
        }
        // The pressed shade lies over the capsule but under the symbol and title, which keep their
        // full colour.
        if (isDown())
            painter.fillPath(capsule, withOpacity(QColor(Qt::black), 0.12));
        const QFontMetricsF metrics(font());
        const qreal content = kSymbolSide + 6 + metrics.horizontalAdvance(text());
        // Symbol and title are centred as one block: at a width of 102 with 78 of content, the
        // symbol starts at 12 and the title at 12 + 12 + 6 = 30.
        const qreal left = (width() - content) / 2;
        const QRect symbolRect(int(left), int((height() - kSymbolSide) / 2), int(kSymbolSide), int(kSymbolSide));
        // The positions are worked out for left to right; visualRect mirrors them within the
        // button for a right-to-left layout, which puts the symbol on the other side of the title.
        drawCastSymbol(painter, this, m_symbol, ink, QStyle::visualRect(layoutDirection(), rect(), symbolRect));
        // The left edge is cut to a whole pixel, so the width is rounded up and given one pixel
        // more to keep the last letter from being clipped.
        const QRect textRect(int(left + kSymbolSide + 6), 0, int(std::ceil(metrics.horizontalAdvance(text()))) + 1, height());
        painter.setFont(font());
        painter.setPen(ink);
        painter.drawText(QStyle::visualRect(layoutDirection(), rect(), textRect),
            Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text());
    }

private:
    [[nodiscard]] qreal paddingX() const { return m_filled ? 12 : 10; }

    static constexpr qreal kSymbolSide = 12;
    static constexpr qreal kPaddingY = 6;

    QString m_symbol;
    bool m_filled;
};

// A tile outlined by a dashed rounded rectangle: a symbol over a title, both in the ink; colours read at each paint.
class DashedTile final : public QAbstractButton {
public:
    // The measures are in pixels, dash and gap included. The two colours are functions so that a
    // tile can follow the appearance without being made again.
    struct Look {
        QSize size;
        qreal radius;
        qreal dash;
        qreal gap;
        std::function<QColor()> outline;
        std::function<QColor()> ink;
        qreal symbolSide;
        QFont font;
        int spacing;
    };

    DashedTile(const QString &symbol, Look look, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_look(std::move(look))
    {
        // The tile has no layout and no size hint of its own, so its size has to be fixed here for
        // the strip to give it room.
        setFixedSize(m_look.size);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = m_look.ink();
        QPen dashed(m_look.outline(), 1.5);
        // Dash lengths are in units of the line width.
        dashed.setDashPattern({m_look.dash / 1.5, m_look.gap / 1.5});
        painter.setPen(dashed);
        QPainterPath outline;
        // The inset is half the line width of 1.5, which keeps the whole stroke inside the widget.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), m_look.radius, m_look.radius);
        painter.drawPath(outline);
        if (isDown())
            painter.fillPath(outline, castInk(0.05));

        const qreal labelHeight = QFontMetricsF(m_look.font).height();
        // Symbol, spacing and title are centred as one block: in a tile 200 high with a symbol of
        // 26, a spacing of 8 and a title 16 high, the block starts at (200 − 50) / 2 = 75.
        const qreal top = (height() - m_look.symbolSide - m_look.spacing - labelHeight) / 2;
        drawCastSymbol(painter, this, m_symbol, ink,
            QRectF((width() - m_look.symbolSide) / 2, top, m_look.symbolSide, m_look.symbolSide));
        painter.setFont(m_look.font);
        painter.setPen(ink);
        painter.drawText(QRectF(0, top + m_look.symbolSide + m_look.spacing, width(), labelHeight),
            Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    QString m_symbol;
    Look m_look;
};

// The narrator's card: a violet disc with a microphone, "Narrator", the description (or "Click to set voice") and
// the voice chip when there is a voice.
class NarratorCard final : public QAbstractButton {
public:
    explicit NarratorCard(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The same width as a character's card, so the strip reads as one row of equal cards.
        setFixedWidth(StoryboardCastCard::kWidth);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
        column->setSpacing(kCardSpacing);
        auto *disc = new QWidget(this);
        disc->setFixedSize(StoryboardCastCard::kPortraitSide, StoryboardCastCard::kPortraitSide);
        // A press on the disc or its microphone has to reach the card, which is the button.
        disc->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *discLayout = new QVBoxLayout(disc);
        discLayout->setContentsMargins(0, 0, 0, 0);
        discLayout->addWidget(new SymbolView(QStringLiteral("mic.fill"), 40, StoryboardPalette::violet(), disc), 0,
            Qt::AlignCenter);
        // Kept for its geometry alone: the card's paintEvent draws the round ground where the
        // layout has put this widget.
        m_disc = disc;
        column->addWidget(disc, 0, Qt::AlignHCenter);
        m_title = textLabel(uiFont(13, QFont::Bold), castPrimaryText, this);
        m_title->setAlignment(Qt::AlignCenter);
        column->addWidget(m_title);
        QFont italic = uiFont(11);
        italic.setItalic(true);
        m_description = addDescription(column, italic, this);
        m_voice = new CastVoiceChip(this);
        column->addWidget(m_voice, 0, Qt::AlignHCenter);
        // Takes up spare height at the bottom, so the contents stay together at the top of the
        // card.
        column->addStretch(1);
    }

    void setNarrator(const CastPanelNarrator &narrator)
    {
        // The narrator is stored so that the texts can be built again from it without a new model.
        m_narrator = narrator;
        retranslate();
    }

    void retranslate()
    {
        m_title->setText(localized("Narrator"));
        const QString description = m_narrator.description.isEmpty() ? localized("Click to set voice")
                                                                      : m_narrator.description;
        // The lines are broken for the width inside the padding, kWidth − 24, so the label needs
        // no wrapping of its own.
        m_description->setText(twoLines(description, m_description->font(), StoryboardCastCard::kWidth - 2 * kCardPadding));
        m_voice->setVoice(m_narrator.voice);
        // An empty voice hides the chip; the layout then skips it and leaves no gap.
        m_voice->setVisible(!m_narrator.voice.isEmpty());
        setAccessibleName(m_title->text());
    }

    [[nodiscard]] QLabel *description() const { return m_description; }
    [[nodiscard]] CastVoiceChip *voice() const { return m_voice; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(bounds, kCardRadius, kCardRadius);
        painter.fillPath(shape, withOpacity(StoryboardPalette::violet(), isDown() ? 0.1 : 0.05));
        painter.setPen(QPen(withOpacity(StoryboardPalette::violet(), 0.5), 1));
        painter.drawPath(shape);
        // Read at each paint, so the ellipse follows the layout. The card paints before its
        // children, which puts the ellipse under the microphone.
        const QRectF disc = QRectF(m_disc->geometry());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(StoryboardPalette::violet(), 0.14));
        painter.drawEllipse(disc);
    }

private:
    CastPanelNarrator m_narrator;
    QWidget *m_disc;
    QLabel *m_title;
    QLabel *m_description;
    CastVoiceChip *m_voice;
};

// A thin rule at 30 %.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(castSecondaryText(), 0.3));
    }
};

// A horizontal strip that scrolls sideways, lying on the panel's ground; as high as its row (plus the scroll bar
// while the row is wider than the strip).
QScrollArea *horizontalStrip(QWidget *row, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scrollWithContent(*scroll);
    // A frame would take some of the fixed height set below and cut into the row.
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row grow to the width of the view, so its closing stretch has room to fill; a row
    // that needs more keeps its minimum width and is scrolled.
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(row);
    // Has to follow setWidget, which turns this property on; set earlier, it would be undone and
    // the row would cover the panel's ground. setWidget also makes the row a child of the scroll
    // area, which is why callers may create it without a parent.
    row->setAutoFillBackground(false);
    const auto fit = [scroll, row] {
        const QScrollBar *bar = scroll->horizontalScrollBar();
        // The bar takes its height from the strip, so it is added while there is something to
        // scroll: a row 210 high with a bar of 12 gives 222, without the bar 210.
        const int barHeight = bar->maximum() > bar->minimum() ? bar->sizeHint().height() : 0;
        scroll->setFixedHeight(row->sizeHint().height() + barHeight);
    };
    // The range changes when the strip or its row changes width, which is when the bar comes or
    // goes.
    QObject::connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, scroll, fit);
    fit();
    return scroll;
}

void refit(QScrollArea *scroll)
{
    QWidget *row = scroll->widget();
    // Changes to the children reach the layout's size later, through the event loop. Invalidating
    // and activating it now makes the size hint below count the cards just added or removed.
    row->layout()->invalidate();
    row->layout()->activate();
    const QScrollBar *bar = scroll->horizontalScrollBar();
    const int barHeight = bar->maximum() > bar->minimum() ? bar->sizeHint().height() : 0;
    scroll->setFixedHeight(row->sizeHint().height() + barHeight);
}

// Empties a box layout without touching its widgets.
void clearLayout(QLayout *layout)
{
    // takeAt returns null once the layout is empty, which ends the loop. Spacer items are deleted
    // as well, so each rebuild has to add its closing stretch again.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
}

// The widgets of type T laid out in `row`'s layout, in order.
template <typename T>
QList<T *> widgetsIn(const QWidget *row)
{
    QList<T *> found;
    const QLayout *layout = row->layout();
    for (int index = 0; index < layout->count(); ++index) {
        // A spacer has no widget and yields null here, and widgets of another type fail the cast,
        // so the tiles and the narrator are left out of the result.
        if (auto *widget = qobject_cast<T *>(layout->itemAt(index)->widget()))
            found.append(widget);
    }
    return found;
}

// The pieces shown before that a rebuild did not keep go (later, out of sight); `kept` is what shows now.
template <typename T>
void replaceShown(QHash<QString, T *> &shown, QHash<QString, T *> kept)
{
    // Callers have already taken the reused pieces out of `shown`, so what is left is what the new
    // model dropped. The deletion is deferred because the rebuild may have been started by a click
    // inside one of these very pieces.
    for (T *gone : std::as_const(shown)) {
        gone->hide();
        gone->deleteLater();
    }
    shown = std::move(kept);
}

} // namespace

// MARK: StoryboardCastCard

StoryboardCastCard::StoryboardCastCard(const StoryboardCharacter &character, QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kCardSpacing);

    // A plain area without a layout: the portrait, the stop button and the hover actions lie over
    // one another in it, placed by hand.
    m_portraitArea = new QWidget(this);
    m_portraitArea->setFixedSize(kPortraitSide, kPortraitSide);
    m_portrait = new CastPortrait(kPortraitSide, m_portraitArea);
    m_stop = new RoundSymbolButton(QStringLiteral("stop.fill"), kStopSide, 10, StoryboardPalette::red(),
        QColor(Qt::white), m_portraitArea);
    // Turns a centre into a top left corner: half the portrait, plus the offset of 42, minus half
    // the button, so the corner lies 30 px beyond the portrait's centre both ways.
    m_stop->move(kPortraitSide / 2 + kStopOffset - kStopSide / 2, kPortraitSide / 2 + kStopOffset - kStopSide / 2);
    m_stop->hide();
    // The action is copied before the call, because it may lead to setActions, which would replace
    // the function while it is still running.
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (const auto stop = m_actions.stop)
            stop();
    });
    column->addWidget(m_portraitArea, 0, Qt::AlignHCenter);

    m_name = textLabel(uiFont(13, QFont::Bold), castPrimaryText, this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAlignment(Qt::AlignCenter);
    column->addWidget(m_name);
    m_description = addDescription(column, uiFont(11), this);
    m_voice = new CastVoiceChip(this);
    column->addWidget(m_voice, 0, Qt::AlignHCenter);
    m_noVoice = textLabel(uiFont(10), castTertiaryText, this);
    m_noVoice->setObjectName(QStringLiteral("noVoice"));
    m_noVoice->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noVoice);
    column->addStretch(1);

    // A click anywhere on the card that no child button takes opens the editor, again through a
    // copy of the action.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (const auto edit = m_actions.edit)
            edit();
    });
    // Comes last, since it fills the labels, the portrait and the buttons made above.
    setCharacter(character);
}

void StoryboardCastCard::setCharacter(const StoryboardCharacter &character)
{
    m_character = character;
    setObjectName(QStringLiteral("character:") + character.id);
    // The state has to be set before syncControls, which decides by it between the stop button and
    // the hover actions.
    m_state = castDrawingState(character);
    m_portrait->setURL(castPictureURL(character));
    m_portrait->setVeiled(m_state == CastCardState::drawing);
    syncControls();
    retranslate();
    update();
}

void StoryboardCastCard::setActions(Actions actions)
{
    // Which actions are set also decides which buttons exist, so the controls are matched again at
    // once.
    m_actions = std::move(actions);
    syncControls();
}

void StoryboardCastCard::setPipeline(ImagePipeline *pipeline)
{
    m_pipeline = pipeline;
    m_portrait->setPipeline(pipeline);
}

void StoryboardCastCard::syncControls()
{
    const bool drawing = m_state == CastCardState::drawing;
    // A card being drawn without a stop action shows no button, rather than one that does nothing.
    m_stop->setVisible(drawing && bool(m_actions.stop));
    m_stop->raise();

    // The hover buttons while not drawing, when drawing or uploading is offered; made again only when the set of
    // buttons changes, so a pointer resting on them keeps them.
    const bool wanted = !drawing && (m_actions.generate || m_actions.upload);
    // Only the presence of each action is recorded, in the order generate, upload, edit. An edit
    // action alone brings up no hover buttons, while upload and edit together give {false, true,
    // true}.
    const std::array<bool, 3> buttons{bool(m_actions.generate), bool(m_actions.upload), bool(m_actions.edit)};
    // A new model with the same set of buttons and the same title leaves the widget alone. A
    // changed title replaces it too, since the title is handed over once, when the widget is made.
    if (m_hover && (!wanted || buttons != m_hoverMade || m_actions.generateTitle != m_hoverGenerateTitle)) {
        m_hover->hide();
        // Deferred, as this may run inside a click on one of these buttons. Clearing the pointer
        // lets the block below make the replacement straight away.
        m_hover->deleteLater();
        m_hover = nullptr;
    }
    if (wanted && !m_hover) {
        // The buttons reach the card's current actions at the time of the click.
        CastCardHoverActions::Actions actions;
        actions.generateTitle = m_actions.generateTitle;
        if (buttons[0])
            actions.generate = [this] {
                if (const auto generate = m_actions.generate)
                    generate();
            };
        if (buttons[1])
            actions.upload = [this] {
                if (const auto upload = m_actions.upload)
                    upload();
            };
        if (buttons[2])
            actions.edit = [this] {
                if (const auto edit = m_actions.edit)
                    edit();
            };
        m_hover = new CastCardHoverActions(std::move(actions), m_portraitArea);
        m_hover->setObjectName(QStringLiteral("hoverActions"));
        m_hoverMade = buttons;
        m_hoverGenerateTitle = m_actions.generateTitle;
        m_hover->move(0, 0);
        // A child added to a parent that is already showing stays hidden until it is shown
        // explicitly.
        m_hover->show();
    }
}

QColor StoryboardCastCard::outlineColor() const
{
    return m_state == CastCardState::drawing ? withOpacity(castPanelAmber(), 0.6)
                                             : storyboardCardColors(colorSchemeOf(this)).outline;
}

QSize StoryboardCastCard::sizeHint() const
{
    // The height comes from the layout and so follows the contents; with the fixed size policy the
    // strip uses exactly this size.
    return {kWidth, layout()->sizeHint().height()};
}

void StoryboardCastCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kCardRadius, kCardRadius);
    painter.fillPath(shape, castInk(isDown() ? 0.06 : 0.03));
    painter.setPen(QPen(outlineColor(), 1));
    painter.drawPath(shape);
}

void StoryboardCastCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void StoryboardCastCard::retranslate()
{
    // The width between the paddings, used both for eliding the name and for breaking the
    // description.
    const int inner = kWidth - 2 * kCardPadding;
    const QString name = castCardName(m_character);
    // Just the label is shortened; the accessible name below keeps the full name.
    m_name->setText(QFontMetricsF(m_name->font()).elidedText(name, Qt::ElideRight, inner));
    m_description->setText(twoLines(m_character.description, m_description->font(), inner));
    const bool voiced = !m_character.voiceName.isEmpty();
    m_voice->setVoice(m_character.voiceName);
    // The voice chip and the "No voice" label share one place in the column: one of them is
    // visible, depending on whether the voice name is empty.
    m_voice->setVisible(voiced);
    m_noVoice->setText(localized("No voice · Choose"));
    m_noVoice->setVisible(!voiced);
    setToolTip(castCardTooltip(m_character));
    setAccessibleName(name);
    m_stop->setToolTip(localized("Stop drawing this portrait"));
    m_stop->setAccessibleName(m_stop->toolTip());
}

// MARK: StoryboardCastPanel::Header

// The header row, clickable as a whole: the cast symbol in amber, "Characters (N)", the small portraits while
// collapsed, and the chevron, turned to point up while open.
class StoryboardCastPanel::Header final : public QAbstractButton {
public:
    explicit Header(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto *symbol = new SymbolView(QStringLiteral("person.2.fill"), 18, castPanelAmber(), this);
        symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(symbol);
        m_title = textLabel(uiFont(16, QFont::Bold), castPrimaryText, this);
        m_title->setObjectName(QStringLiteral("title"));
        row->addWidget(m_title);
        m_portraits = new QWidget(this);
        m_portraits->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_portraits->setFixedHeight(kHeaderPortraitSide);
        row->addWidget(m_portraits);
        row->addStretch(1);
        m_chevron = new SymbolView(QStringLiteral("chevron.down"), 11, castSecondaryText, this);
        m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_chevron);
    }

    // Can be called again at any time with the whole state. `count` goes into the title alone,
    // while the pictures come from `portraits`, so the two numbers may differ.
    void present(qint64 count, const std::vector<StoryboardCharacter> &portraits, bool open, ImagePipeline *pipeline)
    {
        m_title->setText(mcp::fillFormat(localized("Characters (%lld)"), {QString::number(count)}));
        setAccessibleName(m_title->text());
        m_chevron->setRotation(open ? 180 : 0);
        // An open panel shows the full cards, so the header then needs no portraits.
        const qsizetype shown = open ? 0 : qsizetype(portraits.size());
        while (m_shown.size() < shown)
            m_shown.append(new CastPortrait(kHeaderPortraitSide, m_portraits));
        // Each picture overlaps the one before it, which it covers (later children lie on top).
        const int step = kHeaderPortraitSide - kHeaderPortraitOverlap;
        // The first portraits add 20 px apiece and the last its full 26: three give 2 × 20 + 26 =
        // 66, one gives 26.
        const int width = shown == 0 ? 0 : int(shown - 1) * step + kHeaderPortraitSide;
        m_portraits->setFixedWidth(width);
        // Runs over every portrait made so far, not just those in use. The list does not shrink,
        // so widgets left from a longer cast are hidden here and used again later.
        for (qsizetype index = 0; index < m_shown.size(); ++index) {
            CastPortrait *portrait = m_shown[index];
            const bool used = index < shown;
            if (used) {
                portrait->setPipeline(pipeline);
                portrait->setURL(castPictureURL(portraits[std::size_t(index)]));
                const int x = int(index) * step;
                // For right to left the row is mirrored within its width: with three portraits the
                // left edges are 40, 20 and 0 instead of 0, 20 and 40.
                portrait->move(layoutDirection() == Qt::RightToLeft ? width - x - kHeaderPortraitSide : x, 0);
            }
            portrait->setVisible(used);
        }
        m_portraits->setVisible(shown > 0);
    }

    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QList<CastPortrait *> portraits() const
    {
        QList<CastPortrait *> visible;
        // isHidden() tells whether a widget was itself hidden, whatever its parents do, so the
        // answer also holds while the panel is not on screen.
        if (!m_portraits->isHidden()) {
            for (CastPortrait *portrait : m_shown) {
                if (!portrait->isHidden())
                    visible.append(portrait);
            }
        }
        return visible;
    }

    [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // QAbstractButton leaves painting to its subclasses, so an override is required; everything
    // visible in the header is drawn by its children.
    void paintEvent(QPaintEvent *) override {}

private:
    QLabel *m_title;
    QWidget *m_portraits;
    QList<CastPortrait *> m_shown;
    SymbolView *m_chevron;
};

// MARK: StoryboardCastPanel

StoryboardCastPanel::StoryboardCastPanel(std::shared_ptr<Defaults> defaults, QWidget *parent)
    : QWidget(parent)
    , m_defaults(std::move(defaults))
    , m_open(castPanelOpen(m_defaults.get()))
{
    // With the Maximum policy the panel does not grow taller than its content, so it shrinks to
    // the header when the body is collapsed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    m_header = new Header(this);
    m_header->setObjectName(QStringLiteral("header"));
    connect(m_header, &QAbstractButton::clicked, this, &StoryboardCastPanel::toggle);
    column->addWidget(m_header);

    // Holds everything below the header, so that collapsing the panel means limiting or hiding
    // this one widget.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(kSpacing);
    column->addWidget(m_body);

    // The characters strip.
    m_strip = new QWidget;
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 2, 0, 2);
    strip->setSpacing(12);
    // A press calls the model's action of that moment (none: nothing happens).
    const auto forwardClicks = [this](QAbstractButton *button, std::function<void()> CastPanelModel::*action) {
        // What is captured is the address of the model's member, not the function in it. One
        // connection made here therefore serves every later model, and setModel has nothing to
        // reconnect. The function is copied before the call, since it may set a new model.
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (const auto call = m_model.*action)
                call();
        });
    };
    auto *narrator = new NarratorCard(m_strip);
    narrator->setObjectName(QStringLiteral("narrator"));
    m_narrator = narrator;
    forwardClicks(m_narrator, &CastPanelModel::openNarrator);
    DashedTile::Look addLook{QSize(StoryboardCastCard::kWidth, kAddTileHeight), kCardRadius, 6, 4,
        [] { return castInk(0.18); }, castSecondaryText, 26, uiFont(12, QFont::DemiBold), 8};
    m_addTile = new DashedTile(QStringLiteral("person.badge.plus"), addLook, m_strip);
    m_addTile->setObjectName(QStringLiteral("addCharacter"));
    forwardClicks(m_addTile, &CastPanelModel::addCharacter);
    m_stripScroll = horizontalStrip(m_strip, m_body);
    body->addWidget(m_stripScroll);
    // Why a character's upload took nothing, under the cards it was chosen from.
    m_uploadRefusal = textLabel(uiFont(12), StoryboardPalette::coral, m_body);
    m_uploadRefusal->setObjectName(QStringLiteral("castUploadRefusal"));
    // The refusal is shown letter by letter; without this, text that looks like markup would be
    // rendered as rich text.
    m_uploadRefusal->setTextFormat(Qt::PlainText);
    m_uploadRefusal->setWordWrap(true);
    m_uploadRefusal->hide();
    body->addWidget(m_uploadRefusal);

    // The action row.
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    // Makes a capsule, wires it to the given model action and appends it to the row, so the order
    // of the calls below is the order on screen.
    const auto actionButton = [&](const QString &symbol, bool filled, const QString &name,
                                  std::function<void()> CastPanelModel::*action) {
        auto *button = new CapsuleButton(symbol, filled, m_body);
        button->setObjectName(name);
        button->setFont(uiFont(12, QFont::DemiBold));
        forwardClicks(button, action);
        actions->addWidget(button);
        return button;
    };
    m_takeFromFilm = actionButton(QStringLiteral("rectangle.stack.person.crop"), false, QStringLiteral("takeFromFilm"),
        &CastPanelModel::takeFromFilm);
    m_generateAll = actionButton(QStringLiteral("sparkles"), true, QStringLiteral("generateAll"), &CastPanelModel::generateAll);
    actions->addStretch(1);
    body->addLayout(actions);

    body->addWidget(new Divider(m_body));

    // The references.
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(new SymbolView(QStringLiteral("photo.on.rectangle.angled"), 14, StoryboardPalette::violet(), m_body));
    m_referencesTitle = textLabel(uiFont(11, QFont::Bold), castSecondaryText, m_body);
    m_referencesTitle->setObjectName(QStringLiteral("referencesTitle"));
    titleRow->addWidget(m_referencesTitle);
    auto *info = new SymbolView(QStringLiteral("info.circle"), 11, castTertiaryText, m_body);
    info->setObjectName(QStringLiteral("referencesInfo"));
    titleRow->addWidget(info);
    m_analyzing = new CastSpinner(m_body);
    m_analyzing->setObjectName(QStringLiteral("analyzing"));
    m_analyzing->hide();
    titleRow->addWidget(m_analyzing);
    titleRow->addStretch(1);
    body->addLayout(titleRow);
    info->setToolTip(localized(
        "Upload photos of products, places or a logo and describe them; the AI matches them when it draws the scenes."));

    m_thumbRow = new QWidget;
    auto *thumbs = new QHBoxLayout(m_thumbRow);
    thumbs->setContentsMargins(0, 2, 0, 2);
    thumbs->setSpacing(10);
    const auto tileLook = [](const QColor &color) {
        // Both functions capture the colour by value, because the tile goes on calling them long
        // after this call has returned.
        return DashedTile::Look{QSize(StoryboardReferenceThumb::kSide, StoryboardReferenceThumb::kSide), 12, 5, 3,
            [color] { return withOpacity(color, 0.6); }, [color] { return color; }, 18, uiFont(10, QFont::Bold), 4};
    };
    m_uploadTile = new DashedTile(QStringLiteral("plus"), tileLook(StoryboardPalette::violet()), m_thumbRow);
    m_uploadTile->setObjectName(QStringLiteral("uploadReference"));
    forwardClicks(m_uploadTile, &CastPanelModel::addReference);
    m_suggestTile = new DashedTile(QStringLiteral("sparkles"), tileLook(StoryboardPalette::pink()), m_thumbRow);
    m_suggestTile->setObjectName(QStringLiteral("suggestReferences"));
    // Shown as written in every language.
    m_suggestTile->setText(QStringLiteral("AI"));
    forwardClicks(m_suggestTile, &CastPanelModel::suggestReferences);
    m_thumbScroll = horizontalStrip(m_thumbRow, m_body);
    body->addWidget(m_thumbScroll);

    // The fixed texts come first, then the parts drawn from the still empty model, and showOpen
    // last, once the body is filled. It is told not to animate, so the panel starts in its stored
    // state.
    retranslate();
    updateHeader();
    updateCharacters();
    updateReferences();
    showOpen(false);
}

StoryboardCastPanel::~StoryboardCastPanel() = default;

void StoryboardCastPanel::setModel(CastPanelModel model)
{
    // Has to come first, as the update methods read m_model rather than a parameter.
    m_model = std::move(model);
    m_uploadRefusal->setText(m_model.uploadRefusal.value_or(QString()));
    // The presence of the value decides, not its text: without a refusal the label is hidden and
    // takes no room.
    m_uploadRefusal->setVisible(m_model.uploadRefusal.has_value());
    updateHeader();
    updateCharacters();
    updateReferences();
}

void StoryboardCastPanel::setPipeline(ImagePipeline *pipeline)
{
    // The member is kept for cards and thumbs made later, which get it on creation; those that
    // exist are told here, and the header's portraits through updateHeader.
    m_pipeline = pipeline;
    for (StoryboardCastCard *card : std::as_const(m_cards))
        card->setPipeline(pipeline);
    for (StoryboardReferenceThumb *thumb : std::as_const(m_thumbs))
        thumb->setPipeline(pipeline);
    updateHeader();
}

void StoryboardCastPanel::updateHeader()
{
    // The cast holds because the constructor makes m_header as a Header. The title counts the
    // whole cast, whichever portraits collapsedPortraits picks.
    static_cast<Header *>(m_header)->present(qint64(m_model.characters.size()), collapsedPortraits(m_model.characters), m_open, m_pipeline);
}

StoryboardCastCard::Actions StoryboardCastPanel::cardActions(const QString &id)
{
    // Each reaches the model's action and character of this id at the time of the click.
    const auto action = [this, id](CastPanelModel::CharacterAction CastPanelModel::*member) -> std::function<void()> {
        // An action the model lacks stays empty instead of becoming a function that does nothing;
        // the card decides by this which buttons to show.
        if (!(m_model.*member))
            return {};
        return [this, id, member] { callForCharacter(id, member); };
    };
    StoryboardCastCard::Actions actions;
    actions.generate = action(&CastPanelModel::generateOne);
    actions.upload = action(&CastPanelModel::uploadOne);
    actions.stop = action(&CastPanelModel::stopOne);
    actions.edit = action(&CastPanelModel::openCharacter);
    const auto found = std::find_if(m_model.characters.begin(), m_model.characters.end(),
        [&id](const StoryboardCharacter &character) { return character.id == id; });
    // The title is worked out now, not at the click, so it is as current as the last update of the
    // card.
    if (found != m_model.characters.end())
        actions.generateTitle = castGenerateTitle(m_model, *found);
    return actions;
}

void StoryboardCastPanel::callForCharacter(const QString &id, CastPanelModel::CharacterAction CastPanelModel::*action)
{
    const auto found = std::find_if(m_model.characters.begin(), m_model.characters.end(),
        [&id](const StoryboardCharacter &character) { return character.id == id; });
    // A character may have left the model since the card was made; the click then does nothing.
    if (found == m_model.characters.end() || !(m_model.*action))
        return;
    // Copies: the action may hand the panel a new model before it returns.
    const CastPanelModel::CharacterAction call = m_model.*action;
    const StoryboardCharacter character = *found;
    call(character);
}

void StoryboardCastPanel::updateCharacters()
{
    auto *row = static_cast<QHBoxLayout *>(m_strip->layout());
    // The row is emptied and filled again in the model's order, which also moves reused cards to
    // their new places. For cards a and b and a model of b, c, b, card b is reused, c is made, the
    // second b is skipped and a goes; the row then reads narrator, b, c, add tile.
    clearLayout(row);
    static_cast<NarratorCard *>(m_narrator)->setNarrator(m_model.narrator);
    m_narrator->setVisible(m_model.narrator.shown);
    // Added even when hidden: the layout skips a hidden widget, and its place at the front is
    // kept.
    row->addWidget(m_narrator, 0, Qt::AlignTop);

    QHash<QString, StoryboardCastCard *> kept;
    for (const StoryboardCharacter &character : m_model.characters) {
        if (kept.contains(character.id))
            continue; // a repeated id shows the first character of that id
        // Taking the card out of m_cards marks it as reused, since whatever stays in the hash is
        // removed by replaceShown.
        StoryboardCastCard *card = m_cards.take(character.id);
        if (!card) {
            card = new StoryboardCastCard(character, m_strip);
            card->setPipeline(m_pipeline);
        } else {
            card->setCharacter(character);
        }
        // Comes after the card has its character, and for reused cards as well: the available
        // actions or the title may have changed with the model.
        card->setActions(cardActions(character.id));
        row->addWidget(card, 0, Qt::AlignTop);
        // A hidden card would be left out of the row's size hint, so new ones are shown before
        // refit measures the row.
        card->show();
        kept.insert(character.id, card);
    }
    replaceShown(m_cards, std::move(kept));
    row->addWidget(m_addTile, 0, Qt::AlignTop);
    row->addStretch(1);
    // Runs after the whole row is in place, as the strip's height is taken from the finished
    // layout.
    refit(m_stripScroll);

    m_generateAll->setText(generateAllTitle(m_model.missingPortraits));
    m_generateAll->setVisible(generateAllShown(m_model));
    // The capsule's width comes from its title, so the layout has to ask for its size again.
    m_generateAll->updateGeometry();
}

void StoryboardCastPanel::updateReferences()
{
    m_referencesTitle->setText(
        mcp::fillFormat(localized("REFERENCES (%lld)"), {QString::number(qint64(m_model.references.size()))}));
    m_analyzing->setVisible(m_model.analyzing);

    auto *row = static_cast<QHBoxLayout *>(m_thumbRow->layout());
    // The same rebuild as for the characters: thumbs are taken from the hash by id, repeated ids
    // are skipped, and the leftovers are removed at the end.
    clearLayout(row);
    QHash<QString, StoryboardReferenceThumb *> kept;
    for (const StoryboardReferenceCard &card : m_model.references) {
        if (kept.contains(card.id))
            continue;
        StoryboardReferenceThumb::Actions actions;
        const QString id = card.id;
        // Holds the id, not the card, so a click opens the reference as the model has it then, and
        // nothing when it is gone. Action and card are copied because opening may replace the
        // model.
        actions.open = [this, id] {
            const auto found = std::find_if(m_model.references.begin(), m_model.references.end(),
                [&id](const StoryboardReferenceCard &each) { return each.id == id; });
            if (found == m_model.references.end() || !m_model.openReference)
                return;
            const CastPanelModel::ReferenceAction open = m_model.openReference;
            const StoryboardReferenceCard shown = *found;
            open(shown);
        };
        // Unlike open, these two are passed on as they are in this model; setActions below renews
        // them on a kept thumb at each update.
        actions.remove = m_model.removeReference;
        actions.rename = m_model.renameReference;
        StoryboardReferenceThumb *thumb = m_thumbs.take(card.id);
        if (!thumb) {
            thumb = new StoryboardReferenceThumb(card, std::move(actions), m_thumbRow);
            thumb->setPipeline(m_pipeline);
        } else {
            thumb->setCard(card);
            thumb->setActions(std::move(actions));
        }
        row->addWidget(thumb, 0, Qt::AlignTop);
        thumb->show();
        kept.insert(card.id, thumb);
    }
    replaceShown(m_thumbs, std::move(kept));
    // The two tiles are not in the hash: they live as long as the panel and are put back behind
    // the thumbs at each rebuild.
    row->addWidget(m_uploadTile, 0, Qt::AlignTop);
    row->addWidget(m_suggestTile, 0, Qt::AlignTop);
    row->addStretch(1);
    refit(m_thumbScroll);
}

void StoryboardCastPanel::toggle()
{
    m_open = !m_open;
    // Saved at once, so a panel made later with the same defaults starts in this state.
    setCastPanelOpen(m_defaults.get(), m_open);
    updateHeader();
    showOpen(true);
}

void StoryboardCastPanel::showOpen(bool animated)
{
    // A run stopped midway does not emit finished, so its closing step is skipped and the body
    // keeps a height limit from halfway. Both paths below therefore set the limit anew.
    if (m_animation)
        m_animation->stop(); // deletes itself
    // Nothing is animated when the caller asks for none, when the panel is not visible, or when
    // reduced motion is on.
    const bool still = !animated || !isVisible() || Appearance::instance().reduceMotion();
    if (still) {
        // Lifts any limit left by an interrupted run; otherwise the body could appear cut off.
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setVisible(m_open);
        return;
    }
    // The maximum height is what is animated: the layout follows the falling or rising limit and
    // moves the panel's lower edge with it.
    auto *animation = new QPropertyAnimation(m_body, "maximumHeight", this);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    if (m_open) {
        // Limited to 0 before it is shown, so the body does not flash up at full height before the
        // first step.
        m_body->setMaximumHeight(0);
        m_body->show();
        animation->setStartValue(0);
        animation->setEndValue(m_body->sizeHint().height());
        // Once open, the limit is removed. If it stayed at, say, the 420 px measured at the start,
        // cards or a refusal added later would be squeezed into that height.
        connect(animation, &QPropertyAnimation::finished, m_body, [body = m_body] { body->setMaximumHeight(QWIDGETSIZE_MAX); });
    } else {
        // Starts from the present height, so closing a body that has opened only as far as 150 px
        // runs from 150 to 0 without a jump.
        animation->setStartValue(m_body->height());
        animation->setEndValue(0);
        // The body is hidden only at the end, so that it can be seen closing. The limit is lifted
        // once it is hidden, which leaves it ready for the next opening.
        connect(animation, &QPropertyAnimation::finished, m_body, [body = m_body] {
            body->hide();
            body->setMaximumHeight(QWIDGETSIZE_MAX);
        });
    }
    m_animation = animation;
    // The animation deletes itself when it ends or is stopped, so nothing here has to free it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QLabel *StoryboardCastPanel::headerTitle() const
{
    return static_cast<Header *>(m_header)->title();
}

QList<CastPortrait *> StoryboardCastPanel::headerPortraits() const
{
    return static_cast<Header *>(m_header)->portraits();
}

QWidget *StoryboardCastPanel::analyzingSpinner() const
{
    return m_analyzing;
}

QList<StoryboardCastCard *> StoryboardCastPanel::characterCards() const
{
    // Read from the layout rather than from m_cards, because the hash has no order and the layout
    // has the one on screen.
    return widgetsIn<StoryboardCastCard>(m_strip);
}

QList<StoryboardReferenceThumb *> StoryboardCastPanel::thumbs() const
{
    return widgetsIn<StoryboardReferenceThumb>(m_thumbRow);
}

void StoryboardCastPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, colorSchemeOf(this));
}

void StoryboardCastPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // retranslate covers the texts that do not depend on the model; those with counts or titles
    // drawn from it are built again by the three updates. The narrator's card has no language
    // handling of its own and is renewed through updateCharacters.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        updateHeader();
        updateCharacters();
        updateReferences();
    }
}

void StoryboardCastPanel::retranslate()
{
    m_addTile->setText(localized("Add"));
    m_addTile->setAccessibleName(m_addTile->text());
    m_takeFromFilm->setText(localized("From another film"));
    m_takeFromFilm->setAccessibleName(m_takeFromFilm->text());
    // Just the tooltip is set here; the button's title depends on the number of missing portraits
    // and is set in updateCharacters.
    m_generateAll->setToolTip(
        localized("Draws every missing portrait, one after another. The total price is confirmed once."));
    m_uploadTile->setText(localized("Upload"));
    m_uploadTile->setAccessibleName(m_uploadTile->text());
    m_suggestTile->setToolTip(localized("AI analyzes scenes and generates reference images for visual consistency"));
    // The tile's visible text is merely "AI", so the tooltip's sentence serves as its accessible
    // name.
    m_suggestTile->setAccessibleName(m_suggestTile->toolTip());
}

} // namespace tessary
