/*
 * Shows a limited number of styles as tiles in a grid that reflows with the width, and opens a
 * sheet for the one clicked. The styles come from the projects object through shelfStyles, and a
 * change signal leads to rebuild, which deletes the tiles and makes new ones. The shelf keeps the
 * tile list and the grid reads the same list by reference, so the grid must be placed again after
 * the list changes. In a tile the pointer drives setHovered, which starts or ends the clip and
 * runs a fade whose value feeds the lift effect and the painted overlay.
 */
#include "Tessary/directors/StyleShelf.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/directors/StyleWaySheet.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/HoverLift.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TabPlace.h"

#include <QEnterEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Over the picture and the loop: a darkening towards the bottom, the label and the tile's outline.
class StyleTileOverlay final : public QWidget {
public:
    // The overlay is a child of the tile it points to, so the plain pointer stays valid for as
    // long as the overlay can paint.
    explicit StyleTileOverlay(StyleTile *tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        // The overlay covers the whole tile; without this it would be the pointer's target in
        // place of the tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    // The hover look is not stored here: each paint reads the tile's current amount, so the tile
    // has to call update() whenever that amount changes.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Appearance::instance().colorScheme();
        const qreal hover = m_tile->hoverAmount();
        const qreal width = 1 + 0.5 * hover;
        QPainterPath shape;
        // The outline is centred on the path, so the path is inset by half the pen's width to keep
        // the stroke inside the widget: 0.5 px at rest, 0.75 px when fully hovered.
        shape.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
        // The gradient starts at half the height and the area above it stays clear. On a tile 200
        // px high the black is at 0 down to y = 100, about 0.33 at y = 150 and 0.65 at the bottom
        // edge.
        QLinearGradient shade(0, height() / 2.0, 0, height());
        shade.setColorAt(0, Qt::transparent);
        shade.setColorAt(1, withOpacity(QColor(Qt::black), 0.65));
        painter.fillPath(shape, shade);
        painter.setFont(uiFont(12.5, QFont::DemiBold));
        painter.setPen(QColor(Qt::white));
        const QRect caption = rect().adjusted(10, 10, -10, -10);
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
            localizedText(m_tile->style().label, nullptr));
        const QColor rest = withOpacity(primaryColor(scheme), 0.08);
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        // The outline is stroked after the shade and the label, so neither covers it.
        painter.setPen(QPen(mixed(rest, accent, hover), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

    // `from` moved `amount` of the way to `to`, alpha included.
    static QColor mixed(const QColor &from, const QColor &to, qreal amount)
    {
        // Each channel moves in a straight line: an alpha going from 0.08 to 1 stands at 0.54 when
        // the amount is 0.5. The amount must stay within 0 to 1 for the result to stay within the
        // range of a colour channel.
        const auto blend = [amount](float a, float b) { return a + (b - a) * float(amount); };
        return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
    }

private:
    StyleTile *m_tile;
};

} // namespace

// The spacing is added to the width because the last column has no gap after it: 474 px is just
// enough for three columns, 3 * 150 + 2 * 12. A width of 480 gives 492 / 162 = 3 columns of (480 -
// 24) / 3 = 152 px. A width of 300 gives one column, cut from 300 to 230 px. A width below 150
// still gives one column of 150 px, so the count can be used as a divisor.
ShelfColumns shelfColumns(int width)
{
    constexpr int minimum = 150;
    constexpr int maximum = 230;
    constexpr int spacing = 12;
    const int count = std::max(1, (width + spacing) / (minimum + spacing));
    const qreal shared = qreal(width - spacing * (count - 1)) / count;
    return ShelfColumns{count, std::clamp(shared, qreal(minimum), qreal(maximum))};
}

std::vector<StoryboardCreationOptionConfiguration> shelfStyles(const std::optional<WorkspaceConfiguration> &workspace,
    const std::vector<StoryboardCreationOptionConfiguration> &serverStyles)
{
    // Stays empty when there is no workspace, no creation settings or no gallery field; any server
    // style then wins the comparison below.
    std::vector<StoryboardCreationOptionConfiguration> configured;
    if (workspace && workspace->creation) {
        for (const auto &field : workspace->creation->allFields()) {
            if (field.type == StoryboardCreationFieldType::styleGallery) {
                configured = field.options.value_or(std::vector<StoryboardCreationOptionConfiguration>{});
                // Only the first gallery field counts, even when it has no options of its own.
                break;
            }
        }
    }
    // The full lists are compared, before styles without media are dropped, and a tie goes to the
    // configured list.
    const auto &chosen = serverStyles.size() > configured.size() ? serverStyles : configured;
    std::vector<StoryboardCreationOptionConfiguration> shown;
    for (const auto &style : chosen) {
        if (style.thumbnailURL || style.videoURL)
            shown.push_back(style);
    }
    return shown;
}

// The children have no layout; resizeEvent gives them their geometry. They stack in the order they
// are made, so the overlay has to be created after the picture.
StyleTile::StyleTile(StoryboardCreationOptionConfiguration style, QWidget *parent)
    : TileButton(parent)
    , m_style(std::move(style))
{
    setObjectName(QStringLiteral("styleTile.") + m_style.id);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setAccessibleName(localizedText(m_style.label, nullptr));
    auto *picture = new CachedImageView(480, this);
    picture->setPlaceholderColor(namedColor(NamedColor::appCard, Appearance::instance().colorScheme()));
    // A style that has only a clip passes no address here, which leaves the picture without an
    // image until the pointer brings the loop.
    picture->setURL(m_style.thumbnailURL ? std::optional<QUrl>(m_style.thumbnailURL->url) : std::nullopt);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture = picture;
    m_overlay = new StyleTileOverlay(this);
    m_fade = new HoverFade(this);
    // The effect rounds the picture and the loop, which cannot clip themselves.
    m_lift = new CardLiftEffect(14, 0.25, this);
    m_lift->setRoundsAtRest(true);
    setGraphicsEffect(m_lift);
    // One fade value drives both parts, so the lift and the outline move in step.
    connect(m_fade, &HoverFade::changed, this, [this](qreal amount) {
        m_lift->setAmount(amount);
        m_overlay->update();
    });
    // The signal passes a reference to the tile's own style, and rebuild deletes tiles, so a
    // receiver that needs the style for longer must copy it.
    connect(this, &QAbstractButton::clicked, this, [this] { emit chosen(m_style); });
}

qreal StyleTile::hoverAmount() const
{
    return m_fade->value();
}

// The early return matters: a second call with true would otherwise create another loop and lose
// the pointer to the first.
void StyleTile::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // One loop while the pointer rests on the tile; leaving stops it and lets the player go.
    if (hovered && m_style.videoURL) {
        // makeLoopEngine is read at this moment, so it has to be set before the tile is hovered.
        m_loop = new StyleLoopPlayer(m_style.videoURL->url, true, this, makeLoopEngine);
        m_loop->setGeometry(rect());
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_loop->show();
        // The new loop is the topmost child and would cover the label and the outline.
        m_overlay->raise();
    } else if (!hovered && m_loop) {
        m_loop->tearDown();
        delete m_loop;
        // resizeEvent and loop() rely on this pointer being null whenever there is no loop.
        m_loop = nullptr;
    }
    m_fade->setHovered(hovered);
    m_overlay->update();
}

void StyleTile::resizeEvent(QResizeEvent *event)
{
    TileButton::resizeEvent(event);
    m_picture->setGeometry(rect());
    m_overlay->setGeometry(rect());
    if (m_loop)
        m_loop->setGeometry(rect());
}

void StyleTile::enterEvent(QEnterEvent *event)
{
    TileButton::enterEvent(event);
    setHovered(true);
}

void StyleTile::leaveEvent(QEvent *event)
{
    TileButton::leaveEvent(event);
    setHovered(false);
}


namespace {

// The tiles in rows of the shelf's columns, leading-aligned; as high as its rows.
class StyleGrid final : public QWidget {
public:
    // Only the reference is kept here. The shelf initialises its grid before its tile list, so
    // this constructor must not read the tiles.
    explicit StyleGrid(std::vector<StyleTile *> &tiles, QWidget *parent)
        : QWidget(parent)
        , m_tiles(tiles)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The row count is rounded up: 7 tiles in 3 columns make (7 + 2) / 3 = 3 rows, so 3 * 200 + 2
    // * 12 = 624 px. No tiles is a case of its own, as the formula would give -12.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const int columns = shelfColumns(width).count;
        const int rows = (int(m_tiles.size()) + columns - 1) / columns;
        return rows == 0 ? 0 : rows * StyleTile::kHeight + (rows - 1) * 12;
    }
    [[nodiscard]] QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {150, 0}; }

    // Tiles have no layout, so this must run after a change of the list as well as on a resize. At
    // a width of 480 the tile with index 4 is in row 1, column 1, at x = 152 + 12 = 164 and y =
    // 212. The gap of 12 has to agree with shelfColumns and heightForWidth.
    void place()
    {
        const ShelfColumns columns = shelfColumns(width());
        for (size_t index = 0; index < m_tiles.size(); ++index) {
            const int row = int(index) / columns.count;
            const int column = int(index) % columns.count;
            const qreal left = column * (columns.width + 12);
            m_tiles[index]->setGeometry(QRectF(left, row * (StyleTile::kHeight + 12), columns.width, StyleTile::kHeight)
                                            .toRect());
        }
        // The number of rows may have changed, so the parent layout is told to ask for the height
        // again.
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    std::vector<StyleTile *> &m_tiles;
};

} // namespace

// A negative limit becomes 0 here, because rebuild casts it to size_t, where a negative number
// would turn into a huge one.
StyleShelf::StyleShelf(AppModel &model, int limit, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_limit(std::max(0, limit))
    , m_more(new QPushButton(this))
    , m_grid(new StyleGrid(m_tiles, this))
    , m_scope(new AccountScopeWatch(model, this))
{
    setObjectName(QStringLiteral("StyleShelf"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("styleShelf.header"));
    auto *header = new QHBoxLayout(heading);
    header->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new QLabel(model.localized(QStringLiteral("Choose your style")), heading);
    title->setFont(uiFont(17, QFont::DemiBold));
    auto *line = new QLabel(
        model.localized(QStringLiteral("Pick the look of your video. A director can make it for you, or you make it "
                                       "scene by scene.")),
        heading);
    line->setFont(uiFont(12.5));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryColor(scheme).name(QColor::HexArgb)));
    titles->addWidget(title);
    titles->addWidget(line);
    header->addLayout(titles, 1);
    m_more->setObjectName(QStringLiteral("styleShelf.more"));
    // rebuild hides the whole header through this button's parent, so the button has to belong to
    // the heading before the first rebuild.
    m_more->setParent(heading);
    m_more->setFlat(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setFont(uiFont(12, QFont::DemiBold));
    m_more->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                              .arg(namedColor(NamedColor::appAccent, scheme).name(QColor::HexArgb)));
    connect(m_more, &QPushButton::clicked, this, [this] { setShowingAll(!m_showingAll); });
    header->addWidget(m_more, 0, Qt::AlignTop);
    column->addWidget(heading);
    column->addWidget(m_grid);
    if (auto *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::creationOptionsChanged, this, &StyleShelf::rebuild);
    connect(&model, &AppModel::configurationChanged, this, &StyleShelf::rebuild);
    // Another account may offer other styles: asked again when it has none to show.
    connect(m_scope, &AccountScopeWatch::scopeChanged, this, [this] {
        // Before the first show there is nothing to do, since showEvent will ask by itself.
        if (m_shownOnce)
            fetchWhenEmpty();
    });
    rebuild();
}

ShelfColumns StyleShelf::columns() const
{
    return shelfColumns(m_grid->width());
}

// Show events come again each time the shelf reappears; the flag limits the request to the first
// one.
void StyleShelf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fetchWhenEmpty();
}

// Callers do not await the task. No member is used after the co_await, so the shelf need not
// outlive the request.
QCoro::Task<> StyleShelf::fetchWhenEmpty()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects || !shelfStyles(projects->currentStoryboardWorkspace(), projects->serverStyles()).empty())
        co_return;
    // New styles arrive through the projects' change signal; a failure leaves the shelf empty.
    co_await projects->loadCreationOptions();
}

void StyleShelf::setShowingAll(bool showingAll)
{
    if (showingAll == m_showingAll)
        return;
    m_showingAll = showingAll;
    rebuild();
}

// Every tile is replaced, so pointers taken from tiles() do not survive this call, and a running
// hover loop ends with its tile.
void StyleShelf::rebuild()
{
    for (StyleTile *tile : m_tiles)
        delete tile;
    m_tiles.clear();
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::vector<StoryboardCreationOptionConfiguration> styles = projects
        ? shelfStyles(projects->currentStoryboardWorkspace(), projects->serverStyles())
        : std::vector<StoryboardCreationOptionConfiguration>{};
    // Without styles the shelf draws nothing but stays in place, so that it can ask for them when shown.
    for (QWidget *part : {m_more->parentWidget(), m_grid})
        part->setVisible(!styles.empty());
    // With a limit of 6, ten styles give 6 tiles and four styles give 4.
    const size_t shown = m_showingAll ? styles.size() : std::min(styles.size(), size_t(m_limit));
    for (size_t index = 0; index < shown; ++index) {
        auto *tile = new StyleTile(styles[index], m_grid);
        connect(tile, &StyleTile::chosen, this, &StyleShelf::choose);
        tile->show();
        m_tiles.push_back(tile);
    }
    // The grid's width may be the same as before, in which case no resize event would position the
    // new tiles.
    static_cast<StyleGrid *>(m_grid)->place();
    // Made after the page: reached by Tab where the shelf is drawn, not after the page's foot.
    takeTabPlace(m_grid);
    // This depends on the number of styles and not on the number shown, so the button remains
    // there to fold the list again. With exactly as many styles as the limit it is hidden.
    m_more->setVisible(size_t(m_limit) < styles.size());
    m_more->setText(m_showingAll ? m_model->localized(QStringLiteral("Show fewer"))
                                 : mcp::fillFormat(m_model->localized(QStringLiteral("Show all %lld")),
                                       {QString::number(styles.size())}));
}

// The sheet takes the style by value, so a rebuild that deletes the clicked tile does not affect
// an open sheet. open() returns at once, and the dialog deletes itself after closing.
void StyleShelf::choose(const StoryboardCreationOptionConfiguration &style)
{
    if (!m_model)
        return;
    auto *sheet = new StyleWaySheet(*m_model, style);
    auto *dialog = new SheetDialog(window(), sheet);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &StyleWaySheet::closeRequested, dialog, &QDialog::reject);
    dialog->open();
}

} // namespace tessary
