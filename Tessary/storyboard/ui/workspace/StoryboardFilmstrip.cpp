/*
 * Lays out scene cards in a row that scrolls sideways, each followed by an insert button, with an
 * "Add scene" tile at the end and two step arrows above the row. Slots keyed by scene uid hold
 * each place, its button and its card, and setScenes reuses them. Cards are made late:
 * makeVisibleCards fills the places near the visible part and runs again on scrolling, resizing,
 * showing and new scenes. Every place has a fixed size from the start, so positions can be summed
 * before the layout has run. Buttons and tile meet in requestInsert; the arrows go through step.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebEditorRules.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr char kAddScene[] = "Add scene";
constexpr char kSceneNumber[] = "Scene %lld";
constexpr int kCardSpacing = 8;
constexpr int kInsertSide = 28;
constexpr int kStepDurationMs = 250;

// Looks the text up at the moment of the call, so a text set from here has to be set again after a
// change of language.
QString localized(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

void drawSymbol(QPainter &painter, const QWidget *widget, const QString &name, const QColor &color, const QPointF &centre,
    qreal side)
{
    // The pixmap is requested in whole pixels, rounded up, and then drawn into the exact square,
    // so a fractional side or centre still works.
    const QPixmap glyph = symbolIcon(name, color).pixmap(QSize(int(std::ceil(side)), int(std::ceil(side))),
        widget->devicePixelRatioF());
    painter.drawPixmap(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), glyph, QRectF(glyph.rect()));
}

// What stands in a card's picture while it has none: a faint panel with a picture symbol.
class PicturePlaceholder final : public RoundedFill {
public:
    // The colour is given as a function that asks for this widget's scheme when called, rather
    // than as a value fixed at construction.
    explicit PicturePlaceholder(QWidget *parent = nullptr)
        : RoundedFill([this] { return withOpacity(primaryColor(colorSchemeOf(this)), 0.04); }, 12, parent)
    {
        setObjectName(QStringLiteral("placeholder"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints the panel first; the symbol has to lie on top of it.
        RoundedFill::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, this, QStringLiteral("photo"), tertiaryColor(colorSchemeOf(this)), QRectF(rect()).center(), 28);
    }
};

// The small dashed "+" after each card, 120 px below the cards' top edge.
class InsertSceneButton final : public QAbstractButton {
public:
    explicit InsertSceneButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // The button reaches up to the cards' top edge, since the row aligns its items at the top:
        // with an offset of 120 it is 28 wide and 148 high.
        setFixedSize(kInsertSide, StoryboardFilmstrip::kInsertOffset + kInsertSide);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Clicks in the empty part above the ring do not count. The test uses the ring's bounding
    // square, so its corners count as well.
    bool hitButton(const QPoint &position) const override { return circle().contains(position); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.45);
        // Half of the 1.5 pen lies outside the line it follows; the inset of 0.75 keeps the whole
        // stroke within the 28 px square.
        const QRectF ring = QRectF(circle()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPen dashed(StoryboardPalette::coral(), 1.5);
        // Dashes of 4 with gaps of 3, in units of the line width.
        dashed.setDashPattern({4 / 1.5, 3 / 1.5});
        painter.setPen(dashed);
        painter.drawEllipse(ring);
        drawSymbol(painter, this, QStringLiteral("plus"), StoryboardPalette::coral(), ring.center(), 12);
    }

private:
    [[nodiscard]] QRect circle() const { return {0, StoryboardFilmstrip::kInsertOffset, kInsertSide, kInsertSide}; }
};

// The "Add scene" tile at the end of the strip.
class AddSceneTile final : public QAbstractButton {
public:
    explicit AddSceneTile(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(StoryboardFilmstrip::kTileWidth, StoryboardFilmstrip::kTileHeight);
        setCursor(Qt::PointingHandCursor);
        retranslate();
        // The colours are looked up at each painting, so a repaint is enough to take on a new
        // scheme.
        connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    }

    void retranslate()
    {
        // paintEvent draws this text, so the tile has no separate label to keep up to date.
        setText(localized(kAddScene));
        setAccessibleName(this->text());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme colors = currentColorScheme();
        QPen dashed(withOpacity(primaryColor(colors), 0.18), 1.5);
        // The pattern counts in line widths, so dividing by 1.5 gives dashes of 6 px and gaps of 4
        // px.
        dashed.setDashPattern({6 / 1.5, 4 / 1.5});
        painter.setPen(dashed);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 24, 24);
        painter.drawPath(outline);

        const QFont label = uiFont(13, QFont::DemiBold);
        const qreal labelHeight = QFontMetricsF(label).height();
        constexpr qreal symbol = 30;
        // Centres the symbol, a gap of 10 and the label as one block. In a tile 200 high with a
        // label of 16, top is (200 - 30 - 10 - 16) / 2 = 72, the symbol's centre lies at 87 and
        // the label starts at 112.
        const qreal top = (height() - symbol - 10 - labelHeight) / 2;
        drawSymbol(painter, this, QStringLiteral("plus"), secondaryColor(colors), QPointF(width() / 2.0, top + symbol / 2),
            symbol);
        painter.setFont(label);
        painter.setPen(secondaryColor(colors));
        painter.drawText(QRectF(0, top + symbol + 10, width(), labelHeight), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// A step arrow: a chevron on the card's ground in a circle with a coral outline.
class StepArrow final : public QAbstractButton {
public:
    StepArrow(bool forward, QWidget *parent)
        : QAbstractButton(parent)
        , m_forward(forward)
    {
        setFixedSize(StoryboardFilmstrip::kArrowSide, StoryboardFilmstrip::kArrowSide);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const ColorScheme colors = colorSchemeOf(this);
        painter.setBrush(storyboardCardColors(colors).fill);
        painter.setPen(QPen(withOpacity(StoryboardPalette::coral(), 0.5), 1));
        painter.drawEllipse(circle);
        // Forward points to the trailing edge.
        const bool pointsRight = m_forward == (layoutDirection() == Qt::LeftToRight);
        // The comparison above is true for the forward arrow in a left-to-right layout and for the
        // back arrow in a right-to-left one, so the two arrows swap symbols with the direction.
        drawSymbol(painter, this, pointsRight ? QStringLiteral("chevron.forward") : QStringLiteral("chevron.backward"),
            primaryColor(colors), circle.center(), 13);
    }

private:
    bool m_forward;
};

} // namespace

// MARK: StoryboardFilmstripCard

StoryboardFilmstripCard::StoryboardFilmstripCard(const StoryboardScene &scene, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 12);
    column->setSpacing(6);
    m_picture = new CachedImageView(2 * kWidth, this);
    m_picture->setPlaceholder(new PicturePlaceholder);
    column->addWidget(m_picture, 1);
    m_title = new QLabel(this);
    m_title->setFont(uiFont(13, QFont::DemiBold));
    column->addWidget(m_title);
    m_summary = new QLabel(this);
    m_summary->setFont(uiFont(11));
    column->addWidget(m_summary);
    // The texts and the picture's ground take the appearance's colours, again at every change of it.
    followColorScheme(this, [this](ColorScheme colors) {
        m_picture->setPlaceholderColor(withOpacity(primaryColor(colors), 0.04));
        const auto colour = [](QLabel *label, const QColor &color) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, color);
            label->setPalette(palette);
        };
        colour(m_title, primaryColor(colors));
        colour(m_summary, secondaryColor(colors));
    });
    // Comes last because it writes to the picture and both labels.
    setScene(scene);
}

void StoryboardFilmstripCard::setScene(const StoryboardScene &scene)
{
    // A copy is kept, since retranslate and open need the scene long after this call.
    m_scene = scene;
    m_picture->setURL(scene.imageURL);
    retranslate();
}

bool StoryboardFilmstripCard::showsPlaceholder() const
{
    // True while no picture is there, whatever the reason: the scene may have none, or it has not
    // come yet.
    return !m_picture->hasImage();
}

void StoryboardFilmstripCard::retranslate()
{
    m_title->setText(mcp::fillFormat(localized(kSceneNumber), {QString::number(sceneNumber(m_scene.position))}));
    const QString summary = m_scene.dialogueSummary();
    // The 20 taken off are the column's left and right margins of 10 each. The cut is made here
    // for the card's width, and the tooltip keeps the whole summary.
    m_summary->setText(QFontMetrics(m_summary->font()).elidedText(summary, Qt::ElideRight, kWidth - 20));
    m_summary->setToolTip(summary);
    setAccessibleName(m_title->text());
}

void StoryboardFilmstripCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintStoryboardCard(painter, box, 20, colorSchemeOf(this));
    // The keyboard's place: a coral ring inside the card's edge.
    if (m_open && hasFocus()) {
        painter.setPen(QPen(StoryboardPalette::coral(), 2));
        painter.setBrush(Qt::NoBrush);
        // Moving the ring 1 px inwards lowers its radius from 20 to 19, which keeps it parallel to
        // the card's edge.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 19, 19);
    }
}

// An empty function makes the card passive: it takes no focus, shows the plain arrow and leaves
// clicks and keys to the base class.
void StoryboardFilmstripCard::setOnOpen(std::function<void(const StoryboardScene &scene)> open)
{
    m_open = std::move(open);
    setFocusPolicy(m_open ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_open ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Mouse and keyboard both end here, and the callback gets the scene last set.
void StoryboardFilmstripCard::open()
{
    if (m_open)
        m_open(m_scene);
}

void StoryboardFilmstripCard::mousePressEvent(QMouseEvent *event)
{
    // Remembered for the release: only a left press that began on a card with an open action can
    // become a click.
    m_pressed = m_open && event->button() == Qt::LeftButton;
    if (m_pressed) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void StoryboardFilmstripCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that ends outside the card opens nothing.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before open runs, so the card is not left in the pressed state whatever the callback
    // does.
    m_pressed = false;
    if (click) {
        event->accept();
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StoryboardFilmstripCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_open && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        // Nothing of the card is used after this call, here or in the mouse release. Keep it so,
        // because the callback may replace the strip's scenes and with them this card.
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StoryboardFilmstripCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// MARK: StoryboardFilmstrip

struct StoryboardFilmstrip::Slot {
    QWidget *holder = nullptr; // the card's place: the estimate until the card is made, then the card's size
    // Stands beside the holder in the row and is not its child, so it has to be shown, hidden and
    // deleted separately.
    QAbstractButton *insert = nullptr;
    // Null until the card is made, and null again if the card is destroyed elsewhere.
    QPointer<QWidget> card;
    // Kept up to date by setScenes, so that a card made much later still starts from the latest
    // data.
    StoryboardScene scene;
};

StoryboardFilmstrip::StoryboardFilmstrip(QWidget *parent)
    : StoryboardFilmstrip(Cards{}, parent)
{
}

StoryboardFilmstrip::StoryboardFilmstrip(Cards cards, QWidget *parent)
    : QWidget(parent)
    , m_cards(std::move(cards))
{
    // The two defaults belong together: the cast in update holds only for cards built by this
    // make. A caller who gives make without update gets cards that stay as they were made.
    if (!m_cards.make) {
        m_cards.make = [](const StoryboardScene &scene) { return new StoryboardFilmstripCard(scene); };
        m_cards.update = [](QWidget *card, const StoryboardScene &scene) {
            static_cast<StoryboardFilmstripCard *>(card)->setScene(scene);
        };
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll = new QScrollArea(this);
    scrollWithContent(*m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row grow to the viewport's width. The stretch at its end then takes the spare room,
    // and a few cards stay at the leading edge.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(kCardSpacing);
    m_tile = new AddSceneTile(m_row);
    m_tile->setObjectName(QStringLiteral("addScene"));
    connect(m_tile, &QAbstractButton::clicked, this, [this] {
        // The scenes are read at the click and not when the tile is made: the new scene goes after
        // the last one, or after none when the strip is empty.
        requestInsert(m_scenes.empty() ? std::nullopt : std::optional<StoryboardScene>(m_scenes.back()));
    });
    row->addWidget(m_tile, 0, Qt::AlignTop);
    row->addStretch(1);
    m_scroll->setWidget(m_row);
    // The scroll area gives its content the window's fill; this one lies on its container's ground.
    m_row->setAutoFillBackground(false);

    // The arrows are children of the strip and not of the row, so they stay in place while the
    // cards scroll beneath them.
    m_back = new StepArrow(false, this);
    m_back->setObjectName(QStringLiteral("back"));
    m_forward = new StepArrow(true, this);
    m_forward->setObjectName(QStringLiteral("forward"));
    setControlName(*m_back, localized("Earlier scenes"));
    setControlName(*m_forward, localized("Later scenes"));
    connect(m_back, &QAbstractButton::clicked, this, &StoryboardFilmstrip::stepBack);
    connect(m_forward, &QAbstractButton::clicked, this, &StoryboardFilmstrip::stepForward);

    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // The range shows whether the row overflows, on which the arrows depend. A new range can also
    // bring places near the view that had no card yet.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        updateArrows();
        makeVisibleCards();
    });
    // Fires for each step of an animated scroll too, so cards are made on the way and not just at
    // the end.
    connect(bar, &QScrollBar::valueChanged, this, [this] { makeVisibleCards(); });
    updateArrows();
}

StoryboardFilmstrip::~StoryboardFilmstrip()
{
    // Frees only the records. The holders and buttons are child widgets of the row and go with it.
    qDeleteAll(m_slots);
}

// Rebuilds the row while keeping the widgets of scenes that stay. Slots are taken out of m_slots
// as their scenes come up, so what remains there at the end belongs to removed scenes. From A, B,
// C to C, A, D: C and A move over with their cards, D gets a new slot, and B is left to be
// deleted.
void StoryboardFilmstrip::setScenes(std::vector<StoryboardScene> scenes)
{
    m_scenes = std::move(scenes);
    QLayout *row = m_row->layout();
    // Deleting a layout item does not delete its widget. The holders, buttons and tile live on and
    // are added again in the new order.
    while (QLayoutItem *item = row->takeAt(0))
        delete item;

    QHash<QString, Slot *> kept;
    // Worked out before the loop, while m_slots still holds the cards made so far; each take below
    // removes one from what cardEstimate can see.
    const QSize estimate = cardEstimate();
    for (const StoryboardScene &scene : m_scenes) {
        if (kept.contains(scene.uid))
            continue; // a repeated id shows the first scene of that id
        // Gives null for an unknown uid, and a new slot is made.
        Slot *slot = m_slots.take(scene.uid);
        if (!slot) {
            slot = new Slot;
            slot->holder = new QWidget(m_row);
            auto *holderLayout = new QVBoxLayout(slot->holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            // A place needs a size before it has a card: the scroll range and the sums in
            // makeVisibleCards depend on it.
            slot->holder->setFixedSize(estimate);
            slot->insert = new InsertSceneButton(m_row);
            slot->insert->setToolTip(localized(kAddScene));
            const QString uid = scene.uid;
            // Holds the uid and not the scene, because the slot outlives changes to the list. The
            // click looks up the scene as it is then, and does nothing if it is no longer there.
            connect(slot->insert, &QAbstractButton::clicked, this, [this, uid] {
                const auto found = std::find_if(m_scenes.begin(), m_scenes.end(),
                    [&uid](const StoryboardScene &candidate) { return candidate.uid == uid; });
                if (found != m_scenes.end())
                    requestInsert(*found);
            });
        }
        slot->scene = scene;
        // The insert buttons stand side by side in the strip: each is named after the scene it follows.
        slot->insert->setAccessibleName(mcp::fillFormat(localized("Add a scene after scene %lld"),
            {QString::number(sceneNumber(scene.position))}));
        // A place without a card needs no update here; makeVisibleCards will build its card from
        // slot->scene.
        if (slot->card && m_cards.update)
            m_cards.update(slot->card, scene);
        slot->holder->setObjectName(QStringLiteral("card:") + scene.uid);
        static_cast<QBoxLayout *>(row)->addWidget(slot->holder, 0, Qt::AlignTop);
        static_cast<QBoxLayout *>(row)->addWidget(slot->insert, 0, Qt::AlignTop);
        // A widget given to a parent that is already visible stays hidden until it is shown.
        slot->holder->show();
        slot->insert->show();
        kept.insert(scene.uid, slot);
    }
    for (Slot *gone : std::as_const(m_slots)) {
        // Hidden at once but deleted later: a click on this very button may have led here, and the
        // button must still exist when its signal returns.
        gone->holder->hide();
        gone->holder->deleteLater();
        gone->insert->hide();
        gone->insert->deleteLater();
        delete gone;
    }
    // From here on the hash holds exactly the slots in the row, which the calls below rely on.
    m_slots = std::move(kept);
    static_cast<QBoxLayout *>(row)->addWidget(m_tile, 0, Qt::AlignTop);
    static_cast<QBoxLayout *>(row)->addStretch(1);
    row->invalidate();
    updateGeometry();
    makeVisibleCards();
    updateArrows();
}

QSize StoryboardFilmstrip::cardEstimate() const
{
    // Cards of one strip are usually alike: the first one made stands for the others.
    for (const Slot *slot : m_slots) {
        // The hash has no fixed order, so any made card may be the one that answers. Before the
        // first card is made, the tile's size is used.
        if (slot->card)
            return slot->card->sizeHint();
    }
    return {kTileWidth, kTileHeight};
}

// Makes the missing cards whose places touch the view, widened by half its width on both sides so
// that cards are ready just before they scroll in. Cards already made stay, also when they scroll
// out again.
void StoryboardFilmstrip::makeVisibleCards()
{
    if (m_scenes.empty() || !m_cards.make)
        return;
    // Where each place starts, from the places' sizes (the layout may not have run yet).
    const QMargins margins = m_row->layout()->contentsMargins();
    // At least 1, for a viewport that has no width yet. With a width of 800 and a scroll value of
    // 1000, the range goes from 600 to 2200.
    const int viewport = std::max(m_scroll->viewport()->width(), 1);
    const int left = m_scroll->horizontalScrollBar()->value() - viewport / 2;
    const int right = m_scroll->horizontalScrollBar()->value() + viewport + viewport / 2;
    bool made = false;
    int x = margins.left();
    for (const StoryboardScene &scene : m_scenes) {
        Slot *slot = m_slots.value(scene.uid);
        if (!slot)
            continue;
        // A place is always held at a fixed size: the estimate, or its card's.
        const int width = slot->holder->minimumWidth();
        // Any overlap is enough. With left at 600, a place 240 wide is skipped at x 300, as it
        // ends at 540, and filled at x 400, where it ends at 640.
        if (!slot->card && x + width >= left && x <= right) {
            QWidget *card = m_cards.make(slot->scene);
            // When make returns null the place stays empty, and the next pass asks again.
            if (card) {
                slot->card = card;
                // Adding the card to the layout makes it a child of the holder, so it is deleted
                // along with it.
                slot->holder->layout()->addWidget(card);
                slot->holder->setFixedSize(card->sizeHint());
                // A card that grows or shrinks later (a section shown or hidden) takes its place with it.
                slot->holder->installEventFilter(this);
                card->show();
                made = true;
            }
        }
        // The next place starts after this one, a gap, the insert button and another gap: 8 + 28 +
        // 8 = 44 beyond the width.
        x += width + kCardSpacing + kInsertSide + kCardSpacing;
        // The scenes run in row order, so all later places start further right still.
        if (x > right)
            break;
    }
    // Most scroll steps bring no new card; leaving here spares them the resizing and a new layout.
    if (!made)
        return;
    // The places still waiting take the size of the cards made.
    const QSize estimate = cardEstimate();
    // The new sizes can change the scroll range, whose signal calls this method again. That comes
    // to rest because an existing card is not made twice and a pass that makes none changes
    // nothing.
    for (Slot *slot : std::as_const(m_slots)) {
        if (!slot->card)
            slot->holder->setFixedSize(estimate);
    }
    m_row->layout()->invalidate();
}

bool StoryboardFilmstrip::eventFilter(QObject *watched, QEvent *event)
{
    // A layout request reaches the holder when the size hint of the card inside it may have
    // changed.
    if (event->type() == QEvent::LayoutRequest) {
        for (const Slot *slot : std::as_const(m_slots)) {
            if (slot->holder == watched && slot->card) {
                // Compared first, because setting a fixed size can cause another layout request;
                // once the sizes agree, the round ends.
                if (slot->holder->size() != slot->card->sizeHint())
                    slot->holder->setFixedSize(slot->card->sizeHint());
                break;
            }
        }
    }
    // The event is passed on, so the holder still handles its own layout.
    return QWidget::eventFilter(watched, event);
}

QWidget *StoryboardFilmstrip::card(const QString &sceneUID) const
{
    const Slot *slot = m_slots.value(sceneUID);
    // Null has two meanings here: no scene with this uid, or a card that has not been made yet.
    return slot ? slot->card.data() : nullptr;
}

QAbstractButton *StoryboardFilmstrip::insertButton(const QString &sceneUID) const
{
    const Slot *slot = m_slots.value(sceneUID);
    return slot ? slot->insert : nullptr;
}

int StoryboardFilmstrip::madeCardCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot *slot) { return bool(slot->card); }));
}

void StoryboardFilmstrip::stepBack()
{
    step(false);
}

void StoryboardFilmstrip::stepForward()
{
    step(true);
}

// Moves the index by one step and scrolls that scene's place to the leading end of the view. The
// index is kept apart from the scroll position, so scrolling by hand does not change it.
void StoryboardFilmstrip::step(bool forward)
{
    const int count = int(m_scenes.size());
    m_index = filmstripStep(m_index, count, forward);
    // An index outside the list, as with an empty strip, scrolls nowhere, but the arrows are still
    // updated.
    if (m_index >= 0 && m_index < count) {
        if (const Slot *slot = m_slots.value(m_scenes[std::size_t(m_index)].uid)) {
            // Runs a layout that is still pending, since otherwise the holder's x could date from
            // before the last change of scenes or sizes.
            m_row->layout()->activate();
            QScrollBar *bar = m_scroll->horizontalScrollBar();
            // The last places cannot reach the leading edge: with x 3000 and a maximum of 2400,
            // the target is 2400. The clamp makes the stored end value one the bar can really
            // take.
            const int target = std::clamp(slot->holder->x(), bar->minimum(), bar->maximum());
            // A quick second click would otherwise leave two animations writing to the same bar.
            if (m_scrolling)
                m_scrolling->stop();
            // Without motion, or while the strip is not visible, the bar jumps straight to the
            // target.
            if (Appearance::instance().reduceMotion() || !isVisible()) {
                bar->setValue(target);
            } else {
                // No start value is set, so the movement begins wherever the bar stands, also
                // after an animation stopped halfway.
                auto *animation = new QPropertyAnimation(bar, "value", this);
                animation->setDuration(kStepDurationMs);
                animation->setEasingCurve(QEasingCurve::OutCubic);
                animation->setEndValue(target);
                m_scrolling = animation;
                animation->start(QAbstractAnimation::DeleteWhenStopped);
            }
        }
    }
    updateArrows();
}

int StoryboardFilmstrip::scrollTarget() const
{
    // During a scroll this gives the place it is heading for, not the value passed on the way.
    if (m_scrolling && m_scrolling->state() == QAbstractAnimation::Running)
        return m_scrolling->endValue().toInt();
    return m_scroll->horizontalScrollBar()->value();
}

void StoryboardFilmstrip::requestInsert(const std::optional<StoryboardScene> &after)
{
    if (!m_insertAfter)
        return;
    // The copy keeps the function alive until it returns, even if the callback sets another one or
    // destroys the strip.
    const InsertAfter insertAfter = m_insertAfter;
    insertAfter(after);
}

void StoryboardFilmstrip::updateArrows()
{
    // The last argument tells whether the row overflows, that is, whether there is anything to
    // scroll.
    const FilmstripArrows arrows = filmstripArrows(m_index, int(m_scenes.size()),
        m_scroll->horizontalScrollBar()->maximum() > m_scroll->horizontalScrollBar()->minimum());
    m_back->setEnabled(arrows.back);
    m_back->setVisible(arrows.back);
    m_forward->setEnabled(arrows.forward);
    m_forward->setVisible(arrows.forward);
}

void StoryboardFilmstrip::placeOverlay()
{
    // The scroll area is narrower than the strip by the overhang on each side, while the arrows
    // start at the strip's outer edges and so reach beyond the cards.
    m_scroll->setGeometry(rect().adjusted(kArrowOverhang, 0, -kArrowOverhang, 0));
    // The arrows stand over the cards, not the scroll bar.
    const QScrollBar *bar = m_scroll->horizontalScrollBar();
    const int cardsHeight = height() - (bar->isVisible() ? bar->height() : 0);
    // Never negative, so in a very low strip the arrows start at the top edge.
    const int top = std::max(0, (cardsHeight - kArrowSide) / 2);
    const QRect leading(0, top, kArrowSide, kArrowSide);
    const QRect trailing(width() - kArrowSide, top, kArrowSide, kArrowSide);
    // Both places are worked out for left to right; visualRect mirrors them when the layout runs
    // the other way.
    m_back->setGeometry(QStyle::visualRect(layoutDirection(), rect(), leading));
    m_forward->setGeometry(QStyle::visualRect(layoutDirection(), rect(), trailing));
    // Raised because the arrows overlap the scroll area and must be drawn, and clicked, above it.
    m_back->raise();
    m_forward->raise();
}

QSize StoryboardFilmstrip::sizeHint() const
{
    // The bar's height is counted even while it is hidden, so the strip does not change its height
    // when the bar appears.
    const QSize row = m_row->sizeHint();
    const int bar = m_scroll->horizontalScrollBar()->sizeHint().height();
    return {row.width() + 2 * kArrowOverhang, row.height() + bar};
}

QSize StoryboardFilmstrip::minimumSizeHint() const
{
    // The width may shrink to little more than the two arrows, since the row scrolls. The height
    // may not, because there is no vertical scrolling.
    return {2 * kArrowSide + 2 * kArrowOverhang, sizeHint().height()};
}

void StoryboardFilmstrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Goes first because it gives the scroll area its new width, from which makeVisibleCards works
    // out its range.
    placeOverlay();
    makeVisibleCards();
    updateArrows();
}

void StoryboardFilmstrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeats the steps of a resize, for whatever changed while the strip was hidden.
    placeOverlay();
    makeVisibleCards();
    updateArrows();
}

void StoryboardFilmstrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The cast holds because the constructor makes the tile as an AddSceneTile.
        static_cast<AddSceneTile *>(m_tile)->retranslate();
        for (Slot *slot : std::as_const(m_slots))
            slot->insert->setToolTip(localized(kAddScene));
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        // The arrows are placed by hand and not by a layout, so nothing else would swap their
        // sides.
        placeOverlay();
    }
}

} // namespace tessary
