/*
 * Shows the films of a StudioFilms source as cards, either on one sideways scrolling line with
 * paging chevrons or, after "Show all", in a grid. Both containers are made once in the
 * constructor, and `rebuild` fills one of them from scratch whenever the source changes or the
 * mode is switched. `m_films` and `m_cards` are filled together in the same order, so one index
 * serves both. A click on a card does not open the film here but emits `editRequested`, and the
 * owner answers through `setOpening`, which disables the cards while a film is opening.
 */
#include "Tessary/editstudio/projects/EditStudioFilmRow.h"

#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/kit/StudioSpinner.h"
#include "Tessary/editstudio/projects/StudioFilms.h"
#include "Tessary/editstudio/projects/StudioStartCards.h"
#include "Tessary/editstudio/projects/StudioStartRules.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/RoundButtonSetup.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessary::editstudio {

namespace {

// Used both for the button's size and in `placeChevrons`, so the two cannot drift apart.
constexpr int kChevronSide = 30;
// Width over height, about 1.61: a poster 180 wide is 112 high.
constexpr qreal kPosterAspect = 180.0 / 112.0;

// A paging chevron: its symbol in white on a dark round ground.
class ChevronButton final : public QPushButton {
public:
    ChevronButton(QString symbol, QWidget *parent)
        : QPushButton(parent)
        , m_symbol(std::move(symbol))
    {
        setUpRoundButton(*this, kChevronSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Black at 140 of 255, a little over half opaque, so the poster underneath shows through
        // and the white symbol stays readable.
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawEllipse(QRectF(rect()));
        drawStudioSymbol(painter, QRectF(rect()), m_symbol, 13, Qt::white);
    }

private:
    QString m_symbol;
};

// Keeps one poster load with the card it draws into.
class PosterLoad final : public QObject {
public:
    using QObject::QObject;
    // Lives in a QObject so that it can be made a child of the card's content and end with it when
    // `rebuild` deletes the card.
    CachedImageLoad load;
};

} // namespace

EditStudioFilmRow::EditStudioFilmRow(StudioFilms &films, std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent)
    , m_source(&films)
    , m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("studio.start.films"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_loading = new QWidget(this);
    auto *loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addStretch(1);
    loading->addWidget(new StudioSpinner(m_loading));
    loading->addWidget(new StudioLabel(QStringLiteral("Loading your films…"), uiFont(12), StudioColor::mutedGrey,
                                       m_loading));
    loading->addStretch(1);
    column->addWidget(m_loading);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new StudioLabel(QStringLiteral("Your films"), uiFont(15, QFont::DemiBold),
                                      StudioColor::strongText, m_header));
    header->addStretch(1);
    m_showAllButton = new QPushButton(m_header);
    m_showAllButton->setObjectName(QStringLiteral("studio.start.films.showAll"));
    m_showAllButton->setFlat(true);
    m_showAllButton->setFont(uiFont(12, QFont::DemiBold));
    m_showAllButton->setCursor(Qt::PointingHandCursor);
    QPalette coral = m_showAllButton->palette();
    coral.setColor(QPalette::ButtonText, studioColor(StudioColor::accentCoral, this));
    m_showAllButton->setPalette(coral);
    connect(m_showAllButton, &QPushButton::clicked, this, [this] { setShowAll(!m_showAll); });
    header->addWidget(m_showAllButton);
    column->addWidget(m_header);

    m_line = new QScrollArea(this);
    m_line->setObjectName(QStringLiteral("studio.start.films.line"));
    scrollWithContent(*m_line);
    m_line->setFrameShape(QFrame::NoFrame);
    m_line->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_line->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_line->setWidgetResizable(true);
    m_line->viewport()->setAutoFillBackground(false);
    m_lineCards = new QWidget(m_line);
    m_lineCards->setAutoFillBackground(false);
    auto *cards = new QHBoxLayout(m_lineCards);
    cards->setContentsMargins(0, 0, 0, 4);
    cards->setSpacing(14);
    m_line->setWidget(m_lineCards);
    // The page reveals cards when it scrolls vertically; cards that come into view by sideways
    // scrolling are revealed from here.
    connect(m_line->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { revealStudioCards(m_lineCards); });
    column->addWidget(m_line);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("studio.start.films.grid"));
    // Not stored: the grid installs itself as the layout of `m_grid`, and `rebuild` reaches it
    // through `m_grid->layout()`.
    new StudioGrid(kCardWidth, m_grid, StudioGridSpacing{200, 14, 16});
    column->addWidget(m_grid);
    column->addStretch(1);

    // The chevrons belong to no layout, since they lie over the line of cards; `placeChevrons`
    // positions them by hand.
    m_previous = new ChevronButton(QStringLiteral("chevron.backward"), this);
    m_previous->setObjectName(QStringLiteral("studio.start.films.previous"));
    m_previous->setAccessibleName(studioText(QStringLiteral("Previous films")));
    m_next = new ChevronButton(QStringLiteral("chevron.forward"), this);
    m_next->setObjectName(QStringLiteral("studio.start.films.next"));
    m_next->setAccessibleName(studioText(QStringLiteral("More films")));
    connect(m_previous, &QPushButton::clicked, this, [this] { page(-kStudioRowPage); });
    connect(m_next, &QPushButton::clicked, this, [this] { page(kStudioRowPage); });

    connect(m_source, &StudioFilms::changed, this, &EditStudioFilmRow::rebuild);
    // The source may already hold films, and no signal would announce those, so the first build is
    // done directly.
    rebuild();
}

void EditStudioFilmRow::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    m_opening = opening;
    // Covers the cards that exist now; those made by a later `rebuild` read `m_opening` in
    // `makeCard`.
    for (StudioOpenCard *card : std::as_const(m_cards))
        card->setDisabled(opening);
}

void EditStudioFilmRow::setShowAll(bool showAll)
{
    m_showAll = showAll;
    // Cards sit in one container at a time, so switching the mode makes them anew in the other.
    rebuild();
}

void EditStudioFilmRow::page(int step)
{
    m_first = studioRowPage(m_first, step, int(m_films.size()));
    // With no cards there is nothing to scroll to, and in the grid the line is hidden, so no
    // animation starts.
    if (m_first < 0 || m_first >= m_cards.size() || m_showAll)
        return;
    QScrollBar *bar = m_line->horizontalScrollBar();
    auto *scroll = new QPropertyAnimation(bar, "value", this);
    scroll->setDuration(250);
    scroll->setEasingCurve(QEasingCurve::InOutQuad);
    // The line has no left margin, so a card's x is the scroll value that brings it to the left
    // edge. Near the end the scroll bar stops at its maximum, and the card then stays further
    // right.
    scroll->setEndValue(m_cards[m_first]->x());
    scroll->start(QAbstractAnimation::DeleteWhenStopped);
}

void EditStudioFilmRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // `reload` is a callable that may be unset, so it is tested along with the source itself.
    if (!m_source || !m_source->reload || !m_source->state().available)
        return;
    const StudioFilms::State &state = m_source->state();
    // A missing thumbnail counts as a reason to load again, so showing the row can fill in
    // pictures as well as an empty list.
    const bool lacksPicture = std::any_of(m_films.begin(), m_films.end(),
                                          [](const StoryboardProject &film) { return !film.thumbnailURL; });
    if (state.projects.empty() || lacksPicture) {
        // The source is a parameter and not a capture: parameters are kept in the coroutine's
        // frame, while a capture would vanish with this temporary lambda at the first suspension.
        [](QPointer<StudioFilms> source) -> QCoro::Task<> {
            auto loading = source->reload();
            co_await loading;
        }(m_source);
    }
}

void EditStudioFilmRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChevrons();
}

void EditStudioFilmRow::placeChevrons()
{
    const QRect line = m_line->geometry();
    // 60 px of room below lifts them above the line's middle.
    const int y = line.top() + (line.height() - 60 - kChevronSide) / 2;
    // For a line at y 100 that is 200 high, y is 100 + (200 - 60 - 30) / 2 = 155. A line lower
    // than 90 px would give a y above its top, so the line's top is the limit.
    m_previous->move(line.left() + 4, std::max(line.top(), y));
    m_next->move(line.right() - 4 - kChevronSide, std::max(line.top(), y));
    // Raised so that the scroll area, a sibling, cannot cover them.
    m_previous->raise();
    m_next->raise();
}

// Deletes all cards and makes them again from the current state, then sets what is visible.
// Pointers to cards must not be kept across a call.
void EditStudioFilmRow::rebuild()
{
    const StudioFilms::State state = m_source ? m_source->state() : StudioFilms::State();
    m_films = state.available ? studioRowFilms(state.projects) : std::vector<StoryboardProject>();
    // Both containers are emptied, because after a change of mode the old cards are in the one no
    // longer used.
    for (QLayout *layout : {m_grid->layout(), m_lineCards->layout()}) {
        while (QLayoutItem *item = layout->takeAt(0)) {
            // `takeAt` hands over the layout item but not its widget, so both are deleted. The
            // stretch at the end of the line has no widget, and deleting null does nothing.
            delete item->widget();
            delete item;
        }
    }
    m_cards.clear();
    setVisible(state.available);
    const bool any = !m_films.empty();
    // The spinner is for a first load; films already listed stay visible while the source loads
    // again.
    m_loading->setVisible(!any && state.loading);
    m_header->setVisible(any);
    m_showAllButton->setText(studioText(m_showAll ? QStringLiteral("Show less") : QStringLiteral("Show all")));
    m_line->setVisible(any && !m_showAll);
    m_grid->setVisible(any && m_showAll);
    QLayout *target = m_showAll ? m_grid->layout() : m_lineCards->layout();
    for (const StoryboardProject &film : m_films) {
        StudioOpenCard *card = makeCard(film);
        target->addWidget(card);
        m_cards.append(card);
    }
    if (!m_showAll)
        static_cast<QHBoxLayout *>(m_lineCards->layout())->addStretch(1);
    const bool chevrons = any && !m_showAll && studioRowChevronsShown(int(m_films.size()));
    m_previous->setVisible(chevrons);
    m_next->setVisible(chevrons);
    // The line is as tall as a card and the room under it (its layout is not measured before it is shown).
    m_line->setFixedHeight(any ? m_cards.front()->sizeHint().height() + m_lineCards->layout()->contentsMargins().bottom()
                               : 0);
    setMinimumHeight(state.available && m_source->reservesSpace() ? kReservedHeight : 0);
    // Comes after the line's height is set, because the chevrons' position is worked out from it.
    placeChevrons();
}

StudioOpenCard *EditStudioFilmRow::makeCard(const StoryboardProject &film)
{
    auto *well = new StudioPosterWell(QStringLiteral("sparkles.tv"), 20, kPosterAspect);
    auto *content = new StudioCardContent(well, kCardWidth);
    // The size is fixed before the texts are set, so a long title cannot make one card larger than
    // its neighbours.
    content->setFixedSize(content->sizeHint());
    // One clip has its own text; any other count uses the plural, so 0 reads "0 clips" and 3 reads
    // "3 clips".
    content->setTexts(film.title, film.videoCount == 1
                                      ? studioText(QStringLiteral("1 clip"))
                                      : editlab::EditLabTexts::format(QStringLiteral("%lld clips"), {film.videoCount}));
    auto *card = new StudioOpenCard(m_clock, film.title, content);
    card->setObjectName(QStringLiteral("studio.start.film"));
    card->setDisabled(m_opening);
    connect(card, &StudioOpenCard::hoverLookChanged, well, &StudioPosterWell::setHovered);
    // The film is captured by value, since `m_films` is replaced by each `rebuild`.
    connect(card, &StudioOpenCard::opened, this, [this, film] { emit editRequested(film); });
    card->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(card, &QWidget::customContextMenuRequested, this, [this, card, film](const QPoint &at) {
        // The menu's parent is the row and not the card, so it survives a `rebuild` that deletes
        // the card while the menu is open; it deletes itself on closing.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *open = menu->addAction(studioText(QStringLiteral("Open")), this, [this, film] {
            // Tested again when chosen, because an opening may have begun after the menu was
            // shown.
            if (!m_opening)
                emit editRequested(film);
        });
        open->setEnabled(!m_opening);
        menu->popup(card->mapToGlobal(at));
    });
    const std::optional<QUrl> poster = studioFilmPosterURL(film, m_source ? m_source->state().assets
                                                                          : std::vector<GeneratedAsset>());
    if (poster) {
        auto *loader = new PosterLoad(content);
        // The poster is requested when the content is first shown, so cards not yet revealed cost
        // no load. With `loader` as the context, the connection ends when the card does.
        connect(content, &StudioCardContent::firstShown, loader, [loader, url = *poster, well] {
            loader->load.start(url, 400, [well](std::optional<QImage> image) {
                // Without an image the well is left as it was.
                if (image)
                    well->setImage(*image);
            });
        });
    }
    return card;
}

} // namespace tessary::editstudio
