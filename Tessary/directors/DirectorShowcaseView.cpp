/*
 * Shows a list of directors one at a time on a large card of media and text, with a strip of
 * avatar chips below for jumping between them. What is shown derives from m_agents, m_index and
 * m_exampleIndex. Chevrons, arrow keys and drags go through step(), chips through select(), and
 * both end in changeDirector(), which rebuilds the card and the strip. Neither is updated in
 * place; the idea field and the start button alone are carried from card to card. The free
 * functions hold the rules for sizes, labels and indices and touch no widget.
 */
#include "Tessary/directors/DirectorShowcaseView.h"

#include "Tessary/directors/DirectorAvatarView.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/RoundedClip.h"
#include "Tessary/ui/TabPlace.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

const QColor kAccentCoral = QColor::fromRgbF(1.0f, 0.435f, 0.38f);
const QColor kAccentSalmon = QColor::fromRgbF(1.0f, 0.46f, 0.40f);
const QColor kSuccessMint = QColor::fromRgbF(0.49f, 0.88f, 0.76f);
// Also the greatest height exampleMediaSize() gives, so in the side by side layout the media never
// outgrows its column. The two numbers must change together.
constexpr int kCardHeight = 400;
constexpr int kColumnSpacing = 28;
constexpr int kStackedSpacing = 16;
// The text column's least width beside the media.
constexpr int kLeastTextWidth = 360;
constexpr int kStripChipWidth = 76;
// Distance in px the pointer must travel from the press before the card starts to follow it.
// Whether the drag then changes the director is a separate limit, in dragOutcome().
constexpr qreal kDragStart = 24;

// Reads the colour scheme at each call, so widgets that call it while painting take up a changed
// scheme at their next repaint.
QColor primaryNow()
{
    return primaryColor(Appearance::instance().colorScheme());
}

QColor fieldFill()
{
    const qreal white = Appearance::instance().colorScheme() == ColorScheme::dark ? 0.12 : 0.99;
    return QColor::fromRgbF(white, white, white);
}

QFont showcaseFont(qreal pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    // Pixel sizes are whole numbers in QFont, so a fractional size is rounded: the 11.5 asked for
    // under the start button becomes 12.
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

QLabel *textLabel(const QString &text, qreal pixels, QFont::Weight weight, QWidget *parent, bool secondary = false)
{
    return wrappedLabel(text, showcaseFont(pixels, weight), parent, secondary);
}

// The text is both shown and compared: exampleLabels() uses shape names only when no two examples
// share one.
QString shapeName(double aspect)
{
    switch (exampleShape(aspect)) {
    case ExampleShape::portrait:
        return mcp::clientText("Vertical");
    case ExampleShape::landscape:
        return mcp::clientText("Horizontal");
    case ExampleShape::square:
        return mcp::clientText("Square");
    }
    return {};
}

// A glyph standing for the example's shape in its chip.
QString shapeGlyph(double aspect)
{
    switch (exampleShape(aspect)) {
    case ExampleShape::portrait:
        return QStringLiteral("▯");
    case ExampleShape::landscape:
        return QStringLiteral("▭");
    case ExampleShape::square:
        return QStringLiteral("□");
    }
    return {};
}

// The media column's frame: rounded corners of 16 with a hairline, clipping what lies in it.
class MediaFrame final : public RoundedClip {
public:
    // The clip radius of 16 has to match the radius drawn in paintEvent(), or the hairline and the
    // clipped corners part.
    explicit MediaFrame(QWidget *parent) : RoundedClip(16, parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor hairline = primaryNow();
        hairline.setAlphaF(0.08f);
        painter.setPen(QPen(hairline, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the rectangle is drawn in by half a pixel to keep
        // the whole line inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// The lettered placeholder of a director without examples or portrait.
class LetteredPlaceholder final : public QWidget {
public:
    // The letter is the first character of the director's name; with an empty name just the
    // gradient is drawn.
    LetteredPlaceholder(QString letter, QWidget *parent) : QWidget(parent), m_letter(std::move(letter)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        QColor salmon = kAccentSalmon;
        salmon.setAlphaF(0.25f);
        QColor coral = kAccentCoral;
        coral.setAlphaF(0.2f);
        gradient.setColorAt(0, salmon);
        gradient.setColorAt(1, coral);
        painter.fillRect(rect(), gradient);
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
        painter.setFont(showcaseFont(64, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// A director's avatar of `size` px.
QWidget *makeAvatar(const AccountDirector &director, const std::optional<QUrl> &url, int size, QWidget *parent)
{
    auto *avatar = new DirectorAvatarView(size, parent);
    avatar->setDirector(director.name, url, isPersonaDirector(director));
    return avatar;
}

// A strip chip's avatar with the coral ring of the shown director.
class RingedAvatar final : public QWidget {
public:
    // The 44 px avatar plus 5 px on each side for the ring, hence 54. setAvatar() moves the avatar
    // to (5, 5) to centre it, which holds only if the avatar is a child of this widget, since
    // move() counts from the parent's corner.
    explicit RingedAvatar(QWidget *parent) : QWidget(parent) { setFixedSize(44 + 10, 44 + 10); }
    void setAvatar(QWidget *avatar) { avatar->move(5, 5); }
    void setRinged(bool ringed)
    {
        m_ringed = ringed;
        update();
    }
    [[nodiscard]] bool ringed() const { return m_ringed; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_ringed)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kAccentCoral, 2));
        // Drawn in by 1, half of the 2 px pen, so the ring is not cut off at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    bool m_ringed = false;
};

// The 40 px round chevron buttons, faint when unusable.
class ChevronButton final : public QPushButton {
public:
    ChevronButton(const QString &glyph, QWidget *parent) : QPushButton(glyph, parent)
    {
        setFixedSize(40, 40);
        setFont(showcaseFont(18, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        m_opacity = new QGraphicsOpacityEffect(this);
        // The widget takes ownership of the effect; m_opacity is only a way to reach it and must
        // not be deleted here.
        setGraphicsEffect(m_opacity);
    }
    // Disables the button as well as fading it, so an unusable chevron emits no click. The effect
    // multiplies what paintEvent() draws: the disabled fill of 0.03 ends near 0.01, while the
    // glyph is drawn full and ends at 0.35.
    void setUsable(bool usable)
    {
        setEnabled(usable);
        m_opacity->setOpacity(usable ? 1.0 : 0.35);
        update();
    }
    [[nodiscard]] qreal drawnOpacity() const { return m_opacity->opacity(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = primaryNow();
        fill.setAlphaF(isEnabled() ? 0.07f : 0.03f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(primaryNow());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QGraphicsOpacityEffect *m_opacity = nullptr;
};

// An example chip: white when selected, dark otherwise, over the media's bottom edge.
class ExampleChip final : public QPushButton {
public:
    // The selection is fixed at construction. A click reaches selectExample(), which rebuilds the
    // card with new chips, so painting goes by m_selected and not by the button's checked state.
    ExampleChip(const QString &text, bool selected, QWidget *parent) : QPushButton(text, parent), m_selected(selected)
    {
        setFont(showcaseFont(11, selected ? QFont::DemiBold : QFont::Normal));
        setFixedHeight(24);
        // Measured after setFont(), because the selected chip's heavier font is wider. The 18
        // leaves 9 px on each side of the centred text.
        setFixedWidth(fontMetrics().horizontalAdvance(text) + 18);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(selected);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.45f));
        // A radius of 12 is half the fixed height of 24, which makes the ends full half circles.
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        painter.setPen(m_selected ? Qt::black : Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_selected;
};

} // namespace

// Fits the media into 480 by 400, keeping its aspect (width over height). An aspect of 1.6 gives
// 480 by 300; 0.5 would need a height of 960, is capped at 400 and gives 200 by 400. The cap takes
// over below 1.2.
QSize exampleMediaSize(double aspect)
{
    // Written as a negation so that NaN, for which each comparison is false, also takes the
    // fallback along with zero and negative values. rebuildCard() passes 0 on purpose when there
    // is no example, so portraits and placeholders are 320 by 400.
    if (!(aspect > 0) || !std::isfinite(aspect))
        return {320, 400};
    const double height = std::min(480.0 / aspect, 400.0);
    return {int(std::round(height * aspect)), int(std::round(height))};
}

// True when media, gap and the least text width do not fit side by side. For media 480 wide the
// limit is 480 + 28 + 360 = 868: a holder of 867 stacks, one of 868 does not. A width of 0 means
// not laid out yet and counts as side by side.
bool cardStacks(int holderWidth, int mediaWidth)
{
    return holderWidth > 0 && holderWidth < mediaWidth + kColumnSpacing + kLeastTextWidth;
}

// Both limits belong to the square, so 0.95 and 1.05 still count as square and media a few pixels
// off does not get another shape.
ExampleShape exampleShape(double aspect)
{
    if (aspect < 0.95)
        return ExampleShape::portrait;
    if (aspect > 1.05)
        return ExampleShape::landscape;
    return ExampleShape::square;
}

// Gives one label per example, in the same order, from the first scheme that tells them apart:
// shape, then kind, then number. There are three shapes, so four or more examples never get shape
// names. Two vertical examples of kinds "Result" and " style" become "Result" and "Style"; if
// either kind were blank, or both the same, they would be "1" and "2".
QStringList exampleLabels(const std::vector<AgentShowcase::Example> &examples)
{
    QStringList shapes;
    for (const AgentShowcase::Example &example : examples)
        shapes << shapeName(example.aspect);
    // A set drops duplicates, so equal sizes mean that each label is unique. An empty list passes
    // too and returns no labels.
    if (QSet<QString>(shapes.begin(), shapes.end()).size() == shapes.size())
        return shapes;
    QStringList kinds;
    for (const AgentShowcase::Example &example : examples) {
        QString kind = example.kind;
        while (!kind.isEmpty() && (kind.front() == u' ' || kind.front() == u'\t'))
            kind.remove(0, 1);
        while (!kind.isEmpty() && (kind.back() == u' ' || kind.back() == u'\t'))
            kind.chop(1);
        // Lower case makes kinds that differ only in case count as duplicates, and lets the two
        // translated kinds below be matched by one spelling.
        kinds << kind.toLower();
    }
    if (!kinds.contains(QString()) && QSet<QString>(kinds.begin(), kinds.end()).size() == kinds.size()) {
        QStringList labels;
        for (const QString &kind : kinds) {
            if (kind == QLatin1String("result"))
                labels << mcp::clientText("Result");
            else if (kind == QLatin1String("style"))
                labels << mcp::clientText("Style");
            else
                labels << kind.left(1).toUpper() + kind.mid(1);
        }
        return labels;
    }
    QStringList numbers;
    for (qsizetype position = 1; position <= qsizetype(examples.size()); ++position)
        numbers << QString::number(position);
    return numbers;
}

// The result is handed to the avatar view, and it keeps these directors out of firstOwnIndex(), so
// they never start the "Mine" part of the strip.
bool isPersonaDirector(const AccountDirector &director)
{
    return director.locked && !director.task;
}

// An index outside the list falls back to the first director instead of failing, for instance when
// setAgents() brings a shorter list; only an empty list gives no director. The caller's index
// itself is not changed.
std::optional<int> currentDirectorIndex(int index, int count)
{
    if (count <= 0)
        return std::nullopt;
    return index >= 0 && index < count ? index : 0;
}

// Position of the first director that is neither a persona nor available, where the strip puts its
// divider. For persona, available, own, own it is 2. If that director stands at 0 there is nothing
// to divide from, so the result is empty, as it is when no such director exists.
std::optional<int> firstOwnIndex(const std::vector<AccountDirector> &agents)
{
    for (int position = 0; position < int(agents.size()); ++position) {
        if (isPersonaDirector(agents[position]) || agents[position].isAvailable)
            continue;
        return position == 0 ? std::nullopt : std::optional<int>(position);
    }
    return std::nullopt;
}

// Stepping does not wrap round: from the last of 3 directors, 2 + 1 = 3 is outside and gives
// nothing.
std::optional<int> steppedIndex(int index, int step, int count)
{
    const int candidate = index + step;
    return candidate >= 0 && candidate < count ? std::optional<int>(candidate) : std::nullopt;
}

// Turns the pointer's horizontal travel into a step: to the left means the next director, to the
// right the previous one. Exactly 60 px either way is still 0, so the card just returns.
int dragOutcome(qreal translation)
{
    if (translation < -60)
        return 1;
    if (translation > 60)
        return -1;
    return 0;
}

DirectorShowcaseView::DirectorShowcaseView(AppModel *model, std::vector<AccountDirector> agents, Start start,
    CreateDirector createDirector, QWidget *parent, StyleLoopPlayer::MakeEngine makeEngine)
    : QWidget(parent), m_model(model), m_agents(std::move(agents)), m_startAction(std::move(start)),
      m_createAction(std::move(createDirector)), m_makeEngine(std::move(makeEngine))
{
    setFocusPolicy(Qt::StrongFocus);
    // Left and Right step through the directors here: a screen reader names the stop.
    setAccessibleName(mcp::clientText("Directors"));
    // Set before the first card is built, because a player takes m_playing as its starting state.
    m_playing = isActiveWindow();
    // Must come first: the calls after it use the chevrons, the holder, the strip's layout, the
    // idea field and the start button that build() creates.
    build();
    rebuildCard(false);
    rebuildStrip();
    refreshChevrons();
}

DirectorShowcaseView::~DirectorShowcaseView()
{
}

// Zero stands for a width not known yet, which cardStacks() takes as side by side; the first
// resize then checks again with the real width.
int DirectorShowcaseView::holderWidth() const
{
    // Before its first layout the holder has no width of its own yet.
    return m_cardHolder->testAttribute(Qt::WA_Resized) ? m_cardHolder->width() : 0;
}

std::optional<AccountDirector> DirectorShowcaseView::currentDirector() const
{
    const std::optional<int> shown = currentDirectorIndex(m_index, int(m_agents.size()));
    return shown ? std::optional<AccountDirector>(m_agents[*shown]) : std::nullopt;
}

// Keeps m_index and m_exampleIndex, so the same position stays shown and not necessarily the same
// director. The card is replaced without a fade.
void DirectorShowcaseView::setAgents(std::vector<AccountDirector> agents)
{
    m_agents = std::move(agents);
    rebuildCard(false);
    rebuildStrip();
    refreshChevrons();
}

// The showcase's own portrait wins; otherwise the tool hub looks one up from the avatar. Without a
// model or a hub the result is empty, and the card falls back to the lettered placeholder if there
// is no example either.
std::optional<QUrl> DirectorShowcaseView::portraitURL(const AccountDirector &director) const
{
    if (const std::optional<AgentShowcase> showcase = director.resolvedShowcase(); showcase && showcase->portraitURL)
        return showcase->portraitURL;
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    return hub ? hub->directorAvatarURL(director.avatar) : std::nullopt;
}

void DirectorShowcaseView::build()
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    m_previous = new ChevronButton(QStringLiteral("‹"), this);
    m_previous->setToolTip(mcp::clientText("Previous director"));
    m_previous->setAccessibleName(mcp::clientText("Previous director"));
    m_next = new ChevronButton(QStringLiteral("›"), this);
    m_next->setToolTip(mcp::clientText("Next director"));
    m_next->setAccessibleName(mcp::clientText("Next director"));
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    // The card moves inside its holder while dragged.
    m_cardHolder = new QWidget(this);
    // The holder has no layout of its own, so nothing sizes the card for it: rebuildCard() and
    // event() set the card's geometry by hand, and the drag is free to move it.
    m_cardHolder->setFixedHeight(kCardHeight);
    m_cardHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(m_previous);
    top->addWidget(m_cardHolder, 1);
    top->addWidget(m_next);
    stack->addLayout(top);

    auto *stripScroll = new QScrollArea(this);

    scrollWithContent(*stripScroll);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setWidgetResizable(true);
    m_strip = new QWidget;
    m_stripLayout = new QHBoxLayout(m_strip);
    m_stripLayout->setContentsMargins(2, 4, 2, 4);
    m_stripLayout->setSpacing(12);
    m_stripLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stripScroll->setWidget(m_strip);
    // The chip's parts added up: ring 44 + 10, gap 5, 20 for the name, and 8 for the strip
    // layout's top and bottom margins, 87 in all. With both scroll bars off, a taller chip would
    // be cut.
    stripScroll->setFixedHeight(44 + 10 + 5 + 20 + 8);
    stack->addWidget(stripScroll);

    auto *bottom = new QHBoxLayout;
    m_create = new TessaryButton(ButtonKind::secondary, mcp::clientText("Create your own director"), this);
    static_cast<TessaryButton *>(m_create)->setLabelSize(13);
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_createAction)
            m_createAction();
    });
    bottom->addWidget(m_create);
    bottom->addStretch(1);
    stack->addLayout(bottom);

    // The idea field lives across directors: the text stays when the director changes. It is never a window of its
    // own: between cards it lies hidden in the showcase.
    m_idea = new QLineEdit(this);
    m_idea->setPlaceholderText(mcp::clientText("Your idea in one line"));
    m_idea->setAccessibleName(mcp::clientText("Your idea in one line"));
    m_idea->setFont(showcaseFont(14));
    m_idea->setFixedHeight(40);
    m_idea->setFrame(false);
    m_idea->setTextMargins(14, 0, 14, 0);
    QPalette fieldPalette = m_idea->palette();
    fieldPalette.setColor(QPalette::Base, fieldFill());
    m_idea->setPalette(fieldPalette);
    connect(m_idea, &QLineEdit::returnPressed, this, [this] {
        // The director is looked up when Return is pressed, not when the connection is made, since
        // this one field serves each director in turn. The text is passed on as typed, even when
        // empty. The start button does the same.
        if (const std::optional<AccountDirector> director = currentDirector(); director && m_startAction)
            m_startAction(*director, m_idea->text());
    });
    // The spotlight needs the stored defaults, so a showcase built without a model or without
    // defaults has none.
    if (m_model && m_model->environment().defaults) {
        m_spotlight = new PromptSpotlight(m_idea, QStringLiteral("films"), mcp::clientText("Tell the director your idea in one line"),
            *m_model->environment().defaults, systemSleeper());
        m_spotlight->setCornerRadius(12);
        m_spotlight->setBubbleBelow(false);
    }
    m_start = new TessaryButton(ButtonKind::primary, this);
    static_cast<TessaryButton *>(m_start)->setLabelSize(13);
    m_start->setMinimumSize(220, 36);
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (const std::optional<AccountDirector> director = currentDirector(); director && m_startAction)
            m_startAction(*director, m_idea->text());
    });
}

void DirectorShowcaseView::rebuildCard(bool fade)
{
    const std::optional<AccountDirector> director = currentDirector();
    m_previous->setVisible(director.has_value());
    m_next->setVisible(director.has_value());
    m_cardHolder->setVisible(director.has_value());
    m_strip->parentWidget()->setVisible(director.has_value());
    m_create->setVisible(director.has_value());
    // The idea field and start button move to the new card; the old card goes with everything else in it.
    m_idea->setParent(this);
    m_start->setParent(this);
    m_idea->hide();
    m_start->hide();
    // deleteLater() leaves the old player alive until control is back in the event loop, so it is
    // stopped now and does not play on behind the new card.
    if (m_player)
        m_player->setPlaying(false);
    if (m_card) {
        // Later: the old card may be the one whose release event is being handled.
        m_card->removeEventFilter(this);
        m_card->hide();
        m_card->deleteLater();
    }
    // Cleared before the early return below, so that with an empty list nothing still points into
    // the card about to be deleted.
    m_card = nullptr;
    m_media = nullptr;
    m_player = nullptr;
    m_exampleChips.clear();
    if (!director)
        return;

    const std::optional<AgentShowcase> showcase = director->resolvedShowcase();
    const std::vector<AgentShowcase::Example> examples = showcase ? showcase->examples : std::vector<AgentShowcase::Example>{};
    std::optional<AgentShowcase::Example> shown;
    // m_exampleIndex may lie outside this director's examples, as selectExample() and setAgents()
    // do not check it; the first example is shown then.
    if (m_exampleIndex >= 0 && m_exampleIndex < int(examples.size()))
        shown = examples[m_exampleIndex];
    else if (!examples.empty())
        shown = examples.front();
    const std::optional<QUrl> portrait = portraitURL(*director);

    m_card = new QWidget(m_cardHolder);
    const QSize size = exampleMediaSize(shown ? shown->aspect : 0);
    m_mediaWidth = size.width();
    // Kept together with m_mediaWidth so that event() can tell on a resize whether the choice made
    // here still holds.
    m_stacked = cardStacks(holderWidth(), m_mediaWidth);
    // The offset is 0 except during a drag. The release handler clears it before it steps, so a
    // card opened by a drag starts in place.
    m_card->setGeometry(qRound(m_dragOffset), 0, m_cardHolder->width(), kCardHeight);
    m_card->installEventFilter(this);
    // Side by side, or the media above the text where the text would have too little room beside it.
    QBoxLayout *row = m_stacked ? static_cast<QBoxLayout *>(new QVBoxLayout(m_card)) : new QHBoxLayout(m_card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(m_stacked ? kStackedSpacing : kColumnSpacing);
    row->setAlignment(Qt::AlignTop);

    // Media column: 400 high, the media centred in it, chips over its bottom edge.
    auto *column = new QWidget(m_card);
    // Stacked, the column shrinks to the media so the text follows 16 px below it, with no empty
    // band under a landscape example.
    column->setFixedHeight(m_stacked ? size.height() : kCardHeight);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    column->setFixedWidth(size.width());
    auto *frame = new MediaFrame(column);
    frame->setFixedSize(size);
    m_media = frame;
    frame->setAccessibleName(shown ? mcp::clientText("Example of the director's work") : director->name);
    if (shown) {
        auto *poster = new CachedImageView(800, frame);
        poster->setPlaceholderColor(fieldFill());
        poster->setURL(shown->posterURL);
        poster->setGeometry(0, 0, size.width(), size.height());
        if (shown->videoURL) {
            // Created after the poster with the same geometry, so it lies above it in stacking
            // order. It is a child of the frame and is deleted with the card, which is why
            // m_player is reset at each rebuild.
            m_player = new StyleLoopPlayer(*shown->videoURL, m_playing, frame, m_makeEngine);
            m_player->setGeometry(0, 0, size.width(), size.height());
        }
    } else if (portrait) {
        auto *picture = new CachedImageView(800, frame);
        picture->setPlaceholderColor(fieldFill());
        picture->setURL(portrait);
        picture->setGeometry(0, 0, size.width(), size.height());
    } else {
        auto *placeholder = new LetteredPlaceholder(director->name.left(1), frame);
        placeholder->setGeometry(0, 0, size.width(), size.height());
    }
    // A single example offers no choice, so it gets no chips.
    if (examples.size() >= 2) {
        auto *chips = new QWidget(frame);
        auto *chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 10);
        chipRow->setSpacing(4);
        const QStringList labels = exampleLabels(examples);
        for (int position = 0; position < int(examples.size()); ++position) {
            auto *chip = new ExampleChip(shapeGlyph(examples[position].aspect) + u' ' + labels[position],
                position == m_exampleIndex, chips);
            chip->setAccessibleName(labels[position]);
            // A click rebuilds the card this chip sits in. The chip outlives its own signal only
            // because the old card is deleted later and not at once.
            connect(chip, &QPushButton::clicked, this, [this, position] { selectExample(position); });
            chipRow->addWidget(chip);
            m_exampleChips.push_back(chip);
        }
        // The frame has no layout, so the row must take its own size before its width can be used
        // to centre it: 200 wide on media of 480 lands at x = 140.
        chips->adjustSize();
        chips->move((size.width() - chips->width()) / 2, size.height() - chips->height());
        // Keeps the chips above the poster and the player, where they can be seen and clicked.
        chips->raise();
    }
    columnLayout->addWidget(frame, 0, Qt::AlignCenter);
    row->addWidget(column, 0, Qt::AlignTop);

    // Text column.
    auto *text = new QWidget(m_card);
    text->setMaximumWidth(520);
    auto *textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(12);
    // Only the description scrolls. The idea field and the start button are added to the text
    // layout outside it, so a long description cannot push them out of a card of fixed height.
    auto *scroll = new QScrollArea(text);
    scrollWithContent(*scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *about = new QWidget;
    auto *aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(0, 0, 0, 0);
    aboutLayout->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(makeAvatar(*director, portrait, 40, about));
    m_name = textLabel(director->name, 26, QFont::DemiBold, about);
    header->addWidget(m_name, 1);
    aboutLayout->addLayout(header);
    if (showcase && !showcase->tagline.isEmpty())
        aboutLayout->addWidget(textLabel(showcase->tagline, 19, QFont::DemiBold, about));
    if (showcase && !showcase->intro.isEmpty())
        aboutLayout->addWidget(textLabel(showcase->intro, 14, QFont::Normal, about, true));
    if (showcase && !showcase->promises.isEmpty()) {
        auto *promises = new QVBoxLayout;
        promises->setSpacing(8);
        for (const QString &promise : showcase->promises) {
            auto *promiseRow = new QHBoxLayout;
            auto *mark = new QLabel(QStringLiteral("✔"), about);
            QPalette markPalette = mark->palette();
            markPalette.setColor(QPalette::WindowText, kSuccessMint);
            mark->setPalette(markPalette);
            promiseRow->addWidget(mark, 0, Qt::AlignTop);
            promiseRow->addWidget(textLabel(promise, 13, QFont::Normal, about), 1);
            promises->addLayout(promiseRow);
        }
        aboutLayout->addLayout(promises);
    }
    aboutLayout->addStretch(1);
    scroll->setWidget(about);
    textLayout->addWidget(scroll, 1);
    auto *idea = new QVBoxLayout;
    idea->setSpacing(8);
    m_idea->setParent(text);
    idea->addWidget(m_idea);
    m_start->setParent(text);
    m_start->setText(mcp::fillFormat(mcp::clientText("Start a film with %@"), {director->name}));
    idea->addWidget(m_start, 0, Qt::AlignLeft);
    // setParent() hides a widget, so both must be shown again after each move to a new card.
    m_idea->show();
    m_start->show();
    idea->addWidget(textLabel(mcp::clientText("The film's brief opens with your idea; the price is shown before anything is made."),
        11.5, QFont::Normal, text, true));
    textLayout->addLayout(idea);
    row->addWidget(text, 1);
    row->addStretch(0);
    int cardHeight = kCardHeight;
    if (m_stacked) {
        // The text as tall as it is at the card's width, nothing cut; the card and its holder as tall as both.
        const int width = std::min(text->maximumWidth(), m_cardHolder->width());
        about->setFixedWidth(width);
        // Fixed before the text column is measured below, because that height includes the scroll
        // area's. With media 270 high and text 300 high the card becomes 270 + 16 + 300 = 586.
        scroll->setFixedHeight(about->layout()->totalHeightForWidth(width));
        text->setFixedWidth(width);
        cardHeight = size.height() + kStackedSpacing + text->layout()->totalHeightForWidth(width);
    }
    // Set in both layouts, so a holder left taller by a stacked card returns to 400 when the next
    // one is side by side.
    m_cardHolder->setFixedHeight(cardHeight);
    m_card->resize(m_card->width(), cardHeight);
    m_card->show();
    // Reached by Tab as drawn: the card's field and button before the strip and "Create your own director".
    takeTabPlace(m_card);

    if (fade) {
        // Cross-fade in; the effect goes when done so that the video draws directly.
        auto *effect = new QGraphicsOpacityEffect(m_card);
        m_card->setGraphicsEffect(effect);
        // Effect and animation are children of the card and go with it if the director changes
        // again within the 200 ms; the QPointer covers a finish that arrives without a card.
        auto *animation = new QPropertyAnimation(effect, "opacity", m_card);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        QPointer<QWidget> card = m_card;
        connect(animation, &QPropertyAnimation::finished, this, [card] {
            // Passing null removes the effect and deletes it.
            if (card)
                card->setGraphicsEffect(nullptr);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void DirectorShowcaseView::rebuildStrip()
{
    // Later: the chip being clicked is among them.
    emptyLayout(m_stripLayout);
    m_stripChips.clear();
    m_divider = nullptr;
    const std::optional<int> divider = firstOwnIndex(m_agents);
    // With m_index outside the list no chip is ringed, and ringedChip() returns -1.
    const bool indexInside = m_index >= 0 && m_index < int(m_agents.size());
    for (int position = 0; position < int(m_agents.size()); ++position) {
        const AccountDirector &director = m_agents[position];
        // An empty optional equals no position, so no divider is made when firstOwnIndex() finds
        // none.
        if (divider == position) {
            m_divider = new QWidget(m_strip);
            auto *dividerRow = new QHBoxLayout(m_divider);
            dividerRow->setContentsMargins(4, 0, 4, 0);
            dividerRow->setSpacing(10);
            auto *bar = new QFrame(m_divider);
            bar->setFixedSize(1, 44);
            QColor barColor = primaryNow();
            barColor.setAlphaF(0.14f);
            bar->setStyleSheet(QStringLiteral("background: %1;").arg(barColor.name(QColor::HexArgb)));
            dividerRow->addWidget(bar);
            QLabel *mine = textLabel(mcp::clientText("Mine"), 11, QFont::DemiBold, m_divider, true);
            mine->setFixedHeight(44);
            dividerRow->addWidget(mine);
            m_stripLayout->addWidget(m_divider);
        }
        auto *chip = new QPushButton(m_strip);
        chip->setFlat(true);
        chip->setToolTip(director.name);
        chip->setAccessibleName(director.name);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setFixedWidth(kStripChipWidth);
        auto *chipLayout = new QVBoxLayout(chip);
        chipLayout->setContentsMargins(0, 0, 0, 0);
        chipLayout->setSpacing(5);
        const bool selected = indexInside && position == m_index;
        auto *ringed = new RingedAvatar(chip);
        ringed->setAvatar(makeAvatar(director, portraitURL(director), 44, ringed));
        ringed->setRinged(selected);
        // The ring and the name cover the button; letting mouse events through them makes the
        // whole chip clickable.
        ringed->setAttribute(Qt::WA_TransparentForMouseEvents);
        // ringedChip() finds the ring by this name and then casts it without a check, so the name
        // must stay reserved for RingedAvatar. The class has no Q_OBJECT, which rules out finding
        // it by type.
        ringed->setObjectName(QStringLiteral("ring"));
        chipLayout->addWidget(ringed, 0, Qt::AlignHCenter);
        QLabel *name = textLabel(director.name, 11, selected ? QFont::DemiBold : QFont::Normal, chip, !selected);
        // Wrapping is switched off first, as the shortened name has to stay on one line.
        name->setWordWrap(false);
        // A name longer than the chip ends in an ellipsis inside it; the whole name is the chip's tooltip.
        name->setText(name->fontMetrics().elidedText(director.name, Qt::ElideRight, kStripChipWidth));
        name->setAlignment(Qt::AlignHCenter);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        chipLayout->addWidget(name);
        // A push button takes its size hint from its own text and icon, not from a layout placed
        // inside it, so the height is added up by hand: 59 plus the name's line.
        chip->setFixedHeight(44 + 10 + 5 + name->sizeHint().height());
        connect(chip, &QPushButton::clicked, this, [this, position] { select(position); });
        m_stripLayout->addWidget(chip);
        m_stripChips.push_back(chip);
    }
}

// Reads the drawn state from the chips themselves, not from m_index.
int DirectorShowcaseView::ringedChip() const
{
    for (int position = 0; position < int(m_stripChips.size()); ++position) {
        if (auto *ring = m_stripChips[position]->findChild<QWidget *>(QStringLiteral("ring"));
            ring && static_cast<RingedAvatar *>(ring)->ringed())
            return position;
    }
    return -1;
}

// Matches steppedIndex(): at either end the chevron that would lead outside is off. With an empty
// list both are off, since 0 is neither above 0 nor below -1.
void DirectorShowcaseView::refreshChevrons()
{
    static_cast<ChevronButton *>(m_previous)->setUsable(m_index > 0);
    static_cast<ChevronButton *>(m_next)->setUsable(m_index < int(m_agents.size()) - 1);
}

void DirectorShowcaseView::changeDirector(int index)
{
    // Both indices are set before the rebuilds, which read them. The example goes back to the
    // first, as a position chosen for one director means nothing for the next.
    m_index = index;
    m_exampleIndex = 0;
    rebuildCard(true);
    rebuildStrip();
    refreshChevrons();
}

void DirectorShowcaseView::step(int delta)
{
    // A drag too short to count arrives as 0. steppedIndex() would accept it as the current index,
    // and the same card would be rebuilt with a fade and lose its chosen example.
    if (delta == 0)
        return;
    if (const std::optional<int> target = steppedIndex(m_index, delta, int(m_agents.size())))
        changeDirector(*target);
}

// The director already shown is not skipped: clicking its chip fades its card in again at the
// first example.
void DirectorShowcaseView::select(int position)
{
    if (position >= 0 && position < int(m_agents.size()))
        changeDirector(position);
}

// The director stays the same, so the strip and the chevrons are left alone and the card changes
// without a fade.
void DirectorShowcaseView::selectExample(int position)
{
    m_exampleIndex = position;
    rebuildCard(false);
}

void DirectorShowcaseView::setPlaying(bool playing)
{
    // Remembered even without a player, so the next card with a video starts in the right state.
    m_playing = playing;
    if (m_player)
        m_player->setPlaying(playing);
}

void DirectorShowcaseView::keyPressEvent(QKeyEvent *event)
{
    // While the idea field has focus, arrow keys it lets through to its parent do not change the
    // director, so moving the cursor never swaps the card.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && !m_idea->hasFocus()) {
        step(event->key() == Qt::Key_Left ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DirectorShowcaseView::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        setPlaying(true);
    else if (event->type() == QEvent::WindowDeactivate)
        setPlaying(false);
    else if (event->type() == QEvent::Resize && m_card) {
        // The card is in no layout, so it has to be given the holder's size here.
        m_card->resize(m_cardHolder->width(), m_cardHolder->height());
        // A width that changes whether the text fits beside the media lays the card out again (once the layouts
        // have settled).
        if (cardStacks(holderWidth(), m_mediaWidth) != m_stacked) {
            QTimer::singleShot(0, this, [this] {
                // Asked again when the timer fires: several resizes can queue several calls, and
                // the first rebuild updates m_stacked, so the rest find nothing to do.
                if (m_card && cardStacks(holderWidth(), m_mediaWidth) != m_stacked)
                    rebuildCard(false);
            });
        }
    }
    return QWidget::event(event);
}

// Watches the card for drags. Presses taken by a button in the card never arrive here, so
// m_dragStart stays empty and the moves and release that follow are ignored.
bool DirectorShowcaseView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_card)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Global coordinates, because the card itself moves during the drag and positions
            // relative to it would shift along.
            m_dragStart = mouse->globalPosition().toPoint();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_dragStart)
            break;
        const QPoint moved = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - *m_dragStart;
        // Counts the distance in any direction: 20 across and 15 down is 25 and starts a drag.
        // Once started it lasts until the release, even if the pointer comes back.
        if (!m_dragging && std::hypot(moved.x(), moved.y()) >= kDragStart)
            m_dragging = true;
        if (m_dragging) {
            // The card follows at a third of the pointer's travel, 30 px for 90, while the release
            // judges the full travel.
            m_dragOffset = moved.x() / 3.0;
            m_card->move(qRound(m_dragOffset), 0);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragStart)
            break;
        const QPoint moved = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - *m_dragStart;
        const bool dragged = m_dragging;
        // The drag state is cleared before step(), which may replace m_card and places the new one
        // by m_dragOffset. The flag is copied first because it is still needed below.
        m_dragStart.reset();
        m_dragging = false;
        m_dragOffset = 0;
        m_card->move(0, 0);
        if (dragged) {
            // A pointer 90 px to the left gives step(1). A mostly vertical drag gives step(0), so
            // the card only returns to its place; the release is consumed either way.
            step(dragOutcome(moved.x()));
            return true;
        }
        break;
    }
    case QEvent::Resize:
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessary
