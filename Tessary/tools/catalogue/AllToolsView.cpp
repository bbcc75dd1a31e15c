/*
 * Draws a searchable page of tool tiles: the catalogue's tools, or the program's own destinations
 * while neither the catalogue nor another service has any, and below them a headed grid for each
 * other service. A change of catalogue, providers, query or group leads to rebuildTools, which
 * deletes the tiles, makes new ones and lists them in m_grids for relayGrids to place. load
 * fetches the catalogue when the account scope changes, and the page follows through the service's
 * signals. Tiles and chips paint themselves.
 */
#include "Tessary/tools/catalogue/AllToolsView.h"

#include "Tessary/directors/SectionIntro.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/IdentifierWords.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/tools/catalogue/AllTools.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <QCoroTask>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kGroupChoice{"allTools.group", "All tools: the group of tools shown"};

// Both the cap on the page's column and the width from which relayGrids counts its columns, so the
// two cannot drift apart.
constexpr int kMaximumWidth = 1180;
constexpr int kTilePadding = 13;
constexpr int kTileMinimumHeight = 78;
// The column widths are minimums: relayGrids fits as many columns as it can, and these then
// stretch over the room left.
constexpr int kToolColumn = 250;
constexpr int kToolSpacing = 14;
constexpr int kDestinationColumn = 220;
constexpr int kDestinationSpacing = 12;

// Changes a copy of the label's palette, so its other roles stay as they were. A colour set this
// way does not follow the colour scheme by itself, which is why restyle has to call this again.
void paintText(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

// Wraps `text` into at most `maximumLines` lines of `width`; the last line kept is elided when text is left.
QStringList wrapped(const QString &text, const QFont &font, int width, int maximumLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    // createLine returns an invalid line once the text is used up, so a short text ends with fewer
    // lines than the limit.
    while (int(lines.size()) < maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        // The elision is given everything from the start of the last line, not just the part that
        // fitted, because elidedText adds its mark only to text that is too wide. With a limit of
        // 2, a text that needs 5 lines keeps its first line and has the rest cut to one line
        // ending in the mark.
        if (int(lines.size()) == maximumLines && line.textStart() + line.textLength() < text.size()) {
            const QFontMetrics metrics(font);
            lines.back() = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return lines;
}

// A group chip: its label, semibold on a capsule of the panel colour when chosen.
class GroupChip final : public QAbstractButton {
public:
    GroupChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // Measured in the heavier font even when the chip is not chosen, so choosing it neither
        // changes its width nor shifts its neighbours. A label 40 px wide gives a chip of 64 by
        // 28, with 12 px on either side.
        const QFontMetrics metrics(uiFont(12, QFont::DemiBold));
        return {metrics.horizontalAdvance(text()) + 24, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath path;
            // A radius of half the height makes the ends full half circles, 14 px at the hinted
            // height of 28.
            path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            painter.fillPath(path, namedColor(NamedColor::appPanel));
        }
        painter.setFont(uiFont(12, isChecked() ? QFont::DemiBold : QFont::Medium));
        painter.setPen(primaryColor(currentColorScheme()));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// --- AllToolsTile

struct AllToolsTile::Lines {
    // Each list holds lines already wrapped and elided to textWidth, ready to draw; an empty list
    // takes neither height nor a gap.
    QStringList title;
    QStringList summary;
    QStringList price;
    int textWidth = 0;
    int height = 0;
};

AllToolsTile::AllToolsTile(std::optional<QString> symbol, QString title, QString summary,
    std::optional<QString> priceNote, bool large, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_title(std::move(title))
    , m_summary(std::move(summary))
    , m_priceNote(std::move(priceNote))
    , m_large(large)
{
    // Reads the member because the parameter has been moved from. paintEvent does not draw the
    // button's text; it serves as the tile's name to a screen reader.
    setText(m_title);
    setCursor(Qt::PointingHandCursor);
    // The tile may cut the summary short, so the tool tip carries the whole of it.
    setToolTip(m_summary);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth, and a tile would keep the height of
    // its size hint however its text wraps at the real width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Lays out the text for a given tile width. heightForWidth and paintEvent both come here, so the
// height a layout reserves and the lines that are drawn follow the same wrapping; a change of font
// or padding must be made in both this method and paintEvent.
AllToolsTile::Lines AllToolsTile::lines(int width) const
{
    Lines lines;
    const int square = m_symbol ? (m_large ? 38 : 34) : 0;
    // A 250 px tile with a small symbol leaves 250 - 26 - 46 = 178 px for text, and one without a
    // symbol leaves 224. The floor of 40 keeps the width usable for wrapping when a tile is very
    // narrow: at 80 px the sum would be only 8.
    lines.textWidth = std::max(40, width - 2 * kTilePadding - (m_symbol ? square + 12 : 0));
    const QFont titleFont = uiFont(13, QFont::DemiBold);
    const QFont summaryFont = uiFont(11);
    const QFont priceFont = uiFont(10.5);
    lines.title = wrapped(m_title, titleFont, lines.textWidth, m_symbol ? 2 : 1);
    lines.summary = wrapped(m_summary, summaryFont, lines.textWidth, m_large ? 2 : 3);
    if (m_priceNote)
        lines.price = wrapped(*m_priceNote, priceFont, lines.textWidth, 2);
    int text = int(lines.title.size()) * QFontMetrics(titleFont).height();
    // The title has no gap above it; the summary and the price each add 4 px, but only when they
    // have lines.
    for (const auto &[part, font] : {std::pair{&lines.summary, summaryFont}, std::pair{&lines.price, priceFont}}) {
        if (!part->isEmpty())
            text += 4 + int(part->size()) * QFontMetrics(font).height();
    }
    // The taller of text and symbol decides. With line heights of 16 and 14, one title line and
    // three summary lines make 16 + 4 + 42 = 62, so the tile is 88 px high; one line of each makes
    // 34, and 60 is raised to the minimum of 78.
    lines.height = std::max(kTileMinimumHeight, 2 * kTilePadding + std::max(text, square));
    return lines;
}

QSize AllToolsTile::sizeHint() const
{
    return {kToolColumn, heightForWidth(kToolColumn)};
}

int AllToolsTile::heightForWidth(int width) const
{
    return lines(width).height;
}

void AllToolsTile::paintEvent(QPaintEvent *)
{
    const ColorScheme colors = currentColorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(card, namedColor(NamedColor::appCard));

    // Wrapped again at the actual width, which is usually wider than the minimum column.
    const Lines text = lines(width());
    int x = kTilePadding;
    if (m_symbol) {
        const int square = m_large ? 38 : 34;
        const QRectF frame(kTilePadding, kTilePadding, square, square);
        QPainterPath tint;
        tint.addRoundedRect(frame, m_large ? 10 : 9, m_large ? 10 : 9);
        const QColor accent = namedColor(NamedColor::appAccent);
        painter.fillPath(tint, withOpacity(accent, 0.12));
        const int glyph = m_large ? 18 : 15;
        // The pixmap is asked for at the screen's pixel ratio and drawn from its full pixel
        // rectangle into the logical size, so it stays sharp: at a ratio of 2, a 15 px glyph is
        // drawn from up to 30 pixels.
        const QPixmap pixmap = symbolIcon(*m_symbol, accent).pixmap(QSize(glyph, glyph), devicePixelRatioF());
        painter.drawPixmap(QRectF(frame.center().x() - glyph / 2.0, frame.center().y() - glyph / 2.0, glyph, glyph),
            pixmap, QRectF(pixmap.rect()));
        x += square + 12;
    }
    int y = kTilePadding;
    const auto draw = [&](const QStringList &part, const QFont &font, const QColor &color) {
        if (part.isEmpty())
            return;
        // The gap comes only after something has been drawn, so the first part that has lines
        // starts at the padding.
        if (y > kTilePadding)
            y += 4;
        painter.setFont(font);
        painter.setPen(color);
        const int lineHeight = QFontMetrics(font).height();
        for (const QString &line : part) {
            painter.drawText(QRect(x, y, text.textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    };
    draw(text.title, uiFont(13, QFont::DemiBold), primaryColor(colors));
    draw(text.summary, uiFont(11), secondaryColor(colors));
    draw(text.price, uiFont(10.5), secondaryColor(colors));
}

// --- AllToolsView

AllToolsView::AllToolsView(AppModel *model, OpenTool openTool, OpenServiceTool openServiceTool, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_catalogue(model ? CatalogueService::of(*model) : nullptr)
    , m_openTool(std::move(openTool))
    , m_openServiceTool(std::move(openServiceTool))
{
    setObjectName(QStringLiteral("allTools"));
    scrollWithContent(*this);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_page = new QWidget(this);
    m_page->setObjectName(QStringLiteral("allTools.page"));
    m_page->setAutoFillBackground(true);
    auto *centre = new QHBoxLayout(m_page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *columns = new QWidget(m_page);
    // The column takes the whole width up to its maximum; beyond that the empty stretches on both
    // sides share the excess and keep it centred.
    columns->setMaximumWidth(kMaximumWidth);
    centre->addStretch(0);
    centre->addWidget(columns, 1);
    centre->addStretch(0);
    auto *stack = new QVBoxLayout(columns);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *main = new QWidget(columns);
    m_main = new QVBoxLayout(main);
    m_main->setContentsMargins(30, 40, 30, 16);
    m_main->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    // Without a model the English key itself is shown, so the view can be built with none.
    const auto text = [this](const char *english) {
        const QString key = QString::fromUtf8(english);
        return m_model ? m_model->localized(key) : key;
    };
    m_title = new QLabel(text("All tools"), main);
    m_title->setFont(uiFont(25, QFont::DemiBold));
    header->addWidget(m_title);
    header->addStretch(1);
    m_search = new QLineEdit(main);
    m_search->setObjectName(QStringLiteral("allTools.search"));
    m_search->setPlaceholderText(text("Search tools"));
    m_search->setAccessibleName(text("Search tools"));
    m_search->setFont(uiFont(12));
    m_search->setFixedSize(240, 32);
    // The field's icon is a button of its own to a screen reader.
    m_search->addAction(symbolIcon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition)
        ->setText(text("Search tools"));
    m_search->setClearButtonEnabled(false);
    m_search->setFrame(false);
    header->addWidget(m_search);
    m_main->addLayout(header);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &query) { setQuery(query); });

    m_introSlot = new QWidget(main);
    auto *introLayout = new QVBoxLayout(m_introSlot);
    introLayout->setContentsMargins(0, 0, 0, 0);
    m_main->addWidget(m_introSlot);

    m_chips = new QWidget(main);
    m_chips->setObjectName(QStringLiteral("allTools.groups"));
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    m_main->addWidget(m_chips);

    m_toolsArea = new QWidget(main);
    m_toolsArea->setObjectName(QStringLiteral("allTools.grid"));
    auto *toolsLayout = new QVBoxLayout(m_toolsArea);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    m_main->addWidget(m_toolsArea);
    stack->addWidget(main);

    m_services = new QWidget(columns);
    m_services->setObjectName(QStringLiteral("allTools.services"));
    auto *servicesLayout = new QVBoxLayout(m_services);
    servicesLayout->setContentsMargins(30, 0, 30, 44);
    servicesLayout->setSpacing(14);
    stack->addWidget(m_services);
    stack->addStretch(1);
    setWidget(m_page);

    if (m_catalogue) {
        // The catalogue affects all three parts: whether the intro offers "Try this", which groups
        // exist, and the tiles. Effects below change only the tiles.
        connect(m_catalogue, &CatalogueService::catalogChanged, this, [this] {
            rebuildIntro();
            rebuildChips();
            rebuildTools();
        });
        connect(m_catalogue, &CatalogueService::effectsChanged, this, &AllToolsView::rebuildTools);
    }
    if (m_model) {
        // The other services' tools follow the connected providers; another account loads the catalogue again.
        connect(m_model, &AppModel::providersChanged, this, [this] {
            rebuildTools();
            load();
        });
        connect(m_model, &AppModel::connectionStatusChanged, this, &AllToolsView::load);
        if (ProviderConnections *connections = ProviderConnections::of(*m_model))
            connect(connections, &ProviderConnections::serverInfoChanged, this, &AllToolsView::rebuildTools);
    }
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &AllToolsView::restyle);
    // The page is first built from what the catalogue already holds. load comes last, once the
    // widgets exist and the signals are connected, so no change it causes is missed.
    restyle();
    rebuildIntro();
    rebuildChips();
    rebuildTools();
    load();
}

// Starts loading the catalogue unless the current account scope was the last one asked for. It is
// connected to signals that may arrive often, so repeated calls must stay cheap.
void AllToolsView::load()
{
    if (!m_model || !m_catalogue)
        return;
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(*m_model);
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    const QString key = scope.value_or(QString());
    const QString previous = property("loadedScope").toString();
    // The validity test tells "never loaded" from "loaded without an account": both read as an
    // empty string, but only the second has the property set.
    if (property("loadedScope").isValid() && previous == key)
        return;
    // Recorded before the load starts, so a signal that arrives while it runs does not start a
    // second one for the same scope.
    setProperty("loadedScope", key);
    const QPointer<CatalogueService> catalogue = m_catalogue;
    // The pointer is a parameter and not a capture because the lambda object is gone after this
    // statement, while the coroutine keeps its parameters until it ends. The task is not awaited
    // and runs on by itself.
    [](QPointer<CatalogueService> catalogue) -> QCoro::Task<> {
        co_await catalogue->loadCatalogTools();
        // The service may have been destroyed during the wait, so the pointer is tested again.
        // Effects already present are not fetched anew.
        if (catalogue && catalogue->effects().empty())
            co_await catalogue->loadEffects(std::nullopt, 20, false);
    }(catalogue);
}

void AllToolsView::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    // Stored before the field is changed: setText emits textChanged, which calls this method
    // again, and that inner call then stops at the comparison above. The tiles are thus rebuilt
    // once, whether the query was typed or set by code.
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    rebuildTools();
}

void AllToolsView::setGroup(std::optional<QString> group)
{
    if (m_group == group)
        return;
    m_group = std::move(group);
    // Brings the chips in line when the group is set by code and not by a click. The "All" chip
    // has no "group" property and matches when no group is chosen. Since m_group already holds the
    // new value, a choice reported back from here would end at the first check.
    for (QAbstractButton *chip : groupChips()) {
        if (m_groupChoice && (chip->property("group").isNull() ? !m_group : m_group == chip->property("group").toString()))
            m_groupChoice->show(m_groupChoice->id(chip));
    }
    rebuildTools();
}

// Opens the tool a showcase item names, with the item's settings as prefill. An item without a
// tool, or with an id the catalogue does not have, does nothing.
void AllToolsView::tryShowcase(const ShowcaseItem &item)
{
    if (!item.tool || !m_catalogue || !m_model)
        return;
    const auto &tools = m_catalogue->catalogTools();
    const auto found = std::find_if(tools.begin(), tools.end(), [&](const CatalogTool &tool) { return tool.id == *item.tool; });
    if (found == tools.end())
        return;
    launchCatalogTool(*m_model, *found, item.settings);
}

std::vector<AllToolsTile *> AllToolsView::catalogueTiles() const
{
    std::vector<AllToolsTile *> tiles;
    for (AllToolsTile *tile : m_toolsArea->findChildren<AllToolsTile *>()) {
        // The tools area holds either catalogue tiles or destination tiles; the property set in
        // rebuildTools tells them apart, so it must be kept when tiles are made differently.
        if (tile->property("catalogTool").isValid())
            tiles.push_back(tile);
    }
    return tiles;
}

std::vector<AllToolsTile *> AllToolsView::destinationTiles() const
{
    std::vector<AllToolsTile *> tiles;
    for (AllToolsTile *tile : m_toolsArea->findChildren<AllToolsTile *>()) {
        if (tile->property("destination").isValid())
            tiles.push_back(tile);
    }
    return tiles;
}

std::vector<AllToolsTile *> AllToolsView::serviceTiles() const
{
    const QList<AllToolsTile *> found = m_services->findChildren<AllToolsTile *>();
    return {found.begin(), found.end()};
}

std::vector<QAbstractButton *> AllToolsView::groupChips() const
{
    const QList<QAbstractButton *> found = m_chips->findChildren<QAbstractButton *>();
    return {found.begin(), found.end()};
}

void AllToolsView::rebuildIntro()
{
    const bool hasTools = m_catalogue && !m_catalogue->catalogTools().empty();
    // An intro already in place is kept unless the catalogue has gone from empty to filled or
    // back, since that alone decides whether it offers "Try this". A catalogue that grows from 5
    // tools to 8 leaves it untouched.
    if (!m_model || (m_introSlot->layout()->count() > 0 && hasTools == m_introHadTools))
        return;
    m_introHadTools = hasTools;
    // takeAt hands over the item but does not delete its widget, so both are deleted here; the
    // same holds for the other rebuilds.
    while (QLayoutItem *item = m_introSlot->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    ShowcaseTile::TryThis tryThis;
    // No "Try this" before the catalogue has loaded.
    if (hasTools)
        tryThis = [this](const ShowcaseItem &item) { tryShowcase(item); };
    m_introSlot->layout()->addWidget(
        new SectionIntro(*m_model, QStringLiteral("tools"), false, std::nullopt, true, std::move(tryThis), m_introSlot));
}

void AllToolsView::rebuildChips()
{
    auto *row = static_cast<QHBoxLayout *>(m_chips->layout());
    delete m_groupChoice;
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList groups = m_catalogue ? m_catalogue->catalogGroups() : QStringList();
    m_chips->setVisible(!groups.isEmpty());
    if (groups.isEmpty())
        return;
    // One group shown at a time ("All" for none), the one shown chosen.
    auto *choice = new ExclusiveChoice(kGroupChoice, m_chips);
    // The group behind each chip, by choice id: "All" is id 0 with no group, and the first
    // catalogue group is id 1.
    std::vector<std::optional<QString>> chosen;
    const auto addChip = [&](const QString &label, const std::optional<QString> &group) {
        auto *chip = new GroupChip(label, m_chips);
        chip->setObjectName(QStringLiteral("allTools.group"));
        if (group)
            chip->setProperty("group", *group);
        // The id is the list's size before the push below, which makes it the index of this chip's
        // group. Moving the push up would shift every id by one.
        choice->addChoice(chip, int(chosen.size()));
        if (m_group == group)
            choice->show(int(chosen.size()));
        chosen.push_back(group);
        row->addWidget(chip);
    };
    addChip(m_model ? m_model->localized(QStringLiteral("All")) : QStringLiteral("All"), std::nullopt);
    for (const QString &group : groups)
        addChip(allTools::groupTitle(group, m_model), group);
    // Connected after the chips are added, so showing the current group above does not count as a
    // choice. The list is captured by value because the local one ends with this method.
    connect(choice, &ExclusiveChoice::chose, this, [this, chosen](int index) {
        if (index >= 0 && std::size_t(index) < chosen.size())
            setGroup(chosen[std::size_t(index)]);
    });
    m_groupChoice = choice;
    row->addStretch(1);
}

QGridLayout *AllToolsView::addGrid(QVBoxLayout *column)
{
    // The grid sits in a widget of its own, so deleting that widget in rebuildTools also deletes
    // the grid and the tiles parented to it.
    auto *holder = new QWidget(column->parentWidget());
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(holder);
    return grid;
}

// Replaces the tiles and service headings completely. The query filters catalogue and service
// tools, the group only catalogue tools, and destinations are shown whatever the query is.
void AllToolsView::rebuildTools()
{
    auto *toolsLayout = static_cast<QVBoxLayout *>(m_toolsArea->layout());
    auto *servicesLayout = static_cast<QVBoxLayout *>(m_services->layout());
    for (QVBoxLayout *layout : {toolsLayout, servicesLayout}) {
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    // These lists point to widgets just deleted, so they are emptied before restyle and relayGrids
    // go through them again.
    m_grids.clear();
    m_serviceHeadings.clear();

    // A named empty list gives the reference below something to bind to when there is no
    // catalogue.
    const std::vector<CatalogTool> none;
    const std::vector<CatalogTool> &catalog = m_catalogue ? m_catalogue->catalogTools() : none;
    const auto services = m_catalogue ? m_catalogue->catalogProviderTools()
                                      : std::vector<std::pair<MCPProvider, std::vector<MCPTool>>>{};

    // Three cases: catalogue tools get a grid even if the filter leaves none, an empty catalogue
    // without services gets the destinations, and an empty catalogue with services gets nothing
    // here. The first test looks at the unfiltered catalogue, so a search without results does not
    // bring up the destinations.
    if (!catalog.empty()) {
        Grid grid{addGrid(toolsLayout), {}, kToolColumn, kToolSpacing};
        for (const CatalogTool &tool : allTools::shownTools(catalog, m_query, m_group)) {
            auto *tile = new AllToolsTile(tool.icon, tool.title, tool.summary, tool.priceNote, false,
                grid.layout->parentWidget());
            tile->setObjectName(QStringLiteral("allTools.tool.") + tool.id);
            tile->setProperty("catalogTool", tool.id);
            // The tool is captured by value, as the filtered list it comes from is gone after the
            // loop.
            connect(tile, &QAbstractButton::clicked, this, [this, tool] {
                if (m_model)
                    launchCatalogTool(*m_model, tool, {});
            });
            grid.tiles.push_back(tile);
        }
        m_grids.push_back(std::move(grid));
    } else if (services.empty()) {
        Grid grid{addGrid(toolsLayout), {}, kDestinationColumn, kDestinationSpacing};
        const auto addDestination = [&](const QString &symbol, const QString &title, const QString &subtitle,
                                        AppTool tool, const QString &name) {
            auto *tile = new AllToolsTile(symbol, title, subtitle, std::nullopt, true, grid.layout->parentWidget());
            tile->setObjectName(QStringLiteral("allTools.destination.") + name);
            tile->setProperty("destination", name);
            connect(tile, &QAbstractButton::clicked, this, [this, tool] {
                if (m_openTool)
                    m_openTool(tool);
            });
            grid.tiles.push_back(tile);
        };
        // The effects tile opens the same destination as the image tile; its own name keeps the
        // two apart in object name and property.
        if (m_catalogue && !m_catalogue->effects().empty()) {
            const auto text = [this](const char *english) {
                const QString key = QString::fromUtf8(english);
                return m_model ? m_model->localized(key) : key;
            };
            addDestination(QStringLiteral("sparkles"), text("Effects"),
                text("Ready-made looks for a photo or a clip"), AppTool::image, QStringLiteral("effects"));
        }
        const std::vector<CreationKind> kinds =
            m_model ? m_model->configuration().ui.enabledCreationKinds : std::vector<CreationKind>{};
        for (const AppTool tool : allTools::destinations(kinds))
            addDestination(appToolSymbol(tool), appToolTitle(tool, m_model), appToolSubtitle(tool, m_model), tool,
                rawValue(tool));
        m_grids.push_back(std::move(grid));
    }
    // This has to come before the services are added: until then m_grids can hold only the grid of
    // this area, and later a service's grid would make an empty area visible.
    m_toolsArea->setVisible(!m_grids.empty());

    for (const auto &[provider, tools] : services) {
        auto *heading = new QLabel(provider.name, m_services);
        heading->setFont(uiFont(15, QFont::DemiBold));
        heading->setContentsMargins(0, 10, 0, 0);
        m_serviceHeadings.push_back(heading);
        // A heading stays even when the query leaves its service no tiles.
        servicesLayout->addWidget(heading);
        Grid grid{addGrid(servicesLayout), {}, kToolColumn, kToolSpacing};
        for (const MCPTool &tool : allTools::shownProviderTools(tools, m_query)) {
            auto *tile = new AllToolsTile(std::nullopt, identifierWords(tool.name), shownToolText(tool.description.value_or(QString())), std::nullopt,
                false, grid.layout->parentWidget());
            tile->setObjectName(QStringLiteral("allTools.serviceTool.") + tool.name);
            // The provider goes with the tool, since the tool alone does not say which service it
            // belongs to.
            connect(tile, &QAbstractButton::clicked, this, [this, provider = provider, tool] {
                if (m_openServiceTool)
                    m_openServiceTool(provider, tool);
            });
            grid.tiles.push_back(tile);
        }
        m_grids.push_back(std::move(grid));
    }
    m_services->setVisible(!services.empty());
    // New headings have no colour yet and new tiles no cell, so both passes must follow each
    // rebuild.
    restyle();
    relayGrids();
}

void AllToolsView::relayGrids()
{
    // The columns' width: the viewport within the widest the page goes, less the columns' side insets.
    const int available = std::min(viewport()->width(), kMaximumWidth) - 60;
    for (Grid &grid : m_grids) {
        // n columns need only n - 1 gaps, hence the spacing added to the available width. A
        // viewport of 1000 leaves 940, and (940 + 14) / (250 + 14) gives 3 columns; at the full
        // 1180 it is 1134 / 264, so 4. A width too small for one column still gets one, which also
        // keeps the divisions below valid.
        const int columns = std::max(1, (available + grid.spacing) / (grid.minimumColumn + grid.spacing));
        // Tiles leave their old cells first, as the same widgets are placed again; removeWidget
        // neither deletes nor hides them.
        for (AllToolsTile *tile : grid.tiles)
            grid.layout->removeWidget(tile);
        grid.layout->setHorizontalSpacing(grid.spacing);
        grid.layout->setVerticalSpacing(grid.spacing);
        // Fills row by row: with 3 columns, the tile at index 4 goes to row 1, column 1.
        for (int index = 0; index < int(grid.tiles.size()); ++index)
            grid.layout->addWidget(grid.tiles[index], index / columns, index % columns);
        for (int column = 0; column < columns; ++column)
            grid.layout->setColumnStretch(column, 1);
    }
}

// Sets the colours that are held in palettes. Tiles and chips are left out because they look up
// their colours each time they paint.
void AllToolsView::restyle()
{
    const ColorScheme colors = currentColorScheme();
    QPalette page = m_page->palette();
    page.setColor(QPalette::Window, namedColor(NamedColor::appBackground));
    m_page->setPalette(page);
    paintText(m_title, primaryColor(colors));
    for (QLabel *heading : m_serviceHeadings)
        paintText(heading, primaryColor(colors));
    QPalette field = m_search->palette();
    field.setColor(QPalette::Base, namedColor(NamedColor::appPanel));
    field.setColor(QPalette::Text, primaryColor(colors));
    field.setColor(QPalette::PlaceholderText, secondaryColor(colors));
    m_search->setPalette(field);
    m_search->setTextMargins(5, 0, 5, 0);
}

void AllToolsView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // Only a repaint is asked for; the palettes are set anew when Appearance reports another
    // colour scheme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void AllToolsView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Also reached when a vertical scroll bar appears or goes, since that resizes the viewport
    // from which the columns are counted.
    relayGrids();
}

} // namespace tessary
