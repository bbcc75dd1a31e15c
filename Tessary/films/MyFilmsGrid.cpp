/*
 * Shows the person's films as a grid of cards, newest first, and reads further pages as the view
 * nears the end of the cards. The shared lists hold the data: their change signal leads to
 * rebuild(), which matches the cards to the films and chooses which of the loading, empty and card
 * parts is visible. New cards resize the grid, the event filter sees that and queues
 * loadMoreIfNear(), and a page read there comes back through the same signal. The tile grid keeps
 * no cards of its own in this code but asks for them through callbacks that read m_cards, so that
 * list has to be current before the grid is told of a change.
 */
#include "Tessary/films/MyFilmsGrid.h"

#include "Tessary/films/FilmRows.h"
#include "Tessary/films/FilmsLoadFailure.h"
#include "Tessary/films/MyFilmsGridRules.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Quietly.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SquareGridLayout.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>

namespace tessary {

namespace {

constexpr int kSpacing = 14;
constexpr int kTextPadding = 10;
// How near the end of the cards the view may come before the next page is read.
constexpr int kNextPageReach = 480;

// Rounds only the upper corners: the rounded rectangle is made one radius too tall, then cut at
// the real lower edge. With height 100 and radius 12 it is 112 tall, its lower curves begin at
// 100, and the cut removes them whole.
QPainterPath roundedTop(const QRectF &bounds, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(bounds.adjusted(0, 0, 0, radius), radius, radius);
    QPainterPath box;
    box.addRect(bounds);
    return path.intersected(box);
}

} // namespace

MyFilmCard::MyFilmCard(StoryChatConversation film, std::function<QString(const QString &)> text, QWidget *parent)
    : QAbstractButton(parent)
    , m_film(std::move(film))
{
    setObjectName(QStringLiteral("myFilms.card"));
    // The grid holds the keyboard for every card.
    setFocusPolicy(Qt::NoFocus);
    // The grid gives every card its square cell.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setCursor(Qt::PointingHandCursor);
    setText(m_film.project.title);
    // The texts and the state are worked out once, from this copy of the film. A card is not
    // updated later: rebuild() replaces it when its film differs.
    m_details = myfilmsgrid::detailsLine(m_film, text);
    const myfilmsgrid::FilmState state = myfilmsgrid::filmState(m_film.project, text);
    m_ready = state.ready;
    m_progress = state.progress;
    m_stateLabel = state.label;
    setAccessibleName(m_film.project.title);
    setAccessibleDescription(m_stateLabel + QStringLiteral(" · ") + m_details);
    setToolTip(m_film.project.title);
    // A film without a poster address gets no image view, so the other methods test m_poster
    // before using it.
    if (const std::optional<QUrl> url = myfilmsgrid::posterURL(m_film)) {
        m_poster = new CachedImageView(kPosterMaxPixel, this);
        m_poster->setObjectName(QStringLiteral("myFilms.poster"));
        m_poster->setContentMode(ImageContentMode::fill);
        // Mouse events over the picture go to the card beneath, which is the button.
        m_poster->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Until it loads, and when it cannot, the card's own face (the title on the page colour) shows through.
        m_poster->setPlaceholderColor(Qt::transparent);
        m_poster->setURL(url);
    }
    // Painting looks up its colours afresh each time, so a repaint is all that a new colour scheme
    // needs here.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void MyFilmCard::setImagePipeline(ImagePipeline *pipeline)
{
    if (m_poster)
        m_poster->setPipeline(pipeline);
}

QRect MyFilmCard::posterRect() const
{
    // The text strip at the bottom has a fixed height and the poster gets the rest. A card shorter
    // than the strip yields a poster of height zero, not a negative one.
    return QRect(0, 0, width(), std::max(0, height() - kTextHeight));
}

void MyFilmCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_poster) {
        m_poster->setGeometry(posterRect());
        // The poster is a child widget and is not clipped by the card's painted corners, so it
        // gets a mask of its own. The mask is in the poster's coordinates and depends on its size,
        // hence the new one at each resize.
        QRegion mask(roundedTop(QRectF(m_poster->rect()), kRadius).toFillPolygon().toPolygon());
        m_poster->setMask(mask);
    }
}

void MyFilmCard::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath card;
    // The half-pixel inset lets the one-pixel outline drawn along this same path at the end fill
    // whole pixels. On a card 200 wide the path runs from 0.5 to 199.5, so the line covers 0 to 1
    // and 199 to 200.
    card.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(card, namedColor(NamedColor::appCard, scheme));

    // The poster's place: the title on the page colour, under the picture once it is there.
    const QRectF poster(posterRect());
    painter.fillPath(roundedTop(poster.adjusted(0.5, 0.5, -0.5, 0), kRadius), namedColor(NamedColor::appBackground, scheme));
    if (!m_poster || !m_poster->hasImage()) {
        painter.setPen(secondaryColor(scheme));
        painter.setFont(uiFont(15, QFont::DemiBold));
        painter.drawText(poster.adjusted(14, 14, -14, -14), Qt::AlignCenter | Qt::TextWordWrap, m_film.project.title);
    }

    // The title, the length and format, where the film stands.
    const QRectF textBox(kTextPadding, poster.bottom() + 8, bounds.width() - 2 * kTextPadding, kTextHeight - 12);
    const QFont titleFont = uiFont(13, QFont::DemiBold);
    const QFont smallFont = uiFont(11);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal smallHeight = QFontMetricsF(smallFont).height();
    painter.setFont(titleFont);
    painter.setPen(primaryColor(scheme));
    painter.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(titleFont).elidedText(m_film.project.title, Qt::ElideRight, textBox.width()));
    painter.setFont(smallFont);
    // Each line starts below the measured height of the one before, so the rows follow the fonts.
    // With a poster ending at 200, a title 16 high and small text 13 high, the title starts at
    // 208, the details at 226 and the state at 240.
    const qreal second = textBox.top() + titleHeight + 2;
    painter.setPen(secondaryColor(scheme));
    painter.drawText(QRectF(textBox.left(), second, textBox.width(), smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(smallFont).elidedText(m_details, Qt::ElideRight, textBox.width()));
    const qreal third = second + smallHeight + 1;
    const QColor stateColor = m_ready ? namedColor(NamedColor::appMint, scheme) : namedColor(NamedColor::appAccent, scheme);
    const qreal dot = 6;
    painter.setPen(Qt::NoPen);
    painter.setBrush(stateColor);
    painter.drawEllipse(QRectF(textBox.left(), third + (smallHeight - dot) / 2, dot, dot));
    painter.setPen(secondaryColor(scheme));
    const QRectF stateBox(textBox.left() + dot + 6, third, textBox.width() - dot - 6, smallHeight);
    painter.drawText(stateBox, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(smallFont).elidedText(m_stateLabel, Qt::ElideRight, stateBox.width()));

    // A film being made shows how far its footage has come, along the poster's lower edge.
    if (!m_ready) {
        const QRectF track(0, poster.bottom() - 3, bounds.width(), 3);
        painter.fillRect(track, withOpacity(primaryColor(scheme), 0.12));
        painter.fillRect(QRectF(track.left(), track.top(), track.width() * m_progress, track.height()), stateColor);
    }
    if (isDown() || underMouse()) {
        painter.setPen(QPen(withOpacity(primaryColor(scheme), isDown() ? 0.35 : 0.18), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(card);
    }
}

MyFilmsGrid::MyFilmsGrid(AppModel &model, std::function<void(const StoryChatConversation &film)> openFilm, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_lists(StoryChatLists::of(model))
    , m_openFilm(std::move(openFilm))
{
    setObjectName(QStringLiteral("myFilms"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_heading = plainWrappedLabel(uiFont(17, QFont::DemiBold), this, "myFilms.heading");
    column->addWidget(m_heading);

    m_loadingRow = new QWidget(this);
    m_loadingRow->setFixedHeight(48);
    auto *loadingLine = new QHBoxLayout(m_loadingRow);
    loadingLine->setContentsMargins(0, 0, 0, 0);
    m_loading = new FilmBusyIndicator(m_loadingRow);
    m_loading->setObjectName(QStringLiteral("myFilms.loading"));
    loadingLine->addWidget(m_loading, 0, Qt::AlignCenter);
    column->addWidget(m_loadingRow);

    // The failure rows receive a lookup function, not finished text, so they can fetch their words
    // again when the language changes.
    m_failure = new FilmsLoadFailure(m_lists, [this](const char *key) { return text(QString::fromUtf8(key)); }, this);
    column->addWidget(m_failure);

    m_empty = plainWrappedLabel(uiFont(13), this, "myFilms.empty");
    column->addWidget(m_empty);

    m_grid = new TileGrid(this);
    m_grid->setObjectName(QStringLiteral("myFilms.grid"));
    m_layout = new SquareGridLayout(myfilmsgrid::kMinimumCardWidth, kSpacing, m_grid);
    m_layout->setContentsMargins(0, 0, 0, 0);
    TileGrid::Source source;
    // The callbacks read m_cards when they are called, so the source is set once here and stays
    // valid through every rebuild.
    source.count = [this] { return int(m_cards.size()); };
    // Answers null for an index outside the current cards, which the callbacks below turn into an
    // empty string, an empty rectangle or no action.
    const auto cardAt = [this](int index) -> MyFilmCard * {
        return index >= 0 && std::size_t(index) < m_cards.size() ? m_cards[std::size_t(index)] : nullptr;
    };
    // The key is built from the film's id, not its position, so it stays with the film when a
    // newer one moves it along.
    source.key = [cardAt](int index) -> QString {
        const MyFilmCard *card = cardAt(index);
        return card ? QStringLiteral("film ") + card->film().id : QString();
    };
    source.name = [cardAt](int index) -> QString {
        const MyFilmCard *card = cardAt(index);
        return card ? card->film().project.title : QString();
    };
    source.description = [cardAt](int index) -> QString {
        const MyFilmCard *card = cardAt(index);
        return card ? card->accessibleDescription() : QString();
    };
    source.rect = [cardAt](int index) -> QRect {
        const MyFilmCard *card = cardAt(index);
        return card ? card->geometry() : QRect();
    };
    source.tile = [cardAt](int index) -> QWidget * { return cardAt(index); };
    source.open = [this, cardAt](int index) {
        if (const MyFilmCard *card = cardAt(index); card && m_openFilm)
            m_openFilm(card->film());
    };
    source.ringRadius = MyFilmCard::kRadius;
    m_grid->setSource(std::move(source));
    column->addWidget(m_grid);
    // Cards that grow (a page came) or a view that changes size may bring the end within reach.
    m_grid->installEventFilter(this);

    // A second failure row, for pages after the first. It stands below the cards, where the
    // missing page would have appeared.
    m_moreFailure = new FilmsLoadFailure(m_lists, [this](const char *key) { return text(QString::fromUtf8(key)); }, this,
        FilmsLoadFailure::Page::later);
    column->addWidget(m_moreFailure);

    if (m_lists)
        connect(m_lists, &StoryChatLists::storyChatFilmsChanged, this, &MyFilmsGrid::rebuild);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &MyFilmsGrid::retranslate);
    // Has to come last: it fills in the texts and calls rebuild(), which uses the rows, the layout
    // and the grid made above.
    retranslate();
}

QString MyFilmsGrid::text(const QString &key) const
{
    // The keys are the English texts themselves, so without a model the grid still shows readable
    // words.
    return m_model ? m_model->localized(key) : key;
}

void MyFilmsGrid::setImagePipeline(ImagePipeline *pipeline)
{
    // Remembered as well as passed on, because rebuild() gives it to the cards it makes later.
    m_pipeline = pipeline;
    for (MyFilmCard *card : m_cards)
        card->setImagePipeline(pipeline);
}

// Also serves a change of colour scheme, since the label colours are written into style sheets and
// have to be set again. The heading comes before the grid's accessible name, which is read from
// it.
void MyFilmsGrid::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_heading->setText(text(QStringLiteral("Your films")));
    m_heading->setStyleSheet(textColorRule(primaryColor(scheme)));
    m_grid->setAccessibleName(m_heading->text());
    m_empty->setText(text(QStringLiteral("No films yet: pick a director above to make your first")));
    m_empty->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_failure->retranslate();
    m_moreFailure->retranslate();
    rebuild();
}

void MyFilmsGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

bool MyFilmsGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The check is queued, not run here, because the grid is still in the middle of its resize; by
    // the time the call runs, the surrounding layout has had a chance to settle. The event itself
    // is passed on unchanged.
    if (watched == m_grid && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &MyFilmsGrid::loadMoreIfNear, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Matches the cards to the current films by id, reusing a card only when its whole film is equal.
// If the cards are A, B, C and the list becomes D, A, changed B, C, then A and C are kept, D and
// the new B get fresh cards, and the old B is removed.
void MyFilmsGrid::rebuild()
{
    const myfilmsgrid::GridFace face = myfilmsgrid::gridFace(m_lists);
    m_loadingRow->setVisible(face == myfilmsgrid::GridFace::loading);
    m_failure->follow();
    m_moreFailure->follow();
    m_empty->setVisible(face == myfilmsgrid::GridFace::empty);
    m_grid->setVisible(face == myfilmsgrid::GridFace::cards);

    // Stands in for the films when there are no lists, so the rest of the method runs as for an
    // empty list.
    static const std::vector<StoryChatConversation> none;
    const std::vector<StoryChatConversation> films =
        myfilmsgrid::newestFirst(m_lists ? m_lists->storyChatFilms() : none);
    // A card whose film is unchanged stays (its poster with it); the others go once their own events are over.
    std::map<QString, MyFilmCard *> kept;
    for (MyFilmCard *card : m_cards)
        kept.emplace(card->film().id, card);
    // This deletes only the layout's items; the cards themselves remain children of the grid. The
    // layout is emptied because adding the cards again in list order is what sets their places.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    std::vector<MyFilmCard *> cards;
    cards.reserve(films.size());
    const auto lookup = [this](const QString &key) { return text(key); };
    for (const StoryChatConversation &film : films) {
        MyFilmCard *card = nullptr;
        if (auto found = kept.find(film.id); found != kept.end() && found->second->film() == film) {
            card = found->second;
            // What is still in `kept` after the loop has no place in the new list, so a reused
            // card has to leave it or it would be deleted below.
            kept.erase(found);
        } else {
            card = new MyFilmCard(film, lookup, m_grid);
            card->setImagePipeline(m_pipeline);
            // The click carries the film's id and looks up the card when it happens. The return
            // straight after the call means the loop does not read m_cards again once the callback
            // has run, which matters if opening a film causes a rebuild.
            connect(card, &QAbstractButton::clicked, this, [this, id = film.id] {
                for (MyFilmCard *each : m_cards) {
                    if (each->film().id == id && m_openFilm) {
                        m_openFilm(each->film());
                        return;
                    }
                }
            });
        }
        m_layout->addWidget(card);
        // A child added to a parent already on screen stays hidden until it is shown explicitly.
        card->show();
        cards.push_back(card);
    }
    for (auto &[id, card] : kept) {
        // Deletion waits for the event loop, so the card is hidden now to keep it from being seen
        // among the new ones.
        card->hide();
        card->deleteLater();
    }
    // The new list is in place before the grid is notified, as its callbacks answer from m_cards.
    m_cards = std::move(cards);
    m_grid->itemsChanged();
}

// Finds the nearest scroll area around the grid. It is looked up at each show because the grid may
// have been given another parent since the last one.
void MyFilmsGrid::followScrollArea()
{
    QScrollArea *area = nullptr;
    for (QWidget *each = parentWidget(); each && !area; each = each->parentWidget())
        area = qobject_cast<QScrollArea *>(each);
    // Leaving early for the same area also prevents a second set of connections, which would run
    // the check twice for one movement.
    if (area == m_scrollArea)
        return;
    // Cuts only the old bar's connections to this grid; other listeners of that bar keep theirs.
    if (m_scrollArea)
        m_scrollArea->verticalScrollBar()->disconnect(this);
    m_scrollArea = area;
    if (area) {
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &MyFilmsGrid::loadMoreIfNear);
        // The range changes when the content grows or shrinks, even if the bar's value stays put,
        // so the end can come near without any scrolling.
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &MyFilmsGrid::loadMoreIfNear);
    }
}

void MyFilmsGrid::loadMoreIfNear()
{
    // A hidden grid has no useful position on screen, and the card area is hidden whenever another
    // part is shown in its place.
    if (!m_lists || !isVisible() || !m_grid->isVisible())
        return;
    QWidget *view = m_scrollArea ? m_scrollArea->viewport() : window();
    // The lower edge of the cards is measured in the view's coordinates, so scrolling is already
    // accounted for. A grid 2000 tall whose top lies at -1100 ends at 900; in a view 600 high, 300
    // remain below the edge, which is less than the reach of 480.
    const int cardsBottom = m_grid->mapTo(view, QPoint(0, m_grid->height())).y();
    if (!myfilmsgrid::wantsNextPage(m_lists, cardsBottom, view->height(), kNextPageReach))
        return;
    QPointer<StoryChatLists> lists = m_lists;
    // The task holds a guarded pointer of its own and tests it when it runs, so lists that have
    // gone by then are not called.
    m_readSlot.start([lists](CancellationToken) -> QCoro::Task<> {
        if (lists)
            co_await awaitQuietly(lists->loadStoryChatFilms(true));
    });
}

void MyFilmsGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done before the check at the end, which measures against the scroll area found here and
    // falls back to the window when there is none.
    followScrollArea();
    // Nothing read yet for this account (and nothing under way): the grid asks for the first page itself.
    if (m_lists && !m_lists->storyChatFilmsRead() && !m_lists->storyChatFilmsLoading() && !m_lists->storyChatFilmsFailed()) {
        QPointer<StoryChatLists> lists = m_lists;
        m_readSlot.start([lists](CancellationToken) -> QCoro::Task<> {
            if (lists)
                co_await awaitQuietly(lists->loadStoryChatFilms(false));
        });
    }
    loadMoreIfNear();
}

} // namespace tessary
