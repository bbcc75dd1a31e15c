/*
 * Draws the library's search field, kind picker, card size slider and service and order menus, and
 * ties them to one shared LibraryQuery. Control runs in a circle: a widget writes the user's
 * choice to the query, and the query's viewStateChanged brings it back through
 * LibraryToolbar::refresh, which sets the widgets from the query. The toolbar also drives the
 * picker, which passes the choice on to its segments. Fixed texts are set in retranslate and
 * colours in restyle, both run once at construction and again on language and palette changes.
 */
#include "Tessary/library/ui/LibraryToolbar.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kKindChoice{"library.kind", "My work: the kind of work shown (All, Images, Videos, Sounds)"};

namespace texts = librarytoolbartexts;

// The order on screen, left to right. A kind's position here is also the index the picker hands to
// ExclusiveChoice and gets back from it.
constexpr LibraryKindFilter kKinds[] = {
    LibraryKindFilter::all, LibraryKindFilter::images, LibraryKindFilter::videos, LibraryKindFilter::audio};
constexpr LibrarySortOrder kOrders[] = {LibrarySortOrder::newest, LibrarySortOrder::oldest, LibrarySortOrder::title};

constexpr int kSearchWidth = 270;
constexpr int kSearchHeight = 36;
constexpr qreal kSearchRadius = 11;
// The picker's measures fit together: radius 11 less the inset of 3 gives the segment radius 8, so
// the corners run parallel, and a segment height of 30 plus 3 above and below gives 36, the height
// of the search field. Change one and the others must follow.
constexpr qreal kPickerRadius = 11;
constexpr qreal kSegmentRadius = 8;
constexpr int kSegmentHeight = 30;
constexpr int kSegmentPadding = 12;
constexpr int kPickerInset = 3;
constexpr int kSliderWidth = 90;

// Translates the toolbar's fixed texts through the application alone. Kinds, orders and the
// service caption go through the localized function given to the constructor, when there is one.
QString text(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The search field's box: the surface colour under a hairline of the primary colour at 6 %.
class SearchBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn half a pixel inside the widget, so the 1 px outline falls on whole pixels: at 270
        // wide its sides run along 0.5 and 269.5. On the bare edge, half of the line would be cut
        // off and the rest blurred.
        const QPainterPath shape = roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSearchRadius);
        painter.fillPath(shape, namedColor(NamedColor::appCard, currentColorScheme()));
        painter.setPen(QPen(withOpacity(primaryColor(currentColorScheme()), 0.06), 1));
        painter.drawPath(shape);
    }
};

} // namespace

// The wording in the order menu, in English, which doubles as the key for translation. The switch
// has no default, so a compiler can warn when an order is added without a title; a value outside
// the enum gives an empty string.
QString librarySortTitle(LibrarySortOrder order)
{
    switch (order) {
    case LibrarySortOrder::newest:
        return QStringLiteral("Newest first");
    case LibrarySortOrder::oldest:
        return QStringLiteral("Oldest first");
    case LibrarySortOrder::title:
        return QStringLiteral("Title A–Z");
    }
    return {};
}

// The shorter wording for the toolbar button: for the title order the menu says "Title A–Z" and
// the button "A–Z".
QString librarySortShortTitle(LibrarySortOrder order)
{
    switch (order) {
    case LibrarySortOrder::newest:
        return QStringLiteral("Newest");
    case LibrarySortOrder::oldest:
        return QStringLiteral("Oldest");
    case LibrarySortOrder::title:
        return QStringLiteral("A–Z");
    }
    return {};
}

// --- LibraryKindSegment

LibraryKindSegment::LibraryKindSegment(LibraryKindFilter kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not focused by a click, so choosing a kind with the mouse leaves the
    // keyboard where it was, for example in the search field.
    setFocusPolicy(Qt::TabFocus);
    // The chosen kind is checked to a screen reader too: the picker's one choice, which follows the query.
    setCheckable(true);
}

// Sets the look only. Painting reads m_selected and not the button's checked state, so a clicked
// segment is drawn as chosen once the picker's refresh has found its kind in the query.
void LibraryKindSegment::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

QSize LibraryKindSegment::sizeHint() const
{
    // Wide enough for the semibold title, so that selecting a segment does not move its neighbours.
    const QFontMetrics metrics(uiFont(11, QFont::DemiBold));
    // A semibold title 40 px wide gives 40 + 2 * 12 = 64 px, by 30 px high.
    return {metrics.horizontalAdvance(text()) + 2 * kSegmentPadding, kSegmentHeight};
}

// Uses the same shape as the fill, so a click in a cut-off corner does not choose the segment.
bool LibraryKindSegment::hitButton(const QPoint &position) const
{
    return roundedRect(QRectF(rect()), kSegmentRadius).contains(position);
}

void LibraryKindSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected)
        painter.fillPath(roundedRect(QRectF(rect()), kSegmentRadius), namedColor(NamedColor::appCard, currentColorScheme()));
    painter.setFont(uiFont(11, m_selected ? QFont::DemiBold : QFont::Medium));
    painter.setPen(m_selected ? primaryColor(currentColorScheme()) : namedColor(NamedColor::appMutedText, currentColorScheme()));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- LibraryKindPicker

LibraryKindPicker::LibraryKindPicker(LibraryQuery &query, std::function<QString(const QString &)> localized,
    QWidget *parent)
    : QWidget(parent)
    , m_query(&query)
    , m_localized(std::move(localized))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPickerInset, kPickerInset, kPickerInset, kPickerInset);
    row->setSpacing(kPickerInset);
    m_choice = new ExclusiveChoice(kKindChoice, this);
    for (const LibraryKindFilter kind : kKinds) {
        auto *segment = new LibraryKindSegment(kind, this);
        segment->setObjectName(QStringLiteral("LibraryKindSegment.") + rawValue(kind));
        // The size before push_back is the index this segment is about to get, so the ids run 0,
        // 1, 2, 3 and match m_segments. Moving push_back above this line would shift each id by
        // one.
        m_choice->addChoice(segment, int(m_segments.size()));
        row->addWidget(segment);
        m_segments.push_back(segment);
    }
    // Only writes to the query; the segments are redrawn when refresh runs. An index outside the
    // list is ignored.
    connect(m_choice, &ExclusiveChoice::chose, this, [this](int index) {
        if (m_query && index >= 0 && std::size_t(index) < m_segments.size())
            m_query->setSelectedKind(m_segments[std::size_t(index)]->kind());
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    retranslate();
    refresh();
}

// Copies the query's kind to the segments: the choice object gets the index to show, and each
// segment learns whether it is drawn as chosen. Without a query no segment is drawn as chosen.
void LibraryKindPicker::refresh()
{
    for (std::size_t index = 0; index < m_segments.size(); ++index) {
        const bool selected = m_query && m_query->selectedKind() == m_segments[index]->kind();
        if (selected)
            m_choice->show(int(index));
        m_segments[index]->setSelected(selected);
    }
}

void LibraryKindPicker::retranslate()
{
    setAccessibleName(text(texts::kMediaType));
    for (LibraryKindSegment *segment : m_segments) {
        // The kind's raw value serves as the translation key here, and as the end of the segment's
        // object name in the constructor.
        const QString title = rawValue(segment->kind());
        segment->setText(m_localized ? m_localized(title) : applicationText(title));
        segment->setAccessibleName(segment->text());
    }
}

void LibraryKindPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(QRectF(rect()), kPickerRadius), withOpacity(primaryColor(currentColorScheme()), 0.045));
}

// --- LibraryToolbar

LibraryToolbar::LibraryToolbar(LibraryQuery &query, std::function<QString(const QString &)> localized, QWidget *parent)
    : QWidget(parent)
    , m_query(&query)
    , m_localized(std::move(localized))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // Search field.
    m_searchBox = new SearchBox(this);
    m_searchBox->setObjectName(QStringLiteral("LibraryToolbar.search"));
    m_searchBox->setFixedSize(kSearchWidth, kSearchHeight);
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->setSpacing(9);
    m_glass = new QLabel(m_searchBox);
    m_search = new QLineEdit(m_searchBox);
    m_search->setObjectName(QStringLiteral("LibraryToolbar.searchField"));
    m_search->setFrame(false);
    m_search->setFont(uiFont(12));
    m_clearSearch = new QToolButton(m_searchBox);
    m_clearSearch->setObjectName(QStringLiteral("LibraryToolbar.clearSearch"));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setCursor(Qt::PointingHandCursor);
    m_clearSearch->setIconSize(QSize(13, 13));
    searchRow->addWidget(m_glass);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clearSearch);
    row->addWidget(m_searchBox);
    // Runs for typing and also when refresh replaces the text. The clear button follows the text
    // itself, so it is right even without a query.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &typed) {
        if (m_query)
            m_query->setSearchText(typed);
        m_clearSearch->setVisible(!typed.isEmpty());
    });
    // Clears the query and not the field; the field empties when viewStateChanged brings refresh
    // round.
    connect(m_clearSearch, &QToolButton::clicked, this, [this] {
        if (m_query)
            m_query->setSearchText(QString());
    });

    // Media type.
    m_kindPicker = new LibraryKindPicker(query, m_localized, this);
    row->addWidget(m_kindPicker);

    row->addSpacing(12);
    // Takes all the spare width, keeping search and kind at the left and card size, service and
    // order at the right.
    row->addStretch(1);

    // Card size.
    m_cardSizeRow = new QWidget(this);
    auto *sizeRow = new QHBoxLayout(m_cardSizeRow);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(6);
    m_smallCards = new QLabel(m_cardSizeRow);
    m_cardSize = new QSlider(Qt::Horizontal, m_cardSizeRow);
    m_cardSize->setObjectName(QStringLiteral("LibraryToolbar.cardSize"));
    // The range is set before valueChanged is connected below. Raising the minimum can move the
    // slider from its initial 0, and with the connection in place that move would overwrite the
    // query's card width.
    m_cardSize->setRange(int(kLibraryTileWidthMinimum), int(kLibraryTileWidthMaximum));
    m_cardSize->setFixedWidth(kSliderWidth);
    m_largeCards = new QLabel(m_cardSizeRow);
    sizeRow->addWidget(m_smallCards);
    sizeRow->addWidget(m_cardSize);
    sizeRow->addWidget(m_largeCards);
    row->addWidget(m_cardSizeRow);
    connect(m_cardSize, &QSlider::valueChanged, this, [this](int width) {
        if (m_query)
            m_query->setTileWidth(width);
    });

    // Service and order menus, read afresh at each opening.
    m_service = new QToolButton(this);
    m_service->setObjectName(QStringLiteral("LibraryToolbar.service"));
    m_serviceMenu = new QMenu(m_service);
    m_sort = new QToolButton(this);
    m_sort->setObjectName(QStringLiteral("LibraryToolbar.sort"));
    m_sortMenu = new QMenu(m_sort);
    for (const auto &[button, menu] : {std::pair{m_service, m_serviceMenu}, std::pair{m_sort, m_sortMenu}}) {
        button->setAutoRaise(true);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(13, 13));
        button->setFont(uiFont(11, QFont::Medium));
        button->setMenu(menu);
        row->addWidget(button);
    }
    connect(m_serviceMenu, &QMenu::aboutToShow, this, &LibraryToolbar::fillServiceMenu);
    connect(m_sortMenu, &QMenu::aboutToShow, this, &LibraryToolbar::fillSortMenu);

    connect(&query, &LibraryQuery::viewStateChanged, this, &LibraryToolbar::refresh);
    // These come last because they touch the child widgets made above. retranslate ends in
    // refresh, so the toolbar shows the query's present state without waiting for a first signal.
    restyle();
    retranslate();
}

void LibraryToolbar::focusSearch()
{
    // With the shortcut reason QLineEdit also selects its text, so typing replaces the earlier
    // search.
    m_search->setFocus(Qt::ShortcutFocusReason);
}

QString LibraryToolbar::localized(const QString &key) const
{
    return m_localized ? m_localized(key) : applicationText(key);
}

void LibraryToolbar::refresh()
{
    if (!m_query)
        return;
    // Sets the text only when it differs, since setText moves the cursor to the end and drops the
    // undo history, which would disturb someone typing in the middle of a word.
    if (m_search->text() != m_query->searchText())
        m_search->setText(m_query->searchText());
    m_clearSearch->setVisible(!m_query->searchText().isEmpty());
    m_kindPicker->refresh();
    // Silences the slider until the function returns. Otherwise setValue would send its rounded,
    // range-limited value back to the query: a width of 212.6 would come back as 213.
    const QSignalBlocker quiet(m_cardSize);
    m_cardSize->setValue(int(std::lround(m_query->tileWidth())));
    // No chosen provider shows as the "all services" text. A single & in a button's text marks a
    // shortcut letter and vanishes, so "A&B" is set as "A&&B" to read "A&B".
    m_service->setText(
        localized(m_query->selectedProvider().value_or(QString::fromUtf8(texts::kAllServices))).replace(u'&', QStringLiteral("&&")));
    m_sort->setText(localized(librarySortShortTitle(m_query->sortOrder())));
}

void LibraryToolbar::retranslate()
{
    m_search->setPlaceholderText(text(texts::kSearchPlaceholder));
    m_search->setAccessibleName(text(texts::kSearchPlaceholder));
    m_clearSearch->setToolTip(text(texts::kClearSearch));
    m_clearSearch->setAccessibleName(text(texts::kClearSearch));
    m_cardSizeRow->setToolTip(text(texts::kCardSize));
    m_cardSize->setAccessibleName(text(texts::kCardSize));
    m_service->setToolTip(text(texts::kFilterByService));
    m_sort->setToolTip(text(texts::kSortLibrary));
    m_kindPicker->retranslate();
    // Needed at the end because the service and order captions are translated there.
    refresh();
}

void LibraryToolbar::restyle()
{
    const ColorScheme colors = currentColorScheme();
    const QColor muted = namedColor(NamedColor::appMutedText, colors);
    // The colour is drawn into the pixmap, so a palette change needs new ones; a repaint alone
    // would keep the old colour.
    m_glass->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), muted).pixmap(12, 12));
    m_clearSearch->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), muted));
    m_smallCards->setPixmap(symbolIcon(QStringLiteral("square.grid.3x3"), secondaryColor(colors)).pixmap(10, 10));
    m_largeCards->setPixmap(symbolIcon(QStringLiteral("square.grid.2x2"), secondaryColor(colors)).pixmap(12, 12));
    m_service->setIcon(symbolIcon(QStringLiteral("point.3.filled.connected.trianglepath.dotted")));
    m_sort->setIcon(symbolIcon(QStringLiteral("arrow.up.arrow.down")));
    // Starts from the field's own palette to leave its other roles alone. The transparent base
    // lets the box painted by SearchBox show through.
    QPalette field = m_search->palette();
    field.setColor(QPalette::Base, Qt::transparent);
    field.setColor(QPalette::Text, primaryColor(colors));
    field.setColor(QPalette::PlaceholderText, muted);
    m_search->setPalette(field);
    update();
}

void LibraryToolbar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void LibraryToolbar::fillServiceMenu()
{
    // Runs on aboutToShow at each opening, so the previous entries must go first or the list would
    // repeat.
    m_serviceMenu->clear();
    if (!m_query)
        return;
    QAction *all = m_serviceMenu->addAction(localized(QString::fromUtf8(texts::kAllServices)));
    // An empty optional means no filter by service, which refresh shows as the "all services"
    // caption.
    connect(all, &QAction::triggered, this, [this] {
        if (m_query)
            m_query->setSelectedProvider(std::nullopt);
    });
    const QStringList names = m_query->providerNames();
    if (!names.isEmpty())
        m_serviceMenu->addSeparator();
    for (const QString &name : names) {
        // The service's own name, as the pieces carry it.
        QAction *choice = m_serviceMenu->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        // Captures the plain name, not the entry's text with doubled ampersands, so the query
        // receives the name exactly as providerNames gave it.
        connect(choice, &QAction::triggered, this, [this, name] {
            if (m_query)
                m_query->setSelectedProvider(name);
        });
    }
}

void LibraryToolbar::fillSortMenu()
{
    m_sortMenu->clear();
    if (!m_query)
        return;
    // A choice: the order in force checked, as drawn and as a screen reader reads it.
    auto *choices = new QActionGroup(m_sortMenu);
    for (const LibrarySortOrder order : kOrders) {
        QAction *choice = m_sortMenu->addAction(localized(librarySortTitle(order)));
        choice->setCheckable(true);
        choice->setChecked(order == m_query->sortOrder());
        choices->addAction(choice);
        // Listens to triggered, which comes from a user's choice and not from the setChecked
        // above, so filling the menu does not write to the query.
        connect(choice, &QAction::triggered, this, [this, order] {
            if (m_query)
                m_query->setSortOrder(order);
        });
    }
}

} // namespace tessary
