/*
 * Draws the stage bar and passes presses on to the owner's callback. setStages stores the stages
 * and the current index, and rebuild turns them into a new row of cells and connectors, asking the
 * shared rules for the state and colour at each position. A press on a done cell or on the current
 * cell's button reaches runStage, which finds the stage by index and hands over a copy. The
 * pointers kept to cells, connectors and the action button belong to the row, so they hold only
 * until the next rebuild, which a language change also causes.
 */
#include "Tessary/storyboard/ui/workspace/StoryboardWebStepper.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// The current cell and the row padding above and below it, 8 + 48 + 8, add up to the bar's kHeight
// of 64, so a change to one of these values has to be matched in the others.
constexpr int kRowPaddingX = 20;
constexpr int kRowPaddingY = 8;
constexpr int kTileSide = 22;
constexpr int kCellPadding = 10;
constexpr int kCellSpacing = 8;
constexpr int kCellHeight = 40;
constexpr int kCurrentHeight = 48;

// The bar lies on its own dark ground in both appearances.
QColor onDark()
{
    return primaryColor(ColorScheme::dark);
}

QColor onDarkSecondary()
{
    return secondaryColor(ColorScheme::dark);
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Centres a square of the given side in the box: a side of 11 in a 22 px tile leaves 5.5 px all
// round. The pixmap is requested in whole pixels, rounded up, at the widget's pixel ratio, then
// scaled into the exact square. Its source rectangle is in the pixmap's own pixels.
void drawSymbol(QPainter &painter, const QWidget *widget, const QString &name, const QColor &color, const QRectF &box,
    qreal side)
{
    const QRectF spot(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const QPixmap glyph = symbolIcon(name, color).pixmap(QSize(int(std::ceil(side)), int(std::ceil(side))),
        widget->devicePixelRatioF());
    painter.drawPixmap(spot, glyph, QRectF(glyph.rect()));
}

// A 26 × 2 capsule between two cells.
class StepperConnector final : public QWidget {
public:
    StepperConnector(QColor color, QWidget *parent)
        : QWidget(parent)
        , m_color(std::move(color))
    {
        setFixedSize(26, 2);
    }
    // connectorColor reads the colour back from here, so the bar keeps no second list of colours.
    [[nodiscard]] const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedRect(QRectF(rect()), 1), m_color);
    }

private:
    QColor m_color;
};

// A finished stage: a green check tile and the title; a press runs the stage again.
class DoneStepCell final : public QAbstractButton {
public:
    DoneStepCell(const StoryboardStage &stage, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(stage.title);
        setAccessibleName(stage.title);
        setCursor(Qt::PointingHandCursor);
        // A fixed policy makes the layout take sizeHint as it is. Long titles therefore widen the
        // row, which then scrolls, instead of being squeezed.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // The fixed parts come to 2 * 10 + 22 + 8 = 50, so a title 61.2 px wide gives 111.2,
        // rounded up to 112. Rounding down could cut off the last letter.
        const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(text());
        return {int(std::ceil(2 * kCellPadding + kTileSide + kCellSpacing + title)), kCellHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side, so that the 1 px outline, which is centred on its
        // path, lies wholly inside the widget.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = roundedRect(bounds, 12);
        painter.fillPath(shape, withOpacity(StoryboardPalette::leafGreen(), 0.06));
        painter.setPen(QPen(withOpacity(StoryboardPalette::leafGreen(), 0.28), 1));
        painter.drawPath(shape);

        // The cell is painted by hand, so it has to mirror itself. At a width of 112 the tile
        // starts at 10 and the text at 40 from left to right; from right to left the tile starts
        // at 80 and the text runs from 10 to 72, which keeps the 8 px gap.
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        const qreal tileLeft = rightToLeft ? width() - kCellPadding - kTileSide : kCellPadding;
        const QRectF tile(tileLeft, (height() - kTileSide) / 2.0, kTileSide, kTileSide);
        painter.fillPath(roundedRect(tile, 7), StoryboardPalette::green());
        drawSymbol(painter, this, QStringLiteral("checkmark"), onDark(), tile, 11);

        painter.setFont(titleFont());
        painter.setPen(StoryboardPalette::brightGreen());
        const qreal textLeft = rightToLeft ? kCellPadding : kCellPadding + kTileSide + kCellSpacing;
        const QRectF textRect(textLeft, 0, width() - 2 * kCellPadding - kTileSide - kCellSpacing, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text());
    }

private:
    // Used for both measuring and painting; a different font in one of them would make the width
    // wrong for the title.
    [[nodiscard]] static QFont titleFont() { return uiFont(12, QFont::Bold); }
};

// A stage that opens later: a lock tile and the title at half opacity; it takes no press.
class LockedStepCell final : public QWidget {
public:
    LockedStepCell(const StoryboardStage &stage, QWidget *parent)
        : QWidget(parent)
        , m_title(stage.title)
    {
        setAccessibleName(stage.title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // The same sum as in a done cell, but measured in the lighter demi-bold font, so a cell's
        // width may change when its stage is finished.
        const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
        return {int(std::ceil(2 * kCellPadding + kTileSide + kCellSpacing + title)), kCellHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Applies to everything painted after it, so tile, lock and title fade together without
        // colours of their own for the locked state.
        painter.setOpacity(0.5);
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        const qreal tileLeft = rightToLeft ? width() - kCellPadding - kTileSide : kCellPadding;
        const QRectF tile(tileLeft, (height() - kTileSide) / 2.0, kTileSide, kTileSide);
        painter.fillPath(roundedRect(tile, 7), StoryboardPalette::hairline());
        drawSymbol(painter, this, QStringLiteral("lock.fill"), onDarkSecondary(), tile, 10);

        painter.setFont(titleFont());
        painter.setPen(onDarkSecondary());
        const qreal textLeft = rightToLeft ? kCellPadding : kCellPadding + kTileSide + kCellSpacing;
        const QRectF textRect(textLeft, 0, width() - 2 * kCellPadding - kTileSide - kCellSpacing, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, m_title);
    }

private:
    [[nodiscard]] static QFont titleFont() { return uiFont(12, QFont::DemiBold); }

    QString m_title;
};

// The current stage's number on a 26 × 26 gradient tile.
class StepBadge final : public QWidget {
public:
    StepBadge(QString number, QWidget *parent)
        : QWidget(parent)
        , m_number(std::move(number))
    {
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // The gradient is laid out over this rectangle and given the layout direction, so it has
        // to be made at paint time and not kept.
        painter.fillPath(roundedRect(bounds, 8), StoryboardPalette::accentGradient(bounds, layoutDirection()));
        painter.setFont(monospaceFont(12, QFont::Black));
        painter.setPen(onDark());
        painter.drawText(bounds, Qt::AlignCenter, m_number);
    }

private:
    QString m_number;
};

// The current stage's action: "play" and the verb on the accent gradient.
class StepActionButton final : public QAbstractButton {
public:
    StepActionButton(const QString &action, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(action);
        setAccessibleName(action);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const qreal label = QFontMetricsF(labelFont()).horizontalAdvance(text());
        // Padding of 12 on both sides, the symbol and a gap of 6 make 24 + 11 + 6 = 41. A label of
        // 30.4 px gives 71.4, rounded up to 72. paintEvent repeats these numbers, so both must
        // change together.
        return {int(std::ceil(2 * 12 + kSymbol + 6 + label)), 32};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(roundedRect(bounds, 10), StoryboardPalette::accentGradient(bounds, layoutDirection()));
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        const qreal symbolLeft = rightToLeft ? width() - 12 - kSymbol : 12;
        drawSymbol(painter, this, QStringLiteral("play.fill"), onDark(),
            QRectF(symbolLeft, (height() - kSymbol) / 2.0, kSymbol, kSymbol), kSymbol);
        painter.setFont(labelFont());
        painter.setPen(onDark());
        const qreal textLeft = rightToLeft ? 12 : 12 + kSymbol + 6;
        painter.drawText(QRectF(textLeft, 0, width() - 24 - kSymbol - 6, height()),
            Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text());
    }

private:
    static constexpr int kSymbol = 11;
    [[nodiscard]] static QFont labelFont() { return uiFont(12, QFont::Bold); }
};

// The stage in progress: number badge, title over progress, action button, on a coral tint with a steady glow.
class CurrentStepCell final : public QWidget {
public:
    // The cell only lays out its parts and knows nothing of the callback; rebuild connects the
    // button it gets from action().
    CurrentStepCell(const StoryboardStage &stage, int index, QWidget *parent)
        : QWidget(parent)
    {
        setAccessibleName(stage.title);
        setFixedHeight(kCurrentHeight);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 6, 0);
        row->setSpacing(10);
        row->addWidget(new StepBadge(stepperBadgeText(index), this), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(1);
        auto *title = new QLabel(stage.title, this);
        title->setFont(uiFont(13, QFont::Black));
        auto *progress = new QLabel(stage.progress, this);
        progress->setFont(monospaceFont(10));
        // A hidden label takes no room in the layout, so without progress the title alone is
        // centred between the two stretches.
        progress->setVisible(!stage.progress.isEmpty());
        // Starts from the label's own palette and replaces only the text colour, leaving its other
        // roles as they were.
        const auto colour = [](QLabel *label, const QColor &color) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, color);
            label->setPalette(palette);
        };
        colour(title, onDark());
        colour(progress, StoryboardPalette::blush());
        texts->addStretch(1);
        texts->addWidget(title);
        texts->addWidget(progress);
        texts->addStretch(1);
        row->addLayout(texts);
        m_action = new StepActionButton(stage.action, this);
        row->addWidget(m_action, 0, Qt::AlignVCenter);

        // With no offset the shadow spreads evenly to all sides and reads as a glow. The widget
        // takes ownership of the effect.
        auto *glow = new QGraphicsDropShadowEffect(this);
        glow->setColor(withOpacity(StoryboardPalette::coral(), 0.27));
        glow->setBlurRadius(20);
        glow->setOffset(0, 0);
        setGraphicsEffect(glow);
    }

    [[nodiscard]] QAbstractButton *action() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        // The stronger coral end lies on the leading side, so the two ends are swapped from right
        // to left.
        QLinearGradient tint(rightToLeft ? bounds.right() : bounds.left(), 0, rightToLeft ? bounds.left() : bounds.right(), 0);
        tint.setColorAt(0, withOpacity(StoryboardPalette::coral(), 0.18));
        tint.setColorAt(1, withOpacity(StoryboardPalette::ember(), 0.10));
        const QPainterPath shape = roundedRect(bounds, 14);
        painter.fillPath(shape, tint);
        painter.setPen(QPen(withOpacity(StoryboardPalette::coral(), 0.5), 1));
        painter.drawPath(shape);
    }

private:
    // A child of this cell, deleted along with it.
    QAbstractButton *m_action;
};

} // namespace

StoryboardWebStepper::StoryboardWebStepper(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll = new QScrollArea(this);
    scrollWithContent(*m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Hidden bars take no height from the row, and the content can still be scrolled.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row grow to the viewport's width when the stages need less. The stretch at its end
    // then takes the spare room and the cells stay together on the leading side.
    m_scroll->setWidgetResizable(true);
    // The dark ground is painted by the stepper itself and has to show through the viewport.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    // The one pixel at the bottom keeps the scroll area off the hairline that paintEvent draws
    // there.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->addWidget(m_scroll);
    // Gives the scroll area a row from the start, holding nothing but the stretch, so sizeHint has
    // one to measure before setStages is called.
    rebuild();
}

// Both values are stored before rebuild, which reads them together. The cells are made anew even
// when nothing has changed, so pointers obtained earlier from cell(), connector() or
// actionButton() must not be kept across this call.
void StoryboardWebStepper::setStages(std::vector<StoryboardStage> stages, int current)
{
    m_stages = std::move(stages);
    m_current = current;
    rebuild();
}

// Builds a complete new row beside the old one and then swaps them. For three stages with current
// at 1 the cells are done, current and locked, with connectors before the second and third.
void StoryboardWebStepper::rebuild()
{
    // The old pointers are dropped first, because the widgets they name are deleted further down.
    // The action button stays null when no index equals m_current, for example when every stage is
    // done.
    m_cells.clear();
    m_connectors.clear();
    m_actionButton = nullptr;
    // Has no parent until setWidget below takes ownership of it.
    auto *row = new QWidget;
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(kRowPaddingX, kRowPaddingY, kRowPaddingX, kRowPaddingY);
    cells->setSpacing(0);
    const int count = int(m_stages.size());
    for (int index = 0; index < count; ++index) {
        const StoryboardStage &stage = m_stages[std::size_t(index)];
        const std::optional<QColor> connectorColor = stepperConnectorColor(index, m_current, count);
        QWidget *connector = connectorColor ? new StepperConnector(*connectorColor, row) : nullptr;
        if (connector)
            cells->addWidget(connector, 0, Qt::AlignVCenter);
        // The null for the first cell is stored too, so that an index means the same position here
        // as in m_cells.
        m_connectors.push_back(connector);

        const StepperCellState state = stepperCellState(index, m_current, count);
        QWidget *cell = nullptr;
        switch (state) {
        case StepperCellState::done: {
            auto *done = new DoneStepCell(stage, row);
            // Captures the index and not the stage reference, so the stage is looked up when the
            // press comes. The connection ends when the cell is deleted.
            connect(done, &QAbstractButton::clicked, this, [this, index] { runStage(index); });
            cell = done;
            break;
        }
        case StepperCellState::current: {
            auto *currentCell = new CurrentStepCell(stage, index, row);
            m_actionButton = currentCell->action();
            connect(m_actionButton, &QAbstractButton::clicked, this, [this, index] { runStage(index); });
            cell = currentCell;
            break;
        }
        case StepperCellState::locked:
            cell = new LockedStepCell(stage, row);
            break;
        }
        // Lets a cell be found by its stage's id through Qt's object name search.
        cell->setObjectName(stage.id);
        cell->setToolTip(stepperCellTooltip(stage, state));
        cells->addWidget(cell, 0, Qt::AlignVCenter);
        m_cells.push_back(cell);
    }
    cells->addStretch(1);
    // takeWidget gives ownership back, so the old row must be deleted here. On the first call it
    // returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_row = row;
    m_scroll->setWidget(row);
    // The scroll area gives its content the window's fill; this one lies on its container's ground.
    row->setAutoFillBackground(false);
    // sizeHint takes its width from the row, so a surrounding layout has to be told that it may
    // have changed.
    updateGeometry();
}

void StoryboardWebStepper::runStage(int index)
{
    // The index was fixed when the cell was built, so it is checked against the present list.
    // Without a callback a press does nothing.
    if (index < 0 || index >= int(m_stages.size()) || !m_run)
        return;
    // A copy: the callback may hand the stepper new stages, which rebuilds the cells.
    const StoryboardStage stage = m_stages[std::size_t(index)];
    // Copied as well, since a setRun call from inside the callback would otherwise replace the
    // function while it is running.
    const Run run = m_run;
    run(stage);
}

QWidget *StoryboardWebStepper::cell(int index) const
{
    return index >= 0 && index < int(m_cells.size()) ? m_cells[std::size_t(index)] : nullptr;
}

// Worked out from the rule and not read from the cell, so the index is not held to the list: with
// three stages and current at 1, index 7 answers locked while cell(7) is null.
StepperCellState StoryboardWebStepper::cellState(int index) const
{
    return stepperCellState(index, m_current, int(m_stages.size()));
}

// Null stands both for the first cell and for an index outside the list.
QWidget *StoryboardWebStepper::connector(int index) const
{
    return index >= 0 && index < int(m_connectors.size()) ? m_connectors[std::size_t(index)] : nullptr;
}

QColor StoryboardWebStepper::connectorColor(int index) const
{
    // The cast of a null connector gives null again, so the first cell and an index out of range
    // both yield an invalid colour.
    const auto *line = dynamic_cast<const StepperConnector *>(connector(index));
    return line ? line->color() : QColor();
}

QSize StoryboardWebStepper::sizeHint() const
{
    // Asks for the width of the whole row, so that nothing needs scrolling where there is room.
    return {m_row ? m_row->sizeHint().width() : 2 * kRowPaddingX, kHeight};
}

QSize StoryboardWebStepper::minimumSizeHint() const
{
    // A minimum width of 0 lets the window become narrower than the row, which then scrolls.
    return {0, kHeight};
}

void StoryboardWebStepper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), StoryboardPalette::ink());
    painter.fillRect(QRect(0, height() - 1, width(), 1), StoryboardPalette::hairline());
}

void StoryboardWebStepper::changeEvent(QEvent *event)
{
    // Titles, progress and actions stay as setStages received them; only the texts made here, the
    // tooltips and the badge number, are looked up again. Stages in the new language have to come
    // from the owner.
    QWidget::changeEvent(event);
    // The tooltips are texts of the interface language.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

} // namespace tessary
