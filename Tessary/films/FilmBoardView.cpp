/*
 * Draws the board of one film: a summary bar, a failure line, the world cards, the linked world's
 * entries and a row for making a new world. The state lives in FilmBoard; its changed signal leads
 * to redraw, which reads the board afresh and sets texts, visibility and enabled states from it.
 * Clicks go the other way, into the board's start functions. redraw rebuilds cards only when the
 * lists differ from m_shownWorlds and m_shownEntities, which restyle clears to force new ones.
 * Showing the view starts the first load.
 */
#include "Tessary/films/FilmBoardView.h"

#include "Tessary/films/FilmBoard.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Picture loads: at most this many pixels on the longer side.
constexpr double kEntryPicturePixels = 640;

// Plain text is set on purpose: names and descriptions come from the service, and a QLabel left to
// detect the format would render markup in them. With a null parent the label belongs to nobody
// until a layout or a parent widget takes it.
QLabel *label(const QFont &font, QWidget *parent, bool wrap = true)
{
    auto *made = new QLabel(parent);
    made->setFont(font);
    made->setWordWrap(wrap);
    made->setTextFormat(Qt::PlainText);
    return made;
}

// The square picture of an entry: the primary colour at 5 % in rounded corners, the picture fitted inside it once it
// has loaded (nothing while it loads, after a failure or without an address).
class EntityPicture final : public QWidget {
public:
    EntityPicture(std::optional<QUrl> url, QWidget *parent) : QWidget(parent), m_url(std::move(url))
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Ties the height to the width the layout gives, so the picture stays square as the columns of
    // the grid grow and shrink: 170 wide asks for 170 high.
    [[nodiscard]] int heightForWidth(int width) const override { return width; }
    [[nodiscard]] QSize sizeHint() const override { return QSize(150, 150); }
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

protected:
    // The load waits until the widget is shown, so a card that is never shown fetches nothing.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (!m_url || m_started)
            return;
        // Set before the load and never reset, so hiding and showing the card again does not load
        // twice; it also means that a failed load is not tried again by this widget. A rebuilt
        // card starts anew.
        m_started = true;
        m_load.start(*m_url, kEntryPicturePixels, [this](std::optional<QImage> image) {
            // After a failure m_picture stays null, and paintEvent goes on drawing the tinted
            // square alone.
            if (image && !image->isNull()) {
                m_picture = QPixmap::fromImage(*image);
                update();
            }
        });
    }

    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = Appearance::instance().colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The layout may give a size that is not square; the shorter side then counts and the
        // square sits at the top left.
        const int side = std::min(width(), height());
        const QRect square(0, 0, side, side);
        QPainterPath corners;
        corners.addRoundedRect(QRectF(square), 10, 10);
        // The clip comes before the fill and the picture, so that both get the rounded corners.
        painter.setClipPath(corners);
        painter.fillRect(square, withOpacity(primaryColor(scheme), 0.05));
        if (!m_picture.isNull())
            drawPicture(painter, square, m_picture, ImageContentMode::fit);
    }

private:
    std::optional<QUrl> m_url;
    bool m_started = false;
    QPixmap m_picture;
    CachedImageLoad m_load;
};

} // namespace

// --- The grid

AdaptiveCardGrid::AdaptiveCardGrid(int minimumColumnWidth, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_minimumColumnWidth(minimumColumnWidth)
    , m_spacing(spacing)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(spacing);
}

// The most columns that fit at their minimum width. n columns need n * minimum + (n - 1) *
// spacing, which solved for n gives the division below. With 230 and 12, a width of 714 gives 726
// / 242 = 3, while 713 gives 2. A grid without a width yet gives 12 / 242 = 0, raised to 1, since
// arrange divides by the result.
int AdaptiveCardGrid::columnsFor(int width, int minimumColumnWidth, int spacing)
{
    if (minimumColumnWidth <= 0)
        return 1;
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

// Replaces the whole content and takes ownership of the new cards. The old ones are all scheduled
// for deletion, so a card already in the grid must not be passed in again.
void AdaptiveCardGrid::setCards(const QList<QWidget *> &cards)
{
    // Later: the press that asked for the change may come from one of them.
    for (QWidget *card : std::as_const(m_cards)) {
        // Hidden at once, because the deletion waits for the event loop and the old card would
        // otherwise show among the new ones until then.
        card->hide();
        card->deleteLater();
    }
    m_cards = cards;
    for (QWidget *card : std::as_const(m_cards))
        card->setParent(this);
    m_columns = 0;
    // Called directly, without the comparison of resizeEvent: the cards are new even when the
    // number of columns is not.
    arrange(columnsFor(width(), m_minimumColumnWidth, m_spacing));
}

void AdaptiveCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width(), m_minimumColumnWidth, m_spacing);
    // Within the same number of columns the layout widens the cards by itself; the cards are
    // placed again only when a column is gained or lost.
    if (columns != m_columns)
        arrange(columns);
}

void AdaptiveCardGrid::arrange(int columns)
{
    // takeAt hands over the layout item, which the caller must delete; the card in it is a child
    // of this widget and lives on.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    // Runs over the old columns as well as the new ones. Going from 4 columns to 2 sets the
    // stretch of columns 2 and 3 back to 0; left at 1 they would keep a share of the width while
    // empty.
    for (int column = 0; column < std::max(columns, m_columns); ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
    m_columns = columns;
    for (qsizetype index = 0; index < m_cards.size(); ++index) {
        // Fills row by row: with 3 columns the card at index 5 goes to row 1, column 2.
        m_grid->addWidget(m_cards[index], int(index / columns), int(index % columns));
        // Needed for new cards, as setParent in setCards leaves a widget hidden.
        m_cards[index]->show();
    }
}

// --- The cards

FilmWorldCard::FilmWorldCard(const FilmWorld &world, QWidget *parent)
    : QFrame(parent)
    , m_world(world)
    , m_name(label(uiFont(13.5, QFont::DemiBold), this))
    , m_status(label(uiFont(10.5, QFont::Medium), this, false))
    , m_description(label(uiFont(11.5), this))
    , m_count(label(uiFont(11), this, false))
    , m_link(new TessaryButton(ButtonKind::secondary, this))
{
    setObjectName(QStringLiteral("FilmWorldCard"));
    setMinimumHeight(110);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(m_name, 1, Qt::AlignTop);
    title->addWidget(m_status, 0, Qt::AlignTop);
    column->addLayout(title);
    m_name->setText(world.name);
    m_description->setText(world.description);
    // Hidden explicitly, so that showing the card later does not bring back an empty label and its
    // spacing.
    m_description->setVisible(!world.description.isEmpty());
    column->addWidget(m_description);
    column->addWidget(m_count);
    m_link->setLabelSize(13);
    column->addWidget(m_link, 0, Qt::AlignLeft);
    // Takes up the spare height when a taller card in the same row stretches this one, keeping the
    // content at the top.
    column->addStretch(1);
    // Hands out the card's own copy of the world, so the receiver needs no index into a list that
    // may have been replaced since.
    connect(m_link, &QPushButton::clicked, this, [this] { emit linkRequested(m_world); });
}

// Sets the part of the card that changes while its world stays the same. The view calls this on
// every redraw, also right after making the card, which has no status or button text before.
// `entries` counts the entries of the linked world and is shown on that card alone. `text` looks
// up a translation, so the card needs no model.
void FilmWorldCard::present(bool linked, qsizetype entries, bool offersLink, bool busy,
    const std::function<QString(const char *)> &text)
{
    m_linked = linked;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_name->setStyleSheet(textColorRule(primaryColor(scheme)));
    m_description->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_count->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_status->setText(linked ? text("Linked") : text("Not linked"));
    m_status->setStyleSheet(textColorRule(linked ? namedColor(NamedColor::appMint, scheme) : secondaryColor(scheme)));
    m_count->setVisible(linked);
    if (linked) {
        // One entry has a text of its own; 0 and 2 or more take the plural, as in "0 entries". The
        // text is looked up with its placeholder still in it, because that form is the key; the
        // number goes in afterwards.
        m_count->setText(entries == 1 ? text("1 entry")
                                      : text("%lld entries").replace(QLatin1String("%lld"), QString::number(entries)));
    }
    // The view passes `offersLink` only while the film has no linked world, so linking removes the
    // button from all cards and not just from the linked one.
    m_link->setVisible(!linked && offersLink);
    m_link->setText(text("Link this world"));
    m_link->setToolTip(text("Free. Generates nothing and can be changed later."));
    m_link->setEnabled(!busy);
    // The outline drawn in paintEvent depends on m_linked, so the frame has to be painted again.
    QFrame::update();
}

void FilmWorldCard::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward on each side, so the 1 pixel outline lies wholly inside the widget: on a
    // card 230 wide its centre runs from 0.5 to 229.5 and its edges from 0 to 230.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_linked ? QPen(withOpacity(namedColor(NamedColor::appMint, scheme), 0.35), 1) : Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::appCard, scheme));
    painter.drawRoundedRect(frame, 13, 13);
}

// Everything, colours included, is set here once. There is no counterpart to
// FilmWorldCard::present, so a changed entry or colour scheme needs a new card.
FilmWorldEntityCard::FilmWorldEntityCard(const FilmWorldEntity &entity, QWidget *parent)
    : QFrame(parent)
    , m_entity(entity)
    , m_picture(new EntityPicture(entity.image, this))
    , m_lock(new QLabel(this))
{
    setObjectName(QStringLiteral("FilmWorldEntityCard"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(m_picture);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    QLabel *name = label(uiFont(13, QFont::DemiBold), this, false);
    name->setText(entity.name);
    name->setStyleSheet(textColorRule(primaryColor(scheme)));
    nameRow->addWidget(name, 0, Qt::AlignVCenter);
    m_lock->setPixmap(symbolIcon(QStringLiteral("lock.fill"), SymbolTone::secondary).pixmap(10, 10));
    m_lock->setVisible(entity.locked);
    nameRow->addWidget(m_lock, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    QLabel *kind = label(uiFont(11), this, false);
    kind->setObjectName(QStringLiteral("FilmWorldEntityCard.kind"));
    kind->setText(entity.kind);
    kind->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    column->addWidget(kind);
    // The label is made only when there is something to show, as the text cannot change during the
    // life of the card.
    if (!entity.description.isEmpty()) {
        QLabel *description = label(uiFont(11), this);
        description->setText(entity.description);
        description->setStyleSheet(textColorRule(secondaryColor(scheme)));
        column->addWidget(description);
    }
    column->addStretch(1);
}

void FilmWorldEntityCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::appCard, Appearance::instance().colorScheme()));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

// --- The board

FilmBoardView::FilmBoardView(AppModel &model, QString storyboardID, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_board(new FilmBoard(model, std::move(storyboardID), this))
    , m_scroll(new QScrollArea(this))
    , m_bar(new StepSummaryBar)
    , m_failure(label(uiFont(11), nullptr))
    , m_progress(nullptr)
    , m_worldsBlock(new QWidget)
    , m_worldGrid(new AdaptiveCardGrid(230, 12))
    , m_noWorlds(label(uiFont(12), nullptr))
    , m_entries(new QWidget)
    , m_entriesHeading(label(uiFont(13, QFont::DemiBold), nullptr))
    , m_entityGrid(new AdaptiveCardGrid(170, 12))
    , m_noEntries(label(uiFont(12), nullptr))
    , m_newWorldRow(new QWidget)
    , m_newWorldName(new QLineEdit)
    , m_create(new TessaryButton(ButtonKind::secondary))
{
    // The widgets made without a parent in the initializer list get one below, when a layout
    // already installed on its widget takes them in.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    scrollWithContent(*m_scroll);
    // The page follows the width of the viewport, which is what sends the grids their resize
    // events and lets them choose their columns; there is no scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);
    auto *page = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(26, 22, 26, 22);
    column->setSpacing(16);
    column->addWidget(m_bar);

    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setObjectName(QStringLiteral("FilmBoardView.failure"));
    column->addWidget(m_failure);

    auto *spinnerBox = new QWidget(page);
    auto *spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->setContentsMargins(0, 8, 0, 0);
    auto *spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 0, spinnerBox);
    spinner->setFixedSize(16, 16);
    spinnerRow->addWidget(spinner);
    spinnerRow->addStretch(1);
    // The box and not the spinner itself is kept, so hiding it also removes its top margin from
    // the column.
    m_progress = spinnerBox;
    column->addWidget(m_progress);

    auto *worlds = new QVBoxLayout(m_worldsBlock);
    worlds->setContentsMargins(0, 0, 0, 0);
    worlds->setSpacing(0);
    worlds->addWidget(m_worldGrid);
    worlds->addWidget(m_noWorlds);
    column->addWidget(m_worldsBlock);

    auto *entries = new QVBoxLayout(m_entries);
    entries->setContentsMargins(0, 4, 0, 0);
    entries->setSpacing(12);
    entries->addWidget(m_entriesHeading);
    entries->addWidget(m_entityGrid);
    entries->addWidget(m_noEntries);
    column->addWidget(m_entries);

    auto *row = new QHBoxLayout(m_newWorldRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_newWorldName->setMaximumWidth(320);
    m_newWorldName->setObjectName(QStringLiteral("FilmBoardView.newWorldName"));
    row->addWidget(m_newWorldName, 1, Qt::AlignVCenter);
    m_create->setLabelSize(13);
    row->addWidget(m_create, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(m_newWorldRow);
    column->addStretch(1);
    // The page goes in with its layout already filled, as QScrollArea expects; from here on the
    // scroll area owns it.
    m_scroll->setWidget(page);

    connect(m_board, &FilmBoard::changed, this, &FilmBoardView::redraw);
    connect(m_board, &FilmBoard::worldCreated, m_newWorldName, &QLineEdit::clear);
    // Each keystroke redraws, because the Create button depends on the typed name. The cards
    // survive this, as the lists they were made from have not changed. Clearing the field after a
    // creation comes through here too.
    connect(m_newWorldName, &QLineEdit::textChanged, this, &FilmBoardView::redraw);
    // Return only ends the editing: a world is made from the button alone.
    connect(m_newWorldName, &QLineEdit::returnPressed, m_newWorldName, &QWidget::clearFocus);
    // The condition is checked again at the click, since the enabled state of the button dates
    // from the last redraw.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_board->canCreateWorld(m_newWorldName->text()))
            m_board->startCreateWorld(m_newWorldName->text());
    });
    followColorScheme(this, [this](ColorScheme) { restyle(); });
}

// The English text is itself the key of the translation and is what gets shown when m_model is
// null.
QString FilmBoardView::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

// The cast is unchecked and rests on redraw putting nothing but FilmWorldCards into m_worldGrid.
// The pointers belong to the grid and should not be kept past the next rebuild.
QList<FilmWorldCard *> FilmBoardView::worldCards() const
{
    QList<FilmWorldCard *> cards;
    for (QWidget *card : m_worldGrid->cards())
        cards.append(static_cast<FilmWorldCard *>(card));
    return cards;
}

// The same holds for m_entityGrid, which redraw fills with FilmWorldEntityCards.
QList<FilmWorldEntityCard *> FilmBoardView::entityCards() const
{
    QList<FilmWorldEntityCard *> cards;
    for (QWidget *card : m_entityGrid->cards())
        cards.append(static_cast<FilmWorldEntityCard *>(card));
    return cards;
}

void FilmBoardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the view again does not reload a board that has its content or is fetching it. If
    // the first load failed, the next showing tries again.
    if (!m_board->loaded() && !m_board->loading())
        m_board->start();
}

void FilmBoardView::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_failure->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    m_noWorlds->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_noEntries->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_entriesHeading->setStyleSheet(textColorRule(primaryColor(scheme)));
    // The cards take the colours of the appearance when they are made.
    m_shownWorlds.clear();
    // With both remembered lists empty, the comparisons in redraw find a difference wherever there
    // are cards, and these are made again in the new colours.
    m_shownEntities.clear();
    redraw();
}

// Brings the whole view in line with the board and may run at any time and as often as needed. The
// cards must be rebuilt before present runs over them, since new cards depend on it for their
// status and button.
void FilmBoardView::redraw()
{
    const FilmBoard &board = *m_board;
    // May be null for a linked film, when the linked id is not among the listed worlds. Hence the
    // separate isLinked: visibility follows the id, while `linked` serves only for the name, with
    // a general wording in its place.
    const FilmWorld *linked = board.linkedWorld();
    const bool isLinked = board.linkedWorldID().has_value();

    StepSummaryBarModel bar;
    bar.title = text("Film board");
    bar.subtitle = text("A world keeps what lives longer than one film: recurring characters, places and props with "
                        "their canonical look. Films linked to the same world share it, so an episode starts with the "
                        "cast and places of the previous one.");
    bar.subtitleHelp = bar.subtitle;
    // Before the first completed load the link is unknown, so the bar shows no fields instead of
    // claiming "not linked".
    if (board.loaded()) {
        StepSummaryBarModel::Field world;
        world.id = QStringLiteral("world");
        world.label = text("World");
        world.value = linked ? linked->name : isLinked ? text("Linked world") : text("not linked");
        StepSummaryBarModel::Field entries;
        entries.id = QStringLiteral("entries");
        entries.label = text("Entries");
        entries.value = QString::number(board.entities().size());
        bar.fields = {world, entries};
    }
    StepSummaryBarModel::Action refresh;
    refresh.id = QStringLiteral("refresh");
    refresh.label = text("Refresh");
    refresh.disabled = !board.canRefresh();
    // The closure goes into the bar's model and may outlive this call, so it holds a QPointer and
    // asks canRefresh again when run.
    refresh.run = [board = QPointer<FilmBoard>(m_board)] {
        if (board && board->canRefresh())
            board->refresh();
    };
    bar.more = {refresh};
    m_bar->setModel(std::move(bar));

    // Shown whether or not the board has loaded, so a failed refresh puts its message above the
    // content read earlier.
    const std::optional<QString> failure = board.shownFailure();
    m_failure->setVisible(failure.has_value());
    m_failure->setText(failure.value_or(QString()));
    // The spinner belongs to the first load. A later one leaves the content in place and shows
    // only in the disabled Refresh.
    m_progress->setVisible(!board.loaded() && board.loading() && !board.failure());

    m_worldsBlock->setVisible(board.loaded());
    // The entries and the row for a new world exclude each other: a linked film shows its entries,
    // an unlinked one offers to make a world.
    m_entries->setVisible(board.loaded() && isLinked);
    m_newWorldRow->setVisible(board.loaded() && !isLinked);

    const std::vector<FilmWorld> worlds = board.shownWorlds();
    // Compares every field and the order, so a renamed world rebuilds the cards, and so does a
    // link that moves a world to the front. If the linked world already stood first the cards
    // stay, and present below changes their status.
    if (worlds != m_shownWorlds) {
        m_shownWorlds = worlds;
        QList<QWidget *> cards;
        for (const FilmWorld &world : worlds) {
            auto *card = new FilmWorldCard(world);
            // The card is the sender, so the connection goes when the card is deleted. The busy
            // check covers a click that arrives after an action began.
            connect(card, &FilmWorldCard::linkRequested, m_board, [this](const FilmWorld &chosen) {
                if (!m_board->busy())
                    m_board->startLink(chosen);
            });
            cards.append(card);
        }
        m_worldGrid->setCards(cards);
    }
    const auto lookup = [this](const char *english) { return text(english); };
    // Runs on every redraw, as busy, the link and the number of entries can change without a
    // change in the worlds. The linked id is dereferenced only after isLinked has confirmed it.
    for (FilmWorldCard *card : worldCards())
        card->present(isLinked && card->world().id == *board.linkedWorldID(), qsizetype(board.entities().size()),
            !isLinked, board.busy(), lookup);
    m_worldGrid->setVisible(!worlds.empty());
    m_noWorlds->setVisible(worlds.empty());
    m_noWorlds->setText(text("Your account has no worlds yet. Create one and link this film to it; the world starts "
                             "empty and nothing is generated."));

    // The placeholder is part of the key, so the name is put in after the lookup.
    m_entriesHeading->setText(text("In %@").replace(QLatin1String("%@"), linked ? linked->name : text("the linked world")));
    // Entry cards hold nothing that changes apart from their entry, so the comparison alone
    // decides and no further update follows.
    if (board.entities() != m_shownEntities) {
        m_shownEntities = board.entities();
        QList<QWidget *> cards;
        for (const FilmWorldEntity &entity : m_shownEntities)
            cards.append(new FilmWorldEntityCard(entity));
        m_entityGrid->setCards(cards);
    }
    m_entityGrid->setVisible(!m_shownEntities.empty());
    m_noEntries->setVisible(m_shownEntities.empty());
    m_noEntries->setText(text("This world has no entries yet. Pin a frame as a world view from a scene's menu, or "
                              "import the film's cast into the world on the web."));

    m_newWorldName->setPlaceholderText(text("Name of a new world"));
    // A placeholder disappears once something is typed; the accessible name keeps the field named
    // for screen readers.
    m_newWorldName->setAccessibleName(m_newWorldName->placeholderText());
    m_create->setText(text("Create world"));
    m_create->setToolTip(text("Free. Generates nothing and can be changed later."));
    // Follows the typed name as well as the board's state, and is up to date because both
    // textChanged and changed lead here.
    m_create->setEnabled(board.canCreateWorld(m_newWorldName->text()));
}

} // namespace tessary
