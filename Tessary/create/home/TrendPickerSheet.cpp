/*
 * Lists the catalogue's trends as cards and reports the slug of the one clicked. Coming on screen
 * asks the catalogue to load when it has no trends yet, and the catalogue's change signal then
 * rebuilds the grid from scratch. The sheet keeps no trend list of its own: the cards and the
 * waiting bar follow from what the catalogue holds at each rebuild. Without a model or a catalogue
 * it stays empty with the bar showing.
 */
#include "Tessary/create/home/TrendPickerSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Four cards of 150 px with three gaps of 14 px take 642 px, which fits the 716 px left between
// the sheet's 22 px margins. A wider card or another column has to be checked against that.
constexpr int kColumns = 4;

} // namespace

TrendPickerSheet::TrendPickerSheet(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("TrendPickerSheet"));
    setFixedSize(760, 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(model.localized(QStringLiteral("Make the same")), this);
    title->setFont(uiFont(17, QFont::DemiBold));
    titles->addWidget(title);
    auto *line = new QLabel(model.localized(QStringLiteral("Pick a trend and make it with your own photo")), this);
    line->setFont(uiFont(12));
    QPalette secondary = line->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
    line->setPalette(secondary);
    titles->addWidget(line);
    header->addLayout(titles);
    header->addStretch(1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("TrendPickerSheet.close"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
    close->setAccessibleName(model.localized(QStringLiteral("Close")));
    close->setToolTip(close->accessibleName());
    connect(close, &QToolButton::clicked, this, &TrendPickerSheet::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    // A shortcut on the sheet itself, so Escape works whichever of its children has focus.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TrendPickerSheet::closeRequested);

    m_waiting = new QProgressBar(this);
    // A range of 0 to 0 shows movement without a percentage.
    m_waiting->setRange(0, 0);
    m_waiting->setTextVisible(false);
    m_waiting->setMinimumHeight(6);
    column->addWidget(m_waiting);

    auto *scroller = makeVerticalScrollArea(this);
    m_grid = new QWidget(scroller);
    m_cards = new QGridLayout(m_grid);
    m_cards->setContentsMargins(0, 4, 0, 4);
    m_cards->setHorizontalSpacing(14);
    m_cards->setVerticalSpacing(16);
    m_cards->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroller->setWidget(m_grid);
    column->addWidget(scroller, 1);

    // The catalogue may already hold trends from earlier, for which no signal will come, so the
    // direct rebuild below fills the grid at once. Both have to follow the creation of m_waiting
    // and m_cards, which rebuild uses.
    if (CatalogueService *catalogue = CatalogueService::of(model))
        connect(catalogue, &CatalogueService::trendsChanged, this, &TrendPickerSheet::rebuild);
    rebuild();
}

// Reads the cards back from the layout, so the result is in trend order and reflects the latest
// rebuild. The pointers go stale at the next one, which replaces every card.
std::vector<ShelfCard *> TrendPickerSheet::cards() const
{
    std::vector<ShelfCard *> found;
    for (int index = 0; index < m_cards->count(); ++index) {
        if (auto *card = qobject_cast<ShelfCard *>(m_cards->itemAt(index)->widget()))
            found.push_back(card);
    }
    return found;
}

bool TrendPickerSheet::isWaiting() const
{
    // Asks for the explicit hidden flag rather than isVisible(), which would be false for as long
    // as the sheet itself is not on screen.
    return !m_waiting->isHidden();
}

// Loading is tied to showing and not to construction, so reopening the sheet asks again after a
// load that brought nothing. With trends already known no request is made.
void TrendPickerSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    if (catalogue && catalogue->trends().empty())
        catalogue->loadTrends();
}

// Throws all cards away and builds them anew; nothing is matched with the earlier cards.
void TrendPickerSheet::rebuild()
{
    // takeAt hands over the layout item but not its widget, so each is released separately. The
    // card is hidden at once, because deleteLater leaves it alive until control returns to the
    // event loop and it would otherwise linger under the new cards. Deferred deletion also lets a
    // card finish handling its own signal.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    const std::vector<AppTrend> trends = catalogue ? catalogue->trends() : std::vector<AppTrend>{};
    int index = 0;
    for (const AppTrend &trend : trends) {
        const QString caption = trendCardCaption(trend, AppLanguage::current(), [this](const QString &text) {
            return m_model ? m_model->localized(text) : text;
        });
        auto *card = new ShelfCard(trend.previewPoster, trend.previewVideo, QSize(150, 210), trend.title, caption, m_grid);
        card->setObjectName(QStringLiteral("TrendPickerSheet.trend"));
        card->setToolTip(trend.tagline);
        // The slug is captured by value, since the trend list is local to this method and gone by
        // the time of a click.
        connect(card, &QAbstractButton::clicked, this, [this, slug = trend.slug] { emit picked(slug); });
        // Fills row by row: index 5 lands in row 1, column 1.
        m_cards->addWidget(card, index / kColumns, index % kColumns, Qt::AlignTop | Qt::AlignLeft);
        ++index;
    }
    // An empty list counts as waiting, whether the load is still on its way or gave no trends.
    m_waiting->setVisible(trends.empty());
}

} // namespace tessary
