/*
 * Shows the service's effects as a sideways row of cards and remakes that row whenever the service
 * reports a change. The feed reads no page itself: the first show, the scroll bar and the button
 * ask the service, whose effectsChanged signal runs rebuild. That copies the list to m_shown and
 * gives each card its position there, which preview later uses to find the video. Hovering reaches
 * preview through the event filter installed on the cards, while a click goes to open, which asks
 * for a run sheet or gives the subscription notice.
 */
#include "Tessary/tools/catalogue/EffectsFeed.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ScrollGuard.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kCardWidth = 140;
constexpr int kCardHeight = 180;

} // namespace

EffectsFeed::EffectsFeed(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("EffectsFeed"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *title = new QLabel(model.localized(QStringLiteral("Try an effect")), this);
    title->setFont(uiFont(16, QFont::DemiBold));
    column->addWidget(title);
    auto *scroll = new QScrollArea(this);
    scrollWithContent(*scroll);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(kCardHeight + 18);
    auto *strip = new QWidget(scroll);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    scroll->setWidget(strip);
    column->addWidget(scroll);
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &EffectsFeed::loadWhenTrailingInView);
    // A range change counts as well as a scroll: when the cards are fewer than the window is wide,
    // the indicator is in view from the start and no scrolling would ever report it.
    connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &EffectsFeed::loadWhenTrailingInView);
    m_more = new TessaryButton(ButtonKind::secondary, model.localized(QStringLiteral("More effects")), this);
    m_more->setObjectName(QStringLiteral("EffectsFeed.more"));
    m_more->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_more, &QPushButton::clicked, this, &EffectsFeed::loadMore);
    column->addWidget(m_more, 0, Qt::AlignLeft);
    // Said over the window without waiting for it: the feed's cards are made again while the notice is up.
    subscriptionNotice = [this](const CatalogEffect &effect) {
        auto *notice = new QMessageBox(QMessageBox::Information, effect.name,
            m_model ? m_model->localized(QStringLiteral("This effect comes with a subscription.")) : QString(),
            QMessageBox::Ok, window());
        notice->setObjectName(QStringLiteral("EffectsFeed.subscriptionNotice"));
        // open() returns at once, so the box lives on the heap and frees itself when closed.
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setWindowModality(Qt::WindowModal);
        notice->setTextFormat(Qt::PlainText);
        notice->open();
    };
    if (CatalogueService *catalogue = CatalogueService::of(model))
        connect(catalogue, &CatalogueService::effectsChanged, this, &EffectsFeed::rebuild);
    // The service may already hold effects read earlier, and no signal will come for those.
    rebuild();
}

void EffectsFeed::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    // The first page is asked for once in the feed's life; without a service m_asked stays false,
    // so the next show tries again.
    if (m_asked || !catalogue)
        return;
    m_asked = true;
    // The task can be dropped, because a QCoro coroutine starts at the call and runs on without
    // it; the result comes back through effectsChanged.
    if (catalogue->effects().empty() && !catalogue->effectsLoading())
        catalogue->loadEffects(std::nullopt, kPageSize, false);
}

void EffectsFeed::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden row keeps no player, and with m_previewed cleared the next hover starts afresh.
    preview(nullptr);
}

// Compares the indicator with the visible part of the row, in the viewport's coordinates. Twenty
// cards of 140 with gaps of 10 put the indicator at x = 3000; in a viewport 400 wide it is out of
// view at scroll value 2600 (x = 400) and in view at 2601 (x = 399). A feed that is not visible
// asks for nothing.
void EffectsFeed::loadWhenTrailingInView()
{
    if (!m_trailing || m_trailing->isHidden() || !isVisible())
        return;
    const QRect inRow(m_trailing->mapTo(m_scroll->viewport(), QPoint(0, 0)), m_trailing->size());
    if (m_scroll->viewport()->rect().intersects(inRow))
        loadMore();
}

void EffectsFeed::preview(QToolButton *card)
{
    // The same card is left alone only while its player lives; a card marked without a player goes
    // through the steps again.
    if (card == m_previewed && (card == nullptr || m_preview))
        return;
    if (m_preview) {
        // deleteLater frees the player only back in the event loop, so it is torn down now and the
        // pointer cleared by hand; until then the QPointer would still give the old player.
        m_preview->tearDown();
        m_preview->deleteLater();
        m_preview.clear();
    }
    // Marked even when the effect has no video, so previewedCard can name a card while
    // previewPlayer is null.
    m_previewed = card;
    if (!card)
        return;
    const int index = card->property("effectIndex").toInt();
    if (index < 0 || std::size_t(index) >= m_shown.size() || !m_shown[std::size_t(index)].previewVideo)
        return;
    // The one player of the row, over the hovered card's picture.
    m_preview = new StyleLoopPlayer(*m_shown[std::size_t(index)].previewVideo, true, card);
    m_preview->setObjectName(QStringLiteral("EffectsFeed.preview"));
    // The player covers the picture, so mouse events must pass through it for clicks to reach the
    // card.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->setGeometry(0, 0, kCardWidth, kCardHeight - 26);
    m_preview->show();
}

bool EffectsFeed::eventFilter(QObject *watched, QEvent *event)
{
    auto *card = qobject_cast<QToolButton *>(watched);
    if (card && card->objectName() == u"EffectsFeed.card") {
        // Only entering asks the scroll guard; leaving takes the player away even during a scroll.
        // The check on m_previewed keeps a late leave of one card from stopping the preview of
        // another.
        if (event->type() == QEvent::Enter && ScrollGuard::shared().allowsHover())
            preview(card);
        else if (event->type() == QEvent::Leave && m_previewed == card)
            preview(nullptr);
    }
    return QWidget::eventFilter(watched, event);
}

void EffectsFeed::loadMore()
{
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    // One page at a time; none after the last.
    if (!catalogue || catalogue->effectsLoading() || !catalogue->effectsNextOffset())
        return;
    // No category is named here: with `more` true the service goes on with the one it keeps.
    catalogue->loadEffects(std::nullopt, kPageSize, true);
}

void EffectsFeed::open(const CatalogEffect &effect)
{
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    if (!catalogue)
        return;
    if (effect.requiresSubscription) {
        if (subscriptionNotice)
            subscriptionNotice(effect);
        return;
    }
    // Only the request is stored here, with an empty form; the last value says that the id is an
    // effect's slug and not a tool's name.
    catalogue->setShowingToolRun(CatalogueToolRun{effect.slug, {}, true});
}

// The row also holds the trailing indicator and the stretch; the cast drops both, as the stretch
// has no widget and gives null.
std::vector<QToolButton *> EffectsFeed::cards() const
{
    std::vector<QToolButton *> found;
    for (int index = 0; index < m_row->count(); ++index) {
        if (auto *card = qobject_cast<QToolButton *>(m_row->itemAt(index)->widget()))
            found.push_back(card);
    }
    return found;
}

void EffectsFeed::rebuild()
{
    preview(nullptr);
    // A plain pointer does not notice its widget going, so it is cleared before the row is
    // emptied; a scroll bar signal during the rebuild then finds no indicator and returns.
    m_trailing = nullptr;
    emptyLayout(m_row);
    CatalogueService *catalogue = m_model ? CatalogueService::of(*m_model) : nullptr;
    const std::vector<CatalogEffect> effects = catalogue ? catalogue->effects() : std::vector<CatalogEffect>{};
    m_shown = effects;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    int index = 0;
    for (const CatalogEffect &effect : effects) {
        auto *card = new QToolButton(m_row->parentWidget());
        card->setObjectName(QStringLiteral("EffectsFeed.card"));
        // The position equals the one in m_shown, copied from the same list above; the two must
        // change together or a card would play another effect's video.
        card->setProperty("effectIndex", index++);
        card->installEventFilter(this);
        card->setFixedSize(kCardWidth, kCardHeight);
        card->setAutoRaise(true);
        card->setToolTip(effect.tagline);
        card->setAccessibleName(effect.name);
        // Effects without a picture show a plain tinted card.
        auto *picture = new CachedImageView(2 * kCardWidth, card);
        // The picture takes the top 154 of 180 pixels and the name runs from 156 to 178, so a
        // preview of the picture's size leaves the name readable.
        picture->setGeometry(0, 0, kCardWidth, kCardHeight - 26);
        picture->setPlaceholderColor(namedColor(NamedColor::appCard, scheme));
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setURL(effect.thumbnail);
        auto *name = new QLabel(effect.name, card);
        name->setFont(uiFont(11.5, QFont::DemiBold));
        name->setGeometry(4, kCardHeight - 24, kCardWidth - 8, 22);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The effect is captured by value, since the list it comes from ends with this method
        // while the card can be clicked long after.
        connect(card, &QToolButton::clicked, this, [this, effect] { open(effect); });
        m_row->addWidget(card);
    }
    const bool more = catalogue && catalogue->effectsNextOffset().has_value();
    if (more) {
        // Scrolled into view, it asks for the next page.
        m_trailing = new QProgressBar(m_row->parentWidget());
        m_trailing->setObjectName(QStringLiteral("EffectsFeed.trailing"));
        // A range of 0 to 0 makes Qt draw a busy bar without a percentage.
        m_trailing->setRange(0, 0);
        m_trailing->setTextVisible(false);
        m_trailing->setFixedSize(60, 6);
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so a few cards stay together at the left.
    m_row->addStretch(1);
    m_more->setVisible(more);
    // Until the first page was asked for, the feed must stay visible even when empty: a hidden
    // widget gets no showEvent, and that is what asks. Afterwards an empty list hides it unless a
    // page is being read.
    setVisible(!effects.empty() || (catalogue && catalogue->effectsLoading()) || !m_asked);
}

} // namespace tessary
